// What a library holds, counted as it is written: what its .expected file
// tells the benchmark.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace make_library {

struct Totals {
  int64_t tracks = 0;
  int64_t playlists = 0;      // the master one included
  int64_t entries = 0;        // of all playlists
  int64_t emptyLines = 0;     // entries of tracks without a Location
  int64_t locationBytes = 0;  // of every Location's text, references resolved
  std::unordered_set<int> withoutLocation;
};

}  // namespace make_library
