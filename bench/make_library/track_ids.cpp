#include "make_library/track_ids.h"

#include <cstdint>

#include "walker/sparse_id_table.h"

namespace make_library {

std::vector<int> CollidingTrackIds(int count) {
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(count));
  for (int64_t id = 1 << 28; static_cast<int>(ids.size()) < count && id < (int64_t{1} << 31) - 1000; ++id) {
    if (walker::SeededTrackIdHash(static_cast<int32_t>(id), 0) >> 51 == 0) ids.push_back(static_cast<int>(id));
  }
  return ids;
}

int TrackIdSequence::Next(Random& random) {
  const int id = chosen_.empty() ? sequential_ : chosen_[given_++];
  // IDs grow with gaps, as in a library tracks were removed from.
  sequential_ += random.OneIn(20) ? random.Between(3, 40) : 2;
  return id;
}

}  // namespace make_library
