/*
 * Tests the stream filer with the album fixture. Saving an album produces a container with a
 * descriptor group "XXL" and a group "Album". The tests inspect that container with TXQStream and
 * load it back through TXAlbumFiler. The cases cover table layout, item extras, name filtering,
 * signature checks, read and write options, damaged data, strict and salvage loading, base
 * offsets, updated and appended files, and component elements in both text forms. Before each test
 * the fixture builds a three-picture album in which two pictures share the name "beach".
 */
#include "persist/stream_filer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/stream_filer_data.h"
#include "persist/stream_filer_groups.h"
#include "persist/tests/container_fixture.h"
#include "persist/tests/stream_filer_fixture.h"
#include "sample_classes.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

using fixtures::TXAlbum;
using fixtures::TXAlbumFiler;
using fixtures::TXPicItem;

class StreamFiler : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The global class registry must know the album classes
  // before any loaded text can name them.
  static void SetUpTestSuite() {
    RegisterPersistClasses(ClassRegistry());
    fixtures::RegisterAlbumClasses(ClassRegistry());
  }

  // The third picture repeats the name "beach" and has an empty thumbnail, so name filtering and
  // empty extras are both exercised.
  void SetUp() override {
    m_album.m_title = "Summer";
    m_album.Add("beach", 5, "beach picture bytes", "beach thumbnail");
    m_album.Add("hills", 3, "hills picture bytes", "hills thumbnail");
    m_album.Add("beach", 4, "second beach", "");
  }

  // Setup must come before SaveToStream so that the groups exist. Selector 1 saves the album
  // without binding its pictures.
  std::vector<uint8_t> save(TXAlbum& album, int selector = 0) {
    TXAlbumFiler filer;
    filer.Setup(&album, selector, {});
    TXMemoryStream out;
    EXPECT_TRUE(filer.SaveToStream(out)) << errors::LastText();
    return out.TakeBytes();
  }

  // Builds "name:rating:data/thumbnail;" for each picture in collection order, for example
  // "beach:5:beach picture bytes/beach thumbnail;".
  static std::string names(const TXAlbum& album) {
    std::string out;
    for (const auto& item : *album.m_pics) {
      auto& pic = static_cast<const TXPicItem&>(*item);
      out += pic.Name() + ":" + std::to_string(pic.m_rating) + ":" +
             std::string(pic.m_data.Bytes().begin(), pic.m_data.Bytes().end()) + "/" +
             std::string(pic.m_thn.Bytes().begin(), pic.m_thn.Bytes().end()) + ";";
    }
    return out;
  }

  TXAlbum m_album;
};

TEST_F(StreamFiler, GroupWithoutCollectionIsOneTableOfTextAndEmptyIndex) {
  TXMemoryStream file(save(m_album, 1));
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  // The descriptor group comes first and the Album group second.
  ASSERT_EQ(c.Groups().Count(), 2u);
  EXPECT_EQ(c.Groups()[0].name, "XXL");
  const TXRGroupObject* album = c.FindGroup("Album");
  ASSERT_NE(album, nullptr);
  ASSERT_EQ(album->tables.size(), 1u);
  const TXRHeaderObject& t = album->tables[0];
  EXPECT_EQ(t.kind, 3u);
  ASSERT_EQ(t.Count(), 2);
  // The second entry is the data index, read as item 1 below.
  EXPECT_EQ(t.entries[0].id, -3);
  EXPECT_EQ(t.entries[1].id, -6);
  EXPECT_EQ(c.FindGroup("XXL")->tables[0].kind, 3u);

  std::string index;
  ASSERT_TRUE(c.ReadStringItem("Album", 0, 1, index));
  std::unique_ptr<TXPersistent> read = TextToObject(index);
  auto* dataIndex = dynamic_cast<TXDataIndex*>(read.get());
  ASSERT_NE(dataIndex, nullptr) << index;
  // With no pictures bound, the index lists no extras.
  EXPECT_EQ(dataIndex->DataIndex().Count(), 0);
}

