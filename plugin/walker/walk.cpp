#include "walker/walk.h"

#include <limits>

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
  // N counts the literal's closing NUL, so the end of the name is compared too: "keys" fails
  // against "ey" where 's' meets the NUL. A shorter name fails at its own NUL, so nothing past it
  // is read.
  for (size_t at = 0; at < N; ++at) {
    if (name[at] != rest[at]) return false;
  }
  return true;
}

// Runs at every start tag, hence a switch on the first letter before the
// one comparison.
Element ElementOf(const char* name) {
  const auto is = [name](const auto& rest) { return EndsAs(name + 1, rest); };
  // An empty name has its NUL here and takes the default branch, so name + 1 is not read.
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

// Indexed by Element, so the order must be that of the enum; Other has no name.
constexpr std::string_view kElementNames[] = {"", "plist", "dict", "key", "string", "integer", "array"};
static_assert(std::size(kElementNames) == static_cast<size_t>(Element::kCount));

// One followed element. wantsText only steers what the parser is asked for: onText is called
// without consulting it, so an action that depends on the last key tests that key again itself.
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
      {Node::TrackIdKey, Node::Tracks, Element::Key, "plist/dict/dict/key/", &Walk::Always, &Walk::TakeTrackId,
       &Walk::StartTrackIdKey},
      {Node::Track, Node::Tracks, Element::Dict, "plist/dict/dict/dict/"},
      {Node::TrackKey, Node::Track, Element::Key, "plist/dict/dict/dict/key/", &Walk::Always, &Walk::TakeKey},
      {Node::TrackString, Node::Track, Element::String, "plist/dict/dict/dict/string/", &Walk::AfterKey<Walk::Key::Location>,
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

  // The key names the key actions tell apart; every other key is Other.
  struct NamedKey {
    std::string_view text;
    Walk::Key key;
  };
  static constexpr NamedKey kLibraryKeys[] = {
      {"Music Folder", Walk::Key::MusicFolder}, {"Tracks", Walk::Key::Tracks}, {"Playlists", Walk::Key::Playlists}};
  static constexpr NamedKey kDictionaryKeys[] = {{"Location", Walk::Key::Location},
                                                 {"Name", Walk::Key::Name},
                                                 {"Playlist Persistent ID", Walk::Key::PersistentId},
                                                 {"Playlist Items", Walk::Key::PlaylistItems},
                                                 {"Track ID", Walk::Key::TrackId}};

  // What each key node reads of its text: all of it (the text is a value),
  // or only which of some names it is. In the pre-filter's place, the pairs
  // of those names after which a value node there wants its text stay; the
  // pairs of every other key may go.
  struct KeyReading {
    Node node;
    bool readsEveryKey;
    const NamedKey* names;
    size_t nameCount;
  };
  static constexpr KeyReading kKeyReadings[] = {
      {Node::LibraryKey, false, kLibraryKeys, std::size(kLibraryKeys)},
      {Node::TrackIdKey, true, nullptr, 0},
      {Node::TrackKey, false, kDictionaryKeys, std::size(kDictionaryKeys)},
      {Node::PlaylistKey, false, kDictionaryKeys, std::size(kDictionaryKeys)},
      {Node::ItemKey, false, kDictionaryKeys, std::size(kDictionaryKeys)},
  };

  // The dictionary whose unread pairs the pre-filter drops: a track's.
  static constexpr Node kPrefilterPlace = Node::Track;

  // What makes an array a playlist's items (StartPlaylistItems) and an
  // item's integer its entry (IsEntry): the key before each.
  static constexpr Walk::Key kItemsArrayKey = Walk::Key::PlaylistItems;
  static constexpr Walk::Key kEntryKey = Walk::Key::TrackId;
  static std::string_view DictionaryKeyText(Walk::Key key) {
    for (const NamedKey& named : kDictionaryKeys) {
      if (named.key == key) return named.text;
    }
    return {};
  }

  using TextPredicate = bool (Walk::*)() const;

  // Whether a row's text is wanted after `key` and only then.
  static constexpr bool WantsTextAfter(TextPredicate predicate, Walk::Key key) {
    switch (key) {
      case Walk::Key::Other: return false;
      case Walk::Key::Location: return predicate == &Walk::AfterKey<Walk::Key::Location>;
      case Walk::Key::Name: return predicate == &Walk::AfterKey<Walk::Key::Name>;
      case Walk::Key::PersistentId: return predicate == &Walk::AfterKey<Walk::Key::PersistentId>;
      case Walk::Key::PlaylistItems: return predicate == &Walk::AfterKey<Walk::Key::PlaylistItems>;
      case Walk::Key::TrackId: return predicate == &Walk::AfterKey<Walk::Key::TrackId>;
      case Walk::Key::MusicFolder: return predicate == &Walk::AfterKey<Walk::Key::MusicFolder>;
      case Walk::Key::Tracks: return predicate == &Walk::AfterKey<Walk::Key::Tracks>;
      case Walk::Key::Playlists: return predicate == &Walk::AfterKey<Walk::Key::Playlists>;
    }
    return false;
  }

  template <size_t N>
  static Walk::Key KeyNamed(std::string_view text, const NamedKey (&names)[N]) {
    for (const NamedKey& named : names) {
      if (named.text == text) return named.key;
    }
    return Walk::Key::Other;
  }
};

namespace {

constexpr const NodeRow (&kNodes)[std::size(NodeTable::kNodes)] = NodeTable::kNodes;

constexpr bool RowsAreInNodeOrder() {
  for (size_t at = 0; at < std::size(kNodes); ++at) {
    // Document is node 0 and has no row, hence the shift by one here and in every look-up by node.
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
    // For LibraryKey, the parent's "plist/dict/" (11) plus "key" (3) plus "/" must give the 15
    // characters of "plist/dict/key/".
    if (row.path.size() != parent.size() + name.size() + 1 || row.path.substr(0, parent.size()) != parent ||
        row.path.substr(parent.size(), name.size()) != name || row.path.back() != '/')
      return false;
  }
  return true;
}
static_assert(PathsFollowTheTree(), "a row's path is its parent's path, its element and \"/\"");

// Counts the steps up to the document: Plist is at 1 and ItemKey, the last of seven nested
// elements, at 7.
constexpr size_t DepthOf(Node node) {
  size_t depth = 0;
  for (; node != Node::Document; node = kNodes[static_cast<size_t>(node) - 1].parent) ++depth;
  return depth;
}

constexpr bool EveryNodeFitsTheOpenList() {
  for (const NodeRow& row : kNodes) {
    // The document takes one place of the open list, so a node at depth 7 fills the eighth and
    // last. OnStartElement pushes without a bounds test and relies on this check; a deeper row
    // needs a larger kMostOpen.
    if (DepthOf(row.node) >= NodeTable::kMostOpen) return false;
  }
  return true;
}
static_assert(EveryNodeFitsTheOpenList(), "the open list holds the deepest node and the document");

// Null for the document, so callers that can be outside the root element must test the result.
const NodeRow* RowOf(Node node) { return node == Node::Document ? nullptr : &kNodes[static_cast<size_t>(node) - 1]; }

constexpr size_t kNodeCount = std::size(kNodes) + 1;
constexpr size_t kElementCount = static_cast<size_t>(Element::kCount);

// kChildren[parent][element]: the row of the child node, or none; built
// from kNodes, so the table stays the one place of the document's shape.
struct Children {
  // Null where the parent has no such child. No row uses Element::Other, so its column stays null
  // and unknown names are left unfollowed.
  const NodeRow* of[kNodeCount][kElementCount] = {};
};

// Two rows with the same parent and element would share one cell and the later would win, so each
// pair may appear only once in kNodes.
constexpr Children BuildChildren() {
  Children children;
  for (const NodeRow& row : kNodes)
    children.of[static_cast<size_t>(row.parent)][static_cast<size_t>(row.element)] = &row;
  return children;
}

constexpr Children kChildren = BuildChildren();

constexpr const NodeRow* ChildOf(Node parent, Element element) {
  return kChildren.of[static_cast<size_t>(parent)][static_cast<size_t>(element)];
}

// --- What the pre-filter may drop ------------------------------------------

using KeyReading = NodeTable::KeyReading;
using NamedKey = NodeTable::NamedKey;

constexpr const KeyReading* ReadingOf(Node node) {
  for (const KeyReading& reading : NodeTable::kKeyReadings) {
    if (reading.node == node) return &reading;
  }
  return nullptr;
}

constexpr size_t CountReadings(Node node) {
  size_t count = 0;
  for (const KeyReading& reading : NodeTable::kKeyReadings) count += reading.node == node ? 1 : 0;
  return count;
}

// Every key node says what it reads, once, and only key nodes do: a key node
// added later cannot be left out of what the pre-filter keeps.
constexpr bool EveryKeyNodeSaysWhatItReads() {
  for (const NodeRow& row : kNodes) {
    if (CountReadings(row.node) != (row.element == Element::Key ? 1 : 0)) return false;
  }
  return true;
}
static_assert(EveryKeyNodeSaysWhatItReads(), "each key row has one entry in kKeyReadings, and no other row has one");

constexpr bool HasChildren(Node node) {
  for (const NodeRow& row : kNodes) {
    if (row.parent == node) return true;
  }
  return false;
}

// Whether a value row of the place wants its text after the key `named`.
constexpr bool ValueWantsTextAfter(const NamedKey& named) {
  for (const NodeRow& row : kNodes) {
    if (row.parent == NodeTable::kPrefilterPlace && row.element != Element::Key &&
        NodeTable::WantsTextAfter(row.wantsText, named.key))
      return true;
  }
  return false;
}

// In the place, a dropped pair may change nothing but the last key, which
// the start of the key after it sets anew (OnStartElement, whatever text
// that key has, none included): every node there is a key, read by names, or
// a string whose text is wanted after one named key only (AfterKey; a
// string row without a predicate fails this check too, which the
// sanitizers' build cannot ask of a member pointer at compile time), and
// none has an action at its start or end or a node inside it. Then what a
// pair's key means to the walk until the next key is only whether its value
// is that string's text: the pairs of every other key may go.
constexpr bool PlaceReadsOnlyNamedKeysAndStrings() {
  constexpr Node place = NodeTable::kPrefilterPlace;
  const NodeRow* key = ChildOf(place, Element::Key);
  if (key == nullptr || ReadingOf(key->node)->readsEveryKey) return false;
  const KeyReading& reading = *ReadingOf(key->node);
  for (const NodeRow& row : kNodes) {
    if (row.parent != place || row.element == Element::Key) continue;
    if (row.element != Element::String || row.onStart || row.onEnd || HasChildren(row.node)) return false;
    bool afterANamedKey = false;
    for (size_t at = 0; at < reading.nameCount; ++at)
      afterANamedKey = afterANamedKey || NodeTable::WantsTextAfter(row.wantsText, reading.names[at].key);
    if (!afterANamedKey) return false;
  }
  return true;
}
static_assert(PlaceReadsOnlyNamedKeysAndStrings(), "the pre-filter's place holds only keys read by name and strings");

// The filter compares names as written: only text it cannot misread.
constexpr bool IsPlainKeyName(std::string_view name) {
  for (const char c : name) {
    if (c < 0x21 && c != ' ') return false;
    if (c > 0x7E || c == '<' || c == '&' || c == '>') return false;
  }
  return !name.empty();
}

constexpr bool KeptKeysArePlain() {
  for (const KeyReading& reading : NodeTable::kKeyReadings) {
    for (size_t at = 0; at < reading.nameCount; ++at) {
      if (!IsPlainKeyName(reading.names[at].text)) return false;
    }
  }
  return true;
}
static_assert(KeptKeysArePlain(), "key names are printable ASCII without '<', '&' or '>'");

}  // namespace

const xml::PrefilterPlan& PrefilterPlanOfTheWalk() {
  static const xml::PrefilterPlan plan = [] {
    xml::PrefilterPlan built;
    constexpr Node place = NodeTable::kPrefilterPlace;
    std::string_view path = RowOf(place)->path;
    for (size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1))
      built.path.emplace_back(path.substr(0, slash));
    const KeyReading* reading = ReadingOf(ChildOf(place, Element::Key)->node);
    for (size_t at = 0; at < reading->nameCount; ++at) {
      if (ValueWantsTextAfter(reading->names[at])) built.keptKeys.emplace_back(reading->names[at].text);
    }
    return built;
  }();
  return plan;
}

