/*
 * Tests the small shared helpers: ASCII-only case folding and whitespace checks, byte-to-code
 * conversion, whole-file and head-of-file reading, a random real and random index built from two
 * rand() draws, and min, max and clamp arithmetic. The file tests write their inputs in the
 * process's scratch folder and run each non-regular kind in a child under an alarm, so a reader
 * that blocks fails one case. The random tests reseed the C library generator with srand so the
 * exact draws the helpers consume can be predicted and compared.
 */
#include "core/helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <memory>
#include <set>

#include "tests/common/nonregular_files.h"

namespace {

TEST(Helpers, AsciiLowerFoldsOnlyAToZ) {
  for (int byte = 0; byte < 256; byte++) {
    char c = static_cast<char>(byte);
    // Only 'A' to 'Z' shift by 32; every other byte, including 128 to 255 held in a signed char,
    // must come back unchanged.
    char expected = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 32) : c;
    ASSERT_EQ(ascii_lower(c), expected) << "byte " << byte;
  }
}

// The comparisons fold A-Z only: bytes 128-255 and '@' / '[' (just outside
// the letters) compare as they are. Bytes are read only up to their length.
TEST(Helpers, CaseFoldingComparisons) {
  const struct {
    const char* text;
    const char* bytes;
    size_t length;
    int equal;
  } equals[] = {
      {"Normal", "nORMAL", 6, 1},  {"normal", "normal:bold", 6, 1}, {"normal", "norma", 5, 0},
      {"norma", "normal", 6, 0},   {"", "x", 0, 1},                  {"\xC9t\xE9", "\xC9T\xE9", 3, 1},
      {"\xC9", "\xE9", 1, 0},      {"@", "`", 1, 0},                 {"[", "{", 1, 0},
      {"a", "a\0", 2, 0},
  };
  for (const auto& c : equals) {
    // A zero length still gets a one-byte allocation so the pointer is valid; nothing is copied
    // into it then.
    std::unique_ptr<char[]> exact(new char[c.length ? c.length : 1]);
    std::memcpy(exact.get(), c.bytes, c.length);  // no terminator: a read past it is caught
    // The text must have exactly `length` bytes that match after folding: "normal" against 5 bytes
    // and "norma" against 6 are both unequal, as is "a" against the 2 bytes "a" and NUL.
    EXPECT_EQ(ascii_equals_bytes(c.text, exact.get(), c.length), c.equal) << c.text << " / " << c.bytes;
  }
  const struct {
    const char* text;
    const char* prefix;
    int starts;
  } prefixes[] = {
      {"Text colour (RRGGBB)", "text COLOUR", 1}, {"Text", "Text colour", 0}, {"anything", "", 1},
      {"", "", 1}, {"", "a", 0}, {"\xE9t\xE9", "\xC9", 0}, {"Zebra", "z", 1},
  };
  // An empty prefix matches any text, even an empty one, and a prefix longer than the text fails.
  for (const auto& c : prefixes)
    EXPECT_EQ(ascii_starts_with(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
}

TEST(Helpers, AsciiSpaceIsTheSixWhitespaceBytes) {
  // Starting at -128 covers a char with the high bit set passed without conversion; none of those
  // count as space.
  for (int c = -128; c < 256; c++)
    EXPECT_EQ(ascii_space(c), c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') << c;
  // A value past the byte range is not space either.
  EXPECT_EQ(ascii_space(0x120), 0);
}

TEST(Helpers, CharCodeIsTheUnsignedByte) {
  EXPECT_EQ(char_code('A'), 65);
  // 0xE9 in a signed char is negative; char_code gives 233, not a negative number.
  EXPECT_EQ(char_code(static_cast<char>(0xE9)), 233);
  EXPECT_EQ(char_code(static_cast<char>(0x80)), 128);
  EXPECT_EQ(char_code(static_cast<char>(0xFF)), 255);
  EXPECT_EQ(char_code('\0'), 0);
}

TEST(Helpers, ReadWholeFile) {
  FILE* file = fopen("whole.bin", "wb");
  ASSERT_NE(file, nullptr);
  // NUL, 0xFF, CR LF and 0x1A, which a Windows text-mode read treats as end of file, check that
  // the bytes come back unchanged.
  const unsigned char content[] = {0, 'a', 0xFF, '\r', '\n', 0x1A};
  fwrite(content, 1, sizeof content, file);
  fclose(file);
  // -7 marks size as untouched, so each case can tell whether the reader wrote to it.
  int32_t size = -7;
  uint8_t* block = read_whole_file("whole.bin", &size);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(size, 6);
  EXPECT_EQ(memcmp(block, content, sizeof content), 0);
  free(block);

  fclose(fopen("empty.bin", "wb"));
  size = -7;
  // An empty file gives null but sets size to 0, unlike a missing file, which leaves size at -7.
  EXPECT_EQ(read_whole_file("empty.bin", &size), nullptr);
  EXPECT_EQ(size, 0);

  size = -7;
  EXPECT_EQ(read_whole_file("missing.bin", &size), nullptr);
  EXPECT_EQ(size, -7);
}

// A FIFO would block the open, a device never ends: both read as missing,
// at once.
TEST(Helpers, ReadWholeFileTakesOnlyRegularFiles) {
  for (const nonregular_files::NonRegular& special : nonregular_files::all()) {
    SCOPED_TRACE(special.kind);
    ASSERT_TRUE(special.make("special.bin"));
    EXPECT_RETURNS_IN_TIME({
      int32_t size = -7;
      EXPECT_EQ(read_whole_file("special.bin", &size), nullptr);
      EXPECT_EQ(size, -7);
      EXPECT_EQ(read_file_head("special.bin", &size, 100), nullptr);
      EXPECT_EQ(size, -7);
    });
  }
}

TEST(Helpers, ReadFileHeadStopsAtItsLimit) {
  FILE* file = fopen("ten.bin", "wb");
  ASSERT_NE(file, nullptr);
  fwrite("0123456789", 1, 10, file);
  fclose(file);
  struct Case {
    int32_t limit;
    int32_t size;  // -7: null, size untouched
  } cases[] = {{4, 4}, {9, 9}, {10, 10}, {11, 10}, {INT32_MAX, 10}, {0, -7}, {-1, -7}};
  for (const Case& c : cases) {
    int32_t size = -7;
    uint8_t* block = read_file_head("ten.bin", &size, c.limit);
    EXPECT_EQ(size, c.size) << "limit " << c.limit;
    if (c.size > 0) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(memcmp(block, "0123456789", size_t(c.size)), 0);
    } else {
      EXPECT_EQ(block, nullptr);
    }
    free(block);
  }
}

TEST(Helpers, RandomRealStaysBelowItsBoundAndUsesThirtyBits) {
  std::set<double> seen;
  double largest = 0;
  for (int i = 0; i < 20000; i++) {
    double r = random_real(1.0);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    largest = std::max(largest, r);
    seen.insert(r);
    // Two 15-bit halves: every result is a whole multiple of 2^-30.
    ASSERT_EQ(std::ldexp(r, 30), std::floor(std::ldexp(r, 30)));
  }
  EXPECT_GT(largest, 0.999);
  // A 15-bit generator has 32768 values; 20000 draws from it would give only about 15000 distinct
  // results, far below 19900.
  EXPECT_GT(seen.size(), 19900u);  // not a 15-bit generator
  EXPECT_LT(random_real(-4.0), 0.000001);
  EXPECT_EQ(random_real(0.0), 0.0);
}

// The fraction is 30 bits: the second draw gives the high 15, the first the
// low 15; random_index(n) is the floor of that fraction times n.
TEST(Helpers, RandomRealPutsTheFirstDrawInTheLowBits) {
  for (unsigned seed : {1u, 77u, 2026u}) {
    SCOPED_TRACE(seed);
    // Reseeding lets random_real consume the same two draws read here by hand.
    srand(seed);
    int64_t first = rand() & 0x7FFF;
    int64_t second = rand() & 0x7FFF;
    srand(seed);
    // Scaling by 2^30 turns the fraction back into its 30-bit integer, exactly, since every result
    // is a multiple of 2^-30.
    int64_t bits = static_cast<int64_t>(std::ldexp(random_real(1.0), 30));
    EXPECT_EQ(bits >> 15, second);
    EXPECT_EQ(bits & 0x7FFF, first);
    srand(seed);
    // bits * 1000 reaches about 2^40, so it is kept in int64_t; reseeding again makes random_index
    // consume the same two draws.
    EXPECT_EQ(random_index(1000), (bits * 1000) >> 30);
  }
}

TEST(Helpers, RandomIndexCoversItsRange) {
  int hits[7] = {};
  for (int i = 0; i < 7000; i++) {
    int k = random_index(7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
    hits[k]++;
  }
  // 7000 draws over 7 indices give about 1000 each; the 700 floor allows for chance while catching
  // an index that is rarely or never hit.
  for (int k = 0; k < 7; k++) EXPECT_GT(hits[k], 700) << "index " << k;
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(random_index(1), 0);
    // A bound of 0 or below gives 0, the same as a bound of 1.
    ASSERT_EQ(random_index(0), 0);
    ASSERT_EQ(random_index(-3), 0);
    // The largest int bound must still give a non-negative index.
    int big = random_index(std::numeric_limits<int>::max());
    ASSERT_GE(big, 0);
  }
}

TEST(Helpers, Arithmetic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(min_int(3, -4), -4);
  EXPECT_EQ(min_int(-4, 3), -4);
  EXPECT_EQ(max_int(3, -4), 3);
  EXPECT_EQ(max_int(-4, 3), 3);
  EXPECT_EQ(max_int(std::numeric_limits<int>::min(), 0), 0);
  EXPECT_EQ(min_real(1.5, 2.5), 1.5);
  EXPECT_EQ(min_real(2.5, 1.5), 1.5);
  EXPECT_EQ(max_real(1.5, 2.5), 2.5);
  EXPECT_EQ(max_real(2.5, 1.5), 2.5);
  EXPECT_EQ(max_real(2, 2), 2);
  // Not-a-number: min gives b, max gives a.
  EXPECT_TRUE(std::isnan(min_real(1, nan)));
  EXPECT_EQ(min_real(nan, 1), 1);
  EXPECT_EQ(max_real(1, nan), 1);
  EXPECT_TRUE(std::isnan(max_real(nan, 1)));
  EXPECT_EQ(square_real(-1.5), 2.25);
  EXPECT_EQ(clamp_non_negative(-1), 0);
  EXPECT_EQ(clamp_non_negative(5), 5);
  EXPECT_EQ(clamp_non_negative_real(-0.5), 0.0);
  EXPECT_EQ(clamp_non_negative_real(0.25), 0.25);
}

}  // namespace
