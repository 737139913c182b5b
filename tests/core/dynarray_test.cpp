/*
 * Tests the dynamic array of fixed-size elements: creating it, growing it on append, shrinking it
 * on removal, the watcher pointer that follows the data block, copying, sorting, and the full and
 * compact binary file forms. Small helpers build arrays of any capacity by hand, turn a writer's
 * output into a byte vector and bytes back into a stream, and assemble 16-byte full headers, so
 * each test can state the exact capacities and bytes it expects. The file tests feed cut,
 * oversized and random headers to the readers and check that what comes back is bounded by the
 * bytes actually present, not by what the header claims.
 */
#include "core/dynarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/common/nonregular_files.h"

namespace {

// Raw contents of a stream, as produced by the array writers or fed to the readers.
typedef std::vector<uint8_t> Bytes;

// An array of 4-byte ints holding 0 .. count-1 in a block of `capacity`
// slots, built by hand so that any capacity can be set up.
DynArray int_array(uint32_t capacity, uint32_t count, float fill = 60.0f) {
  DynArray array = dynarray_create(sizeof(int));
  // The block that dynarray_create allocated is replaced by one of exactly `capacity` ints;
  // min_capacity keeps create's value of 1 and element_size stays sizeof(int).
  free(array.data);
  array.data = static_cast<uint8_t*>(malloc(capacity * sizeof(int)));
  array.capacity = capacity;
  array.fill_percent = fill;
  for (uint32_t i = 0; i < count; i++) reinterpret_cast<int*>(array.data)[i] = static_cast<int>(i);
  array.count = count;
  return array;
}

// Only the first count elements are copied, so slots past count never affect a comparison.
std::vector<int> ints(DynArray array) {
  const int* data = reinterpret_cast<const int*>(array.data);
  return std::vector<int>(data, data + array.count);
}

FILE* stream_of(const Bytes& bytes) {
  // A temporary stream holding exactly `bytes`, rewound so a reader starts at the first byte;
  // empty input leaves it empty, which a reader meets as an immediate end of file.
  FILE* stream = tmpfile();
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), stream);
  rewind(stream);
  return stream;
}

Bytes bytes_written(void (*write)(DynArray, FILE*), DynArray array) {
  FILE* stream = tmpfile();
  write(array, stream);
  // The writer leaves the position at the end of what it wrote, so ftell gives the byte count: two
  // 2-byte elements in the full form give 16 + 4 = 20.
  Bytes bytes(static_cast<size_t>(ftell(stream)));
  rewind(stream);
  if (!bytes.empty()) {
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
  }
  fclose(stream);
  return bytes;
}

