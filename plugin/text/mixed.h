// A 64-bit mixing function for the plugin's own hashes: a file's fingerprint
// (m3u/fingerprint.h) and a temporary file's name (platform/
// temporary_file_name.h), below both so that they share one definition.
#pragma once

#include <cstdint>

namespace text {

// SplitMix64's finaliser: every bit of `value` reaches every bit of the
// result, and nearby inputs give unrelated outputs. The record's
// fingerprints on disk depend on it: it must never change.
constexpr uint64_t Mixed(uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

}  // namespace text
