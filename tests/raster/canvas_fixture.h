// A canvas for one test, and pictures of its planes.
//
// CanvasFixture opens a canvas of a chosen size and depth, clears its planes
// to BACKGROUND bytes and closes it (popping any viewports left pushed)
// after the test. A picture is a string of width * height characters, rows
// concatenated: '#' is a pixel of the drawn colour, '.' a pixel left at the
// background. expect_picture checks every byte of the draw plane against the
// picture, the fourth byte of 4-byte pixels included, so a stray byte
// anywhere fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/canvas.h"

constexpr uint8_t BACKGROUND = 0x11;

class CanvasFixture : public testing::Test {
 protected:
  // Opens the canvas, closing the one of a previous call first.
  void open(int width, int height, int depth, int has_background = 0) {
    close_canvas();
    canvas_open(nullptr, width, height, "test", depth, has_background);
    ASSERT_NE(canvas.draw_plane, nullptr);
    canvas_clear_all(BACKGROUND);
  }

  void TearDown() override { close_canvas(); }

  static void close_canvas() {
    while (viewport_depth() > 0) viewport_pop();
    if (canvas.draw_plane || canvas.bytes_per_pixel) canvas_close(0);
  }

  static uint8_t* draw_pixel(int x, int y) {
    return canvas.draw_plane + y * canvas.draw_pitch + x * canvas.bytes_per_pixel;
  }

  static std::vector<uint8_t> draw_bytes() {
    return std::vector<uint8_t>(canvas.draw_plane, canvas.draw_plane + canvas.height * canvas.draw_pitch);
  }

  static std::vector<uint8_t> display_bytes() {
    return std::vector<uint8_t>(canvas.display_plane,
                                canvas.display_plane + canvas.height * canvas.display_pitch);
  }

  // The bytes a pixel of colour takes at the current depth; the fourth byte
  // of a 4-byte pixel keeps the background.
  static std::vector<uint8_t> pixel_bytes(int colour) {
    if (canvas.bytes_per_pixel == 1) return {uint8_t(colour)};
    std::vector<uint8_t> bytes = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    if (canvas.bytes_per_pixel == 4) bytes.push_back(BACKGROUND);
    return bytes;
  }

  // The draw plane a picture stands for.
  static std::vector<uint8_t> plane_of(const std::string& picture, int colour) {
    std::vector<uint8_t> plane;
    std::vector<uint8_t> drawn = pixel_bytes(colour);
    std::vector<uint8_t> blank(canvas.bytes_per_pixel, BACKGROUND);
    for (char c : picture) {
      const std::vector<uint8_t>& bytes = c == '#' ? drawn : blank;
      plane.insert(plane.end(), bytes.begin(), bytes.end());
    }
    return plane;
  }

  // The draw plane as a picture: '#' for the colour, '.' for untouched
  // background, '?' for anything else; rows separated by '|' for reading.
  static std::string picture_of(int colour) {
    std::vector<uint8_t> drawn = pixel_bytes(colour);
    std::vector<uint8_t> blank(canvas.bytes_per_pixel, BACKGROUND);
    std::string text;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        std::vector<uint8_t> bytes(draw_pixel(x, y), draw_pixel(x, y) + canvas.bytes_per_pixel);
        text += bytes == drawn ? '#' : bytes == blank ? '.' : '?';
      }
      if (y + 1 < canvas.height) text += '|';
    }
    return text;
  }

  static std::string readable(const std::string& picture) {
    std::string text;
    for (size_t i = 0; i < picture.size(); ++i) {
      if (i > 0 && i % canvas.width == 0) text += '|';
      text += picture[i];
    }
    return text;
  }

  static void expect_picture(const std::string& picture, int colour) {
    ASSERT_EQ(picture.size(), size_t(canvas.width) * canvas.height) << "picture size";
    EXPECT_EQ(draw_bytes(), plane_of(picture, colour))
        << "expected " << readable(picture) << "\n     got " << picture_of(colour);
  }

  // A 1 x 1 sprite of the colour in the current depth's layout.
  static std::vector<uint8_t> pixel_sprite(int colour) {
    std::vector<uint8_t> sprite = {1, 1, uint8_t(colour)};
    if (canvas.bytes_per_pixel != 1) sprite.insert(sprite.end(), {uint8_t(colour >> 8), uint8_t(colour >> 16)});
    return sprite;
  }

  // Draws with each of the eight operations into the top left 3 x 2 pixels
  // and checks every byte of both planes: operations bound for another
  // depth write at another stride or the wrong bytes, and show. Clears the
  // planes to BACKGROUND first.
  static void expect_operations_of_the_depth(int colour) {
    canvas_clear_all(BACKGROUND);
    std::vector<uint8_t> sprite = pixel_sprite(colour);
    put_pixel(0, 0, colour);
    fill_rect(1, 0, 1, 1, colour);
    frame_rect(2, 0, 0, 0, colour);
    draw_sprite(0, 1, sprite.data());
    draw_sprite_clipped(1, 1, sprite.data());
    put_display_pixel(2, 1, colour);
    std::string drawn(size_t(canvas.width) * canvas.height, '.');
    for (int i : {0, 1, 2}) drawn[size_t(i)] = '#';
    for (int i : {0, 1}) drawn[size_t(canvas.width + i)] = '#';
    expect_picture(drawn, colour);
    std::string shown(size_t(canvas.width) * canvas.height, '.');
    shown[size_t(canvas.width + 2)] = '#';
    EXPECT_EQ(display_bytes(), plane_of(shown, colour));
    int value = canvas.bytes_per_pixel == 1 ? (colour & 0xFF) : (colour & 0xFFFFFF);
    int background = canvas.bytes_per_pixel == 1 ? BACKGROUND : BACKGROUND * 0x010101;
    EXPECT_EQ(get_pixel(1, 1), value);
    EXPECT_EQ(get_pixel(2, 1), background);
    EXPECT_EQ(get_display_pixel(2, 1), value);
    EXPECT_EQ(get_display_pixel(0, 0), background);
  }
};

// The three depths every table runs at.
constexpr int DEPTHS[] = {1, 3, 4};
