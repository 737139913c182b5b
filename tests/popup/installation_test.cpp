// The settings folder and the installed default font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/sim.h"
#include "popup/installation.h"
#include "popup/popup.h"
#include "tests/common/environment.h"
#include "tests/common/windows_skip.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The settings folder's parent and the folder's name in it.
constexpr char CONFIG_VARIABLE[] = "APPDATA";
constexpr char FOLDER_NAME[] = "Vantelo";
constexpr char HOME_VARIABLE[] = "USERPROFILE";
constexpr char SOME_HOME[] = "C:/Users/someone";
constexpr char ABSOLUTE_CONFIG[] = "D:/config";
#else
constexpr char CONFIG_VARIABLE[] = "XDG_CONFIG_HOME";
constexpr char FOLDER_NAME[] = "vantelo";
constexpr char HOME_VARIABLE[] = "HOME";
constexpr char SOME_HOME[] = "/home/someone";
constexpr char ABSOLUTE_CONFIG[] = "/srv/config";
#endif

TEST(SettingsFolder, PathFollowsTheXdgRule) {
  SKIP_ON_WINDOWS("the settings folder is under APPDATA there");
  struct Case {
    const char* name;
    std::optional<std::string> config_home;
    std::string expected;
  };
  const std::string under_home = std::string(SOME_HOME) + "/.config/vantelo";
  const Case cases[] = {
      {"XDG_CONFIG_HOME unset", std::nullopt, under_home},
      {"XDG_CONFIG_HOME empty", std::string(), under_home},
      {"XDG_CONFIG_HOME absolute", std::string(ABSOLUTE_CONFIG), std::string(ABSOLUTE_CONFIG) + "/vantelo"},
      {"XDG_CONFIG_HOME with a trailing slash", std::string(ABSOLUTE_CONFIG) + "/",
       std::string(ABSOLUTE_CONFIG) + "/vantelo"},
      // A relative value is invalid by the XDG rule and ignored.
      {"XDG_CONFIG_HOME relative", std::string("config"), under_home},
  };
  for (const Case& c : cases) {
    ScopedEnvironment scope;
    scope.set(HOME_VARIABLE, std::string(SOME_HOME));
    scope.set("XDG_CONFIG_HOME", c.config_home);
    EXPECT_EQ(take(settings_folder_path()), c.expected) << c.name;
  }
}

TEST(SettingsFolder, PathOnWindowsIsUnderAppData) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows only";
#else
  struct Case {
    const char* name;
    std::optional<std::string> app_data;
    const char* expected;  // null: no settings folder
  };
  const Case cases[] = {
      {"APPDATA unset", std::nullopt, nullptr},
      {"APPDATA empty", std::string(), nullptr},
      {"APPDATA absolute", std::string("C:/Users/someone/AppData/Roaming"), "C:/Users/someone/AppData/Roaming/Vantelo"},
      {"APPDATA relative", std::string("Roaming"), nullptr},
  };
  for (const Case& c : cases) {
    ScopedEnvironment scope;
    scope.set("APPDATA", c.app_data);
    // The XDG rule has no say on Windows.
    scope.set("XDG_CONFIG_HOME", std::string(ABSOLUTE_CONFIG));
    char* path = settings_folder_path();
    if (c.expected) EXPECT_EQ(take(path), c.expected) << c.name;
    else EXPECT_EQ(path, nullptr) << c.name;
  }
#endif
}

// A configuration folder of the test's own: where test programs run whole
// in one process (Windows), the tests share one scratch folder.
struct SettingsFolderEnter : ::testing::Test {
  ScopedEnvironment scope;
  fs::path config = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path folder = config / FOLDER_NAME;

  void SetUp() override {
    settings_folder_reset();
    scope.set(CONFIG_VARIABLE, config.string());
  }
  void TearDown() override { settings_folder_reset(); }
};

TEST_F(SettingsFolderEnter, MakesTheFolderAndWorksThere) {
  ASSERT_EQ(settings_folder_enter(), 1);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::current_path(), fs::canonical(folder));
  // Entering writes nothing: no settings file, no font copy.
  EXPECT_TRUE(fs::is_empty(folder));
  // Without a font there, the font comes from outside the folder.
  const std::string font = popup_font_path();
  if (font != FONT_FILE_NAME) {
    EXPECT_EQ(platform_path_is_absolute(font.c_str()), 1) << font;
    EXPECT_TRUE(fs::is_regular_file(font)) << font;
  }
}

TEST_F(SettingsFolderEnter, PrefersTheUsersFontAndLeavesItAlone) {
  fs::create_directories(folder);
  std::ofstream(folder / FONT_FILE_NAME, std::ios::binary) << "mine";
  ASSERT_EQ(settings_folder_enter(), 1);
  EXPECT_STREQ(popup_font_path(), FONT_FILE_NAME);
  std::ifstream in(FONT_FILE_NAME, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "mine");
}

TEST_F(SettingsFolderEnter, FailsWithoutChangingAnythingWhenAFileIsInTheWay) {
  fs::create_directories(config);
  std::ofstream(folder) << "not a folder";
  const fs::path before = fs::current_path();
  EXPECT_EQ(settings_folder_enter(), 0);
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_STREQ(popup_font_path(), FONT_FILE_NAME);
  EXPECT_EQ(settings_folder_failed(), POPUP_EXIT_NO_SETTINGS_FOLDER);
}

