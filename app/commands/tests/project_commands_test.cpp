/*
 * Drives the project commands through whole sessions, the way the desktop and the command line do,
 * in a scratch home whose data and settings folders are redirected there. The fixture writes
 * thirteen small JPEGs, pic0 to pic12, 64 to 76 pixels wide and 48 high, so a picture's width
 * tells which file it came from. Most tests start from newProject, which leaves the project
 * unmodified so each test can check whether a command marked it modified. Failures are checked
 * both for their user text and for leaving the project as it was.
 */
#include "app/commands/project_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/commands/enabling.h"
#include "core/errors.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "imaging/codec_jpeg.h"
#include "imaging/codec_png.h"
#include "imaging/graphic.h"
#include "imaging/thumbnail.h"
#include "package/adv_part_data.h"
#include "testing/pictures.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

// Answers every question with its first button and keeps the texts.
class ScriptPrompt : public TXUserPrompt {
 public:
  // Records each question's text in asking order, so a test can compare the whole list, and
  // answers with the first button.
  int Ask(TXMessageIcon, const std::string& text, const std::vector<TXPromptButton>& buttons) override {
    texts.push_back(text);
    return buttons.front().result;
  }
  std::vector<std::string> texts;
};

// Sessions in a home of their own, on pictures made here.
struct CommandsFixture : ::testing::Test {
  test_support::TXScratchHome home{"kelo_commands"};
  const fs::path& dir = home.Path();

  void SetUp() override {
    // The XDG variables point the data and settings folders inside this fixture's own scratch
    // folder, so no test reads or writes the user's own.
    home.Set("XDG_DATA_HOME", (dir / "home/share").string());
    home.Set("XDG_CONFIG_HOME", (dir / "home/config").string());
    // Widths 64 + i make each file recognisable by its decoded width: pic0 is 64 x 48 and pic12 is
    // 76 x 48.
    for (int i = 0; i < 13; ++i) writePicture("pic" + std::to_string(i) + ".jpg", 64 + i, 48, false);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Returns the written bytes so a test can check that a command stored the file unchanged.
  std::vector<uint8_t> writePicture(const std::string& name, int w, int h, bool png) {
    using test_support::TXPictureFormat;
    std::vector<uint8_t> bytes = test_support::PlainPicture(w, h, 0x406080 + w, png ? TXPictureFormat::Png : TXPictureFormat::Jpeg);
    EXPECT_TRUE(WriteFileAtomic(path(name), bytes));
    return bytes;
  }
  // The paths of pic0 up to pic(n-1), in that order.
  std::vector<std::string> pictures(int n) const {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) files.push_back(path("pic" + std::to_string(i) + ".jpg"));
    return files;
  }
  // The display names of the pictures only; PictureCount leaves the empty slot out.
  static std::vector<std::string> names(TXAppSession& s) {
    std::vector<std::string> result;
    for (int i = 0; i < PictureCount(s.Pack().Fotos()); ++i) result.push_back(s.Pack().Fotos().Item(i).DisplayName());
    return result;
  }
  // A session holding a new, unsaved project with `n` pictures kept at their size.
  void newProject(TXAppSession& s, int n) {
    // Every project made here has Ann as author, so the build's author check has nothing to warn
    // about.
    ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann"}));
    TXImportOptions keep;
    keep.resize = {0, 0};
    ASSERT_TRUE(AddPictures(s, pictures(n), keep));
    // Clearing the flag lets a test see whether a later command marks the project modified.
    s.Project().SetModified(false);
  }
};

