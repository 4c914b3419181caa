// A second thread for a test: runs its work until Join() (or the
// destructor) waits for it. On Linux a std::thread; on Windows a thread of
// CreateThread's, as the plugin ships built with mingw-w64's win32 thread
// model, whose C++ runtime has no std::thread, and its tests are built the
// same way.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

class TestThread {
 public:
  explicit TestThread(std::function<void()> work) : work_(std::move(work)) {
#ifdef _WIN32
    thread_ = CreateThread(nullptr, 0, &TestThread::Run, &work_, 0, nullptr);
    if (!thread_) throw std::runtime_error("CreateThread failed: " + std::to_string(GetLastError()));
#else
    thread_ = std::thread(work_);
#endif
  }
  // The thread reads work_ from this object until it ends: neither copied nor moved.
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;
  ~TestThread() { Join(); }

  // Waits until the work has returned; again, returns at once.
  void Join() {
#ifdef _WIN32
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
#else
    if (thread_.joinable()) thread_.join();
#endif
  }

 private:
  std::function<void()> work_;
#ifdef _WIN32
  static DWORD WINAPI Run(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
  }
  HANDLE thread_ = nullptr;
#else
  std::thread thread_;
#endif
};
