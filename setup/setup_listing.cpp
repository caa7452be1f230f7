/*
 * Prints the install script to the console: its title, one line per application entry, then one
 * numbered line per item with its class name, display text and a bracketed summary of its
 * settings. ListScript walks the items in list order and asks Details for each summary. Details
 * starts from the fields common to all items, then adds those of the item's concrete class, found
 * by dynamic_cast. ConditionText turns the item's condition bits into names.
 */
#include "setup/setup_jobs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/text.h"
#include "package/install_run.h"
#include "package/install_script.h"
#include "package/package_classes.h"
#include "streams/stream_object.h"
#include "setup/install_files.h"
#include "setup/installer_image.h"
#include "core/rtf_text.h"

namespace kelo::setup_jobs {

namespace {

// --- the script as a list

std::string ConditionText(TXUIConditions condition) {
  std::string text;
  // Bit i of the condition stands for ConditionEnum().names[i], and set bits are joined with "+",
  // so bits 0 and 2 give names[0] + "+" + names[2]; a condition with no set bit, or only bits past
  // the last name, reads "never".
  for (size_t i = 0; i < ConditionEnum().names.size(); ++i)
    if (condition & (1u << i)) text += (text.empty() ? "" : "+") + ConditionEnum().names[i];
  return text.empty() ? "never" : text;
}

std::string Details(const TXUICustomItem& item) {
  std::vector<std::string> parts{std::string(ErrorOptionsEnum().Name(item.m_errorOptions))};
  if (item.m_saveUndo) parts.push_back("undo");
  parts.push_back(ConditionText(item.m_condition));
  if (item.LgID() != 0) parts.push_back("language " + std::to_string(item.LgID()));
  // Only the first cast that matches adds its fields, so a class that derives from one tested
  // later must be tested first; an item of none of these classes gets only the common parts.
  if (auto* f = dynamic_cast<const TXUIFileItem*>(&item)) {
    parts.push_back(std::string(FileOptionsEnum().Name(f->m_options)));
    if (!f->Data().Version().empty()) parts.push_back("version " + f->Data().Version());
    parts.push_back(std::to_string(f->Data().DataStream().Size()) + " bytes");
  } else if (auto* t = dynamic_cast<const TXUITextFileItem*>(&item)) {
    parts.push_back(std::string(FileOptionsEnum().Name(t->m_options)));
    parts.push_back("text " + Quoted(t->m_textName));
  } else if (auto* v = dynamic_cast<const TXUIRegValItem*>(&item)) {
    parts.push_back(std::string(RegOptionsEnum().Name(v->m_options)));
    parts.push_back(std::string(RegValuesEnum().Name(v->m_valueType)) + " " + Quoted(v->m_value));
  } else if (auto* r = dynamic_cast<const TXUICustomRegItem*>(&item)) {
    parts.push_back(std::string(RegOptionsEnum().Name(r->m_options)));
  } else if (auto* i = dynamic_cast<const TXUIIconItem*>(&item)) {
    parts.push_back("folder " + std::to_string(i->m_folderID) + (i->m_isDesktop ? ", desktop" : ""));
    parts.push_back("runs " + Quoted(i->m_fileName));
  } else if (auto* g = dynamic_cast<const TXUICustomGroupItem*>(&item)) {
    parts.push_back("folder " + std::to_string(g->m_folderID));
  }
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace

void ListScript(const TXInstall& script, TXSetupConsole& console) {
  console.Say(script.m_title);
  for (int a = 0; a < script.AppItems().Count(); ++a) {
    const TXUIAppItem& app = script.AppItems().Item(a);
    console.Say("Application: " + app.m_title + " " + app.m_version + ", folder " + app.m_folder + ", log " +
                app.m_uiLog);
  }
  const TXUIObjectList& items = script.Items();
  console.Say(std::to_string(items.Count()) + " items:");
  for (int i = 0; i < items.Count(); ++i) {
    const TXUICustomItem* item = items.Item(i);
    char number[16];
    // One-based and right-aligned in three columns, so the first item prints as "  1  ".
    std::snprintf(number, sizeof number, "%3d  ", i + 1);
    // A null here is an object in the list that is not a script item; the base list's Item still
    // reaches it for its class name.
    if (!item) {
      console.Say(std::string(number) + items.TXObjectList::Item(i).ClassName() + " (not a script item)");
      continue;
    }
    std::string cls = item->ClassName();
    // Pads the class name to 20 columns so the display texts line up; a longer name is kept whole,
    // never cut.
    cls.resize(std::max<size_t>(cls.size(), 20), ' ');
    console.Say(std::string(number) + cls + "  " + item->DisplayText() + "  [" + Details(*item) + "]");
  }
}

}  // namespace kelo::setup_jobs
