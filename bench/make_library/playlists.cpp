/*
 * Appends the playlists array to the writer's buffer: the master first, then `playlistCount`
 * others, draining after each of those. The tracks must be written beforehand, because playlist
 * IDs continue from the last track ID and WriteItems looks up totals.withoutLocation. The text
 * follows the order of draws from the shared Random, so adding or moving a draw changes what comes
 * after it. The closing tag stays in the buffer for the caller to drain.
 */
#include "make_library/playlists.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "make_library/names.h"

namespace make_library {

namespace {

constexpr const char* kPlaylistIndent = "\t\t\t";

void WriteItems(std::string& out, const std::vector<int>& ids, Totals& totals) {
  Key(out, kPlaylistIndent, "Playlist Items");
  out += "\n\t\t\t<array>\n";
  for (int id : ids) {
    // Counted per entry, not per track: count() gives 0 or 1, so a track without a location that
    // is picked three times adds 3.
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
  // Needs at least one track unless `wanted` is 0, since the start is drawn modulo their number. A
  // track may be picked more than once.
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(wanted));
  while (static_cast<int>(ids.size()) < wanted) {
    size_t at = random.Next() % tracks.size();
    const int run = random.OneIn(2) ? random.Between(4, 14) : 1;
    // A run ends at its length, at the library's end or at `wanted`, whichever comes first. With
    // 10 tracks, a start at 8 and a run of 5, it takes positions 8 and 9, then the outer loop
    // draws a new start.
    for (int i = 0; i < run && at < tracks.size() && static_cast<int>(ids.size()) < wanted; ++i, ++at)
      ids.push_back(tracks[at]);
  }
  return ids;
}

void WriteFullMaster(std::string& out, Random& random, const std::vector<int>& tracks, int playlistId, Totals& totals) {
  out += "\t\t<dict>\n";
  String(out, kPlaylistIndent, "Name", "Library");
  String(out, kPlaylistIndent, "Description", "");
  Boolean(out, kPlaylistIndent, "Master", true);
  Integer(out, kPlaylistIndent, "Playlist ID", playlistId);
  String(out, kPlaylistIndent, "Playlist Persistent ID", PersistentId(random));
  Boolean(out, kPlaylistIndent, "Visible", false);
  Boolean(out, kPlaylistIndent, "All Items", true);
  WriteItems(out, tracks, totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;
}

// What iTunes keeps of a smart playlist's rules, as opaque data.
void WriteSmartRules(std::string& out, Random& random) {
  Key(out, kPlaylistIndent, "Smart Info");
  out += '\n';
  AppendDataBlock(out, random, 90);
  Key(out, kPlaylistIndent, "Smart Criteria");
  out += '\n';
  // From 2 * 68 + 24 = 160 bytes to 8 * 68 + 24 = 568.
  AppendDataBlock(out, random, random.Between(2, 8) * 68 + 24);
}

// One in 20 a folder, three in 20 smart, the rest plain. A third of them sit
// in one of the folders before them, whose persistent IDs are `folders`.
void WriteFullPlaylist(std::string& out, Random& random, const std::vector<int>& tracks, int index, int playlistId,
                       std::vector<std::string>& folders, Totals& totals) {
  // One draw settles both flags: 0 to 4 is a folder, 5 to 19 smart, 20 to 99 plain.
  const int shape = random.Between(0, 99);
  const bool folder = shape < 5;
  const bool smart = !folder && shape < 20;
  const std::string name = PlaylistName(random, index, folder);

  out += "\t\t<dict>\n";
  String(out, kPlaylistIndent, "Name", name);
  String(out, kPlaylistIndent, "Description", "");
  Integer(out, kPlaylistIndent, "Playlist ID", playlistId);
  const std::string persistentId = PersistentId(random);
  String(out, kPlaylistIndent, "Playlist Persistent ID", persistentId);
  // Without a folder so far, the test stops before OneIn and draws nothing. A folder's own ID
  // joins the list after this choice, so no folder becomes its own parent.
  if (!folders.empty() && random.OneIn(3))
    String(out, kPlaylistIndent, "Parent Persistent ID", folders[random.Next() % folders.size()]);
  Boolean(out, kPlaylistIndent, "All Items", true);
  if (folder) {
    Boolean(out, kPlaylistIndent, "Folder", true);
    folders.push_back(persistentId);
  }
  if (smart) WriteSmartRules(out, random);
  // With 7 tracks this is 7 whatever was drawn. With none it is 0, which keeps PickEntries from
  // dividing by zero.
  const int wanted = std::min<int>(random.Between(10, 500), static_cast<int>(tracks.size()));
  WriteItems(out, PickEntries(random, tracks, wanted), totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;
}

void WriteShortMaster(std::string& out, const std::vector<int>& tracks, int playlistId, Totals& totals) {
  out += "\t\t<dict>\n";
  String(out, kPlaylistIndent, "Name", "Library");
  Boolean(out, kPlaylistIndent, "Master", true);
  Integer(out, kPlaylistIndent, "Playlist ID", playlistId);
  Boolean(out, kPlaylistIndent, "All Items", true);
  WriteItems(out, tracks, totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;
}

// How many entries each short playlist may hold: 15 per track between them.
struct EntryRange {
  // Both ends are included, and 1 <= fewest <= most, as Random::Between needs low <= high.
  int fewest;
  int most;
};

EntryRange ShortPlaylistEntries(const std::vector<int>& tracks, int playlistCount) {
  constexpr int64_t kEntriesPerTrack = 15;
  // 1000 tracks and 100 playlists give a share of 150, so 75 to 225 entries. The product is taken
  // in 64 bits so that a large library doesn't overflow it. A share of 0, from no playlists or
  // from rounding down, gives the range 1 to 1.
  const int64_t share = playlistCount > 0 ? kEntriesPerTrack * static_cast<int64_t>(tracks.size()) / playlistCount : 0;
  const int fewest = static_cast<int>(std::max<int64_t>(1, share / 2));
  const int most = static_cast<int>(std::max<int64_t>(fewest, share + share / 2));
  return {fewest, most};
}

void WriteShortPlaylist(std::string& out, Random& random, const std::vector<int>& tracks, int index, int playlistId,
                        EntryRange entries, Totals& totals) {
  out += "\t\t<dict>\n";
  String(out, kPlaylistIndent, "Name", ShortPlaylistName(random, index));
  Integer(out, kPlaylistIndent, "Playlist ID", playlistId);
  Boolean(out, kPlaylistIndent, "All Items", true);
  // The library's size is no cap here: 10 tracks and one playlist ask for 75 to 225 entries, so
  // tracks repeat.
  WriteItems(out, PickEntries(random, tracks, random.Between(entries.fewest, entries.most)), totals);
  out += "\t\t</dict>\n";
  ++totals.playlists;
}

}  // namespace

bool WriteFullPlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount,
                        Totals& totals) {
  std::string& out = writer.Buffer();
  // Takes the last ID for the highest, so `tracks` must be ascending for playlist IDs to stay
  // clear of track IDs. A last track of 2998 makes the master 3098 and the next playlist 3099.
  int nextPlaylistId = tracks.empty() ? 1000 : tracks.back() + 100;
  out += "\t<key>Playlists</key>\n\t<array>\n";
  WriteFullMaster(out, random, tracks, nextPlaylistId++, totals);
  std::vector<std::string> folders;
  for (int index = 0; index < playlistCount; ++index) {
    WriteFullPlaylist(out, random, tracks, index, nextPlaylistId++, folders, totals);
    if (!writer.Drain()) return false;
  }
  out += "\t</array>\n";
  return true;
}

bool WriteShortPlaylists(Writer& writer, Random& random, const std::vector<int>& tracks, int playlistCount,
                         Totals& totals) {
  std::string& out = writer.Buffer();
  // `tracks` must not be empty, since the first ID derives from its last element.
  int nextPlaylistId = tracks.back() + 100;
  out += "\t<key>Playlists</key>\n\t<array>\n";
  WriteShortMaster(out, tracks, nextPlaylistId++, totals);
  const EntryRange entries = ShortPlaylistEntries(tracks, playlistCount);
  for (int index = 0; index < playlistCount; ++index) {
    WriteShortPlaylist(out, random, tracks, index, nextPlaylistId++, entries, totals);
    if (!writer.Drain()) return false;
  }
  out += "\t</array>\n";
  return true;
}

}  // namespace make_library
