// One walk over one library. The handlers follow the few elements of a plist
// that matter as a small state machine (one table of nodes, each an element
// at its place in the document) and act on the text of some of them.
// Everything a walk knows lives in its Walk object, so each import starts
// clean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "walker/location.h"
#include "walker/playlist_writer.h"
#include "walker/track_table.h"
#include "xml/xml_parser.h"

namespace walker {

// The elements the walk follows, each named by its path in the document.
enum class Node : uint8_t {
  Document,        // before the root
  Plist,           // plist/
  Library,         // plist/dict/
  Tracks,          // plist/dict/dict/
  TrackIdKey,      // plist/dict/dict/key/
  Track,           // plist/dict/dict/dict/
  TrackKey,        // plist/dict/dict/dict/key/
  TrackString,     // plist/dict/dict/dict/string/
  Playlists,       // plist/dict/array/
  Playlist,        // plist/dict/array/dict/
  PlaylistKey,     // plist/dict/array/dict/key/
  PlaylistString,  // plist/dict/array/dict/string/
  Items,           // plist/dict/array/dict/array/
  Item,            // plist/dict/array/dict/array/dict/
  ItemKey,         // plist/dict/array/dict/array/dict/key/
  ItemInteger,     // plist/dict/array/dict/array/dict/integer/
};

// A playlist met before the track section ended: its entries are kept as
// track IDs, 4 bytes each, and it is written when the document ends.
struct HeldPlaylist {
  std::string name;
  std::vector<int32_t> trackIds;
};

struct Walk {
  // Tracks' lines get short names only from `shortPathOf`, when given.
  Walk(std::string libraryFolder, platform::OutputFiles& files, const text::Cp932Table& cp932,
       ShortPathSource shortPathOf = {})
      : cp932(cp932), shortPathOf(std::move(shortPathOf)), playlists(std::move(libraryFolder), files, cp932) {}

  // Makes `parser` call this walk's handlers.
  void Attach(xml::XmlParser& parser);

  // At the end of the parse: ends a playlist left open by a parse that
  // stopped part-way (`parsed` false), keeping the entries read so far, and
  // writes the playlists held back for the tracks. After a failed parse
  // neither replaces an earlier file of its name (PlaylistWriter::Finish).
  void Finish(bool parsed);

  // Where the walk is: the followed elements open, outermost first, and how
  // deep it is inside an element no node stands for.
  Node Current() const { return open[openCount - 1]; }
  bool InsideUnfollowed() const { return unfollowedDepth > 0; }

  const text::Cp932Table& cp932;
  const ShortPathSource shortPathOf;
  xml::XmlParser* parser = nullptr;
  std::array<Node, 8> open{Node::Document};  // deeper than any node of the table
  size_t openCount = 1;
  size_t unfollowedDepth = 0;
  bool textWanted = true;  // as the parser starts

  // The last key of a track, playlist or playlist item dictionary, as far
  // as the walk cares.
  enum class Key : uint8_t { Other, Location, Name, PlaylistItems, TrackId };

  TrackTable tracks;
  int32_t currentTrackId = 0;
  Key lastKey = Key::Other;
  bool tracksRead = false;       // the track section has ended
  bool inPlaylistItems = false;  // inside the array after a playlist's "Playlist Items" key
  std::vector<HeldPlaylist> heldPlaylists;
  bool holdingPlaylist = false;   // the last held playlist is the one being read
  size_t charactersReplaced = 0;  // in the tracks' lines; the names' are the writer's
  PlaylistWriter playlists;
};

// The handlers; `walk` is the Walk.
int OnStartElement(void* walk, const char* name);
int OnEndElement(void* walk);
int OnCharacters(void* walk, const char* text, size_t length);

}  // namespace walker