TEST_F(CommandsFixture, NewOpenSaveCloseAndTheCommandsTheyEnable) {
  const std::string file = path("cal.prskelo");
  {
    // A session without a project: every action that needs one is disabled, and every other one
    // enabled.
    TXAppSession s;
    for (int a = 0; a < kActionCount; ++a) {
      const auto action = static_cast<TXAction>(a);
      EXPECT_EQ(ActionEnabled(s, action), !NeedsProject(action)) << ActionName(action);
    }
    EXPECT_FALSE(ActionEnabled(s, TXAction::actBuildPremiumDialog));
    EXPECT_TRUE(ActionEnabled(s, TXAction::actOpenProject));
    // With a file the new project is saved at once, so it starts unmodified.
    ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann", .web = "http://ann.example"}, file));
    EXPECT_TRUE(s.ProjectOpen());
    EXPECT_TRUE(ActionEnabled(s, TXAction::actSaveAsProject));
    EXPECT_FALSE(s.Project().Modified());
    // Never over a file that exists.
    const TXCommandResult again = NewProject(s, "Other", {}, file);
    EXPECT_FALSE(again);
    EXPECT_EQ(again.error, "\"" + file + "\" already exists");
    ASSERT_TRUE(CloseProject(s));
    EXPECT_FALSE(s.ProjectOpen());
  }
  // The first session ended with its scope before this one opens the same file.
  TXAppSession s;
  EXPECT_EQ(OpenProject(s, path("missing.prskelo")).error, "no project \"" + path("missing.prskelo") + "\"");
  ASSERT_TRUE(OpenProject(s, file));
  EXPECT_EQ(ProjectTitle(s.Pack()), "Summer");
  EXPECT_EQ(ProjectAuthor(s.Pack()), "Ann");
  EXPECT_EQ(TemplateInfo(s.Pack()).AuthorWeb().Get(0, true), "http://ann.example");
  // No picture, one empty slot.
  EXPECT_EQ(PictureCount(s.Pack().Fotos()), 0);
  EXPECT_EQ(s.Pack().Fotos().Count(), 1);
  EXPECT_FALSE(s.Project().Modified());
  // Saving an opened, unmodified project still succeeds.
  EXPECT_TRUE(SaveProject(s));
}

TEST_F(CommandsFixture, AddPicturesKeepsTheirOrderBeforeTheEmptySlot) {
  TXAppSession s;
  ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann"}));
  s.Project().SetModified(false);
  TXImportOptions keep;
  keep.resize = {0, 0};
  int heard = 0;
  // Each callback brings the decoded width, 64, 65 and then 66, which shows the pictures are heard
  // in file order.
  ASSERT_TRUE(AddPictures(s, pictures(3), keep, [&](const std::string&, const TXEncodedPicture& p) {
    EXPECT_EQ(p.width, 64 + heard++);
  }));
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(s.Project().Modified());
  EXPECT_EQ(names(s), (std::vector<std::string>{"pic0", "pic1", "pic2"}));
  const TXFotoCollection& fotos = s.Pack().Fotos();
  // Three pictures plus the empty slot, which stays last.
  ASSERT_EQ(fotos.Count(), 4);
  EXPECT_TRUE(fotos.Item(3).Data().IsEmpty());
  // A new picture follows the calendar's information and has its thumbnail.
  EXPECT_TRUE(fotos.Item(0).Prj().m_useDefaultImageData);
  ASSERT_NE(fotos.Item(0).Info(), nullptr);
  EXPECT_EQ(fotos.Item(0).Info()->Author().Get(0, true), "Ann");
  EXPECT_FALSE(fotos.Item(0).Thn().IsEmpty());

  // The settings' size (1920 x 1280 unless changed) applies when asked for.
  ASSERT_TRUE(AddPictures(s, {path("pic5.jpg")}, ImportOptionsFromSettings(s)));
  // pic5 is 69 x 48 on disk, so a width of 1920 shows that the settings' resize was applied.
  EXPECT_EQ(fotos.Item(3).Data().Width(), 1920);

  // One file that is no picture among many adds nothing; the error names the
  // first bad file in order, with the decoder's reason in the error record.
  ASSERT_TRUE(WriteFileAtomic(path("notes.jpg"), std::vector<uint8_t>{'n', 'o'}));
  s.Project().SetModified(false);
  std::vector<std::string> files = pictures(13);
  files.insert(files.begin() + 9, path("missing.jpg"));
  // notes.jpg goes in at 4 after missing.jpg went in at 9 (now 10), so the unreadable file comes
  // first in order and must be the one named, however the parallel imports finish.
  files.insert(files.begin() + 4, path("notes.jpg"));
  // Cleared so the last error text is the one this call records.
  errors::Clear();
  const TXCommandResult bad = AddPictures(s, files, keep);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error, "cannot import \"" + path("notes.jpg") + "\"");
  EXPECT_NE(errors::LastText().find("not a JPEG"), std::string::npos) << errors::LastText();
  // Only the earlier four pictures and the empty slot remain; none of the good files in the failed
  // call was kept.
  EXPECT_EQ(names(s), (std::vector<std::string>{"pic0", "pic1", "pic2", "pic5"}));
  EXPECT_EQ(fotos.Count(), 5);
  EXPECT_TRUE(fotos.Item(fotos.Count() - 1).Data().IsEmpty());
  EXPECT_FALSE(s.Project().Modified());
}