void put_u32(Bytes* out, uint32_t value) {
  // Least significant byte first, so 2 becomes 02 00 00 00, the byte order the writer's output
  // shows in WritesExactBytes.
  for (int i = 0; i < 4; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes full_header(uint32_t count, uint32_t element_size, uint32_t min_capacity, float fill) {
  Bytes bytes;
  uint32_t fill_bits;
  // memcpy takes the float's bit pattern as it is, so NaN, infinity and negative fills reach the
  // reader unchanged.
  memcpy(&fill_bits, &fill, 4);
  // The four words in the order of the full form: count, element size, minimum capacity, fill
  // percent; element data follows from byte 16.
  put_u32(&bytes, count);
  put_u32(&bytes, element_size);
  put_u32(&bytes, min_capacity);
  put_u32(&bytes, fill_bits);
  return bytes;
}

TEST(DynArray, CreateGivesOneEmptySlot) {
  // A new array holds nothing yet already has one allocated slot and the default fill percent of
  // 60.
  DynArray array = dynarray_create(12);
  EXPECT_EQ(array.count, 0u);
  EXPECT_EQ(array.capacity, 1u);
  EXPECT_EQ(array.min_capacity, 1u);
  EXPECT_EQ(array.element_size, 12u);
  EXPECT_EQ(array.fill_percent, 60.0f);
  EXPECT_EQ(array.watcher, nullptr);
  EXPECT_NE(array.data, nullptr);
  dynarray_free(array);
}

TEST(DynArray, GrowthFromAFullArray) {
  struct Case {
    const char* name;
    uint32_t capacity;
    float fill;
    uint32_t grown;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The grown capacities equal trunc((capacity + 1) / ((1 + fill / 100) / 2)): with fill 60 the
  // divisor is 0.8, so capacity 8 gives 9 / 0.8 = 11.25, hence 11; fill 0 gives a divisor of 0.5
  // and 5 / 0.5 = 10; fill 99 gives 0.995 and 5 / 0.995 = 5.02, hence 5.
  const Case cases[] = {
      {"capacity_1", 1, 60, 2},
      {"capacity_2", 2, 60, 3},
      {"capacity_3", 3, 60, 5},
      {"capacity_8", 8, 60, 11},
      {"capacity_20", 20, 60, 26},
      {"fill_0_doubles", 4, 0, 10},
      {"fill_99", 4, 99, 5},
      // Out-of-range percentages resize as the default 60 would.
      {"fill_100", 4, 100, 6},
      {"fill_150", 4, 150, 6},
      {"fill_negative", 4, -100, 6},
      {"fill_nan", 4, nan, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynArray array = int_array(c.capacity, c.capacity, c.fill);
    int value = 77;
    // append returns the index the value went to, which for a full array is its old capacity.
    EXPECT_EQ(dynarray_append(&array, &value), c.capacity);
    EXPECT_EQ(array.capacity, c.grown);
    std::vector<int> expected;
    for (uint32_t i = 0; i < c.capacity; i++) expected.push_back(static_cast<int>(i));
    expected.push_back(77);
    EXPECT_EQ(ints(array), expected);
    dynarray_free(array);
  }
}

// Above 2^24 single precision can no longer hold every count, which shows
// where the resize rules round: count + 1 before growing, count and capacity
// before the shrink test, but not the count that sizes the shrunk block.
// Elements of size 0 make such counts cheap.
TEST(DynArray, ResizeRoundsHugeCountsToSinglePrecision) {
  DynArray full = dynarray_create(0);
  // Element size 0 makes the data block empty, so counts this large cost no memory.
  full.capacity = full.count = 16777218;
  full.fill_percent = 50.0f;
  dynarray_append_slot(&full);
  // 16777219 rounds to 16777220; / 0.75 = 22369626.67 (unrounded: 22369625.33).
  EXPECT_EQ(full.capacity, 22369626u);
  dynarray_free(full);

  DynArray sparse = dynarray_create(0);
  sparse.capacity = 27962028;
  sparse.count = 16777218;
  // Removing index 0 lowers the count by one before the array decides whether to shrink.
  dynarray_remove_at(&sparse, 0);
  // 16777217 rounds to 16777216, and 16777216 / 27962028 < 0.6 (unrounded it
  // is just above); the new block is trunc(16777217 / 0.8) = 20971521.
  EXPECT_EQ(sparse.count, 16777217u);
  EXPECT_EQ(sparse.capacity, 20971521u);
  dynarray_free(sparse);
}

TEST(DynArray, AppendFillsWithoutGrowingUntilFull) {
  DynArray array = dynarray_create(sizeof(int));
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 12; i++) {
    dynarray_append(&array, &i);
    capacities.push_back(array.capacity);
  }
  // Growth happens only when a full array takes one more element: at capacity 5 the sixth append
  // gives trunc(6 / 0.8) = 7, at 7 the eighth gives 10, at 10 the eleventh gives 13.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 3, 5, 5, 7, 7, 10, 10, 10, 13, 13}));
  EXPECT_EQ(ints(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  dynarray_free(array);
}

TEST(DynArray, AppendSlotReturnsTheNewLastSlot) {
  DynArray array = int_array(2, 2);
  // Capacity 2 is full, so the array grows to 3 first; the returned slot lies in the new block and
  // can be written through at once.
  int* slot = static_cast<int*>(dynarray_append_slot(&array));
  EXPECT_EQ(array.count, 3u);
  EXPECT_EQ(slot, reinterpret_cast<int*>(array.data) + 2);
  *slot = 42;
  EXPECT_EQ(ints(array), (std::vector<int>{0, 1, 42}));
  dynarray_free(array);
}

TEST(DynArray, RemoveAtMovesTheLastElementAndShrinks) {
  struct Case {
    const char* name;
    uint32_t capacity, count, index;
    std::vector<int> left;
    uint32_t capacity_after;
  };
  // The removed slot takes the last element, so order is not kept: {0, 1, 2} minus index 0 is {2,
  // 1}. An index at or past count changes nothing. The array shrinks once count / capacity falls
  // below 0.6: 5 of 10 is 0.5 and gives trunc(5 / 0.8) = 6, while 6 of 10 is exactly 0.6 and keeps
  // 10; an empty result keeps min_capacity, 1 slot.
  const Case cases[] = {
      {"first_of_three", 3, 3, 0, {2, 1}, 3},
      {"last_moves_nothing", 3, 3, 2, {0, 1}, 3},
      {"index_equal_count", 3, 3, 3, {0, 1, 2}, 3},
      {"index_far_out", 3, 3, 4000000000u, {0, 1, 2}, 3},
      {"empty_array", 3, 0, 0, {}, 3},
      {"empty_array_top_index", 3, 0, 4294967295u, {}, 3},
      {"to_6_of_10_keeps", 10, 7, 6, {0, 1, 2, 3, 4, 5}, 10},
      {"to_5_of_10_shrinks", 10, 6, 5, {0, 1, 2, 3, 4}, 6},
      {"to_0_of_2_stops_at_min", 2, 1, 0, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynArray array = int_array(c.capacity, c.count);
    dynarray_remove_at(&array, c.index);
    EXPECT_EQ(ints(array), c.left);
    EXPECT_EQ(array.capacity, c.capacity_after);
    dynarray_free(array);
  }
}

TEST(DynArray, AppendRemoveAtCapacityOneSwingsBetweenOneAndTwo) {
  DynArray array = dynarray_create(sizeof(int));
  int value = 5;
  dynarray_append(&array, &value);
  dynarray_append(&array, &value);
  EXPECT_EQ(array.capacity, 2u);
  // One of two is 0.5, below the 0.6 mark, giving trunc(1 / 0.8) = 1; the next removal leaves the
  // minimum of 1.
  dynarray_remove_at(&array, 1);
  dynarray_remove_at(&array, 0);
  EXPECT_EQ(array.capacity, 1u);
  dynarray_free(array);
}

TEST(DynArray, FindTakesTheHighestIndexAndRemoveUsesIt) {
  DynArray array = dynarray_create(sizeof(int));
  for (int v : {7, 9, 7}) dynarray_append(&array, &v);
  int x = 7, y = 9, missing = 8;
  // The last match wins, so the 7 is found at index 2, not 0.
  EXPECT_EQ(dynarray_find(array, &x), 2);
  EXPECT_EQ(dynarray_find(array, &y), 1);
  EXPECT_EQ(dynarray_find(array, &missing), -1);
  // A value that is absent gives -1 and leaves the array as it was.
  EXPECT_EQ(dynarray_remove(&array, &missing), -1);
  EXPECT_EQ(ints(array), (std::vector<int>{7, 9, 7}));
  // On success remove returns 0, not the index, and the last 7 fills the gap at index 1.
  EXPECT_EQ(dynarray_remove(&array, &y), 0);
  EXPECT_EQ(ints(array), (std::vector<int>{7, 7}));
  dynarray_free(array);
}

TEST(DynArray, WatcherFollowsEveryMoveOfTheStorage) {
  DynArray array = dynarray_create(sizeof(int));
  void* first = nullptr;
  void* second = nullptr;
  // set_watcher returns the previously set watcher, none at first, and writes the current data
  // address into the new one at once.
  EXPECT_EQ(dynarray_set_watcher(&array, &first), nullptr);
  EXPECT_EQ(first, array.data);

  for (int i = 0; i < 20; i++) {
    dynarray_append(&array, &i);
    // Growth may move the block, so the watched pointer is checked after every single append,
    // stopping at the first mismatch.
    ASSERT_EQ(first, array.data) << "after append " << i;
  }
  dynarray_append_slot(&array);
  EXPECT_EQ(first, array.data);
  while (array.count > 1) {
    dynarray_remove_at(&array, 0);
    ASSERT_EQ(first, array.data) << "after removal down to " << array.count;
  }
  // Setting a second watcher hands back the first one; from here the test checks only `second`.
  EXPECT_EQ(dynarray_set_watcher(&array, &second), &first);
  EXPECT_EQ(second, array.data);
  // clear drops the array back to one slot, which may move the block, so the watcher is checked
  // again.
  dynarray_clear(&array);
  EXPECT_EQ(second, array.data);
  EXPECT_EQ(array.count, 0u);
  EXPECT_EQ(array.capacity, 1u);
  dynarray_free(array);
  // Freeing writes null into the watcher, so the watched pointer is not left holding the released
  // address.
  EXPECT_EQ(second, nullptr);
}

TEST(DynArray, DestroyFreesAHeapRecordAndNullsTheWatcher) {
  // destroy is for a record that itself lives on the heap: it frees both the data block and the
  // record, which this malloc sets up.
  DynArray* array = static_cast<DynArray*>(malloc(sizeof(DynArray)));
  *array = dynarray_create(sizeof(int));
  void* watched = nullptr;
  dynarray_set_watcher(array, &watched);
  EXPECT_NE(watched, nullptr);
  dynarray_destroy(array);  // LeakSanitizer checks that both blocks went
  EXPECT_EQ(watched, nullptr);
}

TEST(DynArray, CopyOwnsItsWholeBlockAndHasNoWatcher) {
  DynArray source = int_array(5, 3);
  // Slot 4 lies past count 3; finding 1234 in the copy shows the whole capacity block is
  // duplicated, not only the used elements.
  reinterpret_cast<int*>(source.data)[4] = 1234;  // beyond count, copied too
  void* watched = nullptr;
  dynarray_set_watcher(&source, &watched);
  DynArray copy = dynarray_copy(source);
  EXPECT_NE(copy.data, source.data);
  EXPECT_EQ(copy.watcher, nullptr);
  EXPECT_EQ(copy.count, 3u);
  EXPECT_EQ(copy.capacity, 5u);
  EXPECT_EQ(copy.min_capacity, source.min_capacity);
  EXPECT_EQ(copy.element_size, source.element_size);
  EXPECT_EQ(copy.fill_percent, source.fill_percent);
  EXPECT_EQ(reinterpret_cast<int*>(copy.data)[4], 1234);
  // Writing through the copy must leave the source unchanged, showing the two blocks are separate.
  reinterpret_cast<int*>(copy.data)[0] = 99;
  EXPECT_EQ(ints(source), (std::vector<int>{0, 1, 2}));
  dynarray_free(copy);
  dynarray_free(source);
}

int compare_ints(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  // Gives -1, 0 or 1 without subtracting, so extreme ints cannot overflow the result.
  return (x > y) - (x < y);
}

TEST(DynArray, SortOrdersTheElementsInUse) {
  DynArray array = dynarray_create(sizeof(int));
  // Includes a negative value and a duplicate 5; only the five elements in use are sorted,
  // ascending.
  for (int v : {5, -2, 9, 0, 5}) dynarray_append(&array, &v);
  dynarray_sort(&array, compare_ints);
  EXPECT_EQ(ints(array), (std::vector<int>{-2, 0, 5, 5, 9}));
  dynarray_free(array);
}

TEST(DynArray, StringCopies) {
  char* text = nullptr;
  // The return is the length in bytes: 6 here, and 3 for the three high bytes below, each counted
  // as one.
  EXPECT_EQ(string_duplicate(&text, "colour"), 6);
  EXPECT_STREQ(text, "colour");
  char* before = text;
  EXPECT_EQ(string_assign(&text, ""), 0);
  EXPECT_STREQ(text, "");
  EXPECT_NE(text, before);  // LeakSanitizer: the old string was freed
  // The source is the destination's own text; the result must still be a valid empty string.
  EXPECT_EQ(string_assign(&text, text), 0);  // its own text
  EXPECT_STREQ(text, "");
  char* other = nullptr;
  EXPECT_EQ(string_duplicate(&other, "\xE9t\xE9"), 3);
  EXPECT_STREQ(other, "\xE9t\xE9");
  free(text);
  free(other);
}

// --- binary forms -------------------------------------------------------------------

TEST(DynArrayFile, WritesExactBytes) {
  DynArray array = dynarray_create(2);
  uint8_t a[2] = {0x02, 0x01}, b[2] = {0x04, 0x03};
  dynarray_append(&array, a);
  dynarray_append(&array, b);
  // The full form is count 2, element size 2, min capacity 1 and the bits of the default fill 60,
  // each as a little-endian word, then the four element bytes; the compact form keeps only the
  // count word and a one-byte element size before the data.
  EXPECT_EQ(bytes_written(dynarray_write, array),
            (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x70, 0x42, 2, 1, 4, 3}));
  EXPECT_EQ(bytes_written(dynarray_write_compact, array), (Bytes{2, 0, 0, 0, 2, 2, 1, 4, 3}));
  dynarray_free(array);

  DynArray wide = dynarray_create(256);
  dynarray_append_slot(&wide);
  // An element size of 256 does not fit the compact form's size byte, so that writer writes
  // nothing, while the full form still writes 16 header bytes plus one 256-byte element.
  EXPECT_EQ(bytes_written(dynarray_write_compact, wide), Bytes{}) << "size does not fit a byte";
  EXPECT_EQ(bytes_written(dynarray_write, wide).size(), 16u + 256u);
  dynarray_free(wide);
}

TEST(DynArrayFile, RoundTripsBothForms) {
  DynArray array = dynarray_create(sizeof(int));
  for (int i = 0; i < 9; i++) dynarray_append(&array, &i);
  // A fill of 30 makes the capacity divisor (1 + 0.3) / 2 = 0.65; the full form keeps it, the
  // compact form has no field for it.
  array.fill_percent = 30.0f;

  FILE* stream = stream_of(bytes_written(dynarray_write, array));
  DynArray full = dynarray_read(stream);
  fclose(stream);
  EXPECT_EQ(ints(full), ints(array));
  EXPECT_EQ(full.fill_percent, 30.0f);
  EXPECT_EQ(full.min_capacity, 1u);
  EXPECT_EQ(full.capacity, 13u);  // trunc(9 / 0.65)
  EXPECT_EQ(full.watcher, nullptr);
  dynarray_free(full);

  // This pair goes through a real file in the process's scratch folder rather than a temporary
  // stream.
  dynarray_save_compact(array, "array.cgf");
  DynArray compact = dynarray_load_compact("array.cgf");
  EXPECT_EQ(ints(compact), ints(array));
  // The compact form stores no fill percent, so the loaded array falls back to 60 and its divisor
  // of 0.8.
  EXPECT_EQ(compact.fill_percent, 60.0f);
  EXPECT_EQ(compact.capacity, 11u);  // trunc(9 / 0.8)
  dynarray_free(compact);
  dynarray_free(array);
}

TEST(DynArrayFile, MissingOrCutInputGivesAnEmptyArray) {
  DynArray missing = dynarray_load_compact("no such file.cgf");
  EXPECT_EQ(missing.count, 0u);
  // A missing file yields element size 0 as well as no elements.
  EXPECT_EQ(missing.element_size, 0u);
  dynarray_free(missing);

  const Bytes header = full_header(3, 4, 1, 60.0f);
  // Cuts at 0, 1 and 15 bytes cover an empty stream, a partial first word and a header one byte
  // short; each must give an empty array with one slot.
  for (size_t cut : {0, 1, 15}) {
    FILE* stream = stream_of(Bytes(header.begin(), header.begin() + cut));
    DynArray array = dynarray_read(stream);
    fclose(stream);
    EXPECT_EQ(array.count, 0u) << "header cut at " << cut;
    EXPECT_EQ(array.capacity, 1u);
    dynarray_free(array);
  }
  // A compact count of 1 with no element-size byte after it must also give an empty array.
  FILE* stream = stream_of(Bytes{1, 0, 0, 0});
  DynArray array = dynarray_read_compact(stream);
  fclose(stream);
  EXPECT_EQ(array.count, 0u);
  dynarray_free(array);
}

TEST(DynArrayFile, SpecialFilesLoadLikeMissingOnes) {
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    // A kind that cannot be made stops the test, as the load below would otherwise only meet a
    // missing file.
    ASSERT_TRUE(special.make("special.cgf"));
    // The load runs in a child under an alarm, so one that blocks on the FIFO fails this case
    // instead of hanging the suite.
    EXPECT_RETURNS_IN_TIME({
      DynArray array = dynarray_load_compact("special.cgf");
      EXPECT_EQ(array.count, 0u);
      EXPECT_EQ(array.element_size, 0u);
      dynarray_free(array);
    });
  }
}

// Saving to a FIFO, a device or a folder returns at once and writes nothing:
// an ordinary open would wait for ever for a FIFO's reader.
TEST(DynArrayFile, SavingToSpecialFilesReturnsAtOnce) {
  DynArray array = dynarray_create(1);
  uint8_t byte = 7;
  dynarray_append(&array, &byte);
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make("saved.cgf"));
    EXPECT_RETURNS_IN_TIME(dynarray_save_compact(array, "saved.cgf"));
    // Checked in the test process after the child exits, so any replacement the child made would
    // show here.
    EXPECT_TRUE(nonregular_files::still_special("saved.cgf"));
  }
  // The last kind made is an empty folder, which remove takes.
  std::filesystem::remove("saved.cgf");
  dynarray_free(array);
}

// Headers that claim what the stream does not hold. Each case gives the
// header, how many element bytes follow, and the array expected back.
TEST(DynArrayFile, ReaderTrustsOnlyTheDataThatArrives) {
  struct Case {
    const char* name;
    Bytes header;
    size_t data_bytes;
    uint32_t count, element_size, min_capacity, capacity;
    float fill;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Expected capacity is trunc(count / ((1 + fill / 100) / 2)), raised to min_capacity: 3 / 0.8
  // gives 3, 5 / 0.8 gives 6, 8 / 0.8 gives 10, 8 / 0.5 gives 16 for fill 0, and 100 stands for a
  // legitimate minimum. The count drops to the whole elements the data holds (14 bytes of 4-byte
  // elements give 3), oversized minimums come back as 2 with two elements or 0 with none, any fill
  // outside 0 to below 100 (NaN and infinity too) becomes 60, and size-0 elements need no data, so
  // the top count stands.
  const Case cases[] = {
      {"as_claimed", full_header(3, 4, 1, 60), 12, 3, 4, 1, 3, 60},
      {"legit_min_capacity_kept", full_header(1, 4, 100, 60), 4, 1, 4, 100, 100, 60},
      {"claims_more_than_held", full_header(1000000, 4, 1, 60), 14, 3, 4, 1, 3, 60},
      {"claims_4g_elements", full_header(0xFFFFFFFFu, 1, 1, 60), 5, 5, 1, 1, 6, 60},
      {"claims_petabytes", full_header(0xFFFFFFFFu, 0xFFFFu, 1, 60), 70000, 1, 0xFFFFu, 1, 1, 60},
      {"element_too_big_for_data", full_header(1, 0xFFFFFFFFu, 1, 60), 10, 0, 0xFFFFFFFFu, 0, 0, 60},
      {"huge_min_capacity", full_header(2, 4, 0xFFFFFFFFu, 60), 8, 2, 4, 2, 2, 60},
      {"huge_min_capacity_empty", full_header(0, 4, 0x10000000u, 60), 0, 0, 4, 0, 0, 60},
      {"fill_100", full_header(8, 1, 1, 100), 8, 8, 1, 1, 10, 60},
      {"fill_250", full_header(8, 1, 1, 250), 8, 8, 1, 1, 10, 60},
      {"fill_negative", full_header(8, 1, 1, -60), 8, 8, 1, 1, 10, 60},
      {"fill_nan", full_header(8, 1, 1, nan), 8, 8, 1, 1, 10, 60},
      {"fill_infinite", full_header(8, 1, 1, inf), 8, 8, 1, 1, 10, 60},
      {"fill_0", full_header(8, 1, 1, 0), 8, 8, 1, 1, 16, 0},
      {"element_size_0", full_header(7, 0, 1, 60), 0, 7, 0, 1, 8, 60},
      {"element_size_0_top_count", full_header(0xFFFFFFFFu, 0, 1, 60), 0, 0xFFFFFFFFu, 0, 1,
       0xFFFFFFFFu, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes input = c.header;
    // Each data byte is i * 7 + 1, so a shifted or misplaced element does not compare equal.
    for (size_t i = 0; i < c.data_bytes; i++) input.push_back(static_cast<uint8_t>(i * 7 + 1));
    FILE* stream = stream_of(input);
    DynArray array = dynarray_read(stream);
    fclose(stream);
    EXPECT_EQ(array.count, c.count);
    EXPECT_EQ(array.element_size, c.element_size);
    EXPECT_EQ(array.min_capacity, c.min_capacity);
    EXPECT_EQ(array.capacity, c.capacity);
    EXPECT_EQ(array.fill_percent, c.fill);
    // Only the elements kept are compared, against the bytes right after the 16-byte header.
    size_t bytes = static_cast<size_t>(array.count) * array.element_size;
    EXPECT_TRUE(std::equal(array.data, array.data + bytes, input.begin() + 16));
    // With the count already at the 32-bit top, append returns the count unchanged and append_slot
    // returns null, and the count does not wrap to 0.
    if (c.element_size == 0 && c.count == 0xFFFFFFFFu) {
      int unused = 0;
      EXPECT_EQ(dynarray_append(&array, &unused), 0xFFFFFFFFu);
      EXPECT_EQ(dynarray_append_slot(&array), nullptr);
      EXPECT_EQ(array.count, 0xFFFFFFFFu);
    }
    dynarray_free(array);
  }
}

TEST(DynArrayFile, CompactReaderTrustsOnlyTheDataThatArrives) {
  // The compact header is five bytes: a 4-byte count and a single element-size byte.
  Bytes input{0xFF, 0xFF, 0xFF, 0xFF, 3};  // claims 4G elements of 3 bytes
  for (int i = 0; i < 200000; i++) input.push_back(static_cast<uint8_t>(i ^ (i >> 8)));
  FILE* stream = stream_of(input);
  DynArray array = dynarray_read_compact(stream);
  fclose(stream);
  // 200000 bytes of 3-byte elements give 66666 whole ones with 2 bytes over; the capacity is
  // trunc(66666 / 0.8) = 83332.
  EXPECT_EQ(array.count, 66666u);  // the 2 bytes of a cut element are dropped
  EXPECT_EQ(array.capacity, 83332u);
  EXPECT_EQ(array.min_capacity, 1u);
  EXPECT_TRUE(std::equal(array.data, array.data + 66666 * 3, input.begin() + 5));
  dynarray_free(array);
}

// Seeded random headers and stream lengths, checked against what any read
// must satisfy.
TEST(DynArrayFile, RandomHeadersKeepTheInvariants) {
  // A fixed seed makes every round, and so any failing round number, repeat from run to run.
  std::mt19937 random(20261215);
  const uint32_t interesting[] = {0, 1, 2, 3, 255, 256, 65535, 65536, 0x7FFFFFFFu, 0xFFFFFFFFu};
  auto pick = [&]() {
    // Half the values come from the boundary list and half are small, so both overflow edges and
    // ordinary sizes turn up often.
    return random() % 2 ? interesting[random() % 10] : static_cast<uint32_t>(random() % 300);
  };
  for (int round = 0; round < 3000; round++) {
    // Raw random bits can form NaN, infinity, negatives and huge values; still two rounds in three
    // use the default fill.
    uint32_t fill_bits = random() % 2 ? pick() : static_cast<uint32_t>(random());
    float fill;
    memcpy(&fill, &fill_bits, 4);
    Bytes input = full_header(pick(), pick(), pick(), random() % 3 ? 60.0f : fill);
    size_t data_bytes = random() % 2000;
    for (size_t i = 0; i < data_bytes; i++) input.push_back(static_cast<uint8_t>(random()));
    FILE* stream = stream_of(input);
    DynArray array = dynarray_read(stream);
    fclose(stream);
    uint64_t block = static_cast<uint64_t>(array.capacity) * array.element_size;
    uint64_t used = static_cast<uint64_t>(array.count) * array.element_size;
    ASSERT_LE(array.count, array.capacity) << "round " << round;
    ASSERT_LE(array.min_capacity, array.capacity) << "round " << round;
    ASSERT_LE(used, data_bytes) << "round " << round;
    // The block may be at most twice the bytes actually read plus a fixed slack, so its size
    // follows the data that arrived and not the header's claim.
    ASSERT_LE(block, 2 * used + 65536) << "round " << round;
    // Whatever bits the header held, the fill kept must lie in 0 to below 100.
    ASSERT_TRUE(array.fill_percent >= 0.0f && array.fill_percent < 100.0f) << "round " << round;
    ASSERT_TRUE(std::equal(array.data, array.data + used, input.begin() + 16)) << "round " << round;
    dynarray_free(array);
  }
}

}  // namespace
