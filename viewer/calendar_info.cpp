/*
 * Lists the calendars installed in a pictures folder. Every regular file with a .wfp extension, in
 * any case, is loaded as a foto pack, in path order. Its title, author and pictures are then
 * printed. The result is 0 when every package was read, and 1 when none was found or any failed,
 * with the reason written to err.
 */
#include "viewer/calendar_info.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "package/foto_pack_filer.h"

namespace kelo {

namespace {

// The text of a localized collection in the neutral language, with fallback.
std::string TextOf(const TXLocalizedCollection& texts) { return texts.Get(0, true); }

// The first picture's author: the calendar's author as the edition shows it.
std::string AuthorOf(const TXFotoPack& pack) {
  // Takes the first non-empty author in collection order; the result is empty when no picture has
  // one.
  for (int i = 0; i < pack.Fotos().Count(); ++i)
    if (const TXFotoInfoObject* info = pack.Fotos().Item(i).Info())
      if (std::string author = TextOf(info->Author()); !author.empty()) return author;
  return {};
}

bool PrintPackage(const std::filesystem::path& file, std::ostream& out) {
  TXFotoSaverPack pack;
  errors::Clear();
  // A load that returns true but left an error other than ecSkipped also counts as failed;
  // clearing first keeps older errors out of the check.
  if (!TXFiler::LoadObjectFromFile(file.string(), FilerClass<TXFotoPackFiler>(), pack) ||
      (errors::LastCode() != ecNone && errors::LastCode() != ecSkipped))
    return false;
  const std::string author = AuthorOf(pack);
  out << "Package: " << file.filename().string() << "\n";
  out << "Title: " << TextOf(pack.Header().Title()) << "\n";
  out << "Author: " << (author.empty() ? "(none)" : author) << "\n";
  out << "Pictures: " << pack.Fotos().Count() << "\n";
  for (int i = 0; i < pack.Fotos().Count(); ++i) {
    const TXFotoItem& foto = pack.Fotos().Item(i);
    // The picture's image name, or the item's own name when that is empty.
    std::string name = foto.Info() ? TextOf(foto.Info()->ImageName()) : std::string();
    if (name.empty()) name = foto.Name();
    out << "  " << (i + 1) << ". " << name << " (" << foto.Data().Width() << " x " << foto.Data().Height() << ", "
        << foto.Data().Bytes().size() << " bytes)\n";
  }
  return true;
}

}  // namespace

int PrintCalendarInfo(const std::string& picturesFolder, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  std::vector<fs::path> packages;
  std::error_code ec;
  // The error_code forms never throw: an unreadable folder ends the loop and is treated like an
  // empty one.
  for (fs::directory_iterator it(picturesFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && SameText(it->path().extension().string(), ".wfp")) packages.push_back(it->path());
  // Sorted because directory order is unspecified.
  std::sort(packages.begin(), packages.end());
  if (packages.empty()) {
    err << "kelo.exe: no calendar is installed in " << picturesFolder << "\n";
    return 1;
  }
  int failed = 0;
  for (size_t i = 0; i < packages.size(); ++i) {
    if (i > 0) out << "\n";
    if (!PrintPackage(packages[i], out)) {
      // A failed package is reported and the loop goes on to the rest; the result is 1 if any
      // failed.
      err << "kelo.exe: " << packages[i].string() << " cannot be read: " << errors::LastText() << "\n";
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace kelo
