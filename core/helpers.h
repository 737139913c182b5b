// Small shared helpers: ASCII case folding, byte values, whole-file reading,
// pseudo-random numbers and arithmetic. They keep no state of their own
// (the random functions use the standard rand(), never seeded).
#pragma once

#include <cstddef>
#include <cstdint>

// 'A'-'Z' become 'a'-'z'; every other byte, 128-255 included, is unchanged.
char ascii_lower(char c);
// Names and keys are compared with ascii_lower on both sides (A-Z folded
// only). 1 when the zero-terminated text equals the `length` bytes at bytes,
// else 0; neither is read past its end (text's terminator, bytes[length - 1]),
// and a zero among those bytes never matches.
int ascii_equals_bytes(const char* text, const char* bytes, size_t length);
// 1 when the zero-terminated text begins with the zero-terminated prefix
// (every text begins with ""), else 0.
int ascii_starts_with(const char* text, const char* prefix);
// Whitespace: space, tab, line feed, vertical tab, form feed, carriage
// return. Other values, bytes 128-255 and negative chars included, are not.
int ascii_space(int c);
// The byte's unsigned value 0-255.
int char_code(char c);
// Reads a whole file in binary mode into a new heap block (not terminated)
// that the caller frees with free(). Returns null for a missing file (size
// untouched) and for an empty one (size 0). A file whose length cannot be
// told or exceeds INT32_MAX bytes is treated like a missing one, and so is
// anything but a regular file (a FIFO would block the open for ever, a
// device such as /dev/zero never ends). A short read is reported through
// size, which always gives the bytes actually read (a read of nothing
// returns null with size 0).
uint8_t* read_whole_file(const char* path, int32_t* size);
// read_whole_file, but a file longer than limit bytes (limit > 0) gives its
// first limit bytes: the most a reader can use, so that a huge file costs no
// more memory than that.
uint8_t* read_file_head(const char* path, int32_t* size, int32_t limit);
// r * x with 0 <= r < 1 built from two rand() values (30 bits of fraction):
// ((r1 / 32768 + r2) / 32768) * x, r1 drawn first. Only the low 15 bits of
// each value are used, so r stays below 1 where RAND_MAX exceeds 32767 and
// the sequence is unchanged where it is 32767.
double random_real(double x);
// An integer 0 .. n-1, or 0 when n <= 0.
int random_index(int n);

int min_int(int a, int b);
int max_int(int a, int b);
double min_real(double a, double b);  // b when either is not a number
double max_real(double a, double b);  // a when either is not a number
double square_real(double x);
int clamp_non_negative(int value);
double clamp_non_negative_real(double x);
