// A countdown over the output folder's calls to the system (the ones
// platform/output_folder.h declares): while it is armed, the call numbered
// `failAt` (from 0) fails as the system would fail it, and every other call
// is the system's own. The fault build of those calls (faulty_output_calls.cpp)
// counts; a test arms it around one import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace system_call_faults {

// The calls that reach the system and can fail, each failing with an error
// it meets in use (see faulty_output_calls.cpp).
enum class Call : uint8_t {
  OpenFolder,
  List,
  CreateNew,
  Write,
  Close,
  OpenForReading,
  Read,
  Rewind,
  Move,
  Remove,
  IsReadOnlyFile,
  IsThereByItsOwnName,
  SomethingIsAt,
  TryLockFolder,
  TryLockFile,
  OpenLockFile,
};
const char* NameOf(Call call);

struct Countdown {
  bool armed = false;
  long counted = 0;
  long failAt = -1;
  std::optional<Call> failed;  // the call that was failed, once it has been
  std::string failedOn;        // the name of the file it was about; empty for none
};

// The one countdown of the process: a test program's, never the plugin's.
Countdown& TheCountdown();

}  // namespace system_call_faults
