// The settings folder and the installed default font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "popup/installation.h"
#include "popup/popup.h"
#include "tests/common/environment.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char HOME_VARIABLE[] = "USERPROFILE";
constexpr char SOME_HOME[] = "C:/Users/someone";
constexpr char ABSOLUTE_CONFIG[] = "D:/config";
#else
constexpr char HOME_VARIABLE[] = "HOME";
constexpr char SOME_HOME[] = "/home/someone";
constexpr char ABSOLUTE_CONFIG[] = "/srv/config";
#endif

TEST(SettingsFolder, PathFollowsTheXdgRule) {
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

// A configuration folder of the test's own: where test programs run whole
// in one process (Windows), the tests share one scratch folder.
struct SettingsFolderEnter : ::testing::Test {
  ScopedEnvironment scope;
  fs::path config = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path folder = config / "vantelo";

  void SetUp() override {
    settings_folder_reset();
    scope.set("XDG_CONFIG_HOME", config.string());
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
