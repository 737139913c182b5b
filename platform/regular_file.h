// Opening outside files (settings, fonts, caches, sprites to read; fonts,
// screenshots, palettes, caches and logs to write) so that a special file in
// their place cannot hang or flood the program.
//
// A FIFO opened the ordinary way blocks until a writer (or reader) appears,
// and a device such as /dev/zero never ends. These helpers open without
// waiting and hand out a stream only for a regular file; anything else (a
// FIFO, a device, a folder, a socket) is closed again and reported like a
// missing file, or like one that cannot be created. Readers still cap how
// much they take from a regular file.
#pragma once

#include <cstdio>

// Opens path without waiting. Modes: "rb" reads; "wb" creates or truncates
// for writing; "w" does the same in text mode; "a" creates or appends in text
// mode (text and binary are the same on POSIX). Returns the stream when path
// is (or, for a writing mode, becomes) a regular file, else null: a FIFO, a
// device or a folder is neither waited on nor written to, and a writing mode
// truncates only a regular file. Any other mode gives null.
FILE* platform_open_regular_file(const char* path, const char* mode);
