/*
 * Checks how the calendar colour set is saved and loaded. Before each test the fixture registers
 * the persisted and calendar-colour classes and clears the error record. Each test then builds a
 * fresh TXCalendarColors and checks one thing: the property order, the defaults, the text it
 * writes, saved and reopened files, or input that must be rejected. Files are written to a
 * temporary folder the fixture owns, and the expected default file is read from the test data
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/stream.h"
#include "imaging/calendar_colors.h"
#include "persist/object_text.h"
#include "persist/persist_classes.h"
#include "persist/zlib_codec.h"
#include "testing/temp_folder.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

class CalendarColors : public ::testing::Test {
 protected:
  // Registration runs before every test so that loading by class name works whatever order the
  // tests run in.
  void SetUp() override {
    RegisterPersistClasses(ClassRegistry());
    RegisterCalendarColorClasses(ClassRegistry());
    // Clearing the error record keeps LastCode and LastText from showing an error left by an
    // earlier test.
    errors::Clear();
  }
  // Joins the name to the temporary folder, so every file a test writes stays inside it.
  std::string Path(const char* name) const { return m_temp / name; }

  static std::string Fixture() {
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a missing fixture gives an empty string and a failed comparison.
    EXPECT_TRUE(ReadFile(std::string(KELO_TEST_DATA_DIR) + "/default_colors.dcl", bytes));
    return std::string(bytes.begin(), bytes.end());
  }

  test_support::TXTempFolder m_temp{"kelo_colors"};
  // A reference into m_temp; it is declared after m_temp, so it binds to a folder that is already
  // built.
  const fs::path& m_dir = m_temp.Path();
};

TEST_F(CalendarColors, ElevenColoursInTheirStoredOrder) {
  std::vector<std::string> names;
  // The class's property list must come back in exactly this order.
  for (const TXPropInfo* p : TXCalendarColors::StaticClass().Properties()) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"BgColor", "SaturdayBgColor", "SundayBgColor", "HolidayBgColor",
                                             "DayColor", "SaturdayColor", "SundayColor", "HolidayColor", "TodayColor",
                                             "DayShadowColor", "GridColor"}));
  TXCalendarColors c;
  EXPECT_TRUE(c.IsEmpty());
  c.SetDefaults();
  EXPECT_FALSE(c.IsEmpty());
  EXPECT_EQ(c.Color(TXCalendarColors::ciSundayBg), 8386);
  // Clear sets every colour back to not set, and a colour that is not set reads back as kNoColor.
  c.Clear();
  EXPECT_EQ(c.Color(TXCalendarColors::ciGrid), kNoColor);
}

TEST_F(CalendarColors, TheCarriedDefaultFileIsByteForByteTheFixture) {
  std::string file = DefaultColorsFile();
  EXPECT_EQ(file.size(), 524u);
  EXPECT_EQ(file, Fixture());

  TXCalendarColors read;
  ASSERT_TRUE(LoadCalendarColorsText(file, read)) << errors::LastText();
  TXCalendarColors defaults;
  defaults.SetDefaults();
  EXPECT_EQ(read, defaults);
}

TEST_F(CalendarColors, OnlyColoursThatAreSetAreWritten) {
  TXCalendarColors c;
  c.SetColor(TXCalendarColors::ciBg, 3355443);
  // Only BgColor is written; colours that are not set are left out of both the XML form and the
  // form text.
  EXPECT_EQ(CalendarColorsFileText(c),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<objects><o name=\"\"><p name=\"ObjClassName\">TXCalendarColors</p><o name=\"Obj\">"
            "<p name=\"BgColor\">3355443</p></o></o></objects>\r\n");
  EXPECT_EQ(ObjectToText(c, true),
            "object TXObjectComponent\r\n"
            "  ObjClassName = 'TXCalendarColors'\r\n"
            "  Obj.BgColor = 3355443\r\n"
            "end\r\n");
}

TEST_F(CalendarColors, SaveAndReopenEveryForm) {
  TXCalendarColors c;
  c.SetDefaults();
  c.SetColor(TXCalendarColors::ciToday, 0x123456);
  ASSERT_TRUE(SaveCalendarColorsFile(Path("a.dcl"), c));
  TXCalendarColors back;
  ASSERT_TRUE(LoadCalendarColorsFile(Path("a.dcl"), back));
  EXPECT_EQ(back, c);

  // Form text and a deflated file read the same way.
  std::string form = ObjectToText(c, true);
  ASSERT_TRUE(WriteObjectTextFile(Path("b.dcl"), form, true));
  TXCalendarColors fromForm;
  ASSERT_TRUE(LoadCalendarColorsFile(Path("b.dcl"), fromForm));
  EXPECT_EQ(fromForm, c);
}

TEST_F(CalendarColors, AFileWithSomeColoursLeavesTheOthersNotSet) {
  TXCalendarColors c;
  c.SetDefaults();
  ASSERT_TRUE(LoadCalendarColorsText(
      "object TXObjectComponent\r\n  ObjClassName = 'TXCalendarColors'\r\n  Obj.GridColor = clWhite\r\nend\r\n", c));
  EXPECT_EQ(c.Color(TXCalendarColors::ciGrid), 0xFFFFFF);
  // Loading replaces the defaults set before it; it does not merge with them, so BgColor is no
  // longer set.
  EXPECT_EQ(c.Color(TXCalendarColors::ciBg), kNoColor);
  EXPECT_TRUE(c.IsEmpty());
}

TEST_F(CalendarColors, UnreadableFilesAndOtherClassesChangeNothing) {
  TXCalendarColors c;
  c.SetDefaults();
  TXCalendarColors before;
  before.Assign(c);
  // Each case must fail with ecRead and leave c equal to before, so a failed load changes nothing.
  const std::string cases[] = {
      "<objects><o name=\"\"><p name=\"ObjClassName\">TXStringList</p></o></objects>",  // another class
      "<objects><o name=\"\"><p name=\"ObjClassName\">TXCalendarColors</p>",            // truncated
      "\x78\x9C garbage",
  };
  for (const std::string& text : cases) {
    errors::Clear();
    EXPECT_FALSE(LoadCalendarColorsText(text, c)) << text;
    EXPECT_EQ(errors::LastCode(), ecRead);
    EXPECT_EQ(c, before);
  }
  // A missing file also leaves the colours as they were.
  EXPECT_FALSE(LoadCalendarColorsFile(Path("missing.dcl"), c));
  EXPECT_EQ(c, before);
}

}  // namespace
}  // namespace kelo
