// Running the command-line tools from tests, and reading what they write.
// The programs' paths and the Debian font files come from the build as
// compile definitions (see tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct ToolRun {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string err;  // what it wrote to standard error
  std::string out;  // and to standard output
};

inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` with the arguments in the working folder.
inline ToolRun run_tool(const std::string& program, const std::vector<std::string>& args) {
  std::string command = shell_quote(program);
  for (const std::string& arg : args) command += " " + shell_quote(arg);
  command += " >tool.out 2>tool.err";
  int raw = std::system(command.c_str());
  ToolRun run;
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = read_text("tool.out");
  run.err = read_text("tool.err");
  std::remove("tool.out");
  std::remove("tool.err");
  return run;
}

inline bool path_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// One record of a font file.
struct FontRecord {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool has_ink() const {
    for (uint8_t p : pixels)
      if (p != 255) return true;
    return false;
  }
  // The lowest row holding a pixel that is not transparent, or -1.
  int lowest_ink_row() const {
    for (int y = height - 1; y >= 0; y--)
      for (int x = 0; x < width; x++)
        if (at(x, y) != 255) return y;
    return -1;
  }
};

// Splits a font file into its records; fails the test unless it holds
// exactly 512 whole records and nothing after them.
inline std::vector<FontRecord> read_font_records(const std::vector<uint8_t>& data) {
  std::vector<FontRecord> records;
  size_t position = 0;
  while (position + 2 <= data.size() && records.size() < 512) {
    FontRecord record;
    record.width = data[position];
    record.height = data[position + 1];
    size_t size = static_cast<size_t>(record.width) * record.height;
    position += 2;
    if (position + size > data.size()) break;
    record.pixels.assign(data.begin() + static_cast<long>(position),
                         data.begin() + static_cast<long>(position + size));
    position += size;
    records.push_back(record);
  }
  EXPECT_EQ(records.size(), 512u);
  EXPECT_EQ(position, data.size()) << "bytes after the last whole record";
  return records;
}
