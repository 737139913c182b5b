// Fuzz target for the two binary readers of the growable array: any bytes
// as a stream in the full form and in the compact form.
//
// Checks the record a reader returns (count within capacity, a block for a
// non-empty array, no watcher, a fill percentage in range, element size at
// most 255 from the compact form) and that writing the array and reading it
// back gives the same array, in each form the array fits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dynarray.h"
#include "fuzz_check.h"

namespace {

// A read-only stream over the bytes; fmemopen refuses an empty buffer on some
// C libraries, so that case goes through an empty temporary file instead.
FILE* open_bytes(const uint8_t* data, size_t size) {
  if (size > 0) return fmemopen(const_cast<uint8_t*>(data), size, "rb");
  return std::tmpfile();
}

void check_record(DynArray array) {
  FUZZ_CHECK(array.count <= array.capacity);
  FUZZ_CHECK(array.watcher == nullptr);
  FUZZ_CHECK(std::isfinite(array.fill_percent) && array.fill_percent >= 0.0f && array.fill_percent < 100.0f);
  if (array.count > 0 && array.element_size > 0) FUZZ_CHECK(array.data != nullptr);
  // The block is really there: touching its last element byte must be legal.
  if (array.count > 0 && array.element_size > 0) {
    volatile uint8_t last = array.data[size_t(array.count) * array.element_size - 1];
    (void)last;
  }
}

bool same_array(DynArray a, DynArray b) {
  if (a.count != b.count || a.element_size != b.element_size || a.capacity != b.capacity ||
      a.min_capacity != b.min_capacity || std::memcmp(&a.fill_percent, &b.fill_percent, sizeof(float)) != 0)
    return false;
  size_t bytes = size_t(a.count) * a.element_size;
  return bytes == 0 || std::memcmp(a.data, b.data, bytes) == 0;
}

// Writes the array with the writer, reads it back with the reader.
DynArray write_and_read(DynArray array, void (*writer)(DynArray, FILE*), DynArray (*reader)(FILE*)) {
  FILE* stream = std::tmpfile();
  FUZZ_CHECK(stream != nullptr);
  writer(array, stream);
  std::rewind(stream);
  DynArray back = reader(stream);
  std::fclose(stream);
  return back;
}

void check_reader(const uint8_t* data, size_t size, DynArray (*reader)(FILE*), bool compact) {
  FILE* stream = open_bytes(data, size);
  FUZZ_CHECK(stream != nullptr);
  DynArray array = reader(stream);
  std::fclose(stream);
  check_record(array);
  if (compact) {
    FUZZ_CHECK(array.element_size <= 255);
    FUZZ_CHECK(array.min_capacity <= DYNARRAY_INITIAL_CAPACITY);
  }

  DynArray full = write_and_read(array, dynarray_write, dynarray_read);
  check_record(full);
  FUZZ_CHECK(same_array(array, full));
  dynarray_free(full);

  if (array.element_size <= 255) {
    // The compact form keeps the elements but not min_capacity or the fill.
    DynArray back = write_and_read(array, dynarray_write_compact, dynarray_read_compact);
    check_record(back);
    FUZZ_CHECK(back.count == array.count && back.element_size == array.element_size);
    size_t bytes = size_t(array.count) * array.element_size;
    FUZZ_CHECK(bytes == 0 || std::memcmp(back.data, array.data, bytes) == 0);
    if (compact) FUZZ_CHECK(same_array(array, back));
    dynarray_free(back);
  }

  // The array read must still work as an array: one more element and out.
  uint8_t element[300] = {};
  if (array.element_size <= sizeof element && array.count < 0xFFFFFFFFu) {
    uint32_t index = dynarray_append(&array, element);
    FUZZ_CHECK(index + 1 == array.count && array.count <= array.capacity);
    dynarray_remove_at(&array, index);
    FUZZ_CHECK(array.count <= array.capacity);
  }
  dynarray_free(array);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_reader(data, size, dynarray_read, false);
  check_reader(data, size, dynarray_read_compact, true);
  return 0;
}
