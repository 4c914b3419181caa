// GoogleTest's own hook for what a platform provides (it includes this file
// from gtest-port.h, ahead of its copy, which is empty). Built with
// mingw-w64's win32 thread model, as plugin.dll ships, the C++ runtime has no
// std::mutex or std::condition_variable, which GoogleTest's Notification is
// made of; this one waits on a Windows event instead. GoogleTest's other
// thread parts on Windows are its own, over the Windows API.
#ifndef MAROVEL_GTEST_CUSTOM_PORT_H_
#define MAROVEL_GTEST_CUSTOM_PORT_H_

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

// Lets threads that wait go on once Notify() is called (GoogleTest's
// interface: made and destroyed by the thread that notifies).
class Notification {
 public:
  Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  ~Notification();

  void Notify();
  void WaitForNotification();

 private:
  void* event_;  // a HANDLE; <windows.h> stays out of every test's sources
};

}  // namespace internal
}  // namespace testing

#endif  // MAROVEL_GTEST_CUSTOM_PORT_H_
