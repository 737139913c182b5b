#include "popup/popup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font/font_store.h"
#include "font/variants.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "popup/installation.h"
#include "popup/popup_draw.h"
#include "popup/seconds_clock.h"
#include "raster/canvas.h"
#include "raster/error_log.h"

// --- waiting with nothing shown -----------------------------------------------------------------

uint32_t popup_hidden_wait_ms(const PopupLoop* loop, int wait_sees_input) {
  // The settings are looked at once the clock has passed their time, hence
  // the extra millisecond; the suppression ends when the clock reaches it.
  double due_ms = std::ceil((loop->next_prefs_refresh - loop->now) * 1000.0) + 1.0;
  if (loop->suppressed_until > loop->now)
    due_ms = std::min(due_ms, std::ceil((loop->suppressed_until - loop->now) * 1000.0));
  if (!wait_sees_input) due_ms = std::min(due_ms, double(POLL_SLEEP_MS));
  if (due_ms < 0.0) return 0;
  return due_ms > double(MAX_WAIT_MS) ? MAX_WAIT_MS : uint32_t(due_ms);
}

// Waits with nothing shown. Input after a quiet spell brings a pass at once,
// so the box comes as soon as the pointer arrives. While input keeps coming,
// the wait after a wake by input rests out the plan's rest from that wake
// first, taking whatever came meanwhile as one wake: a mouse reporting 1,000
// times a second far from the corner costs ten passes a second, not a
// thousand, and a pointer near the corner is looked at as often as it could
// reach the hot region (popup_rest_ms).
static void wait_hidden(PopupLoop* loop) {
  const uint32_t wait_ms = popup_hidden_wait_ms(loop, platform_wait_sees_input());
  const double policy_ms = double(loop->plan.rest_ms);
  uint32_t rest_ms = 0;
  if (loop->last_input_wake > 0.0) {
    const double since_ms = (double(SecondsClock()) - loop->last_input_wake) * 1000.0;
    // A rest longer than the wait is cut to it by the platform.
    if (since_ms >= 0.0 && since_ms < policy_ms) rest_ms = uint32_t(std::ceil(policy_ms - since_ms - 1e-6));
  }
  loop->last_input_wake =
      platform_wait_until_due(rest_ms, wait_ms) ? double(SecondsClock()) : 0.0;
}

// Waits with the box shown, where the platform keeps it on the screen as
// shown: until input, or the reading's text may change, or the settings
// are due, at most SHOWN_LOOK_MS. A reading that changes within two
// refreshes is drawn every pass instead, which the show paces.
static void wait_shown(PopupLoop* loop) {
  if (!platform_box_keeps_showing() || !platform_wait_sees_input()) return;
  const double now = double(SecondsClock());
  const double steady_ms = std::floor(reading_steady_seconds(loop->plan.display_mode, now) * 1000.0);
  uint32_t wait_ms = popup_hidden_wait_ms(loop, 1);
  if (steady_ms < double(wait_ms)) wait_ms = uint32_t(steady_ms);
  if (wait_ms > SHOWN_LOOK_MS) wait_ms = SHOWN_LOOK_MS;
  if (wait_ms < SHOWN_WAIT_AT_LEAST_MS) return;
  uint32_t rest_ms = 0;
  if (loop->last_input_wake > 0.0) {
    const double since_ms = (now - loop->last_input_wake) * 1000.0;
    if (since_ms >= 0.0 && since_ms < double(SHOWN_REST_MS))
      rest_ms = uint32_t(std::ceil(double(SHOWN_REST_MS) - since_ms - 1e-6));
  }
  loop->last_input_wake = platform_wait_until_due(rest_ms, wait_ms) ? double(SecondsClock()) : 0.0;
}

// --- the scale: the font and the box's size ---------------------------------------------

