// What a library holds, as its generator wrote it in LIBRARY.xml.expected.
#pragma once

#include <cstdint>
#include <string>

namespace import_bench {

struct Expected {
  std::string shape;
  std::string trackIds;  // "sequential" or "colliding"
  // Of a moved library: its first tracks whose files its copy lacks, every
  // other one there; 0 for a copy of its first track's file alone.
  int64_t leftOut = 0;
  int64_t bytes = -1;
  int64_t tracks = -1;
  int64_t playlists = -1;  // the master one included; each has its own file
  int64_t entries = -1;
  int64_t emptyLines = -1;  // entries of tracks without a location
  int64_t locationBytes = -1;
};

// False unless every count is there.
bool ReadExpected(const std::string& path, Expected* expected);

}  // namespace import_bench
