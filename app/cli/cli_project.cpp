// The project commands of the command line: new, add, remove, move, set, show,
// build and salvage. They run the same project document, import and build code
// as the desktop program, with the answers given on the command line. Commands
// that save the project lock it from the open to the save; the others share
// the lock with other readers (app/project_manager.h).

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/cli_support.h"
#include "app/commands/project_commands.h"
#include "core/errors.h"
#include "core/text.h"
#include "package/adv_part_data.h"
#include "persist/container_stream.h"

namespace kelo::cli {

namespace {

// The usage strings are printed after "usage: kelopub " by UsageError. ProjectCommands also lists
// them as each command's usage, so each one starts with its command word.
constexpr std::string_view kNewUsage =
    "new PROJECT.prskelo --title T --author A [--web URL] [--copyright TEXT] [--license-file F] "
    "[--logo IMAGE --logo-link URL --logo-hint TEXT]";
constexpr std::string_view kAddUsage =
    "add PROJECT IMAGE... [--resize none|1920x1280|1920x1440] [--compress optimized|uncompressed] "
    "[--fit stretch|cover]";
constexpr std::string_view kRemoveUsage = "remove PROJECT N...";
constexpr std::string_view kMoveUsage = "move PROJECT FROM TO";
constexpr std::string_view kSetUsage =
    "set PROJECT [--picture N] [--title T] [--author A] [--web URL] [--copyright TEXT] [--license-file F] "
    "[--image-name TEXT] [--print-link URL] [--logo IMAGE --logo-link URL --logo-hint TEXT]";
constexpr std::string_view kShowUsage = "show PROJECT";
constexpr std::string_view kBuildUsage = "build PROJECT --edition basic|plus|premium -o OUT [--force]";
constexpr std::string_view kSalvageUsage = "salvage DAMAGED OUT";

// Project messages on the terminal; nothing is ever asked.
class TerminalMessages : public TXProjectMessages {
 public:
  // Holds a reference to the error stream, so that stream must outlive the messages object;
  // Session keeps one for each command run.
  explicit TerminalMessages(std::ostream& err) : m_err(err) {}
  void NewFailed() override { Say("cannot make a new project"); }
  void LoadingFailed(const std::string& f) override { Say("cannot open the project \"" + f + "\""); }
  void SavingFailed(const std::string& f) override { Say("cannot save the project \"" + f + "\""); }

