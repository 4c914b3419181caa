#include "walker/sparse_id_table.h"

#include <algorithm>

namespace walker {

namespace {

constexpr size_t kFirstSlotCount = 64;  // kMaxProbe slots: a probe never wraps onto itself

static_assert(kFirstSlotCount >= SparseIdTable::kMaxProbe);

}  // namespace

uint64_t SeededTrackIdHash(int32_t trackId, size_t round) {
  // SplitMix64's finaliser over the ID and a seed of the round: IDs that fall
  // together under one seed are spread by the next.
  constexpr uint64_t kSeeds[SparseIdTable::kRounds] = {0x9E3779B97F4A7C15u, 0xD1B54A32D192ED03u, 0x8CB92BA72F3D8DD7u,
                                                       0xF1357AEA2E62A9C5u};
  uint64_t value = uint64_t{static_cast<uint32_t>(trackId)} + kSeeds[round];
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

size_t SparseIdTable::HomeOf(int32_t trackId) const { return static_cast<size_t>(hash_(trackId, round_) >> shift_); }

const SparseIdTable::Slot* SparseIdTable::SlotOf(int32_t trackId) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  size_t at = HomeOf(trackId);
  for (size_t probe = 0; probe < kMaxProbe; ++probe, at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.value == 0 || slot.trackId == trackId) return &slot;
  }
  return nullptr;
}

SparseIdTable::Slot* SparseIdTable::SlotOf(int32_t trackId) {
  return const_cast<Slot*>(static_cast<const SparseIdTable*>(this)->SlotOf(trackId));
}

uint32_t SparseIdTable::Find(int32_t trackId) const {
  // An ID goes to the map only when every slot it may take is in use, and
  // slots are never freed: a free slot on its way means it is nowhere.
  if (const Slot* slot = SlotOf(trackId)) return slot->value;
  const auto found = overflow_.find(trackId);
  return found == overflow_.end() ? 0 : found->second;
}

void SparseIdTable::Store(int32_t trackId, uint32_t value) {
  Slot* slot = SlotOf(trackId);
  if (slot && slot->value != 0) {
    slot->value = value;
    return;
  }
  if (!slot) {
    if (const auto found = overflow_.find(trackId); found != overflow_.end()) {
      found->second = value;
      return;
    }
  }
  if (2 * (used_ + 1) > slots_.size()) {
    Rebuild(std::max(kFirstSlotCount, 2 * slots_.size()));
    slot = SlotOf(trackId);
  }
  while (!slot && round_ + 1 < kRounds) {
    ++round_;
    Rebuild(slots_.size());
    slot = SlotOf(trackId);
  }
  if (!slot) {
    overflow_.emplace(trackId, value);
    return;
  }
  *slot = {trackId, value};
  ++used_;
}

std::vector<std::pair<int32_t, uint32_t>> SparseIdTable::TakeAll() {
  std::vector<std::pair<int32_t, uint32_t>> entries(overflow_.begin(), overflow_.end());
  entries.reserve(Size());
  for (const Slot& slot : slots_) {
    if (slot.value != 0) entries.emplace_back(slot.trackId, slot.value);
  }
  slots_.assign(slots_.size(), Slot{});
  used_ = 0;
  overflow_.clear();
  return entries;
}

void SparseIdTable::Rebuild(size_t slotCount) {
  const std::vector<std::pair<int32_t, uint32_t>> entries = TakeAll();
  while (!TryToPlace(entries, slotCount)) ++round_;
}

// Fails, unless this is the last round, as soon as one entry finds no slot.
bool SparseIdTable::TryToPlace(const std::vector<std::pair<int32_t, uint32_t>>& entries, size_t slotCount) {
  slots_.assign(slotCount, Slot{});
  shift_ = 64;
  for (size_t count = slotCount; count > 1; count >>= 1) --shift_;
  used_ = 0;
  overflow_.clear();
  const bool lastRound = round_ + 1 == kRounds;
  for (const auto& [trackId, value] : entries) {
    Slot* slot = SlotOf(trackId);
    if (!slot) {
      if (!lastRound) return false;
      overflow_.emplace(trackId, value);
      continue;
    }
    *slot = {trackId, value};
    ++used_;
  }
  return true;
}

}  // namespace walker
