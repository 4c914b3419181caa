/*
 * Writes the records inside the library's track dictionary, their contents drawn from the caller's
 * Random. The full and real shapes go from artist to album to track: NextAlbum draws what an
 * album's tracks share, and FullTrackWriter writes records from it until the requested count is
 * reached. The short and accented shapes derive album and track number from the track's index and
 * share one four-key record. Text goes to the Writer's buffer, drained after each record, while
 * the IDs are gathered in writing order for the caller.
 */
#include "make_library/tracks.h"

#include <cstdint>

#include "make_library/file_url.h"
#include "make_library/names.h"

namespace make_library {

namespace {

constexpr const char* kTrackIndent = "\t\t\t";

// What the tracks of one album share.
struct Album {
  std::string artist;
  std::string name;
  const char* genre = nullptr;
  const Format* format = nullptr;
  int year = 0;
  int bitRate = 0;
  int discs = 0;
  int perDisc = 0;     // tracks on each disc
  std::string folder;  // where its files are, a file URL unescaped, ending in "/"
};

// Most libraries live in iTunes Media; some in an old folder or on a share.
std::string MusicFolderOfAlbum(Random& random, const std::string& media) {
  // Values 0 to 84 give the library's own media folder, 85 to 94 drive D and 95 to 99 the share:
  // about 85, 10 and 5 albums in a hundred.
  const int place = random.Between(0, 99);
  if (place < 85) return media + "Music/";
  if (place < 95) return "file://localhost/D:/Music/";
  return "file://localhost//nas/media/Music/";
}

Album NextAlbum(Random& random, const std::string& artist, const std::string& media) {
  Album album;
  album.artist = artist;
  // The word count is drawn before the words. Each later field has its own statement, which fixes
  // the order of the draws and with it what a seed produces.
  album.name = WordsOf(random, random.Between(1, 3));
  album.genre = GenreName(random);
  album.format = &PickFormat(random);
  album.year = random.Between(1955, 2024);
  album.bitRate = album.format->bitRates[random.Next() % 4];
  album.discs = random.OneIn(12) ? 2 : 1;
  album.perDisc = random.Between(6, 16);
  // PathComponent is applied to artist and album name separately, before the slashes go in, so a
  // "/" inside a name cannot open another folder. The fields above keep the names as drawn, for
  // the Artist and Album keys.
  album.folder = MusicFolderOfAlbum(random, media) + PathComponent(artist) + "/" + PathComponent(album.name) + "/";
  return album;
}

// The full shape's tracks, a disc of an album at a time, until there are
// as many as the library asks for.
class FullTrackWriter {
 public:
  FullTrackWriter(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids, Totals& totals,
                  bool real = false)
      : writer_(writer),
        out_(writer.Buffer()),
        random_(random),
        ids_(ids),
        totals_(totals),
        trackCount_(trackCount),
        real_(real) {
    tracks_.reserve(static_cast<size_t>(trackCount));
  }
  bool Done() const { return static_cast<int>(tracks_.size()) >= trackCount_; }
  // False when writing failed.
  bool WriteAlbum(const Album& album);
  // Moves the list out, so it can be called only on an object given up with std::move, after the
  // last album.
  std::vector<int> Tracks() && { return std::move(tracks_); }

 private:
  void WriteTrack(const Album& album, int disc, int number);
  void WriteRealTrack(const Album& album, int disc, int number);
  void WriteAlbumPlace(const Album& album, int disc, int number);
  void WritePlays();
  void WriteLocation(const Album& album, int disc, int number, const std::string& title);

