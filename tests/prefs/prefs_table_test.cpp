/*
 * Tests the prefs table through a `refresh` helper that runs read, add defaults, look up and write
 * as the main loop does, then through direct table calls. The direct calls cover prefix lookup,
 * whole-key operations, set and refusals. Prefix lookups take the last match, and nth lookups
 * count matches from the first. Whole-key operations ignore case. Tables come from `table_of` or
 * from files in a fresh folder, and each one is released with `prefs_free`. Expected file texts
 * pass through `as_written` before they are compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "prefs/prefs.h"
#include "tests/prefs/popup_keys.h"
#include "prefs/test_files.h"
#include "tests/common/text_mode.h"

using prefs_test::Entries;
using prefs_test::entries_of;
using prefs_test::fresh_folder;
using prefs_test::read_bytes;
using prefs_test::table_of;
using prefs_test::write_bytes;

namespace {

std::string text_or_none(const char* value) { return value ? value : "<none>"; }

// One refresh as the main loop runs it: read, and only for a file with
// entries add the four defaults, look the settings up and write it back.
struct Refresh {
  // The file's bytes after the refresh; `read_bytes` gives "<missing>" when no file exists.
  std::string written;
  std::string text_colour, background, blend, corner, tev, pht;
};

Refresh refresh(const std::string& path) {
  Refresh result;
  PrefsTable table = prefs_read(path.c_str());
  // Only a table with at least one entry gets defaults and a write, so a missing or colon-less
  // file is left exactly as it was.
  if (table.count > 0) {
    // `prefs_add_default` appends only when no entry has the whole key (case ignored), so the
    // order of these calls is the order of any new lines at the file's end.
    prefs_add_default(&table, PREFS_KEY_TEXT_COLOUR, PREFS_DEFAULT_TEXT_COLOUR);
    prefs_add_default(&table, PREFS_KEY_BACKGROUND_COLOUR, PREFS_DEFAULT_BACKGROUND_COLOUR);
    prefs_add_default(&table, PREFS_KEY_BLEND_MODE, PREFS_DEFAULT_BLEND_MODE);
    prefs_add_default(&table, PREFS_KEY_CORNER, PREFS_DEFAULT_CORNER);
    result.text_colour = text_or_none(prefs_lookup(table, PREFS_LOOKUP_TEXT_COLOUR));
    result.background = text_or_none(prefs_lookup(table, PREFS_LOOKUP_BACKGROUND_COLOUR));
    result.blend = text_or_none(prefs_lookup(table, PREFS_LOOKUP_BLEND_MODE));
    result.corner = text_or_none(prefs_lookup(table, PREFS_LOOKUP_CORNER));
    result.tev = text_or_none(prefs_lookup(table, PREFS_LOOKUP_TEV_DATE));
    result.pht = text_or_none(prefs_lookup(table, PREFS_LOOKUP_PHT));
    prefs_write(table, path.c_str());
  }
  // Runs on both branches, freeing the table even when nothing was written.
  prefs_free(table);
  result.written = read_bytes(path);
  return result;
}

// The default lines in the order `refresh` appends them after the text colour default.
const char DEFAULT_BACKGROUND_LINE[] = "Background colour (RRGGBB): 000000\n";
const char DEFAULT_BLEND_LINE[] = "Blend mode ([L]ighten [D]arken [S]olid [B]ordered Bo[x]ed): L\n";
const char DEFAULT_CORNER_LINE[] = "Corner number (hint- look at NumPad): 3\n";

TEST(PrefsRefresh, AddsMissingDefaultsAndRewritesTheFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string written;
    std::string text_colour, corner, tev, pht;
  };
  // The three defaults that follow text colour when the file has none of them.
  const std::string rest =
      std::string(DEFAULT_BACKGROUND_LINE) + DEFAULT_BLEND_LINE + DEFAULT_CORNER_LINE;
  // A key already in the file suppresses only its own default. A key that is only a prefix, such
  // as "Text colour", does not suppress it, and its lookup then finds the later default. The case
  // of a key is kept as written. The comment line is dropped, and "PHT:" comes back with a space
  // after the colon.
  const Case cases[] = {
      {"text_colour_given", "Text colour (RRGGBB):FF0000",
       "Text colour (RRGGBB): FF0000\n" + rest, "FF0000", "3", "<none>", "<none>"},
      {"corner_given_with_spaces", "  Corner number (hint- look at NumPad)  :   7  \r\n",
       "Corner number (hint- look at NumPad): 7\nText colour (RRGGBB): 80FFC0\n" +
           std::string(DEFAULT_BACKGROUND_LINE) + DEFAULT_BLEND_LINE,
       "80FFC0", "7", "<none>", "<none>"},
      {"lower_case_key_counts", "text colour (rrggbb): 123456\n",
       "text colour (rrggbb): 123456\n" + rest, "123456", "3", "<none>", "<none>"},
      {"short_key_does_not_stop_default", "Text colour: 00FF00\n",
       "Text colour: 00FF00\nText colour (RRGGBB): 80FFC0\n" + rest, "80FFC0", "3", "<none>",
       "<none>"},
      {"later_duplicate_wins", "Text colour (RRGGBB): 111111\nTEXT COLOUR (rrggbb): 222222\n",
       "Text colour (RRGGBB): 111111\nTEXT COLOUR (rrggbb): 222222\n" + rest, "222222", "3",
       "<none>", "<none>"},
      {"presence_only_keys_and_comment", "; my settings\nPHT:\n tev date : yes\n",
       "PHT: \ntev date: yes\nText colour (RRGGBB): 80FFC0\n" + rest, "80FFC0", "3", "yes", ""},
  };
  std::string folder = fresh_folder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "/" + c.name + ".txt";
    write_bytes(path, c.file);
    Refresh result = refresh(path);
    // Compares against the whole rewritten file, so any change in line order or spacing fails.
    EXPECT_EQ(result.written, as_written(c.written));
    EXPECT_EQ(result.text_colour, c.text_colour);
    EXPECT_EQ(result.background, "000000");
    EXPECT_EQ(result.blend, "L");
    EXPECT_EQ(result.corner, c.corner);
    EXPECT_EQ(result.tev, c.tev);
    EXPECT_EQ(result.pht, c.pht);
    // A second refresh finds every default present and writes the same text.
    EXPECT_EQ(refresh(path).written, as_written(c.written));
  }
}

TEST(PrefsRefresh, FileWithoutEntriesIsNeitherCreatedNorRewritten) {
  std::string folder = fresh_folder();
  // No file before, none after: reading does not create it and no write happens.
  EXPECT_EQ(refresh(folder + "/missing.txt").written, "<missing>");
  write_bytes(folder + "/comments.txt", "no colon here\r\n\r\n");
  // A file of lines without a colon has no entries, so its CRLF text is not rewritten.
  EXPECT_EQ(refresh(folder + "/comments.txt").written, "no colon here\r\n\r\n");
}

TEST(PrefsTable, LookupTakesTheLastPrefixMatch) {
  PrefsTable table = table_of({{"", "empty"},
                               {"Text colour (RRGGBB)", "first"},
                               {"Blend", "b"},
                               {"TEXT COLOUR", "second"},
                               {"Text", "third"}});
  // "text colour" prefixes both colour keys, case ignored; the later one, "TEXT COLOUR", wins. It
  // does not prefix "Text", which is shorter.
  EXPECT_EQ(text_or_none(prefs_lookup(table, "text colour")), "second");
  EXPECT_EQ(text_or_none(prefs_lookup(table, "Text colour (")), "first");
  EXPECT_EQ(text_or_none(prefs_lookup(table, "Text")), "third");
  // The empty lookup prefixes every key, so the last entry, "Text", is found.
  EXPECT_EQ(text_or_none(prefs_lookup(table, "")), "third");
  EXPECT_EQ(text_or_none(prefs_lookup(table, "Blend mode")), "<none>");
  // A lookup longer than every key matches nothing.
  EXPECT_EQ(text_or_none(prefs_lookup(table, "Text colour (RRGGBB) and more")), "<none>");

  // The nth lookup counts matches from the first, starting at 1. "text" matches entries two, four
  // and five in order, so 4, 0 and -1 find nothing.
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", 1)), "first");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", 2)), "second");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", 3)), "third");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", 4)), "<none>");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", 0)), "<none>");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "text", -1)), "<none>");
  EXPECT_EQ(text_or_none(prefs_lookup_nth(table, "", 1)), "empty");
  prefs_free(table);

  PrefsTable empty = table_of({});
  // An empty table gives null, even for the empty lookup that matches anything.
  EXPECT_EQ(prefs_lookup(empty, ""), nullptr);
  prefs_free(empty);
}

TEST(PrefsTable, WholeKeyOperations) {
  PrefsTable table = table_of({{"Corner", "1"}, {"corner number", "2"}, {"Corner", "3"}});
  // `prefs_has_key` needs the whole key, case ignored; a prefix or a longer text both give 0.
  EXPECT_EQ(prefs_has_key(table, "CORNER"), 1);
  EXPECT_EQ(prefs_has_key(table, "Corn"), 0);
  EXPECT_EQ(prefs_has_key(table, "Corner number x"), 0);

  prefs_add_default(&table, "CORNER NUMBER", "9");  // present: nothing added
  prefs_add_default(&table, "Corn", "9");           // a prefix is not the key
  EXPECT_EQ(entries_of(table),
            (Entries{{"Corner", "1"}, {"corner number", "2"}, {"Corner", "3"}, {"Corn", "9"}}));

  // Deletes the last whole-key match and moves the final entry into its slot. Here index 2 is
  // removed and "Corn" moves from 3 to 2, so order is not kept in general.
  EXPECT_EQ(prefs_delete(&table, "corner"), 1);  // the last "Corner"; "Corn" fills the hole
  EXPECT_EQ(entries_of(table), (Entries{{"Corner", "1"}, {"corner number", "2"}, {"Corn", "9"}}));
  EXPECT_EQ(prefs_delete(&table, "Cor"), 0);
  EXPECT_EQ(prefs_delete(&table, "Corn"), 1);  // the last entry: nothing moves
  EXPECT_EQ(entries_of(table), (Entries{{"Corner", "1"}, {"corner number", "2"}}));

  // Renaming needs a whole-key match; afterwards "Corner number" is only a prefix, so the second
  // rename finds nothing.
  EXPECT_EQ(prefs_rename_key(&table, "CORNER NUMBER", "Corner number (hint- look at NumPad)"), 1);
  EXPECT_EQ(prefs_rename_key(&table, "Corner number", "x"), 0);  // no whole-key match now
  EXPECT_EQ(entries_of(table),
            (Entries{{"Corner", "1"}, {"Corner number (hint- look at NumPad)", "2"}}));
  prefs_free(table);
}

TEST(PrefsTable, SetReplacesTheLastPrefixMatchOrAppends) {
  PrefsTable table = table_of({{"Text colour (RRGGBB)", "1"}, {"Text colour", "2"}, {"Blend", "3"}});
  // "text" prefixes both colour keys; only the last, "Text colour", gets the new value.
  prefs_set(&table, "text", "A");  // last prefix match is "Text colour"
  // With no prefix match, set appends a new entry at the end.
  prefs_set(&table, "Corner number", "B");
  prefs_set_int(&table, "Blend", -42);
  // `INT_MIN` is written with all its digits and its sign.
  prefs_set_int(&table, "Minimum", INT_MIN);
  EXPECT_EQ(entries_of(table), (Entries{{"Text colour (RRGGBB)", "1"},
                                        {"Text colour", "A"},
                                        {"Blend", "-42"},
                                        {"Corner number", "B"},
                                        {"Minimum", "-2147483648"}}));
  prefs_free(table);
}

// A line end in a value, or a line end or ':' in a key, would write lines
// that read back as other settings: such calls change nothing.
TEST(PrefsTable, TextsThatWouldBreakTheirLineAreRefused) {
  const Entries start = {{"Blend mode", "L"}, {"Corner number", "3"}};
  const std::pair<const char*, const char*> refused[] = {
      {"Corner number", "3\nBlend mode: X"}, {"Corner number", "3\rBlend mode: X"},
      {"Corner number", "\n"},              {"New\nBlend mode", "X"},
      {"New\rkey", "X"},                    {"Blend mode: X", "Y"},
      {":", ""},
  };
  for (const auto& pair : refused) {
    PrefsTable table = table_of(start);
    prefs_set(&table, pair.first, pair.second);
    // `prefs_add_default` refuses the same texts as `prefs_set`, so neither call may change the
    // table.
    prefs_add_default(&table, pair.first, pair.second);
    EXPECT_EQ(entries_of(table), start) << pair.first << " = " << pair.second;
    prefs_free(table);
  }
  PrefsTable renamed = table_of(start);
  // A refused rename returns 0 and leaves the key as it was.
  EXPECT_EQ(prefs_rename_key(&renamed, "Blend mode", "Blend\nmode"), 0);
  EXPECT_EQ(prefs_rename_key(&renamed, "Blend mode", "Blend: mode"), 0);
  EXPECT_EQ(entries_of(renamed), start);
  prefs_free(renamed);
  // Other bytes, ':' in a value and whitespace included, are kept and come
  // back from the file unchanged.
  PrefsTable table = table_of(start);
  // Replaces the existing corner value, so the table keeps three entries after the default below.
  prefs_set(&table, "Corner number", "7: a\tb\x01\xFF");
  prefs_add_default(&table, "Tev date", "x:y");
  const std::string path = fresh_folder() + "/prefs.txt";
  prefs_write(table, path.c_str());
  PrefsTable again = prefs_read(path.c_str());
  // Reading splits at the first colon and the value has no outer whitespace, so the colon, tab and
  // high bytes all survive the round trip.
  EXPECT_EQ(entries_of(again), entries_of(table));
  EXPECT_EQ(entries_of(again).size(), 3u);
  prefs_free(again);
  prefs_free(table);
}

}  // namespace
