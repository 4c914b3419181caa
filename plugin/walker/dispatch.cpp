/*
 * Routes parser events by the path of open elements: a start tag extends CurrentPath, text runs
 * the action whose row equals it, and an end tag runs its own before shortening it.
 */
#include "walker/dispatch.h"

#include <string_view>

#include "walker/playlist_writer.h"
#include "walker/track_table.h"

namespace walker {

ElementPath CurrentPath;

namespace {

// `path` must end in "/" as ElementPath's text does; one of more than kTrackedDepth names would
// never match.
struct TextRow {
  std::string_view path;
  void (*action)(std::string_view text);
};

struct EndRow {
  std::string_view path;
  void (*action)();
};

// The single place where paths meet actions; the first matching row runs.
constexpr TextRow kTextRows[] = {
    {"plist/dict/dict/key/", TakeTrackId},
    {"plist/dict/dict/dict/key/", TakeKey},
    {"plist/dict/dict/dict/string/", TakeLocation},
    {"plist/dict/array/dict/key/", TakeKey},
    {"plist/dict/array/dict/string/", [](std::string_view name) {
       // Other string values of the same dict share this path, so the key decides.
       if (LastKey == "Name") OpenPlaylist(name);
     }},
    {"plist/dict/array/dict/array/dict/integer/", WritePlaylistEntry},
};

constexpr EndRow kEndRows[] = {
    {"plist/dict/array/dict/", ClosePlaylist},
};

}  // namespace

int OnStartElement(const char* name) {
  CurrentPath.Push(name);
  return 0;
}

int OnEndElement() {
  for (const EndRow& row : kEndRows) {
    if (CurrentPath.Text() == row.path) row.action();
  }
  // Popped last, because the end rows match a path that still includes the closing element.
  CurrentPath.Pop();
  return 0;
}

int OnCharacters(const char* text, size_t length) {
  for (const TextRow& row : kTextRows) {
    if (CurrentPath.Text() == row.path) {
      row.action({text, length});
      break;
    }
  }
  return 0;
}

void ResetWalker() {
  FinishPlaylists();
  CurrentPath.Clear();
  ClearTracks();
}

}  // namespace walker
