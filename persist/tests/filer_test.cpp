/*
 * Tests TXFiler and its XML and text subclasses. It covers the static helpers that save and load
 * one object through a file, stream or raw string, the error codes they leave, and the load modes.
 * It also covers the after-load hook, progress, and a file save that keeps the old file when
 * writing fails. TXTestFiler binds one group to a sample's item collection and fakes stream
 * loading and saving, so the base class's control flow can be observed. Tests call Setup with a
 * root object before using a filer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/progress.h"
#include "core/stream.h"
#include "persist/filer.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/xml_filer.h"
#include "persist/xml_object_format.h"
#include "sample_classes.h"
#include "testing/temp_folder.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

class Filer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both class sets are registered before each test so the filers can find them. The last error
    // is cleared so every checked code comes from the test itself.
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
    errors::Clear();
  }
  std::string Path(const char* name) const { return (m_dir / name).string(); }

  test_support::TXTempFolder m_temp{"kelo_filer"};
  // m_dir refers to the folder's path, so it must be declared after m_temp to bind to an
  // initialized member.
  const fs::path& m_dir = m_temp.Path();
};

TEST_F(Filer, XmlFilerSavesAndLoadsOneObjectThroughTheHelpers) {
  TXSample s;
  s.SetCount(12);
  s.m_caption = "saved";
  ASSERT_TRUE(TXFiler::SaveObjectToFile(Path("s.xml"), FilerClass<TXMLFiler>(), s));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(Path("s.xml"), bytes));
  // The file holds exactly the object's XML text with no wrapper, and the save leaves no temporary
  // file beside it.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), XmlObjectText(s));  // the object itself, not wrapped
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);  // no temporary left

  TXSample back;
  ASSERT_TRUE(TXFiler::LoadObjectFromFile(Path("s.xml"), FilerClass<TXMLFiler>(), back));
  EXPECT_EQ(back.Count(), 12);
  EXPECT_EQ(back.m_caption, "saved");

  TXMemoryStream stream;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(stream, FilerClass<TXMLFiler>(), s));
  TXSample fromStream;
  // After saving, the stream sits at its end. Loading still succeeds because the helper reads from
  // the start.
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(stream, FilerClass<TXMLFiler>(), fromStream));  // read from its start
  EXPECT_EQ(fromStream.Count(), 12);
}

TEST_F(Filer, FileErrorsCarryTheirCodes) {
  TXSample s;
  // A file that does not exist gives ecFileNotFound, with the file name in the error text. An
  // absent folder gives ecSystem, and cut-off XML gives ecRead. With raise set, the same failure
  // throws EXError carrying its code.
  EXPECT_FALSE(TXFiler::LoadObjectFromFile(Path("missing.xml"), FilerClass<TXMLFiler>(), s));
  EXPECT_EQ(errors::LastCode(), ecFileNotFound);
  EXPECT_NE(errors::LastText().find("missing.xml"), std::string::npos);

  EXPECT_FALSE(TXFiler::SaveObjectToFile(Path("no/such/folder/s.xml"), FilerClass<TXMLFiler>(), s));
  EXPECT_EQ(errors::LastCode(), ecSystem);

  WriteFileAtomic(Path("bad.xml"), std::vector<uint8_t>{'<', 'o', 'b'});
  EXPECT_FALSE(TXFiler::LoadObjectFromFile(Path("bad.xml"), FilerClass<TXMLFiler>(), s));
  EXPECT_EQ(errors::LastCode(), ecRead);

  TXFilerParams raising;
  raising.raise = true;
  try {
    TXFiler::LoadObjectFromFile(Path("missing.xml"), FilerClass<TXMLFiler>(), s, raising);
    FAIL() << "no exception";
  } catch (const EXError& e) {
    EXPECT_EQ(e.code(), ecFileNotFound);
  }
}

// A filer over a collection whose stream operations can be told to fail.
class TXTestFiler : public TXFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXFiler::Setup(root, selector, options);
    auto* sample = static_cast<TXSample*>(root);
    // The single group binds the root to the sample's item collection, which is the collection the
    // load modes act on.
    Groups().Add<TXFilerGroup>(root, sample->m_items.get());
  }
  bool LoadFromStream(TXStream& stream, TXProgress*, bool) override {
    ++loads;
    uint8_t b = 0;
    // Succeeds only when the first byte is 'y'. Otherwise it returns what Fail returns after
    // recording ecRead.
    return (stream.Read(&b, 1) == 1 && b == 'y') || Fail(ecRead, 0, "unreadable");
  }
  bool SaveToStream(TXStream& stream, TXProgress*, bool) override {
    // The seven bytes are written before the outcome is decided, so even a failing save has
    // already put output into the stream.
    stream.Write("partial", 7);
    return !failSave || Fail(ecWrite, 0, "disk full");
  }
  bool AfterLoad(TXProgress*, bool) override {
    ++afterLoads;
    return true;
  }
  bool failSave = false;
  int loads = 0;
  int afterLoads = 0;
};

TEST_F(Filer, LoadModes) {
  TXSample s;
  TXTestFiler f;
  f.Setup(&s, 0, {});
  s.m_items->Add();
  TXSpanStream unreadable(std::span<const uint8_t>{});
  f.SetLoadMode(lmMerge);
  // An empty stream makes every load fail. Merge keeps the existing item, while replace clears the
  // bound collection even though the load fails. The alternative mode and the unknown mode 7 both
  // end with ecRead. loads shows that two of the four attempts reached LoadFromStream.
  EXPECT_FALSE(f.LoadFromStreamByMode(unreadable));
  EXPECT_EQ(s.m_items->Count(), 1);  // merge keeps what is there
  f.SetLoadMode(lmReplace);
  EXPECT_FALSE(f.LoadFromStreamByMode(unreadable));
  EXPECT_EQ(s.m_items->Count(), 0);  // replace empties the bound collection even when the load fails
  f.SetLoadMode(lmAlternative);
  errors::Clear();
  EXPECT_FALSE(f.LoadFromStreamByMode(unreadable));  // no alternative path here
  EXPECT_EQ(errors::LastCode(), ecRead);
  f.SetLoadMode(7);
  errors::Clear();
  EXPECT_FALSE(f.LoadFromStreamByMode(unreadable));
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_EQ(f.loads, 2);
}

TEST_F(Filer, AfterHooksRunOnlyOnSuccessAndProgressIsFinished) {
  TXSample s;
  TXTestFiler f;
  f.Setup(&s, 0, {});
  TXProgress progress;
  EXPECT_TRUE(f.LoadFromString("y", &progress));
  // After the load, the progress stands at its maximum.
  EXPECT_EQ(progress.Position(), progress.Maximum());

  int afterLoads = 0;
  // The factory hands the raw-string helper a filer whose AfterLoad counts its calls. "n" fails
  // the load and the count stays 0, while "y" raises it to 1.
  auto counting = [&]() -> std::unique_ptr<TXFiler> {
    struct Counting : TXTestFiler {
      int* counter = nullptr;
      bool AfterLoad(TXProgress*, bool) override { return ++*counter > 0; }
    };
    auto c = std::make_unique<Counting>();
    c->counter = &afterLoads;
    return c;
  };
  std::string yes = "y", no = "n";
  EXPECT_FALSE(TXFiler::LoadObjectFromRawString(std::span(reinterpret_cast<const uint8_t*>(no.data()), 1), counting, s));
  EXPECT_EQ(afterLoads, 0);
  EXPECT_TRUE(TXFiler::LoadObjectFromRawString(std::span(reinterpret_cast<const uint8_t*>(yes.data()), 1), counting, s));
  EXPECT_EQ(afterLoads, 1);
}

TEST_F(Filer, AFailedSaveLeavesTheOldFileAlone) {
  ASSERT_TRUE(WriteFileAtomic(Path("keep.bin"), std::vector<uint8_t>{'o', 'l', 'd'}));
  TXSample s;
  TXTestFiler f;
  f.Setup(&s, 0, {});
  f.failSave = true;
  // The failed save reports ecWrite, keeps "old" in the file and leaves no other file in the
  // folder. The successful save then replaces the content with "partial".
  EXPECT_FALSE(f.SaveToFile(Path("keep.bin")));
  EXPECT_EQ(errors::LastCode(), ecWrite);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFile(Path("keep.bin"), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
  f.failSave = false;
  EXPECT_TRUE(f.SaveToFile(Path("keep.bin")));
  ASSERT_TRUE(ReadFile(Path("keep.bin"), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "partial");
}

TEST_F(Filer, TheBaseFilerCannotLoadOrSave) {
  TXFiler f;
  TXMemoryStream stream;
  EXPECT_FALSE(f.LoadFromStream(stream));
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_FALSE(f.SaveToStream(stream));
  EXPECT_EQ(errors::LastCode(), ecWrite);
  // UpdateFile on the base filer also fails with ecWrite.
  EXPECT_FALSE(f.UpdateFile(Path("x")));
  EXPECT_EQ(errors::LastCode(), ecWrite);

  // Without Setup the filer has no group, so saving and loading have nothing to do and succeed.
  TXMLFiler empty;  // no group: nothing to do, success
  EXPECT_TRUE(empty.SaveToStream(stream));
  EXPECT_TRUE(empty.LoadFromStream(stream));
}

TEST_F(Filer, TextFilerConcatenatesObjectTextsAndReadsThemBack) {
  TXPersistentCollection items(TXSampleItem::StaticClass());
  for (int i = 1; i <= 3; ++i) {
    auto* item = static_cast<TXSampleItem*>(items.Add());
    item->SetName("n" + std::to_string(i));
    item->m_value = i;
  }
  // The root's own text, then a second group with one text per item.
  struct ItemsFiler : TXTextFiler {
    // The second group has no root object and stands for the items collection, with one object
    // text per item.
    TXPersistentCollection* items = nullptr;
    void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
      TXTextFiler::Setup(root, selector, options);
      Groups().Add<TXTextFilerGroup>(nullptr, items);
    }
  };
  TXFont root;
  root.m_size = 20;
  for (bool form : {false, true}) {
    TXScopedObjectTextHooks hooks(form ? FormObjectTextHooks() : XmlObjectTextHooks());
    ItemsFiler saver;
    saver.items = &items;
    saver.Setup(&root, 0, {});
    std::string text;
    ASSERT_TRUE(saver.SaveToString(text));
    // The saved string is the root's text followed by each item's text in collection order, under
    // both the form and the XML hooks.
    EXPECT_EQ(text, ObjectToText(root) + ObjectToText(items.Item(0)) + ObjectToText(items.Item(1)) +
                        ObjectToText(items.Item(2)));

    TXPersistentCollection back(TXSampleItem::StaticClass());
    // The collection starts with one item, and after loading it holds exactly the three that were
    // read.
    back.Add();
    TXFont rootBack;
    ItemsFiler loader;
    loader.items = &back;
    loader.Setup(&rootBack, 0, {});
    ASSERT_TRUE(loader.LoadFromStringByMode(text)) << errors::LastText();
    EXPECT_EQ(rootBack.m_size, 20);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(static_cast<TXSampleItem&>(back.Item(2)).m_value, 3);
    EXPECT_EQ(back.Item(1).DisplayName(), "n2");
  }
}

// A stored string may hold lines that begin like an object text: the texts are
// still split only where an object text begins.
TEST_F(Filer, TextFilerKeepsMultiLineStringsWhole) {
  // m_name contains lines that begin like a form text and like an XML text. Loading must give back
  // the whole value under both hooks, so the split happens only where an actual object text
  // starts.
  for (bool form : {false, true}) {
    TXScopedObjectTextHooks hooks(form ? FormObjectTextHooks() : XmlObjectTextHooks());
    TXFont root;
    root.m_name = "first\r\nobject x: TXFont\r\n<?xml version=\"1.0\"?>\r\nend";
    TXTextFiler saver;
    saver.Setup(&root, 0, {});
    std::string text;
    ASSERT_TRUE(saver.SaveToString(text));
    TXFont back;
    TXTextFiler loader;
    loader.Setup(&back, 0, {});
    ASSERT_TRUE(loader.LoadFromStringByMode(text)) << errors::LastText();
    EXPECT_EQ(back.m_name, root.m_name) << (form ? "form text" : "XML");
  }
}

}  // namespace
}  // namespace kelo::test
