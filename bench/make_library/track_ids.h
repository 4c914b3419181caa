// The Track IDs a library's tracks are given, in the order they are written.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "make_library/random.h"

namespace make_library {

// `count` IDs from 2^28 up whose first hash in the track table's sparse
// part (walker::SeededTrackIdHash) has its top 13 bits 0: at every size the
// table grows through they all fall on a few slots side by side, one run as
// long as the library, the worst a library can do to that table. Fewer when
// there are not that many.
std::vector<int> CollidingTrackIds(int count);

// Sequential IDs, rising from 1000 with small gaps as iTunes gives them, or
// the IDs chosen. The gaps are drawn either way, so that the rest of a library
// is the same whichever IDs it has.
class TrackIdSequence {
 public:
  explicit TrackIdSequence(std::vector<int> chosen) : chosen_(std::move(chosen)) {}
  int Next(Random& random);
  int ChosenCount() const { return static_cast<int>(chosen_.size()); }

 private:
  std::vector<int> chosen_;  // empty for sequential IDs
  size_t given_ = 0;
  int sequential_ = 1000;
};

}  // namespace make_library
