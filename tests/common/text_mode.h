// Files written in text mode ("wt") end their lines as the system does:
// "\n" on POSIX, "\r\n" on Windows. Tests state the expected text with "\n"
// and compare against as_written(text), or read a file back through as_read.
#pragma once

#include <string>

inline std::string as_written(const std::string& text) {
#ifdef _WIN32
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

// The text as it reads back in binary mode with "\r\n" turned into "\n".
inline std::string as_read(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}
