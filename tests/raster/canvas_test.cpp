// Canvas lifecycle, palette, plane operations and the viewport stack.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/paint.h"
#include "raster/paint_depths.h"
#include "raster/pixels.h"
#include "raster/shapes.h"
#include "tests/raster/canvas_fixture.h"

namespace {

using Canvas = CanvasFixture;

constexpr int INK = 0x4080C0;

bool all_bytes(const std::vector<uint8_t>& bytes, uint8_t value) {
  for (uint8_t b : bytes)
    if (b != value) return false;
  return true;
}

TEST_F(Canvas, OpenAPopupSizedCanvas) {
  canvas_open(nullptr, 150, 20, "popup", 3, 0);
  EXPECT_EQ(canvas.width, 150);
  EXPECT_EQ(canvas.height, 20);
  EXPECT_EQ(canvas.clip_left, 0);
  EXPECT_EQ(canvas.clip_top, 0);
  EXPECT_EQ(canvas.draw_pitch, 450);
  EXPECT_EQ(canvas.display_pitch, 450);
  EXPECT_EQ(canvas.background_pitch, 450);
  EXPECT_EQ(canvas.background_plane, nullptr);
  EXPECT_EQ(canvas.has_background, 0);
  EXPECT_EQ(draw_bytes(), std::vector<uint8_t>(9000, 0));
  EXPECT_EQ(display_bytes(), std::vector<uint8_t>(9000, 0));
  expect_operations_of_the_depth(INK);
}

TEST_F(Canvas, CloseReturnsToClosed) {
  open(8, 6, 4, 1);
  canvas_close(0);
  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(canvas.bytes_per_pixel, 0);
  EXPECT_EQ(canvas.has_background, 0);
  EXPECT_EQ(canvas.draw_plane, nullptr);
  EXPECT_EQ(canvas.display_plane, nullptr);
  EXPECT_EQ(canvas.background_plane, nullptr);
  EXPECT_EQ(put_pixel, nullptr);
  EXPECT_EQ(get_display_pixel, nullptr);
}

TEST_F(Canvas, RefusedOpensLeaveTheCanvasClosed) {
  struct Case {
    const char* name;
    int width, height, depth;
  };
  const Case cases[] = {
      {"zero_width", 0, 10, 3},       {"zero_height", 10, 0, 3},     {"depth_2", 10, 10, 2},
      {"depth_0", 10, 10, 0},         {"depth_5", 10, 10, 5},        {"negative_width", -4, 10, 3},
      {"negative_height", 10, -4, 1}, {"plane_too_large", 65536, 65536, 4},
      // width * depth * height passes even 64 bits here: the check must not wrap.
      {"int_max_depth_3", INT_MAX, INT_MAX, 3}, {"int_max_depth_4", INT_MAX, INT_MAX, 4},
      {"row_past_int_depth_4", INT_MAX / 2, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas_open(nullptr, c.width, c.height, "refused", c.depth, 1);
    EXPECT_EQ(canvas.draw_plane, nullptr);
    EXPECT_EQ(canvas.display_plane, nullptr);
    EXPECT_EQ(canvas.bytes_per_pixel, 0);
    EXPECT_EQ(put_pixel, nullptr);
  }
}

TEST_F(Canvas, SecondOpenIsRefused) {
  open(8, 6, 3);
  uint8_t* plane = canvas.draw_plane;
  canvas_open(nullptr, 20, 20, "again", 1, 1);
  EXPECT_EQ(canvas.draw_plane, plane);
  EXPECT_EQ(canvas.width, 8);
  EXPECT_EQ(canvas.bytes_per_pixel, 3);
  expect_operations_of_the_depth(INK);
}

struct PaletteCase {
  int index;
  uint8_t red, green, blue;
};

const PaletteCase palette_cases[] = {
    {0, 0, 0, 0},         {1, 0, 0, 128},       {2, 0, 128, 0},       {4, 128, 0, 0},
    {7, 128, 128, 128},   {8, 0, 0, 0},         {9, 0, 0, 255},       {12, 255, 0, 0},
    {14, 255, 255, 0},    {15, 255, 255, 255},  {16, 0, 0, 0},        {17, 11, 11, 11},
    {39, 253, 253, 253},  {40, 0, 0, 0},        {41, 51, 0, 0},       {46, 0, 51, 0},
    {76, 0, 0, 51},       {100, 0, 204, 51},    {254, 204, 255, 255}, {255, 255, 255, 255},
};

TEST_F(Canvas, IndexPaletteEntries) {
  open(8, 6, 1);
  for (const PaletteCase& c : palette_cases) {
    const PaletteEntry& e = canvas.palette[c.index];
    EXPECT_EQ(e.red, c.red) << "index " << c.index;
    EXPECT_EQ(e.green, c.green) << "index " << c.index;
    EXPECT_EQ(e.blue, c.blue) << "index " << c.index;
  }
  for (const PaletteEntry& e : canvas.palette) EXPECT_EQ(e.flags, 4);
  // Closing a 1-byte canvas blanks the colours and keeps the flags.
  canvas_close(0);
  for (const PaletteEntry& e : canvas.palette) {
    EXPECT_EQ(e.red | e.green | e.blue, 0);
    EXPECT_EQ(e.flags, 4);
  }
}

TEST_F(Canvas, PlaneOperations) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth, 1);
    size_t size = 48u * depth;
    // Only the low byte of a fill value counts.
    canvas_clear(0x1FF);
    EXPECT_TRUE(all_bytes(draw_bytes(), 0xFF));
    EXPECT_TRUE(all_bytes(display_bytes(), BACKGROUND));

