#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The lines prefs_read_line gives, one call after another, from a file.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  FILE* file = fopen(path.c_str(), "rb");
  while (char* line = prefs_read_line(file)) {
    lines.push_back(line);
    free(line);
  }
  fclose(file);
  return lines;
}

TEST(PrefsReadLine, LineEnds) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"lf_cr_crlf_alike", BYTES("a\nb\rc\r\nd"), {"a", "b", "c", "d"}},
      {"two_cr_then_lf", BYTES("a\r\r\nb"), {"a", "", "b"}},
      {"lf_cr_is_two_ends", BYTES("a\n\rb"), {"a", "", "b"}},
      {"zero_byte_ends_line", BYTES("a\0b\0\0c"), {"a", "b", "", "c"}},
      {"cr_then_zero", BYTES("a\r\0b"), {"a", "", "b"}},
      {"last_line_without_end", BYTES("a\nlast"), {"a", "last"}},
      {"end_at_file_end_adds_no_line", BYTES("a\r\n"), {"a"}},
      {"blank_line_before_end", BYTES("a\n\n"), {"a", ""}},
      {"lone_cr_at_end", BYTES("a\r"), {"a"}},
      {"only_a_cr", BYTES("\r"), {}},
      {"only_an_lf", BYTES("\n"), {""}},
      {"empty_file", BYTES(""), {}},
      {"high_bytes_kept", BYTES("\x80\xA0\xFF\n\xE9"), {"\x80\xA0\xFF", "\xE9"}},
      // No limit on a line's length, unlike prefs_read's on a file's size.
      {"line_longer_than_any_settings_file", std::string(3 << 20, 'x') + "\r\nb", {std::string(3 << 20, 'x'), "b"}},
  };
  std::string folder = fresh_folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "/" + c.name;
    write_bytes(path, c.file);
    EXPECT_EQ(lines_of(path), c.lines);
  }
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

// A file longer than PREFS_MAX_FILE_SIZE is not read at all: no part of it
// may pass for the whole (the lines after a long note would be lost). One of
// exactly the limit is read whole.
TEST(PrefsRead, AFileOverTheLimitIsNotReadAtAll) {
  std::string path = fresh_folder() + "/prefs.txt";
  ASSERT_EQ(PREFS_MAX_FILE_SIZE, 1024 * 1024);
  const std::string fill(PREFS_MAX_FILE_SIZE - 9, '\n');
  struct Case {
    const char* name;
    std::string file;
    Entries entries;
    PrefsReadStatus status;
  };
  const Case cases[] = {
      {"a note line of the limit, then a setting", "a: 1\n" + std::string(PREFS_MAX_FILE_SIZE, ';') + "\nb: 2\n", {},
       PREFS_READ_TOO_LARGE},
      {"one byte over", "a: 1\n" + fill + "b: 22", {}, PREFS_READ_TOO_LARGE},
      {"six mebibytes", "huge: " + std::string(6 << 20, 'v') + "\nnext: 1", {}, PREFS_READ_TOO_LARGE},
      {"exactly the limit", "a: 1\n" + fill + "b: 2", {{"a", "1"}, {"b", "2"}}, PREFS_READ_DONE},
      {"exactly the limit, ending in a line end", "a: 1\n" + fill + "\nb:", {{"a", "1"}, {"b", ""}}, PREFS_READ_DONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path, c.file);
    PrefsReadStatus status = PREFS_READ_MISSING;
    PrefsTable table = prefs_read_file(path.c_str(), &status);
    EXPECT_EQ(entries_of(table), c.entries);
    EXPECT_EQ(status, c.status);
    prefs_free(table);
  }
}