TEST_F(CommandsFixture, AddingManyAtOnceGivesTheBytesOfOneAtATime) {
  // Pictures of different sizes and contents, resampled and re-encoded.
  for (int i = 0; i < 9; ++i) {
    TXBitmap b(pf32bit);
    ASSERT_TRUE(b.SetSize(300 + 37 * i, 200 + 11 * i));
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        uint8_t* p = b.Pixel(x, y);
        p[0] = static_cast<uint8_t>(x * (i + 1));
        p[1] = static_cast<uint8_t>(y * 3 + i * 20);
        p[2] = static_cast<uint8_t>((x ^ y) + i);
        p[3] = 255;
      }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeJpeg(b, 90, bytes));
    ASSERT_TRUE(WriteFileAtomic(path("many" + std::to_string(i) + ".jpg"), bytes));
  }
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i) files.push_back(path("many" + std::to_string(i) + ".jpg"));
  TXImportOptions options;
  // Resampling to 240 x 160 forces every picture to be decoded and encoded again rather than
  // copied.
  options.resize = {240, 160};

  TXAppSession s;
  ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann"}));
  std::vector<std::string> heard;
  ASSERT_TRUE(AddPictures(s, files, options, [&](const std::string& file, const TXEncodedPicture&) {
    heard.push_back(file);
  }));
  // Heard in file order even though the files are imported several at once.
  EXPECT_EQ(heard, files);
  const TXFotoCollection& fotos = s.Pack().Fotos();
  ASSERT_EQ(PictureCount(fotos), 9);
  // Each file is imported again on its own with the same options; the stored picture and thumbnail
  // must match that result byte for byte.
  for (int i = 0; i < 9; ++i) {
    TXEncodedPicture alone, thumbnail;
    ASSERT_TRUE(ImportPictureFile(files[static_cast<size_t>(i)], options, alone));
    ASSERT_TRUE(MakeThumbnail(alone.dataClass, alone.bytes, kThumbnailBackground, kThumbnailBox, kThumbnailBox,
                              thumbnail));
    const TXFotoItem& f = fotos.Item(i);
    EXPECT_EQ(f.DisplayName(), "many" + std::to_string(i));
    EXPECT_EQ(std::vector<uint8_t>(f.Data().Bytes().begin(), f.Data().Bytes().end()), alone.bytes) << i;
    EXPECT_EQ(std::vector<uint8_t>(f.Thn().Bytes().begin(), f.Thn().Bytes().end()), thumbnail.bytes) << i;
    EXPECT_EQ(f.Thn().Width(), thumbnail.width);
  }
}

