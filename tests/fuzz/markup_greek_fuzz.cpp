// Fuzz target for markup_greek: any bytes as the text (a zero is appended),
// converted in buffers of every capacity from the exact fit down and checked
// against the plain reference (markup_reference.h).
#include <cstddef>
#include <cstdint>

#include "font/markup.h"
#include "markup_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) size = 512;  // longer texts add nothing but time to every capacity
  markup_reference::sweep(data, size, markup_greek, markup_reference::greek);
  return 0;
}
