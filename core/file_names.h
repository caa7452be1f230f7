#pragma once

// Small helpers on POSIX path texts, shared by every layer.

#include <string>

namespace kelo {

// The path with one trailing "/" ("a/b" -> "a/b/"); an empty path stays empty.
std::string WithSlash(std::string path);
// The folder that holds the path, with its slash ("/a/b/c" -> "/a/b/"; trailing
// slashes of the path are ignored: "/a/b/" -> "/a/"); empty when there is none.
std::string ParentFolder(const std::string& path);
// The last step of the path, trailing slashes ignored ("/a/b/" -> "b").
std::string BaseName(const std::string& path);
// Whether anything, a dangling link included, is at the path.
bool PathExists(const std::string& path);
// "name.ext" -> "name" + insert + ".ext"; the extension is the last dot after the
// last slash, and a name without one gets `insert` at its end.
std::string InsertBeforeExtension(const std::string& path, const std::string& insert);
// "name.ext" -> the first of "name.ext", "name1.ext", "name2.ext", ... at which
// nothing exists (PathExists).
std::string FirstFreeName(const std::string& path);

}  // namespace kelo
