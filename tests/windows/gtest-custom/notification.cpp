// GoogleTest's Notification over a manual-reset event (see
// gtest/internal/custom/gtest-port.h beside this file).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "gtest/internal/custom/gtest-port.h"

namespace testing {
namespace internal {

Notification::Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!event_) {
    std::fprintf(stderr, "CreateEventW failed: %lu\n", GetLastError());
    std::abort();
  }
}

Notification::~Notification() { CloseHandle(event_); }

void Notification::Notify() { SetEvent(event_); }

void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace internal
}  // namespace testing