TEST_F(StreamFiler, ItemsWithExtrasRoundTrip) {
  std::vector<uint8_t> bytes = save(m_album);
  TXMemoryStream file(bytes);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, file));
  const TXRGroupObject* group = c.FindGroup("Album");
  // The object table plus one table for each of the three pictures.
  ASSERT_EQ(group->tables.size(), 4u);
  const TXRHeaderObject& first = group->tables[1];
  EXPECT_EQ(first.kind, 1000u);
  // With extras turned off the same table holds only three entries (see
  // ExtrasOffWritesZeroEntries). The last two entries here therefore carry the Data and ThnData
  // bytes.
  ASSERT_EQ(first.Count(), 5);
  std::vector<int32_t> ids;
  for (const auto& e : first.entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{-1, -4, -6, -2, -2}));
  std::string name, index;
  ASSERT_TRUE(c.ReadStringItem("Album", 1, 0, 1, name));
  EXPECT_EQ(name, "beach");
  ASSERT_TRUE(c.ReadStringItem("Album", 1, 2, 6, index));
  TXDataIndex dataIndex;
  ASSERT_TRUE(LoadObjectTextInto(dataIndex, index));
  // Data and ThnData map to positions 3 and 4, the two -2 entries of the table. An unknown name
  // gives 0.
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("Data"), 3);
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("ThnData"), 4);
  EXPECT_EQ(dataIndex.DataIndex().IndexOf("Other"), 0);
  // The filer index is the table number. Table 0 is the object table, so picture 2 is stored in
  // table 3.
  EXPECT_EQ(static_cast<TXPicItem&>(m_album.m_pics->Item(2)).GetFilerIndex(), 3);

  TXAlbum back;
  // A stale picture that is already in the collection must not survive the load, since the names
  // must then equal the original's.
  back.Add("stale", 0, "", "");
  ASSERT_TRUE(TXFiler::LoadObjectFromRawString(bytes, FilerClass<TXAlbumFiler>(), back));
  EXPECT_EQ(errors::LastCode(), 0) << errors::LastText();
  EXPECT_EQ(back.m_title, "Summer");
  EXPECT_EQ(names(back), names(m_album));
  EXPECT_EQ(static_cast<TXPicItem&>(back.m_pics->Item(1)).GetFilerIndex(), 2);
}

TEST_F(StreamFiler, NameFilterLoadsOnlyItsItems) {
  std::vector<uint8_t> bytes = save(m_album);
  TXAlbum back;
  TXAlbumFiler filer;
  filer.Setup(&back, 0, {});
  // "BEACH" still matches both "beach" pictures, so matching ignores case; "hills" is skipped.
  filer.Album().NameFilter() = {"BEACH"};
  TXMemoryStream file(bytes);
  ASSERT_TRUE(filer.LoadFromStreamByMode(file));
  EXPECT_EQ(errors::LastCode(), 0);
  EXPECT_EQ(names(back), "beach:5:beach picture bytes/beach thumbnail;beach:4:second beach/;");
}

TEST_F(StreamFiler, SignatureDecidesWhichContainersAreRead) {
  std::vector<uint8_t> bytes = save(m_album);
  struct Case {
    TXFormatSignature signature;
    bool accepted;
  };
  // A refused container fails with ecChecksum and leaves the title empty.
  const Case cases[] = {
      {{{3000, 0, 0, 0, 0}, "Data"}, true},
      {{{3000, 0, 0, 0, 0}, ""}, true},  // an empty name leaves the name unchecked
      {{{900, 900, 0, 0, 0}, "Ads"}, false},
      {{{3000, 0, 0, 0, 0}, "QuickNote"}, false},
      {{}, true},  // the empty signature accepts any container
  };
  for (const Case& k : cases) {
    TXAlbum back;
    TXAlbumFiler filer;
    filer.Setup(&back, 0, {});
    filer.SetSignature(k.signature);
    TXMemoryStream file(bytes);
    EXPECT_EQ(filer.LoadFromStream(file), k.accepted) << k.signature.name;
    EXPECT_EQ(errors::LastCode(), k.accepted ? ecNone : ecChecksum) << k.signature.name;
    EXPECT_EQ(back.m_title, k.accepted ? "Summer" : "");
  }
}

TEST_F(StreamFiler, ItemsStartBehindTheObjectTableAlsoWhenItIsNotRead) {
  std::vector<uint8_t> bytes = save(m_album);
  TXAlbum back;
  TXAlbumFiler filer;
  filer.Setup(&back, 0, {});
  // Clearing read option 1 skips the group object but still reads the items. Below, clearing
  // option 4 skips the item extras.
  filer.Album().ReadOptions().reset(1);
  TXMemoryStream file(bytes);
  ASSERT_TRUE(filer.LoadFromStream(file));
  EXPECT_EQ(back.m_title, "");  // the group object was not read
  EXPECT_EQ(names(back), names(m_album));

  // Without item extras the pictures come back without their bytes.
  TXAlbum plain;
  TXAlbumFiler noExtras;
  noExtras.Setup(&plain, 0, {});
  noExtras.Album().ReadOptions().reset(4);
  TXMemoryStream again(bytes);
  ASSERT_TRUE(noExtras.LoadFromStream(again));
  EXPECT_EQ(names(plain), "beach:5:/;hills:3:/;beach:4:/;");
}

