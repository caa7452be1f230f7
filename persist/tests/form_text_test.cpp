/*
 * Tests the form text writer and reader. FormText turns a holder and its nested objects into an
 * indented block of name = value lines ending in CRLF. ReadFormText parses such text back into an
 * existing object. The tests pin the exact written grammar and require that writing what was read
 * gives the same text. They also separate input that is skipped line by line from input that fails
 * the whole read with ecRead and changes nothing. FormTextClassName looks only at the header line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "persist/component.h"
#include "persist/form_text.h"
#include "persist/persist_classes.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

class FormTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
    // Clears the error state so that LastCode, LastText and LastDetail report only what this
    // test's own calls set.
    errors::Clear();
  }

  // A holder whose sample has every kind of value away from its default.
  static void Fill(TXSampleHolder& h) {
    // Every field is set away from its default so that each kind of value appears in the written
    // text.
    TXSample& s = *h.m_sample;
    s.SetLgID(1031);
    s.SetCount(-7);
    // Written back as the name clWhite rather than as a number, as WritesTheGrammar expects.
    s.m_color = 0xFFFFFF;
    s.m_big = -9000000000LL;
    s.m_ratio = 0.5;
    // Holds a quote, a CR LF pair and non-ASCII bytes. The writer must escape each one: the quote
    // is doubled, and the others leave the quoted run as #codes.
    s.m_caption = "it's\r\nw\xC3\xA9ird";
    s.m_mode = smThird;
    s.m_enabled = false;
    s.m_styles = (1u << ssBold) | (1u << ssUnderline);
    s.m_font->m_size = 12;
    s.m_lines->SetLines({"a", "'b'"});
    auto* item = static_cast<TXSampleItem*>(s.m_items->Add());
    item->SetName("one");
    item->m_value = 1;
    // A second item left at its defaults, written as an empty item ... end block.
    s.m_items->Add();
    // Only the handler name is written. Reading it back needs a method of that name published on
    // the owner.
    s.m_onClick = TXEvent{"HandleClick", [](TXPersistent&) {}};
    // Forty bytes fill one line of 32 bytes (64 hex digits) and a second line of 8. The leading
    // 0x0A shows that digits are upper case and zero-padded.
    h.m_blob->m_data.assign(40, 0xAB);
    h.m_blob->m_data[0] = 0x0A;
    h.SetTag(4);
    h.SetDesignPosition(10, -20);
  }
};

TEST_F(FormTextTest, WritesTheGrammar) {
  TXSampleHolder h;
  h.SetName("Holder");
  Fill(h);
  // Nested properties are flattened into dotted paths such as Sample.Font.Size. Lists use ( ),
  // collections use < > around item/end blocks, and binary data uses { }. A double is written with
  // eighteen decimals, so 0.5 becomes 0.500000000000000000.
  EXPECT_EQ(FormText(h),
            "object Holder: TXSampleHolder\r\n"
            "  Tag = 4\r\n"
            "  Sample.LgID = 1031\r\n"
            "  Sample.Count = -7\r\n"
            "  Sample.Color = clWhite\r\n"
            "  Sample.Big = -9000000000\r\n"
            "  Sample.Ratio = 0.500000000000000000\r\n"
            "  Sample.Caption = 'it''s'#13#10'w'#233'ird'\r\n"
            "  Sample.Mode = smThird\r\n"
            "  Sample.Enabled = False\r\n"
            "  Sample.Styles = [ssBold, ssUnderline]\r\n"
            "  Sample.Font.Size = 12\r\n"
            "  Sample.Lines.Strings = (\r\n"
            "    'a'\r\n"
            "    '''b''')\r\n"
            "  Sample.Items = <\r\n"
            "    item\r\n"
            "      Name = 'one'\r\n"
            "      Value = 1\r\n"
            "    end\r\n"
            "    item\r\n"
            "    end>\r\n"
            "  Sample.OnClick = HandleClick\r\n"
            "  Blob.Data = {\r\n"
            "    0AABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB\r\n"
            "    ABABABABABABABAB}\r\n"
            "  Left = 10\r\n"
            "  Top = -20\r\n"
            "end\r\n");
}

TEST_F(FormTextTest, RoundTripsEveryValueKindExactly) {
  TXComponent owner;
  // The reader resolves OnClick = HandleClick by name against the owner's published methods, so
  // both owners publish it.
  owner.PublishMethod("HandleClick", [](TXPersistent&) {});
  TXSampleHolder& h = static_cast<TXSampleHolder&>(owner.InsertComponent(std::make_unique<TXSampleHolder>()));
  Fill(h);
  auto child = std::make_unique<TXSampleHolder>();
  child->SetName("Inner");
  child->m_sample->SetCount(3);
  // The child is written as a nested object block inside the holder's text. Reading that block
  // makes a new component named Inner under back.
  h.InsertComponent(std::move(child));
  std::string text = FormText(h);

  TXComponent owner2;
  owner2.PublishMethod("HandleClick", [](TXPersistent&) {});
  TXSampleHolder& back = static_cast<TXSampleHolder&>(owner2.InsertComponent(std::make_unique<TXSampleHolder>()));
  ASSERT_TRUE(ReadFormText(text, back)) << errors::LastText();
  // Writing what was read must give the same text byte for byte, which checks every value kind
  // from Fill at once.
  EXPECT_EQ(FormText(back), text);
  EXPECT_EQ(back.m_sample->m_caption, h.m_sample->m_caption);
  EXPECT_TRUE(back.m_sample->m_onClick);
  ASSERT_EQ(back.Components().size(), 1u);  // the child block made its component
  EXPECT_EQ(back.Components()[0]->Name(), "Inner");
}

TEST_F(FormTextTest, StringAndFloatEdgeCases) {
  struct Case {
    std::string value;
    std::string written;
  } cases[] = {{"a\r\nb", "'a'#13#10'b'"}, {"'", "''''"}, {"", ""}, {"\x7F~", "#127'~'"}};
  for (const Case& c : cases) {
    TXSampleHolder h;
    h.m_sample->m_caption = c.value;
    std::string text = FormText(h);
    if (!c.written.empty()) {
      EXPECT_NE(text.find("Sample.Caption = " + c.written + "\r\n"), std::string::npos) << text;
    }
    TXSampleHolder back;
    ASSERT_TRUE(ReadFormText(text, back));
    EXPECT_EQ(back.m_sample->m_caption, c.value);
  }
  // Each double must come back exactly equal, including 0.1 and 1e300, which have no short exact
  // decimal form.
  for (double v : {0.5, 2.5, 0.1, 1e-10, 1e300, -123456.789}) {
    TXSampleHolder h;
    h.m_sample->m_ratio = v;
    TXSampleHolder back;
    ASSERT_TRUE(ReadFormText(FormText(h), back));
    EXPECT_EQ(back.m_sample->m_ratio, v);
  }
}

TEST_F(FormTextTest, ReaderAcceptsTheWholeGrammar) {
  TXSampleHolder h;
  h.SetName("Kept");
  // The header may begin with inherited and name another object and class; both are ignored. Bare
  // LF line ends are accepted, as is a final end with no line break.
  ASSERT_TRUE(ReadFormText("inherited Other: TXSomethingElse\n"  // another class and name: read anyway
                           "  Sample.Count = $FF\n"
                           "  Sample.Color = clNone\n"
                           "  Sample.Ratio = 1.5E2\n"
                           "  Sample.Big = -$10\n"
                           "  Sample.Caption = 'lo' +\r\n    'ng'#$41#55357#56832\n"
                           "  Sample.Styles = []\n"
                           "  Sample.Enabled = true\n"
                           "  Sample.Font = nil\n"
                           "end",
                           h));
  // The object's own name is kept, not the one in the header.
  EXPECT_EQ(h.Name(), "Kept");
  // A $ prefix marks hex, so $FF reads as 255 and -$10 as -16, while 1.5E2 reads as 150.
  EXPECT_EQ(h.m_sample->Count(), 255);
  EXPECT_EQ(h.m_sample->m_color, kNoColor);
  EXPECT_EQ(h.m_sample->m_ratio, 150.0);
  EXPECT_EQ(h.m_sample->m_big, -16);
  // 'lo' + 'ng' joins across a line break. #$41 is a hex character code giving A, and the two
  // decimal codes together become one four-byte UTF-8 sequence.
  EXPECT_EQ(h.m_sample->m_caption, "longA\xF0\x9F\x98\x80");
  EXPECT_TRUE(h.m_sample->m_enabled);
}

TEST_F(FormTextTest, LinesThatCannotBeAppliedAreSkipped) {
  TXSampleHolder h;
  auto* keep = static_cast<TXSampleItem*>(h.m_sample->m_items->Add());
  keep->SetName("kept");
  // Each bad line is skipped and the read still succeeds. The Caption line after them is still
  // applied.
  ASSERT_TRUE(ReadFormText("object TXSampleHolder\r\n"
                           "  Sample.NoSuchProperty = 1\r\n"
                           "  Sample.Count = 'text'\r\n"        // value of the wrong kind
                           "  Sample.Mode = smFourth\r\n"       // unknown identifier
                           "  Sample.Ratio = 99999999999999999999999\r\n"
                           "  Sample.Count.Deeper = 1\r\n"      // not an object
                           "  Sample.OnClick = NoHandler\r\n"   // no method of that name
                           "  Sample.Items = <>\r\n"            // leaves the items in place
                           "  Sample.Caption = 'read'\r\n"
                           "  Blob.Unknown = {00}\r\n"
                           "end\r\n",
                           h));
  EXPECT_EQ(h.m_sample->m_caption, "read");
  // Count stays at its default of 0, because 'text' is a string given for an integer property.
  EXPECT_EQ(h.m_sample->Count(), 0);
  EXPECT_EQ(h.m_sample->m_mode, smFirst);
  EXPECT_FALSE(h.m_sample->m_onClick);
  // An empty <> removes nothing: the item added before the read is still there.
  ASSERT_EQ(h.m_sample->m_items->Count(), 1);
  EXPECT_EQ(h.m_sample->m_items->Item(0).DisplayName(), "kept");
}

TEST_F(FormTextTest, GrammarErrorsFailWithoutChange) {
  // Each text breaks the grammar once, so the read must return false with ecRead.
  const char* cases[] = {
      "",
      "thing TXSampleHolder\r\nend",
      "object TXSampleHolder\r\n  Sample.Count = 1\r\n",             // no end
      "object TXSampleHolder\r\n  Sample.Caption = 'open\r\nend",    // unterminated string
      "object TXSampleHolder\r\n  Sample.Items = < item end\r\nend",  // no ">"
      "object TXSampleHolder\r\n  Blob.Data = {0A1}\r\nend",          // odd digits
      "object TXSampleHolder\r\n  Sample.Count 1\r\nend",             // no "="
      "object TXSampleHolder\r\nend\r\ntrailing",
  };
  for (const char* text : cases) {
    errors::Clear();
    TXSampleHolder h;
    h.m_sample->SetCount(9);
    EXPECT_FALSE(ReadFormText(text, h)) << text;
    EXPECT_EQ(errors::LastCode(), ecRead) << text;
    // Count keeps the 9 set before the read, even in the case that sets Sample.Count = 1 and then
    // lacks end. Nothing is applied when the read fails.
    EXPECT_EQ(h.m_sample->Count(), 9);
  }
  std::string deep = "object TXSampleHolder\r\n";
  // A hundred and one nested object headers with no end lines; the read must return false.
  for (int i = 0; i < 100; ++i) deep += "object TXSampleHolder\r\n";
  EXPECT_FALSE(ReadFormText(deep, *std::make_unique<TXSampleHolder>()));
}

// Binary data in every layout a writer may give it: pairs split by line
// breaks and blanks, upper and lower case; a bad character or a missing brace
// anywhere in a long run fails at its own offset.
TEST_F(FormTextTest, BinaryDataInAnyLayout) {
  const std::string head = "object TXSampleHolder\r\n  Blob.Data = {";
  // In the third good case, the line break, blanks and tab fall inside and between pairs. Yet 0 A
  // still gives 0x0A, and B c gives 0xBC.
  struct {
    std::string body;
    std::vector<uint8_t> bytes;
  } good[] = {
      {"}", {}},
      {"0aFf}", {0x0A, 0xFF}},
      {"0\r\n  A B\tc }", {0x0A, 0xBC}},
      {"\r\n    0102\r\n    0304}", {1, 2, 3, 4}},
  };
  for (const auto& c : good) {
    TXSampleHolder h;
    ASSERT_TRUE(ReadFormText(head + c.body + "\r\nend", h)) << c.body << errors::LastText();
    EXPECT_EQ(h.m_blob->m_data, c.bytes) << c.body;
  }
  // The error detail is the index of the offending character in the body plus one. G sits at index
  // 4000 and gives 4001. With 4001 digits, the brace at index 4001 gives 4002. Without a brace,
  // the text runs on into CR LF and then e, a hex digit, so n at index 4003 gives 4004.
  const std::string run(4000, 'A');
  struct {
    std::string body;
    size_t offset;  // of the error, from the start of the body
  } bad[] = {
      {run + "G" + run + "}", run.size() + 1},
      {run + "A}", run.size() + 2},
      {"A" + run + "}", run.size() + 2},
      {run, run.size() + 4},      // no brace: the "n" of "end" is the first non-digit
      {run + "A", run.size() + 5},
  };
  for (const auto& c : bad) {
    errors::Clear();
    TXSampleHolder h;
    EXPECT_FALSE(ReadFormText(head + c.body + "\r\nend", h));
    EXPECT_EQ(errors::LastCode(), ecRead);
    EXPECT_EQ(static_cast<size_t>(errors::LastDetail()), head.size() + c.offset) << errors::LastText();
    // A failed read leaves the data empty.
    EXPECT_TRUE(h.m_blob->m_data.empty());
  }
}

TEST_F(FormTextTest, ClassNameOfTheFirstLine) {
  // The class is the identifier after the colon, or the single word after object. Text without an
  // object header gives an empty string.
  EXPECT_EQ(FormTextClassName("object Name: TXFoo\r\n  A = 1\r\nend\r\n"), "TXFoo");
  EXPECT_EQ(FormTextClassName("object TXBar\r\n"), "TXBar");
  EXPECT_EQ(FormTextClassName("<objects/>"), "");
}

}  // namespace
}  // namespace kelo::test
