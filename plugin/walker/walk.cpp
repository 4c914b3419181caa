#include "walker/walk.h"

#include <cstring>

#include "text/utf8.h"
#include "walker/integer_value.h"
#include "walker/location.h"

namespace walker {

namespace {

// --- Keys ------------------------------------------------------------------

Walk::Key KeyOf(std::string_view text) {
  text = text::UpToNul(text);
  if (text == "Location") return Walk::Key::Location;
  if (text == "Name") return Walk::Key::Name;
  if (text == "Playlist Items") return Walk::Key::PlaylistItems;
  if (text == "Track ID") return Walk::Key::TrackId;
  return Walk::Key::Other;
}

void TakeKey(Walk& walk, std::string_view text) { walk.lastKey = KeyOf(text); }

bool Always(const Walk&) { return true; }

// --- Tracks ----------------------------------------------------------------

void TakeTrackId(Walk& walk, std::string_view text) { walk.currentTrackId = IntegerValue(text); }

bool AfterLocationKey(const Walk& walk) { return walk.lastKey == Walk::Key::Location; }

void TakeLocation(Walk& walk, std::string_view text) {
  if (!AfterLocationKey(walk)) return;
  walk.tracks.Store(walk.currentTrackId, TrackLine(text, walk.cp932, &walk.charactersReplaced, walk.shortPathOf));
}

void EndTracks(Walk& walk) { walk.tracksRead = true; }

// --- Playlists -------------------------------------------------------------

bool AfterNameKey(const Walk& walk) { return walk.lastKey == Walk::Key::Name; }

void TakePlaylistName(Walk& walk, std::string_view text) {
  if (!AfterNameKey(walk)) return;
  if (walk.tracksRead) {
    walk.playlists.Open(text);
  } else {
    walk.heldPlaylists.push_back({std::string(text::UpToNul(text)), {}});
    walk.holdingPlaylist = true;
  }
}

void StartPlaylistItems(Walk& walk) { walk.inPlaylistItems = walk.lastKey == Walk::Key::PlaylistItems; }

void EndPlaylistItems(Walk& walk) { walk.inPlaylistItems = false; }

// A key of one item dictionary never stands for the next one's value.
void StartPlaylistItem(Walk& walk) { walk.lastKey = Walk::Key::Other; }

// An entry is the integer after the key "Track ID" in a dictionary of the
// playlist's "Playlist Items" array, and nothing else.
bool IsEntry(const Walk& walk) { return walk.inPlaylistItems && walk.lastKey == Walk::Key::TrackId; }

void TakePlaylistEntry(Walk& walk, std::string_view text) {
  if (!IsEntry(walk)) return;
  walk.lastKey = Walk::Key::Other;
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

struct NodeRow {
  Node node;
  Node parent;
  Element element;
  std::string_view path;
  bool (*wantsText)(const Walk& walk) = nullptr;  // null: its text is never needed
  void (*onText)(Walk& walk, std::string_view text) = nullptr;
  void (*onStart)(Walk& walk) = nullptr;
  void (*onEnd)(Walk& walk) = nullptr;
};

// The single place where elements meet actions, in the order of Node.
constexpr NodeRow kNodes[] = {
    {Node::Plist, Node::Document, Element::Plist, "plist/"},
    {Node::Library, Node::Plist, Element::Dict, "plist/dict/"},
    {Node::Tracks, Node::Library, Element::Dict, "plist/dict/dict/", nullptr, nullptr, nullptr, EndTracks},
    {Node::TrackIdKey, Node::Tracks, Element::Key, "plist/dict/dict/key/", Always, TakeTrackId},
    {Node::Track, Node::Tracks, Element::Dict, "plist/dict/dict/dict/"},
    {Node::TrackKey, Node::Track, Element::Key, "plist/dict/dict/dict/key/", Always, TakeKey},
    {Node::TrackString, Node::Track, Element::String, "plist/dict/dict/dict/string/", AfterLocationKey, TakeLocation},
    {Node::Playlists, Node::Library, Element::Array, "plist/dict/array/"},
    {Node::Playlist, Node::Playlists, Element::Dict, "plist/dict/array/dict/", nullptr, nullptr, nullptr, EndPlaylist},
    {Node::PlaylistKey, Node::Playlist, Element::Key, "plist/dict/array/dict/key/", Always, TakeKey},
    {Node::PlaylistString, Node::Playlist, Element::String, "plist/dict/array/dict/string/", AfterNameKey,
     TakePlaylistName},
    {Node::Items, Node::Playlist, Element::Array, "plist/dict/array/dict/array/", nullptr, nullptr, StartPlaylistItems,
     EndPlaylistItems},
    {Node::Item, Node::Items, Element::Dict, "plist/dict/array/dict/array/dict/", nullptr, nullptr, StartPlaylistItem},
    {Node::ItemKey, Node::Item, Element::Key, "plist/dict/array/dict/array/dict/key/", Always, TakeKey},
    {Node::ItemInteger, Node::Item, Element::Integer, "plist/dict/array/dict/array/dict/integer/", IsEntry,
     TakePlaylistEntry},
};

constexpr bool RowsAreInNodeOrder() {
  for (size_t at = 0; at < std::size(kNodes); ++at) {
    if (static_cast<size_t>(kNodes[at].node) != at + 1) return false;
  }
  return true;
}
static_assert(RowsAreInNodeOrder(), "kNodes[n - 1] is the row of node n");

constexpr std::string_view kElementNames[] = {"", "plist", "dict", "key", "string", "integer", "array"};
static_assert(std::size(kElementNames) == static_cast<size_t>(Element::kCount));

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
    if (DepthOf(row.node) >= std::tuple_size<decltype(Walk::open)>::value) return false;
  }
  return true;
}
static_assert(EveryNodeFitsTheOpenList(), "Walk::open holds the deepest node and the document");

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

Walk& WalkOf(void* context) { return *static_cast<Walk*>(context); }

bool TextWantedAt(const Walk& walk) {
  if (walk.InsideUnfollowed()) return false;
  const NodeRow* row = RowOf(walk.Current());
  return row && row->wantsText && row->wantsText(walk);
}

// Asks the parser for text only where an action needs it, since joining
// text nobody reads is a good share of a parse.
void UpdateTextWanted(Walk& walk) {
  const bool wanted = TextWantedAt(walk);
  if (wanted == walk.textWanted || !walk.parser) return;
  walk.textWanted = wanted;
  xml::SetTextWanted(*walk.parser, wanted);
}

}  // namespace

