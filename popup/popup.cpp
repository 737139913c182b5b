#include "popup/popup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font/font_store.h"
#include "font/variants.h"
#include "prefs/prefs.h"
#include "raster/canvas.h"
#include "raster/paint.h"
#include "popup/popup_draw.h"
#include "popup/seconds_clock.h"

// --- settings ---------------------------------------------------------------------

static const PopupSettings start_settings = {
    0x80FFC0, 0x000000, BlendStyle::Plain, PAINT_LIGHTEN, 3, false, false,
};

// "%06X": up to six hexadecimal digits. Only the colour's 24 bits are kept, so
// a signed value ("-1") cannot put bits into the byte that colours leave zero.
static void parse_colour(const char* value, uint32_t* colour) {
  unsigned parsed;
  if (value && std::sscanf(value, "%6X", &parsed) == 1) *colour = parsed & 0xFFFFFFu;
}

// "%u" for the corner: optional spaces and '+', then digits, read up to the
// first other character. Only 1 to 9 name a corner; anything else (no
// digits, a sign, 0, 10 and up) keeps the corner the popup had.
static void parse_corner(const char* value, uint32_t* corner) {
  if (!value) return;
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  if (*p == '+') p++;
  if (*p < '0' || *p > '9') return;
  uint32_t number = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    number = number * 10u + uint32_t(*p - '0');
    if (number > 9) return;
  }
  if (number >= 1) *corner = number;
}

static void apply_blend_letter(const char* value, PopupSettings* settings) {
  if (!value) return;
  char letter = value[0];
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  switch (letter) {
    case 'l':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_LIGHTEN;
      break;
    case 'd':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_DARKEN;
      break;
    case 's':
      settings->blend_style = BlendStyle::Plain;
      settings->paint_mode = PAINT_SOLID;
      break;
    case 'b':
      settings->blend_style = BlendStyle::Bordered;
      break;
    case 'x':
      settings->blend_style = BlendStyle::Boxed;
      break;
    default:
      break;
  }
}

void popup_refresh_prefs(PopupSettings* settings) {
  PrefsTable table = prefs_read(PREFS_FILE_NAME);
  if (table.count > 0) {
    prefs_add_default(&table, PREFS_KEY_TEXT_COLOUR, PREFS_DEFAULT_TEXT_COLOUR);
    prefs_add_default(&table, PREFS_KEY_BACKGROUND_COLOUR, PREFS_DEFAULT_BACKGROUND_COLOUR);
    prefs_add_default(&table, PREFS_KEY_BLEND_MODE, PREFS_DEFAULT_BLEND_MODE);
    prefs_add_default(&table, PREFS_KEY_CORNER, PREFS_DEFAULT_CORNER);
    parse_colour(prefs_lookup(table, PREFS_LOOKUP_TEXT_COLOUR), &settings->text_colour);
    parse_colour(prefs_lookup(table, PREFS_LOOKUP_BACKGROUND_COLOUR), &settings->background_colour);
    apply_blend_letter(prefs_lookup(table, PREFS_LOOKUP_BLEND_MODE), settings);
    parse_corner(prefs_lookup(table, PREFS_LOOKUP_CORNER), &settings->corner);
    settings->tev_date_enabled = prefs_lookup(table, PREFS_LOOKUP_TEV_DATE) != nullptr;
    settings->pht_enabled = prefs_lookup(table, PREFS_LOOKUP_PHT) != nullptr;
    prefs_write(table, PREFS_FILE_NAME);
  }
  prefs_free(table);
}

// --- geometry -------------------------------------------------------------------------

PlatformRect popup_place_box(uint32_t corner, PlatformRect work_area, int width, int height) {
  const uint32_t column = (corner - 1u) % 3u;
  const uint32_t row = (9u - corner) / 3u;
  const uint32_t span_x = uint32_t(work_area.right) - uint32_t(work_area.left) - uint32_t(width);
  const uint32_t span_y = uint32_t(work_area.bottom) - uint32_t(work_area.top) - uint32_t(height);
  // The screen position is the 32-bit result read as a signed number.
  const int64_t x0 = int32_t(uint32_t(work_area.left) + column * span_x / 2u);
  const int64_t y0 = int32_t(uint32_t(work_area.top) + row * span_y / 2u);
  if (x0 + width > INT32_MAX || y0 + height > INT32_MAX) return PlatformRect{0, 0, 0, 0};
  return PlatformRect{int(x0), int(y0), int(x0 + width), int(y0 + height)};
}

