#include "walker/track_table.h"

namespace walker {

namespace {

// Fibonacci hashing: track IDs are often consecutive, and the multiply
// spreads them over the whole table.
size_t HashOf(int32_t trackId, size_t mask) {
  const uint64_t product = uint64_t{static_cast<uint32_t>(trackId)} * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(product >> 32) & mask;
}

}  // namespace

size_t TrackTable::SlotIndexOf(int32_t trackId) const {
  const size_t mask = slots_.size() - 1;
  size_t at = HashOf(trackId, mask);
  while (slots_[at].offset != kEmpty && slots_[at].trackId != trackId) at = (at + 1) & mask;
  return at;
}

void TrackTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  for (const Slot& slot : old) {
    if (slot.offset != kEmpty) slots_[SlotIndexOf(slot.trackId)] = slot;
  }
}

void TrackTable::Store(int32_t trackId, std::string_view line) {
  if (2 * (size_ + 1) > slots_.size()) Grow();
  Slot& slot = slots_[SlotIndexOf(trackId)];
  if (slot.offset == kEmpty) ++size_;
  // A replaced line stays in lines_ unused: a track stores its location
  // once, all but always, and the bytes are bounded by the document's.
  slot = {trackId, static_cast<uint32_t>(line.size()), lines_.size()};
  lines_.append(line);
}

std::string_view TrackTable::LineOf(int32_t trackId) const {
  if (slots_.empty()) return {};
  const Slot& slot = slots_[SlotIndexOf(trackId)];
  if (slot.offset == kEmpty) return {};
  return std::string_view(lines_).substr(slot.offset, slot.length);
}

}  // namespace walker
