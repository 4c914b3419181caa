// Whole imports of libraries moved from another computer, on this system's
// own files: the same decision on both builds, in each one's own paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "counted_file_queries.h"
#include "file_url.h"
#include "import.h"
#include "one_playlist_library.h"
#include "system_cp932.h"
#include "temp_folder.h"
#include "text/percent_decode.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A media folder no machine running these tests has: on Windows it has no
// drive, on POSIX no such user.
const std::string kMacMedia = "file:///Users/marovel-nobody/Music/iTunes/iTunes%20Media/";
const std::string kDriveDMedia = "file://localhost/D:/Marovel%20Old%20Drive/iTunes%20Media/";

// The URL iTunes on this system records for a local path.
std::string UrlOf(const fs::path& path) {
  if (platform::SystemPathStyle() == platform::PathStyle::Windows) return FileUrlOf(path.u8string());
  return "file://" + UrlPathOf(path.u8string());  // file:///tmp/...
}

// `names` joined onto `folder` as this system joins them.
std::string PathIn(const fs::path& folder, const std::vector<std::string>& names) {
  std::string path = folder.u8string();
  for (const std::string& name : names) path = platform::JoinPath(path, name);
  return path;
}

// The place of `relative` ("a/b/c.mp3") under the media folder `media`
// beside the library in `itunes`, as this system joins its names.
std::string PlaceIn(const fs::path& itunes, const std::string& media, const std::string& relative) {
  std::vector<std::string> names = {media};
  for (size_t start = 0, slash; start <= relative.size(); start = slash + 1) {
    slash = std::min(relative.find('/', start), relative.size());
    names.push_back(relative.substr(start, slash - start));
  }
  return PathIn(itunes, names);
}

std::string LineOf(const std::string& utf8Path) {
  std::string line;
  text::AppendUtf8AsCp932(line, utf8Path, SystemCp932());
  return line + "\r\n";
}

// A music folder whose iTunes folder holds a library and, beside it, the
// folders and files a test makes.
class Music {
 public:
  Music() { fs::create_directory(itunes()); }

  fs::path itunes() const { return folder_.path() / "iTunes"; }
  fs::path root() const { return folder_.path(); }

  void MakeFile(const std::vector<std::string>& names) const {
    const fs::path file = fs::u8path(PathIn(itunes(), names));
    fs::create_directories(file.parent_path());
    WriteWholeFile(file, "track");
  }

  ImportOutcome Import(const std::string& library) const {
    WriteWholeFile(itunes() / "iTunes Library.xml", library);
    return marovel::Import(ThisSystemWith(folder_.path().u8string()));
  }

  Files Playlists() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(itunes())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
    }
    return files;
  }

 private:
  TempFolder folder_;
};

struct MovedCase {
  const char* name;
  std::string musicFolder;
};

void PrintTo(const MovedCase& testCase, std::ostream* out) { *out << testCase.name; }

class MovedLibrary : public testing::TestWithParam<MovedCase> {};

// Each track under the media folder is written at its place in the "iTunes
// Media" folder beside the library, once the first of them is found there;
// the others stay as they were.
TEST_P(MovedLibrary, WritesTheTracksUnderItsMediaFolderWhereTheyAreNow) {
  const std::string& media = GetParam().musicFolder;
  Music music;
  music.MakeFile({"iTunes Media", "Music", "Artist", "Album", "01 One.mp3"});
  music.MakeFile({"iTunes Media", "Music", "\xE9\x9F\xB3\xE6\xA5\xBD", "02 Two.mp3"});  // 音楽
  // The host part of the media folder's own form or the other one.
  const std::string otherForm = media.rfind("file:///", 0) == 0 ? "file://localhost/" + media.substr(8)
                                                                : "file:///" + media.substr(17);
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(
      {media + "Music/Artist/Album/01%20One.mp3", otherForm + "Music/%E9%9F%B3%E6%A5%BD/02%20Two.mp3",
       media + "Music/Artist/Album/03%20Not%20Copied.mp3", "file://localhost/C:/Elsewhere/04%20Four.mp3",
       "http://radio.example/live.mp3"},
      media));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, 3u);
  const fs::path now = music.itunes();
  EXPECT_EQ(
      music.Playlists(),
      (Files{{"All.m3u", LineOf(PathIn(now, {"iTunes Media", "Music", "Artist", "Album", "01 One.mp3"})) +
                             LineOf(PathIn(now, {"iTunes Media", "Music", "\xE9\x9F\xB3\xE6\xA5\xBD", "02 Two.mp3"})) +
                             LineOf(PathIn(now, {"iTunes Media", "Music", "Artist", "Album", "03 Not Copied.mp3"})) +
                             "C:\\Elsewhere\\04 Four.mp3\r\nhttp://radio.example/live.mp3\r\n"}}));
}

