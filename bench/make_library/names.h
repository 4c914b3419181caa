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
const char* GenreName(Random& random);
const Format& PickFormat(Random& random);
// Whose library it is, by seed.
const char* UserName(uint64_t seed);
// The full shape's playlists and folders, unique by `index`.
std::string PlaylistName(Random& random, int index, bool folder);
// The short shape's playlists: a word and `index`.
std::string ShortPlaylistName(Random& random, int index);

}  // namespace make_library
