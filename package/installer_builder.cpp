#include "package/installer_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/text.h"
#include "imaging/image_object.h"
#include "imaging/image_items.h"
#include "package/foto_pack.h"
#include "package/foto_pack_filer.h"
#include "package/install_filer.h"
#include "package/install_script.h"
#include "streams/stream_items.h"
#include "persist/container_block.h"
#include "persist/object_text.h"
#include "persist/settling_stream.h"

namespace kelo {

namespace {

// The maker's names: earlier editions of the calendar program, whose running
// copies the setup program recognises by these mutex and window names, and
// the web site shown with the uninstall information.
constexpr std::string_view kEarlierEditions[] = {"Norvanix Kelo 5 - Desktop Calendar", "Norvane Photo Calendar",
                                                 "Kelo Wallpaper 4"};
constexpr std::string_view kMakerWebSite = "https://www.norvane.example/";
constexpr std::string_view kCurrentEdition = "Norvanix Kelo - Wallpaper Calendar";

constexpr int32_t kColorTop = 0xA35C29;   // red 41, green 92, blue 163
constexpr int32_t kColorFont = 0xF6EBDF;  // red 223, green 235, blue 246

// Lines joined with CR LF.
std::string Lines(std::initializer_list<std::string_view> first, bool withEarlierEditions) {
  std::string text;
  auto add = [&text](std::string_view line) {
    if (!text.empty()) text += "\r\n";
    text += line;
  };
  for (std::string_view line : first) add(line);
  if (withEarlierEditions)
    for (std::string_view line : kEarlierEditions) add(line);
  return text;
}

// The carried file of that name; null (ecFileNotFound recorded) when it is missing.
const TXStreamObject* Carried(const TXStreamCollection& streams, std::string_view name) {
  if (TXCustomStreamItem* item = FindStream(streams, name)) return &item->Data();
  Fail(ecFileNotFound, 0, "the carried file \"" + std::string(name) + "\" is missing");
  return nullptr;
}

void Yield(const TXInstallerBuildHooks& hooks) {
  if (hooks.yield) hooks.yield();
}

void SetDesign(TXUIDesignObject& design, const TXStreamObject& banner) {
  design.TopImage().Assign(banner);
  design.m_topColor1 = kColorTop;
  design.m_topColor2 = kColorTop;
  design.m_fontColor = kColorFont;
  design.m_shadowColor = 0;
}

void AddApplication(TXInstall& install, const std::string& version) {
  TXUIAppItem& app = install.AppItems().Add();
  app.m_optRequired = true;
  app.m_optSaveLog = true;
  app.m_optCleanFolders = true;
  app.m_optShowComponentsTitle = false;
  app.m_appIdx = 0;
  app.m_logIdx = 0;
  app.m_title = "Kelo Calendar";
  app.m_logTitle = "Trivanto Kelo";
  app.m_version = version;
  app.m_mutex = Lines({kCurrentEdition, "Trivanto Kelo"}, true);
  app.m_mutexTitle = kCurrentEdition;
  app.m_wndTitle = Lines({kCurrentEdition, "Kelo Wallpaper", "Trivanto Kelo"}, true);
  app.m_folder = "<install>";
  app.m_launchOperation = "open";
  app.m_launch = "<install>kelo.exe";
  app.m_launchParams.clear();
  app.m_uiExe = "<ui>nvui4.exe";
  app.m_uiLog = "<install>kelo.xui";
  app.m_cleanFolders->SetLines({"<appdata>Norvane\\Desktop\\"});
  app.m_uiInfo->Clear();
  app.m_uiInfo->AddNamed("Publisher", "Norvane Marketing & Publishing");
  app.m_uiInfo->AddNamed("URLInfoAbout", std::string(kMakerWebSite));
  app.m_icon = "<install>kelo.exe";
}

void SetOptions(TXInstall& install, const std::string& title) {
  install.m_optShowApps = false;
  install.m_optAdminRequired = false;
  install.m_optSilent = false;
  install.m_optRestart = false;
  install.m_optAppDemo = false;
  install.m_optAppUpdate = false;
  install.m_optAppAddOn = false;
  install.m_optShowCreateDesktopShortcut = true;
  install.m_title = "Kelo Calendar: " + title;
  install.m_updateTitle.clear();
  install.m_defaultFolderName = "<wpf>Norvane\\Kelo";
  install.m_defaultGroupName = "Norvane";
  install.m_defaultFolderExt = "Kelo";
  install.m_uiExt = "Norvane";
}

}  // namespace

namespace {

// Adds the package's file item (of that target) to the script; null on failure.
using TXAddPackage = std::function<TXUIFileItem*(TXInstall& install, const std::string& target)>;

bool Compose(TXInstall& install, const TXAddPackage& addPackage, const std::string& packageName,
             const std::string& title, bool includeSettingsFile, const TXStreamCollection& setupStreams,
             const TXImagesBox& images, const TXInstallerBuildHooks& hooks) {
  // Every carried file first, so that a missing one fails before any work.
  const TXStreamObject* ui = Carried(setupStreams, "nvui4.exe");
  const TXStreamObject* license = Carried(setupStreams, "enlicense.rtf");
  const TXStreamObject* kelo = Carried(setupStreams, "kelo.exe");
  const TXStreamObject* mykelo = Carried(setupStreams, "mykelo.exe");
  const TXStreamObject* photorec = Carried(setupStreams, "photorec.exe");
  const TXStreamObject* clients = Carried(setupStreams, "kelo_tv.adv");
  const TXStreamObject* toc = Carried(setupStreams, "tv.toc");
  const TXStreamObject* partnerToc = Carried(setupStreams, "tv_trivanto.toc");
  const TXStreamObject* notes = Carried(setupStreams, "endefault.xqnote");
  const TXStreamObject* settings = includeSettingsFile ? Carried(setupStreams, kSettingsFileStream) : nullptr;
  if (!ui || !license || !kelo || !mykelo || !photorec || !clients || !toc || !partnerToc || !notes ||
      (includeSettingsFile && !settings))
    return false;
  TXCustomStreamItem* banner = FindStream(images.Images(), "top");
  if (!banner) return Fail(ecFileNotFound, 0, "the installer banner \"top\" is missing");

  SetDesign(install.Design(), banner->Data());
  AddApplication(install, kelo->Version());
  SetOptions(install, title);

  bool ok = true;
  auto file = [&](TXUIErrorOptions errorOptions, bool saveUndo, const TXStreamObject& source,
                  TXUIFileOptions options, const std::string& target) -> TXUIFileItem* {
    TXSpanStream bytes(source.Bytes());
    TXUIFileItem* item =
        install.AddFileItem(errorOptions, saveUndo, bytes, source.TimeStamp(), source.Version(), options, target);
    ok = ok && item;
    return item;
  };
  const TXUIConditions alwaysAndDemo = kCondAlways | CondBit(cdDemo);

  // The items in script order. Stored installers and the tests compare this
  // order; the settings file is the one item that may be missing.
  install.AddFolderItem(eoShow, false, "<ui>");
  file(eoShow, false, *ui, optfIfNewer, "<ui>nvui4.exe");
  std::string licenseText(reinterpret_cast<const char*>(license->Bytes().data()), license->Bytes().size());
  install.AddTextItem(kLangEnglish, AnsiToUtf8(licenseText), "license").m_condition = alwaysAndDemo;
  install.AddFolderItem(eoAbort, true, "<install>").m_condition = alwaysAndDemo;
  install.AddFolderItem(eoAbort, true, "<install>Pictures\\").m_condition = alwaysAndDemo;
  install.AddFolderItem(eoAbort, true, "<appdata>Norvane\\Desktop\\");
  install.AddFolderItem(eoAbort, true, "<appdata>Norvane\\Desktop\\Editions\\");
  install.AddFolderItem(eoAbort, true, "<appdata>Norvane\\Desktop\\Calendars\\Default\\QNotes\\");
  install.AddTextFileItem(eoIgnore, true, optfNone, "license", "<install>prslicense.rtf");
  file(eoAbort, true, *kelo, optfIfNewer, "<install>kelo.exe");
  Yield(hooks);
  file(eoAbort, true, *mykelo, optfIfNewer, "<install>mykelo.exe");
  Yield(hooks);
  file(eoAbort, true, *photorec, optfIfNewer, "<install>ephotorec.exe");
  ok = addPackage(install, "<install>Pictures\\" + packageName + ".wfp") && ok;
  Yield(hooks);
  file(eoAbort, true, *clients, optfNone, "<install>clients.tmp");
  file(eoShow, false, *toc, optfFailIfExists, "<appdata>Norvane\\Desktop\\Editions\\tv.toc");
  file(eoShow, false, *partnerToc, optfFailIfExists, "<appdata>Norvane\\Desktop\\Editions\\tv_trivanto.toc");
  if (settings) file(eoIgnore, false, *settings, optfFailIfExists, "<appdata>Norvane\\Desktop\\kelo.ini");
  if (TXUIFileItem* item = file(eoShow, false, *notes, optfFailIfExists,
                                "<appdata>Norvane\\Desktop\\Calendars\\Default\\QNotes\\default.xqnote"))
    item->SetLgID(kLangEnglish);
  install.AddRegKeyItem(eoIgnore, false, "Software\\Norvane\\Kelo\\", optrNone, kHKeyCurrentUser);
  install.AddRegValItem(eoIgnore, true, optrInteger, "9", "LgID", "Software\\Norvane\\Kelo\\", optrNone,
                        kHKeyCurrentUser)
      .SetLgID(kLangEnglish);
  install.AddDelRegValItem(eoIgnore, kHKeyCurrentUser, "Norvane Wallpaper Calendar",
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Run", optrNone)
      .SetLgID(kLangEnglish);
  Yield(hooks);
  install.AddGroupItem(eoShow, true, "<group>", kFolderPrograms);
  install.AddDelIconItem(eoIgnore, kFolderPrograms, "<group>\\Kelo Wallpaper.lnk");
  install.AddDelIconItem(eoIgnore, kFolderPrograms, "<group>\\Uninstall Kelo Wallpaper.lnk");
  install.AddDelIconItem(eoIgnore, kFolderDesktop, "Kelo Wallpaper.lnk");
  install.AddDelIconItem(eoIgnore, kFolderPrograms, "<group>\\Norvanix Kelo - Wallpaper Calendar.lnk");
  install.AddDelIconItem(eoIgnore, kFolderDesktop, "Norvanix Kelo.lnk");
  for (bool desktop : {false, true})
    install.AddIconItem(eoShow, true, desktop, 0, "<install>", "", "<install>kelo.exe", "Norvanix Kelo Calendar",
                        desktop ? "Kelo Calendar.lnk" : "<group>\\Kelo Calendar.lnk",
                        desktop ? kFolderDesktop : kFolderPrograms);
  Yield(hooks);
  install.SortSections();
  return ok || Fail(ecRead, 0, "a carried file could not be copied into the install script");
}

}  // namespace

bool ComposeInstallScript(TXInstall& install, TXStream& packageBytes, const std::string& packageName,
                          const std::string& title, bool includeSettingsFile, const TXStreamCollection& setupStreams,
                          const TXImagesBox& images, const TXInstallerBuildHooks& hooks) {
  auto add = [&packageBytes](TXInstall& script, const std::string& target) {
    // The bytes of a memory stream move into the item rather than being copied.
    auto* packageMemory = dynamic_cast<TXMemoryStream*>(&packageBytes);
    TXMemoryStream noBytes;
    TXUIFileItem* package =
        script.AddFileItem(eoAbort, true, packageMemory ? noBytes : packageBytes, Now(), "", optfNone, target);
    if (package && packageMemory) {
      package->Data().DataStream().Bytes() = packageMemory->TakeBytes();
      package->Data().SetSize(package->Data().DataStream().Size());
    }
    return package;
  };
  return Compose(install, add, packageName, title, includeSettingsFile, setupStreams, images, hooks);
}

bool ComposeInstallScript(TXInstall& install, const TXInstallPackageSource& package, const std::string& packageName,
                          const std::string& title, bool includeSettingsFile, const TXStreamCollection& setupStreams,
                          const TXImagesBox& images, const TXInstallerBuildHooks& hooks) {
  auto add = [&package](TXInstall& script, const std::string& target) {
    TXMemoryStream noBytes;
    TXUIFileItem* item = script.AddFileItem(eoAbort, true, noBytes, Now(), "", optfNone, target);
    if (item) {
      item->Data().SetSize(package.size);
      item->m_dataWriter = package.write;
    }
    return item;
  };
  return Compose(install, add, packageName, title, includeSettingsFile, setupStreams, images, hooks);
}

namespace {

// The output of AppendContainer: passes everything on to the output and
// reports, as progress, how far the bytes written reach against `total`.
class TXProgressOutput : public TXStream {
 public:
  TXProgressOutput(TXStream& output, TXProgress* progress, uint64_t total)
      : m_output(output), m_start(output.Position()), m_reporter(progress, total) {}
  size_t Read(void* buffer, size_t count) override { return m_output.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override {
    const size_t n = m_output.Write(buffer, count);
    const int64_t reached = m_output.Position() - m_start;
    if (reached > m_reached) m_reporter.Report(static_cast<uint64_t>(m_reached = reached));
    return n;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return m_output.Seek(offset, origin); }
  int64_t Size() override { return m_output.Size(); }
  bool SetSize(int64_t size) override { return m_output.SetSize(size); }
  void Done() { m_reporter.Report(UINT64_MAX); }

 private:
  TXStream& m_output;
  int64_t m_start;
  int64_t m_reached = 0;
  TXPercentProgress m_reporter;
};

// The bytes of the setup program and of every file of the script, before
// compression: what progress is measured against.
uint64_t UncompressedSize(TXInstall& install, int64_t setupSize) {
  uint64_t total = static_cast<uint64_t>(setupSize);
  for (int i = 0; i < install.Items().Count(); ++i)
    if (auto* file = dynamic_cast<TXUIFileItem*>(install.Items().Item(i)))
      total += static_cast<uint64_t>(std::max<int64_t>(file->Data().Size(), 0));
  return total;
}

}  // namespace

int64_t AppendContainer(TXStream& output, TXStream& setupProgram, TXInstallData& data, TXProgress* progress) {
  try {
    const int64_t start = output.Position();
    const int64_t setupSize = setupProgram.Size();
    if (start < 0 || setupSize < 0 || !setupProgram.SetPosition(0)) {
      Fail(ecWrite, 0, "the installer could not be written");
      return 0;
    }
    TXProgressOutput out(output, progress, UncompressedSize(data.Install(), setupSize));
    if (out.CopyFrom(setupProgram) != setupSize) {
      Fail(ecWrite, 0, "the installer could not be written");
      return 0;
    }
    // The container straight behind the setup program: every file's bytes
    // are compressed when the container reaches them, a large file in pieces
    // on every core, and written through to the output in script order.
    TXInstallFiler filer;
    filer.SetCompressionLevel(zcMax);
    filer.SetBaseOffset(start + setupSize);
    filer.Setup(&data, 0, {});
    if (!filer.SaveToStream(out)) return 0;
    const int64_t end = output.Seek(0, SeekOrigin::End);
    if (end < start) {
      Fail(ecWrite, 0, "the installer could not be written");
      return 0;
    }
    out.Done();
    return end - start;
  } catch (const std::exception& e) {
    errors::SetError(ecWrite, 0, std::string("the install container could not be written: ") + e.what());
    return 0;
  }
}

namespace {

// Lets everyone who may read the file run it, as a program file should.
void MakeExecutable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2));
}

bool Build(const std::string& outputFile, const std::string& packageName, TXFotoSaverPack& package,
           bool includeSettingsFile, const TXStreamCollection& setupStreams, const TXImagesBox& images,
           const TXInstallerBuildHooks& hooks) {
  const TXStreamObject* setup = Carried(setupStreams, kSetupProgramStream);
  if (!setup) return false;

  auto data = std::make_unique<TXInstallData>();
  // The package in the object text that is current (XML), written once into a
  // spool file beside the installer rather than into memory: its file item's
  // text, which the container stores before the package's bytes, holds their
  // count, and the container then takes the bytes from the spool while it
  // compresses them. (Writing a package changes it -- the advert filer adds
  // the billboard names that later records list -- so it is written exactly
  // once, as the package a user saves.) The spool has no name once it is
  // open, so nothing is left of it however the build ends.
  TXFileStream spool;
  std::string spoolPath;
  if (!CreateTemporaryBeside(outputFile, spool, spoolPath)) return false;
  ::unlink(spoolPath.c_str());
  {
    // The filer's many small writes reach the file a record at a time.
    TXSettlingStream toSpool([&spool](std::span<const uint8_t> bytes) {
      return spool.Write(bytes.data(), bytes.size()) == bytes.size();
    });
    // The pictures' advert files and records are mostly alike: each is
    // compressed once (the same bytes as compressing each anew).
    TXCompressOnce once;
    if (!TXFiler::SaveObjectToStream(toSpool, FilerClass<TXFotoPackFiler>(), package) || !toSpool.Finish())
      return Fail(ecWrite, errors::LastDetail(), "the package could not be written: " + errors::LastText());
  }
  TXInstallPackageSource packageSource;
  packageSource.size = spool.Size();
  packageSource.write = [&spool, size = packageSource.size](TXSettlingStream& sink) {
    if (spool.Seek(0, SeekOrigin::Begin) != 0) return Fail(ecRead, 0, "the package could not be read back");
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (int64_t left = size; left > 0;) {
      const size_t n = spool.Read(buffer.data(), static_cast<size_t>(std::min<int64_t>(left, buffer.size())));
      if (n == 0) return Fail(ecRead, 0, "the package could not be read back");
      if (sink.Write(buffer.data(), n) != n || !sink.Settle(sink.Size())) return false;
      left -= static_cast<int64_t>(n);
    }
    return true;
  };

  // The install container's object records are form text; the hooks are
  // restored when this scope ends, also after a failure or an exception.
  TXScopedObjectTextHooks formText(FormObjectTextHooks());
  // The title in the default language, found with the language fallback: a
  // project keeps its title under the neutral language (0), and an exact
  // lookup would title every such installer "Kelo Calendar: " alone.
  const TXColorStringCollection& titles = package.Header().Title();
  if (!ComposeInstallScript(data->Install(), packageSource, packageName, titles.Get(titles.DefaultLgID(), true),
                            includeSettingsFile, setupStreams, images, hooks))
    return false;

  TXSpanStream setupBytes(setup->Bytes());
  TXErrorData failure;
  bool written = WriteFileAtomic(outputFile, [&](TXStream& out) {
    if (AppendContainer(out, setupBytes, *data, hooks.progress) > 0) return true;
    failure = errors::Current();
    return false;
  });
  if (!written) {
    // Keep the container's own reason rather than the file's.
    if (failure.code != ecNone) errors::SetError(failure.code, failure.detail, failure.text);
    return false;
  }
  MakeExecutable(outputFile);
  return true;
}

}  // namespace

bool BuildInstaller(const std::string& outputFile, const std::string& packageName, TXFotoSaverPack& package,
                    bool includeSettingsFile, const TXStreamCollection& setupStreams, const TXImagesBox& images,
                    const TXInstallerBuildHooks& hooks) {
  try {
    errors::Clear();
    return Build(outputFile, packageName, package, includeSettingsFile, setupStreams, images, hooks);
  } catch (const EXError& e) {
    if (errors::LastCode() == ecNone) errors::SetError(e.code(), 0, "the installer could not be built");
  } catch (const std::exception& e) {
    errors::SetError(ecGeneral, 0, std::string("the installer could not be built: ") + e.what());
  }
  return false;
}

}  // namespace kelo
