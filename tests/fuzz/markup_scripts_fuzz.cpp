// Fuzz target for markup_scripts and markup_text. The first byte chooses:
//   bits 0-1  the depth (0 to 3)
//   bit 2     the next four bytes give rise and scale (16-bit little-endian);
//             otherwise the top level, rise 0 and scale 256
//   bit 3     markup_text (Greek names first) instead of markup_scripts
// The rest is the text (a zero is appended), converted in buffers of every
// capacity from the exact fit down and checked against the plain reference
// (markup_reference.h).
#include <cstddef>
#include <cstdint>

#include "font/markup.h"
#include "markup_reference.h"

using namespace markup_reference;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t choice = data[0];
  int depth = choice & 3;
  int16_t rise = 0, scale = 256;
  size_t header = 1;
  if ((choice & 4) && size >= 5) {
    rise = int16_t(uint16_t(data[1] | data[2] << 8));
    scale = int16_t(uint16_t(data[3] | data[4] << 8));
    header = 5;
  }
  size_t length = size - header > 256 ? 256 : size - header;  // scripts grow texts up to 6.5 times

  if (choice & 8) {
    sweep(data + header, length, [&](char* text, size_t capacity) { return markup_text(text, capacity, depth); },
          [&](const Text& text) {
            Steps steps = greek(text);
            Steps more;
            scripts(steps.back(), depth, 0, 256, &more);
            steps.insert(steps.end(), more.begin() + 1, more.end());
            return steps;
          });
  } else {
    sweep(data + header, length,
          [&](char* text, size_t capacity) { return markup_scripts(text, capacity, depth, rise, scale); },
          [&](const Text& text) {
            Steps steps;
            scripts(text, depth, rise, scale, &steps);
            return steps;
          });
  }
  return 0;
}
