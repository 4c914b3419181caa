#include "walker/walk.h"

#include <string_view>

#include "text/utf8.h"
#include "walker/integer_value.h"
#include "walker/location.h"

namespace walker {

namespace {

// --- Tracks ----------------------------------------------------------------

void TakeTrackId(Walk& walk, std::string_view text) { walk.currentTrackId = IntegerValue(text); }

void TakeKey(Walk& walk, std::string_view text) { walk.lastKey.assign(text::UpToNul(text)); }

void TakeLocation(Walk& walk, std::string_view text) {
  if (walk.lastKey != "Location") return;
  walk.tracks.Store(walk.currentTrackId, TrackLine(text, walk.cp932, &walk.charactersReplaced));
}

void EndTracks(Walk& walk) { walk.tracksRead = true; }

// --- Playlists -------------------------------------------------------------

void TakePlaylistName(Walk& walk, std::string_view text) {
  if (walk.lastKey != "Name") return;
  if (walk.tracksRead) {
    walk.playlists.Open(text);
  } else {
    walk.heldPlaylists.push_back({std::string(text::UpToNul(text)), {}});
    walk.holdingPlaylist = true;
  }
}

void StartPlaylistItems(Walk& walk) { walk.inPlaylistItems = walk.lastKey == "Playlist Items"; }

void EndPlaylistItems(Walk& walk) { walk.inPlaylistItems = false; }

// A key of one item dictionary never stands for the next one's value.
void StartPlaylistItem(Walk& walk) { walk.lastKey.clear(); }

// An entry is the integer after the key "Track ID" in a dictionary of the
// playlist's "Playlist Items" array, and nothing else.
void TakePlaylistEntry(Walk& walk, std::string_view text) {
  if (!walk.inPlaylistItems || walk.lastKey != "Track ID") return;
  walk.lastKey.clear();
  const int32_t trackId = IntegerValue(text);
  if (walk.tracksRead) {
    walk.playlists.WriteEntry(walk.tracks.LineOf(trackId));
  } else if (walk.holdingPlaylist) {
    walk.heldPlaylists.back().trackIds.push_back(trackId);
  }
}

void EndPlaylist(Walk& walk) {
  walk.playlists.Close();
  walk.holdingPlaylist = false;
}

// --- The dispatch table ----------------------------------------------------

struct TextRow {
  std::string_view path;
  void (*action)(Walk& walk, std::string_view text);
};

struct ElementRow {
  std::string_view path;  // of the element itself
  void (*action)(Walk& walk);
};

// The single place where paths meet actions; the first matching row runs.
constexpr TextRow kTextRows[] = {
    {"plist/dict/dict/key/", TakeTrackId},
    {"plist/dict/dict/dict/key/", TakeKey},
    {"plist/dict/dict/dict/string/", TakeLocation},
    {"plist/dict/array/dict/key/", TakeKey},
    {"plist/dict/array/dict/string/", TakePlaylistName},
    {"plist/dict/array/dict/array/dict/key/", TakeKey},
    {"plist/dict/array/dict/array/dict/integer/", TakePlaylistEntry},
};

constexpr ElementRow kStartRows[] = {
    {"plist/dict/array/dict/array/", StartPlaylistItems},
    {"plist/dict/array/dict/array/dict/", StartPlaylistItem},
};

constexpr ElementRow kEndRows[] = {
    {"plist/dict/dict/", EndTracks},
    {"plist/dict/array/dict/array/", EndPlaylistItems},
    {"plist/dict/array/dict/", EndPlaylist},
};

Walk& WalkOf(void* context) { return *static_cast<Walk*>(context); }

}  // namespace

void Walk::Attach(xml::XmlParser& parser) {
  parser.startElement = OnStartElement;
  parser.endElement = OnEndElement;
  parser.characters = OnCharacters;
  parser.context = this;
}

void Walk::Finish() {
  playlists.Close();
  for (const HeldPlaylist& held : heldPlaylists) {
    playlists.Open(held.name);
    for (int32_t trackId : held.trackIds) playlists.WriteEntry(tracks.LineOf(trackId));
    playlists.Close();
  }
  heldPlaylists.clear();
}

int OnStartElement(void* context, const char* name) {
  Walk& walk = WalkOf(context);
  walk.path.Push(name);
  for (const ElementRow& row : kStartRows) {
    if (walk.path.Text() == row.path) row.action(walk);
  }
  return 0;
}

int OnEndElement(void* context) {
  Walk& walk = WalkOf(context);
  for (const ElementRow& row : kEndRows) {
    if (walk.path.Text() == row.path) row.action(walk);
  }
  walk.path.Pop();
  return 0;
}

int OnCharacters(void* context, const char* text, size_t length) {
  Walk& walk = WalkOf(context);
  for (const TextRow& row : kTextRows) {
    if (walk.path.Text() == row.path) {
      row.action(walk, {text, length});
      break;
    }
  }
  return 0;
}

}  // namespace walker
