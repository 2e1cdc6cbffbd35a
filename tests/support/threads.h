#pragma once
// The browser build runs on one thread: tests of work on threads of its own skip there.
#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
#define SKIP_WITHOUT_THREADS() GTEST_SKIP() << "the browser build has no threads"
#else
#define SKIP_WITHOUT_THREADS() static_cast<void>(0)
#endif
