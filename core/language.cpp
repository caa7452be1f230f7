/*
 * Provides the language fallback search over a caller-supplied finder, and the user's language.
 * The user's language is cached in an atomic the first time it is read from the locale environment
 * variables, and SetUserLanguage can override it.
 */
#include "core/language.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelo {

int FindBestLanguage(uint32_t lg, bool allowEnglish, uint32_t defaultLg, const std::function<int(uint32_t)>& find) {
  // Example with lg 0x0C07 and defaultLg 0x0409: it tries 0x0C07, then primary 0x07, then 0x0409,
  // then 0, then 9.
  if (int i = find(lg); i >= 0) return i;
  if (int i = find(PrimaryLanguage(lg)); i >= 0) return i;
  if (lg != defaultLg)
    if (int i = find(defaultLg); i >= 0) return i;
  if (int i = find(kLangNeutral); i >= 0) return i;
  if (allowEnglish && defaultLg != kLangEnglish)
    if (int i = find(kLangEnglish); i >= 0) return i;
  return -1;
}

std::string LangIdText(uint32_t lg) {
  char buf[8];
  // Only the low 16 bits are printed, so 0x10409 gives "0409".
  std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(lg & 0xFFFF));
  return buf;
}

namespace {

struct LocaleId {
  std::string_view locale;  // "de" matches any region; "de_AT" only that one
  LangId id;
};

// Locale names mapped to the platform's language ids; the first match of the
// full "ll_CC" name wins, then the bare language.
constexpr LocaleId kLocales[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en", 0x0409},
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},
    {"es_MX", 0x080A}, {"es", 0x0C0A}, {"it", 0x0410}, {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"pt_BR", 0x0416}, {"pt", 0x0816}, {"ru", 0x0419}, {"pl", 0x0415}, {"cs", 0x0405},
    {"sk", 0x041B}, {"hu", 0x040E}, {"sv", 0x041D}, {"da", 0x0406}, {"fi", 0x040B},
    {"nb", 0x0414}, {"no", 0x0414}, {"nn", 0x0814}, {"ja", 0x0411}, {"zh_TW", 0x0404},
    {"zh", 0x0804}, {"ko", 0x0412}, {"tr", 0x041F}, {"el", 0x0408}, {"uk", 0x0422},
    {"ro", 0x0418}, {"bg", 0x0402}, {"hr", 0x041A}, {"sl", 0x0424}, {"sr", 0x081A},
    {"et", 0x0425}, {"lv", 0x0426}, {"lt", 0x0427}, {"he", 0x040D}, {"ar", 0x0401},
};

LangId FromEnvironment() {
  // The first variable that is set and non-empty decides the result; empty ones are skipped.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string_view s(v);
    // The encoding and modifier are dropped: "de_AT.UTF-8" becomes "de_AT" and maps to 0x0C07.
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") break;
    for (const LocaleId& l : kLocales)
      if (s == l.locale) return l.id;
    // With no full match, the bare language is tried: "de_LU" falls back to "de", which is 0x0407.
    std::string_view lang = s.substr(0, s.find('_'));
    for (const LocaleId& l : kLocales)
      if (lang == l.locale) return l.id;
    // An unknown locale ends the search; later variables are not consulted, and English is
    // returned.
    break;
  }
  return 0x0409;
}

// -1 means the environment has not been read yet.
std::atomic<int> g_userLanguage{-1};

}  // namespace

LangId UserLanguage() {
  int lg = g_userLanguage.load();
  if (lg < 0) {
    lg = FromEnvironment();
    g_userLanguage.store(lg);
  }
  return static_cast<LangId>(lg);
}

void SetUserLanguage(LangId lg) { g_userLanguage.store(lg); }

}  // namespace kelo
