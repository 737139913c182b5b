#include "core/helpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/regular_file.h"

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

int ascii_equals_bytes(const char* text, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (text[i] == '\0' || ascii_lower(text[i]) != ascii_lower(bytes[i])) return 0;
  return text[length] == '\0';
}

int ascii_starts_with(const char* text, const char* prefix) {
  // A text that ends first differs at its terminator, where prefix has a byte.
  for (; *prefix; text++, prefix++)
    if (ascii_lower(*text) != ascii_lower(*prefix)) return 0;
  return 1;
}

int ascii_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int char_code(char c) { return static_cast<unsigned char>(c); }

namespace {

// The file's first limit bytes when cut_long, else the whole file or nothing
// when it is longer than limit.
uint8_t* read_file(const char* path, int32_t* size, int32_t limit, bool cut_long) {
  FILE* file = platform_open_regular_file(path, "rb");
  if (!file || limit <= 0) {
    if (file) fclose(file);
    return nullptr;
  }
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (cut_long && length > limit) length = limit;
  if (length < 0 || length > limit || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return nullptr;
  }
  uint8_t* block = nullptr;
  size_t got = 0;
  if (length > 0) {
    block = static_cast<uint8_t*>(malloc(static_cast<size_t>(length)));
    got = fread(block, 1, static_cast<size_t>(length), file);
    if (got == 0) {
      free(block);
      block = nullptr;
    }
  }
  fclose(file);
  *size = static_cast<int32_t>(got);
  return block;
}

}  // namespace

uint8_t* read_whole_file(const char* path, int32_t* size) { return read_file(path, size, INT32_MAX, false); }

uint8_t* read_file_head(const char* path, int32_t* size, int32_t limit) {
  return read_file(path, size, limit, true);
}

double random_real(double x) {
  // Fifteen bits from each value, whatever the library's RAND_MAX: r2 gives
  // the high half of the fraction, r1 the low half.
  double r1 = rand() & 0x7FFF;
  double r2 = rand() & 0x7FFF;
  return ((r1 / 32768.0 + r2) / 32768.0) * x;
}

int random_index(int n) {
  double k = floor(random_real(n));
  // r * n can round up to n itself for large n; n <= 0 gives k <= 0.
  if (k < n) return static_cast<int>(k);
  return clamp_non_negative(n - 1);
}

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }
double min_real(double a, double b) { return b > a ? a : b; }
double max_real(double a, double b) { return b >= a ? b : a; }
double square_real(double x) { return x * x; }
int clamp_non_negative(int value) { return value < 0 ? 0 : value; }
double clamp_non_negative_real(double x) { return x < 0 ? 0 : x; }