TEST_F(CommandsFixture, AddedPicturesComeCompressedAsTheProjectStoresThem) {
  // The pool compresses each new picture and thumbnail at the project's level;
  // the save copies those streams and writes the bytes it would have deflated.
  TXImportOptions options;
  options.resize = {240, 160};
  // Makes a saved project of five resized pictures and returns the file's bytes; with dropPacked
  // each stream loses its packed copy before the save.
  const auto saved = [&](const std::string& name, bool dropPacked) {
    TXAppSession s;
    EXPECT_TRUE(NewProject(s, "Summer", {.author = "Ann"}, path(name)));
    EXPECT_TRUE(AddPictures(s, pictures(5), options));
    TXFotoCollection& fotos = s.Pack().Fotos();
    for (int i = 0; i < PictureCount(fotos); ++i) {
      for (TXMemoryStream* stream : {&fotos.Item(i).Data().DataStream(), &fotos.Item(i).Thn().DataStream()}) {
        // The packed form must use the project's zlib level and record the size of the stream's
        // uncompressed content.
        const TXPackedBytes* packed = stream->Packed();
        EXPECT_NE(packed, nullptr) << i;
        if (!packed) continue;
        EXPECT_EQ(packed->level, ProjectZlibLevel());
        EXPECT_EQ(packed->size, stream->ContentSize());
        if (dropPacked) stream->Bytes();  // the writable bytes drop it
      }
    }
    EXPECT_TRUE(SaveProject(s));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile(path(name), bytes));
    return bytes;
  };
  const std::vector<uint8_t> packed = saved("packed.prskelo", false);
  EXPECT_FALSE(packed.empty());
  // The file written from the packed streams must equal the one whose streams the save deflates
  // itself.
  EXPECT_EQ(packed, saved("deflated.prskelo", true));
}

TEST_F(CommandsFixture, LoadIntoAPictureKeepsItOnFailure) {
  TXAppSession s;
  newProject(s, 1);
  TXFotoItem& f = s.Pack().Fotos().Item(0);
  TXImportOptions options;
  options.resize = {320, 200};
  // Without compression, a JPEG resized to 320 x 200 is stored as a JPEG of exactly that size.
  options.autoCompress = false;
  ASSERT_TRUE(LoadPicture(path("pic4.jpg"), options, f));
  EXPECT_EQ(f.Data().Width(), 320);
  EXPECT_EQ(f.Data().Height(), 200);
  EXPECT_EQ(f.Data().DataClass(), kJpegClass);
  const std::vector<uint8_t> before(f.Data().Bytes().begin(), f.Data().Bytes().end());
  const std::vector<uint8_t> thumbnail(f.Thn().Bytes().begin(), f.Thn().Bytes().end());
  // The first 40 bytes of a good JPEG: a file that starts right but cannot be decoded.
  ASSERT_TRUE(WriteFileAtomic(path("broken.jpg"), std::vector<uint8_t>(before.begin(), before.begin() + 40)));
  // A truncated file and a missing one must both give the same error and leave data, thumbnail and
  // size as they were loaded.
  for (const std::string& name : {path("broken.jpg"), path("missing.jpg")}) {
    EXPECT_EQ(LoadPicture(name, options, f).error, "Error loading file " + name);
    EXPECT_EQ(std::vector<uint8_t>(f.Data().Bytes().begin(), f.Data().Bytes().end()), before);
    EXPECT_EQ(std::vector<uint8_t>(f.Thn().Bytes().begin(), f.Thn().Bytes().end()), thumbnail);
    EXPECT_EQ(f.Data().Width(), 320);
  }
}

