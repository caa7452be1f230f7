#include "core/rtf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelo {
namespace {

constexpr const char* kSample =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red41\\green92\\blue163;}\r\n"
    "{\\*\\generator Writer;}\\pard\\sa120\\cf1\\b\\fs28 Title\\cf0\\b0\\fs18\\par\r\n"
    "Caf\\'e9 \\ldblquote quoted\\rdblquote\\tab \\{x\\}\\par\n"
    "\\pard\\fi-200\\li400\\uc1\\u8364?\\bullet  end}";

TEST(RtfText, KeepsTheTextAndDropsTheMarkup) {
  EXPECT_EQ(RtfToText(kSample), "Title\nCaf\u00e9 \u201Cquoted\u201D\t{x}\n\u20AC\u2022 end");
  EXPECT_EQ(RtfToText("plain text"), "plain text");
  EXPECT_EQ(RtfToText("{\\rtf1 unclosed \\"), "unclosed ");
  // Fallback characters after \u are dropped by the count \uc gives; \uc0 drops none.
  EXPECT_EQ(RtfToText("{\\rtf1\\uc2\\u233 ab c\\uc0\\u233 d}"), "\u00e9 c\u00e9d");
  // A huge number neither overflows nor disturbs the text around it.
  EXPECT_EQ(RtfToText("{\\rtf1 a\\fs99999999999999999999 b\\par}"), "ab\n");
}

TEST(RtfText, HtmlKeepsFormatsAndParagraphs) {
  const std::string html = RtfToHtml(kSample);
  // The colour table's entry 1, bold, 14 points; then the text's own colour.
  EXPECT_NE(html.find("<p style=\"margin-top:0px;margin-bottom:8px;margin-left:0px;text-indent:0px\">"
                      "<span style=\"font-size:14pt;font-weight:bold;color:#295ca3\">Title</span></p>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<span style=\"font-size:9pt\">Caf\u00e9 \u201Cquoted\u201D</span>"), std::string::npos) << html;
  // Braces are text; the last paragraph has no \par and still ends; \pard took the spacing away.
  EXPECT_NE(html.find(">{x}</span></p>"), std::string::npos) << html;
  EXPECT_NE(html.find("\u20AC\u2022 end</span></p>"), std::string::npos) << html;
  EXPECT_EQ(html.find("Arial"), std::string::npos);
  EXPECT_EQ(html.find("Writer"), std::string::npos);
}

TEST(RtfText, HtmlEscapesTheText) {
  // Markup in the document is text, in RTF and in plain text alike.
  for (const char* doc : {"{\\rtf1 <b>&\"x\"</b>}", "<b>&\"x\"</b>"}) {
    const std::string html = RtfToHtml(doc);
    EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  }
  // Plain text keeps its lines as paragraphs.
  const std::string lines = RtfToHtml("one\r\ntwo");
  EXPECT_NE(lines.find(">one</span></p>"), std::string::npos) << lines;
  EXPECT_NE(lines.find(">two</span></p>"), std::string::npos) << lines;
}

}  // namespace
}  // namespace kelo
