/*
 * Measures an import in a forked child, which sends its MemoryResult back through a pipe as raw
 * bytes. The parent reads that before it waits, then adds the maximum resident set that only wait4
 * can give.
 */
#include "import_bench/memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "import_bench/checks.h"

using marovel::ImportOutcome;

namespace import_bench {

namespace {

int64_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atoll(line.c_str() + prefix.size());
  }
  return -1;
}

// One import, measured and checked; what it found goes to the parent
// through `channel`.
[[noreturn]] void MeasureInChild(const Library& library, int channel) {
  MemoryResult measured;
  measured.baselineKib = StatusKib("VmRSS");
  // "5" resets the high-water mark to the current resident set.
  std::ofstream clearRefs("/proc/self/clear_refs");
  // The flush makes the reset happen before the import; if it fails, peakKib stays -1.
  const bool reset = static_cast<bool>(clearRefs << "5" << std::flush);
  const auto start = std::chrono::steady_clock::now();
  const ImportOutcome outcome = ImportLibrary(library);
  measured.coldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Read before CheckOutcome, so that the check's own strings cannot raise the peak.
  measured.peakKib = reset ? StatusKib("VmHWM") : -1;
  // A failure flagged here stays in the child's memory; the parent learns of it through
  // `imported`.
  measured.imported = CheckOutcome(outcome, library);
  (void)!write(channel, &measured, sizeof measured);
  _exit(0);
}

}  // namespace

MemoryResult MeasureImport(const Library& library) {
  MemoryResult result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  // Empties the output buffers so that the child inherits no pending text.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    MeasureInChild(library, channel[1]);
  }
  // Without this the read below would never see the end of the pipe if the child died before
  // writing.
  close(channel[1]);
  if (child < 0 || read(channel[0], &result, sizeof result) != sizeof result) result = MemoryResult{};
  close(channel[0]);
  int status = 0;
  struct rusage usage;
  if (child > 0 && wait4(child, &status, 0, &usage) == child) result.maxRssKib = usage.ru_maxrss;
  return result;
}

}  // namespace import_bench