// The font for the percent (font.dat, or font-NNN.dat beside it), and the
// box's size from it.
static void load_font(PopupLoop* loop, int percent) {
  char path[4096];
  if (!scale_font_path(popup_font_path(), percent, path, int(sizeof path))) percent = 100;
  font_store_reset();
  font_load(percent == 100 ? popup_font_path() : path, "normal");
  loop->metrics = popup_metrics(percent);
  loop->popup_width = loop->metrics.width;
  loop->popup_height = int(current_max_height) + loop->metrics.height_margin;
}

// Opens the canvas at the box's size.
static void open_canvas(PopupLoop* loop) {
  canvas_open(nullptr, loop->popup_width, loop->popup_height, POPUP_TITLE, 3, 0);
  // Whole 3-byte rows without gaps, so that the saved pixels go into the
  // draw plane as one block.
  loop->canvas_ready = canvas.bytes_per_pixel == 3 && canvas.width == loop->popup_width &&
                       canvas.height == loop->popup_height && canvas.draw_pitch == loop->popup_width * 3;
}

// The percents a font is found for: 100 (font.dat, whether or not it is
// there: its absence has its own rules) and each of FONT_SCALES whose
// font-NNN.dat lies beside it. Returns the count.
static int available_scales(int* out) {
  int count = 0;
  out[count++] = 100;
  char path[4096];
  for (int i = 0; i < FONT_SCALE_COUNT; i++)
    if (FONT_SCALES[i] != 100 && scale_font_path(popup_font_path(), FONT_SCALES[i], path, int(sizeof path)) &&
        platform_readable_file(path))
      out[count++] = FONT_SCALES[i];
  return count;
}

// The percent to draw at for a wanted scale in a work area: the nearest
// font's, stepping down to smaller fonts while the box would not fit the
// area (100 % at the least). Leaves that font loaded (the loop's metrics and
// size with it); the canvas is not touched.
static int choose_scale(PopupLoop* loop, int wanted, PlatformRect work_area) {
  int available[FONT_SCALE_COUNT + 1];
  // Nothing is looked for when only font.dat could be chosen.
  int count = wanted == 100 ? 1 : available_scales(available);
  if (count == 1) available[0] = 100;
  for (;;) {
    const int percent = scale_nearest(wanted, available, count);
    if (loop->metrics.percent != percent) load_font(loop, percent);
    if (percent == 100 || scale_box_fits(&loop->metrics, loop->popup_height, work_area)) return percent;
    // Too big: this font and every larger one are out.
    int kept = 0;
    for (int i = 0; i < count; i++)
      if (available[i] < percent) available[kept++] = available[i];
    count = kept;
    wanted = percent;
  }
}

// Chooses the scale again when what it depends on changed; reopens the
// canvas when the box's size changed with it.
static void rescale(PopupLoop* loop, PlatformRect work_area) {
  const int wanted = scale_wanted_percent(loop->settings.scale_percent, loop->desktop_scale_percent);
  const int64_t area_width = int64_t(work_area.right) - work_area.left;
  const int64_t area_height = int64_t(work_area.bottom) - work_area.top;
  if (wanted == loop->scale_wanted && area_width == loop->scale_area_width && area_height == loop->scale_area_height)
    return;
  loop->scale_wanted = wanted;
  loop->scale_area_width = area_width;
  loop->scale_area_height = area_height;
  const int width = loop->popup_width, height = loop->popup_height;
  choose_scale(loop, wanted, work_area);
  if (loop->popup_width == width && loop->popup_height == height && loop->canvas_ready) return;
  canvas_close(0);
  open_canvas(loop);
}

// --- the pass ---------------------------------------------------------------------------------

// The display cannot hold the popup: tell the user and end the process.
static PopupPassKind stop_for_depth(PopupLoop* loop) {
  platform_message_box(ERROR_CAPTION, DEPTH_ERROR_TEXT);
  loop->exit_code = POPUP_EXIT_DEPTH;
  platform_exit(POPUP_EXIT_DEPTH);
  return POPUP_PASS_STOPPED;
}

