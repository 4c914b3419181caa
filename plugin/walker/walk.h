// One walk over one library. The handlers follow the few elements of a plist
// that matter as a small state machine (one table of nodes, each an element
// at its place in the document) and act on the text of some of them.
// Everything a walk knows lives in its Walk object, so each import starts
// clean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/moved_media.h"
#include "m3u/playlist_writer.h"
#include "m3u/track_line.h"
#include "text/cp932.h"
#include "walker/track_table.h"
#include "xml/pair_prefilter.h"
#include "xml/xml_parser.h"

namespace walker {

// The elements the walk follows; walk.cpp's table gives each its place.
enum class Node : uint8_t {
  Document,
  Plist,
  Library,
  LibraryKey,
  LibraryString,
  Tracks,
  TrackIdKey,
  Track,
  TrackKey,
  TrackString,
  Playlists,
  Playlist,
  PlaylistKey,
  PlaylistString,
  Items,
  Item,
  ItemKey,
  ItemInteger,
};

// What the input's pre-filter may drop before the walk's parser: the pairs
// of a track dictionary but those whose value a node of the walk reads
// (Location), derived from the walk's node table.
const xml::PrefilterPlan& PrefilterPlanOfTheWalk();
// Where the pre-filter may take plain playlist items out and hand them on
// (xml/item_run_filter.h): the items array after its key, each item's one
// key Track ID, from the walk's node table.
const xml::ItemRunPlan& ItemRunPlanOfTheWalk();

class Walk {
 public:
  // Playlists are written into `playlists`; tracks' lines get short names
  // from `files`, when given, and the new place of a moved library's tracks
  // from `moved`, when given, which is told the library's media folder.
  Walk(m3u::PlaylistWriter& playlists, const text::Cp932Table& cp932, const m3u::TrackFiles* files,
       library::MovedMedia* moved = nullptr)
      : cp932_(cp932), files_(files), moved_(moved), playlists_(playlists) {}
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Makes `parser` call this walk's handlers.
  void Attach(xml::XmlParser& parser);
  // The items the parser's input took out, which the walk takes in at the
  // parser's next event after each, as the item's own events would have.
  void TakeItemsFrom(xml::HandedItems* items) { handedItems_ = items; }

  // At the end of the parse: ends a playlist left open by a parse that
  // stopped part-way (`parsed` false), keeping the entries read so far, and
  // writes the playlists held back for the tracks. After a failed parse
  // neither replaces an earlier file of its name (PlaylistWriter::Finish).
  void Finish(bool parsed);

  // Whether the parse met the library's "Playlists" array. A library without
  // one is reset or damaged (iTunes always keeps its own "Library"
  // playlist), not one whose every playlist was deleted.
  bool MetPlaylists() const { return playlistsMet_; }

  // The playlists written, and every character code page 932 lacked.
  m3u::PlaylistCounts Counts() const;

 private:
  friend struct NodeTable;  // walk.cpp: the elements and their actions

  // A playlist met before the track section ended: its entries are kept as
  // track IDs, 4 bytes each, and it is written when the document ends.
  struct HeldPlaylist {
    std::string name;
    std::string persistentId;
    std::vector<int32_t> trackIds;
  };

  // The last key of the library, a track, a playlist or a playlist item
  // dictionary, as far as the walk cares.
  enum class Key : uint8_t {
    Other,
    Location,
    Name,
    PersistentId,
    PlaylistItems,
    TrackId,
    MusicFolder,
    Tracks,
    Playlists
  };

  static int OnStartElement(void* walk, const char* name);
  static int OnEndElement(void* walk);
  static int OnCharacters(void* walk, const char* text, size_t length);

  // Where the walk is: the followed elements open, outermost first, and how
  // deep it is inside an element no node stands for.
  Node Current() const { return open_[openCount_ - 1]; }
  bool InsideUnfollowed() const { return unfollowedDepth_ > 0; }
  bool TextWantedHere() const;
  // From an action at the start of a followed element: the element is passed
  // over instead, as one no node stands for.
  void PassOver();
  void UpdateTextWanted();

  // The actions of the node table.
  bool Always() const { return true; }
  // Text wanted after one key and no other: what the pre-filter can see of
  // a predicate (walk.cpp), so that it keeps that key's pairs.
  template <Key key>
  bool AfterKey() const {
    return lastKey_ == key;
  }
  bool AfterNameOrPersistentIdKey() const { return lastKey_ == Key::Name || lastKey_ == Key::PersistentId; }
  bool IsEntry() const { return inPlaylistItems_ && lastKey_ == Key::TrackId; }
  // The media folder decides where it comes before the tracks, as it does in
  // iTunes' usual order and in a library whose keys are sorted; one after
  // them is compared with the one read from the end of the file.
  bool AfterMusicFolderKey() const { return lastKey_ == Key::MusicFolder; }
  void TakeLibraryKey(std::string_view text);
  void TakeMusicFolder(std::string_view text);
  // The library's dictionary and array are its tracks and its playlists only
  // after the keys that name them; any other is passed over whole.
  void StartTracks();
  void StartTrackIdKey();
  void TakeKey(std::string_view text);
  void TakeTrackId(std::string_view text);
  void TakeLocation(std::string_view text);
  void StoreLine(int32_t trackId, std::string_view url);
  // Stores the tracks the moved media folder held and has now decided on.
  void StoreReleased();
  void EndTracks();
  void StartPlaylists();
  void TakePlaylistString(std::string_view text);
  void TakePlaylistName(std::string_view text);
  void StartPlaylistItems();
  void EndPlaylistItems() { inPlaylistItems_ = false; }
  // A key of one item dictionary never stands for the next one's value.
  void StartPlaylistItem() { lastKey_ = Key::Other; }
  void TakePlaylistEntry(std::string_view text);
  void TakeEntry(int32_t trackId);
  // What a plain item's events do: its dictionary opens, its key is Track
  // ID and its integer `trackId`.
  void TakeHandedItem(int32_t trackId);
  // The handed items at or before `offset` in the parser's input; none for
  // a negative one.
  void TakeHandedItemsUpTo(int64_t offset);
  // Those before the parser's event now handled, which they came before.
  void TakeItemsHandedBeforeThisEvent();
  void EndPlaylist();
  // The playlist whose name was read gets its file, now that its persistent
  // ID, which iTunes writes before the items, is known too.
  void OpenNamedPlaylist();

  const text::Cp932Table& cp932_;
  const m3u::TrackFiles* const files_;
  library::MovedMedia* const moved_;
  xml::XmlParser* parser_ = nullptr;
  xml::HandedItems* handedItems_ = nullptr;
  static constexpr size_t kMostOpen = 8;  // deeper than any node of the table
  std::array<Node, kMostOpen> open_{Node::Document};
  size_t openCount_ = 1;
  size_t unfollowedDepth_ = 0;
  bool textWanted_ = true;  // as the parser starts

  TrackTable tracks_;
  int32_t currentTrackId_ = 0;
  Key lastKey_ = Key::Other;
  bool tracksRead_ = false;                   // the track section has ended
  bool playlistsMet_ = false;                 // the playlists array has begun
  bool inPlaylistItems_ = false;              // inside the array after a playlist's "Playlist Items" key
  std::optional<std::string> namedPlaylist_;  // a name read, its file not yet chosen
  std::string persistentId_;                  // of the playlist being read
  std::vector<HeldPlaylist> heldPlaylists_;
  bool holdingPlaylist_ = false;   // the last held playlist is the one being read
  size_t charactersReplaced_ = 0;  // in the tracks' lines; the names' are the writer's
  m3u::PlaylistWriter& playlists_;
};

}  // namespace walker
