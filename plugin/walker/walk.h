// One walk over one library: the parser's handlers keep the element path and
// act on text found at the few paths listed in the dispatch table. Everything
// a walk knows lives in its Walk object, so each import starts clean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "walker/element_path.h"
#include "walker/playlist_writer.h"
#include "walker/track_table.h"
#include "xml/xml_parser.h"

namespace walker {

struct Walk {
  Walk(std::string libraryFolder, platform::OutputFiles& files, const text::Cp932Table& cp932)
      : playlists(std::move(libraryFolder), files, cp932) {}

  // Makes `parser` call this walk's handlers.
  void Attach(xml::XmlParser& parser);

  // Closes a playlist left open by a parse that stopped part-way, keeping
  // the entries read so far.
  void Finish() { playlists.Close(); }

  ElementPath path;
  TrackTable tracks;
  int32_t currentTrackId = 0;
  std::string lastKey;  // of a track or playlist dictionary
  PlaylistWriter playlists;
};

// The handlers; `walk` is the Walk.
int OnStartElement(void* walk, const char* name);
int OnEndElement(void* walk);
int OnCharacters(void* walk, const char* text, size_t length);

}  // namespace walker
