#pragma once

// Language ids: 16-bit values in the platform's language-id numbering. The
// primary language is the low 8 bits, the sub-language bits 8..15. Id 0 is the
// neutral language and id 9 is English.

#include <cstdint>
#include <functional>
#include <string>

namespace kelo {

using LangId = uint16_t;

inline constexpr LangId kLangNeutral = 0;
inline constexpr LangId kLangEnglish = 9;

constexpr LangId PrimaryLanguage(uint32_t lg) { return static_cast<LangId>(lg & 0xFF); }
constexpr LangId SubLanguage(uint32_t lg) { return static_cast<LangId>((lg >> 8) & 0xFF); }

// The fallback lookup of localized collections: the first of these that finds an
// index: find(lg); find(primary of lg); find(defaultLg) when lg differs from it;
// find(0); find(9) when allowEnglish is set and defaultLg is not 9. Returns -1
// when none does. `find` answers the first index whose language id equals its
// argument, or -1.
int FindBestLanguage(uint32_t lg, bool allowEnglish, uint32_t defaultLg, const std::function<int(uint32_t)>& find);

// Four lower-case hexadecimal digits ("0409").
std::string LangIdText(uint32_t lg);

// The user's language, read once from the environment (LC_ALL, LC_MESSAGES, LANG)
// and mapped to a language id; English (0x0409) when unknown. Tests and callers
// may replace it with SetUserLanguage.
LangId UserLanguage();
void SetUserLanguage(LangId lg);

}  // namespace kelo
