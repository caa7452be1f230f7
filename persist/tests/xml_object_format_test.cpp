/*
 * Tests XML object text. XmlObjectText writes an object's stored properties under objects and o,
 * with p elements for values, o elements for sub-objects and i elements for collection and list
 * items. ReadXmlObject reads such text back into an existing object. The tests cover exact output
 * with and without indentation, the text of each value kind, exact round trips, escaping of
 * control characters, lenient reading rules, list entries made by class name, bad input reported
 * as ecRead, and writing of defaults. SetUp clears the last error before each test, so the
 * LastCode checks see only that test's own errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "persist/persist_classes.h"
#include "persist/xml_object_format.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

class XmlFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
    errors::Clear();
  }

  // A sample with every kind of value away from its default.
  static void Fill(TXSample& s) {
    s.SetLgID(1031);
    s.SetCount(-7);
    s.m_color = 3355443;
    s.m_big = -9000000000LL;
    s.m_ratio = 2.5;
    s.m_caption = "a 'quoted' <tag> & \"more\"\r\nline two \xC3\xA9";
    s.m_mode = smThird;
    s.m_enabled = false;
    s.m_styles = 1u << ssItalic;
    s.m_font->m_name = "Arial";
    s.m_font->m_style = (1u << ssBold) | (1u << ssUnderline);
    s.m_lines->SetLines({"first", "", "third"});
    auto* a = static_cast<TXSampleItem*>(s.m_items->Add());
    a->SetName("one");
    a->m_value = 1;
    s.m_items->Add();  // no name, all defaults
    auto e = std::make_unique<TXSampleEntry>();
    e->m_key = "k";
    e->m_weight = 0.1;
    s.m_entries->Add(std::move(e));
  }
};

TEST_F(XmlFormat, WritesOneLineOrIndentedWithCrLf) {
  TXSample s;
  s.SetCount(3);
  s.m_font->m_size = 10;
  // Only values away from their defaults appear (Count 3 and Size 10). Lines, Items and Entries
  // are written even when empty, and each line ends with CRLF.
  EXPECT_EQ(XmlObjectText(s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<objects><o><p name=\"Count\">3</p><o name=\"Font\"><p name=\"Size\">10</p></o><p name=\"Lines\"></p>"
            "<o name=\"Items\"/>"
            "<o name=\"Entries\"/></o></objects>\r\n");

  TXXmlWriteOptions indent;
  indent.indent = true;
  s.m_lines->Add("x");
  EXPECT_EQ(XmlObjectText(s, indent),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<objects>\r\n"
            "  <o>\r\n"
            "    <p name=\"Count\">3</p>\r\n"
            "    <o name=\"Font\">\r\n"
            "      <p name=\"Size\">10</p>\r\n"
            "    </o>\r\n"
            "    <p name=\"Lines\">x\r\n</p>\r\n"
            "    <o name=\"Items\"/>\r\n"
            "    <o name=\"Entries\"/>\r\n"
            "  </o>\r\n"
            "</objects>\r\n");
}

TEST_F(XmlFormat, ValueTexts) {
  TXSample s;
  Fill(s);
  std::string text = XmlObjectText(s);
  for (const char* expected : {
           "<p name=\"LgID\">1031</p>",
           "<p name=\"Count\">-7</p>",
           "<p name=\"Color\">3355443</p>",
           "<p name=\"Big\">-9000000000</p>",
           "<p name=\"Ratio\">2.5</p>",
           "<p name=\"Caption\">a 'quoted' &lt;tag&gt; &amp; \"more\"\r\nline two \xC3\xA9</p>",
           "<p name=\"Mode\">smThird</p>",
           "<p name=\"Enabled\">False</p>",
           "<p name=\"Styles\">[ssItalic]</p>",
           "<p name=\"Style\">[ssBold,ssUnderline]</p>",
           "<p name=\"Lines\">first\r\n\r\nthird\r\n</p>",
           "<o name=\"Items\"><i name=\"one\"><p name=\"Name\">one</p><p name=\"Value\">1</p></i><i name=\"\"/></o>",
           "<o name=\"Entries\"><i type=\"TXSampleEntry\"><p name=\"Key\">k</p><p name=\"Weight\">0.1</p></i></o>",
       })
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
  // Values equal to their defaults are not written; events never are.
  EXPECT_EQ(text.find("\"Size\""), std::string::npos);
  // The OnClick event is never written.
  EXPECT_EQ(text.find("OnClick"), std::string::npos);

  // kNoColor is the default for Color, so nothing is written.
  s.m_color = kNoColor;
  EXPECT_EQ(XmlObjectText(s).find("\"Color\""), std::string::npos);
  // 0xFF000005 is 4278190085; minus 2^32 it is -16777211, the value written.
  s.m_color = static_cast<int32_t>(0xFF000005);  // a system colour: the signed 32-bit value
  EXPECT_NE(XmlObjectText(s).find("<p name=\"Color\">-16777211</p>"), std::string::npos);
}

TEST_F(XmlFormat, RoundTripsEveryValueKindExactly) {
  TXXmlWriteOptions indent;
  indent.indent = true;
  // Both plain and indented text must read back and rewrite to the same text, so no value is lost
  // or changed.
  for (const TXXmlWriteOptions& options : {TXXmlWriteOptions{}, indent}) {
    TXSample s;
    Fill(s);
    std::string text = XmlObjectText(s, options);
    TXSample back;
    ASSERT_TRUE(ReadXmlObject(back, text)) << errors::LastText();
    EXPECT_EQ(XmlObjectText(back, options), text);
    EXPECT_EQ(back.m_caption, s.m_caption);
    EXPECT_EQ(back.m_big, s.m_big);
    EXPECT_EQ(back.m_entries->Count(), 1);
    EXPECT_EQ(back.m_items->Item(0).DisplayName(), "one");
  }
}

// Control characters cannot stand raw in XML: they are written as references
// and come back as they were, in values and in attributes (where a reader
// would turn a raw tab or line break into a space).
TEST_F(XmlFormat, ControlCharactersAreWrittenAsReferencesAndReadBack) {
  TXSample s;
  // The caption mixes control characters that must be escaped with CR, LF and tab, which stay raw
  // in values.
  s.m_caption = std::string("bell\x07 escape\x1B\r\n\ttab \x7F");
  auto* item = static_cast<TXSampleItem*>(s.m_items->Add());
  item->SetName("two\r\nlines\tand\x01");
  const std::string text = XmlObjectText(s);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  EXPECT_NE(text.find("bell&#x7; escape&#x1B;\r\n\ttab"), std::string::npos) << text;
  // In an attribute, CR, LF and tab are escaped too.
  EXPECT_NE(text.find("name=\"two&#xD;&#xA;lines&#x9;and&#x1;\""), std::string::npos) << text;
  TXSample back;
  ASSERT_TRUE(ReadXmlObject(back, text)) << errors::LastText();
  EXPECT_EQ(back.m_caption, s.m_caption);
  EXPECT_EQ(back.m_items->Item(0).DisplayName(), item->DisplayName());
}

TEST_F(XmlFormat, ReadingRules) {
  TXSample s;
  s.m_mode = smSecond;
  s.m_items->Add();
  // Unparsable numbers become 0, unknown enum names leave the value as it was, and elements with
  // the wrong tag or name are skipped without stopping the read.
  ASSERT_TRUE(ReadXmlObject(s,
                            "<?xml version=\"1.0\"?><objects><o>"
                            "<p name=\"Count\">abc</p>"            // not a number: 0
                            "<p name=\"Ratio\">1,5</p>"            // not a number either: 0
                            "<p name=\"Mode\">smFourth</p>"        // unknown name: unchanged
                            "<p name=\"Caption\">after</p>"        // and the next child is read
                            "<p name=\"Unknown\">1</p><q name=\"Caption\">no</q><!-- c -->"
                            "<p name=\"Tag\">0</p><p name=\"LgID\">0</p>"
                            "<p name=\"Styles\">[ ssBold , ssUnderline ]</p>"
                            "<p name=\"Font\">ignored</p>"         // an object property needs "o"
                            "<o name=\"Count\"><p name=\"Size\">1</p></o>"
                            "<o name=\"Items\"></o>"               // no items: the collection is emptied
                            "</o></objects>"));
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.m_ratio, 0.0);
  EXPECT_EQ(s.m_mode, smSecond);
  EXPECT_EQ(s.m_caption, "after");
  EXPECT_EQ(s.m_styles, (1u << ssBold) | (1u << ssUnderline));
  // The item added before the read is removed by the empty Items element.
  EXPECT_EQ(s.m_items->Count(), 0);

  TXSample untouched;
  untouched.SetCount(5);
  // An empty input succeeds and leaves Count at 5.
  EXPECT_TRUE(ReadXmlObject(untouched, std::string_view()));  // empty input: success, no change
  EXPECT_EQ(untouched.Count(), 5);
}

TEST_F(XmlFormat, ObjectListEntriesAreAppendedAndMadeByClassName) {
  const char* text =
      "<objects><o><o name=\"Entries\">"
      "<i type=\"TXSampleEntry\"><p name=\"Key\">b</p></i>"
      "<i type=\"TXNoSuchClass\"><p name=\"Key\">x</p></i>"
      "<i type=\"TXSampleEntry\"><p name=\"Key\">a</p></i>"
      "</o></o></objects>";
  TXSample s;
  ASSERT_TRUE(ReadXmlObject(s, text));
  ASSERT_TRUE(ReadXmlObject(s, text));
  // Entries are appended rather than replaced, and the entry of the unknown class is skipped: two
  // entries per read, four in all.
  ASSERT_EQ(s.m_entries->Count(), 4);  // read twice: every entry twice
  EXPECT_EQ(s.m_entries->ItemAs<TXSampleEntry>(1)->m_key, "a");
}

TEST_F(XmlFormat, BadInputFailsWithReadError) {
  std::string deep = "<objects><o><o name=\"Entries\">";
  // Each of the 200 levels opens an i and an o element, which goes past the reader's depth limit.
  for (int i = 0; i < 200; ++i) deep += "<i type=\"TXSample\"><o name=\"Entries\">";
  for (int i = 0; i < 200; ++i) deep += "</o></i>";
  deep += "</o></o></objects>";
  const std::string cases[] = {
      "<objects><o><p name=\"Count\">1</p>",          // truncated
      std::string("\x00\x01\xFF\xFE garbage", 12),    // binary
      "<other><o/></other>",                           // another root
      "<objects></objects>",                           // no object
      "<objects><o><p name=\"Count\">1</q></o></objects>",
      deep,                                            // nested beyond the depth limit
  };
  for (const std::string& text : cases) {
    errors::Clear();
    TXSample s;
    EXPECT_FALSE(ReadXmlObject(s, text)) << text.substr(0, 40);
    EXPECT_EQ(errors::LastCode(), ecRead) << text.substr(0, 40);
  }
}

TEST_F(XmlFormat, WritesDefaultsWhenAsked) {
  TXSample s;
  TXXmlWriteOptions options;
  options.writeDefaults = true;
  std::string text = XmlObjectText(s, options);
  // With writeDefaults set, default values are written too: LgID and Count appear as 0.
  EXPECT_NE(text.find("<p name=\"LgID\">0</p><p name=\"Count\">0</p>"), std::string::npos);
  // The text written for the default colour kNoColor.
  EXPECT_NE(text.find("<p name=\"Color\">536870911</p>"), std::string::npos);
}

}  // namespace
}  // namespace kelo::test
