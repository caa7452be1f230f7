/*
 * Pure string helpers for slash-separated paths; only PathExists and FirstFreeName touch the file
 * system.
 */
#include "core/file_names.h"

#include <sys/stat.h>

namespace kelo {

namespace {

// A path made only of slashes keeps one, so ParentFolder("/") is "/" and BaseName("/") is empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string ParentFolder(const std::string& path) {
  std::string p = WithoutTrailingSlashes(path);
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  std::string p = WithoutTrailingSlashes(path);
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string InsertBeforeExtension(const std::string& path, const std::string& insert) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot inside a folder name is ignored: "dir.x/name" becomes "dir.x/name1". A leading dot
  // counts as an extension: "/h/.rc" becomes "/h/1.rc".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + insert;
  return path.substr(0, dot) + insert + path.substr(dot);
}

std::string FirstFreeName(const std::string& path) {
  if (!PathExists(path)) return path;
  // Counts up without limit. With "a.txt" and "a1.txt" taken, it returns "a2.txt".
  for (int i = 1;; ++i) {
    std::string name = InsertBeforeExtension(path, std::to_string(i));
    if (!PathExists(name)) return name;
  }
}

}  // namespace kelo
