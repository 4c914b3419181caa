// Each track's playlist line, collected while the track section passes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace walker {

// Track ID → the line an entry of the track writes (code page 932, no CR LF).
class TrackTable {
 public:
  using Lines = std::unordered_map<int32_t, std::string>;

  // A later location of the same track replaces the earlier one.
  void Store(int32_t trackId, std::string line) { lines_[trackId] = std::move(line); }

  // The line of `trackId`; empty for an ID no track declared.
  const std::string& LineOf(int32_t trackId) const {
    const auto found = lines_.find(trackId);
    return found == lines_.end() ? kNoLine : found->second;
  }

  const Lines& All() const { return lines_; }

 private:
  static inline const std::string kNoLine;
  Lines lines_;
};

}  // namespace walker
