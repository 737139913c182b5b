// Opening outside files (settings, fonts, caches, sprites) so that a special
// file in their place cannot hang or flood the program.
//
// A FIFO opened the ordinary way blocks until a writer (or reader) appears,
// and a device such as /dev/zero never ends. These helpers open without
// waiting and hand out a stream only for a regular file; anything else (a
// FIFO, a device, a folder, a socket) is closed again and reported like a
// missing file. Readers still cap how much they take from a regular file.
#pragma once

#include <cstdio>

// Opens path in binary mode: mode "rb" reads, "wb" creates or truncates for
// writing. Returns the stream when path is (or, for "wb", becomes) a regular
// file, else null. Any other mode gives null.
FILE* platform_open_regular_file(const char* path, const char* mode);
