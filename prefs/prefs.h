// Preferences: the prefs.txt settings file and its in-memory table.
//
// The file holds one "key: value" pair a line. A PrefsTable is a DynArray of
// PrefsEntry records in the order they were added (file order, then added
// defaults); duplicate keys are kept. The table owns every key and value
// string; a string handed out by a look-up stays valid until prefs_free.
//
// Vocabulary:
//   whitespace        space, tab, line feed, vertical tab, form feed and
//                     carriage return; bytes 128-255 never are.
//   prefix match      the entry's key begins with the sought text, ignoring
//                     the case of A-Z only ("Text colour" matches
//                     "Text colour (RRGGBB)"; "" matches every key).
//   whole-key match   the key equals the text over its whole length,
//                     ignoring the case of A-Z only.
//
// Reading: a line ends at CR, LF, CR LF (one end), a zero byte or the end of
// the file. Lines without ":" are dropped; others split at their first ":"
// into key and value, each trimmed of whitespace, nothing else converted.
// Only a regular file is read (a FIFO or a device such as /dev/zero gives
// an empty table, without waiting), and only one of at most
// PREFS_MAX_FILE_SIZE bytes: a longer file is not read at all, so that no
// part of it is taken for the whole.
//
// Keys and values the table takes from callers (prefs_set, prefs_set_int,
// prefs_add_default, prefs_rename_key) must come back from the file as they
// went in: a key holding CR, LF or ":", or a value holding CR or LF, would
// write a line that reads back as other settings, so such calls are
// refused and leave the table unchanged. (A zero byte ends a C string, so
// it cannot reach the table this way.)
//
// Writing replaces the whole file with "%s: %s\n" per entry, in table order.
// The text goes to a temporary file of its own beside it
// ("<name>.<process>-<count>.tmp", never a file that was there before),
// pushed to the disk and then renamed over the old one, so a process killed
// mid-write leaves either the old or the new file, never a cut one. A file that is not writable (by its
// permission bits as well as for this user), or that sits in a folder that
// is not, is left exactly as it was; the new file keeps the old one's mode.
//
// The operating-system calls this needs (permission checks, fsync, mode
// copy, replacing rename) live in platform/replace_file.cpp alone.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/dynarray.h"

struct PrefsEntry {
  char* key;    // trimmed, may be empty; heap string owned by the table
  char* value;  // trimmed, may be empty; heap string owned by the table
};

// A DynArray whose elements are PrefsEntry records.
typedef DynArray PrefsTable;

// The settings file, opened by bare name in the working directory.
constexpr char PREFS_FILE_NAME[] = "prefs.txt";

// The most prefs_read takes from a file: 1 MiB, far more than any settings
// file needs, and little enough that a huge file cannot flood memory.
constexpr int32_t PREFS_MAX_FILE_SIZE = 1 << 20;

// How many times a line whose bytes come back shorter than counted (the file
// changed between the counting pass and the read) is read again.
constexpr int PREFS_LINE_READ_RETRIES = 3;

// Reads one line from a stream opened in binary mode, without its end, into
// a new heap block of exactly its length plus one (free()); null at the end
// of the file. The line ends at CR, LF, CR LF (one end), a zero byte or the
// end of the file; a line end at the very end adds no empty line after it.
// The stream is left at the start of the next line. The line's bytes are
// counted first, then read from the line's start: when fewer arrive than were
// counted (the file changed meanwhile), the line is counted and read again,
// PREFS_LINE_READ_RETRIES times at most, and then is the bytes that did
// arrive, cut at any line-end byte among them. After a read error, or on a
// stream whose position cannot be told, the result is null once the line in
// hand is returned. prefs_read does not use it: it takes the whole file in
// one read and splits it by the same rules.
char* prefs_read_line(FILE* stream);

// Reads the file in binary mode into a new table, in one pass over its bytes
// (lines as described at the top); a file that cannot be opened, is not a
// regular file or is longer than PREFS_MAX_FILE_SIZE gives an empty one.
// Free the table with prefs_free in every case.
PrefsTable prefs_read(const char* path);

// What became of a read: why its table is empty, or that it is the file's.
enum PrefsReadStatus {
  PREFS_READ_DONE,        // the file was read (it may hold no entry)
  PREFS_READ_MISSING,     // nothing at the path
  PREFS_READ_UNREADABLE,  // something there could not be read: no permission, not a regular file
  PREFS_READ_TOO_LARGE,   // longer than PREFS_MAX_FILE_SIZE, so not read
};

// prefs_read, telling in *status what became of it.
PrefsTable prefs_read_file(const char* path, PrefsReadStatus* status);

// The value of the last entry whose key prefix-matches key, or null.
const char* prefs_lookup(PrefsTable table, const char* key);

// Appends copies of key and value unless an entry whole-key-matches key.
// Refused for a key or value that would break its line (see the top).
void prefs_add_default(PrefsTable* table, const char* key, const char* value);

// Replaces the file with the table (see the top of this header). Nothing is
// written when the file or its folder is not writable, or when any step of
// the write fails; the old file then stays as it was.
void prefs_write(PrefsTable table, const char* path);

// 1 when the file at path holds exactly the bytes prefs_write would put
// there for the table (line ends as a text-mode stream writes them), so that
// writing it would change nothing. A missing or unreadable file counts as
// empty.
int prefs_file_matches(PrefsTable table, const char* path);

// prefs_write, unless prefs_file_matches: a file that already holds what the
// write would give is left alone (not replaced, not synced).
void prefs_write_if_changed(PrefsTable table, const char* path);

// Frees every key and value (last entry first), then the table's storage.
void prefs_free(PrefsTable table);

// The value of the n-th entry (from 1, in table order) whose key
// prefix-matches key; null when there are fewer than n or n < 1.
const char* prefs_lookup_nth(PrefsTable table, const char* key, int n);

// Scanning from the last entry down, the first prefix match gets a copy of
// value; when none matches, copies of key and value are appended. Refused
// for a key or value that would break its line (see the top).
void prefs_set(PrefsTable* table, const char* key, const char* value);

// prefs_set with the value formatted as "%d".
void prefs_set_int(PrefsTable* table, const char* key, int value);

// Removes the last whole-key match (the last entry takes its place), freeing
// its strings. 1, or 0 when none matches.
int prefs_delete(PrefsTable* table, const char* key);

// 1 when some entry whole-key-matches key, else 0.
int prefs_has_key(PrefsTable table, const char* key);

// Renames a setting: the last entry whose key whole-key-matches key gets a
// copy of new_key as its key; its value is kept. 1, or 0 when none matches
// or new_key would break its line (see the top).
// Not used by the program; offered to complete the module.
int prefs_rename_key(PrefsTable* table, const char* key, const char* new_key);
