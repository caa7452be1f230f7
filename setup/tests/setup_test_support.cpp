/*
 * Support for the setup tests. A console answers from a queue of scripted replies and records
 * every question, message and warning. A folder tree and the registry file are turned into sorted
 * maps of strings, so two states can be compared with one equality check. Whole files can be read
 * and written as raw bytes, and a shell command can be run with its standard output captured.
 */
#include "setup/tests/setup_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kelo::test {

namespace fs = std::filesystem;

bool TXScriptedConsole::Ask(const std::string& question, bool defaultAnswer) {
  questions.push_back(question);
  // Once the scripted replies run out, every question gets its default answer.
  if (answers.empty()) return defaultAnswer;
  std::string a = answers.front();
  answers.pop_front();
  // An empty reply takes the default. Otherwise only a first letter y or Y means yes: "Yes" gives
  // true, while "no" or "ok" give false.
  if (a.empty()) return defaultAnswer;
  return a[0] == 'y' || a[0] == 'Y';
}

std::string TXScriptedConsole::AskText(const std::string& question, const std::string& defaultAnswer) {
  questions.push_back(question);
  if (answers.empty()) return defaultAnswer;
  std::string a = answers.front();
  answers.pop_front();
  return a.empty() ? defaultAnswer : a;
}

std::map<std::string, std::string> SnapshotTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  // Iteration stops quietly at the first error, so a missing root gives an empty map.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root).generic_string();
    // The registry file and its folder are the machine's registry, which
    // stays; SnapshotRegistry compares what it holds.
    if (rel == ".config" || rel.starts_with(".config/norvane")) continue;
    // Folders map to a marker rather than content, so an empty folder still counts as a
    // difference.
    tree[rel] = it->is_directory() ? "<folder>" : ReadText(it->path());
  }
  return tree;
}

std::map<std::string, std::string> SnapshotRegistry(const TXRegistryFile& registry) {
  std::map<std::string, std::string> keys;
  for (const std::string& key : registry.SubKeys("")) {
    std::string text;
    // A key whose values cannot be read gives empty text. Each value is rendered as name=text,
    // then number, then real, then a semicolon: text "x", number 3 and real 0.5 give
    // "a=x30.500000;".
    for (const auto& [name, value] :
         registry.ReadValues(key).value_or(decltype(registry.ReadValues(key))::value_type{}))
      text += name + "=" + value.text + std::to_string(value.number) + std::to_string(value.real) + ";";
    keys[key] = text;
  }
  return keys;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  // Missing parent folders are created first, so a test can write deep paths in a fresh home.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = ::pclose(pipe);
  if (out) *out = text;
  // The result is -1 when popen fails or the command did not exit normally, for example when it
  // was killed by a signal. `out` is only set once the pipe has opened.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kelo::test
