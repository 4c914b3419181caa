// What a host makes of one import from what it saw: the plugin tells its
// host nothing (its hook returns 0, as the host contract has it), so each
// host watches the platform's warning call while the hook runs (the Linux
// host its standard error, the Windows host the plugin's MessageBoxW) and
// knows each warning by its text. From that, and from what the host itself
// met, comes its exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "messages.h"

// The hosts' exit statuses, as docs/hosts.md lists them.
enum HostExitStatus : int {
  kImported = 0,        // the import showed no warning
  kImportWarned = 1,    // it showed a warning (1 to 8)
  kHostError = 2,       // wrong command line, no such music folder, a plugin not loaded
  kOutOfMemory = 3,     // memory ran out: the import's (message 9) or the host's own
  kHoldsNoLibrary = 4,  // no warning, but the file read holds no library
};

// The message of `messages` (the plugin's, AllMessages()) whose text
// `utf8` is, if any.
inline std::optional<marovel::Message> MessageOfText(std::string_view utf8,
                                                     const std::vector<marovel::MessageRow>& messages) {
  for (const marovel::MessageRow& row : messages) {
    if (row.text == utf8) return row.message;
  }
  return std::nullopt;
}

// The warnings one import showed, by number, and whether any showed a text
// that is none of the plugin's (another build's, say): a warning all the
// same. Fixed size: noted where memory may just have run out.
class WarningsSeen {
 public:
  void Note(std::optional<marovel::Message> message) {
    if (message)
      numbers_ |= uint32_t{1} << static_cast<int>(*message);
    else
      other_ = true;
  }
  bool Any() const { return numbers_ != 0 || other_; }
  bool Showed(marovel::Message message) const { return (numbers_ >> static_cast<int>(message)) & 1; }

 private:
  uint32_t numbers_ = 0;
  bool other_ = false;
};

// After an import: memory running out first, then any warning, then a file
// that held no library.
inline HostExitStatus ExitStatusOf(const WarningsSeen& warnings, bool hostRanOutOfMemory, bool holdsNoLibrary) {
  if (hostRanOutOfMemory || warnings.Showed(marovel::Message::OutOfMemory)) return kOutOfMemory;
  if (warnings.Any()) return kImportWarned;
  if (holdsNoLibrary) return kHoldsNoLibrary;
  return kImported;
}