TEST_F(CommandsFixture, TheSettingsImportOptionsGiveTheRecord) {
  TXAppSession s;
  // The settings are read first, so the project settings changed below exist.
  ASSERT_TRUE(s.LoadSettings());
  newProject(s, 1);
  TXFotoItem& f = s.Pack().Fotos().Item(0);
  writePicture("photo.jpg", 4000, 3000, false);
  const std::vector<uint8_t> png = writePicture("drawing.png", 50, 40, true);
  TXPrsKeloProjectIniObject& settings = s.Settings().Project();
  // photo.jpg is 4000 x 3000. Stretch takes 1920 x 1280 whatever the proportions, Cover keeps 4:3
  // and so fits 1920 x 1440 exactly, and a zero size without compression keeps the PNG file's
  // bytes.
  struct Case {
    const char* name;
    TXSize resize;
    bool compress;
    bool keepProportions;
    std::string file;
    std::string_view dataClass;
    TXSize size;
  } cases[] = {
      {"stretched, quality 80", {1920, 1280}, true, false, path("photo.jpg"), kJpegClass, {1920, 1280}},
      {"cover fit, quality 95", {1920, 1440}, false, true, path("photo.jpg"), kJpegClass, {1920, 1440}},
      {"unchanged", {0, 0}, false, false, path("drawing.png"), kPngClass, {50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.AutoResize().SetSize(c.resize.width, c.resize.height);
    settings.SetAutoCompress(c.compress);
    settings.SetKeepProportions(c.keepProportions);
    const TXImportOptions options = ImportOptionsFromSettings(s);
    EXPECT_EQ(options.fit, c.keepProportions ? TXImportFit::Cover : TXImportFit::Stretch);
    ASSERT_TRUE(LoadPicture(c.file, options, f));
    EXPECT_EQ(f.Data().DataClass(), c.dataClass);
    EXPECT_EQ((TXSize{f.Data().Width(), f.Data().Height()}), c.size);
    EXPECT_TRUE(f.Thn().HasPicture());
    TXPicture decoded;
    // Decoding the stored bytes shows that the record's size matches the picture it holds.
    ASSERT_TRUE(decoded.LoadFromBytes(c.dataClass, f.Data().Bytes()));
    EXPECT_EQ((TXSize{decoded.Width(), decoded.Height()}), c.size);
    const std::vector<uint8_t> bytes(f.Data().Bytes().begin(), f.Data().Bytes().end());
    if (c.dataClass == kPngClass) {
      EXPECT_EQ(bytes, png);
    }
    // The JPEG's first quantiser tells the quality: 6 at 80, 2 at 95.
    for (size_t i = 0; c.dataClass == kJpegClass && i + 5 < bytes.size(); ++i) {
      // FF DB starts a quantisation table. After the two marker bytes come two length bytes and
      // one precision and table byte, so i + 5 is the table's first value.
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB) {
        EXPECT_EQ(bytes[i + 5], c.compress ? 6 : 2);
        break;
      }
    }
  }
}

TEST_F(CommandsFixture, AFailingReEncodeKeepsTheRecordsPicture) {
  // 70000 x 1 decodes, but no JPEG can be that wide: the re-encode fails after
  // the file was read.
  TXAppSession s;
  newProject(s, 1);
  TXFotoItem& f = s.Pack().Fotos().Item(0);
  const std::vector<uint8_t> before(f.Data().Bytes().begin(), f.Data().Bytes().end());
  const std::vector<uint8_t> thumbnail(f.Thn().Bytes().begin(), f.Thn().Bytes().end());
  writePicture("wide.png", 70000, 1, true);
  TXImportOptions compress;
  compress.resize = {0, 0};
  EXPECT_EQ(LoadPicture(path("wide.png"), compress, f).error, "Error loading file " + path("wide.png"));
  EXPECT_EQ(std::vector<uint8_t>(f.Data().Bytes().begin(), f.Data().Bytes().end()), before);
  EXPECT_EQ(std::vector<uint8_t>(f.Thn().Bytes().begin(), f.Thn().Bytes().end()), thumbnail);
  // 64 is pic0's width: the record still holds the picture newProject gave it.
  EXPECT_EQ(f.Data().Width(), 64);
}

TEST_F(CommandsFixture, MovesAtTheEndsChangeNothing) {
  TXAppSession s;
  newProject(s, 3);
  const auto order = names(s);
  // Slot 3 is the empty slot.
  EXPECT_FALSE(CanMoveLeft(s, 0));
  EXPECT_FALSE(CanMoveRight(s, 2));
  EXPECT_FALSE(CanMoveLeft(s, 3));
  EXPECT_FALSE(CanMoveRight(s, 3));
  // Calls each move at every slot where it cannot act: left at 0 and 3, right at 2 and 3. Each one
  // succeeds and changes nothing.
  for (auto move : {MovePictureLeft, MovePictureRight}) {
    for (int slot : {0, 2, 3}) {
      if ((move == MovePictureLeft && slot == 2) || (move == MovePictureRight && slot == 0)) continue;
      EXPECT_TRUE(move(s, slot));
    }
  }
  // Moving a picture onto its own place is no change either.
  EXPECT_TRUE(MovePicture(s, 1, 1));
  EXPECT_EQ(names(s), order);
  // None of the calls so far marked the project modified.
  EXPECT_FALSE(s.Project().Modified());

  EXPECT_TRUE(MovePictureRight(s, 0));
  EXPECT_EQ(names(s), (std::vector<std::string>{"pic1", "pic0", "pic2"}));
  EXPECT_TRUE(s.Project().Modified());
  EXPECT_TRUE(MovePictureLeft(s, 2));
  EXPECT_TRUE(MovePicture(s, 0, 2));
  // Traced: right at 0 gives pic1 pic0 pic2, left at 2 gives pic1 pic2 pic0, and moving 0 to 2
  // then takes pic1 to the end.
  EXPECT_EQ(names(s), (std::vector<std::string>{"pic2", "pic0", "pic1"}));
  // The empty slot is never a place to move to or from.
  EXPECT_EQ(MovePicture(s, 0, 3).error, "picture numbers run from 1 to 3");
  EXPECT_FALSE(MovePicture(s, -1, 0));
  EXPECT_TRUE(s.Pack().Fotos().Item(3).Data().IsEmpty());
}

TEST_F(CommandsFixture, RemovePictures) {
  TXAppSession s;
  newProject(s, 4);
  // One number that is no picture: nothing is removed.
  EXPECT_EQ(RemovePictures(s, {0, 4}).error, "no picture number 5 (the project has 4)");
  EXPECT_EQ(PictureCount(s.Pack().Fotos()), 4);
  EXPECT_FALSE(s.Project().Modified());
  // Duplicates count once: removing 2, 0 and 2 takes out pic2 and pic0, leaving pic1 and pic3.
  ASSERT_TRUE(RemovePictures(s, {2, 0, 2}));
  EXPECT_EQ(names(s), (std::vector<std::string>{"pic1", "pic3"}));
  EXPECT_TRUE(s.Project().Modified());
  ASSERT_TRUE(RemovePictures(s, {0, 1}));
  // The empty slot stays.
  EXPECT_EQ(s.Pack().Fotos().Count(), 1);
  EXPECT_TRUE(s.Pack().Fotos().Item(0).Data().IsEmpty());
}

TEST_F(CommandsFixture, PicturesFollowTheCalendarUntilEditedOnTheirOwn) {
  TXAppSession s;
  newProject(s, 2);
  // Giving picture 1 its own author and print link detaches it from the calendar's information.
  ASSERT_TRUE(SetPictureInformation(s, 1, {.author = "Bob", .printLink = "http://prints.example"}));
  const TXFotoCollection& fotos = s.Pack().Fotos();
  EXPECT_FALSE(fotos.Item(1).Prj().m_useDefaultImageData);
  // The new title and author reach the header and picture 0, which still follows the calendar, but
  // not picture 1.
  ASSERT_TRUE(SetProjectInformation(s, {.title = "Winter", .author = "Carl"}));
  EXPECT_EQ(ProjectTitle(s.Pack()), "Winter");
  EXPECT_EQ(s.Pack().Header().m_publisher, "Carl");  // the header follows at once
  EXPECT_EQ(fotos.Item(0).Info()->Author().Get(0, true), "Carl");
  EXPECT_EQ(fotos.Item(1).Info()->Author().Get(0, true), "Bob");
  EXPECT_EQ(fotos.Item(1).Info()->PrintLink().Get(0, true), "http://prints.example");

  // A picture cannot take the title, and index 2 is out of range for two pictures.
  EXPECT_EQ(SetPictureInformation(s, 0, {.title = "X"}).error, "the title belongs to the calendar, not to a picture");
  EXPECT_EQ(SetPictureInformation(s, 2, {.author = "X"}).error, "no picture number 3 (the project has 2)");

  // A licence file that cannot be read changes nothing, not even the other fields.
  const TXCommandResult bad = SetProjectInformation(s, {.author = "Dora", .licenseFile = path("missing.txt")});
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error.rfind("cannot use the licence file", 0), 0u) << bad.error;
  // The author from the rejected change was not applied.
  EXPECT_EQ(ProjectAuthor(s.Pack()), "Carl");
  ASSERT_TRUE(WriteFileAtomic(path("licence.txt"), std::vector<uint8_t>{'A', '\r', '\n', 'B'}));
  ASSERT_TRUE(SetProjectInformation(s, {.licenseFile = path("licence.txt")}));
  // The licence is the file's text as it stands, with its CRLF kept.
  EXPECT_EQ(TemplateInfo(s.Pack()).License().Get(0, true), "A\r\nB");

  // The menu's title sets both the header's title and its group title, unlike
  // SetProjectInformation.
  ASSERT_TRUE(SetCalendarTitle(s, "Spring"));
  EXPECT_EQ(s.Pack().Header().Title().Get(0, true), "Spring");
  EXPECT_EQ(s.Pack().Header().GroupTitle().Get(0, true), "Spring");
}