const xml::ItemRunPlan& ItemRunPlanOfTheWalk() {
  static const xml::ItemRunPlan plan = [] {
    xml::ItemRunPlan built;
    std::string_view path = RowOf(Node::Items)->path;
    for (size_t slash; (slash = path.find('/')) != std::string_view::npos; path.remove_prefix(slash + 1))
      built.arrayPath.emplace_back(path.substr(0, slash));
    built.arrayKey = NodeTable::DictionaryKeyText(NodeTable::kItemsArrayKey);
    built.itemKey = NodeTable::DictionaryKeyText(NodeTable::kEntryKey);
    return built;
  }();
  return plan;
}

// --- The library's own keys --------------------------------------------------

void Walk::TakeLibraryKey(std::string_view text) {
  lastKey_ = NodeTable::KeyNamed(text::UpToNul(text), NodeTable::kLibraryKeys);
}

void Walk::TakeMusicFolder(std::string_view text) {
  if (AfterMusicFolderKey() && moved_) moved_->TakeMusicFolder(text::UpToNul(text));
}

void Walk::StartTracks() {
  if (lastKey_ != Key::Tracks) return PassOver();
  if (moved_) moved_->Decide();
}

void Walk::StartPlaylists() {
  if (lastKey_ != Key::Playlists) return PassOver();
  playlistsMet_ = true;
}

