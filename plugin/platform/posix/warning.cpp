// A warning on Linux and other POSIX systems: one line on standard error.
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

void ShowWarning(void*, std::string_view utf8Text) {
  std::string line = "Marovel: " + std::string(utf8Text) + "\n";
  // One write, so the line is never interleaved with other output.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace platform
