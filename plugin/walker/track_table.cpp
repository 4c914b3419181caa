#include "walker/track_table.h"

#include <cstring>
#include <limits>

namespace walker {

namespace {

using Length = uint32_t;

// Fibonacci hashing spreads IDs that are near each other over the table.
size_t HashOf(int32_t trackId, size_t mask) {
  const uint64_t product = uint64_t{static_cast<uint32_t>(trackId)} * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(product >> 32) & mask;
}

// An ID takes the dense array when that keeps it at most a few times the
// size the tracks need: iTunes' IDs do; a library of IDs in the millions
// spread thin does not grow it.
bool FitsDense(int32_t trackId, size_t tracks) {
  return trackId >= 0 && static_cast<size_t>(trackId) < 4 * tracks + 4096;
}

}  // namespace

size_t TrackTable::SparseIndexOf(int32_t trackId) const {
  const size_t mask = sparse_.size() - 1;
  size_t at = HashOf(trackId, mask);
  while (sparse_[at].line != 0 && sparse_[at].trackId != trackId) at = (at + 1) & mask;
  return at;
}

void TrackTable::GrowSparse() {
  std::vector<SparseSlot> old = std::move(sparse_);
  sparse_.assign(old.empty() ? 64 : old.size() * 2, SparseSlot{});
  for (const SparseSlot& slot : old) {
    if (slot.line != 0) sparse_[SparseIndexOf(slot.trackId)] = slot;
  }
}

TrackTable::Reference* TrackTable::SlotFor(int32_t trackId) {
  if (trackId >= 0 && static_cast<size_t>(trackId) < dense_.size()) return &dense_[static_cast<size_t>(trackId)];
  if (FitsDense(trackId, size_ + 1)) {
    dense_.resize(std::max(static_cast<size_t>(trackId) + 1, 2 * dense_.size()), 0);
    return &dense_[static_cast<size_t>(trackId)];
  }
  if (2 * (sparseSize_ + 1) > sparse_.size()) GrowSparse();
  SparseSlot& slot = sparse_[SparseIndexOf(trackId)];
  if (slot.line == 0) {
    slot.trackId = trackId;
    ++sparseSize_;
  }
  return &slot.line;
}

void TrackTable::Store(int32_t trackId, std::string_view line) {
  // References are 32 bits: past 4 GiB of lines, far beyond any library
  // (each location is at most a text node's 1 MiB), a track keeps no line.
  if (lines_.size() + sizeof(Length) + line.size() >= std::numeric_limits<Reference>::max()) return;
  Reference* slot = SlotFor(trackId);
  if (*slot == 0) ++size_;
  // A replaced line stays in lines_ unused: a track stores its location
  // once, all but always, and the bytes are bounded by the document's.
  *slot = static_cast<Reference>(lines_.size() + 1);
  const Length length = static_cast<Length>(line.size());
  lines_.append(reinterpret_cast<const char*>(&length), sizeof length);
  lines_.append(line);
}

TrackTable::Reference TrackTable::Find(int32_t trackId) const {
  if (trackId >= 0 && static_cast<size_t>(trackId) < dense_.size()) return dense_[static_cast<size_t>(trackId)];
  if (sparse_.empty()) return 0;
  return sparse_[SparseIndexOf(trackId)].line;
}

std::string_view TrackTable::LineOf(int32_t trackId) const {
  const Reference reference = Find(trackId);
  if (reference == 0) return {};
  const char* at = lines_.data() + (reference - 1);
  Length length;
  std::memcpy(&length, at, sizeof length);
  return {at + sizeof length, length};
}

}  // namespace walker
