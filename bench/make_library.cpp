// Writes a synthetic but realistic "iTunes Music Library.xml" for the
// benchmark, in the key order, value types and tab layout iTunes uses, in one
// of two shapes:
//   full   whole track records (about 25 keys), names in English, Japanese and
//          accented Latin, "&" written as "&#38;", locations percent-escaped
//          as UTF-8 file URLs; each playlist holds 10 to 500 entries;
//   short  track records of Track ID, Name, Total Time and Location only,
//          short ASCII names and locations (a space escaped now and then), and
//          playlists of 15 x N / P entries on average, so that all playlists,
//          the master one included, hold about 16 entries per track.
//
//   make_library --tracks N --playlists P [--seed S] [--shape full|short]
//                [--track-ids sequential|colliding] OUTPUT
//
// Track IDs are sequential by default: rising from 1000 with small gaps, as
// iTunes gives them. "colliding" takes IDs far beyond any dense range whose
// first hash in the track table's sparse part (walker::SeededTrackIdHash)
// shares its top 13 bits: the worst a library can do to that table.
//
// P counts the playlists besides the master "Library" one (which holds every
// track). The same arguments always give the same bytes: the generator has
// its own random numbers and never looks at the clock or the locale.
//
// Beside OUTPUT it writes OUTPUT.expected, what the library holds as
// "key value" lines (shape, track_ids, bytes, tracks, playlists with the
// master one, entries, empty_lines: the entries of tracks without a
// location, location_bytes), so that the benchmark can check an import against
// them without parsing the library itself.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "walker/sparse_id_table.h"

namespace {

// splitmix64: small, fast, and the same everywhere (unlike the standard
// distributions, whose results differ between library versions).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1)); }
  bool OneIn(int n) { return Next() % static_cast<uint64_t>(n) == 0; }
  template <size_t N>
  const char* Pick(const char* const (&items)[N]) {
    return items[Next() % N];
  }

 private:
  uint64_t state_;
};

// --- Word pools ------------------------------------------------------------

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

const char* const kEnglishWords[] = {
    "Love",    "Night",    "Blue",   "Summer",   "Heart",   "Fire",     "Rain",   "Dream",   "City",
    "Light",   "Midnight", "River",  "Golden",   "Wild",    "Electric", "Silver", "Shadow",  "Morning",
    "Highway", "Ocean",    "Stars",  "Paradise", "Thunder", "Velvet",   "Echo",   "Rock",    "Roll",
    "Soul",    "Sweet",    "Lonely", "Crazy",    "Little",  "Broken",   "Secret", "Forever", "Home"};
const char* const kJapaneseWords[] = {
    "夜",     "桜",   "夢", "空",   "海",   "光",   "恋",       "風",         "雨",         "花火",
    "東京",   "青春", "涙", "星",   "未来", "約束", "さよなら", "ありがとう", "ひまわり",   "君の名は",
    "ソ表示", "月",   "旅", "季節", "心",   "声",   "秋桜",     "ラブソング", "メロディー", "夏祭り"};
const char* const kAccentedWords[] = {"Café",      "Noël",   "Élan",    "Naïve",   "Rêverie", "Déjà vu", "Señorita",
                                      "Über",      "Mañana", "Coração", "Fiancé",  "Crème",   "Fête",    "Garçon",
                                      "São Paulo", "Zürich", "Málaga",  "Prélude", "Étude",   "Nocturne"};

const char* const kGenres[] = {"Rock",        "Pop",      "J-Pop",       "Jazz",       "Classical", "Electronic",
                               "Hip-Hop/Rap", "R&B/Soul", "Alternative", "Soundtrack", "Country",   "Blues",
                               "Anime",       "World",    "Dance",       "Folk"};

