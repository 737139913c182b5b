// Small file helpers shared by the preferences tests. Each test works in a
// folder of its own under the test program's working directory, because
// ctest may run the tests of one program side by side.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "prefs/prefs.h"

namespace prefs_test {

typedef std::vector<std::pair<std::string, std::string>> Entries;

// A fresh, empty, writable folder named after the running test.
inline std::string fresh_folder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::filesystem::path folder = std::filesystem::current_path() / name;
  if (std::filesystem::exists(folder)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::create_directories(folder);
  return folder.string();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

inline std::string read_bytes(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "<missing>";
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

inline Entries entries_of(PrefsTable table) {
  Entries entries;
  const PrefsEntry* entry = reinterpret_cast<const PrefsEntry*>(table.data);
  for (uint32_t i = 0; i < table.count; i++) entries.emplace_back(entry[i].key, entry[i].value);
  return entries;
}

// A table holding copies of the given pairs, in order.
inline PrefsTable table_of(const Entries& entries) {
  PrefsTable table = dynarray_create(sizeof(PrefsEntry));
  for (const auto& pair : entries) {
    PrefsEntry entry;
    string_duplicate(&entry.key, pair.first.c_str());
    string_duplicate(&entry.value, pair.second.c_str());
    dynarray_append(&table, &entry);
  }
  return table;
}

}  // namespace prefs_test
