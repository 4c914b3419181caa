// A library cut off at any byte, as a crash of the program writing it leaves
// it: the import never crashes, warns only when the document is broken,
// keeps every playlist that ended before the cut, never puts the playlist
// the cut fell in over an earlier file of its name, and leaves nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "import.h"
#include "m3u/record.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;
using marovel::Message;

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const std::string kLibraryName = "iTunes Music Library.xml";

// Every file but the library.
Files FilesIn(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The record and the lock file are the plugin's own, not playlists.
    if (name != kLibraryName && name != m3u::kRecordFileName && name != m3u::kLockFileName)
      files[name] = ReadWholeFile(entry.path());
  }
  return files;
}

// What a playlist's file must hold when the document stops at `cut`: the
// lines of the entries read whole since its name, or no file before the
// name. Over an `earlier` file, only a playlist whose end was read replaces
// it.
struct PlaylistInDocument {
  size_t nameEnd;
  size_t end;  // just after its dict's end tag
  std::vector<size_t> entryEnds;
  std::vector<std::string> lines;

  std::optional<std::string> ContentAt(size_t cut, const std::optional<std::string>& earlier) const {
    if (cut < nameEnd || (earlier && cut < end)) return earlier;
    std::string content;
    for (size_t i = 0; i < entryEnds.size() && entryEnds[i] <= cut; ++i) content += lines[i];
    return content;
  }
};

std::map<std::string, PlaylistInDocument> PlaylistsOf(const std::string& document, const Files& expected) {
  const std::string entry = "<key>Track ID</key><integer>";
  const std::string close = "\n\t\t</dict>";  // only playlists close with two tabs here
  std::map<std::string, PlaylistInDocument> playlists;
  for (const auto& [file, content] : expected) {
    const std::string name = "<string>" + file.substr(0, file.size() - std::string(".m3u").size()) + "</string>";
    PlaylistInDocument& playlist = playlists[file];
    playlist.nameEnd = document.find(name, document.find("<key>Playlists</key>")) + name.size();
    const size_t end = document.find(close, playlist.nameEnd);
    playlist.end = end + close.size();
    for (size_t at = document.find(entry, playlist.nameEnd); at < end; at = document.find(entry, at + 1))
      playlist.entryEnds.push_back(document.find("</integer>", at) + std::string("</integer>").size());
    for (size_t at = 0; at < content.size(); at = content.find("\r\n", at) + 2)
      playlist.lines.push_back(content.substr(at, content.find("\r\n", at) + 2 - at));
  }
  return playlists;
}

TEST(TruncatedLibrary, EveryCutKeepsWhatCameBeforeIt) {
  const fs::path fixture = fs::path(MAROVEL_FIXTURES_DIR) / "missing_tracks";
  const std::string document = ReadWholeFile(fixture / "library.xml");
  Files expected;
  for (const auto& entry : fs::directory_iterator(fixture / "expected"))
    expected[entry.path().filename().string()] = ReadWholeFile(entry.path());
  const auto playlists = PlaylistsOf(document, expected);
  const std::vector<Message> parseFailed = {Message::ParseFailed};

  TempFolder music;
  const fs::path itunes = music.path() / "iTunes";
  const size_t wellFormedFrom = document.rfind("</plist>") + std::string("</plist>").size();

  for (bool earlierFiles : {false, true}) {
    for (size_t cut = 0; cut <= document.size(); ++cut) {
      fs::remove_all(itunes);
      fs::create_directory(itunes);
      WriteWholeFile(itunes / kLibraryName, document.substr(0, cut));
      Files earlier;
      if (earlierFiles) {
        for (const auto& [file, content] : expected) earlier[file] = "C:\\earlier " + file + "\r\n";
        for (const auto& [file, content] : earlier) WriteWholeFile(itunes / file, content);
      }
      const ImportOutcome outcome = Import(ThisSystemWith(music.path().string()));
      const std::string where = "cut at " + std::to_string(cut) + (earlierFiles ? " over earlier files" : "");
      ASSERT_EQ(outcome.messages, cut >= wellFormedFrom ? std::vector<Message>{} : parseFailed) << where;

      Files wanted;
      for (const auto& [file, playlist] : playlists) {
        std::optional<std::string> content = playlist.ContentAt(
            cut, earlierFiles ? std::optional<std::string>(earlier.at(file)) : std::nullopt);
        if (content) wanted[file] = *content;
      }
      ASSERT_EQ(FilesIn(itunes), wanted) << where;  // no temporary file either
    }
  }
}

}  // namespace
