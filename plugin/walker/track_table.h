// Each track's playlist line, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#ifdef MAROVEL_CHECK_TRACK_TABLE
#include <unordered_map>
#endif

#include "walker/sparse_id_table.h"

namespace walker {

// Track ID → the line an entry of the track writes (code page 932, no CR LF).
// A playlist entry is a look-up at a random track, so what matters is how
// few cache lines it touches. iTunes numbers its tracks densely, though from
// anywhere and in any order: IDs from 0 up to a few times the number of
// tracks index an array of 4-byte references straight away, small enough to
// stay in cache, and only IDs beyond it go to a SparseIdTable. When the
// array grows, the IDs it now covers move into it. The lines sit side by
// side in one string, each after its length, so the line and its length
// share a cache line.
class TrackTable {
 public:
  // A later location of the same track replaces the earlier one.
  void Store(int32_t trackId, std::string_view line);

  // The line of `trackId`; empty for an ID no track declared. Valid until
  // the next Store.
  std::string_view LineOf(int32_t trackId) const;
  // The same line and the CR LF that ends it in a playlist, as one piece
  // (each line is kept with it); CR LF alone for an ID no track declared.
  std::string_view EntryOf(int32_t trackId) const {
    const std::string_view line = LineOf(trackId);
    return line.data() ? std::string_view(line.data(), line.size() + 2) : std::string_view("\r\n", 2);
  }

  size_t Size() const { return denseCount_ + sparse_.Size(); }

 private:
  // Where a line starts in lines_, plus one; 0 for no line.
  using Reference = uint32_t;

  bool IsDense(int32_t trackId) const { return trackId >= 0 && static_cast<size_t>(trackId) < dense_.size(); }
  void StoreReference(int32_t trackId, Reference reference);
  void GrowDense(size_t size);
  Reference Find(int32_t trackId) const;

  std::vector<Reference> dense_;  // by track ID, for IDs from 0 below dense_.size()
  size_t denseCount_ = 0;         // references in dense_
  SparseIdTable sparse_;          // every other ID: none below dense_.size()
  std::string lines_;             // each line after its length, 4 bytes, and before CR LF
#ifdef MAROVEL_CHECK_TRACK_TABLE
  // The fuzzing and sanitizer builds hold every answer to a plain map, so
  // that a library which makes the table lose a track stops the run there.
  std::unordered_map<int32_t, std::string> model_;
#endif
};

}  // namespace walker
