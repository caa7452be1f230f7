/*
 * Builds the form text of every carried component at build time. Each module function fills stream
 * or image boxes from source files, drawn pictures or generated data files, then serialises each
 * box with Form and appends it to the output list. The persistent classes are registered before
 * any box is made or written. Files generated here share the generator's own modification time as
 * their stamp, so an unchanged generator reproduces identical output. The first failing step stops
 * the chain with its reason recorded, and the list then holds the components made before it.
 */
#include "data/gen/carried_data.h"

#include <sys/stat.h>

#include <ctime>
#include <memory>

#include "core/clock.h"
#include "core/errors.h"
#include "core/stream.h"
#include "data/gen/control_icons.h"
#include "data/gen/data_files.h"
#include "data/gen/pictures.h"
#include "imaging/calendar_colors.h"
#include "imaging/image_classes.h"
#include "imaging/image_items.h"
#include "package/package_classes.h"
#include "page/page_classes.h"
#include "page/page_object.h"
#include "streams/stream_items.h"
#include "persist/form_text.h"
#include "persist/persist_classes.h"
#include "package/calendar_files.h"

namespace kelo::gen {

namespace {

// The modification time of a file as a date-time value; 0 when unknown.
double FileTime(const std::string& path) {
  // A failed stat yields 0 rather than an error, so an unreadable path still gets a stamp, just an
  // unknown one.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  struct tm tm {};
  // The time is broken down in local time, so the encoded value depends on the build machine's
  // time zone.
  localtime_r(&st.st_mtime, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Texts of the platform the formats come from end their lines with CR LF.
std::vector<uint8_t> WithCrLf(const std::vector<uint8_t>& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare LF gets a CR before it and an existing pair is kept, so "a\r\nb\nc" becomes
    // "a\r\nb\r\nc" and a second pass changes nothing.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// One file to carry: Fill copies its name, version, time stamp and compression flag onto a stream
// object along with the bytes.
struct TXCarriedFile {
  std::string name;  // the stream's name: "setup.exe"
  std::vector<uint8_t> bytes;
  std::string version;  // empty for data files
  double timeStamp = 0;
  bool compressed = true;
};

void Fill(TXStreamObject& data, const TXCarriedFile& file) {
  TXMemoryStream source(file.bytes);
  std::string ext;
  // The lowercased extension with its dot, such as ".rtf", is the data kind handed to
  // LoadFromStream; a name without a dot passes an empty one.
  if (size_t dot = file.name.find_last_of('.'); dot != std::string::npos) ext = LowerCase(file.name.substr(dot));
  data.LoadFromStream(ext, source);
  data.SetName(file.name);
  data.SetFileName(file.name);
  data.SetVersion(file.version);
  data.SetTimeStamp(file.timeStamp);
  data.SetCompressed(file.compressed);
}

bool ReadSource(const std::string& path, std::vector<uint8_t>& bytes) {
  // Gives true on success; otherwise Fail records ecRead with the path and the reader's last error
  // text and supplies the false result.
  return ReadFile(path, bytes) || Fail(ecRead, 0, "cannot read " + path + ": " + errors::LastText());
}

TXComponentForm Form(const std::string& module, TXComponent& component) {
  // Pairs the module with the component's own name, class name and serialised form text.
  return {module, component.Name(), component.ClassName(), FormText(component)};
}

// A stream box of one text file of texts/.
bool TextBox(const TXPackInputs& in, const std::string& module, const std::string& component,
             const std::string& name, bool compressed, std::vector<TXComponentForm>& out,
             const std::string& folder = {}) {
  TXCarriedFile file{name, {}, "", 0, compressed};
  // An empty folder means the texts folder; the layout page passes its own folder.
  const std::string path = (folder.empty() ? in.textsFolder : folder) + "/" + name;
  if (!ReadSource(path, file.bytes)) return false;
  // The stamp comes from the source file's modification time, not from the generator.
  file.bytes = WithCrLf(file.bytes);
  file.timeStamp = FileTime(path);
  TXStreamBox box;
  box.SetName(component);
  Fill(box.Data(), file);
  out.push_back(Form(module, box));
  return true;
}

// An image item of a picture we draw.
bool AddPicture(TXImagesBox& box, const std::string& name, const std::string& dataClass,
                const std::vector<uint8_t>& bytes) {
  TXImageItem* item = box.Images().Add();
  item->SetName(name);
  TXMemoryStream source(bytes);
  // The item is already in the box when loading fails; every caller then abandons the whole box.
  if (!item->Data().LoadFromStream(dataClass, source)) return false;
  item->Data().SetName(name);
  return true;
}

bool UniQ(const TXPackInputs& in, std::vector<TXComponentForm>& out) {
  if (!TextBox(in, "UniQ", "HelpStream", "help.rtf", true, out) ||
      !TextBox(in, "UniQ", "TermsStream", "terms.rtf", true, out))
    return false;
  TXImagesBox images;
  images.SetName("Images");
  std::vector<uint8_t> yellow, green;
  // Both lamps are drawn before either is added, and the chain stops at the first failing draw or
  // load.
  if (!DrawLamp(Rgb(250, 196, 24), yellow) || !DrawLamp(Rgb(46, 184, 64), green) ||
      !AddPicture(images, "yellow", "TPngImage", yellow) || !AddPicture(images, "green", "TPngImage", green))
    return false;
  out.push_back(Form("UniQ", images));
  return true;
}

bool LayoutModule(const TXPackInputs& in, double generated, std::vector<TXComponentForm>& out) {
  const std::string colors = DefaultColorsFile();
  TXStreamBox colorBox;
  colorBox.SetName("DefaultColors");
  // The colour file is carried uncompressed and stamped with the generator's time.
  Fill(colorBox.Data(), {"default.dcl", std::vector<uint8_t>(colors.begin(), colors.end()), "", generated, false});
  out.push_back(Form("LayoutModule", colorBox));

  TXStreamBox advBox;
  advBox.SetName("DefaultAdv");
  TXCarriedFile adv{"default.adv", {}, "", generated, false};
  if (!MakeDefaultAdverts(adv.bytes)) return false;
  Fill(advBox.Data(), adv);
  out.push_back(Form("LayoutModule", advBox));

  if (!TextBox(in, "LayoutModule", "DefaultImageLicense", "image_license.txt", true, out)) return false;

  // The default desktop layout: checked to be a readable page before it is carried.
  std::vector<uint8_t> layout;
  if (!ReadSource(in.layoutsFolder + "/default_layout.txt", layout)) return false;
  TXPageObject page;
  // The page is parsed only as a check and then dropped. TextBox reads the file again to make the
  // carried stream, also giving it CR LF line ends.
  if (!LoadStoredPage(std::string_view(reinterpret_cast<const char*>(layout.data()), layout.size()), page))
    return Fail(ecRead, 0, "default_layout.txt: " + errors::LastText());
  if (!TextBox(in, "LayoutModule", "LayoutStream", "default_layout.txt", true, out, in.layoutsFolder)) return false;

  TXImagesBox icons;
  icons.SetName("WEImages");
  // Icons are added in ControlIconNames order, which is therefore the carried order.
  for (std::string_view name : ControlIconNames()) {
    std::vector<uint8_t> png;
    if (!DrawControlIcon(name, png) || !AddPicture(icons, std::string(name), "TPngImage", png)) return false;
  }
  out.push_back(Form("LayoutModule", icons));
  return true;
}

bool SetupModule(const TXPackInputs& in, double generated, std::vector<TXComponentForm>& out) {
  TXStreamsBox setup;
  setup.SetName("SetupBox");
  std::vector<TXCarriedFile> files;
  // Each of the five programs must be named in in.programs, or this fails with ecGeneral. Each
  // carries the given version and its own file time.
  for (const char* program : {"setup.exe", "nvui4.exe", "kelo.exe", "mykelo.exe", "photorec.exe"}) {
    auto found = in.programs.find(program);
    if (found == in.programs.end()) return Fail(ecGeneral, 0, std::string("the program ") + program + " is not given");
    TXCarriedFile file{program, {}, in.version, FileTime(found->second), true};
    if (!ReadSource(found->second, file.bytes)) return false;
    files.push_back(std::move(file));
  }
  // The stamp is taken before the read; a missing licence gets stamp 0 but then fails the read.
  TXCarriedFile licence{"enlicense.rtf", {}, "", FileTime(in.textsFolder + "/enlicense.rtf"), true};
  if (!ReadSource(in.textsFolder + "/enlicense.rtf", licence.bytes)) return false;
  licence.bytes = WithCrLf(licence.bytes);
  files.push_back(std::move(licence));

  TXCarriedFile clients{"kelo_tv.adv", {}, "", generated, true};
  TXCarriedFile toc{"tv.toc", {}, "", generated, true};
  TXCarriedFile partnerToc{"tv_trivanto.toc", {}, "", generated, true};
  TXCarriedFile notes{"endefault.xqnote", {}, "", generated, true};
  // The settings are a zlib stream already: stored as they are.
  TXCarriedFile settings{"kelo.ini", {}, "", generated, false};
  // The partner table of contents is made with true, the standard one with false.
  if (!MakeClientsFile(clients.bytes) || !MakeTocFile(false, toc.bytes) || !MakeTocFile(true, partnerToc.bytes) ||
      !MakeQuickNotesFile(notes.bytes) || !WriteKeloIniFile(TXKeloIni(), settings.bytes))
    return false;
  // Appended after the six read files, so the streams box ends up with eleven streams in order:
  // five programs, the licence, then the five generated files.
  for (TXCarriedFile* f : {&clients, &toc, &partnerToc, &notes, &settings}) files.push_back(std::move(*f));

  for (const TXCarriedFile& file : files) {
    TXStreamItem* item = setup.Streams().Add();
    item->SetName(file.name);
    Fill(item->Data(), file);
  }
  out.push_back(Form("SetupModule", setup));

  TXImagesBox images;
  images.SetName("Images");
  std::vector<uint8_t> banner;
  // The banner is loaded as JPEG data, unlike the PNG pictures elsewhere.
  if (!DrawBanner(banner) || !AddPicture(images, "top", "TJPEGImage", banner)) return false;
  out.push_back(Form("SetupModule", images));
  return true;
}

bool MosaicModule(std::vector<TXComponentForm>& out) {
  TXImagesBox shadows;
  shadows.SetName("ShadowImages");
  for (int i = 0; i < kShadowFrameCount; ++i) {
    std::vector<uint8_t> png;
    if (!DrawShadowFrame(i, png) || !AddPicture(shadows, ShadowFrameName(i), "TPngImage", png)) return false;
  }
  out.push_back(Form("MosaicModule", shadows));
  return true;
}

}  // namespace

bool MakeCarriedComponents(const TXPackInputs& inputs, std::vector<TXComponentForm>& components) {
  RegisterPersistClasses(ClassRegistry());
  RegisterImageClasses(ClassRegistry());
  RegisterPackageClasses(ClassRegistry());
  RegisterPageClasses(ClassRegistry());
  RegisterCalendarFileClasses(ClassRegistry());
  // Files made here carry the time of the generator that made them, so that an
  // unchanged generator makes unchanged files.
  const double generated = FileTime("/proc/self/exe");
  // Cleared first, so the list holds only components from this run.
  components.clear();
  return UniQ(inputs, components) && LayoutModule(inputs, generated, components) &&
         SetupModule(inputs, generated, components) && MosaicModule(components);
}

}  // namespace kelo::gen
