// Time as the Windows benchmark takes it: the wall clock, and the process's
// own CPU time (under Wine, without the time its server spends for it).
#pragma once

#include <windows.h>

namespace windows_bench {

struct Times {
  double wall = 0;  // seconds
  double cpu = 0;   // user and kernel, of this process
};

inline Times Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
  };
  return {static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart),
          seconds(kernel) + seconds(user)};
}

template <typename Job>
Times Timed(Job&& job) {
  const Times start = Now();
  job();
  const Times end = Now();
  return {end.wall - start.wall, end.cpu - start.cpu};
}

inline Times operator+(const Times& a, const Times& b) { return {a.wall + b.wall, a.cpu + b.cpu}; }

}  // namespace windows_bench
