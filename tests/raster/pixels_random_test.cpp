// Seeded random rectangles, frames, sprites, pixels and spans, inside and
// outside random viewports, against a slow reference that decides pixel by
// pixel from the definitions. Arguments range from near the canvas to the
// ends of int. The model is compared with the draw plane, byte for byte,
// after every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/shapes.h"
#include "tests/raster/canvas_fixture.h"
#include "tests/raster/placement_model.h"

namespace {

// The canvas is 13 x 9, close to the small values any_int picks, so many shapes fall across an
// edge.
constexpr int W = 13;
constexpr int H = 9;

// The image as colours per canvas pixel, and the part of it the current
// viewport lets operations reach, with the viewport's origin.
struct Model {
  // One value per canvas pixel, row by row: a 24-bit colour, or an index on 1-byte canvases.
  std::vector<int> colour;
  // As long long, a viewport origin subtracts from a coordinate without overflow.
  long long origin_x = 0, origin_y = 0;
  int left = 0, top = 0, right = W, bottom = H;  // clip rectangle, canvas coordinates

  // Sets every reachable pixel whose viewport coordinates satisfy covers.
  template <typename Covers>
  void paint(Covers covers) {
    // The clip rectangle limits the loop; covers decides with viewport coordinates, i.e. canvas
    // minus origin.
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        int c;
        if (covers(x - origin_x, y - origin_y, &c)) colour[y * W + x] = c;
      }
  }
};

struct Sprite {
  int w, h;
  std::vector<int> pixels;  // -1 transparent
};

std::vector<uint8_t> sprite_bytes(const Sprite& s, int depth) {
  std::vector<uint8_t> bytes = {uint8_t(s.w), uint8_t(s.h)};
  for (int p : s.pixels) {
    if (depth == 1) {
      // On 1-byte canvases a transparent pixel becomes GLYPH_CLEAR_INDEX.
      bytes.push_back(p < 0 ? GLYPH_CLEAR_INDEX : uint8_t(p));
    } else if (p < 0) {
      // The transparent marker, read low byte first, is the colour 0x123456, so any_sprite never
      // picks that colour for an opaque pixel.
      bytes.insert(bytes.end(), {0x56, 0x34, 0x12});
    } else {
      bytes.insert(bytes.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    }
  }
  return bytes;
}

std::vector<uint8_t> model_bytes(const Model& m, int depth) {
  std::vector<uint8_t> bytes;
  for (int c : m.colour) {
    if (depth == 1) {
      bytes.push_back(uint8_t(c));
    } else {
      bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
      // The fourth byte of a 4-byte pixel is always expected to hold BACKGROUND.
      if (depth == 4) bytes.push_back(BACKGROUND);
    }
  }
  return bytes;
}

class RandomPixels : public CanvasFixture {
 protected:
  // A fixed seed makes a failing round repeat on every run.
  std::mt19937 random{4242};

  // Picks one time in eight within 2 of INT_MIN and one in eight within 2 of INT_MAX. One in eight
  // falls within a million of 0. The other five in eight fall in -14..25, around the canvas.
  int any_int() {
    switch (random() % 8) {
      case 0:
        return INT_MIN + int(random() % 3);
      case 1:
        return INT_MAX - int(random() % 3);
      case 2:
        return int(random() % 2000000) - 1000000;
      default:
        return int(random() % 40) - 14;
    }
  }
  // Picks one time in six within 2 of INT_MAX and one in six in 0..-4. Otherwise it picks 0..19.
  int any_size() {
    switch (random() % 6) {
      case 0:
        return INT_MAX - int(random() % 3);
      case 1:
        return -int(random() % 5);
      default:
        return int(random() % 20);
    }
  }
  Sprite any_sprite(int depth) {
    Sprite s;
    // One time in four a side goes up to 255, the most a header byte holds; otherwise it is 0..5.
    s.w = random() % 4 == 0 ? int(random() % 256) : int(random() % 6);
    s.h = random() % 4 == 0 ? int(random() % 256) : int(random() % 6);
    for (int i = 0; i < s.w * s.h; ++i) {
      int c = int(random() & 0xFFFFFF);
      if (depth == 1) c &= 0xFE;  // 255 is the transparent index
      if (depth != 1 && c == 0x123456) c = 0;
      s.pixels.push_back(random() % 3 == 0 ? -1 : c);
    }
    return s;
  }
};

TEST_F(RandomPixels, OperationsMatchTheReference) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(W, H, depth);
    Model model;
    // The model starts as a cleared canvas: the background index, or 0x111111 in colour.
    model.colour.assign(W * H, depth == 1 ? BACKGROUND : 0x111111);
    for (int round = 0; round < 4000; ++round) {
      bool in_viewport = random() % 3 == 0;
      Model view = model;
      if (in_viewport) {
        int x0 = int(random() % 30) - 10, y0 = int(random() % 24) - 8;
        // x1 and y1 may fall up to 2 below x0 and y0, giving empty or inverted viewports. Clamped,
        // their right edge is at most their left edge, so view.paint reaches nothing.
        int x1 = x0 + int(random() % 20) - 2, y1 = y0 + int(random() % 16) - 2;
        viewport_push(x0, y0, x1, y1);
        view.left = std::clamp(x0, 0, W);
        view.right = std::clamp(x1, 0, W);
        view.top = std::clamp(y0, 0, H);
        view.bottom = std::clamp(y1, 0, H);
        view.origin_x = x0;
        view.origin_y = y0;
      }
      int colour = int(random() & 0xFFFFFF);
      // On index canvases only the colour's low byte is stored.
      int c = depth == 1 ? colour & 0xFF : colour;
      // As long long, x + w stays exact even with both near INT_MAX.
      long long x = any_int(), y = any_int(), w = any_size(), h = any_size();
      std::string op;
      switch (random() % 6) {
        case 0:
          op = "fill_rect";
          fill_rect(int(x), int(y), int(w), int(h), colour);
          view.paint([&](long long px, long long py, int* out) {
            *out = c;
            return px >= x && px < x + w && py >= y && py < y + h;
          });
          break;
        case 1:
          op = "frame_rect";
          frame_rect(int(x), int(y), int(w), int(h), colour);
          view.paint([&](long long px, long long py, int* out) {
            *out = c;
            // A frame covers its corners inclusively, w + 1 pixels wide; w 0 gives a
            // one-pixel-wide line, and a negative size draws nothing.
            bool inside = w >= 0 && h >= 0 && px >= x && px <= x + w && py >= y && py <= y + h;
            return inside && (px == x || px == x + w || py == y || py == y + h);
          });
          break;
        case 2: {
          op = "draw_sprite_clipped";
          Sprite s = any_sprite(depth);
          draw_sprite_clipped(int(x), int(y), sprite_bytes(s, depth).data());
          view.paint([&](long long px, long long py, int* out) {
            long long i = px - x, j = py - y;
            if (i < 0 || i >= s.w || j < 0 || j >= s.h) return false;
            *out = s.pixels[j * s.w + i];
            return *out >= 0;
          });
          break;
        }
        case 3:
          op = "put_pixel";
          // put_pixel gets x in -4..15 and y % 20, which keeps its sign, so y lies in -19..19.
          x = int(random() % 20) - 4;
          put_pixel(int(x), int(y % 20), colour);
          // y takes the passed value after the call, so the model and the failure message use it.
          y = int(y % 20);
          view.paint([&](long long px, long long py, int* out) {
            *out = c;
            return px == x && py == y;
          });
          break;
        case 4:
          op = "draw_span";
          y = int(random() % 20) - 4;
          draw_span(int(x), int(w), int(y), colour);
          view.paint([&](long long px, long long py, int* out) {
            *out = c;
            // Covers the half-open range between the two ends in either order: x 5, w 2 covers
            // columns 2..4.
            return py == y && px >= std::min(x, w) && px < std::max(x, w);
          });
          break;
        default:
          op = "draw_span_inclusive";
          y = int(random() % 20) - 4;
          draw_span_inclusive(int(x), int(w), int(y), colour);
          view.paint([&](long long px, long long py, int* out) {
            *out = c;
            // Traced, x 2 and w 5 give px from 2 to below 6, so columns 2..5.
            return py == y && px >= std::min(x, w + 1) && px < std::max(x, w + 1);
          });
          break;
      }
      // The viewport is popped before comparing, so the next round starts with no viewport.
      if (in_viewport) viewport_pop();
      model.colour = view.colour;
      // The comparison runs after every operation, and ASSERT stops at the first round that
      // differs.
      ASSERT_EQ(draw_bytes(), model_bytes(model, depth))
          << "round " << round << " " << op << " " << x << "," << y << " " << w << "x" << h
          << (in_viewport ? " in a viewport" : "") << "\n got " << picture_of(c);
    }
  }
}