    canvas_present_and_clear(0x22);
    EXPECT_TRUE(all_bytes(display_bytes(), 0xFF));
    EXPECT_TRUE(all_bytes(draw_bytes(), 0x22));

    canvas_clear_draw_and_display(0x33);
    EXPECT_TRUE(all_bytes(display_bytes(), 0x33));
    EXPECT_TRUE(all_bytes(draw_bytes(), 0x33));

    canvas_clear_display(0x44);
    EXPECT_TRUE(all_bytes(display_bytes(), 0x44));
    EXPECT_TRUE(all_bytes(draw_bytes(), 0x33));

    // Background: save, draw, present and restore.
    put_pixel(1, 1, 0x0A0B0C);
    canvas_save_background();
    EXPECT_EQ(std::vector<uint8_t>(canvas.background_plane, canvas.background_plane + size), draw_bytes());
    std::vector<uint8_t> saved = draw_bytes();
    fill_rect(0, 0, 8, 6, 0x505050);
    std::vector<uint8_t> drawn = draw_bytes();
    canvas_present_and_restore();
    EXPECT_EQ(display_bytes(), drawn);
    EXPECT_EQ(draw_bytes(), saved);

    // Swap exchanges the planes themselves.
    uint8_t* draw = canvas.draw_plane;
    uint8_t* background = canvas.background_plane;
    canvas_swap_background();
    EXPECT_EQ(canvas.draw_plane, background);
    EXPECT_EQ(canvas.background_plane, draw);

    canvas_clear_background(0x55);
    EXPECT_TRUE(all_bytes(std::vector<uint8_t>(canvas.background_plane, canvas.background_plane + size), 0x55));
    canvas_clear_all(0x66);
    EXPECT_TRUE(all_bytes(draw_bytes(), 0x66));
    EXPECT_TRUE(all_bytes(display_bytes(), 0x66));
    EXPECT_TRUE(all_bytes(std::vector<uint8_t>(canvas.background_plane, canvas.background_plane + size), 0x66));
  }
}

// Without a background plane the background operations have nothing to
// work on; swapping must not leave the canvas drawing into no plane.
TEST_F(Canvas, BackgroundOperationsWithoutABackgroundPlane) {
  open(8, 6, 3);
  uint8_t* draw = canvas.draw_plane;
  canvas_swap_background();
  EXPECT_EQ(canvas.draw_plane, draw);
  canvas_save_background();
  canvas_clear_background(0x77);
  put_pixel(2, 2, INK);
  canvas_present_and_restore();
  EXPECT_EQ(display_bytes(), draw_bytes());
  EXPECT_EQ(get_pixel(2, 2), INK);
}

