// The rules of reading prefs.txt restated as plainly as possible, as a
// reference for the reader's tests and its fuzz target: a line ends at CR,
// LF, CR LF or a zero byte; a line without ':' is dropped; the rest splits at
// its first ':' into a key and a value, each trimmed of the six whitespace
// bytes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace prefs_test {

inline std::vector<std::pair<std::string, std::string>> reference_entries(const std::string& file) {
  auto is_end = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto trim = [&](std::string text) {
    while (!text.empty() && is_space(text.front())) text.erase(0, 1);
    while (!text.empty() && is_space(text.back())) text.pop_back();
    return text;
  };
  std::vector<std::pair<std::string, std::string>> entries;
  size_t i = 0;
  while (i < file.size()) {
    size_t start = i;
    while (i < file.size() && !is_end(file[i])) i++;
    std::string line = file.substr(start, i - start);
    if (i < file.size()) i += (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ? 2 : 1;
    size_t colon = line.find(':');
    if (colon != std::string::npos)
      entries.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return entries;
}

}  // namespace prefs_test