INSTANTIATE_TEST_SUITE_P(From, MovedLibrary,
                         testing::Values(MovedCase{"AMac", kMacMedia}, MovedCase{"DriveD", kDriveDMedia}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the same library gives without its media folder: what it gives when
// nothing was moved.
Files WithoutMediaFolder(const std::vector<std::string>& locations) {
  Music music;
  EXPECT_EQ(music.Import(OnePlaylistLibrary(locations)).tracksMoved, 0u);
  return music.Playlists();
}

// A copy of the music beside the library changes nothing while the media
// folder is still where it was.
TEST(MovedLibrary, AMediaFolderStillThereKeepsEveryLine) {
  Music music;
  music.MakeFile({"iTunes Media", "Music", "01 One.mp3"});
  const fs::path there = music.root() / "Elsewhere" / "iTunes Media";
  fs::create_directories(there / "Music");
  WriteWholeFile(there / "Music" / "01 One.mp3", "track");
  const std::string media = UrlOf(there) + "/";
  const std::vector<std::string> locations = {media + "Music/01%20One.mp3", kMacMedia + "Music/02%20Two.mp3"};
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, media));
  EXPECT_EQ(outcome.tracksMoved, 0u);
  EXPECT_EQ(music.Playlists(), WithoutMediaFolder(locations));
}

// As when the music is on a drive that is unplugged today: an "iTunes
// Media" folder beside the library, but none of the first tracks under the
// media folder in it, so none is written there.
TEST(MovedLibrary, NoneOfTheFirstTracksBesideTheLibraryKeepsEveryLine) {
  Music music;
  music.MakeFile({"iTunes Media", "Music", "Other.mp3"});
  std::vector<std::string> locations;
  for (int track = 1; track <= 20; ++track) locations.push_back(kDriveDMedia + std::to_string(track) + ".mp3");
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, kDriveDMedia));
  EXPECT_EQ(outcome.tracksMoved, 0u);
  EXPECT_EQ(music.Playlists(), WithoutMediaFolder(locations));
}

// The shapes of real moved libraries: each track under the media folder is
// written at its place in the folder that holds them now.
struct ShapeCase {
  const char* name;
  MusicFolderAt at;
  std::vector<std::string> emptyFolders;  // beside the library
  std::string holding;                    // the folder beside the library that holds the music
  std::vector<bool> copied;               // of each track, whether it is there
};

void PrintTo(const ShapeCase& testCase, std::ostream* out) { *out << testCase.name; }

class MovedShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(MovedShape, WritesEveryTrackWhereItsFolderIsNow) {
  const ShapeCase& shape = GetParam();
  Music music;
  for (const std::string& folder : shape.emptyFolders) fs::create_directories(music.itunes() / fs::u8path(folder));
  std::vector<std::string> locations;
  std::string expected;
  for (size_t at = 0; at < shape.copied.size(); ++at) {
    // 曲, which code page 932 holds: the same line on both builds.
    const std::string name = std::to_string(at + 1) + " \xE6\x9B\xB2.mp3";
    if (shape.copied[at]) music.MakeFile({shape.holding, "Music", name});
    locations.push_back(kMacMedia + "Music/" + std::to_string(at + 1) + "%20%E6%9B%B2.mp3");
    expected += LineOf(PathIn(music.itunes(), {shape.holding, "Music", name}));
  }
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, kMacMedia, shape.at));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, locations.size());
  EXPECT_EQ(music.Playlists(), (Files{{"All.m3u", expected}}));
}