bool popup_in_hot_region(uint32_t corner, PlatformRect box, int px, int py) {
  // A side of the box on the work area's border is not tested, so the region
  // runs on past it to the screen's edge.
  if (corner % 3u != 1u && px < box.left) return false;
  if (corner % 3u != 0u && px >= box.right) return false;
  if ((corner - 1u) / 3u != 2u && py < box.top) return false;
  if ((corner - 1u) / 3u != 0u && py >= box.bottom) return false;
  return true;
}

int popup_display_mode(uint32_t corner, PlatformRect box, int px, bool tev_date_enabled, bool pht_enabled) {
  const int64_t bands = 4 + (tev_date_enabled ? 1 : 0) + (pht_enabled ? 1 : 0);
  const int64_t width = int64_t(box.right) - box.left;
  if (width <= 0) return -1;
  const int64_t d = corner % 3u == 1u ? int64_t(px) - box.left : int64_t(box.right) - 1 - px;
  // C++ division truncates toward zero, as the bands are defined. |d| is
  // below 2^33, so the quotient fits an int.
  int64_t mode = d * bands / width;
  if (pht_enabled && !tev_date_enabled && mode >= DISPLAY_TEV_DATE) mode++;
  return int(mode);
}

bool popup_over_close_strip(PlatformRect box, int px, int py) {
  return px >= box.right - CLOSE_BOX_SIZE && px < box.right && py >= box.top && py < box.bottom;
}

static bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static bool rect_on_surface(PlatformRect r, const PlatformSurfaceDesc& desc) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= desc.width &&
         r.bottom <= desc.height;
}

// --- screen copies ----------------------------------------------------------------------
// Pixels move 3 bytes at a time between the screen and packed 3-byte rows;
// the fourth byte of a 32-bit screen pixel is never written. A 24-bit screen
// row is packed already and goes as one block; other depths step through it.
// The copy is chosen once per lock from the screen's bytes per pixel.

typedef void (*RowCopyFunc)(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes);

static void row_copy_packed(uint8_t* to, const uint8_t* from, int pixels, int) {
  std::memcpy(to, from, size_t(pixels) * 3);
}

static void row_from_spaced_screen(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes) {
  for (int x = 0; x < pixels; x++, to += 3, from += screen_bytes) std::memcpy(to, from, 3);
}

static void row_to_spaced_screen(uint8_t* to, const uint8_t* from, int pixels, int screen_bytes) {
  for (int x = 0; x < pixels; x++, to += screen_bytes, from += 3) std::memcpy(to, from, 3);
}

struct ScreenCopy {
  RowCopyFunc from_screen;
  RowCopyFunc to_screen;
};

static ScreenCopy screen_copy_for(int screen_bytes) {
  if (screen_bytes == 3) return ScreenCopy{row_copy_packed, row_copy_packed};
  return ScreenCopy{row_from_spaced_screen, row_to_spaced_screen};
}

static void save_from_screen(const PlatformLock& lock, uint8_t* saved, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = screen_copy_for(bytes).from_screen;
  for (int y = 0; y < height; y++)
    copy(saved + size_t(y) * width * 3, lock.address + size_t(y) * lock.pitch, width, bytes);
}

static void write_to_screen(const PlatformLock& lock, const uint8_t* rows, int row_pitch, int width, int height) {
  const int bytes = lock.bits_per_pixel / 8;
  const RowCopyFunc copy = screen_copy_for(bytes).to_screen;
  for (int y = 0; y < height; y++)
    copy(lock.address + size_t(y) * lock.pitch, rows + size_t(y) * row_pitch, width, bytes);
}

// --- the pass ---------------------------------------------------------------------------------

static PopupPassKind retry(PlatformSurface* surface) {
  platform_sleep(POLL_SLEEP_MS);
  if (surface) platform_surface_release(surface);
  return POPUP_PASS_RETRY;
}

static void release_saved(PopupLoop* loop) {
  std::free(loop->saved_background);
  loop->saved_background = nullptr;
  loop->was_shown = false;
}