// The logo billboard's picture, or null.
const TXSimpleMapObject* logoOf(const TXAdvData& adverts) {
  // Null when there is no logo billboard, when it holds no advert, or when its first advert's data
  // is of another type.
  const TXBillboardItem* board = adverts.FindBillboard(kLogoBillboard);
  if (!board || board->Ads().Count() == 0) return nullptr;
  return dynamic_cast<const TXSimpleMapObject*>(board->Ads().Item(0).Part().Data());
}

TEST_F(CommandsFixture, LogoOfAtMost300x150KeepsTheFileBytes) {
  TXAppSession s;
  newProject(s, 1);
  TXAdvData& adverts = TemplateDisplay(s.Pack()).AdvData();
  struct Case {
    int w, h;
    bool png, accepted;
  };
  // The cases run in order on one advert set: 300 x 150 is accepted, 301 wide and 151 high are
  // refused and must leave that first 300-wide logo, and 120 x 40 is accepted.
  for (const Case& c : {Case{300, 150, true, true}, Case{301, 150, false, false}, Case{300, 151, true, false},
                        Case{120, 40, false, true}}) {
    const std::string name = "logo" + std::to_string(c.w) + "x" + std::to_string(c.h) + (c.png ? ".png" : ".jpg");
    const std::vector<uint8_t> bytes = writePicture(name, c.w, c.h, c.png);
    const TXCommandResult r = SetLogo(adverts, {path(name), "http://ann.example", "Ann's site"});
    EXPECT_EQ(bool(r), c.accepted) << name;
    const TXSimpleMapObject* logo = logoOf(adverts);
    ASSERT_NE(logo, nullptr) << name;
    if (c.accepted) {
      EXPECT_EQ(logo->Width(), c.w);
      // The stored bytes are the file's own, not an encoding made from them.
      EXPECT_EQ(std::vector<uint8_t>(logo->Bytes().begin(), logo->Bytes().end()), bytes) << name;
      EXPECT_EQ(logo->Hit().m_link, "http://ann.example");
      EXPECT_EQ(logo->Hit().m_hint, "Ann's site");
    } else {
      EXPECT_EQ(r.error, "the logo is " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                             " pixels; a logo may be at most 300 x 150");
      EXPECT_EQ(logo->Width(), 300) << "the previous logo stays";
    }
  }
  EXPECT_EQ(SetLogo(adverts, {path("missing.png")}).error, "cannot load the logo \"" + path("missing.png") + "\"");
  // A logo through the information of one picture; clearing empties the billboard.
  ASSERT_TRUE(SetPictureInformation(s, 0, {.logo = TXLogoChange{path("logo120x40.jpg")}}));
  ASSERT_NE(logoOf(s.Pack().Fotos().Item(0).Display()->AdvData()), nullptr);
  ASSERT_TRUE(SetPictureInformation(s, 0, {.clearLogo = true}));
  EXPECT_EQ(logoOf(s.Pack().Fotos().Item(0).Display()->AdvData()), nullptr);
}

