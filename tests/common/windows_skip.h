// Tests of POSIX behaviour (file modes, symbolic links, FIFOs, fork) that
// has no counterpart on Windows are skipped there, with the reason shown in
// the test output; the POSIX builds run them.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << reason
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
