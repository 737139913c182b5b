// Fuzz target for the preferences file reader: any bytes as prefs.txt.
//
// Checks what every table must satisfy (count within capacity, every key and
// value present, trimmed, one line long, keys free of ':'), that the table
// holds the entries of a plain restatement of the reading rules, that the
// look-ups agree with a plain scan of the table, and that writing the table
// (with the four defaults added) and reading the file back gives the same
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "prefs/prefs.h"
#include "tests/prefs/popup_keys.h"
#include "tests/prefs/reference_reader.h"

namespace {

const char input_path[] = "fuzz_prefs.txt";
const char output_path[] = "fuzz_prefs_out.txt";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool prefix_match(const char* key, const char* text) {
  for (; *text; key++, text++)
    if (fold(*key) != fold(*text)) return false;  // also stops at the key's end
  return true;
}

PrefsEntry entry_at(PrefsTable table, uint32_t i) {
  PrefsEntry entry;
  std::memcpy(&entry, table.data + size_t(i) * sizeof entry, sizeof entry);
  return entry;
}

void check_trimmed_line(const char* text) {
  FUZZ_CHECK(text != nullptr);
  size_t length = std::strlen(text);
  if (length == 0) return;
  FUZZ_CHECK(!is_space(text[0]) && !is_space(text[length - 1]));
  FUZZ_CHECK(!std::strchr(text, '\n') && !std::strchr(text, '\r'));
}

void check_table(PrefsTable table) {
  FUZZ_CHECK(table.element_size == sizeof(PrefsEntry));
  FUZZ_CHECK(table.count <= table.capacity);
  for (uint32_t i = 0; i < table.count; i++) {
    PrefsEntry entry = entry_at(table, i);
    check_trimmed_line(entry.key);
    check_trimmed_line(entry.value);
    FUZZ_CHECK(!std::strchr(entry.key, ':'));
  }
}

// prefs_lookup against a scan from the last entry down.
void check_lookup(PrefsTable table, const char* text) {
  const char* expected = nullptr;
  for (uint32_t i = table.count; i-- > 0;) {
    PrefsEntry entry = entry_at(table, i);
    if (prefix_match(entry.key, text)) {
      expected = entry.value;
      break;
    }
  }
  FUZZ_CHECK(prefs_lookup(table, text) == expected);
}

bool tables_equal(PrefsTable a, PrefsTable b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; i++) {
    PrefsEntry x = entry_at(a, i), y = entry_at(b, i);
    if (std::strcmp(x.key, y.key) != 0 || std::strcmp(x.value, y.value) != 0) return false;
  }
  return true;
}

// The table holds exactly the entries the plainly restated rules give.
bool matches_reference(PrefsTable table, const uint8_t* data, size_t size) {
  std::vector<std::pair<std::string, std::string>> expected =
      prefs_test::reference_entries(std::string(reinterpret_cast<const char*>(data), size));
  if (expected.size() != table.count) return false;
  for (uint32_t i = 0; i < table.count; i++) {
    PrefsEntry entry = entry_at(table, i);
    if (expected[i].first != entry.key || expected[i].second != entry.value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(input_path, "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  PrefsTable table = prefs_read(input_path);
  check_table(table);
  if (size <= size_t(PREFS_MAX_FILE_SIZE)) {  // longer files are cut by prefs_read alone
    FUZZ_CHECK(matches_reference(table, data, size));
  }
  check_lookup(table, "");
  check_lookup(table, PREFS_LOOKUP_TEXT_COLOUR);
  check_lookup(table, PREFS_LOOKUP_CORNER);
  check_lookup(table, PREFS_LOOKUP_TEV_DATE);
  if (table.count > 0) check_lookup(table, entry_at(table, table.count - 1).key);

  uint32_t before = table.count;
  prefs_add_default(&table, PREFS_KEY_TEXT_COLOUR, PREFS_DEFAULT_TEXT_COLOUR);
  prefs_add_default(&table, PREFS_KEY_BACKGROUND_COLOUR, PREFS_DEFAULT_BACKGROUND_COLOUR);
  prefs_add_default(&table, PREFS_KEY_BLEND_MODE, PREFS_DEFAULT_BLEND_MODE);
  prefs_add_default(&table, PREFS_KEY_CORNER, PREFS_DEFAULT_CORNER);
  FUZZ_CHECK(table.count >= before && table.count <= before + 4);
  FUZZ_CHECK(prefs_has_key(table, PREFS_KEY_CORNER) == 1);
  check_table(table);

  // The written file read back holds the same entries in the same order.
  std::remove(output_path);
  prefs_write(table, output_path);
  PrefsTable again = prefs_read(output_path);
  FUZZ_CHECK(tables_equal(table, again));
  prefs_free(again);
  prefs_free(table);
  return 0;
}
