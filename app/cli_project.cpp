// The project commands of the command line: new, add, remove, move, set, show,
// build and salvage. They run the same project document, import and build code
// as the desktop program, with the answers given on the command line. Commands
// that save the project lock it from the open to the save; the others share
// the lock with other readers (app/project_manager.h).

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <iostream>

#include "app/app_wizard.h"
#include "app/build_command.h"
#include "app/cli.h"
#include "app/cli_support.h"
#include "app/data_modules.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/text_file.h"
#include "imaging/picture_import.h"
#include "imaging/thumbnail.h"
#include "package/adv_part_data.h"
#include "persist/container_stream.h"

namespace kelo::cli {

namespace {

// Usage lines shown after a usage error; each one names the arguments that its Run function
// checks.
constexpr std::string_view kNewUsage =
    "new PROJECT.prskelo --title T --author A [--web URL] [--copyright TEXT] [--license-file F] "
    "[--logo IMAGE --logo-link URL --logo-hint TEXT]";
constexpr std::string_view kAddUsage =
    "add PROJECT IMAGE... [--resize none|1920x1280|1920x1440] [--compress optimized|uncompressed]";
constexpr std::string_view kRemoveUsage = "remove PROJECT N...";
constexpr std::string_view kMoveUsage = "move PROJECT FROM TO";
constexpr std::string_view kSetUsage =
    "set PROJECT [--picture N] [--title T] [--author A] [--web URL] [--copyright TEXT] [--license-file F] "
    "[--image-name TEXT] [--print-link URL] [--logo IMAGE --logo-link URL --logo-hint TEXT]";
constexpr std::string_view kShowUsage = "show PROJECT";
constexpr std::string_view kBuildUsage = "build PROJECT --edition basic|plus|premium -o OUT [--force]";
constexpr std::string_view kSalvageUsage = "salvage DAMAGED OUT";

// The largest logo picture.
constexpr int kLogoMaxWidth = 300;
// setLogo refuses a logo wider than kLogoMaxWidth or taller than this, and its message spells out
// the same 300 x 150 limit.
constexpr int kLogoMaxHeight = 150;

// Project messages on the terminal; nothing is ever asked.
class TerminalMessages : public TXProjectMessages {
 public:
  // Errors go to the given stream. Callers that get false from New, Open or Save return exitFailed
  // without printing anything, relying on these methods to have said why.
  explicit TerminalMessages(std::ostream& err) : m_err(err) {}
  void NewFailed() override { Say("cannot make a new project"); }
  void LoadingFailed(const std::string& f) override { Say("cannot open the project \"" + f + "\""); }
  void SavingFailed(const std::string& f) override { Say("cannot save the project \"" + f + "\""); }

 private:
  // Adds the last recorded error text after the summary, so the reason given by the failing
  // library call follows the message.
  void Say(const std::string& what) {
    m_err << "kelopub: " << what;
    if (!errors::LastText().empty()) m_err << ": " << errors::LastText();
    m_err << "\n";
  }
  std::ostream& m_err;
};

// Message boxes on the terminal: the text, and the first button as the answer.
class TerminalPrompt : public TXUserPrompt {
 public:
  TerminalPrompt(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
  // A space followed by CR LF is replaced before a bare CR LF, so a space at a line end does not
  // become two spaces. Warnings and errors go to err and the rest to out. The first button's
  // result is returned as if the user had pressed it, or mrOk when there are no buttons.
  int Ask(TXMessageIcon icon, const std::string& text, const std::vector<TXPromptButton>& buttons) override {
    std::string t = ReplaceAll(text, " \r\n", " ");
    t = ReplaceAll(t, "\r\n", " ");
    (icon == TXMessageIcon::Warning || icon == TXMessageIcon::Error ? m_err : m_out) << t << "\n";
    return buttons.empty() ? mrOk : buttons.front().result;
  }

 private:
  std::ostream& m_out;
  std::ostream& m_err;
};

// The program's state for one command: classes, carried files, settings and
// the project document.
struct Session {
  TXAPSystem system;
  // Members are built in declaration order, so registry must stay declared before wizard, which is
  // constructed from it.
  TXRegistryFile registry;
  TXAppWizard wizard{registry};
  TXDataModules modules;
  TerminalMessages messages;

