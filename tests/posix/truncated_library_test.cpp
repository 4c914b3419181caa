// A library cut off at any byte, as a crash of the program writing it leaves
// it: the import never crashes, warns only when the document is broken, and
// keeps every playlist that ended before the cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "import.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

Files PlaylistsIn(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".m3u") files[entry.path().filename().string()] = ReadWholeFile(entry.path());
  }
  return files;
}

// What a playlist's file must hold when the document stops at `cut`: the
// lines of the entries read whole since its name, or no file before the name.
struct PlaylistInDocument {
  size_t nameEnd;
  std::vector<size_t> entryEnds;
  std::vector<std::string> lines;

  std::optional<std::string> ContentAt(size_t cut) const {
    if (cut < nameEnd) return std::nullopt;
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

  for (size_t cut = 0; cut <= document.size(); ++cut) {
    fs::remove_all(itunes);
    fs::create_directory(itunes);
    WriteWholeFile(itunes / "iTunes Music Library.xml", document.substr(0, cut));
    const ImportOutcome outcome = Import(music.path().string());
    ASSERT_EQ(outcome.messages, cut >= wellFormedFrom ? std::vector<Message>{} : parseFailed) << "cut at " << cut;

    const Files written = PlaylistsIn(itunes);
    for (const auto& [file, content] : written) {
      ASSERT_TRUE(expected.count(file)) << file;
    }
    for (const auto& [file, playlist] : playlists) {
      std::optional<std::string> content = playlist.ContentAt(cut);
      ASSERT_EQ(written.count(file), content ? 1u : 0u) << file << " at cut " << cut;
      if (content) {
        ASSERT_EQ(written.at(file), *content) << file << " at cut " << cut;
      }
    }
  }
}

}  // namespace