TEST_F(StreamFiler, ExtrasOffWritesZeroEntries) {
  TXAlbumFiler filer;
  filer.Setup(&m_album, 0, {});
  // With extras off, the third entry of each picture table is written with id 0 and size 0, and
  // the pictures load without bytes.
  filer.Album().WriteOptions().reset(4);
  TXMemoryStream out;
  ASSERT_TRUE(filer.SaveToStream(out));
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, out));
  const TXRHeaderObject& t = c.FindGroup("Album")->tables[1];
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t.entries[2].id, 0);
  EXPECT_EQ(t.entries[2].size, 0u);

  TXAlbum back;
  ASSERT_TRUE(TXFiler::LoadObjectFromStream(out, FilerClass<TXAlbumFiler>(), back));
  EXPECT_EQ(names(back), "beach:5:/;hills:3:/;beach:4:/;");
}

TEST_F(StreamFiler, UnsupportedDescriptorFailsItsGroupWith43) {
  // Descriptor type 2 cannot be read. Only the descriptor group fails, with ecDescriptor, and the
  // Album group still loads.
  m_album.m_descriptor.SetLType(2);
  std::vector<uint8_t> bytes = save(m_album);
  TXAlbum back;
  TXAlbumFiler filer;
  filer.Setup(&back, 0, {});
  TXMemoryStream file(bytes);
  EXPECT_TRUE(filer.LoadFromStream(file));  // the walk goes on with the next group
  EXPECT_EQ(errors::LastCode(), ecDescriptor);
  EXPECT_EQ(back.m_title, "Summer");
}

TEST_F(StreamFiler, ADamagedElementStopsItsGroupKeepingWhatWasRead) {
  std::vector<uint8_t> bytes = save(m_album);
  TXMemoryStream probe(bytes);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, probe));
  const TXRHeaderObject& second = c.FindGroup("Album")->tables[2];
  // Damages the stored text of the second picture ("hills"), so its check fails.
  fixtures::FlipBit(bytes, static_cast<size_t>(second.ItemOffset(1)) + 3, 2);  // its text

  TXAlbum back;
  TXAlbumFiler filer;
  filer.Setup(&back, 0, {});
  TXMemoryStream file(bytes);
  EXPECT_TRUE(filer.LoadFromStream(file));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  // The group stops at the damaged picture: the first picture is kept and the third is never read.
  EXPECT_EQ(names(back), "beach:5:beach picture bytes/beach thumbnail;");
}

// Extras of every target kind through the hooks of a group of its own.
class TXNotesGroup : public TXRStreamFilerGroup {
 public:
  // Target of the string extra "Caption".
  TXStringItem m_caption;
  // Target of the object extra "Attached".
  TXL m_attached;

 protected:
  void RegisterObjectExtras() override {
    DataIndex().Register("Caption", &m_caption);
    DataIndex().Register("Attached", static_cast<TXPersistent*>(&m_attached));
    // "Custom" has no target, so when saving, WriteUnboundObjectExtra supplies its content.
    DataIndex().Register("Custom", {});
  }
  // On reading, only Caption and Attached are bound; Custom stays unbound.
  void BindObjectExtras() override {
    DataIndex().Bind("Caption", &m_caption);
    DataIndex().Bind("Attached", static_cast<TXPersistent*>(&m_attached));
  }
  bool WriteUnboundObjectExtra(TXRStream& container, TXDataIndexItem& entry) override {
    // Writes "custom " followed by the entry name, giving "custom Custom" as checked below.
    return container.WriteStringItem(-1, "custom " + entry.Name());
  }
};

class TXNotesFiler : public TXRStreamFiler {
 public:
  void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
    TXRStreamFiler::Setup(root, selector, options);
    Groups().Add<TXNotesGroup>(root, nullptr, nullptr, "Notes");
  }
  // Index 0, because this filer adds no descriptor group, whereas TXAlbumFiler puts Album at index
  // 1.
  TXNotesGroup& Notes() { return static_cast<TXNotesGroup&>(Groups()[0]); }
};