// The display cannot hold the popup: undo the lock, release the surface,
// tell the user and end the process.
static PopupPassKind stop_for_depth(PopupLoop* loop, PlatformSurface* surface, const PlatformLock& lock) {
  platform_surface_unlock(surface, lock.address);
  platform_surface_release(surface);
  platform_message_box(DEPTH_ERROR_CAPTION, DEPTH_ERROR_TEXT);
  loop->exit_code = 1;
  platform_exit(1);
  return POPUP_PASS_STOPPED;
}

// Puts the saved pixels back where they came from when the box has moved
// (a new corner, a new work area or screen): nothing of the old box stays on
// screen, and the pass then treats the popup as not on screen. Pixels whose
// rectangle is no longer on the screen at all have nowhere to go and are
// dropped. Returns 0 when the pass must end (a failed lock: retry later with
// the pixels kept), or stop for the depth.
static int restore_moved_box(PopupLoop* loop, PlatformSurface* surface, const PlatformSurfaceDesc& desc,
                             PopupPassKind* stop) {
  if (!rect_on_surface(loop->saved_rect, desc)) {
    release_saved(loop);
    return 1;
  }
  PlatformLock lock;
  if (!platform_surface_lock(surface, loop->saved_rect, &lock)) {
    *stop = retry(surface);
    return 0;
  }
  if (lock.bits_per_pixel / 8 < 3) {
    *stop = stop_for_depth(loop, surface, lock);
    return 0;
  }
  write_to_screen(lock, loop->saved_background, loop->popup_width * 3, loop->popup_width, loop->popup_height);
  platform_surface_unlock(surface, lock.address);
  release_saved(loop);
  return 1;
}

PopupPassKind popup_pass(PopupLoop* loop) {
  loop->now = double(SecondsClock());
  if (loop->now > loop->next_prefs_refresh) {
    popup_refresh_prefs(&loop->settings);
    loop->next_prefs_refresh = loop->now + PREFS_REFRESH_SECONDS;
  }

  PlatformSurface* surface = platform_surface_create();
  if (!surface) return retry(nullptr);
  PlatformSurfaceDesc desc;
  if (!platform_surface_describe(surface, &desc)) return retry(surface);

  PlatformRect work_area;
  platform_work_area(&work_area);
  const uint32_t corner = loop->settings.corner;
  loop->box = popup_place_box(corner, work_area, loop->popup_width, loop->popup_height);
  // Told before the pointer is asked for: a backend that sees the pointer
  // only over its own surfaces watches where the box would show.
  platform_box_place(loop->box);
  int px, py;
  platform_pointer_position(&px, &py);
  loop->was_shown = loop->saved_background != nullptr;
  // A box that could not be placed (empty) is never shown.
  loop->shown = loop->box.left < loop->box.right && popup_in_hot_region(corner, loop->box, px, py) &&
                !(loop->suppressed_until > loop->now);

  if (loop->was_shown && !same_rect(loop->box, loop->saved_rect)) {
    PopupPassKind stop;
    if (!restore_moved_box(loop, surface, desc, &stop)) return stop;
    if (!loop->shown) {
      platform_surface_release(surface);
      return POPUP_PASS_DISAPPEARING;
    }
  }

  if (!loop->shown && !loop->was_shown) {
    platform_sleep(POLL_SLEEP_MS);
    platform_surface_release(surface);
    return POPUP_PASS_HIDDEN;
  }

  PlatformLock lock;
  if (!platform_surface_lock(surface, loop->box, &lock)) return retry(surface);
  if (lock.bits_per_pixel / 8 < 3) return stop_for_depth(loop, surface, lock);

  const int width = loop->popup_width;
  const int height = loop->popup_height;
  const PopupPassKind kind = !loop->was_shown ? POPUP_PASS_APPEARING
                             : loop->shown    ? POPUP_PASS_SHOWING
                                              : POPUP_PASS_DISAPPEARING;
  if (!loop->was_shown) {
    loop->saved_background = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 3));
    loop->saved_rect = loop->box;
    save_from_screen(lock, loop->saved_background, width, height);
  }

  if (loop->canvas_ready) {
    std::memcpy(canvas.draw_plane, loop->saved_background, size_t(width) * height * 3);
    loop->display_mode =
        popup_display_mode(corner, loop->box, px, loop->settings.tev_date_enabled, loop->settings.pht_enabled);
    reading_fill(loop->reading_text, loop->display_mode, loop->boot_epoch);
    popup_set_monospace(loop->display_mode == DISPLAY_PHT);
    if (loop->display_mode == DISPLAY_PHT && platform_key_down(PLATFORM_KEY_S)) pht_export(loop->boot_epoch);
    popup_draw_reading(&loop->settings, loop->reading_text, width, height);
    if (popup_over_close_strip(loop->box, px, py)) {
      popup_draw_close_box(width);
      if (platform_key_down(PLATFORM_KEY_LEFT_BUTTON) || platform_key_down(PLATFORM_KEY_RIGHT_BUTTON))
        loop->suppressed_until = loop->now + CLOSE_SUPPRESS_SECONDS;
    }
    write_to_screen(lock, canvas.draw_plane, canvas.draw_pitch, width, height);
  }

  if (!loop->shown) {
    write_to_screen(lock, loop->saved_background, width * 3, width, height);
    release_saved(loop);
  }
  platform_surface_unlock(surface, lock.address);
  platform_surface_release(surface);
  return kind;
}

