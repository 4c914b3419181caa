// A whole library file, and the .expected file beside it that says what it
// holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "make_library/totals.h"

namespace make_library {

enum class Shape { Full, Short, Accented, Moved, Real };
enum class TrackIds { Sequential, Colliding };
// How the library spells its media folder: as its folders are named, or all
// in lower case, as a library whose folders were renamed since, or that
// iTunes recorded as it was asked for them, spells them.
enum class MediaCase { AsNamed, Lower };

struct LibraryOptions {
  Shape shape = Shape::Full;
  TrackIds trackIds = TrackIds::Sequential;
  int tracks = 0;     // at least 1: entries are picked from the tracks
  int playlists = 0;  // besides the master one
  uint64_t seed = 1;
  MediaCase mediaCase = MediaCase::AsNamed;
  // The moved shape's first tracks whose files its copy lacks; 0 for a copy
  // that holds only the first track's.
  int leftOut = 0;
};

// "full", "short", "accented" or "moved", as the command line and the
// .expected file name it.
const char* ShapeName(Shape shape);

// The library into `file`; counts what it wrote into `totals` and `bytes`.
bool WriteLibrary(FILE* file, const LibraryOptions& options, Totals& totals, int64_t* bytes);

// "key value" lines: shape, track_ids, media_case, left_out, bytes and the totals.
bool WriteExpected(const std::string& path, const LibraryOptions& options, const Totals& totals, int64_t bytes);

}  // namespace make_library