TEST_F(Canvas, ViewportMovesTheOrigin) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(150, 20, depth);
    uint8_t* plane = canvas.draw_plane;
    viewport_push(10, 5, 30, 25);
    EXPECT_EQ(viewport_depth(), 1);
    EXPECT_EQ(canvas.clip_left, 0);
    EXPECT_EQ(canvas.clip_top, 0);
    EXPECT_EQ(canvas.width, 20);
    EXPECT_EQ(canvas.height, 15);
    put_pixel(0, 0, 0x010203);
    put_pixel(0, 15, 0x010203);  // canvas row 20: outside
    EXPECT_NE(get_pixel(0, 14), -1);
    EXPECT_EQ(get_pixel(0, 15), -1);
    viewport_pop();
    EXPECT_EQ(viewport_depth(), 0);
    EXPECT_EQ(canvas.draw_plane, plane);
    EXPECT_EQ(canvas.width, 150);
    EXPECT_EQ(canvas.height, 20);
    EXPECT_EQ(get_pixel(10, 5), depth == 1 ? 0x03 : 0x010203);
    std::string picture(3000, '.');
    picture[5 * 150 + 10] = '#';
    expect_picture(picture, 0x010203);
  }
}

TEST_F(Canvas, NestedViewportsClampToTheOuterOne) {
  open(8, 6, 3);
  viewport_push(2, 1, 8, 6);    // columns 2-7, rows 1-5
  viewport_push(-1, -1, 3, 3);  // clamps to the outer clip: columns 1-7 of the canvas stay out
  EXPECT_EQ(canvas.clip_left, 1);
  EXPECT_EQ(canvas.clip_top, 1);
  EXPECT_EQ(canvas.width, 4);
  EXPECT_EQ(canvas.height, 4);
  fill_rect(-10, -10, 100, 100, INK);
  viewport_pop();
  viewport_pop();
  expect_picture(
      "........"
      "..###..."
      "..###..."
      "..###..."
      "........"
      "........",
      INK);
}

TEST_F(Canvas, EmptyViewportDrawsNothingUntilPopped) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    viewport_push(3, 10, 5, 12);  // below the canvas: clamps to an empty area
    EXPECT_EQ(canvas.width, 0);
    EXPECT_EQ(canvas.height, 0);
    fill_rect(-100, -100, 1000, 1000, INK);
    frame_rect(0, 0, 3, 3, INK);
    put_pixel(0, 0, INK);
    EXPECT_EQ(get_pixel(0, 0), -1);
    viewport_pop();
    expect_picture(std::string(48, '.'), INK);
    EXPECT_EQ(canvas.width, 8);
    EXPECT_EQ(canvas.height, 6);
  }
}

// A viewport whose origin lies left of and above the plane: its clip
// rectangle starts inside, and nothing reaches the bytes before the plane.
TEST_F(Canvas, ViewportWithOriginOutsideThePlane) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth);
    viewport_push(-5, -3, 3, 2);
    EXPECT_EQ(canvas.clip_left, 5);
    EXPECT_EQ(canvas.clip_top, 3);
    put_pixel(4, 3, INK);
    put_pixel(5, 2, INK);
    fill_rect(-100, -100, 1000, 1000, INK);
    std::vector<uint8_t> sprite(2 + 255 * 255 * 3, 0x40);
    sprite[0] = 255;
    sprite[1] = 255;
    draw_sprite_clipped(-50, -50, sprite.data());
    viewport_pop();
    std::vector<uint8_t> plane = draw_bytes();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        bool inside = x < 3 && y < 2;
        uint8_t expected = inside ? 0x40 : BACKGROUND;
        EXPECT_EQ(plane[size_t(y * 8 + x) * depth], expected) << x << "," << y;
      }
  }
}