TEST_F(StreamFiler, StringObjectAndCustomExtras) {
  TXNotesFiler writer;
  writer.Setup(&m_album, 0, {});
  // Non-ASCII text checks that the string extra keeps its UTF-8 bytes.
  writer.Notes().m_caption.SetText("Grüße");
  writer.Notes().m_attached.SetLC(77);
  TXMemoryStream out;
  ASSERT_TRUE(writer.SaveToStream(out));

  TXNotesFiler reader;
  TXAlbum back;
  reader.Setup(&back, 0, {});
  ASSERT_TRUE(reader.LoadFromStream(out));
  EXPECT_EQ(errors::LastCode(), 0) << errors::LastText();
  EXPECT_EQ(reader.Notes().m_caption.Text(), "Grüße");
  EXPECT_EQ(reader.Notes().m_attached.LC(), 77u);
  TXQStream c;
  ASSERT_TRUE(c.OpenStream(ofReadable, out));
  std::string custom;
  ASSERT_TRUE(c.ReadStringItem("Notes", 0, 4, 1, custom));
  EXPECT_EQ(custom, "custom Custom");
}

TEST_F(StreamFiler, ContainerAtABaseOffset) {
  // The stream starts with 333 filler bytes and is written at its end. The base offset tells both
  // the writer and the reader where the container begins.
  TXMemoryStream out(std::vector<uint8_t>(333, 0x90));
  out.Seek(0, SeekOrigin::End);
  TXAlbumFiler writer;
  writer.Setup(&m_album, 0, {});
  writer.SetBaseOffset(333);
  ASSERT_TRUE(writer.SaveToStream(out));
  TXAlbum back;
  TXAlbumFiler reader;
  reader.Setup(&back, 0, {});
  reader.SetBaseOffset(333);
  ASSERT_TRUE(reader.LoadFromStream(out));
  EXPECT_EQ(names(back), names(m_album));
}

TEST_F(StreamFiler, UpdateAndAppendFiles) {
  const test_support::TXTempFolder temp("kelo_filer");
  const std::string path = temp / "album.wfp";

  // Missing files are saved anew.
  TXAlbumFiler first;
  first.Setup(&m_album, 0, {});
  first.Album().WriteOptions().reset(1);  // items only, so that updates add items
  ASSERT_TRUE(first.UpdateFile(path));

  TXAlbum more;
  more.Add("forest", 2, "forest bytes", "");
  TXAlbumFiler second;
  second.Setup(&more, 0, {});
  second.Album().WriteOptions().reset(1);
  // The file already exists, so "forest" is added to its items.
  ASSERT_TRUE(second.UpdateFile(path));

  TXAlbum back;
  TXAlbumFiler reader;
  reader.Setup(&back, 0, {});
  reader.Album().WriteOptions().reset(1);
  ASSERT_TRUE(reader.LoadFromFile(path));
  // The first file's three pictures come back, followed by "forest".
  EXPECT_EQ(names(back), names(m_album) + "forest:2:forest bytes/;");

  // Appended groups go behind the data as new groups; the file stays readable.
  ASSERT_TRUE(second.AppendToFile(path));
  TXQStream c;
  ASSERT_TRUE(c.OpenFile(ofReadable, path));
  // The two appended groups follow the two saved first, giving four.
  EXPECT_EQ(c.Groups().Count(), 4u);
  EXPECT_TRUE(c.IsComplete());
}

}  // namespace
}  // namespace kelo

