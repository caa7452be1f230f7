// Stream objects and stream items through the stream filer's groups: their
// bytes travel as entries of their own, located through the data index.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/stream_filer_groups.h"

namespace kelo {
namespace {

// Adds the stream object group for the root, so that the object's bytes are filed as an entry of
// their own.
class TXStreamObjectTestFiler : public TXRStreamObjectFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamObjectFiler::Setup(root, selector, options);
    Groups().Add<TXRStreamObjectFilerGroup>(root);
  }
};

// Adds the stream items group over the box's collection. The root must be a TXStreamsBox, since it
// is dereferenced without a check.
class TXStreamsBoxTestFiler : public TXRStreamFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamFiler::Setup(root, selector, options);
    auto* box = dynamic_cast<TXStreamsBox*>(root);
    Groups().Add<TXRStreamItemsFilerGroup>(nullptr, &box->Streams());
  }
};

class StreamFilerBinding : public ::testing::Test {
 protected:
  // Runs once for the suite, registering the persist classes before the stream classes, as the
  // header requires.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamFilerClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
  }
};

TEST_F(StreamFilerBinding, StreamObjectDataIsTheExtraAtIndex2) {
  const std::string bytes(10000, 'z');
  TXStreamObject object;
  TXMemoryStream source(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(object.LoadFromStream(".adv", source));
  object.SetName("kelo_tv.adv");
  // With Compressed set, form text would carry a "CData" property if the bytes stayed in it. Its
  // absence below shows that the filer moved them out.
  object.SetCompressed(true);

  // Written as form text, as the installer does: the bytes must not also be in the text.
  TXMemoryStream file;
  {
    // The hooks make the save write form text, and only within this block.
    TXScopedObjectTextHooks form(FormObjectTextHooks());
    ASSERT_TRUE(TXFiler::SaveObjectToStream(file, FilerClass<TXStreamObjectTestFiler>(), object));
  }
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  // The first table of the "Data" group holds three entries, and their ids are checked as they
  // stand.
  const TXRHeaderObject& t = c.FindGroup("Data")->tables.at(0);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.entries[0].id, -3);
  EXPECT_EQ(t.entries[1].id, -6);
  EXPECT_EQ(t.entries[2].id, -2);
  std::string text, index;
  // Entry 0 is the object text and entry 1 is the data index.
  ASSERT_TRUE(c.ReadStringItem("Data", 0, 0, text));
  EXPECT_EQ(text.find("CData"), std::string::npos) << text;
  ASSERT_TRUE(c.ReadStringItem("Data", 0, 1, index));
  TXDataIndex dataIndex;
  ASSERT_TRUE(LoadObjectTextInto(dataIndex, index));
  // The data index points "Data" at entry 2, where the bytes are stored.
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("Data"), 2);

  TXStreamObject back;
  // Loading back restores the name, all 10000 bytes and Size.
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(file, FilerClass<TXStreamObjectTestFiler>(), back));
  EXPECT_EQ(back.Name(), "kelo_tv.adv");
  EXPECT_EQ(std::string(back.Bytes().begin(), back.Bytes().end()), bytes);
  EXPECT_EQ(back.Size(), 10000);
}

TEST_F(StreamFilerBinding, StreamItemsKeepTheirData) {
  TXStreamsBox box;
  for (const char* name : {"setup.exe", "enlicense.rtf"}) {
    TXStreamItem* item = box.Streams().Add();
    item->SetName(name);
    const std::string content = std::string(name) + " content";
    TXMemoryStream bytes(std::vector<uint8_t>(content.begin(), content.end()));
    // Each item's bytes are its name followed by " content", so the items can be told apart after
    // loading.
    item->Data().LoadFromStream(".x", bytes);
  }
  TXMemoryStream file;
  ASSERT_TRUE(TXFiler::SaveObjectToStream(file, FilerClass<TXStreamsBoxTestFiler>(), box));

  TXStreamsBox back;
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(file, FilerClass<TXStreamsBoxTestFiler>(), back));
  // The load must record no error at all, not just return true.
  EXPECT_EQ(errors::LastCode(), 0) << errors::LastText();
  ASSERT_EQ(back.Streams().Count(), 2);
  // The lookup uses different case from the stored name and still finds the item, because
  // FindStream ignores case.
  TXCustomStreamItem* licence = FindStream(back.Streams(), "EnLicense.rtf");
  ASSERT_NE(licence, nullptr);
  EXPECT_EQ(std::string(licence->Data().Bytes().begin(), licence->Data().Bytes().end()), "enlicense.rtf content");

  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  // The table kind of the "Streams" group is checked as it stands.
  EXPECT_EQ(c.FindGroup("Streams")->tables.at(0).kind, 2u);
}

}  // namespace
}  // namespace kelo