// Plane-wide operations inside a viewport cover height * pitch bytes from
// the moved plane pointer; what of that lies outside the plane is skipped.
TEST_F(Canvas, PlaneOperationsInsideAViewportStayInThePlane) {
  for (int depth : DEPTHS) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    open(8, 6, depth, 1);
    size_t start = size_t(3 * 8 + 2) * depth;
    viewport_push(2, 3, 8, 6);  // moves the planes by 3 rows and 2 pixels; height 3
    canvas_clear(0x99);
    canvas_present();
    canvas_clear_display(0x98);
    canvas_clear_background(0x97);
    viewport_pop();
    std::vector<uint8_t> draw = draw_bytes();
    std::vector<uint8_t> display = display_bytes();
    std::vector<uint8_t> background(canvas.background_plane, canvas.background_plane + draw.size());
    for (size_t i = 0; i < draw.size(); ++i) {
      // clear_display fills 6 pixels of each moved row: canvas columns 2-7.
      bool display_row_part = i >= start && (i / depth) % 8 >= 2;
      ASSERT_EQ(draw[i], i >= start ? 0x99 : BACKGROUND) << "byte " << i;
      ASSERT_EQ(display[i], display_row_part ? 0x98 : i >= start ? 0x99 : BACKGROUND) << "byte " << i;
      ASSERT_EQ(background[i], i >= start ? 0x97 : BACKGROUND) << "byte " << i;
    }
    viewport_push(2, 3, 8, 6);
    canvas_save_background();
    canvas_present_and_restore();
    viewport_pop();
    for (size_t i = 0; i < start; ++i) {
      ASSERT_EQ(canvas.draw_plane[i], BACKGROUND);
      ASSERT_EQ(canvas.display_plane[i], BACKGROUND);
      ASSERT_EQ(canvas.background_plane[i], BACKGROUND);
    }
  }
}

