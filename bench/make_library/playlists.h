// The library's array of playlists, in the generator's two shapes: first the
// master "Library" one of every track in library order, then `playlistCount`
// others whose entries are picked from `tracks`. False when writing failed.
#pragma once

#include <vector>

#include "make_library/plist.h"
#include "make_library/random.h"
#include "make_library/totals.h"

namespace make_library {

// Folders, smart playlists and plain ones as iTunes writes them, each of
// 10 to 500 entries.
bool WriteFullPlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount,
                        Totals& totals);

// A name, an ID and the entries. Besides the master one's entry per track
// they hold 15 per track between them, each from half to one and a half
// times its share.
bool WriteShortPlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount,
                         Totals& totals);

}  // namespace make_library
