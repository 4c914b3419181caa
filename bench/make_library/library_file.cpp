/*
 * Builds a whole library as property list text from a seed and a set of options, then records in a
 * second file what the first one holds. One Random runs through the head, the tracks and the
 * playlists in that order, so a draw added, dropped or moved in one part changes what follows it.
 * The text gathers in a single Writer, and the playlists pick their entries from the IDs the track
 * step returns. Totals fills up along the way, so WriteExpected has to come after a WriteLibrary
 * that succeeded.
 */
#include "make_library/library_file.h"

#include <cinttypes>
#include <vector>

#include "make_library/file_url.h"
#include "make_library/names.h"
#include "make_library/playlists.h"
#include "make_library/plist.h"
#include "make_library/random.h"
#include "make_library/track_ids.h"
#include "make_library/tracks.h"

namespace make_library {

namespace {

// The media folder, unescaped, as its tracks' locations begin: a Windows
// user's, or for the moved shape a Mac user's; in lower case where the
// library is to spell it otherwise than the disk names it.
std::string MediaFolder(const LibraryOptions& options) {
  std::string media = std::string("Users/") + UserName(options.seed) + "/Music/iTunes/iTunes Media/";
  // Only A to Z are lowered, whatever the locale. The prefix is put on afterwards and keeps its
  // case, so "Users/" becomes "users/" while the drive letter stays "C".
  if (options.mediaCase == MediaCase::Lower)
    for (char& c : media) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return std::string(options.shape == Shape::Moved ? "file:///" : "file://localhost/C:/") + media;
}

void WriteMusicFolder(std::string& out, const std::string& media) {
  std::string mediaUrl;
  AppendUrlPath(mediaUrl, media);
  String(out, "\t", "Music Folder", mediaUrl);
}

// The keys before the tracks, the media folder among them but in the moved
// shape.
void WriteHead(std::string& out, Random& random, const LibraryOptions& options, const std::string& media) {
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n";
  const char* indent = "\t";
  Integer(out, indent, "Major Version", 1);
  Integer(out, indent, "Minor Version", 1);
  // Drawn from the seed rather than the clock, so that the same options give the same date on a
  // later day.
  Date(out, indent, "Date", DateOf(random, 2024, 2024));
  String(out, indent, "Application Version", "12.13.2.3");
  Integer(out, indent, "Features", 5);
  Boolean(out, indent, "Show Content Ratings", true);
  // WriteMusicFolder draws nothing from random, so writing it after the playlists instead does not
  // shift the values drawn in between.
  if (options.shape != Shape::Moved) WriteMusicFolder(out, media);
  String(out, indent, "Library Persistent ID", PersistentId(random));
}

// The tracks' <dict>; their IDs, none when writing failed.
std::vector<int> WriteTrackDict(Writer& writer, Random& random, const LibraryOptions& options, const std::string& media,
                                Totals& totals) {
  const bool colliding = options.trackIds == TrackIds::Colliding;
  TrackIdSequence ids(colliding ? CollidingTrackIds(options.tracks) : std::vector<int>());
  // CollidingTrackIds may find fewer IDs than asked for, and TrackIdSequence::Next reads the
  // chosen list without a bounds check, so a short list has to stop here. The empty result makes
  // WriteLibrary return false.
  if (colliding && ids.ChosenCount() != options.tracks) return {};
  writer.Buffer() += "\t<key>Tracks</key>\n\t<dict>\n";
  std::vector<int> tracks;
  switch (options.shape) {
    case Shape::Full: tracks = WriteFullTracks(writer, random, options.tracks, ids, media, totals); break;
    case Shape::Real: tracks = WriteRealTracks(writer, random, options.tracks, ids, media, totals); break;
    case Shape::Short: tracks = WriteShortTracks(writer, random, options.tracks, ids, totals); break;
    case Shape::Accented:
    case Shape::Moved: tracks = WriteAccentedTracks(writer, random, options.tracks, ids, media, totals); break;
  }
  writer.Buffer() += "\t</dict>\n";
  return tracks;
}

}  // namespace

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Full: return "full";
    case Shape::Real: return "real";
    case Shape::Short: return "short";
    case Shape::Accented: return "accented";
    case Shape::Moved: return "moved";
  }
  return "";
}

bool WriteLibrary(FILE* file, const LibraryOptions& options, Totals& totals, int64_t* bytes) {
  Random random(options.seed);
  Writer writer(file);
  const std::string media = MediaFolder(options);
  WriteHead(writer.Buffer(), random, options, media);
  const std::vector<int> tracks = WriteTrackDict(writer, random, options, media, totals);
  // The track writers report failure by an empty list, which differs from success because
  // options.tracks is at least 1. Part of the library may already be in the file by then.
  if (static_cast<int>(tracks.size()) != options.tracks) return false;
  const bool playlistsWritten = options.shape == Shape::Full || options.shape == Shape::Real
                                    ? WriteFullPlaylists(writer, random, tracks, options.playlists, totals)
                                    : WriteShortPlaylists(writer, random, tracks, options.playlists, totals);
  if (!playlistsWritten) return false;
  if (options.shape == Shape::Moved) WriteMusicFolder(writer.Buffer(), media);
  writer.Buffer() += "</dict>\n</plist>\n";
  // Forces out what is still gathered, the closing tags included, before Written() is read for the
  // size. The earlier returns leave bytes untouched.
  const bool drained = writer.Drain(true);
  *bytes = writer.Written();
  return drained;
}

bool WriteExpected(const std::string& path, const LibraryOptions& options, const Totals& totals, int64_t bytes) {
  // Binary mode keeps each line's end a single "\n" on Windows too.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const int printed = std::fprintf(
      file,
      "shape %s\ntrack_ids %s\nmedia_case %s\nleft_out %d\nbytes %" PRId64 "\ntracks %" PRId64
      "\nplaylists %" PRId64 "\nentries %" PRId64 "\nempty_lines %" PRId64 "\nlocation_bytes %" PRId64 "\n",
      ShapeName(options.shape), options.trackIds == TrackIds::Colliding ? "colliding" : "sequential",
      options.mediaCase == MediaCase::Lower ? "lower" : "as-named", options.leftOut, bytes, totals.tracks,
      totals.playlists,
      totals.entries, totals.emptyLines, totals.locationBytes);
  // fclose comes first so that the file is closed even when fprintf failed, and its result counts
  // because buffered text may not be written until then.
  return std::fclose(file) == 0 && printed > 0;
}

}  // namespace make_library