void Walk::PassOver() {
  --openCount_;
  ++unfollowedDepth_;
}

// --- Keys, tracks and playlists --------------------------------------------

// A track's key that gives no text is read as "" (see OnStartElement).
void Walk::StartTrackIdKey() { currentTrackId_ = IntegerValue({}); }

void Walk::TakeKey(std::string_view text) {
  lastKey_ = NodeTable::KeyNamed(text::UpToNul(text), NodeTable::kDictionaryKeys);
}

// The key in front of each track's dictionary is its ID; it stays current for the Location read
// inside that dictionary.
void Walk::TakeTrackId(std::string_view text) { currentTrackId_ = IntegerValue(text); }

void Walk::TakeLocation(std::string_view text) {
  if (!AfterKey<Key::Location>()) return;
  if (moved_) {
    if (moved_->Hold(currentTrackId_, text)) return StoreReleased();
    moved_->Forget(currentTrackId_);
  }
  StoreLine(currentTrackId_, text);
}

void Walk::StoreLine(int32_t trackId, std::string_view url) {
  const library::TrackPath path = library::TrackPathNow(url, moved_);
  tracks_.Store(trackId, m3u::TrackLine(path.text, path.isUrl, cp932_, &charactersReplaced_, files_));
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

// The persistent ID may come before or after the name. A held playlist copies the ID known when
// its name is read, and is updated here when the ID follows.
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
    // A name still waiting gets its file even though no items followed it, and that file is closed
    // before the new name is kept. The new name waits too, so that a persistent ID after it can
    // still be used.
    OpenNamedPlaylist();
    playlists_.Close();
    namedPlaylist_ = std::string(text);
  } else {
    heldPlaylists_.push_back({std::string(text::UpToNul(text)), persistentId_, {}});
    holdingPlaylist_ = true;
  }
}

