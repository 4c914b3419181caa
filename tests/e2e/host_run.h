// Runs marovel-host as a child process, the way a user does.
#pragma once

#include <string>
#include <vector>

struct HostRun {
  int exitStatus = -1;
  std::string output;       // what the host wrote to stdout
  std::string errorOutput;  // what the host and plugin wrote to stderr
  long peakMemoryKiB = 0;   // the child's peak resident set
};

struct HostOptions {
  std::vector<std::string> arguments;
  long fileSizeLimit = -1;     // RLIMIT_FSIZE for the child, bytes
  long addressSpaceLimit = -1;  // RLIMIT_AS for the child, bytes
  long user = -1;               // the user (and group) the child runs as; this process's own when negative
  long killAfterMicroseconds = -1;  // SIGKILL to the child this long after it starts; none when negative
};

HostRun RunHost(const HostOptions& options);

// The stderr line a warning gives: "Marovel: " and the text in UTF-8.
std::string WarningLine(int messageNumber);

// The host's exit status after an import that showed `warnings` (docs/hosts.md):
// 3 with message 9, 1 with any other, else 0.
int ExitStatusAfter(const std::vector<int>& warnings);

// The host's line after an import: the playlist files written, unchanged and
// removed, and the folder (none when empty).
std::string SummaryLine(size_t written, const std::string& folder, size_t unchanged = 0, size_t removed = 0);
