#pragma once

// What the installed calendar ("kelo.exe --info") tells about the calendars
// installed beside it: each package of its Pictures folder, read with the
// package reader, with its title, its author and its pictures.

#include <iosfwd>
#include <string>

namespace kelo {

// Prints every package ("*.wfp", by file name) of `picturesFolder`. Returns 0
// when at least one package was read and none failed, 1 otherwise (with the
// reason on `err`).
int PrintCalendarInfo(const std::string& picturesFolder, std::ostream& out, std::ostream& err);

}  // namespace kelo
