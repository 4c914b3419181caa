// The library's <dict> of tracks, in the generator's shapes. Each writer
// returns the tracks' IDs in the order written, none when writing failed.
#pragma once

#include <string>
#include <vector>

#include "make_library/plist.h"
#include "make_library/random.h"
#include "make_library/totals.h"
#include "make_library/track_ids.h"

namespace make_library {

// Whole records of about 25 keys, an album at a time. `media` is the
// library's own iTunes Media folder, unescaped.
std::vector<int> WriteFullTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                 const std::string& media, Totals& totals);

// Whole records with the keys of real libraries (../shared/samples), in
// iTunes' order and about as often: about 25 a track, as in them.
std::vector<int> WriteRealTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                 const std::string& media, Totals& totals);

// Four keys each, a short ASCII location whose only escapes are the spaces
// of some names.
std::vector<int> WriteShortTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids, Totals& totals);

// The short shape's four keys, each in a location under `media`'s Music
// folder as iTunes names it, where one artist in three, and so a third of
// the paths, holds letters code page 932 lacks.
std::vector<int> WriteAccentedTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                     const std::string& media, Totals& totals);

}  // namespace make_library
