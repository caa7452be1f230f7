#include "package/installer_builder.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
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

bool ComposeInstallScript(TXInstall& install, TXStream& packageBytes, const std::string& packageName,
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
  // The bytes of a memory stream move into the item rather than being copied.
  auto* packageMemory = dynamic_cast<TXMemoryStream*>(&packageBytes);
  TXMemoryStream noBytes;
  TXUIFileItem* package = install.AddFileItem(eoAbort, true, packageMemory ? noBytes : packageBytes, Now(), "",
                                              optfNone, "<install>Pictures\\" + packageName + ".wfp");
  if (package && packageMemory) {
    package->Data().DataStream().Bytes() = packageMemory->TakeBytes();
    package->Data().SetSize(package->Data().DataStream().Size());
  }
  ok = ok && package;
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

namespace {

// Compresses the contents of the script's file items at zlib `level` on every
// core, largest first, and keeps each result with its stream: the container
// then copies them in script order, the same bytes one thread would write.
// Progress runs with the bytes compressed.
bool PackFileItems(TXInstall& install, int level, TXProgress* progress) {
  std::vector<TXMemoryStream*> streams;
  uint64_t total = 0;
  for (int i = 0; i < install.Items().Count(); ++i) {
    auto* file = dynamic_cast<TXUIFileItem*>(install.Items().Item(i));
    if (!file || file->Data().IsEmpty()) continue;
    streams.push_back(&file->Data().DataStream());
    total += static_cast<uint64_t>(streams.back()->Size());
  }
  std::ranges::sort(streams, std::greater<>(), [](TXMemoryStream* s) { return s->Size(); });

  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0, finished = 0;
  uint64_t done = 0;
  bool ok = true;
  auto work = [&] {
    for (;;) {
      TXMemoryStream* stream;
      {
        std::lock_guard lock(mutex);
        if (next == streams.size() || !ok) return;
        stream = streams[next++];
      }
      bool packed = false;
      try {
        packed = PackBytes(*stream, level) != nullptr;
      } catch (const std::exception&) {
        packed = false;  // out of memory: reported as a failure below
      }
      {
        std::lock_guard lock(mutex);
        ok = ok && packed;
        done += static_cast<uint64_t>(stream->Size());
        ++finished;
      }
      changed.notify_one();
    }
  };
  const size_t workers = std::min<size_t>(streams.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  std::vector<std::jthread> threads;
  for (size_t i = 0; i < workers; ++i) threads.emplace_back(work);
  // Progress is reported from this thread only.
  TXPercentProgress reporter(progress, total);
  for (std::unique_lock lock(mutex); finished < streams.size() && ok;) {
    changed.wait(lock);
    const uint64_t now = done;
    lock.unlock();
    reporter.Report(now);
    lock.lock();
  }
  threads.clear();  // joins
  return ok || Fail(ecWrite, 0, "the installer's files could not be compressed");
}

}  // namespace

int64_t AppendContainer(TXStream& output, TXStream& setupProgram, TXInstallData& data, TXProgress* progress) {
  try {
    const int64_t start = output.Position();
    const int64_t setupSize = setupProgram.Size();
    if (start < 0 || setupSize < 0 || !setupProgram.SetPosition(0) || output.CopyFrom(setupProgram) != setupSize) {
      Fail(ecWrite, 0, "the installer could not be written");
      return 0;
    }
    // The file contents are compressed first, on every core; the container is
    // then written straight behind the setup program, its records copying them.
    if (!PackFileItems(data.Install(), ZlibLevel(zcMax), ProgressSection(progress, 80))) return 0;
    TXInstallFiler filer;
    filer.SetCompressionLevel(zcMax);
    filer.SetBaseOffset(start + setupSize);
    filer.Setup(&data, 0, {});
    if (!filer.SaveToStream(output, ProgressSection(progress, 20))) return 0;
    const int64_t end = output.Seek(0, SeekOrigin::End);
    if (end < start) {
      Fail(ecWrite, 0, "the installer could not be written");
      return 0;
    }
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
  TXMemoryStream packageBytes;
  // The package in the object text that is current (XML).
  if (!TXFiler::SaveObjectToStream(packageBytes, FilerClass<TXFotoPackFiler>(), package)) return false;

  // The install container's object records are form text; the hooks are
  // restored when this scope ends, also after a failure or an exception.
  TXScopedObjectTextHooks formText(FormObjectTextHooks());
  // The title in the default language, found with the language fallback: a
  // project keeps its title under the neutral language (0), and an exact
  // lookup would title every such installer "Kelo Calendar: " alone.
  const TXColorStringCollection& titles = package.Header().Title();
  if (!ComposeInstallScript(data->Install(), packageBytes, packageName, titles.Get(titles.DefaultLgID(), true),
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
