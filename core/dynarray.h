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
// below 100.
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
// The readers trust nothing in a header (documented at each reader below).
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

DynArray dynarray_create(uint32_t element_size);
DynArray dynarray_copy(DynArray source);
void** dynarray_set_watcher(DynArray* array, void** watcher);
uint32_t dynarray_append(DynArray* array, const void* element);
void* dynarray_append_slot(DynArray* array);
int dynarray_find(DynArray array, const void* element);
void dynarray_remove_at(DynArray* array, uint32_t index);
int dynarray_remove(DynArray* array, const void* element);
void dynarray_sort(DynArray* array, int (*compare)(const void*, const void*));
void dynarray_clear(DynArray* array);
void dynarray_free(DynArray array);
void dynarray_destroy(DynArray* array);

void dynarray_write(DynArray array, FILE* stream);
DynArray dynarray_read(FILE* stream);
void dynarray_write_compact(DynArray array, FILE* stream);
DynArray dynarray_read_compact(FILE* stream);
void dynarray_save_compact(DynArray array, const char* path);
DynArray dynarray_load_compact(const char* path);

// Heap string copies. Both return the length of text (without terminator).
// string_assign frees the old string first; string_duplicate ignores it.
int string_assign(char** target, const char* text);
int string_duplicate(char** target, const char* text);