TEST_F(CommandsFixture, ColourFilesRoundTripAndBadOnesChangeNothing) {
  TXAppSession s;  // the classes a colour file names
  TXCalendarColors colors;
  // Starts from the default colours and changes colour 8, so the written file must read back equal
  // to that change.
  ASSERT_TRUE(LoadCalendarColorsText(DefaultColorsFile(), colors));
  colors.SetColor(8, 0x123456);
  ASSERT_TRUE(SaveColors(path("mine.dcl"), colors));
  TXCalendarColors read;
  ASSERT_TRUE(LoadColors(path("mine.dcl"), read));
  EXPECT_EQ(read, colors);

  ASSERT_TRUE(WriteFileAtomic(path("bad.dcl"), std::vector<uint8_t>{'<', 'x'}));
  // Unparsable content and a missing file both fail with the same prefix and leave `read` as the
  // round trip left it.
  for (const std::string& name : {path("bad.dcl"), path("missing.dcl")}) {
    const TXCommandResult r = LoadColors(name, read);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error.rfind("cannot read the colours \"" + name + "\"", 0), 0u) << r.error;
    EXPECT_EQ(read, colors);
  }
  // Saving into a folder that does not exist fails and creates none of the folders.
  EXPECT_FALSE(SaveColors(path("no/such/folder/x.dcl"), colors));
  EXPECT_FALSE(fs::exists(path("no/such/folder")));
}

