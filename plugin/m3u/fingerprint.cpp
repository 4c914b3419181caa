/*
 * Hashes bytes as 8-byte words, carrying those left over from one Add to the next, so that the
 * split between calls leaves no trace.
 */
#include "m3u/fingerprint.h"

#include <cstring>

#include "text/mixed.h"

namespace m3u {

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

// `by` must be 1 to 63, since a shift by 64 is undefined.
uint64_t RotateLeft(uint64_t value, unsigned by) { return (value << by) | (value >> (64 - by)); }

// The bytes as a little-endian word on every processor.
uint64_t WordOf(const unsigned char* bytes) {
  uint64_t word = 0;
  for (size_t at = 8; at-- > 0;) word = (word << 8) | bytes[at];
  return word;
}

}  // namespace

void FingerprintBuilder::AddWord(uint64_t word) {
  state_ = RotateLeft(state_ ^ (word * kMultiplier), 29) * kMultiplier;
}

void FingerprintBuilder::Add(std::string_view bytes) {
  size_ += bytes.size();
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = at + bytes.size();
  // After 5 bytes, a piece of 6 gives 3 to complete the word and leaves 3 as the new tail.
  if (tailSize_ > 0) {
    while (tailSize_ < 8 && at != end) tail_[tailSize_++] = *at++;
    if (tailSize_ < 8) return;
    AddWord(WordOf(tail_));
    tailSize_ = 0;
  }
  for (; end - at >= 8; at += 8) AddWord(WordOf(at));
  tailSize_ = static_cast<size_t>(end - at);
  std::memcpy(tail_, at, tailSize_);
}

Fingerprint FingerprintBuilder::Get() const {
  // A copy, so that Add can go on after Get.
  uint64_t state = state_;
  if (tailSize_ > 0) {
    // Padded with zeros, "a" and "a\0" make the same word; the size tells them apart.
    unsigned char last[8] = {};
    std::memcpy(last, tail_, tailSize_);
    state = RotateLeft(state ^ (WordOf(last) * kMultiplier), 29) * kMultiplier;
  }
  return {size_, text::Mixed(state ^ size_)};
}

Fingerprint FingerprintOf(std::string_view bytes) {
  FingerprintBuilder builder;
  builder.Add(bytes);
  return builder.Get();
}

}  // namespace m3u
