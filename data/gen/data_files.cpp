/*
 * Makes the data files that are carried in the installer and the default advert set. Each function
 * fills an in-memory data object: billboards with drawn pictures, client items, table-of-contents
 * entries or a welcome note. It then hands the object to that format's writer, whose bytes become
 * the result. A false result carries the failure recorded by the step that failed.
 */
#include "data/gen/data_files.h"

#include "core/clock.h"
#include "core/errors.h"
#include "data/gen/pictures.h"
#include "package/adv_data.h"
#include "package/adv_filer.h"
#include "package/adv_part_data.h"
#include "package/calendar_files.h"

namespace kelo::gen {

namespace {

constexpr const char* kWebSite = "https://www.norvane.example/";

// The entry is appended, then named and filled in place through the reference Add returns; the url
// stays empty unless given.
void AddEntry(TXTocData& toc, const char* name, const char* caption, const char* kind, std::string url = {}) {
  TXTocItem& item = toc.Items().Add();
  item.SetName(name);
  item.m_caption = caption;
  item.m_kind = kind;
  item.m_url = std::move(url);
}

// One default advert: a simple map picture with its link and hint.
bool AddAdvert(TXBillboardItem& board, int picture, const char* name, const std::string& link, const char* hint) {
  std::vector<uint8_t> png;
  if (!DrawAdvert(picture, png)) return false;
  TXImageObject image;
  TXMemoryStream source(std::move(png));
  // A picture that does not load as PNG fails with ecWrite naming the advert.
  if (!image.LoadFromStream("TPngImage", source))
    return Fail(ecWrite, 0, std::string("cannot make the advert picture of ") + name);
  return AddPictureAdvert(board, name, image, link, hint);
}

bool WriteAdverts(TXAdvData& adv, std::vector<uint8_t>& bytes) {
  TXMemoryStream stream;
  if (!SaveAdvData(adv, stream)) return false;
  // Bytes are taken from the stream only after a successful save; on failure `bytes` is left
  // unchanged.
  bytes = stream.TakeBytes();
  return true;
}

}  // namespace

bool MakeDefaultAdverts(std::vector<uint8_t>& bytes) {
  TXAdvData adv;
  // Four billboards are made, but only Desktop1 and Desktop3 get adverts. FindBillboard finds both
  // names because they were added just before.
  for (const char* name : {"Desktop1", "Desktop2", "Desktop3", "Desktop4"}) adv.AddBillboard(name, false);
  // Pictures 0 and 1 of DrawAdvert become the two adverts, and the chain stops at the first
  // failure before anything is written.
  return AddAdvert(*adv.FindBillboard("Desktop1"), 0, "KeloCalendars", std::string(kWebSite) + "kelo/calendars",
                   "More desktop calendars from Norvane") &&
         AddAdvert(*adv.FindBillboard("Desktop3"), 1, "KeloPublisher", std::string(kWebSite) + "kelo/publisher",
                   "Make a desktop calendar of your own photographs") &&
         WriteAdverts(adv, bytes);
}

bool MakeClientsFile(std::vector<uint8_t>& bytes) {
  TXAdvData adv;
  struct Client {
    const char* name;
    const char* about;
  } clients[] = {
      {"Norvane", "Norvane Marketing & Publishing makes Kelo Calendar and Kelo Calendar Publisher."},
      {"Trivanto", "Trivanto publishes desktop calendars of photographers from around the world."},
  };
  for (const Client& c : clients) {
    // Each client is appended, then named and given its about text.
    auto* client = static_cast<TXClientItem*>(adv.Clients().Add());
    client->SetName(c.name);
    client->AboutText().Set(9, c.about);
  }
  return WriteAdverts(adv, bytes);
}

// With partner set, the titles name the partner and a fifth link entry is added; otherwise there
// are four entries.
bool MakeTocFile(bool partner, std::vector<uint8_t>& bytes) {
  TXTocData toc;
  toc.m_title = partner ? "Trivanto Kelo" : "Kelo Calendar";
  toc.m_edition = partner ? "Trivanto" : "Kelo";
  toc.m_publisher = partner ? "Trivanto" : "Norvane";
  AddEntry(toc, "calendar", "Month Calendar", "calendar");
  AddEntry(toc, "notes", "Quick Notes", "notes");
  AddEntry(toc, "pictures", "Calendar Pictures", "pictures");
  AddEntry(toc, "more", "More Calendars", "link", std::string(kWebSite) + "kelo/calendars");
  if (partner) AddEntry(toc, "partner", "Trivanto Gallery", "link", std::string(kWebSite) + "trivanto");
  return WriteTocFile(toc, bytes);
}

bool MakeQuickNotesFile(std::vector<uint8_t>& bytes) {
  TXQuickNotes notes;
  notes.m_title = "Quick Notes";
  TXQuickNoteItem& note = notes.Notes().Add();
  note.SetName("Welcome");
  // The note's lines end in CR LF, like the carried text files.
  note.m_text =
      "Welcome to Kelo Calendar!\r\n\r\n"
      "This is a quick note. Click it to write your own reminders: notes stay on your desktop beside the "
      "calendar.\r\nRight-click a note to change its colour or to hide it.";
  note.m_color = 0x99F0FF;  // pale yellow paper
  note.m_left = 40;
  note.m_top = 40;
  note.m_width = 260;
  note.m_height = 170;
  // A fixed creation date keeps the generated file identical from one build to the next.
  note.m_created = EncodeDateTime(2014, 6, 1);
  return WriteQuickNotesFile(notes, bytes);
}

}  // namespace kelo::gen
