#pragma once

// Text helpers. Internal text is UTF-8. Stored formats that hold text in the
// system's ANSI code page use Windows-1252 here; characters outside it become "?".

#include <string>
#include <string_view>

namespace kelo {

std::string_view TrimView(std::string_view s);
std::string Trim(std::string_view s);

// Code points of a UTF-8 text; an invalid byte decodes as U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);

// Case conversion of ASCII and the Latin-1 letters.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
// Case-insensitive comparison on the same letters; <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Windows-1252 <-> UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace kelo