// What a read tells besides its table: missing, there but not to be read (a
// folder, a FIFO), or read (an empty file too).
TEST(PrefsRead, TellsWhyItsTableIsEmpty) {
  const std::string folder = fresh_folder();
  const std::string path = folder + "/prefs.txt";
  PrefsReadStatus status = PREFS_READ_DONE;
  prefs_free(prefs_read_file(path.c_str(), &status));
  EXPECT_EQ(status, PREFS_READ_MISSING);
  write_bytes(path, "");
  prefs_free(prefs_read_file(path.c_str(), &status));
  EXPECT_EQ(status, PREFS_READ_DONE);
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make(path.c_str()));
    EXPECT_RETURNS_IN_TIME({
      PrefsReadStatus special_status = PREFS_READ_DONE;
      prefs_free(prefs_read_file(path.c_str(), &special_status));
      EXPECT_EQ(special_status, PREFS_READ_UNREADABLE);
    });
  }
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

#ifdef __GLIBC__
// A stream (glibc's fopencookie) whose content can change each time the
// reader returns to the line start, i.e. between its counting pass and its
// read of the line's bytes.
struct ChangingFile {
  std::string text;
  size_t position;
  int returns;  // seeks to an absolute position so far
  void (*change)(ChangingFile* file);
};

ssize_t changing_read(void* cookie, char* buffer, size_t size) {
  ChangingFile* file = static_cast<ChangingFile*>(cookie);
  if (file->position >= file->text.size()) return 0;
  size_t n = std::min(size, file->text.size() - file->position);
  memcpy(buffer, file->text.data() + file->position, n);
  file->position += n;
  return static_cast<ssize_t>(n);
}

int changing_seek(void* cookie, off64_t* offset, int whence) {
  ChangingFile* file = static_cast<ChangingFile*>(cookie);
  if (whence == SEEK_SET) {
    file->returns++;
    file->change(file);
  }
  size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->text.size();
  file->position = static_cast<size_t>(static_cast<off64_t>(base) + *offset);
  *offset = static_cast<off64_t>(file->position);
  return 0;
}

// Reads one line; reports how many times the reader went back to the line
// start for it and whether the stream then gave no further line.
std::string read_changing_line(ChangingFile* file, int* returns, bool* ended_after) {
  cookie_io_functions_t functions = {changing_read, nullptr, changing_seek, nullptr};
  FILE* stream = fopencookie(file, "rb", functions);
  setvbuf(stream, nullptr, _IONBF, 0);  // every read and seek reaches the cookie
  char* line = prefs_read_line(stream);
  *returns = file->returns;
  std::string result = line ? line : "<none>";
  free(line);
  char* next = prefs_read_line(stream);
  *ended_after = next == nullptr;
  free(next);
  fclose(stream);
  return result;
}

TEST(PrefsReadLine, ShortReadIsRetriedABoundedNumberOfTimes) {
  // Every attempt returns to the line start before its read; each retry
  // also returns before counting again.
  const int all_attempts = 2 * PREFS_LINE_READ_RETRIES + 1;
  struct Case {
    const char* name;
    const char* text;
    void (*change)(ChangingFile*);
    std::string line;
    int returns;
  };
  const Case cases[] = {
      {"shrinks_once_then_reads_whole", "abcdefgh",
       [](ChangingFile* f) { if (f->returns == 1) f->text = "abcde"; }, "abcde", 3},
      {"keeps_shrinking_gives_up_with_what_arrived", "abcdefghij",
       [](ChangingFile* f) { f->text.pop_back(); },
       std::string("abcdefghij").substr(0, 10 - all_attempts), all_attempts},
      {"emptied_file_ends", "abcdefgh", [](ChangingFile* f) { f->text.clear(); }, "<none>", 3},
      {"line_end_appearing_cuts_the_line", "abcdefgh",
       [](ChangingFile* f) { if (f->returns == 1) f->text = "ab\ncdefgh"; }, "ab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangingFile file = {c.text, 0, 0, c.change};
    int returns = 0;
    bool ended_after = false;
    EXPECT_EQ(read_changing_line(&file, &returns, &ended_after), c.line);
    EXPECT_EQ(returns, c.returns);
    EXPECT_TRUE(ended_after);
  }
}
#endif

}  // namespace