INSTANTIATE_TEST_SUITE_P(
    Real, MovedShape,
    testing::Values(ShapeCase{"MusicFolderLast", MusicFolderAt::Last, {}, "iTunes Media", {true, true}},
                    ShapeCase{"FirstTracksNotCopied",
                              MusicFolderAt::BeforeTheTracks,
                              {},
                              "iTunes Media",
                              {false, false, true, false}},
                    ShapeCase{"EmptyITunesMediaBesideITunesMusic",
                              MusicFolderAt::BeforeTheTracks,
                              {"iTunes Media"},
                              "iTunes Music",
                              {true, true, true}},
                    ShapeCase{"AllAtOnce", MusicFolderAt::Last, {"iTunes Media"}, "iTunes Music", {false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies that lack whole folders, the first ones among them: the copy is
// still found where tracks from later in the library are, and every track
// under the media folder is written there; a library none of whose music is
// beside it keeps its lines.
struct PartialCopyCase {
  const char* name;
  std::vector<std::pair<std::string, int>> folders;  // under the media folder, and their tracks
  std::vector<std::string> copied;                   // of those folders
  bool moved;
};

void PrintTo(const PartialCopyCase& testCase, std::ostream* out) { *out << testCase.name; }

class PartialCopyOnDisk : public testing::TestWithParam<PartialCopyCase> {};

TEST_P(PartialCopyOnDisk, WritesEveryTrackWhereTheCopyIs) {
  const PartialCopyCase& c = GetParam();
  Music music;
  fs::create_directories(music.itunes() / "iTunes Media");
  std::vector<std::string> locations;
  std::string expected;
  for (const auto& [folder, tracks] : c.folders) {
    const bool copied = std::find(c.copied.begin(), c.copied.end(), folder) != c.copied.end();
    for (int track = 1; track <= tracks; ++track) {
      const std::string name = std::to_string(track) + " \xE6\x9B\xB2.mp3";  // 曲
      if (copied) music.MakeFile({"iTunes Media", folder, name});
      locations.push_back(kDriveDMedia + folder + "/" + std::to_string(track) + "%20%E6%9B%B2.mp3");
      expected += LineOf(PlaceIn(music.itunes(), "iTunes Media", folder + "/" + name));
    }
  }
  const ImportOutcome outcome = music.Import(OnePlaylistLibrary(locations, kDriveDMedia));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, c.moved ? locations.size() : 0u);
  EXPECT_EQ(music.Playlists(), c.moved ? (Files{{"All.m3u", expected}}) : WithoutMediaFolder(locations));
}

// The folders of `count` albums of `tracks` each, "Music/Artist N/Album".
std::vector<std::pair<std::string, int>> Albums(int count, int tracks, int first = 1) {
  std::vector<std::pair<std::string, int>> albums;
  for (int album = first; album < first + count; ++album)
    albums.emplace_back("Music/Artist " + std::to_string(album) + "/Album", tracks);
  return albums;
}

std::vector<std::pair<std::string, int>> PodcastsThenAlbums() {
  // As iTunes 11 numbers them: its first 49 tracks its podcasts, seven shows of seven.
  std::vector<std::pair<std::string, int>> folders;
  for (int show = 1; show <= 7; ++show) folders.emplace_back("Podcasts/Show " + std::to_string(show), 7);
  for (auto& album : Albums(3, 4)) folders.push_back(album);
  return folders;
}

std::vector<std::string> NamesOf(const std::vector<std::pair<std::string, int>>& folders) {
  std::vector<std::string> names;
  for (const auto& folder : folders) names.push_back(folder.first);
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Real, PartialCopyOnDisk,
    testing::Values(PartialCopyCase{"PodcastsLeftOut", PodcastsThenAlbums(), NamesOf(Albums(3, 4)), true},
                    PartialCopyCase{"FirstTwentyAlbumsLeftOut", Albums(30, 2), NamesOf(Albums(10, 2, 21)), true},
                    PartialCopyCase{"MusicReallyGone", Albums(40, 2), {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The locations of a library's tracks, as its XML spells them (only the
// references iTunes writes read).
std::vector<std::string> LocationsIn(const std::string& library) {
  std::vector<std::string> locations;
  const std::string key = "<key>Location</key><string>";
  for (size_t at = library.find(key); at != std::string::npos; at = library.find(key, at)) {
    at += key.size();
    std::string location = library.substr(at, library.find('<', at) - at);
    for (const auto& [reference, character] : {std::pair<std::string, std::string>{"&#38;", "&"}, {"&amp;", "&"},
                                               {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}}) {
      for (size_t found = location.find(reference); found != std::string::npos; found = location.find(reference, found))
        location.replace(found, reference.size(), character);
    }
    locations.push_back(std::move(location));
  }
  return locations;
}

// The two real libraries whose media folder is their last key, copied with
// their music beside them: every track under the media folder is written
// at its new place.
TEST(MovedLibrary, RealLibrariesWithTheirMediaFolderLast) {
  const fs::path samples = MAROVEL_SAMPLES_DIR;
  const struct {
    const char* file;
    std::string media;
    size_t underMedia;  // most of the Windows library's tracks lie elsewhere
  } libraries[] = {
      {"itunes-12.10-windows.xml", "file://localhost/C:/Users/Adam/Music/iTunes/iTunes%20Media/", 1},
      {"itunes-12.3-mac.xml", "file:///Users/jettairlines/Music/iTunes/iTunes%20Media/", 682},
  };
  for (const auto& library : libraries) {
    if (!fs::exists(samples / library.file)) GTEST_SKIP() << "no sample libraries beside the project";
    SCOPED_TRACE(library.file);
    const std::string bytes = ReadWholeFile(samples / library.file);
    Music music;
    size_t underMedia = 0;
    for (const std::string& location : LocationsIn(bytes)) {
      if (location.rfind(library.media, 0) != 0) continue;
      ++underMedia;
      std::string rest = location.substr(library.media.size());
      text::PercentDecodeInPlace(rest);
      music.MakeFile({"iTunes Media", rest});
    }
    ASSERT_EQ(underMedia, library.underMedia);
    const ImportOutcome outcome = music.Import(bytes);
    EXPECT_TRUE(outcome.messages.empty());
    EXPECT_EQ(outcome.tracksMoved, underMedia);
  }
}

// The real library from a Mac copied without the files of its first hundred
// tracks (89 folders): every track under the media folder is still written
// at its new place.
TEST(MovedLibrary, ARealLibraryCopiedWithoutItsFirstTracks) {
  const fs::path samples = MAROVEL_SAMPLES_DIR;
  const fs::path file = samples / "itunes-12.3-mac.xml";
  if (!fs::exists(file)) GTEST_SKIP() << "no sample libraries beside the project";
  const std::string media = "file:///Users/jettairlines/Music/iTunes/iTunes%20Media/";
  const std::string bytes = ReadWholeFile(file);
  Music music;
  const std::vector<std::string> locations = LocationsIn(bytes);
  ASSERT_EQ(locations.size(), 685u);
  for (size_t at = 100; at < locations.size(); ++at) {
    if (locations[at].rfind(media, 0) != 0) continue;
    std::string rest = locations[at].substr(media.size());
    text::PercentDecodeInPlace(rest);
    music.MakeFile({"iTunes Media", rest});
  }
  const ImportOutcome outcome = music.Import(bytes);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, 682u);
}

// The same library copied with its names composed, as a copy made through
// a system that composes them holds them: each track whose composed path
// code page 932 holds whole is written so, its voiced marks where they
// are, on both builds (Windows finds no short name of the decomposed one).
TEST(MovedLibrary, ARealMacLibraryCopiedWithItsNamesComposed) {
  const fs::path samples = MAROVEL_SAMPLES_DIR;
  const fs::path file = samples / "itunes-12.3-mac.xml";
  if (!fs::exists(file)) GTEST_SKIP() << "no sample libraries beside the project";
  const std::string media = "file:///Users/jettairlines/Music/iTunes/iTunes%20Media/";
  const std::string bytes = ReadWholeFile(file);
  Music music;
  std::vector<std::string> wanted;  // lines of composed names that code page 932 holds whole
  for (const std::string& location : LocationsIn(bytes)) {
    if (location.rfind(media, 0) != 0) continue;
    std::string rest = location.substr(media.size());
    text::PercentDecodeInPlace(rest);
    const std::string composed = platform::ComposedForm(rest);
    music.MakeFile({"iTunes Media", composed});
    std::string line;
    if (composed != rest && text::AppendUtf8AsCp932(line, PlaceIn(music.itunes(), "iTunes Media", composed),
                                                    SystemCp932()) == 0)
      wanted.push_back(line);
  }
  ASSERT_EQ(wanted.size(), 6u);  // the names with a voiced mark: メテオ, だいじょうばない...
  const ImportOutcome outcome = music.Import(bytes);
  EXPECT_TRUE(outcome.messages.empty());
  std::string lines;
  for (const auto& [name, playlist] : music.Playlists()) lines += playlist;
  for (const std::string& line : wanted) EXPECT_NE(lines.find(line + "\r\n"), std::string::npos) << line;
}

// Only a library without a media folder before its tracks has its end read.
TEST(MovedLibrary, TheEndIsReadOnlyWithoutAMediaFolderBeforeTheTracks) {
  Music music;
  music.MakeFile({"iTunes Media", "1.mp3"});
  const std::vector<std::string> locations = {kMacMedia + "1.mp3"};
  for (const MusicFolderAt at : {MusicFolderAt::BeforeTheTracks, MusicFolderAt::Last}) {
    WriteWholeFile(music.itunes() / "iTunes Library.xml", OnePlaylistLibrary(locations, kMacMedia, at));
    CountedFileQueries files;
    const ImportOutcome outcome = Import(ThisSystemAsking(files, music.root().u8string()));
    EXPECT_EQ(outcome.tracksMoved, 1u);
    EXPECT_EQ(files.endsRead, at == MusicFolderAt::Last ? 1u : 0u);
  }
}

TEST(MovedLibrary, AnEndThatCannotBeReadIsNoMediaFolder) {
  Music music;
  music.MakeFile({"iTunes Media", "1.mp3"});
  const std::vector<std::string> locations = {kMacMedia + "1.mp3"};
  WriteWholeFile(music.itunes() / "iTunes Library.xml",
                 OnePlaylistLibrary(locations, kMacMedia, MusicFolderAt::Last));
  CountedFileQueries files;
  files.endUnreadable = true;
  const ImportOutcome outcome = Import(ThisSystemAsking(files, music.root().u8string()));
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_EQ(outcome.tracksMoved, 0u);
  EXPECT_EQ(music.Playlists(), WithoutMediaFolder(locations));
}

// The end of a file is read as far as it goes, and of nothing that is no file.
TEST(SystemFileQueries, ReadEndGivesTheLastBytesOfAFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "library.xml";
  std::string bytes(100000, 'x');
  for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>('a' + at % 26);
  WriteWholeFile(file, bytes);
  platform::FileQueries& files = platform::SystemFileQueries();
  EXPECT_EQ(files.ReadEnd(file.u8string(), 65536), bytes.substr(bytes.size() - 65536));
  EXPECT_EQ(files.ReadEnd(file.u8string(), 200000), bytes);
  EXPECT_EQ(files.ReadEnd(file.u8string(), 0), "");
  WriteWholeFile(file, "");
  EXPECT_EQ(files.ReadEnd(file.u8string(), 65536), "");
  EXPECT_EQ(files.ReadEnd((folder.path() / "missing.xml").u8string(), 65536), std::nullopt);
  EXPECT_EQ(files.ReadEnd(folder.path().u8string(), 65536), std::nullopt);
}

TEST(MovedLibrary, AsksAHandfulOfQuestionsHoweverManyTracks) {
  Music music;
  std::vector<std::string> locations;
  for (int track = 0; track < 2000; ++track) {
    const std::string name = std::to_string(track) + ".mp3";
    music.MakeFile({"iTunes Media", name});
    locations.push_back(kMacMedia + name);
  }
  WriteWholeFile(music.itunes() / "iTunes Library.xml", OnePlaylistLibrary(locations, kMacMedia, MusicFolderAt::Last));
  CountedFileQueries files;
  const ImportOutcome outcome = Import(ThisSystemAsking(files, music.root().u8string()));
  EXPECT_EQ(outcome.tracksMoved, locations.size());
  // The two library names of the search; the end of the library, read for
  // its media folder; the old place (POSIX only), "iTunes Media", "iTunes
  // Music" and the first track; and whether an Apple Music library is there.
  EXPECT_LE(files.asked, 8u);
}

}  // namespace