// draw_sprite does not clip; for sprites that fit the canvas (and are not
// moved by the guard for rows at the bottom right) it draws what the
// clipped drawer draws. Anywhere else it draws what the plain placement
// rule gives (tests/raster/placement_model.h).
TEST_F(RandomPixels, UnclippedSpritesThatFitMatchClippedOnes) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(W, H, depth);
    for (int round = 0; round < 2000; ++round) {
      Sprite s = any_sprite(depth);
      std::vector<uint8_t> bytes = sprite_bytes(s, depth);
      // Sprites wider or taller than the canvas, or empty, are placed anywhere and checked against
      // the placement rule instead of the clipped drawer.
      if (s.w > W || s.h > H || s.w == 0 || s.h == 0) {
        int x = any_int(), y = any_int();
        canvas_clear(BACKGROUND);
        draw_sprite(x, y, bytes.data());
        Model model;
        model.colour.assign(W * H, depth == 1 ? BACKGROUND : 0x111111);
        // Only opaque sprite pixels at covered positions change the model.
        for (const auto& [pixel, k] : reference_cover(x, y, s.w, s.h, W, H))
          if (s.pixels[size_t(k)] >= 0) model.colour[size_t(pixel)] = s.pixels[size_t(k)];
        ASSERT_EQ(draw_bytes(), model_bytes(model, depth))
            << "round " << round << ": " << s.w << " x " << s.h << " at " << x << "," << y;
        continue;
      }
      // The position keeps the whole sprite on the canvas.
      int x = int(random() % (W - s.w + 1));
      int y = int(random() % (H - s.h + 1));
      // This skips sprites whose bottom row is the canvas's last and whose right edge touches it.
      if (y + s.h == H && x == W - s.w) continue;
      canvas_clear(BACKGROUND);
      draw_sprite_clipped(x, y, bytes.data());
      std::vector<uint8_t> clipped = draw_bytes();
      canvas_clear(BACKGROUND);
      // A position left of or above the canvas counts back from the far edge.
      draw_sprite(random() % 2 ? x : x - W, random() % 2 ? y : y - H, bytes.data());
      // Either way of giving the position must match the clipped drawing, byte for byte.
      ASSERT_EQ(draw_bytes(), clipped) << "round " << round << " at " << x << "," << y;
    }
  }
}

}  // namespace
