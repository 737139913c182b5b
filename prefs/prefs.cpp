#include "prefs/prefs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/helpers.h"
#include "platform/file_stamp.h"
#include "platform/replace_file.h"

namespace {

bool is_line_end(int c) { return c == '\r' || c == '\n' || c == 0; }

PrefsEntry* entry_at(PrefsTable table, uint32_t index) {
  return reinterpret_cast<PrefsEntry*>(table.data) + index;
}

bool prefix_match(const char* key, const char* sought) { return ascii_starts_with(key, sought); }

bool whole_match(const char* key, const char* text) { return ascii_equals_bytes(key, text, strlen(text)); }

// Index of the last entry matching text, or -1.
int last_match(PrefsTable table, const char* text, bool (*match)(const char*, const char*)) {
  for (uint32_t i = table.count; i-- > 0;)
    if (match(entry_at(table, i)->key, text)) return static_cast<int>(i);
  return -1;
}

void append_copies(PrefsTable* table, const char* key, const char* value) {
  PrefsEntry entry;
  string_duplicate(&entry.key, key);
  string_duplicate(&entry.value, value);
  dynarray_append(table, &entry);
}

// A heap copy of the bytes [from, to), terminated.
char* copy_span(const char* from, const char* to) {
  size_t length = static_cast<size_t>(to - from);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (length) memcpy(copy, from, length);
  copy[length] = '\0';
  return copy;
}

// Splits one line [line, end) (no line-end bytes inside) into a trimmed key
// and value at its first ':' and appends them; a line without ':' is dropped.
void add_line(PrefsTable* table, const char* line, const char* end) {
  const char* colon = static_cast<const char*>(memchr(line, ':', static_cast<size_t>(end - line)));
  if (!colon) return;
  // ':' is not whitespace, so the forward skips stop at it or at the line's
  // end; the backward steps stop at the span's start.
  const char* key_start = line;
  while (ascii_space(*key_start)) key_start++;
  const char* key_end = colon;
  while (key_end > key_start && ascii_space(key_end[-1])) key_end--;
  const char* value_start = colon + 1;
  while (value_start < end && ascii_space(*value_start)) value_start++;
  const char* value_end = end;
  while (value_end > value_start && ascii_space(value_end[-1])) value_end--;
  PrefsEntry entry;
  entry.key = copy_span(key_start, key_end);
  entry.value = copy_span(value_start, value_end);
  dynarray_append(table, &entry);
}

// A text that a written "key: value" line would not give back: a line end
// (CR or LF) starts another line, and in a key a ':' moves the split.
bool breaks_line(const char* text, bool is_key) {
  if (!text) return true;
  for (; *text; text++)
    if (*text == '\r' || *text == '\n' || (is_key && *text == ':')) return true;
  return false;
}

}  // namespace

char* prefs_read_line(FILE* stream) {
  if (!stream) return nullptr;
  const long start = ftell(stream);
  if (start < 0) return nullptr;

  char* line = nullptr;
  size_t length = 0;
  for (int attempt = 0;; attempt++) {
    if (attempt > 0 && fseek(stream, start, SEEK_SET) != 0) {
      free(line);
      return nullptr;
    }
    size_t count = 0;
    int c;
    while ((c = fgetc(stream)) != EOF && !is_line_end(c)) count++;

    free(line);
    line = static_cast<char*>(malloc(count + 1));
    if (fseek(stream, start, SEEK_SET) != 0) {
      free(line);
      return nullptr;
    }
    length = count ? fread(line, 1, count, stream) : 0;
    // Fewer bytes than counted: the file changed under us. Count again.
    if (length == count || attempt == PREFS_LINE_READ_RETRIES) break;
  }
  // Only a file that changed between the passes can put a line end here.
  for (size_t i = 0; i < length; i++)
    if (is_line_end(static_cast<unsigned char>(line[i]))) length = i;
  line[length] = '\0';

  if (fgetc(stream) == '\r') {
    const int next = fgetc(stream);
    if (next != '\n' && next != EOF) fseek(stream, -1, SEEK_CUR);
  }
  // ferror too: a stream that fails (a folder opened as a file) must end the
  // caller's loop rather than give empty lines for ever.
  if (length == 0 && (feof(stream) || ferror(stream))) {
    free(line);
    return nullptr;
  }
  return line;
}

PrefsTable prefs_read(const char* path) { return prefs_read_file(path, nullptr); }

PrefsTable prefs_read_file(const char* path, PrefsReadStatus* status) {
  PrefsReadStatus ignored;
  if (!status) status = &ignored;
  *status = PREFS_READ_DONE;
  PrefsTable table = dynarray_create(sizeof(PrefsEntry));
  // One read of the whole file (regular files only), then one pass over the
  // bytes. One byte past the limit is asked for: when it comes, the file is
  // too long and none of it is used. Empty lines hold no ':', so CR LF need
  // not be told from CR and LF: every CR, LF or zero byte simply ends a line.
  int32_t size = -1;
  char* text = reinterpret_cast<char*>(read_file_head(path, &size, PREFS_MAX_FILE_SIZE + 1));
  if (size > PREFS_MAX_FILE_SIZE) {
    free(text);
    *status = PREFS_READ_TOO_LARGE;
    return table;
  }
  if (!text) {
    // Not even opened (an empty file opens and reads as nothing): missing,
    // or there and not to be read.
    if (size < 0) {
      PlatformFileStamp stamp;
      platform_file_stamp(path, &stamp);
      *status = stamp.exists ? PREFS_READ_UNREADABLE : PREFS_READ_MISSING;
    }
    return table;
  }
  const char* end = text + size;
  const char* line = text;
  for (const char* at = text; at < end; at++) {
    if (is_line_end(static_cast<unsigned char>(*at))) {
      add_line(&table, line, at);
      line = at + 1;
    }
  }
  add_line(&table, line, end);
  free(text);
  return table;
}

