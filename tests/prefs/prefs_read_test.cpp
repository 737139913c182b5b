#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "prefs/prefs.h"
#include "prefs/test_files.h"
#include "tests/common/nonregular_files.h"
#include "tests/prefs/reference_reader.h"

using prefs_test::Entries;
using prefs_test::entries_of;
using prefs_test::fresh_folder;
using prefs_test::read_bytes;
using prefs_test::write_bytes;

namespace {

std::string bytes(const char* text, size_t size) { return std::string(text, size); }
#define BYTES(literal) bytes(literal, sizeof(literal) - 1)

Entries read_entries(const std::string& path) {
  PrefsTable table = prefs_read(path.c_str());
  Entries entries = entries_of(table);
  prefs_free(table);
  return entries;
}

TEST(PrefsRead, SplitsAndTrimsEachLine) {
  struct Case {
    const char* name;
    std::string file;
    Entries entries;
  };
  const Case cases[] = {
      {"spaces_and_tabs_dropped",
       BYTES("  Corner number (hint- look at NumPad)  :   7  "),
       {{"Corner number (hint- look at NumPad)", "7"}}},
      {"all_six_whitespace_bytes", BYTES(" \t\v\fkey\f\v\t :\t\v\f value \v\r"), {{"key", "value"}}},
      {"inner_spaces_kept", BYTES("Blend mode ( x ) : a b\tc"), {{"Blend mode ( x )", "a b\tc"}}},
      {"split_at_first_colon", BYTES("time: 12:30 : x"), {{"time", "12:30 : x"}}},
      {"only_a_colon", BYTES(":"), {{"", ""}}},
      {"blank_around_colon", BYTES(" \t : \t "), {{"", ""}}},
      {"empty_value", BYTES("PHT:"), {{"PHT", ""}}},
      {"lines_without_colon_dropped", BYTES("# comment\n\n[heading]\nPHT:\n"), {{"PHT", ""}}},
      {"duplicates_kept_in_order", BYTES("a:1\nA:2\na:3"), {{"a", "1"}, {"A", "2"}, {"a", "3"}}},
      {"mixed_line_ends", BYTES("a:1\r\nb:2\rc:3\nd:4\0e:5\r"),
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}},
      {"bytes_128_255_are_not_whitespace", BYTES("\xA0k\x85:\xA0v\x85"), {{"\xA0k\x85", "\xA0v\x85"}}},
      {"zero_byte_splits_key_and_value", BYTES("key\0: value"), {{"", "value"}}},
      {"empty_file", BYTES(""), {}},
  };
  std::string folder = fresh_folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "/" + c.name;
    write_bytes(path, c.file);
    EXPECT_EQ(read_entries(path), c.entries);
  }
}

TEST(PrefsRead, FilesThatCannotBeReadGiveAnEmptyTable) {
  std::string folder = fresh_folder();
  std::string missing = folder + "/prefs.txt";
  EXPECT_TRUE(read_entries(missing).empty());
  EXPECT_EQ(read_bytes(missing), "<missing>") << "reading must not create the file";
  // A folder opens as a stream on some systems but every read fails.
  EXPECT_TRUE(read_entries(folder).empty());
}

// The popup reads prefs.txt every 10 seconds: a FIFO there would block it
// for ever, /dev/zero or /dev/urandom never end. All read as a missing file.
TEST(PrefsRead, SpecialFilesGiveAnEmptyTableAtOnce) {
  std::string path = fresh_folder() + "/prefs.txt";
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make(path.c_str()));
    EXPECT_RETURNS_IN_TIME(EXPECT_TRUE(read_entries(path).empty()));
  }
}

// Only the first PREFS_MAX_FILE_SIZE bytes are read: a line running across
// the limit is cut there and nothing after it is read.
TEST(PrefsRead, ReadsTheFirstMebibyteOnly) {
  std::string folder = fresh_folder();
  ASSERT_EQ(PREFS_MAX_FILE_SIZE, 1024 * 1024);
  std::string value(6 * 1024 * 1024, 'v');
  for (size_t i = 0; i < value.size(); i += 4099) value[i] = static_cast<char>(0x80 + i % 100);
  write_bytes(folder + "/prefs.txt", "huge: " + value + "  \r\nnext: 1");
  std::string kept = value.substr(0, PREFS_MAX_FILE_SIZE - 6);
  EXPECT_EQ(read_entries(folder + "/prefs.txt"), (Entries{{"huge", kept}}));

  // A file of exactly the limit is read whole, its last line included.
  std::string fill(PREFS_MAX_FILE_SIZE - 9, '\n');
  write_bytes(folder + "/prefs.txt", "a: 1\n" + fill + "b: 2");
  EXPECT_EQ(read_entries(folder + "/prefs.txt"), (Entries{{"a", "1"}, {"b", "2"}}));
  write_bytes(folder + "/prefs.txt", "a: 1\n" + fill + "\nb: 2");
  EXPECT_EQ(read_entries(folder + "/prefs.txt"), (Entries{{"a", "1"}, {"b", ""}}));
}

TEST(PrefsRead, RandomFilesReadAsTheRulesSay) {
  std::string folder = fresh_folder();
  std::string path = folder + "/random.txt";
  std::mt19937 random(4242);
  const char common[] = {':', ':', ' ', '\t', '\r', '\n', '\0', 'a', 'K', '\v', '\f', '\x85', '\xA0'};
  for (int round = 0; round < 600; round++) {
    std::string file(random() % 400, '\0');
    bool binary = round % 3 == 0;  // every third file is plain random bytes
    for (char& c : file)
      c = binary || random() % 2 ? static_cast<char>(random()) : common[random() % sizeof common];
    write_bytes(path, file);
    ASSERT_EQ(read_entries(path), prefs_test::reference_entries(file)) << "round " << round;
  }
}

}  // namespace