  // A session that saves its project locks it exclusively from the open to
  // the end; one that only reads it shares the lock with other readers.
  Session(std::ostream& err, TXProjectLocking locking) : messages(err) {
    // Initialize runs first, and the messages and locking are set before the project is made or
    // opened, so each failure is reported and the file is locked the way the session asks.
    system.Initialize();
    modules.PrjModule.Project.SetMessages(&messages);
    modules.PrjModule.Project.SetLocking(locking);
  }
  TXProjectManager& Project() { return modules.PrjModule.Project; }
  TXPrjFotoPack& Pack() { return modules.PrjModule.ProjectPack; }
};

// Sets the author's logo: the "Desktop4" billboard shows the picture with its
// link and hint.
bool setLogo(TXAdvData& adv, const std::string& file, const std::string& link, const std::string& hint,
             std::string& error) {
  TXImageObject logo;
  if (!logo.LoadFromFile(file)) {
    error = "cannot load the logo \"" + file + "\"";
    return false;
  }
  if (logo.Width() > kLogoMaxWidth || logo.Height() > kLogoMaxHeight) {
    error = "the logo is " + std::to_string(logo.Width()) + " x " + std::to_string(logo.Height()) +
            " pixels; a logo may be at most 300 x 150";
    return false;
  }
  // The billboard is found or added, then cleared, so the new logo advert replaces whatever the
  // billboard held rather than joining it.
  TXBillboardItem* board = adv.FindBillboard("Desktop4");
  if (!board) board = adv.AddBillboard("Desktop4", false);
  adv.ClearBillboard("Desktop4");
  if (!AddPictureAdvert(*board, "Logo", logo, link, hint)) {
    error = "cannot make the logo advert";
    return false;
  }
  return true;
}

// The information options shared by new and set, applied to an info and a
// display object. False with a message on bad input.
bool applyInformation(const ArgParser& a, TXFotoInfoObject& info, TXFotoDisplayObject& display, std::string& error) {
  // Only options that were given change a field; an absent option leaves the existing value. The
  // logo comes last and its result is the return, so all other fields are already set when a bad
  // logo makes the call fail.
  if (auto v = a.Value("author")) info.Author().Set(0, *v);
  if (auto v = a.Value("web")) info.AuthorWeb().Set(0, *v);
  if (auto v = a.Value("copyright")) display.Copyright().Set(0, *v);
  if (auto v = a.Value("image-name")) info.ImageName().Set(0, *v);
  if (auto v = a.Value("print-link")) info.PrintLink().Set(0, *v);
  // The licence is the whole text of the file; a read failure reports the recorded error text.
  if (auto f = a.Value("license-file")) {
    std::string text;
    if (!ReadTextFile(*f, text)) {
      error = "cannot use the licence file: " + errors::LastText();
      return false;
    }
    info.License().Set(0, text);
  }
  if (auto logo = a.Value("logo"))
    return setLogo(display.AdvData(), *logo, a.ValueOr("logo-link", "http://"), a.ValueOr("logo-hint", ""), error);
  return true;
}

// Options that new and set accept, each of them taking a value; the transparent std::less<> allows
// lookups by string_view.
const std::set<std::string, std::less<>> kInfoOptions = {"title",     "author",     "web",        "copyright",
                                                         "license-file", "logo",   "logo-link",  "logo-hint",
                                                         "image-name", "print-link", "picture"};

// The pictures of a project are followed by one empty slot, as in the desktop
// program's image list: the header refresh before every save brings the last
// entry in line with the calendar's information, so it must not be a picture.
int pictureCount(const TXFotoCollection& fotos) {
  // Five items whose last one has empty data give four pictures. An empty collection gives 0, and
  // a collection whose last item holds data counts every item.
  int n = fotos.Count();
  return n > 0 && fotos.Item(n - 1).Data().IsEmpty() ? n - 1 : n;
}

// The logo's link and hint describe a logo given with them.
std::string logoOptionsError(const ArgParser& a) {
  // Checked before any project is opened, so this mistake stays a usage error.
  if ((a.Has("logo-link") || a.Has("logo-hint")) && !a.Has("logo")) return "--logo-link and --logo-hint need --logo";
  return {};
}

int openProject(Session& s, const std::string& path, std::string_view command, std::ostream& err) {
  // The existence check comes first, so a missing file is reported plainly rather than through a
  // failed open. Callers return any non-zero code as it is.
  if (!std::filesystem::exists(path)) return Failure(err, command, "no project \"" + path + "\"");
  errors::Clear();
  if (!s.Project().Open(path)) return exitFailed;  // the messages said why
  TXFotoCollection& fotos = s.Pack().Fotos();
  // Restores the trailing empty slot, with the calendar's defaults applied, when the opened file
  // lacks one; this also happens for show and build, which never save.
  if (pictureCount(fotos) == fotos.Count()) s.Pack().Prj().ApplyDefaults(*fotos.Add());
  return exitOk;
}

// The messages said why a save failed.
int saveProject(Session& s) { return s.Project().Save() ? exitOk : exitFailed; }

// The command line is checked in full, and the path must not exist, before any session is made.
// The new project is then titled, given the template information and saved to the path.
int RunNew(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a(kInfoOptions);
  auto usage = [&](const std::string& m) { return UsageError(err, "new", kNewUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  if (!a.Value("title") || !a.Value("author")) return usage("--title and --author are required");
  if (a.Has("picture") || a.Has("image-name") || a.Has("print-link")) return usage("picture options belong to set");
  if (std::string e = logoOptionsError(a); !e.empty()) return usage(e);
  const std::string path = a.Positional()[0];
  if (std::filesystem::exists(path)) return Failure(err, "new", "\"" + path + "\" already exists");

  Session s(err, TXProjectLocking::plExclusive);
  if (!s.modules.Loaded()) return Failure(err, "new", "the program's carried files cannot be read");
  if (!s.Project().New()) return exitFailed;  // the messages said why
  s.Pack().Header().Title().Set(0, *a.Value("title"));
  std::string error;
  if (!applyInformation(a, TemplateInfo(s.Pack()), TemplateDisplay(s.Pack()), error)) return Failure(err, "new", error);
  s.Project().SetFileName(path);
  s.Project().SetNewFileOnly(true);  // another program may have made the file meanwhile
  if (int rc = saveProject(s)) return rc;
  out << path << ": new calendar project \"" << ProjectTitle(s.Pack()) << "\" by " << ProjectAuthor(s.Pack()) << "\n";
  return exitOk;
}

int RunAdd(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({"resize", "compress"});
  auto usage = [&](const std::string& m) { return UsageError(err, "add", kAddUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() < 2) return usage("expected PROJECT and at least one IMAGE");

  Session s(err, TXProjectLocking::plExclusive);
  // The wizard is started before its settings are read; their automatic resize and compression
  // become the defaults that --resize and --compress override.
  s.wizard.Start({});
  TXImportOptions options;
  const TXPrsKeloProjectIniObject& settings = s.wizard.Settings().Project();
  options.resize = {settings.AutoResize().Width(), settings.AutoResize().Height()};
  options.autoCompress = settings.AutoCompress();
  if (auto r = a.Value("resize")) {
    // none gives a 0 x 0 resize; only the two listed sizes are accepted, so ParseSize cannot fail
    // on them.
    if (*r == "none")
      options.resize = {0, 0};
    else if (*r == "1920x1280" || *r == "1920x1440")
      ParseSize(*r, options.resize.width, options.resize.height);
    else
      return usage("--resize must be none, 1920x1280 or 1920x1440");
  }
  if (auto c = a.Value("compress")) {
    if (*c != "optimized" && *c != "uncompressed") return usage("--compress must be optimized or uncompressed");
    options.autoCompress = *c == "optimized";
  }
  // The project is opened only after every option is valid, so a usage error never locks it.
  if (int rc = openProject(s, a.Positional()[0], "add", err)) return rc;

  TXFotoCollection& fotos = s.Pack().Fotos();
  // Pictures keep their order; an empty slot left at the end stays last.
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    const std::string& file = a.Positional()[i];
    TXEncodedPicture picture;
    // An import failure returns before the save, so none of this run's pictures reach the file,
    // including those already added in memory.
    if (!ImportPictureFile(file, options, picture)) return Failure(err, "add", "cannot import \"" + file + "\"");
    // Trace with three pictures and the empty slot, four items in all. Add makes five items, and
    // the new one is still empty, so pictureCount gives 4. Move(4, 3) then puts the new item
    // before the old empty slot, which ends at index 4.
    TXFotoItem* f = fotos.Add();
    fotos.Move(fotos.Count() - 1, pictureCount(fotos) - 1);  // before the empty slot
    f->SetName(std::filesystem::path(file).stem().string());
    f->Data().TakeEncoded(picture);
    // The thumbnail uses the same box and background as the thumbnail command's defaults.
    MakeThumbnailObject(f->Data(), kThumbnailBackground, kThumbnailBox, kThumbnailBox, f->Thn());
    f->SetUseInfo(true);
    f->CreateInfo();
    f->CreateDisplay();
    s.Pack().Prj().ApplyDefaults(*f);
    // The picture follows the calendar's information, so a later set without --picture reapplies
    // the defaults to it.
    f->Prj().m_useDefaultImageData = true;
    out << file << ": " << picture.width << " x " << picture.height << " " << picture.dataClass << ", "
        << picture.bytes.size() << " bytes\n";
  }
  s.Project().SetModified(true);
  return saveProject(s);
}

// A 1-based picture number of the project.
bool pictureIndex(const std::string& text, const TXFotoCollection& fotos, int& index) {
  // Accepts 1 to pictureCount, so the trailing empty slot can never be addressed; "3" gives index
  // 2.
  int n = 0;
  if (!ParseInt(text, n) || n < 1 || n > pictureCount(fotos)) return false;
  index = n - 1;
  return true;
}

int RunRemove(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "remove", kRemoveUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() < 2) return usage("expected PROJECT and at least one picture number");
  Session s(err, TXProjectLocking::plExclusive);
  if (int rc = openProject(s, a.Positional()[0], "remove", err)) return rc;
  TXFotoCollection& fotos = s.Pack().Fotos();
  // Every number is checked before anything is deleted, so one bad number leaves the project as it
  // was.
  std::vector<int> indexes;
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    int index = 0;
    if (!pictureIndex(a.Positional()[i], fotos, index))
      return usage("no picture number " + a.Positional()[i] + " (the project has " + std::to_string(pictureCount(fotos)) + ")");
    indexes.push_back(index);
  }
  // Deleting from the highest index down keeps the lower indexes valid, and sorting also makes
  // duplicates adjacent so that unique drops them. The numbers 2 5 2 become indexes 4 and 1, and
  // two pictures are deleted.
  std::sort(indexes.rbegin(), indexes.rend());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int index : indexes) fotos.Delete(index);
  s.Project().SetModified(true);
  out << "removed " << indexes.size() << " picture(s); " << pictureCount(fotos) << " left\n";
  return saveProject(s);
}

int RunMove(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "move", kMoveUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 3) return usage("expected PROJECT FROM TO");
  Session s(err, TXProjectLocking::plExclusive);
  if (int rc = openProject(s, a.Positional()[0], "move", err)) return rc;
  TXFotoCollection& fotos = s.Pack().Fotos();
  int from = 0, to = 0;
  if (!pictureIndex(a.Positional()[1], fotos, from) || !pictureIndex(a.Positional()[2], fotos, to))
    return usage("picture numbers run from 1 to " + std::to_string(pictureCount(fotos)));
  // Move takes 0-based indexes, both within the pictures, so the empty slot stays last.
  fotos.Move(from, to);
  s.Project().SetModified(true);
  out << "moved picture " << from + 1 << " to " << to + 1 << "\n";
  return saveProject(s);
}

int RunSet(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a(kInfoOptions);
  auto usage = [&](const std::string& m) { return UsageError(err, "set", kSetUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  if (std::string e = logoOptionsError(a); !e.empty()) return usage(e);
  Session s(err, TXProjectLocking::plExclusive);
  if (int rc = openProject(s, a.Positional()[0], "set", err)) return rc;
  std::string error;
  // With --picture, the options change that picture's own information; without it, they change the
  // calendar's template and every picture still following it.
  if (auto n = a.Value("picture")) {
    if (a.Has("title")) return usage("--title belongs to the calendar, not to a picture");
    int index = 0;
    if (!pictureIndex(*n, s.Pack().Fotos(), index)) return usage("no picture number " + *n);
    TXFotoItem& f = s.Pack().Fotos().Item(index);
    f.SetUseInfo(true);
    // Existing information and display objects are kept, and only the given fields change; any
    // that are missing are created first.
    TXFotoInfoObject& info = f.Info() ? *f.Info() : *f.CreateInfo();
    TXFotoDisplayObject& display = f.Display() ? *f.Display() : f.CreateDisplay();
    if (!applyInformation(a, info, display, error)) return Failure(err, "set", error);
    // The picture now has information of its own (shown by Premium installers).
    f.Prj().m_useDefaultImageData = false;
    out << "picture " << index + 1 << " updated\n";
  } else {
    if (auto t = a.Value("title")) s.Pack().Header().Title().Set(0, *t);
    if (!applyInformation(a, TemplateInfo(s.Pack()), TemplateDisplay(s.Pack()), error)) return Failure(err, "set", error);
    // Pictures that follow the calendar's information follow the change.
    TXFotoCollection& fotos = s.Pack().Fotos();
    // Goes over every item, the empty slot included, and reapplies the defaults to those marked to
    // follow the calendar.
    for (int i = 0; i < fotos.Count(); ++i)
      if (fotos.Item(i).Prj().m_useDefaultImageData) s.Pack().Prj().ApplyDefaults(fotos.Item(i));
    out << "calendar \"" << ProjectTitle(s.Pack()) << "\" by " << ProjectAuthor(s.Pack()) << " updated\n";
  }
  s.Project().SetModified(true);
  return saveProject(s);
}

// Returns the text up to the first CR or LF, or the whole text when it has neither.
std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The information fields that new and set can give, one "name: value" line each
// (empty ones left out).
void printInformation(std::ostream& out, const std::string& pad, const TXFotoInfoObject* info,
                      const TXFotoDisplayObject* display, bool withAuthor) {
  // Empty values print nothing, so an unset field leaves no line.
  auto line = [&](const char* name, const std::string& value) {
    if (!value.empty()) out << pad << name << value << "\n";
  };
  // withAuthor lets callers skip the author line. Both callers here pass false: show prints the
  // calendar's author itself, and a picture's author on that picture's list line.
  if (info) {
    if (withAuthor) line("author:     ", info->Author().Get(0, true));
    line("web:        ", info->AuthorWeb().Get(0, true));
    line("image name: ", info->ImageName().Get(0, true));
    line("print link: ", info->PrintLink().Get(0, true));
    line("licence:    ", firstLine(info->License().Get(0, true)));
  }
  if (!display) return;
  line("copyright:  ", display->Copyright().Get(0, true));
  const TXBillboardItem* board = display->AdvData().FindBillboard("Desktop4");
  // Lists every advert on the Desktop4 billboard whose part data is a TXSimpleMapObject; other
  // adverts are skipped.
  for (int i = 0; board && i < board->Ads().Count(); ++i) {
    const auto* logo = dynamic_cast<const TXSimpleMapObject*>(board->Ads().Item(i).Part().Data());
    if (!logo) continue;
    out << pad << "logo:       " << logo->Width() << " x " << logo->Height() << " pixels, link \"" << logo->Hit().m_link
        << "\", hint \"" << logo->Hit().m_hint << "\"\n";
  }
}

int RunShow(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "show", kShowUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  // show only reads, so it shares the lock with other readers, and the empty slot that openProject
  // may add is never saved.
  Session s(err, TXProjectLocking::plShared);
  if (int rc = openProject(s, a.Positional()[0], "show", err)) return rc;
  out << "title:      " << ProjectTitle(s.Pack()) << "\nauthor:     " << ProjectAuthor(s.Pack()) << "\n";
  const TXPrjFotoItem& t = s.Pack().Prj().Foto();
  printInformation(out, "", t.Info(), t.Display(), false);
  const TXFotoCollection& fotos = s.Pack().Fotos();
  out << "pictures: " << pictureCount(fotos) << "\n";
  for (int i = 0; i < pictureCount(fotos); ++i) {
    const TXFotoItem& f = fotos.Item(i);
    const bool own = !f.Prj().m_useDefaultImageData;
    out << "  " << i + 1 << ". " << f.DisplayName() << "  " << f.Data().Width() << " x " << f.Data().Height() << "  "
        << f.Data().Bytes().size() << " bytes"
        << (own ? "  (own information: " + (f.Info() ? f.Info()->Author().Get(0, true) : "") + ")" : "") << "\n";
    // Only pictures that do not follow the calendar's information get the indented detail lines.
    if (own) printInformation(out, "       ", f.Info(), f.Display(), false);
  }
  return exitOk;
}

// Why the installer may not be written to `output`: never over the project it
// is built from, and over another existing file only when it is a calendar
// installer (a program followed by a container) or when forced.
std::string outputRefusal(const std::string& project, const std::string& output, bool force) {
  // The error_code overloads keep filesystem errors from throwing, and an output that cannot be
  // checked is treated as absent. The check against the project holds even with --force.
  std::error_code ec;
  if (!std::filesystem::exists(output, ec)) return {};
  if (std::filesystem::equivalent(project, output, ec))
    return "\"" + output + "\" is the project itself; the installer needs a file of its own";
  if (force) return {};
  TXFileStream file;
  // An existing file that opens and has a container header, with FindContainerHeader above 0, is
  // taken as an earlier installer and may be replaced.
  if (file.Open(output, FileMode::Read) && FindContainerHeader(file, 1) > 0) return {};
  return "\"" + output + "\" exists and is no calendar installer; --force writes over it";
}

int RunBuild(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({"edition", "o", "output"}, {"force"});
  auto usage = [&](const std::string& m) { return UsageError(err, "build", kBuildUsage, m); };
  // ArgParser knows only "--" options, so the short -o is rewritten to --o before parsing; --o
  // wins when both it and --output are given.
  std::vector<std::string_view> normalized(args.begin(), args.end());
  for (auto& v : normalized)
    if (v == "-o") v = "--o";
  if (!a.Parse(normalized)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  const std::string edition = a.ValueOr("edition", "");
  const std::string output = a.Value("o") ? *a.Value("o") : a.ValueOr("output", "");
  if (output.empty()) return usage("-o OUT is required");
  TXEdition e;
  if (edition == "basic")
    e = TXEdition::Basic;
  else if (edition == "plus")
    e = TXEdition::Plus;
  else if (edition == "premium")
    e = TXEdition::Premium;
  else
    return usage("--edition must be basic, plus or premium");

  // The output is checked before the project is opened, so a refusal takes no lock.
  if (std::string why = outputRefusal(a.Positional()[0], output, a.Has("force")); !why.empty())
    return Failure(err, "build", why);
  // Building only reads the project, so the lock is shared.
  Session s(err, TXProjectLocking::plShared);
  if (!s.modules.Loaded()) return Failure(err, "build", "the program's carried files cannot be read");
  if (int rc = openProject(s, a.Positional()[0], "build", err)) return rc;
  TerminalPrompt prompt(out, err);
  TXProgressManager progress;
  // The bar is drawn in place only when out is the real std::cout and stdout is a terminal;
  // otherwise each section is printed as a plain line.
  TerminalProgress bar(progress, out, ::isatty(STDOUT_FILENO) && &out == &std::cout);
  TXBuildServices services;
  services.prompt = &prompt;
  // The build asks for its output file through this callback, which returns OUT, so the build
  // writes there without asking.
  services.chooseOutputFile = [&] { return output; };
  services.progress = &progress;
  TXBuildCommand command(s.modules, services);
  errors::Clear();
  const bool ok = command.BuildEdition(e);
  // Done is called before any message, so the bar is finished ahead of the error or the summary.
  bar.Done();
  if (!ok) {
    if (!errors::LastText().empty()) err << "kelopub build: " << errors::LastText() << "\n";
    return exitFailed;
  }
  out << output << ": " << edition << " calendar installer, " << std::filesystem::file_size(output) << " bytes\n";
  return exitOk;
}

int RunSalvage(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "salvage", kSalvageUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 2) return usage("expected DAMAGED and OUT");
  const std::string damaged = a.Positional()[0];
  const std::string output = a.Positional()[1];
  std::error_code ec;
  // Both checks come before any session or lock; OUT must be new, so a salvage never writes over
  // an existing file.
  if (!std::filesystem::exists(damaged, ec)) return Failure(err, "salvage", "no project \"" + damaged + "\"");
  if (std::filesystem::exists(output, ec))
    return Failure(err, "salvage", "\"" + output + "\" already exists; the salvaged project needs a new file");

  // The exclusive locking applies to the new project saved to OUT; the damaged file gets its own
  // lock below.
  Session s(err, TXProjectLocking::plExclusive);
  if (!s.modules.Loaded()) return Failure(err, "salvage", "the program's carried files cannot be read");
  // The damaged file is only read, under a shared lock, and never written.
  TXFileLock lock;
  errors::Clear();
  // Waits up to five seconds. EWOULDBLOCK means another program still holds the file, which is
  // reported with the usual in-use text.
  if (!lock.Lock(damaged, false, std::chrono::seconds(5)))
    return Failure(err, "salvage", errors::LastDetail() == EWOULDBLOCK ? std::string(kProjectInUseText)
                                                                         : "cannot open \"" + damaged + "\"");
  TXFileStream file;
  if (!file.Open(damaged, FileMode::Read)) return Failure(err, "salvage", "cannot open \"" + damaged + "\"");
  std::vector<std::string> losses;
  // An empty project is made first for SalvageProject to fill, and losses collects a description
  // of each part that could not be read.
  if (!s.Project().New()) return exitFailed;  // the messages said why
  if (!s.modules.Project().SalvageProject(file, losses))
    return Failure(err, "salvage", "\"" + damaged + "\" holds no readable calendar project");
  file.Close();
  TXFotoCollection& fotos = s.Pack().Fotos();
  // The salvaged project gets the trailing empty slot, as an opened one does, before it is saved.
  if (pictureCount(fotos) == fotos.Count()) s.Pack().Prj().ApplyDefaults(*fotos.Add());
  for (const std::string& loss : losses) out << "lost: " << loss << "\n";
  s.Project().SetFileName(output);
  // Marked modified so that Save writes the new file.
  s.Project().SetModified(true);
  if (int rc = saveProject(s)) return rc;
  out << output << ": " << pictureCount(fotos) << " picture(s) salvaged"
      << (losses.empty() ? ", nothing lost" : "; " + std::to_string(losses.size()) + " part(s) lost") << "\n";
  return exitOk;
}

}  // namespace

// Each entry pairs a command name with its usage line, the description shown for it and the
// function that runs it.
std::vector<Command> ProjectCommands() {
  return {
      {"new", kNewUsage, "make a calendar project with its title and the author's information", RunNew},
      {"add", kAddUsage,
       "import pictures into a project (resized and compressed as the options or the settings say)", RunAdd},
      {"remove", kRemoveUsage, "remove pictures (numbered from 1) from a project", RunRemove},
      {"move", kMoveUsage, "move a picture to another place in the project", RunMove},
      {"set", kSetUsage,
       "change the calendar's title and information, or with --picture N one picture's own information", RunSet},
      {"show", kShowUsage,
       "print a project's title, author, web link, copyright, licence (first line), logo and pictures with their "
       "own information",
       RunShow},
      {"build", kBuildUsage,
       "build a Basic, Plus or Premium calendar installer from a project (an existing file other than an "
       "installer is replaced only with --force)",
       RunBuild},
      {"salvage", kSalvageUsage,
       "read what can be read of a damaged project into a new project file, listing what was lost", RunSalvage},
  };
}

}  // namespace kelo::cli
