/*
 * Tests for the app wizard, each run against a scratch home whose XDG_DATA_HOME and registry file
 * lie below a temporary folder. Most tests start one wizard, change its import options or
 * settings, and let it go out of scope. They then start a second wizard on the same registry to
 * see what was stored. Demo mode, a language read from a registry key, and a settings file that
 * cannot be read are covered as well.
 */
#include "app/app_wizard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "persist/persist_classes.h"
#include "testing/scratch_home.h"

namespace kelo {
namespace {
namespace fs = std::filesystem;

// A wizard in a home of its own: <appdata> below a temporary folder.
struct WizardFixture : ::testing::Test {
  test_support::TXScratchHome home{"kelo_wizard"};
  const fs::path& root = home.Path();
  TXAPSystem system;
  std::unique_ptr<TXRegistryFile> registry;
  void SetUp() override {
    // The wizard's data folder is derived from this variable, so it is set before the system is
    // initialised and the wizard is started, keeping every file the test writes below root.
    home.Set("XDG_DATA_HOME", (root / "share").string());
    system.Initialize();
    registry = std::make_unique<TXRegistryFile>((root / "registry.reg").string());
    RegisterPersistClasses(ClassRegistry());
    RegisterSettingsClasses(ClassRegistry());
  }
  // Ends in a slash because DataFolder returns the folder with one, and SettingsFileName is
  // compared as this string plus the file name.
  std::string dataFolder() const { return (root / "share/Norvane/Desktop").string() + "/"; }
};

TEST_F(WizardFixture, FirstRunThenOptionsPersistAcrossStarts) {
  {
    TXAppWizard w(*registry);
    ASSERT_TRUE(w.Start({}));
    EXPECT_EQ(w.DataFolder(), dataFolder());
    EXPECT_EQ(w.SettingsFileName(), dataFolder() + "kelopub.ini");
    EXPECT_TRUE(w.FirstRun());
    // With no settings file yet, the ticks show the defaults: resizing to 1920 x 1280 and
    // optimised compression.
    EXPECT_EQ(w.OptionTicks().resize, TXImportOption::actResize1920x1280);
    EXPECT_EQ(w.OptionTicks().compress, TXImportOption::actOptimizedCompression);
    ASSERT_TRUE(w.RunOption(TXImportOption::actResizeNone));
    ASSERT_TRUE(w.RunOption(TXImportOption::actUncompressed));
  }
  TXAppWizard again(*registry);
  ASSERT_TRUE(again.Start({}));
  EXPECT_FALSE(again.FirstRun());
  EXPECT_EQ(again.OptionTicks().resize, TXImportOption::actResizeNone);
  EXPECT_EQ(again.OptionTicks().compress, TXImportOption::actUncompressed);
  // Ticking the do-not-resize option stores a width of 0 in the settings.
  EXPECT_EQ(again.Settings().Project().AutoResize().Width(), 0);
}

TEST_F(WizardFixture, AnUnusualStoredSizeShowsDoNotResizeButIsKept) {
  {
    TXAppWizard w(*registry);
    ASSERT_TRUE(w.Start({}));
    w.Settings().Project().AutoResize().SetSize(1600, 1200);
    ASSERT_TRUE(w.SaveSettings());
  }
  TXAppWizard again(*registry);
  ASSERT_TRUE(again.Start({}));
  // 1600 x 1200 matches no resize option, so no size is ticked, but the stored size is not
  // replaced.
  EXPECT_EQ(again.OptionTicks().resize, TXImportOption::actResizeNone);
  EXPECT_EQ(again.Settings().Project().AutoResize().Width(), 1600);
}

TEST_F(WizardFixture, LanguageComesFromTheRegistryWhenAKeyIsSetAndDemoModeDoesNotWriteIt) {
  registry->Write("Software\\Norvane\\KeloTest", "LgID", TXRegValue::DWord(1031));
  TXAppWizard w(*registry);
  // Set before Start, because Start reads LgID under "Software\\" followed by this key.
  w.m_regKey = "Norvane\\KeloTest";
  ASSERT_TRUE(w.Start({"/DEMO"}));
  EXPECT_TRUE(w.Demo());
  EXPECT_EQ(w.DataFolder(), dataFolder() + "demo/");
  EXPECT_EQ(w.Language(), 1031u);
  w.SetLanguage(1036);
  ASSERT_TRUE(w.SaveSettings());
  // In demo mode SaveSettings leaves the registry value as it was, so it still holds 1031 rather
  // than 1036.
  EXPECT_EQ(registry->ReadInteger("Software\\Norvane\\KeloTest", "LgID"), 1031);

  TXAppWizard normal(*registry);
  normal.m_regKey = "Norvane\\KeloTest";
  ASSERT_TRUE(normal.Start({}));
  normal.SetLanguage(1036);
  ASSERT_TRUE(normal.SaveSettings());
  EXPECT_EQ(registry->ReadInteger("Software\\Norvane\\KeloTest", "LgID"), 1036);
}

TEST_F(WizardFixture, EveryChangeOfTheSettingsIsSavedAtOnce) {
  {
    TXAppWizard w(*registry);
    ASSERT_TRUE(w.Start({}));
    w.Settings().SetLgID(1031);  // notifies by itself
    w.Settings().Project().AutoResize().SetSize(1600, 1200);
    // There is no SaveSettings call: notifying the change is enough to write the settings file at
    // once.
    w.Settings().Changed();
    ASSERT_TRUE(fs::exists(w.SettingsFileName()));
  }
  TXAppWizard again(*registry);
  ASSERT_TRUE(again.Start({}));
  EXPECT_EQ(again.Settings().LgID(), 1031u);
  EXPECT_EQ(again.Language(), 1031u);
  EXPECT_EQ(again.Settings().Project().AutoResize().Width(), 1600);
}

TEST_F(WizardFixture, UnreadableSettingsFileLeavesTheDefaults) {
  fs::create_directories(dataFolder());
  // The file exists but holds no settings, so Start still succeeds and FirstRun is false, while
  // the values stay at their defaults (LgID 9, width 1920).
  std::ofstream(dataFolder() + "kelopub.ini") << "\x01\x02 not a settings file";
  TXAppWizard w(*registry);
  ASSERT_TRUE(w.Start({}));
  EXPECT_FALSE(w.FirstRun());
  EXPECT_EQ(w.Settings().LgID(), 9u);
  EXPECT_EQ(w.Settings().Project().AutoResize().Width(), 1920);
}

}  // namespace
}  // namespace kelo
