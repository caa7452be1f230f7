/*
 * Tests TXRegistryFile, a store of keys and typed named values kept in a text file. Values written
 * by one instance are read back through a fresh one on the same path. Key and value names match
 * regardless of case or a trailing backslash. Reads of missing values return the default given,
 * and damaged lines of the file are skipped rather than failing the load.
 */
#include "core/registry_file.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelo {
namespace {

struct RegistryFixture : ::testing::Test {
  test_support::TXTempFolder temp{"kelo_registry_test"};
  const std::filesystem::path& dir = temp.Path();
  // The sub folder does not exist yet; the first Write must succeed anyway, so it creates it.
  std::string path = temp / "sub/registry.reg";
};

TEST_F(RegistryFixture, ValuesSurviveAFreshReaderAndCompareWithoutCase) {
  TXRegistryFile reg(path);
  ASSERT_TRUE(reg.Write("Software\\Norvane\\Kelo\\", "LgID", TXRegValue::DWord(9)));
  ASSERT_TRUE(reg.Write("Software\\Norvane\\Kelo", "DataFolder", TXRegValue::String("/a \"quoted\" \\ path\n")));
  ASSERT_TRUE(reg.Write("Software\\Norvane\\Kelo", "When", TXRegValue::Double(46368.125)));
  // The same key and value in lower case replace the DWord 9, as the later read of 1031 shows.
  ASSERT_TRUE(reg.Write("software\\norvane\\kelo", "lgid", TXRegValue::DWord(1031)));

  TXRegistryFile again(path);
  EXPECT_EQ(again.ReadInteger("SOFTWARE\\Norvane\\Kelo", "LGID"), 1031);
  EXPECT_EQ(again.ReadString("Software\\Norvane\\Kelo", "DataFolder"), "/a \"quoted\" \\ path\n");
  EXPECT_DOUBLE_EQ(again.ReadDouble("Software\\Norvane\\Kelo", "When"), 46368.125);
  EXPECT_EQ(again.ReadInteger("Software\\Norvane\\Kelo", "Missing", -5), -5);
  EXPECT_TRUE(again.KeyExists("Software\\Norvane"));
  EXPECT_FALSE(again.Write("Software\\X", "y", TXRegValue::DWord(1), 0x80000002));
}

TEST_F(RegistryFixture, DeleteKeyTakesSubKeysAndDeleteValueOnlyItsValue) {
  TXRegistryFile reg(path);
  reg.Write("Software\\Norvane\\Kelo", "A", TXRegValue::DWord(1));
  reg.Write("Software\\Norvane\\Kelo", "B", TXRegValue::DWord(2));
  reg.CreateKey("Software\\Norvane\\Kelo\\Sub");
  reg.CreateKey("Software\\Norvane\\KeloOther");
  // Value names match without case, so "a" removes A.
  reg.DeleteValue("Software\\Norvane\\Kelo", "a");
  EXPECT_FALSE(reg.Read("Software\\Norvane\\Kelo", "A"));
  EXPECT_TRUE(reg.Read("Software\\Norvane\\Kelo", "B"));
  // KeloOther shares the key's name as a prefix yet survives, so only the key itself and the keys
  // below its backslash go.
  reg.DeleteKey("Software\\Norvane\\Kelo");
  EXPECT_FALSE(reg.KeyExists("Software\\Norvane\\Kelo"));
  EXPECT_FALSE(reg.KeyExists("Software\\Norvane\\Kelo\\Sub"));
  EXPECT_TRUE(reg.KeyExists("Software\\Norvane\\KeloOther"));
}

TEST_F(RegistryFixture, EnumeratesTheValuesAndKeysBelowAKey) {
  TXRegistryFile reg(path);
  reg.Write("Software\\Norvane\\Kelo", "B", TXRegValue::DWord(2));
  reg.Write("Software\\Norvane\\Kelo", "A", TXRegValue::String("a"));
  reg.CreateKey("Software\\Norvane\\Kelo\\Sub\\Deeper");
  reg.CreateKey("Software\\Norvane\\KeloOther");
  auto values = reg.ReadValues("software\\norvane\\kelo\\");
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2u);
  // Values come back in the order they were written, B before A.
  EXPECT_EQ((*values)[0].first, "B");
  EXPECT_EQ((*values)[1].second, TXRegValue::String("a"));
  EXPECT_FALSE(reg.ReadValues("Software\\Norvane"));  // no entry of its own
  // SubKeys lists the full paths of keys that have entries, at any depth, so Kelo\Sub, never
  // created on its own, is absent.
  EXPECT_EQ(reg.SubKeys("Software\\Norvane\\Kelo"), std::vector<std::string>{"Software\\Norvane\\Kelo\\Sub\\Deeper"});
  EXPECT_EQ(reg.SubKeys("Software\\Norvane").size(), 3u);  // Kelo, its sub-key and KeloOther
  EXPECT_TRUE(reg.SubKeys("Software\\Missing").empty());
}

TEST_F(RegistryFixture, DamagedLinesAreSkipped) {
  // std::ofstream does not create folders, so the folder is made first. The text holds a value
  // line before any key line, a key line in brackets, and lines with a bad hex number, an unclosed
  // quote and no quotes at all.
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(path) << "\"orphan\"=dword:1\n[HKEY_CURRENT_USER\\K]\n\"Good\"=dword:0000000a\n"
                         "\"Bad\"=dword:zz\n\"Open=\"x\n garbage\n\"Text\"=\"t\"\n";
  TXRegistryFile reg(path);
  // dword values are hexadecimal, so 0000000a reads as 10; the value line before the first key
  // belongs to no key and is dropped.
  EXPECT_EQ(reg.ReadInteger("K", "Good"), 10);
  EXPECT_FALSE(reg.Read("K", "Bad"));
  EXPECT_FALSE(reg.Read("K", "orphan"));
  EXPECT_EQ(reg.ReadString("K", "Text"), "t");
}

}  // namespace
}  // namespace kelo