// Called wherever a waiting name can wait no longer: at the items, at another name, at the
// playlist's end and in Finish. The reset makes every later call do nothing, so one name opens one
// file.
void Walk::OpenNamedPlaylist() {
  if (!namedPlaylist_) return;
  playlists_.Open(*namedPlaylist_, persistentId_);
  namedPlaylist_.reset();
}

void Walk::StartPlaylistItems() {
  // An array after another key leaves the flag false, so its integers are not entries. The file
  // must be open before the first entry arrives.
  inPlaylistItems_ = lastKey_ == Key::PlaylistItems;
  if (inPlaylistItems_) OpenNamedPlaylist();
}

// An entry is the integer after the key "Track ID" in a dictionary of the
// playlist's "Playlist Items" array, and nothing else.
void Walk::TakePlaylistEntry(std::string_view text) {
  if (IsEntry()) TakeEntry(IntegerValue(text));
}

void Walk::TakeEntry(int32_t trackId) {
  if (!IsEntry()) return;
  lastKey_ = Key::Other;
  if (tracksRead_) {
    playlists_.WriteEntry(tracks_.EntryOf(trackId));
  } else if (holdingPlaylist_) {
    heldPlaylists_.back().trackIds.push_back(trackId);
  }
}

void Walk::TakeHandedItem(int32_t trackId) {
  StartPlaylistItem();
  lastKey_ = Key::TrackId;
  TakeEntry(trackId);
}