 private:
  // The detail from errors::LastText() is appended whenever it is non-empty, giving for example:
  // kelopub: cannot open the project "a.prskelo": <detail>.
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
  // Line breaks become single spaces; " \r\n" is replaced first so that a space before a break
  // does not leave two spaces. Warnings and errors go to the error stream and everything else to
  // the output stream. No input is read: the first button's result is the answer, or mrOk when no
  // buttons are given.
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

// The application session of one command, telling on the terminal.
struct Session : TXAppSession {
  TerminalMessages messages;
  // The base session is built before `messages`, and SetMessages runs in the body, so the pointer
  // it receives refers to an object that already exists and lives as long as the session.
  Session(std::ostream& err, TXProjectLocking locking) : TXAppSession(locking), messages(err) {
    SetMessages(&messages);
  }
};

// A command's result as an exit code: a failure the project messages have not
// told yet is printed.
int Finish(const TXCommandResult& r, std::ostream& err, std::string_view command) {
  // Success gives exitOk. Callers write `if (int rc = Finish(...)) return rc;`, so they stop at
  // any non-zero code. An empty error means the project messages already printed why, so nothing
  // more is printed.
  if (r) return exitOk;
  if (r.error.empty()) return exitFailed;  // the messages said why
  return Failure(err, command, r.error);
}

// The information options shared by new and set.
TXInformationChange informationOptions(const ArgParser& a) {
  TXInformationChange c;
  c.title = a.Value("title");
  c.author = a.Value("author");
  c.web = a.Value("web");
  c.copyright = a.Value("copyright");
  c.imageName = a.Value("image-name");
  c.printLink = a.Value("print-link");
  c.licenseFile = a.Value("license-file");
  if (auto logo = a.Value("logo")) c.logo = TXLogoChange{*logo, a.ValueOr("logo-link", "http://"), a.ValueOr("logo-hint", "")};
  return c;
}

// This holds the value options of both new and set. "picture" is listed so that new can parse it
// and reject it with its own usage message instead of an unknown-option error.
const std::set<std::string, std::less<>> kInfoOptions = {"title",     "author",     "web",        "copyright",
                                                         "license-file", "logo",   "logo-link",  "logo-hint",
                                                         "image-name", "print-link", "picture"};

// The logo's link and hint describe a logo given with them.
std::string logoOptionsError(const ArgParser& a) {
  // Returns the empty string when the logo options are consistent; callers treat any non-empty
  // text as a usage error.
  if ((a.Has("logo-link") || a.Has("logo-hint")) && !a.Has("logo")) return "--logo-link and --logo-hint need --logo";
  return {};
}

// Returns exitOk when the project opened, otherwise the failure code after it has been printed.
int openProject(Session& s, const std::string& path, std::string_view command, std::ostream& err) {
  return Finish(OpenProject(s, path), err, command);
}

// The messages said why a save failed.
int saveProject(Session& s) { return SaveProject(s) ? exitOk : exitFailed; }

// All argument checks, and the refusal of an existing path, happen before a Session is made. A bad
// command line therefore locks nothing and writes nothing. Example: `new cal.prskelo --title T
// --author A` prints: cal.prskelo: new calendar project "T" by A.
int RunNew(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a(kInfoOptions);
  auto usage = [&](const std::string& m) { return UsageError(err, "new", kNewUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  if (!a.Value("title") || !a.Value("author")) return usage("--title and --author are required");
  if (a.Has("picture") || a.Has("image-name") || a.Has("print-link")) return usage("picture options belong to set");
  if (std::string e = logoOptionsError(a); !e.empty()) return usage(e);
  const std::string path = a.Positional()[0];
  // New never writes over an existing file, whether or not it is a project.
  if (std::filesystem::exists(path)) return Failure(err, "new", "\"" + path + "\" already exists");

  // The lock is exclusive because new creates and saves the project.
  Session s(err, TXProjectLocking::plExclusive);
  TXInformationChange info = informationOptions(a);
  // The title is passed to NewProject as its own argument, so it is cleared from the information
  // change and not given twice.
  info.title.reset();
  if (int rc = Finish(NewProject(s, *a.Value("title"), info, path), err, "new")) return rc;
  out << path << ": new calendar project \"" << ProjectTitle(s.Pack()) << "\" by " << ProjectAuthor(s.Pack()) << "\n";
  return exitOk;
}

int RunAdd(Args args, std::ostream& out, std::ostream& err) {
  // The settings are loaded before ImportOptionsFromSettings so that the user's defaults apply.
  // Each option given then overrides just its own field. All options are checked before the
  // project is opened.
  ArgParser a({"resize", "compress", "fit"});
  auto usage = [&](const std::string& m) { return UsageError(err, "add", kAddUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() < 2) return usage("expected PROJECT and at least one IMAGE");

  Session s(err, TXProjectLocking::plExclusive);
  s.LoadSettings();
  TXImportOptions options = ImportOptionsFromSettings(s);
  if (auto r = a.Value("resize")) {
    // "none" stores {0, 0}. Only the two fixed sizes reach ParseSize, so its result is not
    // checked; "1920x1440" gives width 1920 and height 1440.
    if (*r == "none")
      options.resize = {0, 0};
    else if (*r == "1920x1280" || *r == "1920x1440")
      ParseSize(*r, options.resize.width, options.resize.height);
    else
      return usage("--resize must be none, 1920x1280 or 1920x1440");
  }
  if (auto c = a.Value("compress")) {
    if (*c != "optimized" && *c != "uncompressed") return usage("--compress must be optimized or uncompressed");
    // autoCompress is true only for "optimized"; "uncompressed" sets it false.
    options.autoCompress = *c == "optimized";
  }
  if (auto f = a.Value("fit")) {
    if (*f != "stretch" && *f != "cover") return usage("--fit must be stretch or cover");
    options.fit = *f == "cover" ? TXImportFit::Cover : TXImportFit::Stretch;
  }
  if (int rc = openProject(s, a.Positional()[0], "add", err)) return rc;

  // The images are every positional argument after PROJECT, in the order given.
  const std::vector<std::string> files(a.Positional().begin() + 1, a.Positional().end());
  // The callback prints one line per imported picture with its size, data class and encoded byte
  // count. The project is saved only when AddPictures succeeded, so a failed import leaves the
  // file as it was.
  const TXCommandResult added = AddPictures(s, files, options, [&](const std::string& file, const TXEncodedPicture& p) {
    out << file << ": " << p.width << " x " << p.height << " " << p.dataClass << ", " << p.bytes.size() << " bytes\n";
  });
  if (int rc = Finish(added, err, "add")) return rc;
  return saveProject(s);
}

// A 1-based picture number of the project.
bool pictureIndex(const std::string& text, const TXFotoCollection& fotos, int& index) {
  int n = 0;
  if (!ParseInt(text, n) || n < 1 || n > PictureCount(fotos)) return false;
  index = n - 1;
  return true;
}

// Every number is checked before RemovePictures runs, so one bad number removes nothing. All
// numbers refer to the positions before the removal.
int RunRemove(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "remove", kRemoveUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() < 2) return usage("expected PROJECT and at least one picture number");
  Session s(err, TXProjectLocking::plExclusive);
  if (int rc = openProject(s, a.Positional()[0], "remove", err)) return rc;
  TXFotoCollection& fotos = s.Pack().Fotos();
  std::vector<int> indexes;
  for (size_t i = 1; i < a.Positional().size(); ++i) {
    int index = 0;
    if (!pictureIndex(a.Positional()[i], fotos, index))
      return usage("no picture number " + a.Positional()[i] + " (the project has " + std::to_string(PictureCount(fotos)) + ")");
    indexes.push_back(index);
  }
  if (int rc = Finish(RemovePictures(s, indexes), err, "remove")) return rc;
  // The reported count is of distinct numbers: `remove P 2 2` reports 1 picture removed.
  std::sort(indexes.begin(), indexes.end());
  const auto removed = std::unique(indexes.begin(), indexes.end()) - indexes.begin();
  // `fotos` refers into the session's project, so this reads the count after the removal.
  out << "removed " << removed << " picture(s); " << PictureCount(fotos) << " left\n";
  return saveProject(s);
}

// Both numbers must name existing pictures. They are checked after opening because the count comes
// from the project, and they are printed back 1-based.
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
    return usage("picture numbers run from 1 to " + std::to_string(PictureCount(fotos)));
  if (int rc = Finish(MovePicture(s, from, to), err, "move")) return rc;
  out << "moved picture " << from + 1 << " to " << to + 1 << "\n";
  return saveProject(s);
}

// With --picture the information goes to that one picture and --title is refused, because the
// title belongs to the calendar. Without it, the calendar's own information changes. The save
// happens only after the change succeeded.
int RunSet(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a(kInfoOptions);
  auto usage = [&](const std::string& m) { return UsageError(err, "set", kSetUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  if (std::string e = logoOptionsError(a); !e.empty()) return usage(e);
  Session s(err, TXProjectLocking::plExclusive);
  if (int rc = openProject(s, a.Positional()[0], "set", err)) return rc;
  if (auto n = a.Value("picture")) {
    if (a.Has("title")) return usage("--title belongs to the calendar, not to a picture");
    int index = 0;
    if (!pictureIndex(*n, s.Pack().Fotos(), index)) return usage("no picture number " + *n);
    if (int rc = Finish(SetPictureInformation(s, index, informationOptions(a)), err, "set")) return rc;
    out << "picture " << index + 1 << " updated\n";
  } else {
    if (int rc = Finish(SetProjectInformation(s, informationOptions(a)), err, "set")) return rc;
    out << "calendar \"" << ProjectTitle(s.Pack()) << "\" by " << ProjectAuthor(s.Pack()) << " updated\n";
  }
  return saveProject(s);
}

// Text up to the first CR or LF; text without a line break is returned whole, because
// find_first_of gives npos.
std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The information fields that new and set can give, one "name: value" line each
// (empty ones left out).
void printInformation(std::ostream& out, const std::string& pad, const TXFotoInfoObject* info,
                      const TXFotoDisplayObject* display, bool withAuthor) {
  // Empty values are skipped. The labels are padded to twelve characters so the values line up
  // under each other.
  auto line = [&](const char* name, const std::string& value) {
    if (!value.empty()) out << pad << name << value << "\n";
  };
  if (info) {
    if (withAuthor) line("author:     ", info->Author().Get(0, true));
    line("web:        ", info->AuthorWeb().Get(0, true));
    line("image name: ", info->ImageName().Get(0, true));
    line("print link: ", info->PrintLink().Get(0, true));
    line("licence:    ", firstLine(info->License().Get(0, true)));
  }
  if (!display) return;
  line("copyright:  ", display->Copyright().Get(0, true));
  // The logo is found among the ads of the billboard named kLogoBillboard. Ads whose data is not a
  // TXSimpleMapObject are skipped, and with no billboard the loop does not run.
  const TXBillboardItem* board = display->AdvData().FindBillboard(kLogoBillboard);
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
  // The lock is shared because show only reads and never saves.
  Session s(err, TXProjectLocking::plShared);
  if (int rc = openProject(s, a.Positional()[0], "show", err)) return rc;
  out << "title:      " << ProjectTitle(s.Pack()) << "\nauthor:     " << ProjectAuthor(s.Pack()) << "\n";
  const TXPrjFotoItem& t = s.Pack().Prj().Foto();
  printInformation(out, "", t.Info(), t.Display(), false);
  const TXFotoCollection& fotos = s.Pack().Fotos();
  out << "pictures: " << PictureCount(fotos) << "\n";
  for (int i = 0; i < PictureCount(fotos); ++i) {
    const TXFotoItem& f = fotos.Item(i);
    // A picture has its own information when it does not use the default image data; only then are
    // its fields printed, indented under its line.
    const bool own = !f.Prj().m_useDefaultImageData;
    // Pictures are numbered from 1, the same numbers that remove, move and set --picture take.
    out << "  " << i + 1 << ". " << f.DisplayName() << "  " << f.Data().Width() << " x " << f.Data().Height() << "  "
        << f.Data().DataStream().ContentSize() << " bytes"  // counted without inflating the picture
        << (own ? "  (own information: " + (f.Info() ? f.Info()->Author().Get(0, true) : "") + ")" : "") << "\n";
    if (own) printInformation(out, "       ", f.Info(), f.Display(), false);
  }
  return exitOk;
}

// Why the installer may not be written to `output`: never over the project it
// is built from, and over another existing file only when it is a calendar
// installer (a program followed by a container) or when forced.
std::string outputRefusal(const std::string& project, const std::string& output, bool force) {
  // The error_code overloads keep filesystem errors from throwing. A missing output needs no check
  // and is allowed.
  std::error_code ec;
  if (!std::filesystem::exists(output, ec)) return {};
  // The project itself is refused even with --force.
  if (std::filesystem::equivalent(project, output, ec))
    return "\"" + output + "\" is the project itself; the installer needs a file of its own";
  if (force) return {};
  TXFileStream file;
  // Without --force, an existing file is accepted only if a container header is found in it.
  if (file.Open(output, FileMode::Read) && FindContainerHeader(file, 1) > 0) return {};
  return "\"" + output + "\" exists and is no calendar installer; --force writes over it";
}

int RunBuild(Args args, std::ostream& out, std::ostream& err) {
  // ArgParser treats only "--" words as options, so "-o" is rewritten to "--o" first. "-o", "--o"
  // and "--output" are all accepted, and "-o" or "--o" wins over "--output" when both are given.
  ArgParser a({"edition", "o", "output"}, {"force"});
  auto usage = [&](const std::string& m) { return UsageError(err, "build", kBuildUsage, m); };
  std::vector<std::string_view> normalized(args.begin(), args.end());
  for (auto& v : normalized)
    if (v == "-o") v = "--o";
  if (!a.Parse(normalized)) return usage(a.Error());
  if (a.Positional().size() != 1) return usage("expected one PROJECT file");
  // A missing --edition leaves this empty, which falls through to the usage error below.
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

  // The output is checked before the session exists, so a refused output locks and opens nothing.
  if (std::string why = outputRefusal(a.Positional()[0], output, a.Has("force")); !why.empty())
    return Failure(err, "build", why);
  // A shared lock is enough: build reads the project and writes only the installer.
  Session s(err, TXProjectLocking::plShared);
  if (!s.Loaded()) return Failure(err, "build", "the program's carried files cannot be read");
  if (int rc = openProject(s, a.Positional()[0], "build", err)) return rc;
  TerminalPrompt prompt(out, err);
  TXProgressManager progress;
  // The bar redraws in place only when writing to std::cout and stdout is a terminal. For any
  // other stream, such as a string stream, only section names are printed.
  TerminalProgress bar(progress, out, ::isatty(STDOUT_FILENO) && &out == &std::cout);
  TXBuildServices services;
  services.prompt = &prompt;
  // The output file is always the -o path, so no file chooser is needed.
  services.chooseOutputFile = [&] { return output; };
  services.progress = &progress;
  const TXCommandResult built = BuildInstaller(s, e, services);
  // The bar's line is ended before any result or error is printed, so those messages do not land
  // on the bar.
  bar.Done();
  // An empty error means the prompt or messages already told why. A non-empty one is printed
  // without the LastText detail that Failure would add.
  if (!built) {
    if (!built.error.empty()) err << "kelopub build: " << built.error << "\n";
    return exitFailed;
  }
  // The size is read from the installer just written to the -o path.
  out << output << ": " << edition << " calendar installer, " << std::filesystem::file_size(output) << " bytes\n";
  return exitOk;
}

// The lock is exclusive because the salvaged project is written to OUT.
int RunSalvage(Args args, std::ostream& out, std::ostream& err) {
  ArgParser a({});
  auto usage = [&](const std::string& m) { return UsageError(err, "salvage", kSalvageUsage, m); };
  if (!a.Parse(args)) return usage(a.Error());
  if (a.Positional().size() != 2) return usage("expected DAMAGED and OUT");
  const std::string damaged = a.Positional()[0];
  const std::string output = a.Positional()[1];
  Session s(err, TXProjectLocking::plExclusive);
  std::vector<std::string> losses;
  const TXCommandResult salvaged = SalvageProject(s, damaged, output, losses);
  // Losses are printed before the result is checked, so they appear even when salvage fails.
  for (const std::string& loss : losses) out << "lost: " << loss << "\n";
  if (int rc = Finish(salvaged, err, "salvage")) return rc;
  // Example: 12 pictures read and 2 losses print: OUT: 12 picture(s) salvaged; 2 part(s) lost.
  out << output << ": " << PictureCount(s.Pack().Fotos()) << " picture(s) salvaged"
      << (losses.empty() ? ", nothing lost" : "; " + std::to_string(losses.size()) + " part(s) lost") << "\n";
  return exitOk;
}

}  // namespace

// Each entry pairs a command word with its usage string, its help text and the function that runs
// it. The usage strings are the same ones the commands print on a usage error.
std::vector<Command> ProjectCommands() {
  return {
      {"new", kNewUsage, "make a calendar project with its title and the author's information", RunNew},
      {"add", kAddUsage,
       "import pictures into a project (resized and compressed as the options or the settings say; a resized "
       "picture is stretched to the size, or with --fit cover fills it keeping its proportions, cropped around "
       "the centre)",
       RunAdd},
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