namespace kelo {
namespace {

// The album of the fixture with its second picture's text damaged.
std::vector<uint8_t> damagedAlbum(std::vector<uint8_t> bytes) {
  // Damages the same element as ADamagedElementStopsItsGroupKeepingWhatWasRead.
  TXMemoryStream probe(bytes);
  TXQStream c;
  EXPECT_TRUE(c.OpenStream(ofReadable, probe));
  const TXRHeaderObject& second = c.FindGroup("Album")->tables[2];
  fixtures::FlipBit(bytes, static_cast<size_t>(second.ItemOffset(1)) + 3, 2);
  return bytes;
}

TEST_F(StreamFiler, AStrictLoadFailsNamingTheElementASalvageKeepsTheOthers) {
  const std::vector<uint8_t> bytes = damagedAlbum(save(m_album));

  TXAlbum strict;
  TXAlbumFiler filer;
  filer.Setup(&strict, 0, {});
  filer.SetStrict(true);
  TXMemoryStream file(bytes);
  EXPECT_FALSE(filer.LoadFromStream(file));
  EXPECT_EQ(errors::LastCode(), ecChecksum);
  // The message must begin with the element's position ("item 2" in the "Album" section).
  EXPECT_EQ(errors::LastText().rfind("item 2 of section \"Album\": ", 0), 0u) << errors::LastText();

  TXAlbum salvaged;
  TXAlbumFiler salvager;
  salvager.Setup(&salvaged, 0, {});
  std::vector<std::string> losses;
  salvager.SetStrict(true);
  // With salvage on, the strict load succeeds. The loss goes to the list and reading goes past the
  // damaged picture, so the third picture loads as well, unlike the plain load.
  salvager.SetSalvage(&losses);
  TXMemoryStream again(bytes);
  EXPECT_TRUE(salvager.LoadFromStream(again));
  EXPECT_EQ(names(salvaged), "beach:5:beach picture bytes/beach thumbnail;beach:4:second beach/;");
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].rfind("item 2 of section \"Album\": ", 0), 0u) << losses[0];
}

TEST_F(StreamFiler, AStrictLoadRefusesAFileWithoutItsEndOrARequiredGroup) {
  const std::vector<uint8_t> bytes = save(m_album);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> required;
    const char* message;
  };
  const Case cases[] = {
      // Cut at the last link: every record there is whole, the end record is not.
      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - container::link::kSize), {}, "cut short"},
      {"group missing", bytes, {"Album", "Other"}, "section \"Other\" is missing"},
  };
  for (const Case& c : cases) {
    // Adds a group "Other" that the saved file does not contain.
    struct Filer : TXAlbumFiler {
      void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
        TXAlbumFiler::Setup(root, selector, options);
        Groups().Add<TXRStreamFilerGroup>(root, nullptr, nullptr, "Other");
      }
    };
    TXAlbum back;
    Filer filer;
    filer.Setup(&back, 0, {});
    filer.SetStrict(true);
    // Only the second case requires "Other". The cut file fails with no required groups at all.
    filer.SetRequiredGroups(c.required);
    TXMemoryStream file(c.bytes);
    EXPECT_FALSE(filer.LoadFromStream(file)) << c.what;
    EXPECT_NE(errors::LastText().find(c.message), std::string::npos) << c.what << ": " << errors::LastText();
  }
}

TEST_F(StreamFiler, ComponentElementsReadBackInEitherTextForm) {
  // TXSampleHolder must be registered so that loading can rebuild it by its class name.
  test::RegisterSampleClasses(ClassRegistry());
  struct PartsFiler : TXRStreamFiler {
    TXObjectList* parts = nullptr;
    void Setup(TXPersistent* root, int selector, const TXOptionSet& options) override {
      TXRStreamFiler::Setup(root, selector, options);
      // The group has no root object, only the parts list as its collection.
      Groups().Add<TXRStreamFilerGroup>(nullptr, nullptr, parts, "Parts");
    }
  };
  for (bool form : {false, true}) {
    // Chooses the object text form for this pass; the scoped hooks are restored when the pass
    // ends.
    TXScopedObjectTextHooks hooks(form ? FormObjectTextHooks() : XmlObjectTextHooks());
    TXObjectList parts;
    auto holder = std::make_unique<test::TXSampleHolder>();
    holder->SetName("holder");
    holder->m_sample->m_caption = "kept";
    parts.Add(std::move(holder));
    PartsFiler saver;
    saver.parts = &parts;
    saver.Setup(nullptr, 0, {});
    TXMemoryStream file;
    ASSERT_TRUE(saver.SaveToStream(file)) << errors::LastText();

    TXObjectList back;
    PartsFiler loader;
    loader.parts = &back;
    loader.Setup(nullptr, 0, {});
    loader.SetStrict(true);
    // Saving leaves the position at the end, so the stream is rewound before loading.
    file.SetPosition(0);
    ASSERT_TRUE(loader.LoadFromStream(file)) << (form ? "form text: " : "XML: ") << errors::LastText();
    ASSERT_EQ(back.Count(), 1) << form;
    auto* read = back.ItemAs<test::TXSampleHolder>(0);
    ASSERT_NE(read, nullptr) << form;
    EXPECT_EQ(read->m_sample->m_caption, "kept");
  }
}

}  // namespace
}  // namespace kelo
