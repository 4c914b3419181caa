// Each track's playlist line, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace walker {

// Track ID → the line an entry of the track writes (code page 932, no CR LF).
// A playlist entry is a look-up at a random track, so what matters is how
// few cache lines it touches. iTunes numbers its tracks densely: such IDs
// index an array of 4-byte references straight away, small enough to stay
// in cache, and only IDs far from the others go through an open-addressing
// table. The lines sit side by side in one string, each after its length,
// so the line and its length share a cache line.
class TrackTable {
 public:
  // A later location of the same track replaces the earlier one.
  void Store(int32_t trackId, std::string_view line);

  // The line of `trackId`; empty for an ID no track declared. Valid until
  // the next Store.
  std::string_view LineOf(int32_t trackId) const;

  size_t Size() const { return size_; }

 private:
  // Where a line starts in lines_, plus one; 0 for no line.
  using Reference = uint32_t;

  struct SparseSlot {
    int32_t trackId = 0;
    Reference line = 0;
  };

  Reference* SlotFor(int32_t trackId);
  Reference Find(int32_t trackId) const;
  size_t SparseIndexOf(int32_t trackId) const;  // the slot holding it, or the empty one it would take
  void GrowSparse();

  std::vector<Reference> dense_;    // by track ID, for IDs from 0 below dense_.size()
  std::vector<SparseSlot> sparse_;  // a power of two in size, at most half full
  size_t sparseSize_ = 0;
  std::string lines_;  // each line after its length, 4 bytes
  size_t size_ = 0;
};

}  // namespace walker
