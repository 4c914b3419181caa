/*
 * Makes up names for artists, titles, playlists and the like by drawing from fixed lists of
 * English, Japanese and accented words. WordsOf builds free titles, which ArtistName and
 * PlaylistName use for part of their results; the simpler makers pick from the lists directly. All
 * chance comes from the Random passed in, so the same seed gives the same names only while the
 * calls, and the draws within them, keep their order. Adding to a list or reordering it can
 * therefore change the output of an existing seed.
 */
#include "make_library/names.h"

namespace make_library {

namespace {

// Several hold characters that need care later: PathComponent turns "AC/DC" into "AC_DC" and
// "R.E.M." into "R.E.M_", and "&" has to be escaped in XML.
const char* const kEnglishArtists[] = {"The Beatles",
                                       "Led Zeppelin",
                                       "Simon & Garfunkel",
                                       "Earth, Wind & Fire",
                                       "AC/DC",
                                       "Pink Floyd",
                                       "Fleetwood Mac",
                                       "Guns N' Roses",
                                       "The Rolling Stones",
                                       "Queen",
                                       "David Bowie",
                                       "Radiohead",
                                       "Nirvana",
                                       "Daft Punk",
                                       "Miles Davis",
                                       "John Coltrane",
                                       "Bob Dylan",
                                       "Joni Mitchell",
                                       "Prince",
                                       "Madonna",
                                       "R.E.M.",
                                       "Hall & Oates",
                                       "Crosby, Stills, Nash & Young",
                                       "Sly & The Family Stone",
                                       "Belle & Sebastian"};
// Some are in plain Latin letters, so a pick from here is not certain to hold Japanese text.
const char* const kJapaneseArtists[] = {"宇多田ヒカル",
                                        "椎名林檎",
                                        "YOASOBI",
                                        "米津玄師",
                                        "サザンオールスターズ",
                                        "久石譲",
                                        "坂本龍一",
                                        "きゃりーぱみゅぱみゅ",
                                        "松任谷由実",
                                        "山下達郎",
                                        "竹内まりや",
                                        "美空ひばり",
                                        "東京事変",
                                        "スピッツ",
                                        "ゆず",
                                        "あいみょん",
                                        "King Gnu",
                                        "ONE OK ROCK",
                                        "Perfume",
                                        "いきものがかり"};
// Every entry has at least one accented letter. NumberedArtistName counts on that when asked for
// an accented name, so a plain ASCII entry would break it.
const char* const kAccentedArtists[] = {"Björk",
                                        "Sigur Rós",
                                        "Beyoncé",
                                        "Motörhead",
                                        "Édith Piaf",
                                        "Mötley Crüe",
                                        "Françoise Hardy",
                                        "Antonín Dvořák",
                                        "Mónica Naranjo",
                                        "Zoé",
                                        "Céline Dion",
                                        "Blue Öyster Cult",
                                        "Chloë Sevigny",
                                        "Maná",
                                        "Jóhann Jóhannsson",
                                        "Frédéric Chopin",
                                        "Camille Saint-Saëns",
                                        "Gabriel Fauré",
                                        "Stromae & Angèle"};

// Single ASCII words without spaces or digits; ShortName and ShortPlaylistName stay plain ASCII
// because of it.
const char* const kEnglishWords[] = {
    "Love",    "Night",    "Blue",   "Summer",   "Heart",   "Fire",     "Rain",   "Dream",   "City",
    "Light",   "Midnight", "River",  "Golden",   "Wild",    "Electric", "Silver", "Shadow",  "Morning",
    "Highway", "Ocean",    "Stars",  "Paradise", "Thunder", "Velvet",   "Echo",   "Rock",    "Roll",
    "Soul",    "Sweet",    "Lonely", "Crazy",    "Little",  "Broken",   "Secret", "Forever", "Home"};
// In code page 932 the second byte of "ソ" and of "表" is 0x5C, the backslash, which trips code that
// looks for path separators byte by byte.
const char* const kJapaneseWords[] = {
    "夜",     "桜",   "夢", "空",   "海",   "光",   "恋",       "風",         "雨",         "花火",
    "東京",   "青春", "涙", "星",   "未来", "約束", "さよなら", "ありがとう", "ひまわり",   "君の名は",
    "ソ表示", "月",   "旅", "季節", "心",   "声",   "秋桜",     "ラブソング", "メロディー", "夏祭り"};
// A few entries hold a space themselves, so a title from WordsOf can show more words than were
// asked for.
const char* const kAccentedWords[] = {"Café",      "Noël",   "Élan",    "Naïve",   "Rêverie", "Déjà vu", "Señorita",
                                      "Über",      "Mañana", "Coração", "Fiancé",  "Crème",   "Fête",    "Garçon",
                                      "São Paulo", "Zürich", "Málaga",  "Prélude", "Étude",   "Nocturne"};

const char* const kGenres[] = {"Rock",        "Pop",      "J-Pop",       "Jazz",       "Classical", "Electronic",
                               "Hip-Hop/Rap", "R&B/Soul", "Alternative", "Soundtrack", "Country",   "Blues",
                               "Anime",       "World",    "Dance",       "Folk"};

// Repeated entries act as weights: the MP3 row stands twice among five, and 256 twice among the
// AAC row's rates. Removing a seeming duplicate shifts the mix.
const Format kFormats[] = {
    {"MPEG audio file", "mp3", {128, 192, 256, 320}},
    {"MPEG audio file", "mp3", {128, 192, 256, 320}},
    {"AAC audio file", "m4a", {128, 256, 256, 320}},
    {"Purchased AAC audio file", "m4a", {256, 256, 256, 256}},
    {"Apple Lossless audio file", "m4a", {738, 857, 912, 1011}},
};

// One name has a space, which AppendUrlPath must turn into "%20". UserName gives that one for the
// default seed, as 1 % 4 = 1.
const char* const kUsers[] = {"hana", "Taro Yamada", "maria.gonzalez", "user"};

// PlaylistName puts the index after its pick from here, so picking the same entry twice does no
// harm.
const char* const kPlaylistNames[] = {"Favourites",
                                      "Drive",
                                      "Workout",
                                      "Chill",
                                      "Party",
                                      "Road Trip",
                                      "Rainy Day",
                                      "お気に入り",
                                      "作業用BGM",
                                      "ドライブ",
                                      "カラオケ",
                                      "Café del Mar",
                                      "R&B",
                                      "Rock & Roll",
                                      "Sleep",
                                      "Focus",
                                      "Best of",
                                      "Summer Hits",
                                      "冬の歌",
                                      "Études",
                                      "Mix",
                                      "Top 25 Most Played",
                                      "90’s Music",
                                      "Classical Music",
                                      "Recently Added",
                                      "Recently Played",
                                      "Kids",
                                      "Ballads"};
const char* const kFolderNames[] = {"Archive", "By Year",   "Moods",       "ジャンル別",
                                    "Parties", "Old Mixes", "Collections", "Séries"};

}  // namespace

std::string WordsOf(Random& random, int count) {
  std::string words;
  // 0 to 5 gives English, 6 to 8 Japanese and the rest accented words.
  const int pool = random.Between(0, 9);  // one language per title, mostly English
  for (int i = 0; i < count; ++i) {
    if (pool < 6) {
      if (!words.empty()) words += ' ';
      words += random.Pick(kEnglishWords);
    } else if (pool < 9) {
      // Joined without a space, as Japanese is written: "夜" and "桜" give "夜桜".
      words += random.Pick(kJapaneseWords);
    } else {
      if (!words.empty()) words += ' ';
      words += random.Pick(kAccentedWords);
    }
  }
  // Each ending is drawn for separately, so a title can carry all three. The added word is English
  // whatever the title's language, which gives titles of mixed scripts.
  if (random.OneIn(25)) words += " & " + std::string(random.Pick(kEnglishWords));
  if (random.OneIn(30)) words += " (Live)";
  if (random.OneIn(40)) words += " [Remastered]";
  return words;
}

std::string ArtistName(Random& random, int index) {
  // The remainder sets the mix: of seven artists in a row one is Japanese, one accented, one
  // English and four are made up. Index 9 leaves 2 and gives an English one. The index is not part
  // of the name, so names can repeat.
  switch (index % 7) {
    case 0: return random.Pick(kJapaneseArtists);
    case 1: return random.Pick(kAccentedArtists);
    case 2: return random.Pick(kEnglishArtists);
    default: {
      // Drawn one by one, the plural first: as operands of one expression
      // their order would be the compiler's choice, and the bytes with it.
      const char* plural = random.OneIn(2) ? "s" : "";
      // Kept in a variable so that this draw, too, has its fixed place before those of WordsOf.
      const int words = random.Between(1, 2);
      return "The " + WordsOf(random, words) + plural;
    }
  }
}

std::string ShortName(Random& random) {
  std::string name = random.Pick(kEnglishWords);
  // The second word is drawn independently, so it can be the same as the first.
  if (random.OneIn(4)) {
    name += ' ';
    name += random.Pick(kEnglishWords);
  }
  return name;
}

std::string NumberedArtistName(Random& random, int index, bool accented) {
  // Only the chosen branch draws: an accented name takes a single Pick, while the others first
  // draw for the language. Changing the flag for one artist therefore also changes what is drawn
  // after it.
  const char* name = accented          ? random.Pick(kAccentedArtists)
                     : random.OneIn(2) ? random.Pick(kEnglishArtists)
                                       : random.Pick(kJapaneseArtists);
  // The index at the end keeps artists apart when the same name is picked again, as in "Queen 3"
  // and "Queen 10".
  return std::string(name) + " " + std::to_string(index);
}

const char* GenreName(Random& random) { return random.Pick(kGenres); }

// The remainder stays below the table's length, so rows can be added without a change here. The
// reference leads into a constant table and stays valid throughout the program.
const Format& PickFormat(Random& random) { return kFormats[random.Next() % (sizeof kFormats / sizeof kFormats[0])]; }

// Takes the seed itself and no Random, so asking for the name again gives the same one and moves
// no other draw: seed 6 leaves 2, the third name.
const char* UserName(uint64_t seed) { return kUsers[seed % (sizeof kUsers / sizeof kUsers[0])]; }

std::string PlaylistName(Random& random, int index, bool folder) {
  std::string name;
  // Folders are settled before the draw below, so a folder uses up no draw for the kind of name.
  if (folder) {
    name = std::string(random.Pick(kFolderNames)) + " " + std::to_string(index);
  } else if (random.OneIn(3)) {
    // The number of words is drawn before WordsOf starts, as an argument is evaluated before the
    // call. The word lists hold no digits, so these names get their index from the check further
    // down, as in "Blue River #12".
    name = WordsOf(random, random.Between(1, 3));
  } else {
    name = std::string(random.Pick(kPlaylistNames)) + " " + std::to_string(index);
  }
  // Unique names, so every playlist gets its own file.
  if (name.find(std::to_string(index)) == std::string::npos) name += " #" + std::to_string(index);
  return name;
}

std::string ShortPlaylistName(Random& random, int index) {
  // The index keeps these names unique too, with no check needed because it is part of each one.
  return std::string(random.Pick(kEnglishWords)) + " " + std::to_string(index);
}

}  // namespace make_library
