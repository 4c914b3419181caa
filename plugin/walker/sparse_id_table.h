// Track IDs far from the others, each with a 32-bit value: the part of the
// track table that no ID set may make slow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace walker {

// The hash the table places `trackId` by, under the `round`-th of its seeds
// (0 to SparseIdTable::kRounds - 1); a slot is its top bits. Declared here so
// that tests and the benchmark can build ID sets that all fall together.
uint64_t SeededTrackIdHash(int32_t trackId, size_t round);

// Open addressing with linear probing, at most half full. The IDs come from
// the library, outside input, so no ID set may lengthen a probe without
// bound: an insertion that would probe more than kMaxProbe slots rebuilds
// the table under the next seed, and once every seed has failed at this
// size, the ID goes into an ordered map instead. Every look-up and insertion
// thus costs at most kMaxProbe probes and a map search, and the seeds are
// fixed, so every run of one library takes the same steps.
class SparseIdTable {
 public:
  using Hash = uint64_t (*)(int32_t trackId, size_t round);
  static constexpr size_t kMaxProbe = 64;
  static constexpr size_t kRounds = 4;

  // Tests pass a hash that puts every ID on one slot.
  explicit SparseIdTable(Hash hash = SeededTrackIdHash) : hash_(hash) {}

  // The value stored for `trackId`; 0 when none is.
  uint32_t Find(int32_t trackId) const;
  // Stores `value`, which is not 0, for `trackId`, replacing an earlier one.
  void Store(int32_t trackId, uint32_t value);

  size_t Size() const { return used_ + overflow_.size(); }
  // Every ID stored and its value, in no order; the table is empty after.
  std::vector<std::pair<int32_t, uint32_t>> TakeAll();

 private:
  struct Slot {
    int32_t trackId = 0;
    uint32_t value = 0;  // 0: the slot is free
  };

  size_t HomeOf(int32_t trackId) const;
  // The slot holding `trackId`, or the free one it would take; none when
  // neither is within kMaxProbe slots of its home.
  Slot* SlotOf(int32_t trackId);
  const Slot* SlotOf(int32_t trackId) const;
  // Puts every entry into a table of `slotCount` slots, trying the seeds
  // from the current one on; what fits no seed goes to the map.
  void Rebuild(size_t slotCount);
  bool TryToPlace(const std::vector<std::pair<int32_t, uint32_t>>& entries, size_t slotCount);

  Hash hash_;
  size_t round_ = 0;
  unsigned shift_ = 64;  // 64 - log2(slots_.size())
  std::vector<Slot> slots_;
  size_t used_ = 0;
  std::map<int32_t, uint32_t> overflow_;
};

}  // namespace walker
