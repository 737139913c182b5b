#include "core/dynarray.h"

#include <cstdlib>
#include <cstring>

#include "platform/regular_file.h"

namespace {

// A block of `slots` elements. Never asks malloc for 0 bytes, so `data` is
// never null, even for empty arrays or elements of size 0.
uint8_t* allocate_slots(uint32_t slots, uint32_t element_size) {
  size_t bytes = static_cast<size_t>(slots) * element_size;
  return static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
}

void copy_bytes(void* to, const void* from, size_t bytes) {
  if (bytes) memcpy(to, from, bytes);
}

// The fill percentage resizing works with: the array's own when it lies
// from 0 to below 100, the default otherwise (at 100 or more growth could
// leave no room, and a negative one could ask for billions of slots).
double usable_fill(float fill_percent) {
  return (fill_percent >= 0.0f && fill_percent < 100.0f) ? fill_percent : DYNARRAY_FILL_PERCENT;
}

// The denominator of both resize formulas: the share of the new block that
// the elements fill (0.8 for the default 60 %).
double load_after_resize(float fill_percent) {
  return 0.5 + 0.005 * usable_fill(fill_percent);
}

// The integer part of a resize result, kept inside what an array can hold:
// never below `at_least` (just below 100 %, count + 1 rounded to single
// precision above 2^24 can fall short by one) and never above the largest
// 32-bit count (the cast would be undefined there).
uint32_t capacity_from(double slots, uint32_t at_least) {
  if (!(slots >= at_least)) return at_least;
  if (slots >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(slots);
}

void replace_storage(DynArray* array, uint32_t capacity) {
  uint8_t* block = allocate_slots(capacity, array->element_size);
  copy_bytes(block, array->data, static_cast<size_t>(array->count) * array->element_size);
  free(array->data);
  array->data = block;
  if (array->watcher) *array->watcher = block;
  array->capacity = capacity;
}

void grow_if_full(DynArray* array) {
  if (array->count < array->capacity) return;
  // The growth rule works in single precision: count + 1 is rounded to a
  // float first. Above 2^24 that may round down, which the floor of
  // capacity_from absorbs.
  float needed = static_cast<float>(array->count + 1.0);
  replace_storage(array,
                  capacity_from(needed / load_after_resize(array->fill_percent), array->count + 1));
}

// Capacity for `count` elements read from a binary form.
uint32_t read_capacity(uint32_t count, uint32_t min_capacity, float fill_percent) {
  uint32_t slots = capacity_from(count / load_after_resize(fill_percent), count);
  return slots > min_capacity ? slots : min_capacity;
}

// --- little-endian fields ---------------------------------------------------------

void put_u32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_u32(const uint8_t* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Largest block a reader grants beyond the bytes that the elements read fill
// (see dynarray_read in the header).
constexpr size_t READ_SPARE_BYTES = 65536;

// Reads up to `claimed` elements. The block grows only as bytes actually
// arrive (at most doubling, in steps of at least READ_SPARE_BYTES), so a
// header that claims more than the stream holds costs no more memory than
// the bytes that are there. Then the block is sized as the binary form
// prescribes, with min_capacity trimmed as described in the header.
DynArray read_elements(FILE* stream, uint32_t claimed, uint32_t element_size,
                       uint32_t min_capacity, float fill_percent) {
  DynArray array = {};
  array.element_size = element_size;
  array.fill_percent = static_cast<float>(usable_fill(fill_percent));

  uint8_t* block = nullptr;
  uint32_t count = claimed;  // elements of no bytes are all present
  if (element_size != 0) {
    uint64_t total = static_cast<uint64_t>(claimed) * element_size;
    uint64_t have = 0, room = 0;
    while (have < total) {
      if (have == room) {
        uint64_t step = room > READ_SPARE_BYTES ? room : READ_SPARE_BYTES;
        room = total - room < step ? total : room + step;
        block = static_cast<uint8_t*>(realloc(block, static_cast<size_t>(room)));
      }
      size_t wanted = static_cast<size_t>(room - have);
      size_t got = fread(block + have, 1, wanted, stream);
      have += got;
      if (got < wanted) break;
    }
    count = static_cast<uint32_t>(have / element_size);  // a cut last element is dropped
  }

  uint32_t capacity_for_data = read_capacity(count, 0, array.fill_percent);
  if (static_cast<uint64_t>(min_capacity) * element_size > READ_SPARE_BYTES &&
      min_capacity > capacity_for_data)
    min_capacity = capacity_for_data;
  array.count = count;
  array.min_capacity = min_capacity;
  array.capacity = read_capacity(count, min_capacity, array.fill_percent);
  size_t bytes = static_cast<size_t>(array.capacity) * element_size;
  array.data = static_cast<uint8_t*>(realloc(block, bytes ? bytes : 1));
  return array;
}

DynArray empty_unreadable() { return dynarray_create(0); }

}  // namespace

DynArray dynarray_create(uint32_t element_size) {
  DynArray array = {};
  array.element_size = element_size;
  array.min_capacity = DYNARRAY_INITIAL_CAPACITY;
  array.capacity = DYNARRAY_INITIAL_CAPACITY;
  array.fill_percent = DYNARRAY_FILL_PERCENT;
  array.data = allocate_slots(array.capacity, element_size);
  return array;
}

DynArray dynarray_copy(DynArray source) {
  DynArray copy = source;
  copy.watcher = nullptr;
  copy.data = allocate_slots(source.capacity, source.element_size);
  copy_bytes(copy.data, source.data, static_cast<size_t>(source.capacity) * source.element_size);
  return copy;
}

void** dynarray_set_watcher(DynArray* array, void** watcher) {
  void** previous = array->watcher;
  array->watcher = watcher;
  if (watcher) *watcher = array->data;
  return previous;
}

// The largest count a 32-bit array can reach; only arrays of 0-byte elements
// read from a file can get there.
constexpr uint32_t FULL_COUNT = 4294967295u;

uint32_t dynarray_append(DynArray* array, const void* element) {
  if (array->count == FULL_COUNT) return FULL_COUNT;
  grow_if_full(array);
  copy_bytes(array->data + static_cast<size_t>(array->count) * array->element_size, element,
             array->element_size);
  return array->count++;
}

void* dynarray_append_slot(DynArray* array) {
  if (array->count == FULL_COUNT) return nullptr;
  grow_if_full(array);
  return array->data + static_cast<size_t>(array->count++) * array->element_size;
}

int dynarray_find(DynArray array, const void* element) {
  for (uint32_t i = array.count; i-- > 0;) {
    const uint8_t* slot = array.data + static_cast<size_t>(i) * array.element_size;
    if (array.element_size == 0 || memcmp(slot, element, array.element_size) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void dynarray_remove_at(DynArray* array, uint32_t index) {
  // Tested against count rather than count - 1 so that an empty array,
  // whose count - 1 wraps to the largest index, is left alone too.
  if (index >= array->count) return;
  uint32_t last = array->count - 1;
  size_t size = array->element_size;
  if (index < last) copy_bytes(array->data + index * size, array->data + last * size, size);
  array->count = last;

  if (static_cast<float>(array->count) / static_cast<float>(array->capacity) <
          0.01 * usable_fill(array->fill_percent) &&
      array->capacity > array->min_capacity) {
    uint32_t capacity =
        capacity_from(array->count / load_after_resize(array->fill_percent), array->count);
    replace_storage(array, capacity > array->min_capacity ? capacity : array->min_capacity);
  }
}

int dynarray_remove(DynArray* array, const void* element) {
  int index = dynarray_find(*array, element);
  if (index < 0) return -1;
  dynarray_remove_at(array, static_cast<uint32_t>(index));
  return 0;
}

void dynarray_sort(DynArray* array, int (*compare)(const void*, const void*)) {
  if (array->count < 2 || array->element_size == 0) return;
  qsort(array->data, array->count, array->element_size, compare);
}

void dynarray_clear(DynArray* array) {
  free(array->data);
  array->count = 0;
  array->capacity = array->min_capacity;
  array->data = allocate_slots(array->capacity, array->element_size);
  if (array->watcher) *array->watcher = array->data;
}

void dynarray_free(DynArray array) {
  if (array.watcher) *array.watcher = nullptr;
  free(array.data);
}

void dynarray_destroy(DynArray* array) {
  if (!array) return;
  dynarray_free(*array);
  free(array);
}

// --- binary forms -------------------------------------------------------------------

void dynarray_write(DynArray array, FILE* stream) {
  if (!stream) return;
  uint8_t header[16];
  uint32_t fill_bits;
  static_assert(sizeof fill_bits == sizeof array.fill_percent, "fill_percent is 32 bits");
  memcpy(&fill_bits, &array.fill_percent, sizeof fill_bits);
  put_u32(header, array.count);
  put_u32(header + 4, array.element_size);
  put_u32(header + 8, array.min_capacity);
  put_u32(header + 12, fill_bits);
  fwrite(header, 1, sizeof header, stream);
  size_t bytes = static_cast<size_t>(array.count) * array.element_size;
  if (bytes) fwrite(array.data, 1, bytes, stream);
}

DynArray dynarray_read(FILE* stream) {
  uint8_t header[16];
  if (!stream || fread(header, 1, sizeof header, stream) != sizeof header)
    return empty_unreadable();
  uint32_t fill_bits = get_u32(header + 12);
  float fill_percent;
  memcpy(&fill_percent, &fill_bits, sizeof fill_percent);
  return read_elements(stream, get_u32(header), get_u32(header + 4), get_u32(header + 8),
                       fill_percent);
}

void dynarray_write_compact(DynArray array, FILE* stream) {
  if (!stream || array.element_size > 255) return;
  uint8_t header[5];
  put_u32(header, array.count);
  header[4] = static_cast<uint8_t>(array.element_size);
  fwrite(header, 1, sizeof header, stream);
  size_t bytes = static_cast<size_t>(array.count) * array.element_size;
  if (bytes) fwrite(array.data, 1, bytes, stream);
}

DynArray dynarray_read_compact(FILE* stream) {
  uint8_t header[5];
  if (!stream || fread(header, 1, sizeof header, stream) != sizeof header)
    return empty_unreadable();
  return read_elements(stream, get_u32(header), header[4], DYNARRAY_INITIAL_CAPACITY,
                       DYNARRAY_FILL_PERCENT);
}

void dynarray_save_compact(DynArray array, const char* path) {
  FILE* file = platform_open_regular_file(path, "wb");
  if (!file) return;
  dynarray_write_compact(array, file);
  fclose(file);
}

DynArray dynarray_load_compact(const char* path) {
  FILE* file = platform_open_regular_file(path, "rb");
  if (!file) return empty_unreadable();
  DynArray array = dynarray_read_compact(file);
  fclose(file);
  return array;
}

// --- strings ----------------------------------------------------------------------

int string_duplicate(char** target, const char* text) {
  size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  memcpy(copy, text, length + 1);
  *target = copy;
  return static_cast<int>(length);
}

int string_assign(char** target, const char* text) {
  // Copy before freeing: text may be the very string being replaced.
  char* old = *target;
  int length = string_duplicate(target, text);
  free(old);
  return length;
}