  Writer& writer_;
  std::string& out_;
  Random& random_;
  TrackIdSequence& ids_;
  Totals& totals_;
  const int trackCount_;
  const bool real_;  // the real shape's keys
  std::vector<int> tracks_;
};

// Stops once the requested count is reached, which can be in mid-album: with 5 tracks still to
// write and 12 on a disc, tracks 1 to 5 are written and a second disc adds none, while a Track
// Count still says 12. That early stop returns true; false is left for a failed drain.
bool FullTrackWriter::WriteAlbum(const Album& album) {
  for (int disc = 1; disc <= album.discs; ++disc) {
    for (int number = 1; number <= album.perDisc && !Done(); ++number) {
      if (real_) {
        WriteRealTrack(album, disc, number);
      } else {
        WriteTrack(album, disc, number);
      }
      if (!writer_.Drain()) return false;
    }
  }
  return true;
}

// One record; a stream, one track in 500, has no file behind it.
void FullTrackWriter::WriteTrack(const Album& album, int disc, int number) {
  // The ID and the stream draw come first because the rest depends on them: a stream gets no Size,
  // album place, Artwork Count or Location, and so skips the draws those need.
  const int id = ids_.Next(random_);
  const bool stream = random_.OneIn(500);
  // Remembered by ID so that playlist entries for this track can be counted in Totals::emptyLines.
  if (stream) totals_.withoutLocation.insert(id);
  tracks_.push_back(id);
  const std::string title = WordsOf(random_, random_.Between(1, 4));

  out_ += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
  Integer(out_, kTrackIndent, "Track ID", id);
  if (!stream) Integer(out_, kTrackIndent, "Size", random_.Between(2'000'000, 14'000'000));
  Integer(out_, kTrackIndent, "Total Time", random_.Between(95'000, 480'000));
  if (!stream) WriteAlbumPlace(album, disc, number);
  Date(out_, kTrackIndent, "Date Added", DateOf(random_, 2008, 2024));
  Integer(out_, kTrackIndent, "Bit Rate", album.bitRate);
  Integer(out_, kTrackIndent, "Sample Rate", random_.OneIn(5) ? 48000 : 44100);
  WritePlays();
  if (!stream) Integer(out_, kTrackIndent, "Artwork Count", 1);
  String(out_, kTrackIndent, "Persistent ID", PersistentId(random_));
  String(out_, kTrackIndent, "Track Type", stream ? "URL" : "File");
  String(out_, kTrackIndent, "Name", title);
  String(out_, kTrackIndent, "Artist", album.artist);
  if (random_.OneIn(4)) String(out_, kTrackIndent, "Album Artist", album.artist);
  String(out_, kTrackIndent, "Album", album.name);
  String(out_, kTrackIndent, "Genre", album.genre);
  String(out_, kTrackIndent, "Kind", stream ? "Internet audio stream" : album.format->kind);
  if (!stream) WriteLocation(album, disc, number, title);
  out_ += "\t\t</dict>\n";
}

// A record of the real shape: the keys of the real libraries iTunes 12
// wrote (../shared/samples), in iTunes' order, each about as often as there,
// about 25 a track, as in them.
void FullTrackWriter::WriteRealTrack(const Album& album, int disc, int number) {
  // This shape has no streams: a Location is written for every track, and withoutLocation gets
  // nothing from it.
  const int id = ids_.Next(random_);
  tracks_.push_back(id);
  const std::string title = WordsOf(random_, random_.Between(1, 4));
  // One draw per call, true for the values below percent: often(90) holds for 0 to 89, nine times
  // in ten. Adding, dropping or moving a call changes the values drawn after it for the same seed.
  const auto often = [this](int percent) { return random_.Between(0, 99) < percent; };

  out_ += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
  Integer(out_, kTrackIndent, "Track ID", id);
  Integer(out_, kTrackIndent, "Size", random_.Between(2'000'000, 14'000'000));
  Integer(out_, kTrackIndent, "Total Time", random_.Between(95'000, 480'000));
  // An album of two discs writes its disc keys without drawing, as || stops at the first true; a
  // single disc gets them on about 30 tracks in 100.
  if (album.discs > 1 || often(30)) {
    Integer(out_, kTrackIndent, "Disc Number", disc);
    Integer(out_, kTrackIndent, "Disc Count", album.discs);
  }
  if (often(90)) Integer(out_, kTrackIndent, "Track Number", number);
  if (often(40)) Integer(out_, kTrackIndent, "Track Count", album.perDisc);
  if (often(70)) Integer(out_, kTrackIndent, "Year", album.year);
  if (often(5)) Integer(out_, kTrackIndent, "BPM", random_.Between(60, 180));
  Date(out_, kTrackIndent, "Date Modified", DateOf(random_, 2008, 2024));
  Date(out_, kTrackIndent, "Date Added", DateOf(random_, 2008, 2024));
  Integer(out_, kTrackIndent, "Bit Rate", album.bitRate);
  Integer(out_, kTrackIndent, "Sample Rate", random_.OneIn(5) ? 48000 : 44100);
  if (often(92)) {
    Integer(out_, kTrackIndent, "Play Count", random_.Between(1, 250));
    // The base is above 2,147,483,647, the largest 32-bit int, so the sum has to be made in long
    // long; the part drawn still fits the int that Between returns.
    Integer(out_, kTrackIndent, "Play Date", 3'400'000'000ll + random_.Between(0, 400'000'000));
    Date(out_, kTrackIndent, "Play Date UTC", DateOf(random_, 2012, 2024));
  }
  if (often(75)) {
    Integer(out_, kTrackIndent, "Skip Count", random_.Between(1, 20));
    Date(out_, kTrackIndent, "Skip Date", DateOf(random_, 2012, 2024));
  }
  if (often(3)) Date(out_, kTrackIndent, "Release Date", DateOf(random_, 1955, 2024));
  if (often(40)) Integer(out_, kTrackIndent, "Rating", 20 * random_.Between(1, 5));
  if (often(15)) Boolean(out_, kTrackIndent, "Loved", true);
  if (often(50)) Integer(out_, kTrackIndent, "Artwork Count", 1);
  if (often(8)) String(out_, kTrackIndent, "Sort Name", title);
  String(out_, kTrackIndent, "Persistent ID", PersistentId(random_));
  String(out_, kTrackIndent, "Track Type", "File");
  if (often(2)) Boolean(out_, kTrackIndent, "Purchased", true);
  if (often(2)) Boolean(out_, kTrackIndent, "Disabled", true);
  String(out_, kTrackIndent, "Name", title);
  // A track without this key, about one in 100, still has the artist in its location, since
  // NextAlbum has already built the folder. The same goes for Album below.
  if (often(99)) String(out_, kTrackIndent, "Artist", album.artist);
  if (often(25)) String(out_, kTrackIndent, "Album Artist", album.artist);
  if (often(5)) String(out_, kTrackIndent, "Composer", WordsOf(random_, 2));
  if (often(80)) String(out_, kTrackIndent, "Album", album.name);
  if (often(50)) String(out_, kTrackIndent, "Genre", album.genre);
  String(out_, kTrackIndent, "Kind", album.format->kind);
  if (often(35)) String(out_, kTrackIndent, "Comments", WordsOf(random_, random_.Between(2, 8)));
  if (often(6)) String(out_, kTrackIndent, "Sort Album", album.name);
  if (often(6)) String(out_, kTrackIndent, "Sort Artist", album.artist);
  WriteLocation(album, disc, number, title);
  out_ += "\t\t</dict>\n";
}

// A file's place on its album, the album's year, when the file last changed.
void FullTrackWriter::WriteAlbumPlace(const Album& album, int disc, int number) {
  Integer(out_, kTrackIndent, "Disc Number", disc);
  Integer(out_, kTrackIndent, "Disc Count", album.discs);
  Integer(out_, kTrackIndent, "Track Number", number);
  Integer(out_, kTrackIndent, "Track Count", album.perDisc);
  Integer(out_, kTrackIndent, "Year", album.year);
  Date(out_, kTrackIndent, "Date Modified", DateOf(random_, 2008, 2024));
}

// Two tracks in three have been played.
void FullTrackWriter::WritePlays() {
  // Zero, one value of three, ends it after a single draw, so an unplayed track has none of these
  // keys rather than a Play Count of 0.
  if (random_.Between(0, 2) == 0) return;
  Integer(out_, kTrackIndent, "Play Count", random_.Between(1, 250));
  Integer(out_, kTrackIndent, "Play Date", 3'400'000'000ll + random_.Between(0, 400'000'000));
  Date(out_, kTrackIndent, "Play Date UTC", DateOf(random_, 2012, 2024));
}

// "01 Title.mp3" in the album's folder, "2-01 Title.mp3" on an album of two discs.
void FullTrackWriter::WriteLocation(const Album& album, int disc, int number, const std::string& title) {
  const std::string number2 = (number < 10 ? "0" : "") + std::to_string(number);
  const std::string prefix = album.discs > 1 ? std::to_string(disc) + "-" + number2 : number2;
  std::string url;
  // Folder and title are joined unescaped and escaped in one go. The names in the folder went
  // through PathComponent in NextAlbum, so only the title needs it here; running it over the whole
  // path would replace the slashes.
  AppendUrlPath(url, album.folder + prefix + " " + PathComponent(title) + "." + album.format->extension);
  String(out_, kTrackIndent, "Location", url);
  // Measured on url, before String writes it as XML: percent escapes count at full length, a space
  // as the three bytes of "%20", while an "&" counts as one however the file spells it.
  totals_.locationBytes += static_cast<int64_t>(url.size());
  Integer(out_, kTrackIndent, "File Folder Count", 5);
  Integer(out_, kTrackIndent, "Library Folder Count", 1);
}

// A track record of the short shapes: Track ID, Name, Total Time, Location.
void WriteShortRecord(std::string& out, Random& random, int id, const std::string& name, const std::string& url,
                      Totals& totals) {
  // url has to arrive percent-escaped, as both callers make it; its length goes into locationBytes
  // as given.
  out += "\t\t<key>" + std::to_string(id) + "</key>\n\t\t<dict>\n";
  Integer(out, kTrackIndent, "Track ID", id);
  String(out, kTrackIndent, "Name", name);
  Integer(out, kTrackIndent, "Total Time", random.Between(95'000, 480'000));
  String(out, kTrackIndent, "Location", url);
  out += "\t\t</dict>\n";
  totals.locationBytes += static_cast<int64_t>(url.size());
}

// A short track: a dozen to an album, three albums to an artist.
void WriteShortTrack(std::string& out, Random& random, int index, int id, Totals& totals) {
  constexpr int kAlbumTracks = 12, kArtistAlbums = 3;
  const std::string name = ShortName(random);
  // Index 40 is track 5 of album 3, and album 3 is the first of artist 1, so the path goes through
  // "a1/b0/" and the file name begins with "05-".
  const int album = index / kAlbumTracks, number = index % kAlbumTracks + 1;
  std::string url = "file://localhost/C:/M/a" + std::to_string(album / kArtistAlbums) + "/b" +
                    std::to_string(album % kArtistAlbums) + "/";
  AppendUrlPath(url, (number < 10 ? "0" : "") + std::to_string(number) + "-" + name + ".mp3");

  WriteShortRecord(out, random, id, name, url, totals);
}

// An accented-shape track: a dozen to an album, three albums to an artist,
// "Artist N/Album M/NN Title.mp3" under the Music folder of `media`.
void WriteAccentedTrack(std::string& out, Random& random, int index, int id, const std::string& media,
                        std::string& artist, Totals& totals) {
  constexpr int kAlbumTracks = 12, kArtistAlbums = 3;
  const int album = index / kAlbumTracks, number = index % kAlbumTracks + 1;
  const int artistIndex = album / kArtistAlbums;
  // The artist is drawn at the first of every 36 tracks and kept in the caller's string for the
  // other 35, so calls must run from index 0 upwards without gaps. Artists 0, 3, 6 and so on are
  // the accented ones: tracks 0 to 35, then 108 to 143.
  if (index % (kAlbumTracks * kArtistAlbums) == 0)
    artist = NumberedArtistName(random, artistIndex, artistIndex % 3 == 0);
  const std::string name = ShortName(random);
  std::string url;
  // Index 50 is track 3 of album 4, the second of artist 1, which gives "Album 2/03 " before the
  // name. The name skips PathComponent, being plain ASCII words.
  AppendUrlPath(url, media + "Music/" + PathComponent(artist) + "/Album " + std::to_string(album % kArtistAlbums + 1) +
                         "/" + (number < 10 ? "0" : "") + std::to_string(number) + " " + name + ".mp3");

  WriteShortRecord(out, random, id, name, url, totals);
}

}  // namespace

std::vector<int> WriteFullTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                 const std::string& media, Totals& totals) {
  FullTrackWriter tracks(writer, random, trackCount, ids, totals);
  // Artists go on until the count is reached; the inner Done() check keeps NextAlbum from drawing
  // an album that would get no tracks.
  for (int artistIndex = 0; !tracks.Done(); ++artistIndex) {
    const std::string artist = ArtistName(random, artistIndex);
    const int albums = random.Between(1, 4);
    for (int album = 0; album < albums && !tracks.Done(); ++album) {
      if (!tracks.WriteAlbum(NextAlbum(random, artist, media))) return {};
    }
  }
  // The loops end only once Done() holds, and WriteAlbum checks it before each track, so the count
  // is met and not passed.
  totals.tracks = trackCount;
  return std::move(tracks).Tracks();
}

// The real shape: the full shape's albums, the real libraries' keys, and
// their use of "&", which iTunes writes as "&#38;": one artist in 14 is a
// duo ("A & B"), whose name, folder and locations carry it.
std::vector<int> WriteRealTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                 const std::string& media, Totals& totals) {
  FullTrackWriter tracks(writer, random, trackCount, ids, totals, true);
  for (int artistIndex = 0; !tracks.Done(); ++artistIndex) {
    std::string artist = ArtistName(random, artistIndex);
    // Added before NextAlbum builds the folder, so that the Artist key and the location carry the
    // same duo.
    if (random.OneIn(14)) artist += " & " + WordsOf(random, 1);
    const int albums = random.Between(1, 4);
    for (int album = 0; album < albums && !tracks.Done(); ++album) {
      if (!tracks.WriteAlbum(NextAlbum(random, artist, media))) return {};
    }
  }
  totals.tracks = trackCount;
  return std::move(tracks).Tracks();
}

std::vector<int> WriteShortTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                  Totals& totals) {
  std::vector<int> tracks;
  tracks.reserve(static_cast<size_t>(trackCount));
  for (int index = 0; index < trackCount; ++index) {
    const int id = ids.Next(random);
    tracks.push_back(id);
    WriteShortTrack(writer.Buffer(), random, index, id, totals);
    // The empty list drops the IDs gathered so far, so that a failed write is not taken for a
    // shorter library.
    if (!writer.Drain()) return {};
  }
  totals.tracks = static_cast<int64_t>(tracks.size());
  return tracks;
}

std::vector<int> WriteAccentedTracks(Writer& writer, Random& random, int trackCount, TrackIdSequence& ids,
                                     const std::string& media, Totals& totals) {
  std::vector<int> tracks;
  tracks.reserve(static_cast<size_t>(trackCount));
  // Lives outside the loop because WriteAccentedTrack sets it at the first of 36 tracks and reads
  // it again for the others.
  std::string artist;
  for (int index = 0; index < trackCount; ++index) {
    const int id = ids.Next(random);
    tracks.push_back(id);
    WriteAccentedTrack(writer.Buffer(), random, index, id, media, artist, totals);
    if (!writer.Drain()) return {};
  }
  totals.tracks = static_cast<int64_t>(tracks.size());
  return tracks;
}

}  // namespace make_library
