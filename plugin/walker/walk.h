// One walk over one library: the parser's handlers keep the element path and
// act on text found at the few paths listed in the dispatch table. Everything
// a walk knows lives in its Walk object, so each import starts clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "walker/element_path.h"
#include "walker/playlist_writer.h"
#include "walker/track_table.h"
#include "xml/xml_parser.h"

namespace walker {

// A playlist met before the track section ended: its entries are kept as
// track IDs, 4 bytes each, and it is written when the document ends.
struct HeldPlaylist {
  std::string name;
  std::vector<int32_t> trackIds;
};

struct Walk {
  Walk(std::string libraryFolder, platform::OutputFiles& files, const text::Cp932Table& cp932)
      : cp932(cp932), playlists(std::move(libraryFolder), files, cp932) {}

  // Makes `parser` call this walk's handlers.
  void Attach(xml::XmlParser& parser);

  // At the end of the parse: closes a playlist left open by a parse that
  // stopped part-way, keeping the entries read so far, and writes the
  // playlists held back for the tracks.
  void Finish();

  const text::Cp932Table& cp932;
  ElementPath path;
  TrackTable tracks;
  int32_t currentTrackId = 0;
  std::string lastKey;           // of a track, playlist or playlist item dictionary
  bool tracksRead = false;       // the track section has ended
  bool inPlaylistItems = false;  // inside the array after a playlist's "Playlist Items" key
  std::vector<HeldPlaylist> heldPlaylists;
  bool holdingPlaylist = false;  // the last held playlist is the one being read
  size_t charactersReplaced = 0;  // in the tracks' lines; the names' are the writer's
  PlaylistWriter playlists;
};

// The handlers; `walk` is the Walk.
int OnStartElement(void* walk, const char* name);
int OnEndElement(void* walk);
int OnCharacters(void* walk, const char* text, size_t length);

}  // namespace walker
