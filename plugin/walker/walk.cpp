#include "walker/walk.h"

#include <string_view>

#include "text/utf8.h"
#include "walker/integer_value.h"

namespace walker {

namespace {

void TakeTrackId(Walk& walk, std::string_view text) { walk.currentTrackId = IntegerValue(text); }

void TakeKey(Walk& walk, std::string_view text) { walk.lastKey.assign(text::UpToNul(text)); }

void TakeLocation(Walk& walk, std::string_view text) {
  if (walk.lastKey == "Location") walk.tracks.Store(walk.currentTrackId, NormaliseLocation(text));
}

void TakePlaylistName(Walk& walk, std::string_view text) {
  if (walk.lastKey == "Name") walk.playlists.Open(text);
}

void TakePlaylistEntry(Walk& walk, std::string_view text) {
  walk.playlists.WriteEntry(walk.tracks.LookUp(IntegerValue(text)));
}

void ClosePlaylist(Walk& walk) { walk.playlists.Close(); }

struct TextRow {
  std::string_view path;
  void (*action)(Walk& walk, std::string_view text);
};

struct EndRow {
  std::string_view path;
  void (*action)(Walk& walk);
};

// The single place where paths meet actions; the first matching row runs.
constexpr TextRow kTextRows[] = {
    {"plist/dict/dict/key/", TakeTrackId},
    {"plist/dict/dict/dict/key/", TakeKey},
    {"plist/dict/dict/dict/string/", TakeLocation},
    {"plist/dict/array/dict/key/", TakeKey},
    {"plist/dict/array/dict/string/", TakePlaylistName},
    {"plist/dict/array/dict/array/dict/integer/", TakePlaylistEntry},
};

constexpr EndRow kEndRows[] = {
    {"plist/dict/array/dict/", ClosePlaylist},
};

Walk& WalkOf(void* context) { return *static_cast<Walk*>(context); }

}  // namespace

void Walk::Attach(xml::XmlParser& parser) {
  parser.startElement = OnStartElement;
  parser.endElement = OnEndElement;
  parser.characters = OnCharacters;
  parser.context = this;
}

int OnStartElement(void* walk, const char* name) {
  WalkOf(walk).path.Push(name);
  return 0;
}

int OnEndElement(void* context) {
  Walk& walk = WalkOf(context);
  for (const EndRow& row : kEndRows) {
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
