// DynArray: the one container of the system.
//
// A contiguous, growable array of fixed-size elements copied in and out by
// bytes. The record is plain and small: create, copy and read operations
// return it by value; operations that change it take its address; look-ups
// take it by value. The array owns its storage block but never looks inside
// the elements: pointers stored in it own nothing as far as the array is
// concerned.
//
// Fill percentage: steers both growth and shrinking. After a resize the new
// block is 0.5 + fill_percent / 200 full (80 % for the default 60), so each
// growth multiplies the capacity by about 1.25; the array shrinks once fewer
// than fill_percent % of its slots are in use. Valid values lie from 0 to
// below 100; should a record carry another value (100 or more, negative,
// NaN), resizing uses the default 60 instead. Resize results are also held
// between count (+1 when growing) and the largest 32-bit count.
//
// Watcher: the address of a pointer variable owned by the array's user. The
// array keeps that variable equal to its storage address after every change
// of storage, and sets it to null when the array is freed, so other code can
// index the elements through a plain global pointer.
//
// Calling rules: the element given to dynarray_append must not lie inside the
// array's own storage. After any operation that may move the storage (append,
// append slot, remove, clear, read) earlier element addresses are stale.
//
// Two binary forms (all integers little-endian):
//   full:    count u32, element_size u32, min_capacity u32, fill_percent f32,
//            then count * element_size bytes of elements.
//   compact: count u32, element_size u8, then the elements; min_capacity 1
//            and fill_percent 60 are taken from the module defaults.
// The readers trust nothing in a header (see above dynarray_write below).
//
// Allocation results are not tested. Elements of size 0 are allowed: they
// take no bytes, and every one of them compares equal.
#pragma once

#include <cstdint>
#include <cstdio>

struct DynArray {
  uint8_t* data;          // capacity * element_size bytes, owned
  void** watcher;         // kept equal to data; null when unset
  uint32_t count;         // elements in use, slots 0 .. count-1
  uint32_t capacity;      // slots in the block
  uint32_t min_capacity;  // never shrinks below this
  uint32_t element_size;  // bytes per element
  float fill_percent;     // steers growth and shrinking
};

// Module defaults used by every create operation and the compact reader.
constexpr uint32_t DYNARRAY_INITIAL_CAPACITY = 1;
constexpr float DYNARRAY_FILL_PERCENT = 60.0f;

// count 0, capacity = min_capacity = 1, fill 60, no watcher.
DynArray dynarray_create(uint32_t element_size);
// A new block holding a byte copy of the source's whole block (the slots
// beyond count too); same fields, no watcher.
DynArray dynarray_copy(DynArray source);
// Returns the previous watcher; a non-null new one receives data at once.
void** dynarray_set_watcher(DynArray* array, void** watcher);
// Grows when full to trunc(float(count + 1) / (0.5 + 0.005 * fill_percent))
// slots, copies element_size bytes into slot count, returns that index.
// An array already holding 4294967295 elements is left as it is and the
// result is 4294967295.
uint32_t dynarray_append(DynArray* array, const void* element);
// Like dynarray_append, but leaves the new slot's bytes as they are and
// returns its address (null for an array holding 4294967295 elements).
void* dynarray_append_slot(DynArray* array);
// The highest index whose bytes equal the element's, or -1.
int dynarray_find(DynArray array, const void* element);
// Moves the last element into slot index (order is not kept); an index at or
// beyond count does nothing. Shrinks when float(count) / float(capacity) <
// 0.01 * fill_percent and capacity > min_capacity, to
// max(min_capacity, trunc(count / (0.5 + 0.005 * fill_percent))) slots.
void dynarray_remove_at(DynArray* array, uint32_t index);
// dynarray_find, then dynarray_remove_at: 0, or -1 when not found.
int dynarray_remove(DynArray* array, const void* element);
// qsort over the count elements: equal elements may change order.
void dynarray_sort(DynArray* array, int (*compare)(const void*, const void*));
// Back to count 0 in a fresh block of min_capacity slots (reported to the
// watcher).
void dynarray_clear(DynArray* array);
// Frees the block and nulls the watcher. The record itself is not touched.
void dynarray_free(DynArray array);
// dynarray_free plus free() of a heap-allocated record; null is ignored.
void dynarray_destroy(DynArray* array);

// Writers put the header and count * element_size element bytes; they do
// not report a failed write. A null stream writes nothing.
// dynarray_write_compact writes nothing at all for elements over 255 bytes,
// whose size the one-byte field cannot hold (a cut size would make every
// element read back wrong).
//
// Readers take the capacity from the header as
//   max(min_capacity, trunc(count / (0.5 + 0.005 * fill_percent)))
// and leave the watcher unset. What they do with headers they cannot trust:
//   - a stream that ends inside the header (or a null stream, or a file that
//     cannot be opened) gives dynarray_create(0): an empty array of 0-byte
//     elements;
//   - count is the number of whole elements the stream actually holds, at
//     most the header's count; a cut last element is dropped. The block
//     grows as bytes arrive (by at most doubling, from 64 KiB), never to the
//     size the header claims up front;
//   - a fill_percent that is NaN, negative, or 100 or more is replaced by the
//     default 60;
//   - element_size 0 is kept: the header's count of empty elements is read,
//     and no element bytes;
//   - min_capacity is kept when its block would take at most 64 KiB, or when
//     it does not exceed the capacity that the elements read get anyway;
//     otherwise it is lowered to that capacity (which is 0 for an empty read:
//     a valid empty array that grows on its first append). Arrays this
//     module creates (min_capacity 1, elements up to 64 KiB) always read
//     back with the capacity the header gives.
// The capacity is never below the count read.
void dynarray_write(DynArray array, FILE* stream);
DynArray dynarray_read(FILE* stream);
void dynarray_write_compact(DynArray array, FILE* stream);
DynArray dynarray_read_compact(FILE* stream);
// Open the file in binary mode, use the compact form, close it. Saving to a
// file that cannot be opened does nothing. Only a regular file is read or
// written: a FIFO, a device or a folder reads like a missing file and is
// not written to, without waiting.
void dynarray_save_compact(DynArray array, const char* path);
DynArray dynarray_load_compact(const char* path);

// Heap string copies. Both return the length of text (without terminator).
// string_assign frees the old string first; string_duplicate ignores it.
// text must not be null; it may be the target's own old string.
int string_assign(char** target, const char* text);
int string_duplicate(char** target, const char* text);
