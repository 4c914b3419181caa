#include "walker/walk.h"

#include "text/ascii.h"
#include "walker/integer_value.h"

namespace walker {

namespace {

Walk& WalkOf(void* context) { return *static_cast<Walk*>(context); }

// The element names a plist is made of; anything else is Other.
enum class Element : uint8_t { Other, Plist, Dict, Key, String, Integer, Array, kCount };

// Whether `name` goes on as `rest` and ends there; short enough to unroll.
template <size_t N>
bool EndsAs(const char* name, const char (&rest)[N]) {
  for (size_t at = 0; at < N; ++at) {
    if (name[at] != rest[at]) return false;
  }
  return true;
}

// Runs at every start tag, hence a switch on the first letter before the
// one comparison.
Element ElementOf(const char* name) {
  const auto is = [name](const auto& rest) { return EndsAs(name + 1, rest); };
  switch (name[0]) {
    case 'k': return is("ey") ? Element::Key : Element::Other;
    case 'd': return is("ict") ? Element::Dict : Element::Other;
    case 's': return is("tring") ? Element::String : Element::Other;
    case 'i': return is("nteger") ? Element::Integer : Element::Other;
    case 'a': return is("rray") ? Element::Array : Element::Other;
    case 'p': return is("list") ? Element::Plist : Element::Other;
    default: return Element::Other;
  }
}

constexpr std::string_view kElementNames[] = {"", "plist", "dict", "key", "string", "integer", "array"};
static_assert(std::size(kElementNames) == static_cast<size_t>(Element::kCount));

struct NodeRow {
  Node node;
  Node parent;
  Element element;
  std::string_view path;
  bool (Walk::*wantsText)() const = nullptr;  // null: its text is never needed
  void (Walk::*onText)(std::string_view text) = nullptr;
  void (Walk::*onStart)() = nullptr;
  void (Walk::*onEnd)() = nullptr;
};

}  // namespace

// The single place where elements meet actions, in the order of Node.
struct NodeTable {
  static constexpr NodeRow kNodes[] = {
      {Node::Plist, Node::Document, Element::Plist, "plist/"},
      {Node::Library, Node::Plist, Element::Dict, "plist/dict/"},
      {Node::LibraryKey, Node::Library, Element::Key, "plist/dict/key/", &Walk::Always, &Walk::TakeLibraryKey},
      {Node::LibraryString, Node::Library, Element::String, "plist/dict/string/", &Walk::AfterMusicFolderKey,
       &Walk::TakeMusicFolder},
      {Node::Tracks, Node::Library, Element::Dict, "plist/dict/dict/", nullptr, nullptr, &Walk::StartTracks,
       &Walk::EndTracks},
      {Node::TrackIdKey, Node::Tracks, Element::Key, "plist/dict/dict/key/", &Walk::Always, &Walk::TakeTrackId},
      {Node::Track, Node::Tracks, Element::Dict, "plist/dict/dict/dict/"},
      {Node::TrackKey, Node::Track, Element::Key, "plist/dict/dict/dict/key/", &Walk::Always, &Walk::TakeKey},
      {Node::TrackString, Node::Track, Element::String, "plist/dict/dict/dict/string/", &Walk::AfterLocationKey,
       &Walk::TakeLocation},
      {Node::Playlists, Node::Library, Element::Array, "plist/dict/array/", nullptr, nullptr, &Walk::StartPlaylists},
      {Node::Playlist, Node::Playlists, Element::Dict, "plist/dict/array/dict/", nullptr, nullptr, nullptr,
       &Walk::EndPlaylist},
      {Node::PlaylistKey, Node::Playlist, Element::Key, "plist/dict/array/dict/key/", &Walk::Always, &Walk::TakeKey},
      {Node::PlaylistString, Node::Playlist, Element::String, "plist/dict/array/dict/string/",
       &Walk::AfterNameOrPersistentIdKey, &Walk::TakePlaylistString},
      {Node::Items, Node::Playlist, Element::Array, "plist/dict/array/dict/array/", nullptr, nullptr,
       &Walk::StartPlaylistItems, &Walk::EndPlaylistItems},
      {Node::Item, Node::Items, Element::Dict, "plist/dict/array/dict/array/dict/", nullptr, nullptr,
       &Walk::StartPlaylistItem},
      {Node::ItemKey, Node::Item, Element::Key, "plist/dict/array/dict/array/dict/key/", &Walk::Always, &Walk::TakeKey},
      {Node::ItemInteger, Node::Item, Element::Integer, "plist/dict/array/dict/array/dict/integer/", &Walk::IsEntry,
       &Walk::TakePlaylistEntry},
  };
  static constexpr size_t kMostOpen = Walk::kMostOpen;
};

namespace {

constexpr const NodeRow (&kNodes)[std::size(NodeTable::kNodes)] = NodeTable::kNodes;

constexpr bool RowsAreInNodeOrder() {
  for (size_t at = 0; at < std::size(kNodes); ++at) {
    if (static_cast<size_t>(kNodes[at].node) != at + 1) return false;
  }
  return true;
}
static_assert(RowsAreInNodeOrder(), "kNodes[n - 1] is the row of node n");

// Each row's path, what a reader of the table goes by, is its parent's path
// and its own element: the rows say the same as the tree they make.
constexpr bool PathsFollowTheTree() {
  for (const NodeRow& row : kNodes) {
    const std::string_view parent = row.parent == Node::Document ? std::string_view()
                                                                 : kNodes[static_cast<size_t>(row.parent) - 1].path;
    const std::string_view name = kElementNames[static_cast<size_t>(row.element)];
    if (row.path.size() != parent.size() + name.size() + 1 || row.path.substr(0, parent.size()) != parent ||
        row.path.substr(parent.size(), name.size()) != name || row.path.back() != '/')
      return false;
  }
  return true;
}
static_assert(PathsFollowTheTree(), "a row's path is its parent's path, its element and \"/\"");

constexpr size_t DepthOf(Node node) {
  size_t depth = 0;
  for (; node != Node::Document; node = kNodes[static_cast<size_t>(node) - 1].parent) ++depth;
  return depth;
}

constexpr bool EveryNodeFitsTheOpenList() {
  for (const NodeRow& row : kNodes) {
    if (DepthOf(row.node) >= NodeTable::kMostOpen) return false;
  }
  return true;
}
static_assert(EveryNodeFitsTheOpenList(), "the open list holds the deepest node and the document");

const NodeRow* RowOf(Node node) { return node == Node::Document ? nullptr : &kNodes[static_cast<size_t>(node) - 1]; }

constexpr size_t kNodeCount = std::size(kNodes) + 1;
constexpr size_t kElementCount = static_cast<size_t>(Element::kCount);

// kChildren[parent][element]: the row of the child node, or none; built
// from kNodes, so the table stays the one place of the document's shape.
struct Children {
  const NodeRow* of[kNodeCount][kElementCount] = {};
};

constexpr Children BuildChildren() {
  Children children;
  for (const NodeRow& row : kNodes)
    children.of[static_cast<size_t>(row.parent)][static_cast<size_t>(row.element)] = &row;
  return children;
}

constexpr Children kChildren = BuildChildren();

const NodeRow* ChildOf(Node parent, Element element) {
  return kChildren.of[static_cast<size_t>(parent)][static_cast<size_t>(element)];
}

}  // namespace

// --- The library's own keys --------------------------------------------------

void Walk::TakeLibraryKey(std::string_view text) {
  text = text::UpToNul(text);
  lastKey_ = text == "Music Folder" ? Key::MusicFolder : text == "Playlists" ? Key::Playlists : Key::Other;
}

void Walk::TakeMusicFolder(std::string_view text) {
  if (AfterMusicFolderKey() && moved_) moved_->TakeMusicFolder(text::UpToNul(text));
}

void Walk::StartTracks() {
  if (moved_) moved_->Decide();
}

// --- Keys, tracks and playlists --------------------------------------------

void Walk::TakeKey(std::string_view text) {
  text = text::UpToNul(text);
  if (text == "Location") {
    lastKey_ = Key::Location;
  } else if (text == "Name") {
    lastKey_ = Key::Name;
  } else if (text == "Playlist Persistent ID") {
    lastKey_ = Key::PersistentId;
  } else if (text == "Playlist Items") {
    lastKey_ = Key::PlaylistItems;
  } else if (text == "Track ID") {
    lastKey_ = Key::TrackId;
  } else {
    lastKey_ = Key::Other;
  }
}

void Walk::TakeTrackId(std::string_view text) { currentTrackId_ = IntegerValue(text); }

void Walk::TakeLocation(std::string_view text) {
  if (!AfterLocationKey()) return;
  if (moved_) {
    if (moved_->Hold(currentTrackId_, text)) return StoreReleased();
    moved_->Forget(currentTrackId_);
  }
  StoreLine(currentTrackId_, text);
}

void Walk::StoreLine(int32_t trackId, std::string_view url) {
  tracks_.Store(trackId, m3u::TrackLine(url, cp932_, &charactersReplaced_, shortPathOf_, moved_));
}

void Walk::StoreReleased() {
  for (const library::MovedMedia::HeldTrack& track : moved_->TakeReleased()) StoreLine(track.trackId, track.url);
}

void Walk::EndTracks() {
  tracksRead_ = true;
  if (!moved_) return;
  moved_->EndTracks();
  StoreReleased();
}

void Walk::TakePlaylistString(std::string_view text) {
  if (lastKey_ == Key::Name) {
    TakePlaylistName(text);
  } else if (lastKey_ == Key::PersistentId) {
    persistentId_ = std::string(text::UpToNul(text));
    if (!tracksRead_ && holdingPlaylist_) heldPlaylists_.back().persistentId = persistentId_;
  }
}

// Each name gives one file: a second name in one playlist ends the first's.
void Walk::TakePlaylistName(std::string_view text) {
  if (tracksRead_) {
    OpenNamedPlaylist();
    playlists_.Close();
    namedPlaylist_ = std::string(text);
  } else {
    heldPlaylists_.push_back({std::string(text::UpToNul(text)), persistentId_, {}});
    holdingPlaylist_ = true;
  }
}

void Walk::OpenNamedPlaylist() {
  if (!namedPlaylist_) return;
  playlists_.Open(*namedPlaylist_, persistentId_);
  namedPlaylist_.reset();
}

void Walk::StartPlaylistItems() {
  inPlaylistItems_ = lastKey_ == Key::PlaylistItems;
  if (inPlaylistItems_) OpenNamedPlaylist();
}

// An entry is the integer after the key "Track ID" in a dictionary of the
// playlist's "Playlist Items" array, and nothing else.
void Walk::TakePlaylistEntry(std::string_view text) {
  if (!IsEntry()) return;
  lastKey_ = Key::Other;
  const int32_t trackId = IntegerValue(text);
  if (tracksRead_) {
    playlists_.WriteEntry(tracks_.EntryOf(trackId));
  } else if (holdingPlaylist_) {
    heldPlaylists_.back().trackIds.push_back(trackId);
  }
}

void Walk::EndPlaylist() {
  OpenNamedPlaylist();
  playlists_.Close();
  holdingPlaylist_ = false;
  persistentId_.clear();
}

// --- The walk --------------------------------------------------------------

bool Walk::TextWantedHere() const {
  if (InsideUnfollowed()) return false;
  const NodeRow* row = RowOf(Current());
  return row && row->wantsText && (this->*row->wantsText)();
}

// Asks the parser for text only where an action needs it, since joining
// text nobody reads is a good share of a parse.
void Walk::UpdateTextWanted() {
  const bool wanted = TextWantedHere();
  if (wanted == textWanted_ || !parser_) return;
  textWanted_ = wanted;
  xml::SetTextWanted(*parser_, wanted);
}

void Walk::Attach(xml::XmlParser& target) {
  target.startElement = OnStartElement;
  target.endElement = OnEndElement;
  target.characters = OnCharacters;
  target.context = this;
  parser_ = &target;
  textWanted_ = true;
  UpdateTextWanted();
}

void Walk::Finish(bool parsed) {
  if (!tracksRead_) EndTracks();  // a parse that stopped in the tracks
  OpenNamedPlaylist();
  playlists_.Finish(parsed);
  for (const HeldPlaylist& held : heldPlaylists_) {
    playlists_.Open(held.name, held.persistentId);
    for (int32_t trackId : held.trackIds) playlists_.WriteEntry(tracks_.EntryOf(trackId));
    playlists_.Finish(parsed);
  }
  heldPlaylists_.clear();
}

m3u::PlaylistCounts Walk::Counts() const {
  m3u::PlaylistCounts counts = playlists_.Counts();
  counts.charactersReplaced += charactersReplaced_;
  return counts;
}

int Walk::OnStartElement(void* context, const char* name) {
  Walk& walk = WalkOf(context);
  const NodeRow* row = walk.InsideUnfollowed() ? nullptr : ChildOf(walk.Current(), ElementOf(name));
  if (row) {
    walk.open_[walk.openCount_++] = row->node;
    if (row->onStart) (walk.*row->onStart)();
  } else {
    ++walk.unfollowedDepth_;
  }
  walk.UpdateTextWanted();
  return 0;
}

int Walk::OnEndElement(void* context) {
  Walk& walk = WalkOf(context);
  if (walk.InsideUnfollowed()) {
    --walk.unfollowedDepth_;
  } else if (walk.openCount_ > 1) {
    const NodeRow* row = RowOf(walk.Current());
    if (row->onEnd) (walk.*row->onEnd)();
    --walk.openCount_;
  }
  // The element around may be one whose text goes on after this child.
  walk.UpdateTextWanted();
  return 0;
}

int Walk::OnCharacters(void* context, const char* text, size_t length) {
  Walk& walk = WalkOf(context);
  if (walk.InsideUnfollowed()) return 0;
  const NodeRow* row = RowOf(walk.Current());
  if (row && row->onText) (walk.*row->onText)({text, length});
  return 0;
}

}  // namespace walker