struct Format {
  const char* kind;
  const char* extension;
  int bitRates[4];
};
const Format kFormats[] = {
    {"MPEG audio file", "mp3", {128, 192, 256, 320}},
    {"MPEG audio file", "mp3", {128, 192, 256, 320}},
    {"AAC audio file", "m4a", {128, 256, 256, 320}},
    {"Purchased AAC audio file", "m4a", {256, 256, 256, 256}},
    {"Apple Lossless audio file", "m4a", {738, 857, 912, 1011}},
};

// Whose library it is, by seed.
const char* const kUsers[] = {"hana", "Taro Yamada", "maria.gonzalez", "user"};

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

// --- Names -----------------------------------------------------------------

std::string WordsOf(Random& random, int count) {
  std::string words;
  const int pool = random.Between(0, 9);  // one language per title, mostly English
  for (int i = 0; i < count; ++i) {
    if (pool < 6) {
      if (!words.empty()) words += ' ';
      words += random.Pick(kEnglishWords);
    } else if (pool < 9) {
      words += random.Pick(kJapaneseWords);
    } else {
      if (!words.empty()) words += ' ';
      words += random.Pick(kAccentedWords);
    }
  }
  if (random.OneIn(25)) words += " & " + std::string(random.Pick(kEnglishWords));
  if (random.OneIn(30)) words += " (Live)";
  if (random.OneIn(40)) words += " [Remastered]";
  return words;
}

std::string ArtistName(Random& random, int index) {
  switch (index % 7) {
    case 0: return random.Pick(kJapaneseArtists);
    case 1: return random.Pick(kAccentedArtists);
    case 2: return random.Pick(kEnglishArtists);
    default: return "The " + WordsOf(random, random.Between(1, 2)) + (random.OneIn(2) ? "s" : "");
  }
}

// --- Encodings -----------------------------------------------------------

// Text as iTunes writes it inside <string>: "&", "<" and ">" as character
// references.
void AppendXmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      default: out += c;
    }
  }
}

// A name as iTunes makes it a file or folder name: characters Windows
// forbids become "_".
std::string PathComponent(std::string_view name) {
  std::string component(name);
  for (char& c : component) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  if (!component.empty() && component.back() == '.') component.back() = '_';
  return component;
}

// Percent-escapes what a file URL cannot hold as is: UTF-8 bytes, spaces and
// a few ASCII characters. "&", "'", "(", ")" and "," stay, as iTunes keeps them.
void AppendUrlPath(std::string& out, std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte <= 0x20 || std::string_view("%#?\"<>[]^`{|}").find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

std::string PersistentId(Random& random) {
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIX64, random.Next());
  return id;
}

std::string DateOf(Random& random, int firstYear, int lastYear) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02dZ", random.Between(firstYear, lastYear),
                random.Between(1, 12), random.Between(1, 28), random.Between(0, 23), random.Between(0, 59),
                random.Between(0, 59));
  return date;
}

