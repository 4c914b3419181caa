// Each track's playlist line, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace walker {

// Track ID → the line an entry of the track writes (code page 932, no CR LF).
// Open addressing over one array of slots, the lines side by side in one
// string: a look-up per playlist entry touches a slot and a line, nothing
// else, and a library of 100,000 tracks makes a few allocations.
class TrackTable {
 public:
  // A later location of the same track replaces the earlier one.
  void Store(int32_t trackId, std::string_view line);

  // The line of `trackId`; empty for an ID no track declared. Valid until
  // the next Store.
  std::string_view LineOf(int32_t trackId) const;

  size_t Size() const { return size_; }

 private:
  struct Slot {
    int32_t trackId = 0;
    uint32_t length = 0;
    size_t offset = kEmpty;  // into lines_
  };
  static constexpr size_t kEmpty = static_cast<size_t>(-1);

  size_t SlotIndexOf(int32_t trackId) const;  // the slot holding it, or the empty one it would take
  void Grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::string lines_;
  size_t size_ = 0;
};

}  // namespace walker