const char* prefs_lookup(PrefsTable table, const char* key) {
  int index = last_match(table, key, prefix_match);
  return index < 0 ? nullptr : entry_at(table, static_cast<uint32_t>(index))->value;
}

void prefs_add_default(PrefsTable* table, const char* key, const char* value) {
  if (breaks_line(key, true) || breaks_line(value, false)) return;
  if (last_match(*table, key, whole_match) < 0) append_copies(table, key, value);
}

// One "key: value" line per entry, in table order.
static int write_entries(FILE* temp, const void* context) {
  const PrefsTable* table = static_cast<const PrefsTable*>(context);
  for (uint32_t i = 0; i < table->count; i++) {
    const PrefsEntry* entry = entry_at(*table, i);
    if (fprintf(temp, "%s: %s\n", entry->key, entry->value) < 0) return 0;
  }
  return 1;
}

void prefs_write(PrefsTable table, const char* path) {
  replace_file_with_writer(path, write_entries, &table, REPLACE_FILE_SYNC);
}

// Whether `text` starts at *at within [*at, end); moves *at past it when so.
static bool take_bytes(const uint8_t** at, const uint8_t* end, const char* text) {
  const size_t length = strlen(text);
  if (size_t(end - *at) < length || memcmp(*at, text, length) != 0) return false;
  *at += length;
  return true;
}

int prefs_file_matches(PrefsTable table, const char* path) {
  // The length prefs_write would give the file, with text-mode line ends.
  const size_t line_end = strlen(PLATFORM_TEXT_LINE_END);
  size_t expected = 0;
  for (uint32_t i = 0; i < table.count; i++) {
    const PrefsEntry* entry = entry_at(table, i);
    expected += strlen(entry->key) + 2 + strlen(entry->value) + line_end;
    if (expected >= size_t(INT32_MAX)) return 0;
  }
  // One byte more than expected is read, so that a longer file differs.
  int32_t size = 0;
  uint8_t* bytes = read_file_head(path, &size, int32_t(expected) + 1);
  bool same = size_t(size) == expected && (bytes || expected == 0);
  if (same && expected > 0) {
    const uint8_t* at = bytes;
    const uint8_t* end = bytes + size;
    for (uint32_t i = 0; same && i < table.count; i++) {
      const PrefsEntry* entry = entry_at(table, i);
      same = take_bytes(&at, end, entry->key) && take_bytes(&at, end, ": ") &&
             take_bytes(&at, end, entry->value) && take_bytes(&at, end, PLATFORM_TEXT_LINE_END);
    }
  }
  free(bytes);
  return same ? 1 : 0;
}

void prefs_write_if_changed(PrefsTable table, const char* path) {
  if (!prefs_file_matches(table, path)) prefs_write(table, path);
}

void prefs_free(PrefsTable table) {
  for (uint32_t i = table.count; i-- > 0;) {
    free(entry_at(table, i)->key);
    free(entry_at(table, i)->value);
  }
  dynarray_free(table);
}

const char* prefs_lookup_nth(PrefsTable table, const char* key, int n) {
  if (n < 1) return nullptr;
  for (uint32_t i = 0; i < table.count; i++) {
    const PrefsEntry* entry = entry_at(table, i);
    if (prefix_match(entry->key, key) && --n == 0) return entry->value;
  }
  return nullptr;
}

void prefs_set(PrefsTable* table, const char* key, const char* value) {
  if (breaks_line(key, true) || breaks_line(value, false)) return;
  int index = last_match(*table, key, prefix_match);
  if (index < 0)
    append_copies(table, key, value);
  else
    string_assign(&entry_at(*table, static_cast<uint32_t>(index))->value, value);
}

void prefs_set_int(PrefsTable* table, const char* key, int value) {
  char text[30];
  snprintf(text, sizeof text, "%d", value);
  prefs_set(table, key, text);
}

int prefs_delete(PrefsTable* table, const char* key) {
  int index = last_match(*table, key, whole_match);
  if (index < 0) return 0;
  PrefsEntry* entry = entry_at(*table, static_cast<uint32_t>(index));
  free(entry->key);
  free(entry->value);
  dynarray_remove_at(table, static_cast<uint32_t>(index));
  return 1;
}

int prefs_has_key(PrefsTable table, const char* key) {
  return last_match(table, key, whole_match) >= 0 ? 1 : 0;
}

int prefs_rename_key(PrefsTable* table, const char* key, const char* new_key) {
  if (breaks_line(new_key, true)) return 0;
  int index = last_match(*table, key, whole_match);
  if (index < 0) return 0;
  string_assign(&entry_at(*table, static_cast<uint32_t>(index))->key, new_key);
  return 1;
}
