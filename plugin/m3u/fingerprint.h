// What a playlist file held when the plugin wrote it: its size and a 64-bit
// hash of its bytes. The record keeps one for each file, so that a later
// import removes a file only while it still holds what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace m3u {

struct Fingerprint {
  uint64_t size = 0;
  uint64_t hash = 0;

  friend bool operator==(const Fingerprint& a, const Fingerprint& b) { return a.size == b.size && a.hash == b.hash; }
  friend bool operator!=(const Fingerprint& a, const Fingerprint& b) { return !(a == b); }
};

// The fingerprint of bytes fed in pieces of any size: every split of the
// same bytes gives the same one, on every build. Not for secrets: it tells
// a file someone edited from the one written, 8 bytes a step.
class FingerprintBuilder {
 public:
  void Add(std::string_view bytes);
  Fingerprint Get() const;

 private:
  void AddWord(uint64_t word);

  uint64_t state_ = 0x6A09E667F3BCC908u;
  uint64_t size_ = 0;
  unsigned char tail_[8] = {};  // the bytes after the last whole word
  size_t tailSize_ = 0;
};

Fingerprint FingerprintOf(std::string_view bytes);

}  // namespace m3u