void Walk::Attach(xml::XmlParser& target) {
  target.startElement = OnStartElement;
  target.endElement = OnEndElement;
  target.characters = OnCharacters;
  target.context = this;
  parser = &target;
  textWanted = true;
  UpdateTextWanted(*this);
}

void Walk::Finish(bool parsed) {
  playlists.Finish(parsed);
  for (const HeldPlaylist& held : heldPlaylists) {
    playlists.Open(held.name);
    for (int32_t trackId : held.trackIds) playlists.WriteEntry(tracks.LineOf(trackId));
    playlists.Finish(parsed);
  }
  heldPlaylists.clear();
}

int OnStartElement(void* context, const char* name) {
  Walk& walk = WalkOf(context);
  const NodeRow* row = walk.InsideUnfollowed() ? nullptr : ChildOf(walk.Current(), ElementOf(name));
  if (row) {
    walk.open[walk.openCount++] = row->node;
    if (row->onStart) row->onStart(walk);
  } else {
    ++walk.unfollowedDepth;
  }
  UpdateTextWanted(walk);
  return 0;
}

int OnEndElement(void* context) {
  Walk& walk = WalkOf(context);
  if (walk.InsideUnfollowed()) {
    --walk.unfollowedDepth;
  } else if (walk.openCount > 1) {
    const NodeRow* row = RowOf(walk.Current());
    if (row->onEnd) row->onEnd(walk);
    --walk.openCount;
  }
  // The element around may be one whose text goes on after this child.
  UpdateTextWanted(walk);
  return 0;
}

int OnCharacters(void* context, const char* text, size_t length) {
  Walk& walk = WalkOf(context);
  if (walk.InsideUnfollowed()) return 0;
  const NodeRow* row = RowOf(walk.Current());
  if (row && row->onText) row->onText(walk, {text, length});
  return 0;
}

}  // namespace walker
