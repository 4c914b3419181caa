// The generator's own random numbers, so that the same seed gives the same
// library everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace make_library {

// splitmix64: small, fast, and the same everywhere (unlike the standard
// distributions, whose results differ between library versions).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1)); }
  bool OneIn(int n) { return Next() % static_cast<uint64_t>(n) == 0; }
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Next() % N];
  }

 private:
  uint64_t state_;
};

}  // namespace make_library
