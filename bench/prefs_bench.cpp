// Reading prefs.txt: the settings file the popup reads every 10 seconds.
//
// Three files, each written once into the working directory:
//   settings    the four default settings and the two presence keys (about
//               200 bytes), what the program normally reads;
//   line_ends   1 MiB of line ends (LF and CR LF alternating), the most
//               prefs_read takes from a file, and the input that made a
//               reader seeking back twice per line take seconds;
//   long_lines  1 MiB of 1000-byte "key: value" lines.
// Each reports bytes per second of file read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "prefs/prefs.h"
#include "tests/prefs/popup_keys.h"

namespace {

void write_file(const char* path, const std::string& text) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void read_file(benchmark::State& state, const char* path, const std::string& text) {
  write_file(path, text);
  for (auto _ : state) {
    PrefsTable table = prefs_read(path);
    benchmark::DoNotOptimize(table.count);
    prefs_free(table);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  std::remove(path);
}

void settings(benchmark::State& state) {
  std::string text = std::string(PREFS_KEY_TEXT_COLOUR) + ": 80FFC0\r\n" + PREFS_KEY_BACKGROUND_COLOUR +
                     ": 000000\r\n" + PREFS_KEY_BLEND_MODE + ": L\r\n" + PREFS_KEY_CORNER +
                     ": 3\r\nTev date:\r\nPHT:\r\n";
  read_file(state, "bench_settings.txt", text);
}
BENCHMARK(settings);

void line_ends(benchmark::State& state) {
  std::string text;
  while (text.size() + 3 <= size_t(PREFS_MAX_FILE_SIZE)) text += "\n\r\n";
  read_file(state, "bench_line_ends.txt", text);
}
BENCHMARK(line_ends)->Unit(benchmark::kMillisecond);

void long_lines(benchmark::State& state) {
  std::string line = "Setting: " + std::string(989, 'v') + "\n";
  std::string text;
  while (text.size() + line.size() <= size_t(PREFS_MAX_FILE_SIZE)) text += line;
  read_file(state, "bench_long_lines.txt", text);
}
BENCHMARK(long_lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
