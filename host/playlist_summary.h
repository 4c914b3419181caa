// The line both hosts print after an import. The plugin tells its host
// nothing, so the library folder's playlist files before and after the
// import say what it did: written are those new or changed, removed those
// gone, unchanged the rest (a user's own files among them).
#pragma once

#include <cstddef>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>

// `before` and `after` map each playlist file's name, as the system compares
// names, to what tells one file of that name from another (an import that
// replaces a file puts a new one there).
template <typename Name, typename Identity>
std::string PlaylistSummary(const std::map<Name, Identity>& before, const std::map<Name, Identity>& after,
                            const std::optional<std::string>& libraryFolder) {
  size_t written = 0, unchanged = 0, removed = 0;
  for (const auto& [name, identity] : after) {
    const auto earlier = before.find(name);
    if (earlier != before.end() && earlier->second == identity) {
      ++unchanged;
    } else {
      ++written;
    }
  }
  for (const auto& entry : before) removed += after.count(entry.first) == 0;
  std::string line = "wrote " + std::to_string(written) + (written == 1 ? " playlist, " : " playlists, ") +
                     std::to_string(unchanged) + " unchanged, removed " + std::to_string(removed);
  if (libraryFolder) line += ", in " + *libraryFolder;
  return line + "\n";
}

// The playlist files of the library folder as `list` gives them, if there
// is one (none: empty); none when memory ran out listing them, once `say`
// was told what the host was `doing` and in which folder, and
// `ranOutOfMemory` set. Near its memory's end a host says what ran out
// rather than abort.
template <typename List, typename Say>
auto PlaylistListing(const std::optional<std::string>& folder, const List& list, const Say& say,
                     std::string_view doing, bool& ranOutOfMemory) -> std::optional<decltype(list(std::string()))> {
  if (!folder) return decltype(list(std::string()))();
  try {
    return list(*folder);
  } catch (const std::bad_alloc&) {
    say(doing, *folder);
    ranOutOfMemory = true;
    return std::nullopt;
  }
}