// Step 1: the settings, when they are due to be looked at. Writing them
// back is an effect, left to the pass's end.
static void refresh_settings(PopupLoop* loop) {
  if (!(loop->now > loop->next_prefs_refresh)) return;
  PrefsTable table;
  if (settings_read_if_changed(&loop->settings, &loop->prefs_seen, &table)) {
    popup_effects_drop(&loop->effects);
    loop->effects.settings_table = table;
    loop->effects.write_settings = true;
  } else {
    prefs_free(table);
  }
  loop->desktop_scale_percent = platform_desktop_scale_percent();
  loop->next_prefs_refresh = loop->now + PREFS_REFRESH_SECONDS;
}

// The keys the plan names, as PopupKeyBits.
static int read_keys(int wanted) {
  int down = 0;
  if ((wanted & POPUP_KEY_BUTTONS) &&
      (platform_key_down(PLATFORM_KEY_LEFT_BUTTON) || platform_key_down(PLATFORM_KEY_RIGHT_BUTTON)))
    down |= POPUP_KEY_BUTTONS;
  if ((wanted & POPUP_KEY_S) && platform_key_down(PLATFORM_KEY_S)) down |= POPUP_KEY_S;
  return down;
}

static bool same_rect(PlatformRect a, PlatformRect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static void forget_box(PopupOnScreen* screen) {
  std::free(screen->desktop);
  screen->desktop = nullptr;
  screen->on = false;
}

// Step 3: the desktop under the planned box, which must lie on the screen.
static bool read_desktop(PopupLoop* loop, const PlatformScreen& screen) {
  const PlatformRect box = loop->plan.box;
  if (box.left < 0 || box.top < 0 || box.right > screen.width || box.bottom > screen.height) return false;
  uint8_t* desktop = static_cast<uint8_t*>(std::malloc(size_t(loop->popup_width) * loop->popup_height * 3));
  if (!desktop || !platform_box_read_desktop(box, desktop)) {
    std::free(desktop);
    return false;
  }
  std::free(loop->screen.desktop);
  loop->screen.desktop = desktop;
  loop->screen.at = box;
  return true;
}

// Steps 3 to 5: the screen brought in line with the plan.
static PopupPassKind show_or_hide(PopupLoop* loop) {
  PopupOnScreen* on_screen = &loop->screen;
  const PopupPlan& plan = loop->plan;
  const bool was_on = on_screen->on;
  if (!plan.shown && !was_on) return POPUP_PASS_HIDDEN;
  if (!plan.shown) {
    if (!platform_box_hide()) return POPUP_PASS_RETRY;
    forget_box(on_screen);
    return POPUP_PASS_DISAPPEARING;
  }

  // Step 3: the desktop, read where the box comes up, on a screen that can
  // show it. Where it cannot be read, a box that was elsewhere goes:
  // nothing of it may stay where it no longer belongs.
  const bool moved = was_on && !same_rect(on_screen->at, plan.box);
  if (!was_on || moved) {
    PlatformScreen screen;
    if (!platform_screen_describe(&screen)) return POPUP_PASS_RETRY;
    if (screen.bits_per_pixel / 8 < 3) return POPUP_PASS_STOPPED;
    if (!read_desktop(loop, screen)) {
      if (moved && platform_box_hide()) forget_box(on_screen);
      return POPUP_PASS_RETRY;
    }
  }

  // Step 4: the drawing.
  reading_fill(loop->reading_text, plan.display_mode, loop->boot_epoch);
  const uint8_t* rows = on_screen->desktop;
  int pitch = loop->popup_width * 3;
  if (loop->canvas_ready) {
    rows = popup_draw_box(&loop->settings, &loop->metrics, loop->reading_text, plan.display_mode == DISPLAY_PHT,
                          plan.over_close_strip, on_screen->desktop, loop->popup_width, loop->popup_height);
    pitch = canvas.draw_pitch;
  }

  // Step 5: shown.
  switch (platform_box_show(plan.box, rows, pitch)) {
    case PLATFORM_SHOW_DONE:
      on_screen->on = true;
      return was_on && !moved ? POPUP_PASS_SHOWING : POPUP_PASS_APPEARING;
    case PLATFORM_SHOW_OFF:
      forget_box(on_screen);
      return POPUP_PASS_RETRY;
    case PLATFORM_SHOW_KEPT:
      // As before the call: a box not yet shown needs its desktop read again.
      if (!on_screen->on) forget_box(on_screen);
      return POPUP_PASS_RETRY;
  }
  return POPUP_PASS_RETRY;
}

PopupPassKind popup_pass(PopupLoop* loop) {
  // Step 1: the inputs.
  loop->now = double(SecondsClock());
  refresh_settings(loop);
  PopupPlanInput input;
  input.settings = &loop->settings;
  platform_monitor_choose(loop->settings.monitor);
  platform_work_area(&input.work_area);
  if (!loop->screen.on) rescale(loop, input.work_area);
  // Told before the pointer is asked for: a backend that sees the pointer
  // only over its own surfaces watches where the box would show.
  platform_watch_place(popup_place_box(loop->settings.corner, input.work_area, loop->popup_width, loop->popup_height));
  platform_pointer_position(&input.pointer_x, &input.pointer_y);
  input.now = loop->now;
  input.suppressed_until = loop->suppressed_until;
  input.box_width = loop->popup_width;
  input.box_height = loop->popup_height;
  input.close_strip_width = loop->metrics.close_size;
  input.box_on_screen = loop->screen.on;
  input.keys_down = 0;
  // A pointer covers more pixels for the same hand movement on a desktop
  // scaled up.
  input.pointer_speed = POINTER_TOP_SPEED * double(loop->metrics.percent > 0 ? loop->metrics.percent : 100) / 100.0;

  // Step 2: the plan, and again with the keys it names.
  loop->plan = popup_plan(&input);
  if (loop->plan.keys_wanted) {
    input.keys_down = read_keys(loop->plan.keys_wanted);
    loop->plan = popup_plan(&input);
  }
  loop->suppressed_until = loop->plan.suppressed_until;

  // Steps 3 to 5: the desktop, the drawing, the box shown or hidden.
  const PopupPassKind kind = show_or_hide(loop);

  // Step 6: the effects.
  popup_effects_run(&loop->effects, loop->plan.export_pht, loop->boot_epoch);
  if (kind == POPUP_PASS_STOPPED) return stop_for_depth(loop);

  // Step 7: the wait.
  if (kind == POPUP_PASS_RETRY) platform_sleep(POLL_SLEEP_MS);
  if (kind == POPUP_PASS_HIDDEN) wait_hidden(loop);
  if (kind == POPUP_PASS_SHOWING || kind == POPUP_PASS_APPEARING) wait_shown(loop);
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
  // The raster library's fatal errors are told in the platform's message box.
  fatal_error_set_handler(platform_message_box);
  load_font(loop, 100);
  open_canvas(loop);
  const int have_display = platform_display_open();
  loop->boot_epoch = clock_epoch_now();
  loop->settings = settings_start();
  loop->next_prefs_refresh = 0.0;
  loop->scale_wanted = 0;
  loop->suppressed_until = 0.0;
  loop->exit_code = -1;
  if (have_display == PLATFORM_DISPLAY_NO_BOX_SURFACE) {
    platform_message_box(ERROR_CAPTION, NO_BOX_SURFACE_TEXT);
    loop->exit_code = POPUP_EXIT_NO_BOX_SURFACE;
    platform_exit(POPUP_EXIT_NO_BOX_SURFACE);
  } else if (!have_display) {
    platform_message_box(ERROR_CAPTION, NO_DISPLAY_TEXT);
    loop->exit_code = POPUP_EXIT_NO_DISPLAY;
    platform_exit(POPUP_EXIT_NO_DISPLAY);
  }
}

void popup_shutdown(PopupLoop* loop) {
  forget_box(&loop->screen);
  popup_effects_drop(&loop->effects);
  canvas_close(0);
  font_store_reset();
}

const char* popup_usage() {
  return "Usage: vantelo [--settings-folder]\n"
         "       vantelo [--settings-folder] --box LEFT,TOP,RIGHT,BOTTOM\n"
         "       vantelo --help | --version\n"
         "\n"
         "While the mouse pointer rests in the chosen corner of the screen's work area,\n"
         "shows a box with a clock reading; the pointer's place across it picks the reading.\n"
         "\n"
         "  --settings-folder  work in $XDG_CONFIG_HOME/vantelo (else ~/.config/vantelo;\n"
         "                     %APPDATA%\\Vantelo on Windows)\n"
         "  --box AREA         print where the box and each reading go in that work area\n"
         "  --help, --version  print this (with the version) and exit\n"
         "\n"
         "Options, files, exit status and environment: man vantelo\n"
         "The settings file, prefs.txt: man 5 vantelo\n";
}

// --box: the plan for each band of the box, printed. The pointer position
// for a reading is the middle column of its band, so a script can point at
// each reading without knowing how bands are laid out.
static int print_box(const char* area_text) {
  PlatformRect work_area;
  char end = 0;
  if (!area_text || std::sscanf(area_text, "%d,%d,%d,%d%c", &work_area.left, &work_area.top, &work_area.right,
                                &work_area.bottom, &end) != 4) {
    std::fprintf(stderr, "vantelo: --box needs LEFT,TOP,RIGHT,BOTTOM\n");
    return 2;
  }
  PopupLoop loop;
  std::memset(&loop, 0, sizeof loop);
  load_font(&loop, 100);
  loop.settings = settings_start();
  PrefsTable table;
  settings_read(&loop.settings, &table);
  prefs_free(table);
  const PopupSettings& s = loop.settings;
  // The desktop is asked only when the settings leave the scale to it.
  const int desktop_percent = s.scale_percent ? 0 : platform_desktop_scale_percent();
  choose_scale(&loop, scale_wanted_percent(s.scale_percent, desktop_percent), work_area);
  const PlatformRect box = popup_place_box(s.corner, work_area, loop.popup_width, loop.popup_height);
  std::printf("box %d %d %d %d\n", box.left, box.top, box.right, box.bottom);
  int first[DISPLAY_PHT + 1], last[DISPLAY_PHT + 1];
  for (int mode = 0; mode <= DISPLAY_PHT; mode++) first[mode] = last[mode] = -1;
  for (int x = box.left; x < box.right; x++) {
    const int mode = popup_display_mode(s.corner, box, x, s.tev_date_enabled, s.pht_enabled);
    if (mode < 0 || mode > DISPLAY_PHT) continue;
    if (first[mode] < 0) first[mode] = x;
    last[mode] = x;
  }
  for (int mode = 0; mode <= DISPLAY_PHT; mode++)
    if (first[mode] >= 0)
      std::printf("reading %d %d %d\n", mode, (first[mode] + last[mode]) / 2, box.top + (box.bottom - box.top) / 2);
  font_store_reset();
  return 0;
}

int popup_main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
      // A program without a console of its own prints to the one it was
      // started from, if any.
      platform_console_attach();
      if (std::strcmp(argv[i], "--version") == 0) std::printf("vantelo %s\n\n", popup_version());
      std::fputs(popup_usage(), stdout);
      return 0;
    }
  }
  // The settings folder comes first, so that --box reads the settings and
  // font the program would use.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], SETTINGS_FOLDER_OPTION) == 0 && !settings_folder_enter()) return settings_folder_failed();
  }
  if (!popup_font_find()) return popup_font_missing();
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--box") == 0) return print_box(i + 1 < argc ? argv[i + 1] : nullptr);
  }
  // One program per settings folder; --box above only prints, so it may run
  // beside one. A lock that cannot be tried at all does not stop the start.
  if (platform_instance_lock_take() == PLATFORM_INSTANCE_LOCK_TAKEN) return popup_already_running();
  PopupLoop loop;
  popup_startup(&loop);
  while (loop.exit_code < 0) {
    if (popup_pass(&loop) == POPUP_PASS_STOPPED) break;
  }
  popup_shutdown(&loop);
  return loop.exit_code;
}
