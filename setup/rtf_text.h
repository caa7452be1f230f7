#pragma once

// Plain text of an RTF document, for showing a licence on a terminal.

#include <string>
#include <string_view>

namespace kelo {

// The document's text as UTF-8: paragraphs and line breaks become "\n", tabs
// "\t"; font, colour and style tables, pictures and other destinations are
// left out; "\'hh" characters are read in the Windows-1252 code page and "\u"
// characters as Unicode. A text that is no RTF is returned as it is.
std::string RtfToText(std::string_view rtf);

}  // namespace kelo