// A settings folder removed while the program works in it, then made again
// with new settings: the next look at the settings enters the new folder and
// reads them. Until it is made again, the settings stay as they were.
TEST_F(SettingsFolderEnter, AFolderMadeAgainIsEnteredAtTheNextCheck) {
  SKIP_ON_WINDOWS("Windows does not let a process's working folder be removed");
  const std::string corner_key = "Corner number (hint- look at NumPad)";
  ASSERT_EQ(settings_folder_enter(), 1);
  std::ofstream(folder / PREFS_FILE_NAME) << corner_key << ": 7\n";
  SettingsFileSeen seen = {};
  PopupSettings settings = settings_start();
  auto look = [&]() {
    PrefsTable table;
    const int found = settings_read_if_changed(&settings, &seen, &table);
    prefs_free(table);
    return found;
  };
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(settings.corner, 7u);

  fs::remove_all(folder);
  EXPECT_EQ(look(), 0);
  EXPECT_EQ(settings.corner, 7u);

  fs::create_directories(folder);
  std::ofstream(folder / PREFS_FILE_NAME) << corner_key << ": 9\n";
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(settings.corner, 9u);
  EXPECT_EQ(fs::current_path(), fs::canonical(folder));
  // Entered once: the next look finds the folder it is in.
  EXPECT_EQ(settings_folder_check(), 0);
}

// Without --settings-folder as with it: font.dat in the working folder, else
// the installed default font; with neither, no font at all.
TEST(FontChoice, WorkingFolderThenInstalledFontThenNone) {
  ScopedEnvironment scope;
  const fs::path root = fs::current_path() / "font_choice";
  fs::remove_all(root);
  const fs::path work = root / "work";
  const fs::path bin = root / "bin";
  const fs::path data_font = (bin / VANTELO_FONT_FROM_PROGRAM).lexically_normal();
  fs::create_directories(work);
  fs::create_directories(bin);
  fs::current_path(work);
  const std::string bin_text = bin.string();

  // Nothing in the tree: only a font installed on this machine can be found.
  const bool installed = fs::is_regular_file(VANTELO_INSTALLED_FONT);
  EXPECT_EQ(popup_font_choose(bin_text.c_str()), installed ? 1 : 0);
  EXPECT_STREQ(popup_font_path(), installed ? VANTELO_INSTALLED_FONT : FONT_FILE_NAME);

  fs::create_directories(data_font.parent_path());
  std::ofstream(data_font, std::ios::binary) << "data";
  EXPECT_EQ(popup_font_choose(bin_text.c_str()), 1);
  EXPECT_TRUE(fs::equivalent(popup_font_path(), data_font)) << popup_font_path();

  std::ofstream(work / FONT_FILE_NAME, std::ios::binary) << "mine";
  EXPECT_EQ(popup_font_choose(bin_text.c_str()), 1);
  EXPECT_STREQ(popup_font_path(), FONT_FILE_NAME);

  settings_folder_reset();
  fs::current_path(scope.folder);
  fs::remove_all(root);
}

// Each start that cannot go on says why in a message box and gives its code.
TEST(StartMessages, NoFontAndAlreadyRunning) {
  platform_sim_install();
  EXPECT_EQ(popup_font_missing(), POPUP_EXIT_NO_FONT);
  EXPECT_EQ(platform_sim_calls()->message_box, 1);
  EXPECT_NE(std::string(platform_sim_calls()->last_text).find("no font"), std::string::npos)
      << platform_sim_calls()->last_text;
  EXPECT_EQ(popup_already_running(), POPUP_EXIT_ALREADY_RUNNING);
  EXPECT_EQ(platform_sim_calls()->message_box, 2);
  EXPECT_NE(std::string(platform_sim_calls()->last_text).find("already running"), std::string::npos)
      << platform_sim_calls()->last_text;
  platform_install(nullptr);
}

// Install trees laid out in the scratch folder: the program in bin/, the
// data folder where the build's install layout puts it.
TEST(InstalledFont, FoundBesideTheProgramThenInTheDataFolder) {
  const fs::path root = fs::current_path() / "tree";
  const fs::path bin = root / "bin";
  const fs::path data_font = (bin / VANTELO_FONT_FROM_PROGRAM).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(data_font.parent_path());
  const std::string bin_text = bin.string();

  // Nothing in the tree: whatever is found lies outside it.
  const std::string outside = take(installed_font_path(bin_text.c_str()));
  EXPECT_EQ(outside.find(root.string()), std::string::npos) << outside;

  std::ofstream(data_font, std::ios::binary) << "data";
  std::string found = take(installed_font_path(bin_text.c_str()));
  EXPECT_TRUE(fs::equivalent(found, data_font)) << found;

  // A folder by the font's name beside the program is no font.
  fs::create_directory(bin / FONT_FILE_NAME);
  found = take(installed_font_path(bin_text.c_str()));
  EXPECT_TRUE(fs::equivalent(found, data_font)) << found;

  fs::remove(bin / FONT_FILE_NAME);
  std::ofstream(bin / FONT_FILE_NAME, std::ios::binary) << "beside";
  found = take(installed_font_path(bin_text.c_str()));
  EXPECT_TRUE(fs::equivalent(found, bin / FONT_FILE_NAME)) << found;
}

}  // namespace
