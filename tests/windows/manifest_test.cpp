// vantelo.exe's manifest, read by Windows' own activation-context parser as
// the loader reads it when the program starts: it must be there, well
// formed, and declare per-monitor DPI awareness in the namespaces Windows
// looks in (a misspelt namespace or element is ignored without a word, and
// the program would then start unaware of the DPI, its box drawn away from
// the corner on a scaled screen). Usage: manifest_test PROGRAM.exe
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring program_path;

struct ProgramManifest : ::testing::Test {
  HANDLE context = INVALID_HANDLE_VALUE;

  void SetUp() override {
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program_path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no manifest Windows can read in the program (error "
                                             << GetLastError() << ")";
  }
  void TearDown() override {
    if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
  }

  // The value of one windowsSettings element; empty when Windows finds none.
  std::wstring setting(const wchar_t* name_space, const wchar_t* name) {
    wchar_t value[256] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, context, name_space, name, value, sizeof value / sizeof value[0], &written))
      return std::wstring();
    return std::wstring(value);
  }
};

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST_F(ProgramManifest, DeclaresPerMonitorDpiAwareness) {
  // Windows 10 1607 and later: the first mode of the list that the version
  // knows is taken, so the newest comes first.
  const std::wstring awareness = setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
  EXPECT_EQ(narrow(awareness), "PerMonitorV2, PerMonitor");
  // Earlier versions read only this one.
  const std::wstring aware = setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
  EXPECT_EQ(narrow(aware), "true/pm");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_test PROGRAM.exe\n");
    return 2;
  }
  const std::string path = argv[1];
  program_path.assign(path.begin(), path.end());
  return RUN_ALL_TESTS();
}
