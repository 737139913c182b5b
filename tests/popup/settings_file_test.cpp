// prefs.txt as users leave it: far too long, or unreadable for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "loop_fixture.h"
#include "platform/file_stamp.h"
#include "popup/settings.h"
#include "tests/common/windows_skip.h"

namespace fs = std::filesystem;

namespace {

PlatformFileStamp stamp_of(const char* path) {
  PlatformFileStamp stamp;
  platform_file_stamp(path, &stamp);
  return stamp;
}

// How often `text` occurs in `in`.
int count_of(const std::string& in, const std::string& text) {
  int count = 0;
  for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) count++;
  return count;
}

// A file over the size limit is neither applied in part nor rewritten, and
// the program says so once, however many times it looks again.
TEST_F(PopupScreen, PrefsOverTheLimitAreNeitherAppliedNorRewritten) {
  const std::string blend_x = std::string(BLEND_KEY) + ": X\n";
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"a note line of the limit before a setting",
       std::string(CORNER_KEY) + ": 7\n" + std::string(PREFS_MAX_FILE_SIZE, ';') + "\n" + blend_x},
      {"one byte over, every line a setting",
       blend_x + std::string(CORNER_KEY) + ": 7\n" +
           std::string(PREFS_MAX_FILE_SIZE + 1 - blend_x.size() - std::string(CORNER_KEY).size() - 4, '\n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.file.size(), size_t(PREFS_MAX_FILE_SIZE));
    write_prefs(c.file);
    const PlatformFileStamp before = stamp_of(PREFS_FILE_NAME);
    ::testing::internal::CaptureStderr();
    start();
    EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
    // Looked at again after each refresh period: the same, and not said again.
    for (double at : {16.0, 27.0}) {
      set_uptime(at);
      EXPECT_EQ(pass(10, 10), POPUP_PASS_HIDDEN);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(said, "prefs.txt is larger than"), 1) << said;
    EXPECT_EQ(loop.settings.corner, 3u);
    EXPECT_EQ(loop.settings.blend_style, BlendStyle::Plain);
    EXPECT_TRUE(read_text_file(PREFS_FILE_NAME) == c.file) << "the file was changed";
    const PlatformFileStamp after = stamp_of(PREFS_FILE_NAME);
    EXPECT_EQ(after.file_number, before.file_number);
    EXPECT_EQ(after.size, before.size);
    popup_shutdown(&loop);
    started = false;
    SetUp();
  }
}

#ifndef _WIN32
// Runs `body` in a child process as an ordinary user (root reads any file,
// whatever its mode), and gives back the text it returns.
std::string as_ordinary_user(const std::string& folder, std::string (*body)()) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string text;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) text = "cannot leave root";
    if (text.empty() && chdir(folder.c_str()) != 0) text = "cannot enter " + folder;
    if (text.empty()) text = body();
    if (write(channel[1], text.data(), text.size()) < 0) _exit(2);
    _exit(0);
  }
  close(channel[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

// The transcript of three looks at prefs.txt: unreadable twice, then
// readable again with nothing else changed (its modification time long past,
// so the stamp is settled throughout).
std::string unreadable_then_readable() {
  const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (said < 0 || dup2(said, 2) < 0) return "no stderr file";
  write_text_file(PREFS_FILE_NAME, std::string(CORNER_KEY) + ": 7\n");
  fs::last_write_time(PREFS_FILE_NAME, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  chmod(PREFS_FILE_NAME, 0);
  std::string transcript;
  SettingsFileSeen seen = {};
  PopupSettings settings = settings_start();
  auto look = [&](const char* label) {
    PrefsTable table;
    const int found = settings_read_if_changed(&settings, &seen, &table);
    prefs_free(table);
    transcript += std::string(label) + ": " + std::to_string(found) + " corner " + std::to_string(settings.corner) + "; ";
  };
  look("unreadable");
  look("still unreadable");
  chmod(PREFS_FILE_NAME, 0644);
  look("readable");
  std::fflush(stderr);
  const std::string text = read_text_file("said.txt");
  return transcript + "said " + std::to_string(count_of(text, "prefs.txt cannot be read"));
}

TEST(SettingsFile, UnreadableIsSaidOnceAndReadAsSoonAsItCanBe) {
  char name[] = "/tmp/vantelo-unreadable-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string folder = name;
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(as_ordinary_user(folder, unreadable_then_readable),
            "unreadable: 0 corner 3; still unreadable: 0 corner 3; readable: 1 corner 7; said 1");
  fs::remove_all(folder);
}
#endif

}  // namespace
