// How often this program calls each function of the system's DLLs, counted
// where it calls them: its own import table, each entry pointed at a small
// stub that counts and jumps on. The plugin's code is linked in statically,
// so every call an import makes into kernel32 and the others passes there,
// in any build of it; what those functions call inside the system is not
// counted. The C runtime (msvcrt) is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace windows_bench {

class CallCounts {
 public:
  // Points the import table at the counting stubs; false when it cannot.
  bool Install();
  void Reset();

  struct Count {
    std::string function;  // "KERNEL32.dll!FindFirstFileW"
    uint32_t calls;
  };
  // The functions called since the last Reset, most called first.
  std::vector<Count> Counted() const;

 private:
  std::vector<std::string> names_;
  uint32_t* counts_ = nullptr;
};

}  // namespace windows_bench
