/*
 * Tests TXStreamObject and the stream boxes that hold it, mainly how their bytes travel through
 * form text and come back. Raw bytes go under a Data key and compressed bytes under CData. The
 * fixture registers the persist and stream classes once for the suite. fill loads bytes and sets
 * the properties the tests compare, and roundTrip writes an object to text and reads it back.
 * Further tests cover cut or resized compressed data, Assign, Clear and the loaders, case-blind
 * lookup with FindStream, and the order that a box's Assign gives its items.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "streams/stream_classes.h"
#include "streams/stream_items.h"
#include "streams/stream_object.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/zlib_codec.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

// Copies the characters one for one as bytes, with no terminator, so "abc" gives three bytes.
std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class StreamObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once before the suite's first test, so every test can turn form text back into objects
    // of these classes.
    RegisterPersistClasses(ClassRegistry());
    RegisterStreamClasses(ClassRegistry());
  }

  static void fill(TXStreamObject& o, std::string_view bytes, bool compressed) {
    TXMemoryStream source(bytesOf(bytes));
    // An ASSERT in a void helper only leaves fill; the calling test carries on with whatever the
    // object then holds.
    ASSERT_TRUE(o.LoadFromStream(".txt", source));
    o.SetName("readme");
    o.SetCompressed(compressed);
    // Fixed version and timestamp values, so round trips can compare them exactly.
    o.SetVersion("6.1.0.640");
    o.SetTimeStamp(45000.5);
  }

  // The object read back from its form text.
  static std::unique_ptr<TXStreamObject> roundTrip(const TXStreamObject& o, std::string* text = nullptr) {
    std::string form = ObjectToText(o, true);
    if (text) *text = form;
    std::unique_ptr<TXPersistent> back = TextToObject(form);
    // The cast gives null when the text held some other class, which is what the tests check with
    // ASSERT_NE.
    return std::unique_ptr<TXStreamObject>(dynamic_cast<TXStreamObject*>(back.release()));
  }
};

TEST_F(StreamObjects, FormTextCarriesTheBytesRawOrDeflated) {
  // 3000 equal bytes deflate to very little, so the compressed text is expected under 1000
  // characters, where 3000 bytes written as hex would need 6000 digits.
  const std::string payload(3000, 'k');
  for (bool compressed : {false, true}) {
    TXStreamObject o;
    fill(o, payload, compressed);
    std::string text;
    auto back = roundTrip(o, &text);
    ASSERT_NE(back, nullptr);
    // The key tells the form: CData when compressed, Data when raw; the next check makes sure the
    // other key is absent.
    EXPECT_NE(text.find(compressed ? "Obj.CData = {" : "Obj.Data = {"), std::string::npos) << text;
    EXPECT_EQ(text.find(compressed ? "Obj.Data = {" : "Obj.CData = {"), std::string::npos);
    EXPECT_EQ(std::string(back->Bytes().begin(), back->Bytes().end()), payload);
    EXPECT_EQ(back->Size(), 3000);
    EXPECT_EQ(back->Compressed(), compressed);
    EXPECT_EQ(back->Version(), "6.1.0.640");
    EXPECT_EQ(back->DataClass(), ".txt");
    EXPECT_DOUBLE_EQ(back->TimeStamp(), 45000.5);
    if (compressed) {
      EXPECT_LT(text.size(), 1000u);
    }
  }
}

TEST_F(StreamObjects, NoBytesInTextWhenEmptyOrNotStored) {
  TXStreamObject empty;
  empty.SetCompressed(true);
  std::string text;
  auto back = roundTrip(empty, &text);
  ASSERT_NE(back, nullptr);
  // An empty object writes neither key, even with Compressed set.
  EXPECT_EQ(text.find("Data"), std::string::npos) << text;
  EXPECT_TRUE(back->IsEmpty());

  TXStreamObject held;
  fill(held, "kept elsewhere", false);
  held.SetEmbedData(false);  // what a filer that stores the bytes on its own does
  back = roundTrip(held, &text);
  EXPECT_EQ(text.find("Data = {"), std::string::npos) << text;
  EXPECT_TRUE(back->IsEmpty());
  // The bytes are not in the text, but Size still carries the 14 characters of "kept elsewhere".
  EXPECT_EQ(back->Size(), 14);
}

TEST_F(StreamObjects, DamagedCDataLeavesTheObjectEmptyAndSaysSo) {
  TXStreamObject o;
  fill(o, std::string(5000, 'x') + "the end", true);
  std::string text = ObjectToText(o, true);
  // Cut the zlib stream short: keep the first line of hex digits only.
  const size_t start = text.find("Obj.CData = {") + 15;
  const size_t lineEnd = text.find("\r\n", start + 1);
  const size_t close = text.find('}', start);
  // Removes the lines from the end of the first one up to the closing brace but keeps the brace,
  // so the text still parses and only the zlib data falls short.
  text.erase(lineEnd, close - lineEnd);

  errors::Clear();
  TXStreamObject target;
  // The load as a whole still succeeds: the damage is flagged on the object rather than failing
  // the read.
  ASSERT_TRUE(LoadObjectTextInto(target, text));
  EXPECT_TRUE(target.DataDamaged());
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(target.Size(), 0);
  EXPECT_EQ(target.Name(), "readme");  // the other properties are read
}

// The stored size only tells the reader how much to expect: compressed bytes
// that inflate to another count are read whole all the same.
TEST_F(StreamObjects, CDataIsReadWholeWhateverSizeIsStored) {
  const std::string payload = std::string(3000, 'k') + "the end";
  TXStreamObject o;
  fill(o, payload, true);
  const std::string text = ObjectToText(o, true);
  const std::string stored = "Size = " + std::to_string(payload.size());
  ASSERT_NE(text.find(stored), std::string::npos) << text;
  // The payload is 3007 bytes ("the end" adds 7), so these sizes are one short, one over and none
  // at all.
  for (const char* size : {"Size = 3006", "Size = 3008", "Size = 0"}) {
    SCOPED_TRACE(size);
    std::string edited = text;
    edited.replace(edited.find(stored), stored.size(), size);
    TXStreamObject target;
    ASSERT_TRUE(LoadObjectTextInto(target, edited));
    EXPECT_FALSE(target.DataDamaged());
    EXPECT_EQ(std::string(target.Bytes().begin(), target.Bytes().end()), payload);
  }
}

TEST_F(StreamObjects, RawZlibBytesStayAsTheyAre) {
  // "kelo.ini" is carried raw although its bytes are themselves a zlib stream.
  std::vector<uint8_t> ini;
  // Bytes that already form a zlib stream but are not marked compressed must come back byte for
  // byte, not inflated.
  ASSERT_TRUE(ZDeflate(bytesOf("<?xml version=\"1.0\"?><objects/>"), -1, ini));
  TXStreamObject o;
  TXMemoryStream source(ini);
  ASSERT_TRUE(o.LoadFromStream(".ini", source));
  auto back = roundTrip(o);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(back->Bytes().begin(), back->Bytes().end()), ini);
  EXPECT_EQ(back->Size(), static_cast<int64_t>(ini.size()));
}

TEST_F(StreamObjects, ClearAssignAndLoads) {
  TXStreamObject a;
  fill(a, "some bytes", true);
  a.SetFileName("C:\\setup\\readme.txt");
  a.SetSize(999);  // Assign takes the byte count, not the stored Size

  TXCustomSizeStreamObject b;
  b.SetStoreData(false);
  ASSERT_TRUE(b.Assign(a));
  EXPECT_EQ(b.Name(), "readme");
  EXPECT_EQ(b.FileName(), "C:\\setup\\readme.txt");
  EXPECT_TRUE(b.Compressed());
  // 10 is the length of "some bytes", not the 999 set on a.
  EXPECT_EQ(b.Size(), 10);
  EXPECT_FALSE(b.StoreData());  // not copied

  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.DataClass(), "");
  EXPECT_EQ(b.Version(), "");
  EXPECT_EQ(b.Name(), "readme");  // kept, as Compressed and the store-data flag
  EXPECT_TRUE(b.Compressed());

  // LoadFromStream takes the whole source from its first byte.
  TXMemoryStream source(bytesOf("0123456789"));
  // From position 6 only 4 bytes would be left; a Size of 10 shows the whole source was taken.
  source.SetPosition(6);
  ASSERT_TRUE(b.LoadFromStream(".bin", source));
  EXPECT_EQ(b.Size(), 10);

  // A TXStreamItem is not a stream object, so the load fails and leaves b empty.
  EXPECT_FALSE(b.LoadFromObject(TXStreamItem()));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_TRUE(b.LoadFromObject(a));
  EXPECT_EQ(b.Size(), 10);
}

TEST_F(StreamObjects, LoadFromFile) {
  const test_support::TXTempFolder dir("kelo_streams");
  const std::string file = dir / "Setup.EXE";
  ASSERT_TRUE(WriteFileAtomic(file, bytesOf("MZ program")));
  TXStreamObject o;
  ASSERT_TRUE(o.LoadFromFile(file));
  // The upper-case ".EXE" comes back lower-cased, and LoadFromFile leaves FileName unset.
  EXPECT_EQ(o.DataClass(), ".exe");
  EXPECT_EQ(o.Size(), 10);
  EXPECT_EQ(o.FileName(), "");
  // A failed load also clears what the earlier load put in.
  EXPECT_FALSE(o.LoadFromFile(dir / "missing.exe"));
  EXPECT_TRUE(o.IsEmpty());
  EXPECT_EQ(o.DataClass(), "");
}

TEST_F(StreamObjects, FindStreamIgnoresCase) {
  TXStreamsBox box;
  // Two names that differ only in case, so the lookup has to pick the first.
  for (const char* name : {"kelo.exe", "setup.exe", "Setup.exe"}) box.Streams().Add()->SetName(name);
  TXCustomStreamItem* found = FindStream(box.Streams(), "SETUP.EXE");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name(), "setup.exe");  // the first in collection order
  // The whole name must match; "setup" does not find "setup.exe".
  EXPECT_EQ(FindStream(box.Streams(), "setup"), nullptr);
}

TEST_F(StreamObjects, StreamsBoxAssignSortsWhenAsked) {
  TXStreamsBox source;
  for (const char* name : {"nvui4.exe", "Kelo.exe", "enlicense.rtf", "kelo.ini"}) {
    TXStreamItem* item = source.Streams().Add();
    item->SetName(name);
    TXMemoryStream bytes(bytesOf(name));
    item->Data().LoadFromStream(".x", bytes);
  }
  TXStreamsBox copy;
  // The stale item is replaced, and the sorted flag survives Assign; the expected order is
  // case-blind ("Kelo.exe" before "kelo.ini").
  copy.Streams().Add()->SetName("stale");
  copy.Streams().SetSorted(true);
  ASSERT_TRUE(copy.Assign(source));
  std::vector<std::string> names;
  for (int i = 0; i < copy.Streams().Count(); ++i) names.push_back(copy.Streams().Item(i).Name());
  EXPECT_EQ(names, (std::vector<std::string>{"enlicense.rtf", "Kelo.exe", "kelo.ini", "nvui4.exe"}));
  // Each item holds its own name as bytes, so the first item, "enlicense.rtf", has 13.
  EXPECT_EQ(copy.Streams().Item(0).Data().Size(), 13);

  TXStreamsBox unsorted;
  ASSERT_TRUE(unsorted.Assign(source));
  // Without SetSorted the source order is kept.
  EXPECT_EQ(unsorted.Streams().Item(0).Name(), "nvui4.exe");

  TXStreamBox one, other;
  TXMemoryStream bytes(bytesOf("abc"));
  one.Data().LoadFromStream(".txt", bytes);
  ASSERT_TRUE(other.Assign(one));
  EXPECT_EQ(other.Data().Size(), 3);
}

TEST_F(StreamObjects, StreamsBoxFormTextKeepsEveryFile) {
  TXStreamsBox box;
  box.SetName("SetupBox");
  const std::string program(20000, 'p');
  for (bool compressed : {true, false}) {
    TXStreamItem* item = box.Streams().Add();
    item->SetName(compressed ? "setup.exe" : "kelo.ini");
    TXMemoryStream bytes(bytesOf(program));
    item->Data().LoadFromStream(compressed ? ".exe" : ".ini", bytes);
    item->Data().SetCompressed(compressed);
  }
  const std::string text = FormText(box);
  // Each item's stream object is its Data property, hence the "Data." prefix on both keys.
  EXPECT_NE(text.find("Data.CData = {"), std::string::npos);
  EXPECT_NE(text.find("Data.Data = {"), std::string::npos);

  TXStreamsBox back;
  ASSERT_TRUE(ReadFormText(text, back));
  ASSERT_EQ(back.Streams().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TXStreamObject& data = back.Streams().Item(i).Data();
    EXPECT_EQ(std::string(data.Bytes().begin(), data.Bytes().end()), program);
    EXPECT_EQ(data.Size(), 20000);
  }
  // Item 0 is setup.exe, the one added compressed.
  EXPECT_TRUE(back.Streams().Item(0).Data().Compressed());
}

}  // namespace
}  // namespace kelo
