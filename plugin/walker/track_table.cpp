#include "walker/track_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#ifdef MAROVEL_CHECK_TRACK_TABLE
#include <cstdio>
#include <cstdlib>
#endif

namespace walker {

namespace {

using Length = uint32_t;

// An ID takes the dense array when that keeps it at most a few times the
// size the tracks need: iTunes' IDs do, wherever they start; a library of
// IDs in the millions spread thin does not grow it.
bool FitsDense(int32_t trackId, size_t tracks) {
  return trackId >= 0 && static_cast<size_t>(trackId) < 4 * tracks + 4096;
}

}  // namespace

void TrackTable::GrowDense(size_t size) {
  dense_.resize(size, 0);
  if (sparse_.Size() == 0) return;
  for (const auto& [trackId, reference] : sparse_.TakeAll()) {
    if (IsDense(trackId)) {
      dense_[static_cast<size_t>(trackId)] = reference;
      ++denseCount_;
    } else {
      sparse_.Store(trackId, reference);
    }
  }
}

void TrackTable::StoreReference(int32_t trackId, Reference reference) {
  if (!IsDense(trackId) && FitsDense(trackId, Size() + 1))
    GrowDense(std::max(static_cast<size_t>(trackId) + 1, 2 * dense_.size()));
  if (!IsDense(trackId)) {
    sparse_.Store(trackId, reference);
    return;
  }
  Reference& slot = dense_[static_cast<size_t>(trackId)];
  if (slot == 0) ++denseCount_;
  slot = reference;
}

void TrackTable::Store(int32_t trackId, std::string_view line) {
  // References are 32 bits: past 4 GiB of lines, far beyond any library
  // (each location is at most a text node's 1 MiB), a track keeps no line.
  if (lines_.size() + sizeof(Length) + line.size() + 2 >= std::numeric_limits<Reference>::max()) return;
  // A replaced line stays in lines_ unused: a track stores its location
  // once, all but always, and the bytes are bounded by the document's.
  StoreReference(trackId, static_cast<Reference>(lines_.size() + 1));
  const Length length = static_cast<Length>(line.size());
  lines_.append(reinterpret_cast<const char*>(&length), sizeof length);
  lines_.append(line);
  lines_.append("\r\n", 2);
#ifdef MAROVEL_CHECK_TRACK_TABLE
  model_[trackId] = std::string(line);
#endif
}

TrackTable::Reference TrackTable::Find(int32_t trackId) const {
  return IsDense(trackId) ? dense_[static_cast<size_t>(trackId)] : sparse_.Find(trackId);
}

std::string_view TrackTable::LineOf(int32_t trackId) const {
  const Reference reference = Find(trackId);
  std::string_view line;
  if (reference != 0) {
    const char* at = lines_.data() + (reference - 1);
    Length length;
    std::memcpy(&length, at, sizeof length);
    line = {at + sizeof length, length};
  }
#ifdef MAROVEL_CHECK_TRACK_TABLE
  const auto expected = model_.find(trackId);
  if (line != (expected == model_.end() ? std::string_view() : std::string_view(expected->second))) {
    std::fprintf(stderr, "TrackTable: the line of track %ld is not the one stored\n", static_cast<long>(trackId));
    std::abort();
  }
#endif
  return line;
}

}  // namespace walker
