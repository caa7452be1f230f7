/*
 * Tests the object text layer. ObjectToText wraps any persistent object in a component whose
 * ObjClassName property comes before the object's own properties. The result is XML by default or
 * form text on request, so TextToObject can make the named class first and then read the rest into
 * it. The tests also cover streams, scoped hooks that switch the default writer, loading into an
 * existing object, collection items, and decoding files that are plain or deflated. Failures must
 * give null or false with ecRead.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/errors.h"
#include "core/stream.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/zlib_codec.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

class ObjectText : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
    errors::Clear();
  }
};

TEST_F(ObjectText, WrapsTheObjectSoThatItsClassComesFirst) {
  TXSample s;
  s.SetCount(3);
  // Each object is an o element and each value a p element, with ObjClassName before Obj. In XML,
  // unset nested objects still appear as empty elements. The form text below writes only Count and
  // the empty Items collection.
  EXPECT_EQ(ObjectToText(s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<objects><o name=\"\"><p name=\"ObjClassName\">TXSample</p><o name=\"Obj\"><p name=\"Count\">3</p>"
            "<o name=\"Font\"/><p name=\"Lines\"></p><o name=\"Items\"/><o name=\"Entries\"/></o></o></objects>\r\n");
  EXPECT_EQ(ObjectToText(s, true),
            "object TXObjectComponent\r\n"
            "  ObjClassName = 'TXSample'\r\n"
            "  Obj.Count = 3\r\n"
            "  Obj.Items = <>\r\n"
            "end\r\n");
}

TEST_F(ObjectText, TextToObjectMakesTheNamedClassFromEitherForm) {
  TXSample s;
  s.m_caption = "hello";
  for (bool form : {false, true}) {
    std::unique_ptr<TXPersistent> obj = TextToObject(ObjectToText(s, form));
    ASSERT_NE(obj, nullptr) << form;
    ASSERT_EQ(obj->ClassName(), "TXSample");
    EXPECT_EQ(static_cast<TXSample&>(*obj).m_caption, "hello");
  }
  TXMemoryStream stream;
  ASSERT_TRUE(ObjectToStream(s, stream));
  stream.SetPosition(0);
  EXPECT_NE(StreamToObject(stream), nullptr);

  // An unregistered class, an o with no class name, and a text cut short must each give null with
  // ecRead.
  for (const char* text : {"<objects><o name=\"\"><p name=\"ObjClassName\">TXNotRegistered</p></o></objects>",
                           "object TXObjectComponent\r\n  ObjClassName = 'TXNotRegistered'\r\nend\r\n",
                           "<objects><o/></objects>",
                           "<objects><o name=\"\"><p name=\"ObjClassName\">TXSample</p>"}) {  // truncated
    errors::Clear();
    EXPECT_EQ(TextToObject(text), nullptr) << text;
    EXPECT_EQ(errors::LastCode(), ecRead) << text;
  }
}

TEST_F(ObjectText, HooksChooseTheWriterForAWhile) {
  TXSample s;
  EXPECT_EQ(ObjectToText(s).substr(0, 5), "<?xml");
  {
    TXScopedObjectTextHooks form(FormObjectTextHooks());
    EXPECT_EQ(ObjectToText(s).substr(0, 6), "object");
    TXMemoryStream stream;
    ObjectToStream(s, stream);
    // The hooks switch the stream writer too, so its first byte is the o of object.
    EXPECT_EQ(stream.Bytes()[0], 'o');
    // Readers go by the first character, whatever the hooks say.
    EXPECT_NE(TextToObject(ObjectToText(s, false)), nullptr);
  }
  // Leaving the scope brings back the XML writer.
  EXPECT_EQ(ObjectToText(s).substr(0, 5), "<?xml");
  try {
    TXScopedObjectTextHooks form(FormObjectTextHooks());
    throw std::runtime_error("build failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ObjectToText(s).substr(0, 5), "<?xml");  // restored on the failing path too
}

TEST_F(ObjectText, LoadObjectFromTextAssignsOrLeavesTheTargetAlone) {
  TXSample source;
  source.SetCount(8);
  TXSample target;
  ASSERT_TRUE(LoadObjectFromText(target, ObjectToText(source)));
  EXPECT_EQ(target.Count(), 8);

  TXFont font;
  font.m_size = 11;
  errors::Clear();
  // Loading fails when the text names a class the target cannot take. The font keeps its size of
  // 11.
  EXPECT_FALSE(LoadObjectFromText(font, ObjectToText(source)));  // a sample cannot become a font
  EXPECT_EQ(errors::LastCode(), ecRead);
  EXPECT_EQ(font.m_size, 11);
  // Text in neither format fails as well.
  EXPECT_FALSE(LoadObjectFromText(font, "no object here"));
}

TEST_F(ObjectText, LoadsIntoAGivenObjectWhateverClassTheTextNames) {
  TXSample source;
  source.SetCount(5);
  TXSample target;  // the text could name a subclass; the given object is read all the same
  // The properties are read straight into target rather than into an object made from the named
  // class.
  ASSERT_TRUE(LoadObjectTextInto(target, ObjectToText(source, true)));
  EXPECT_EQ(target.Count(), 5);
}

TEST_F(ObjectText, CollectionItemFromStreamDeletesTheItemOnFailure) {
  TXPersistentCollection items(TXSampleItem::StaticClass());
  TXSampleItem model;
  model.SetName("n");
  model.m_value = 4;
  TXMemoryStream good;
  ObjectToStream(model, good);
  good.SetPosition(0);
  // Reads the stream into a new item added to items.
  TXCollectionItem* item = CollectionItemFromStream(items, good);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(static_cast<TXSampleItem*>(item)->m_value, 4);
  EXPECT_EQ(item->DisplayName(), "n");

  std::string broken = "<objects><o";
  TXMemoryStream bad(std::vector<uint8_t>(broken.begin(), broken.end()));
  // A broken stream gives null and removes the item it added, so the count stays at the one good
  // item.
  EXPECT_EQ(CollectionItemFromStream(items, bad), nullptr);
  EXPECT_EQ(items.Count(), 1);
}

TEST_F(ObjectText, ObjectTextFilesArePlainOrDeflated) {
  const std::string xml = "<?xml version=\"1.0\"?><objects/>";
  const std::string form = "object TXSample\r\nend\r\n";
  const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\"?><objects/>";
  // A leading UTF-8 byte order mark is kept in the decoded text, since the result must equal the
  // input.
  for (const std::string& plain : {xml, form, bom}) {
    std::string text;
    ASSERT_TRUE(DecodeObjectTextFile(std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), text));
    EXPECT_EQ(text, plain);
    std::vector<uint8_t> deflated;
    ASSERT_TRUE(ZDeflate(std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), -1, deflated));
    ASSERT_TRUE(DecodeObjectTextFile(deflated, text));
    EXPECT_EQ(text, plain);
  }
  // Junk, empty input and a three-byte fragment must each fail with ecRead.
  for (std::string junk : {std::string("junk!"), std::string(), std::string("\x78\x9C\x01", 3)}) {
    errors::Clear();
    std::string text;
    EXPECT_FALSE(DecodeObjectTextFile(std::span(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()), text));
    EXPECT_EQ(errors::LastCode(), ecRead);
  }
}

}  // namespace
}  // namespace kelo::test
