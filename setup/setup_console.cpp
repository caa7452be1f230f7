/*
 * Implements the terminal console, which prompts, reports and warns on the given streams. Also
 * parses the setup program's command line into TXSetupOptions and supplies its usage text.
 */
#include "setup/setup_program.h"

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

namespace kelo {

bool TXTerminalConsole::Ask(const std::string& question, bool defaultAnswer) {
  // Asks again until the answer is empty, y, yes, n or no, in any case and with surrounding spaces
  // ignored.
  for (;;) {
    m_out << question << (defaultAnswer ? " [Y/n] " : " [y/N] ") << std::flush;
    std::string line;
    // At end of input the default is taken, and a newline ends the unanswered prompt line.
    if (!std::getline(m_in, line)) {
      m_out << "\n";
      return defaultAnswer;
    }
    std::string answer = LowerCase(Trim(line));
    if (answer.empty()) return defaultAnswer;
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
  }
}

std::string TXTerminalConsole::AskText(const std::string& question, const std::string& defaultAnswer) {
  m_out << question << " [" << defaultAnswer << "]: " << std::flush;
  std::string line;
  if (!std::getline(m_in, line)) {
    m_out << "\n";
    return defaultAnswer;
  }
  line = Trim(line);
  // An empty or all-blank answer takes the default shown in brackets.
  return line.empty() ? defaultAnswer : line;
}

void TXTerminalConsole::Say(const std::string& text) {
  // A newline is added only when the text lacks one, so multi-line text such as a licence keeps
  // its own ending.
  m_out << text << (text.ends_with('\n') ? "" : "\n") << std::flush;
}

void TXTerminalConsole::Warn(const std::string& text) { m_err << text << "\n" << std::flush; }

bool ParseSetupOptions(const std::vector<std::string>& args, TXSetupOptions& options, std::string& error) {
  // Options start from their defaults, so nothing from an earlier parse survives.
  options = {};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--silent") {
      options.silent = true;
    } else if (a == "--list") {
      options.list = true;
    } else if (a == "--uninstall") {
      options.uninstall = true;
      // The log is optional: the next argument is taken unless it starts with "-". So "--uninstall
      // /x/log --silent" sets log to "/x/log", while "--uninstall --silent" sets none.
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) options.log = args[++i];
    } else if (a == "--target" || a.starts_with("--target=")) {
      if (a == "--target") {
        if (i + 1 >= args.size()) {
          error = "--target needs a folder";
          return false;
        }
        options.target = args[++i];
      } else {
        options.target = a.substr(std::string("--target=").size());
      }
      // Both forms reject an empty folder, which is what "--target=" gives.
      if (options.target.empty()) {
        error = "--target needs a folder";
        return false;
      }
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  // This check runs after all arguments are read, so their order does not matter.
  if (options.list && options.uninstall) {
    error = "--list and --uninstall exclude each other";
    return false;
  }
  return true;
}

std::string SetupUsage() {
  return "Usage: setup [--target DIR] [--silent]   install the calendar\n"
         "       setup --list                      print what the installer does, item by item\n"
         "       setup --uninstall [LOG]           remove an installed calendar\n"
         "       setup --help\n"
         "\n"
         "  --target DIR  install into DIR (default: ~/.local/share/Norvane/Kelo/)\n"
         "  --silent      ask nothing and show only problems\n"
         "  LOG           the installation's log or its folder; without it the installation\n"
         "                is found in the registry file, or in DIR given with --target\n"
         "\n"
         "Exit codes: 0 done, 1 failed or cancelled (nothing is left half-installed), 2 usage.\n";
}

}  // namespace kelo