// --- start-up and the program ------------------------------------------------------------------

// Variant synthesis keeps its deadline on the program's one clock. Read
// through SecondsClock on every call, since that pointer rebinds itself
// once it has chosen a counter.
static long double popup_synth_clock() { return SecondsClock(); }

void popup_startup(PopupLoop* loop) {
  std::memset(loop, 0, sizeof *loop);
  synth_clock = popup_synth_clock;
  font_load(FONT_FILE_NAME, "normal");
  loop->popup_width = POPUP_WIDTH;
  loop->popup_height = int(current_max_height) + POPUP_HEIGHT_MARGIN;
  canvas_open(nullptr, loop->popup_width, loop->popup_height, POPUP_TITLE, 3, 0);
  // Whole 3-byte rows without gaps, so that the saved pixels go into the
  // draw plane as one block.
  loop->canvas_ready = canvas.bytes_per_pixel == 3 && canvas.width == loop->popup_width &&
                       canvas.height == loop->popup_height && canvas.draw_pitch == loop->popup_width * 3;
  loop->shown = false;
  loop->was_shown = false;
  loop->saved_background = nullptr;
  const int have_display = platform_display_open();
  loop->boot_epoch = clock_epoch_now();
  loop->settings = start_settings;
  loop->next_prefs_refresh = 0.0;
  loop->suppressed_until = 0.0;
  loop->display_mode = -1;
  loop->exit_code = -1;
  if (!have_display) {
    loop->exit_code = POPUP_EXIT_NO_DISPLAY;
    platform_exit(POPUP_EXIT_NO_DISPLAY);
  }
}

void popup_shutdown(PopupLoop* loop) {
  std::free(loop->saved_background);
  loop->saved_background = nullptr;
  canvas_close(0);
  font_store_reset();
}

const char* popup_usage() {
  return "Usage: vantelo [--help | --version]\n"
         "\n"
         "While the mouse pointer rests in the chosen corner of the screen's work area,\n"
         "shows a box with a clock reading; the pointer's place across the box picks the\n"
         "reading. Runs until the process is ended. Other arguments are ignored.\n"
         "\n"
         "Files, in the working folder:\n"
         "  prefs.txt       settings; read every 10 seconds and rewritten with any\n"
         "                  missing setting added (never created)\n"
         "  font.dat        the bitmap font (read once at start-up)\n"
         "  PFX-PHT32.txt   written while S is held over the PHT reading\n"
         "\n"
         "Exit codes: 1 when the screen has fewer than 24 bits per pixel (after a\n"
         "message), 2 when there is no display to draw on, 3 when the display's\n"
         "connection is lost, 4 on a Wayland desktop without the layer-shell protocol.\n"
         "VANTELO_BACKEND=x11 or wayland chooses the display system.\n";
}

int popup_main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
      if (std::strcmp(argv[i], "--version") == 0) std::printf("vantelo 0.1\n\n");
      std::fputs(popup_usage(), stdout);
      return 0;
    }
  }
  PopupLoop loop;
  popup_startup(&loop);
  while (loop.exit_code < 0) {
    if (popup_pass(&loop) == POPUP_PASS_STOPPED) break;
  }
  popup_shutdown(&loop);
  return loop.exit_code;
}