TEST_F(CommandsFixture, BuildChecksThenWritesTheInstaller) {
  TXAppSession s;
  ScriptPrompt prompt;
  // The script prompt lets the test see every message the build shows, in order.
  s.SetPrompt(&prompt);
  ASSERT_TRUE(NewProject(s, "Summer", {}));
  TXBuildServices services;
  const std::string out = path("basic.exe");
  services.chooseOutputFile = [&] { return out; };
  // No author yet: the check warns and nothing is written.
  EXPECT_FALSE(BuildInstaller(s, TXEdition::Basic, services));
  EXPECT_EQ(prompt.texts, std::vector<std::string>{kNoAuthorText});
  EXPECT_FALSE(fs::exists(out));

  ASSERT_TRUE(SetProjectInformation(s, {.author = "Ann"}));
  TXImportOptions keep;
  keep.resize = {0, 0};
  // Thirteen pictures exceed the Basic limit of twelve, so the build warns and, answered with the
  // first button, goes on.
  ASSERT_TRUE(AddPictures(s, pictures(13), keep));
  prompt.texts.clear();
  ASSERT_TRUE(BuildInstaller(s, TXEdition::Basic, services));
  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_EQ(prompt.texts[0], kOver12Text);
  EXPECT_EQ(prompt.texts[1], kBuiltText);
  // A real installer is written, well over 100000 bytes.
  EXPECT_GT(fs::file_size(out), 100000u);
}

TEST_F(CommandsFixture, TwelveImageNoticeOncePerProject) {
  const std::string file = path("twelve.prskelo");
  TXAppSession s;
  ASSERT_TRUE(NewProject(s, "Summer", {.author = "Ann"}, file));
  TXImportOptions keep;
  keep.resize = {0, 0};
  // Eleven pictures fill 12 slots, short of the 13 that the notice needs.
  ASSERT_TRUE(AddPictures(s, pictures(11), keep));
  EXPECT_FALSE(s.TakeTwelveImageNotice());
  ASSERT_TRUE(AddPictures(s, {path("pic11.jpg")}, keep));
  // The twelfth picture makes 13 slots. The notice comes once and is then disarmed.
  EXPECT_TRUE(s.TakeTwelveImageNotice());
  EXPECT_FALSE(s.TakeTwelveImageNotice());
  ASSERT_TRUE(SaveProject(s));  // the second save replaces the file made new
  ASSERT_TRUE(CloseProject(s));
  // Opening runs the project initialisation, which arms the notice again for the twelve reopened
  // pictures.
  ASSERT_TRUE(OpenProject(s, file));
  EXPECT_TRUE(s.TakeTwelveImageNotice());
}

}  // namespace
}  // namespace kelo
