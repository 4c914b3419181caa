// The thread's error mode while the plugin asks after paths that may be on a
// removable drive without its medium.
#pragma once

#include <windows.h>

namespace platform::win32 {

// While it lives, a removable drive without its medium fails calls on this
// thread instead of asking the user to insert one, a dialog the host never
// asked for.
class NoCriticalErrorDialogs {
 public:
  NoCriticalErrorDialogs() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous_); }
  NoCriticalErrorDialogs(const NoCriticalErrorDialogs&) = delete;
  NoCriticalErrorDialogs& operator=(const NoCriticalErrorDialogs&) = delete;
  ~NoCriticalErrorDialogs() { SetThreadErrorMode(previous_, nullptr); }

 private:
  DWORD previous_ = 0;
};

}  // namespace platform::win32
