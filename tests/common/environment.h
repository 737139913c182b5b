// Setting environment variables and the working folder for one test, put
// back as they were when the test ends; and taking a heap string's text.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The text of a string the code under test made on the heap, which is
// freed; "(null)" for a null one.
inline std::string take(char* heap) {
  std::string text = heap ? heap : "(null)";
  std::free(heap);
  return text;
}

// Sets (or, with nullopt, removes) a variable. On Windows an empty value
// removes the variable as well: the C runtime has no empty variables.
inline void set_environment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

// Remembers each variable it changes and the working folder, and restores
// them when it goes.
struct ScopedEnvironment {
  std::map<std::string, std::optional<std::string>> saved;
  std::filesystem::path folder = std::filesystem::current_path();

  void set(const char* name, const std::optional<std::string>& value) {
    if (!saved.count(name)) {
      const char* old = std::getenv(name);
      saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    set_environment(name, value);
  }

  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved) set_environment(name.c_str(), value);
    std::error_code error;
    std::filesystem::current_path(folder, error);
  }
};
