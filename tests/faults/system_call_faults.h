// A countdown over the output folder's calls to the system (the ones
// platform/output_folder.h declares) and an import's questions of its files:
// while it is armed, the call numbered `failAt` (from 0) fails as the
// system would fail it, and every other call is the system's own. The fault
// build of the output folder's calls (faulty_output_calls.cpp) counts, and
// so does a test's FileQueries; a test arms it around one import.
#pragma once

#include <cstdint>
#include <map>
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
  // What an import asks of its files through FileQueries, each answering
  // none, as the system's does where it cannot say.
  LastWriteTime,
  FolderLastWriteTime,
  ReadWhole,
  ReadEnd,
};
const char* NameOf(Call call);

struct Countdown {
  bool armed = false;
  long counted = 0;
  long failAt = -1;
  std::optional<Call> failed;  // the call that was failed, once it has been
  std::string failedOn;        // the name of the file it was about; empty for none
  // The times each file was opened for reading (OpenForReading) before the
  // call failed, a failed open counted.
  std::map<std::string, long> opened;
};

// The one countdown of the process: a test program's, never the plugin's.
Countdown& TheCountdown();

// Whether this call, about the file `on`, is the one to fail; counts it.
bool Fails(Call call, const std::string& on = {});

}  // namespace system_call_faults