void Walk::TakeItemsHandedBeforeThisEvent() {
  if (handedItems_ && !handedItems_->Empty()) TakeHandedItemsUpTo(xml::CurrentByteOffset(*parser_));
}

void Walk::TakeHandedItemsUpTo(int64_t offset) {
  if (offset < 0) return;  // no event the engine can place
  while (handedItems_->NextIsAtOrBefore(static_cast<uint64_t>(offset))) TakeHandedItem(handedItems_->Take());
}

// A playlist with a name but no items gets its file here. Clearing the persistent ID keeps the
// next playlist from inheriting it; a held playlist is only marked as ended and stays in the list.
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
  // The parser is told only of changes, so textWanted_ must match its own state.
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
  // Starts from the parser's initial state; the update then switches text off, since the document
  // itself wants none.
  textWanted_ = true;
  UpdateTextWanted();
}

void Walk::Finish(bool parsed) {
  // After a failed parse, only the items before where it failed were read.
  if (handedItems_ && !handedItems_->Empty()) {
    const int64_t failedAt = parser_ ? xml::CurrentByteOffset(*parser_) : -1;
    TakeHandedItemsUpTo(parsed ? std::numeric_limits<int64_t>::max() : failedAt);
  }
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
  walk.TakeItemsHandedBeforeThisEvent();
  const NodeRow* row = walk.InsideUnfollowed() ? nullptr : ChildOf(walk.Current(), ElementOf(name));
  if (row) {
    walk.open_[walk.openCount_++] = row->node;
    // Every key begins as the key named "", which no action wants: one that
    // gives no text (empty, or only an entity the parser skips) is still a
    // key, and the value after it is its own, never the key's before it.
    if (row->element == Element::Key) walk.lastKey_ = Key::Other;
    if (row->onStart) (walk.*row->onStart)();
  } else {
    ++walk.unfollowedDepth_;
  }
  walk.UpdateTextWanted();
  return 0;
}

int Walk::OnEndElement(void* context) {
  Walk& walk = WalkOf(context);
  walk.TakeItemsHandedBeforeThisEvent();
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
  walk.TakeItemsHandedBeforeThisEvent();
  if (walk.InsideUnfollowed()) return 0;
  const NodeRow* row = RowOf(walk.Current());
  if (row && row->onText) (walk.*row->onText)({text, length});
  return 0;
}

}  // namespace walker