// Base64 of random bytes in lines of 60 characters, as <data> holds it.
void AppendDataBlock(std::string& out, Random& random, int bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (int at = 0; at < bytes; at += 3) {
    const uint32_t group = static_cast<uint32_t>(random.Next() & 0xFFFFFF);
    const int present = bytes - at >= 3 ? 3 : bytes - at;
    for (int i = 0; i < 4; ++i) {
      encoded += i <= present ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  out += "\t\t\t<data>\n";
  for (size_t at = 0; at < encoded.size(); at += 60) {
    out += "\t\t\t";
    out.append(encoded, at, 60);
    out += '\n';
  }
  out += "\t\t\t</data>\n";
}

// --- The document ----------------------------------------------------------

// What a library holds, counted as it is written.
struct Totals {
  int64_t tracks = 0;
  int64_t playlists = 0;      // the master one included
  int64_t entries = 0;        // of all playlists
  int64_t emptyLines = 0;     // entries of tracks without a Location
  int64_t locationBytes = 0;  // of every Location's text, references resolved
  std::unordered_set<int> withoutLocation;
};

class Writer {
 public:
  explicit Writer(FILE* file) : file_(file) {}
  std::string& Buffer() { return buffer_; }
  // Writes what has gathered once it is large; `force` writes it all.
  bool Drain(bool force = false) {
    if (!force && buffer_.size() < (4u << 20)) return true;
    bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    written_ += buffer_.size();
    buffer_.clear();
    return ok;
  }
  int64_t Written() const { return static_cast<int64_t>(written_); }

 private:
  FILE* file_;
  std::string buffer_;
  size_t written_ = 0;
};

void Key(std::string& out, const char* indent, const char* key) {
  out += indent;
  out += "<key>";
  out += key;
  out += "</key>";
}
void Integer(std::string& out, const char* indent, const char* key, long long value) {
  Key(out, indent, key);
  out += "<integer>" + std::to_string(value) + "</integer>\n";
}
void String(std::string& out, const char* indent, const char* key, std::string_view value) {
  Key(out, indent, key);
  out += "<string>";
  AppendXmlText(out, value);
  out += "</string>\n";
}
void Date(std::string& out, const char* indent, const char* key, const std::string& value) {
  Key(out, indent, key);
  out += "<date>" + value + "</date>\n";
}
void Boolean(std::string& out, const char* indent, const char* key, bool value) {
  Key(out, indent, key);
  out += value ? "<true/>\n" : "<false/>\n";
}

constexpr const char* kTrackIndent = "\t\t\t";

// IDs grow with gaps, as in a library tracks were removed from.
int NextTrackId(Random& random, int id) { return id + (random.OneIn(20) ? random.Between(3, 40) : 2); }

// `count` IDs from 2^28 up whose first sparse-table hash has its top 13 bits
// 0: at every size the table grows through they all fall on a few slots
// side by side, one run as long as the library.
std::vector<int> CollidingTrackIds(int count) {
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(count));
  for (int64_t id = 1 << 28; static_cast<int>(ids.size()) < count && id < (int64_t{1} << 31) - 1000; ++id) {
    if (walker::SeededTrackIdHash(static_cast<int32_t>(id), 0) >> 51 == 0) ids.push_back(static_cast<int>(id));
  }
  return ids;
}

// Writes the tracks an album at a time and returns their IDs. `media` is
// the library's own iTunes Media folder, unescaped.
// `chosenIds`, when not empty, are the IDs to give.
std::vector<int> WriteTracks(Writer& writer, Random& random, int trackCount, const std::vector<int>& chosenIds,
                             const std::string& media, Totals& totals) {
  std::vector<int> tracks;
  tracks.reserve(static_cast<size_t>(trackCount));
  std::string& out = writer.Buffer();
  int nextId = 1000;
  int artistIndex = 0;
  while (static_cast<int>(tracks.size()) < trackCount) {
    const std::string artist = ArtistName(random, artistIndex++);
    const int albums = random.Between(1, 4);
    for (int album = 0; album < albums && static_cast<int>(tracks.size()) < trackCount; ++album) {
      const std::string albumName = WordsOf(random, random.Between(1, 3));
      const char* genre = random.Pick(kGenres);
      const Format& format = kFormats[random.Next() % (sizeof kFormats / sizeof kFormats[0])];
      const int year = random.Between(1955, 2024);
      const int bitRate = format.bitRates[random.Next() % 4];
      const int discs = random.OneIn(12) ? 2 : 1;
      const int perDisc = random.Between(6, 16);
      // Most libraries live in iTunes Media; some in an old folder or on a share.
      const int place = random.Between(0, 99);
      std::string folder;
      if (place < 85) {
        folder = media + "Music/";
      } else if (place < 95) {
        folder = "file://localhost/D:/Music/";
      } else {
        folder = "file://localhost//nas/media/Music/";
      }
      const std::string directory = PathComponent(artist) + "/" + PathComponent(albumName) + "/";
      for (int disc = 1; disc <= discs; ++disc) {
        for (int number = 1; number <= perDisc && static_cast<int>(tracks.size()) < trackCount; ++number) {
          const int id = chosenIds.empty() ? nextId : chosenIds[tracks.size()];
          nextId = NextTrackId(random, nextId);
          const bool stream = random.OneIn(500);  // no file behind it
          if (stream) totals.withoutLocation.insert(id);
          tracks.push_back(id);
          const std::string title = WordsOf(random, random.Between(1, 4));

          out += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
          Integer(out, kTrackIndent, "Track ID", id);
          if (!stream) Integer(out, kTrackIndent, "Size", random.Between(2'000'000, 14'000'000));
          Integer(out, kTrackIndent, "Total Time", random.Between(95'000, 480'000));
          if (!stream) {
            Integer(out, kTrackIndent, "Disc Number", disc);
            Integer(out, kTrackIndent, "Disc Count", discs);
            Integer(out, kTrackIndent, "Track Number", number);
            Integer(out, kTrackIndent, "Track Count", perDisc);
            Integer(out, kTrackIndent, "Year", year);
            Date(out, kTrackIndent, "Date Modified", DateOf(random, 2008, 2024));
          }
          Date(out, kTrackIndent, "Date Added", DateOf(random, 2008, 2024));
          Integer(out, kTrackIndent, "Bit Rate", bitRate);
          Integer(out, kTrackIndent, "Sample Rate", random.OneIn(5) ? 48000 : 44100);
          if (random.Between(0, 2) != 0) {
            Integer(out, kTrackIndent, "Play Count", random.Between(1, 250));
            Integer(out, kTrackIndent, "Play Date", 3'400'000'000ll + random.Between(0, 400'000'000));
            Date(out, kTrackIndent, "Play Date UTC", DateOf(random, 2012, 2024));
          }
          if (!stream) Integer(out, kTrackIndent, "Artwork Count", 1);
          String(out, kTrackIndent, "Persistent ID", PersistentId(random));
          String(out, kTrackIndent, "Track Type", stream ? "URL" : "File");
          String(out, kTrackIndent, "Name", title);
          String(out, kTrackIndent, "Artist", artist);
          if (random.OneIn(4)) String(out, kTrackIndent, "Album Artist", artist);
          String(out, kTrackIndent, "Album", albumName);
          String(out, kTrackIndent, "Genre", genre);
          String(out, kTrackIndent, "Kind", stream ? "Internet audio stream" : format.kind);
          if (!stream) {
            const std::string number2 = (number < 10 ? "0" : "") + std::to_string(number);
            const std::string prefix = discs > 1 ? std::to_string(disc) + "-" + number2 : number2;
            std::string url;
            AppendUrlPath(url, folder + directory + prefix + " " + PathComponent(title) + "." + format.extension);
            String(out, kTrackIndent, "Location", url);
            totals.locationBytes += static_cast<int64_t>(url.size());
            Integer(out, kTrackIndent, "File Folder Count", 5);
            Integer(out, kTrackIndent, "Library Folder Count", 1);
          }
          out += "\t\t</dict>\n";
          if (!writer.Drain()) return {};
        }
      }
    }
  }
  totals.tracks = static_cast<int64_t>(tracks.size());
  return tracks;
}

// A word or two of plain ASCII.
std::string ShortName(Random& random) {
  std::string name = random.Pick(kEnglishWords);
  if (random.OneIn(4)) {
    name += ' ';
    name += random.Pick(kEnglishWords);
  }
  return name;
}

// The short shape's tracks: four keys each, a short ASCII location whose only
// escapes are the spaces of some names. Returns their IDs.
std::vector<int> WriteShortTracks(Writer& writer, Random& random, int trackCount, const std::vector<int>& chosenIds,
                                  Totals& totals) {
  constexpr int kAlbumTracks = 12, kArtistAlbums = 3;
  std::vector<int> tracks;
  tracks.reserve(static_cast<size_t>(trackCount));
  std::string& out = writer.Buffer();
  int nextId = 1000;
  for (int index = 0; index < trackCount; ++index) {
    const int id = chosenIds.empty() ? nextId : chosenIds[static_cast<size_t>(index)];
    nextId = NextTrackId(random, nextId);
    tracks.push_back(id);
    const std::string name = ShortName(random);
    const int album = index / kAlbumTracks, number = index % kAlbumTracks + 1;
    std::string url = "file://localhost/C:/M/a" + std::to_string(album / kArtistAlbums) + "/b" +
                      std::to_string(album % kArtistAlbums) + "/";
    AppendUrlPath(url, (number < 10 ? "0" : "") + std::to_string(number) + "-" + name + ".mp3");

    out += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
    Integer(out, kTrackIndent, "Track ID", id);
    String(out, kTrackIndent, "Name", name);
    Integer(out, kTrackIndent, "Total Time", random.Between(95'000, 480'000));
    String(out, kTrackIndent, "Location", url);
    out += "\t\t</dict>\n";
    totals.locationBytes += static_cast<int64_t>(url.size());
    if (!writer.Drain()) return {};
  }
  totals.tracks = static_cast<int64_t>(tracks.size());
  return tracks;
}

void WriteItems(std::string& out, const std::vector<int>& ids, Totals& totals) {
  Key(out, "\t\t\t", "Playlist Items");
  out += "\n\t\t\t<array>\n";
  for (int id : ids) {
    totals.emptyLines += static_cast<int64_t>(totals.withoutLocation.count(id));
    out += "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>";
    out += std::to_string(id);
    out += "</integer>\n\t\t\t\t</dict>\n";
  }
  out += "\t\t\t</array>\n";
  totals.entries += static_cast<int64_t>(ids.size());
}

// `wanted` entries: runs of whole albums mixed with single picks.
std::vector<int> PickEntries(Random& random, const std::vector<int>& tracks, int wanted) {
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(wanted));
  while (static_cast<int>(ids.size()) < wanted) {
    size_t at = random.Next() % tracks.size();
    const int run = random.OneIn(2) ? random.Between(4, 14) : 1;
    for (int i = 0; i < run && at < tracks.size() && static_cast<int>(ids.size()) < wanted; ++i, ++at)
      ids.push_back(tracks[at]);
  }
  return ids;
}

bool WritePlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount, Totals& totals) {
  std::string& out = writer.Buffer();
  const char* indent = "\t\t\t";
  int nextPlaylistId = tracks.empty() ? 1000 : tracks.back() + 100;
  out += "\t<key>Playlists</key>\n\t<array>\n";

  // The master playlist: every track, in library order.
  out += "\t\t<dict>\n";
  String(out, indent, "Name", "Library");
  String(out, indent, "Description", "");
  Boolean(out, indent, "Master", true);
  Integer(out, indent, "Playlist ID", nextPlaylistId++);
  String(out, indent, "Playlist Persistent ID", PersistentId(random));
  Boolean(out, indent, "Visible", false);
  Boolean(out, indent, "All Items", true);
  WriteItems(out, tracks, totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;

  std::vector<std::string> folders;  // persistent IDs of the folders so far
  for (int index = 0; index < playlistCount; ++index) {
    const int shape = random.Between(0, 99);
    const bool folder = shape < 5;
    const bool smart = !folder && shape < 20;
    std::string name;
    if (folder) {
      name = std::string(random.Pick(kFolderNames)) + " " + std::to_string(index);
    } else if (random.OneIn(3)) {
      name = WordsOf(random, random.Between(1, 3));
    } else {
      name = std::string(random.Pick(kPlaylistNames)) + " " + std::to_string(index);
    }
    // Unique names, so every playlist gets its own file.
    if (name.find(std::to_string(index)) == std::string::npos) name += " #" + std::to_string(index);

    out += "\t\t<dict>\n";
    String(out, indent, "Name", name);
    String(out, indent, "Description", "");
    Integer(out, indent, "Playlist ID", nextPlaylistId++);
    const std::string persistentId = PersistentId(random);
    String(out, indent, "Playlist Persistent ID", persistentId);
    if (!folders.empty() && random.OneIn(3))
      String(out, indent, "Parent Persistent ID", folders[random.Next() % folders.size()]);
    Boolean(out, indent, "All Items", true);
    if (folder) {
      Boolean(out, indent, "Folder", true);
      folders.push_back(persistentId);
    }
    if (smart) {
      Key(out, indent, "Smart Info");
      out += '\n';
      AppendDataBlock(out, random, 90);
      Key(out, indent, "Smart Criteria");
      out += '\n';
      AppendDataBlock(out, random, random.Between(2, 8) * 68 + 24);
    }
    const int wanted = std::min<int>(random.Between(10, 500), static_cast<int>(tracks.size()));
    WriteItems(out, PickEntries(random, tracks, wanted), totals);
    out += "\t\t</dict>\n";
    ++totals.playlists;
    if (!writer.Drain()) return false;
  }
  out += "\t</array>\n";
  return true;
}

// The short shape's playlists: a name, an ID and the entries. Besides the
// master one's entry per track they hold 15 per track between them, each
// from half to one and a half times its share.
bool WriteShortPlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount,
                         Totals& totals) {
  constexpr int64_t kEntriesPerTrack = 15;
  std::string& out = writer.Buffer();
  const char* indent = "\t\t\t";
  int nextPlaylistId = tracks.back() + 100;
  out += "\t<key>Playlists</key>\n\t<array>\n";

  out += "\t\t<dict>\n";
  String(out, indent, "Name", "Library");
  Boolean(out, indent, "Master", true);
  Integer(out, indent, "Playlist ID", nextPlaylistId++);
  Boolean(out, indent, "All Items", true);
  WriteItems(out, tracks, totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;

  const int64_t share = playlistCount > 0 ? kEntriesPerTrack * static_cast<int64_t>(tracks.size()) / playlistCount : 0;
  const int fewest = static_cast<int>(std::max<int64_t>(1, share / 2));
  const int most = static_cast<int>(std::max<int64_t>(fewest, share + share / 2));
  for (int index = 0; index < playlistCount; ++index) {
    out += "\t\t<dict>\n";
    String(out, indent, "Name", std::string(random.Pick(kEnglishWords)) + " " + std::to_string(index));
    Integer(out, indent, "Playlist ID", nextPlaylistId++);
    Boolean(out, indent, "All Items", true);
    WriteItems(out, PickEntries(random, tracks, random.Between(fewest, most)), totals);
    out += "\t\t</dict>\n";
    ++totals.playlists;
    if (!writer.Drain()) return false;
  }
  out += "\t</array>\n";
  return true;
}

enum class Shape { Full, Short };
enum class TrackIds { Sequential, Colliding };

bool WriteLibrary(FILE* file, Shape shape, TrackIds trackIds, int trackCount, int playlistCount, uint64_t seed,
                  Totals& totals, int64_t* bytes) {
  Random random(seed);
  Writer writer(file);
  std::string& out = writer.Buffer();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  const char* indent = "\t";
  Integer(out, indent, "Major Version", 1);
  Integer(out, indent, "Minor Version", 1);
  Date(out, indent, "Date", DateOf(random, 2024, 2024));
  String(out, indent, "Application Version", "12.13.2.3");
  Integer(out, indent, "Features", 5);
  Boolean(out, indent, "Show Content Ratings", true);
  const std::string media = std::string("file://localhost/C:/Users/") +
                            kUsers[seed % (sizeof kUsers / sizeof kUsers[0])] + "/Music/iTunes/iTunes Media/";
  std::string mediaUrl;
  AppendUrlPath(mediaUrl, media);
  String(out, indent, "Music Folder", mediaUrl);
  String(out, indent, "Library Persistent ID", PersistentId(random));
  out += "\t<key>Tracks</key>\n\t<dict>\n";
  const std::vector<int> chosenIds = trackIds == TrackIds::Colliding ? CollidingTrackIds(trackCount)
                                                                     : std::vector<int>();
  if (trackIds == TrackIds::Colliding && static_cast<int>(chosenIds.size()) != trackCount) return false;
  const std::vector<int> tracks = shape == Shape::Full
                                      ? WriteTracks(writer, random, trackCount, chosenIds, media, totals)
                                      : WriteShortTracks(writer, random, trackCount, chosenIds, totals);
  if (static_cast<int>(tracks.size()) != trackCount) return false;
  out += "\t</dict>\n";
  const bool playlistsWritten = shape == Shape::Full
                                    ? WritePlaylists(writer, random, tracks, playlistCount, totals)
                                    : WriteShortPlaylists(writer, random, tracks, playlistCount, totals);
  if (!playlistsWritten) return false;
  out += "</dict>\n</plist>\n";
  const bool drained = writer.Drain(true);
  *bytes = writer.Written();
  return drained;
}

bool WriteExpected(const std::string& path, Shape shape, TrackIds trackIds, const Totals& totals, int64_t bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const int printed = std::fprintf(file,
                                   "shape %s\ntrack_ids %s\nbytes %" PRId64 "\ntracks %" PRId64 "\nplaylists %" PRId64
                                   "\nentries %" PRId64 "\nempty_lines %" PRId64 "\nlocation_bytes %" PRId64 "\n",
                                   shape == Shape::Full ? "full" : "short",
                                   trackIds == TrackIds::Colliding ? "colliding" : "sequential", bytes, totals.tracks,
                                   totals.playlists, totals.entries, totals.emptyLines, totals.locationBytes);
  return std::fclose(file) == 0 && printed > 0;
}

bool ParseCount(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_library --tracks N --playlists P [--seed S] [--shape full|short]\n"
               "                    [--track-ids sequential|colliding] OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long long tracks = -1, playlists = -1, seed = 1;
  Shape shape = Shape::Full;
  TrackIds trackIds = TrackIds::Sequential;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long long* target = arg == "--tracks"      ? &tracks
                        : arg == "--playlists" ? &playlists
                        : arg == "--seed"      ? &seed
                                               : nullptr;
    if (target) {
      const long long least = target == &tracks ? 1 : 0;  // entries are picked from the tracks
      if (i + 1 == argc || !ParseCount(argv[++i], least, 10'000'000, target)) return Usage();
    } else if (arg == "--shape") {
      const std::string_view name = i + 1 < argc ? argv[++i] : "";
      if (name != "full" && name != "short") return Usage();
      shape = name == "full" ? Shape::Full : Shape::Short;
    } else if (arg == "--track-ids") {
      const std::string_view name = i + 1 < argc ? argv[++i] : "";
      if (name != "sequential" && name != "colliding") return Usage();
      trackIds = name == "sequential" ? TrackIds::Sequential : TrackIds::Colliding;
    } else if (!output && !arg.empty() && arg[0] != '-') {
      output = argv[i];
    } else {
      return Usage();
    }
  }
  if (tracks < 0 || playlists < 0 || !output) return Usage();

  const std::string expected = std::string(output) + ".expected";
  FILE* file = std::fopen(output, "wb");
  if (!file) {
    std::perror(output);
    return 1;
  }
  Totals totals;
  int64_t bytes = 0;
  const bool written = WriteLibrary(file, shape, trackIds, static_cast<int>(tracks), static_cast<int>(playlists),
                                    static_cast<uint64_t>(seed), totals, &bytes);
  if (std::fclose(file) != 0 || !written || !WriteExpected(expected, shape, trackIds, totals, bytes)) {
    std::fprintf(stderr, "make_library: writing %s failed\n", output);
    std::remove(output);
    std::remove(expected.c_str());
    return 1;
  }
  return 0;
}