TEST_F(Canvas, ViewportOriginsBeyondIntRangeCountAsEmpty) {
  open(8, 6, 3);
  viewport_push(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(canvas.width, 0);
  fill_rect(0, 0, 8, 6, INK);
  viewport_pop();
  // An origin far left but still addressable works as any other.
  viewport_push(-2000000000, 0, 8, 6);
  EXPECT_EQ(canvas.clip_left, 2000000000);
  fill_rect(0, 0, INT_MAX, 1, INK);
  put_pixel(2000000003, 2, INK);
  viewport_pop();
  expect_picture(
      "########"
      "........"
      "...#...."
      "........"
      "........"
      "........",
      INK);
}

TEST_F(Canvas, PushesBeyondTwoHundredAreOnlyCounted) {
  open(8, 6, 1);
  for (int i = 0; i < 200; ++i) viewport_push(0, 0, 8, 6);
  viewport_push(1, 1, 8, 6);  // 201st: counted, changes nothing
  EXPECT_EQ(viewport_depth(), 201);
  EXPECT_EQ(canvas.clip_left, 0);
  put_pixel(0, 0, 7);
  viewport_pop();  // uncounts the 201st only
  EXPECT_EQ(viewport_depth(), 200);
  for (int i = 0; i < 200; ++i) viewport_pop();
  viewport_pop();  // nothing left: does nothing
  EXPECT_EQ(viewport_depth(), 0);
  EXPECT_EQ(get_pixel(0, 0), 7);
}

// Closing inside a viewport frees the allocations (the sanitizer build
// checks the pointers freed) and forgets the viewports.
TEST_F(Canvas, CloseInsideAViewport) {
  open(8, 6, 3, 1);
  viewport_push(2, 2, 6, 6);
  canvas_close(0);
  EXPECT_EQ(viewport_depth(), 0);
  open(8, 6, 3);
  EXPECT_EQ(canvas.clip_left, 0);
  EXPECT_EQ(canvas.width, 8);
}

TEST_F(Canvas, ResizeRebindsWhenTheDepthChanges) {
  open(8, 6, 3);
  canvas_resize(5, 4, 1);
  EXPECT_EQ(canvas.draw_pitch, 5);
  expect_operations_of_the_depth(INK);
  canvas_resize(3, 2, 4);
  EXPECT_EQ(canvas.draw_pitch, 12);
  expect_operations_of_the_depth(INK);
  canvas_clear_all(BACKGROUND);
  fill_rect(0, 0, 100, 100, INK);
  expect_picture("######", INK);
  // The same depth again: the bindings stay.
  canvas_resize(4, 3, 4);
  expect_operations_of_the_depth(INK);
}

// A sub-window whose origin lies a billion rows above and columns left of
// the planes has rows that nearly all miss them: the row-by-row operations
// still cover exactly the bytes that are there.
TEST_F(Canvas, RowOperationsInAFarOffViewportCoverThePlanes) {
  open(8, 6, 3, 1);
  canvas_clear_all(BACKGROUND);
  fill_rect(0, 0, 8, 6, INK);
  viewport_push(-1000000000, -1000000000, 8, 6);
  canvas_clear_display(0x22);
  canvas_save_background();
  // Its top left pixel is the canvas's (0, 0): the triangle lands where the
  // same one drawn without the viewport does.
  const int o = 1000000000;
  fill_triangle(o, o, o + 6, o, o, o + 4, 0x33);
  viewport_pop();
  EXPECT_EQ(display_bytes(), std::vector<uint8_t>(8 * 6 * 3, 0x22));
  const std::vector<uint8_t> through_viewport = draw_bytes();
  fill_rect(0, 0, 8, 6, INK);
  fill_triangle(0, 0, 6, 0, 0, 4, 0x33);
  EXPECT_EQ(through_viewport, draw_bytes());
  EXPECT_EQ(get_pixel(0, 0), 0x33);
  canvas_swap_background();
  expect_picture(std::string(8 * 6, '#'), INK);
}

// Resizing a closed canvas to another depth binds what that depth needs:
// blends left from the old depth would step through the new planes at the
// old pixel size, and shapes drawing through put_pixel need it bound.
TEST_F(Canvas, ResizeOfAClosedCanvasBindsTheNewDepth) {
  open(8, 6, 3);
  canvas_close(0);
  canvas_resize(5, 4, 1);
  canvas_resize(5, 4, 4);
  std::fill(canvas.draw_plane, canvas.draw_plane + 4 * canvas.draw_pitch, uint8_t(0xFF));
  // Multiplying the last pixel by black clears its three colour bytes only.
  multiply_pixel(4, 3, 0x000000);
  std::vector<uint8_t> expected(5 * 4 * 4, 0xFF);
  std::fill(expected.end() - 4, expected.end() - 1, uint8_t(0));
  EXPECT_EQ(draw_bytes(), expected);
  draw_span(0, 5, 1, 0x123456);
  fill_triangle(0, 0, 4, 0, 2, 3, 0x123456);
  EXPECT_EQ(get_pixel(4, 1), 0x123456);
  EXPECT_EQ(get_pixel(2, 0), 0x123456);
  canvas_close(0);
}

TEST_F(Canvas, ResizeToAnUnusableShapeDrawsNothing) {
  // Sizes near INT_MAX at 3 or 4 bytes per pixel are refused without the
  // size check itself overflowing.
  const int shapes[][3] = {{INT_MAX, INT_MAX, 4}, {INT_MAX, INT_MAX, 3}, {INT_MAX, 2, 3}, {2, INT_MAX, 4}};
  for (const auto& shape : shapes) {
    open(8, 6, 3);
    canvas_resize(shape[0], shape[1], shape[2]);
    EXPECT_EQ(canvas.draw_plane, nullptr);
    EXPECT_EQ(canvas.width, 0);
    EXPECT_EQ(canvas.height, 0);
    canvas_close(0);
  }
  open(8, 6, 3);
  canvas_resize(8, 6, 2);
  EXPECT_EQ(canvas.draw_plane, nullptr);
  EXPECT_EQ(canvas.width, 0);
  fill_rect(0, 0, 8, 6, 1);
  frame_rect(0, 0, 7, 5, 1);
  put_pixel(0, 0, 1);
  EXPECT_EQ(get_pixel(0, 0), -1);
  std::vector<uint8_t> sprite = {1, 1, 1, 2, 3};
  draw_sprite(0, 0, sprite.data());
  canvas_clear(0);
  canvas_present();
  EXPECT_EQ(canvas.draw_plane, nullptr);
  EXPECT_EQ(canvas.display_plane, nullptr);
  // A usable shape afterwards gives planes the operations draw on.
  canvas_resize(8, 6, 3);
  expect_operations_of_the_depth(INK);
}

TEST(CanvasExit, EndsTheProcessWithStatusZero) {
  EXPECT_EXIT(
      {
        canvas_open(nullptr, 8, 6, "exit", 3, 1);
        canvas_exit();
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
