// Screenshot and palette export: the canvas, or a rectangle of it, as an
// uncompressed BMP file, and the canvas palette as a JASC palette text file.
//
// BMP layout: a 54-byte header, then on 1-byte canvases a 1024-byte palette
// (blue, green, red, 0 per entry) and 8-bit pixels; on 3- and 4-byte canvases
// 24-bit pixels (blue, green, red). Rows are stored bottom row first, each
// padded with zero bytes to a multiple of 4. Pixels are read through
// get_pixel, so points outside the clip rectangle are written as 0xFF bytes.
//
// While a tall image is written, a progress bar is drawn along the canvas's
// bottom row and the canvas is presented every 50 rows (first after 49):
// that row of the draw and display planes is overwritten.
//
// Files are opened by the path given; a file that cannot be created, or a
// path that holds no regular file (a FIFO, a device, a folder: not waited
// on), leaves nothing written and the canvas unchanged. Write errors are not
// reported.
#pragma once

// Writes the rectangle with top-left (x, y) and size w x h. Nothing is
// written, and no file is created, when w or h is 0 or less, when the file
// would not fit the format's 32-bit size field, or when the canvas is closed.
void write_screenshot_area(int x, int y, int w, int h, const char* path);
// The whole canvas.
void write_screenshot(const char* path);
// The whole canvas to "screenshot%05d.bmp" numbered (tick count / 300) mod
// 100000, so names repeat after about 8 hours.
void take_screenshot();
// "JASC-PAL", "0100", "256", then one "red green blue" line per entry.
void write_palette(const char* path);
