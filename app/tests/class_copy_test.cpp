// Over every registered class: a copy equals its source property by property
// and Reset gives back what a new object holds, but for the classes listed
// below with the reason they differ. The property tables are the single statement of what a
// class stores; these two tests keep the hand-written and the generic copy and
// reset bodies true to them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_classes.h"
#include "persist/collection.h"
#include "persist/component.h"
#include "persist/object_list.h"
#include "package/adv_data.h"
#include "persist/string_list.h"
#include "streams/stream_items.h"
#include "streams/stream_object.h"

namespace kelo {
namespace {

constexpr int kMaxDepth = 6;

std::string ValueText(const TXValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return '"' + std::get<std::string>(v) + '"';
}

// Every property value, defaults included, sub-objects and collection items nested.
void Describe(const TXPersistent& obj, std::string& out, int depth) {
  if (depth > kMaxDepth) return;
  out += obj.ClassName() + "{";
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    if (prop->kind == TXPropKind::Event || prop->kind == TXPropKind::Interface) continue;
    out += prop->name + "=";
    if (!IsObjectKind(prop->kind)) {
      out += ValueText(prop->Get(obj));
    } else if (const TXPersistent* child = prop->GetObject(obj)) {
      if (auto* list = dynamic_cast<const TXStringList*>(child)) out += "[" + list->Text() + "]";
      else Describe(*child, out, depth + 1);
    } else {
      out += "null";
    }
    out += ";";
  }
  if (auto* collection = dynamic_cast<const TXOwnedCollection*>(&obj)) {
    for (const auto& item : *collection) Describe(*item, out, depth + 1);
  } else if (auto* list = dynamic_cast<const TXObjectList*>(&obj)) {
    for (const auto& entry : *list) Describe(*entry, out, depth + 1);
  }
  out += "}";
}

std::string Describe(const TXPersistent& obj) {
  std::string out;
  Describe(obj, out, 0);
  return out;
}

// What an object keeps through a copy or a reset, because it says which object
// it is rather than what it holds: a component's Name and Tag name it in its
// owner; a stream object's Size is the size of its data. Reset leaves a stream
// object's Name and Compressed (which entry it is and how that entry is
// stored), a stream item's Name and LgID and a billboard's Name (what its
// collection finds it by).
enum class TXKept { ByCopy, ByReset };

bool Kept(const TXPersistent& obj, const TXPropInfo& prop, TXKept kept) {
  const bool name = prop.name == "Name";
  if (dynamic_cast<const TXComponent*>(&obj) && (name || prop.name == "Tag")) return true;
  if (dynamic_cast<const TXStreamObject*>(&obj) && prop.name == "Size") return true;
  if (kept == TXKept::ByCopy) return false;
  if (dynamic_cast<const TXStreamObject*>(&obj)) return name || prop.name == "Compressed";
  if (dynamic_cast<const TXCustomStreamItem*>(&obj)) return name || prop.name == "LgID";
  return dynamic_cast<const TXBillboardItem*>(&obj) && name;
}

// Sets every writable property away from its default, sub-objects included,
// but for what the object keeps.
void Fill(TXPersistent& obj, TXKept kept, int depth = 0) {
  if (depth > kMaxDepth) return;
  for (const TXPropInfo* prop : obj.ClassInfo().Properties()) {
    if (Kept(obj, *prop, kept)) continue;
    switch (prop->kind) {
      case TXPropKind::Integer:
      case TXPropKind::Int64: prop->Set(obj, int64_t{7}); break;
      case TXPropKind::Enum:
        prop->Set(obj, static_cast<int64_t>(prop->enumInfo->names.size()) - 1);
        break;
      case TXPropKind::Set: prop->Set(obj, int64_t{1}); break;
      case TXPropKind::Float: prop->Set(obj, 2.5); break;
      case TXPropKind::String: prop->Set(obj, std::string("x")); break;
      case TXPropKind::StringList:
        if (auto* list = dynamic_cast<TXStringList*>(prop->GetObject(obj))) list->Add("line");
        break;
      case TXPropKind::Object:
      case TXPropKind::Collection:
      case TXPropKind::ObjectList:
        if (TXPersistent* child = prop->GetObject(obj)) Fill(*child, kept, depth + 1);
        break;
      case TXPropKind::Interface:
      case TXPropKind::Event: break;
    }
  }
}

std::vector<const TXClassInfo*> CreatableClasses() {
  RegisterAllClasses();
  std::vector<const TXClassInfo*> classes;
  for (const TXClassInfo* info : ClassRegistry().Classes())
    if (info->CanCreate()) classes.push_back(info);
  return classes;
}

// The classes whose copy or reset differs from a plain walk over their
// published properties, and why. Every other registered class copies property
// by property and resets to what a new object holds.
const std::map<std::string, std::string>& CopyExceptions() {
  static const std::string base = "a base class: nothing of its own to copy, so Assign refuses it";
  static const std::map<std::string, std::string> table = {
      {"TXPersistent", base},
      {"TXManagedPersistent", base},
      {"TXNamedPersistent", base},
      {"TXLocalizedPersistent", base},
      {"TXFilerablePersistent", base},
      {"TXChangeablePersistent", base},
      {"TXCollectionItem", base},
      {"TXComponent", base},
      {"TXInstallData", "read and written whole by the install filer, never copied"},
      {"TXFotoInfo", "Assign copies only AdvData: CodeData belongs to the pack it was read with"},
      {"TXObjectComponent", "ObjClassName names the class of the object it holds; there is none to copy"},
      {"TXPageObject", "a page copy takes the page's size, margins, colour, thumbnail and items; its language "
                       "id stays (stored pages are written with it)"},
      {"TXStoredPageObject", "a page: as TXPageObject"},
      {"TXStoredPage", "read and written whole as the layout file, never copied"},
  };
  return table;
}

const std::map<std::string, std::string>& ResetExceptions() {
  static const std::string pack = "a photo pack's Clear empties its sections and keeps its layout descriptor (L)";
  static const std::map<std::string, std::string> table = {
      {"TXObjectComponent", "ObjClassName names the class of the object it held"},
      {"TXPageObject", "a page has no Reset of its own: its owner replaces or reads it whole"},
      {"TXStoredPageObject", "a page: as TXPageObject"},
      {"TXStoredPage", "a page: as TXPageObject"},
      {"TXSizeObject", "no default of its own (always written); its owner gives it one"},
      {"TXPrsKeloProjectIniObject", "Clear resets the folders and recent files; AutoResize and AutoCompress stay"},
      {"TXPrsKeloIni", "its project options: as TXPrsKeloProjectIniObject"},
      {"TXFotoPack", pack},
      {"TXFotoSaverPack", pack},
      {"TXFotoPrjObject", pack},
      {"TXPrjFotoPack", pack},
  };
  return table;
}

bool Listed(const std::map<std::string, std::string>& table, const TXClassInfo& info) {
  return table.count(info.Name()) > 0;
}

TEST(EveryClass, CopyEqualsItsSourcePropertyByProperty) {
  auto classes = CreatableClasses();
  ASSERT_GT(classes.size(), 50u);
  for (const TXClassInfo* info : classes) {
    if (Listed(CopyExceptions(), *info)) continue;
    SCOPED_TRACE(info->Name());
    auto source = info->Create();
    auto copy = info->Create();
    ASSERT_TRUE(source && copy);
    Fill(*source, TXKept::ByCopy);
    EXPECT_TRUE(copy->Assign(*source));
    EXPECT_EQ(Describe(*copy), Describe(*source));
  }
}

TEST(EveryClass, ResetEqualsANewObject) {
  for (const TXClassInfo* info : CreatableClasses()) {
    if (Listed(ResetExceptions(), *info)) continue;
    SCOPED_TRACE(info->Name());
    auto fresh = info->Create();
    auto used = info->Create();
    ASSERT_TRUE(fresh && used);
    Fill(*used, TXKept::ByReset);
    used->Reset();
    EXPECT_EQ(Describe(*used), Describe(*fresh));
  }
}

// An exception names a registered class, so that the tables cannot outlive the classes they excuse.
TEST(EveryClass, ExceptionsNameRegisteredClasses) {
  RegisterAllClasses();
  for (const auto* table : {&CopyExceptions(), &ResetExceptions()})
    for (const auto& [name, why] : *table) {
      EXPECT_NE(ClassRegistry().Find(name), nullptr) << name;
      EXPECT_FALSE(why.empty()) << name;
    }
}

}  // namespace
}  // namespace kelo
