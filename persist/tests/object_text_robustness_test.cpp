// The readers against damaged and oversized input: every mutation of a valid
// text either reads or fails with ecRead; none crashes or hangs.

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "persist/form_text.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/xml_object_format.h"
#include "sample_classes.h"

namespace kelo::test {
namespace {

class ObjectTextRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterSampleClasses(ClassRegistry());
  }

  // One holder with a string, a double, a set, lines, an item, an entry and binary bytes, written
  // in either format so that mutations reach each value's parser.
  static std::string SampleText(bool form) {
    TXSampleHolder h;
    TXSample& s = *h.m_sample;
    s.SetCount(3);
    s.m_caption = "it's";
    s.m_ratio = 0.25;
    s.m_styles = 5;
    s.m_lines->SetLines({"x", "y"});
    static_cast<TXSampleItem*>(s.m_items->Add())->m_value = 2;
    auto e = std::make_unique<TXSampleEntry>();
    e->m_key = "k";
    s.m_entries->Add(std::move(e));
    h.m_blob->m_data = {1, 2, 3};
    return form ? FormText(h) : XmlObjectText(h);
  }

  static void ReadOrFail(const std::string& text) {
    errors::Clear();
    TXSampleHolder target;
    // ReadRootText takes either format. A false result must come with ecRead and no other code.
    bool ok = ReadRootText(text, target);
    if (!ok) {
      EXPECT_EQ(errors::LastCode(), ecRead) << text;
    }
    errors::Clear();
    // The result is ignored: only a crash or a hang would fail this step.
    TextToObject(text);  // the wrapper path with its class-name search
  }
};

TEST_F(ObjectTextRobustness, EveryTruncationAndByteChangeReadsOrFailsCleanly) {
  for (bool form : {false, true}) {
    const std::string text = SampleText(form);
    for (size_t i = 0; i < text.size(); ++i) {
      // Every prefix of the text is read.
      ReadOrFail(text.substr(0, i));
      // Each byte is replaced in turn by NUL, a delimiter of either grammar, or 0xFF.
      for (char c : {'\0', '\'', '<', '>', '=', '"', '#', '{', '\xFF'}) {
        std::string changed = text;
        changed[i] = c;
        ReadOrFail(changed);
      }
      std::string doubled = text;
      // Repeats eight bytes at each offset, doubling tokens and delimiters.
      doubled.insert(i, text.substr(i, 8));
      ReadOrFail(doubled);
    }
  }
}

TEST_F(ObjectTextRobustness, LargeValuesRoundTrip) {
  TXSampleHolder h;
  // A caption of about four million characters that ends in CR LF and quotes, so the escapes
  // follow a very long run.
  h.m_sample->m_caption.assign(4 << 20, 'a');
  h.m_sample->m_caption += "\r\n'end'";
  h.m_blob->m_data.assign(1 << 20, 0x5A);
  for (bool form : {false, true}) {
    std::string text = form ? FormText(h) : XmlObjectText(h);
    TXSampleHolder back;
    ASSERT_TRUE(form ? ReadFormText(text, back) : ReadXmlObject(back, text));
    EXPECT_EQ(back.m_sample->m_caption, h.m_sample->m_caption);
    if (form) {
      EXPECT_EQ(back.m_blob->m_data, h.m_blob->m_data);  // binary properties are form text only
    }
  }
}

}  // namespace
}  // namespace kelo::test
