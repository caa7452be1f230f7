#pragma once

// The data files the program carries, written with the program's own filers:
// the default advert set, the advert clients file and the calendar's tables of
// contents and quick notes.

#include <cstdint>
#include <vector>

namespace kelo::gen {

// The default advert set: billboards "Desktop1" to "Desktop4"; a default
// advert in "Desktop1", a second one in "Desktop3", "Desktop2" and "Desktop4"
// empty. The adverts are simple map pictures of 240 x 65 with a link and a hint.
bool MakeDefaultAdverts(std::vector<uint8_t>& adv);
// The advert clients file "kelo_tv.adv": the clients whose adverts the
// calendar shows, no billboards.
bool MakeClientsFile(std::vector<uint8_t>& adv);
// "tv.toc" (partner false) and "tv_trivanto.toc" (partner true).
bool MakeTocFile(bool partner, std::vector<uint8_t>& toc);
// "endefault.xqnote": the welcome note.
bool MakeQuickNotesFile(std::vector<uint8_t>& notes);

}  // namespace kelo::gen
