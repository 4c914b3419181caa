// The words a library is made of: names of artists, albums, titles and
// playlists in English, Japanese and accented Latin, genres, file formats,
// whose library it is.
#pragma once

#include <cstdint>
#include <string>

#include "make_library/random.h"

namespace make_library {

struct Format {
  const char* kind;
  const char* extension;
  int bitRates[4];
};

// `count` words in one language, mostly English, "&", "(Live)" or
// "[Remastered]" now and then: album and track titles.
std::string WordsOf(Random& random, int count);
// The `index`-th artist of a library: famous names in turns with made-up bands.
std::string ArtistName(Random& random, int index);
// A word or two of plain ASCII.
std::string ShortName(Random& random);
// The accented shape's `index`-th artist, numbered so that no two share a
// folder: one with letters code page 932 lacks when `accented`, else one in
// English or Japanese, whose every character it has.
std::string NumberedArtistName(Random& random, int index, bool accented);
const char* GenreName(Random& random);
const Format& PickFormat(Random& random);
// Whose library it is, by seed.
const char* UserName(uint64_t seed);
// The full shape's playlists and folders, unique by `index`.
std::string PlaylistName(Random& random, int index, bool folder);
// The short shape's playlists: a word and `index`.
std::string ShortPlaylistName(Random& random, int index);

}  // namespace make_library
