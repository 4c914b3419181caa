// A moved library's tracks: which locations lie under its media folder, where
// that folder is now, and when the tracks are written there.
#include "library/moved_media.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "location_line.h"
#include "scripted_system.h"
#include "styled_path_rules.h"
#include "system_cp932.h"

namespace {

using platform::PathStyle;

// --- Which locations lie under the media folder ------------------------------

struct PrefixCase {
  // Ends up in the test's name through the generator given to the suite, so it has to be unique
  // there and hold only characters that GoogleTest allows in a name.
  const char* name;
  const char* folder;
  const char* location;
  // Still escaped, as it stands in the location.
  std::optional<std::string> rest;  // none: not under the folder
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PrefixCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PrefixCase& testCase, std::ostream* out) { *out << testCase.name; }

class LocationUnderFolder : public testing::TestWithParam<PrefixCase> {};

TEST_P(LocationUnderFolder, AsWindowsComparesPaths) {
  const std::optional<library::FolderUrl> folder = library::FolderUrl::Of(GetParam().folder,
                                                                          platform::SystemPathRules());
  ASSERT_TRUE(folder);
  const std::optional<std::string_view> rest = folder->RestOf(GetParam().location);
  EXPECT_EQ(rest ? std::optional<std::string>(*rest) : std::nullopt, GetParam().rest);
}

// Decodes to C:\Users\taro\Music\iTunes\iTunes Media, the path that kOld expects to be asked after
// first.
constexpr const char* kMedia = "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/";
// Neither a host nor a drive: under Windows rules this can't be a local path, under Posix rules it
// can.
constexpr const char* kMacMedia = "file:///Users/taro/Music/iTunes/iTunes%20Media/";

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationUnderFolder,
    testing::Values(
        PrefixCase{"SameForm", kMedia, "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/Music/a%20b.mp3",
                   "Music/a%20b.mp3"},
        PrefixCase{"NoHostForLocalhost", kMedia, "file:///C:/Users/taro/Music/iTunes/iTunes%20Media/Music/a.mp3",
                   "Music/a.mp3"},
        PrefixCase{"LocalhostForNoHost", kMacMedia,
                   "file://localhost/Users/taro/Music/iTunes/iTunes%20Media/Music/a.mp3", "Music/a.mp3"},
        PrefixCase{"SchemeAndHostInAnyCase", kMedia,
                   "FILE://LocalHost/C:/Users/taro/Music/iTunes/iTunes%20Media/Music/a.mp3", "Music/a.mp3"},
        PrefixCase{"NamesInAnyCase", kMedia, "file:///c:/users/TARO/music/ITUNES/itunes%20media/Music/a.mp3",
                   "Music/a.mp3"},
        PrefixCase{"CyrillicNamesInAnyCase", "file:///C:/%D0%9C%D1%83%D0%B7%D1%8B%D0%BA%D0%B0/",
                   "file:///C:/%D0%BC%D0%A3%D0%B7%D1%8B%D0%BA%D0%B0/a.mp3", "a.mp3"},  // Музыка, мУзыка
        PrefixCase{"ComparedDecoded", kMedia, "file:///C:/Users/ta%72o/Music/iTunes/iTunes Media/Music/a.mp3",
                   "Music/a.mp3"},
        PrefixCase{"EscapesOfEitherCase", "file:///C:/Caf%C3%A9/", "file:///C:/Caf%c3%a9/a.mp3", "a.mp3"},
        PrefixCase{"RestKeepsItsEscapes", kMacMedia,
                   "file:///Users/taro/Music/iTunes/iTunes%20Media/Music/Bjo%CC%88rk/01%20Joga.m4a",
                   "Music/Bjo%CC%88rk/01%20Joga.m4a"},
        PrefixCase{"FolderWithoutItsSlash", "file:///C:/Music", "file:///C:/Music/a.mp3", "a.mp3"},
        PrefixCase{"ANameLongerThanTheFolders", kMedia,
                   "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media2/a.mp3", std::nullopt},
        PrefixCase{"TheFolderItself", kMedia, "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media",
                   std::nullopt},
        PrefixCase{"AnotherDrive", kMedia, "file://localhost/D:/Users/taro/Music/iTunes/iTunes%20Media/a.mp3",
                   std::nullopt},
        PrefixCase{"AnotherHost", kMedia, "file://nas/C:/Users/taro/Music/iTunes/iTunes%20Media/a.mp3", std::nullopt},
        PrefixCase{"TheSameShare", "file://NAS/music/", "file://nas/music/a.mp3", "a.mp3"},
        PrefixCase{"ShareAgainstLocalhost", "file://nas/music/", "file://localhost/music/a.mp3", std::nullopt},
        PrefixCase{"NotAFileUrl", kMedia, "http://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/a.mp3",
                   std::nullopt},
        PrefixCase{"APathNoUrl", kMedia, "C:/Users/taro/Music/iTunes/iTunes Media/a.mp3", std::nullopt},
        PrefixCase{"AShorterLocation", kMedia, "file:///C:/Users", std::nullopt},
        PrefixCase{"LetterCaseBeyondAscii", "file://localhost/C:/Users/Jos%C3%A9/Music/",
                   "file:///C:/Users/JOS%C3%89/Music/a.mp3", "a.mp3"},  // José, JOSÉ
        PrefixCase{"CapitalsOfAnotherLength", "file:///C:/%C9%90/", "file:///C:/%E2%B1%AF/a.mp3", "a.mp3"},  // ɐ, Ɐ
        PrefixCase{"NoCapitalOfItsOwn", "file:///C:/%CF%82/", "file:///C:/%CE%A3/a.mp3", std::nullopt},  // ς, Σ
        PrefixCase{"AMacsNamesComposedOrNot", "file:///Users/Jos%C3%A9/Music/",
                   "file:///Users/Jose%CC%81/Music/a%CC%81.mp3", "a%CC%81.mp3"},
        PrefixCase{"AMacsNamesDecomposedOrNot", "file:///Users/Jose%CC%81/",
                   "file://localhost/Users/Jos%C3%A9/a.mp3", "a.mp3"},
        PrefixCase{"AMacsNamesInAnyCaseAndForm", "file:///Users/jos%C3%A9/%E3%83%86%E3%82%99/",
                   "file:///Users/JOSE%CC%81/%E3%83%87/a.mp3", "a.mp3"},  // テ and U+3099, デ
        PrefixCase{"AWindowsNameDecomposedIsAnother", "file:///C:/Users/Jos%C3%A9/",
                   "file:///C:/Users/Jose%CC%81/a.mp3", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderUrl, NamesAFolderBelowTheRootOnly) {
  EXPECT_FALSE(library::FolderUrl::Of("file://localhost/", platform::SystemPathRules()));
  EXPECT_FALSE(library::FolderUrl::Of("file:///", platform::SystemPathRules()));
  EXPECT_FALSE(library::FolderUrl::Of("file://localhost", platform::SystemPathRules()));
  EXPECT_FALSE(library::FolderUrl::Of("http://example.com/iTunes%20Media/", platform::SystemPathRules()));
  EXPECT_FALSE(library::FolderUrl::Of("C:/Users/taro/Music/", platform::SystemPathRules()));
  EXPECT_EQ(library::FolderUrl::Of(kMedia, platform::SystemPathRules())->LastName(), "iTunes Media");
  EXPECT_EQ(library::FolderUrl::Of("file://localhost/D:/", platform::SystemPathRules())->LastName(), "D:");
}

// --- Where the media folder is now -------------------------------------------

// A machine of folders and files (each file written at time 1), and every
// question asked of it, in order: "file PATH", "folder PATH".
struct Machine {
  Machine(PathStyle style, const std::set<std::string>& folders, const std::set<std::string>& files = {})
      : system(style) {
    for (const std::string& folder : folders) system.AddFolder(folder, 1);
    for (const std::string& file : files) system.AddFile(file, "", 1);
  }

  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const ScriptedSystem::Logged& call : system.Log()) {
      const char* kind = call.kind == Call::LastWriteTime         ? "file "
                         : call.kind == Call::FolderLastWriteTime ? "folder "
                                                                  : NameOf(call.kind);
      asked.push_back(kind + call.target);
    }
    return asked;
  }

  ScriptedSystem system;
};

struct DecisionCase {
  const char* name;
  PathStyle style;
  const char* musicFolder;
  std::set<std::string> folders;     // of this machine
  std::vector<std::string> there;  // none: the tracks stay where they were
  std::vector<std::string> asked;
};

void PrintTo(const DecisionCase& testCase, std::ostream* out) { *out << testCase.name; }

class MediaFoldersNow : public testing::TestWithParam<DecisionCase> {};

const std::string kLibrary = "C:\\Users\\hanako\\Music\\iTunes";
const std::string kPosixLibrary = "/home/hanako/Music/iTunes";

TEST_P(MediaFoldersNow, AreTheFoldersBesideTheLibraryWhenTheOldOneIsGone) {
  const DecisionCase& testCase = GetParam();
  Machine files(testCase.style, testCase.folders);
  const std::string& library = testCase.style == PathStyle::Windows ? kLibrary : kPosixLibrary;
  EXPECT_EQ(library::MediaFoldersNow(testCase.musicFolder, library, RulesOf(testCase.style), files.system), testCase.there);
  EXPECT_EQ(files.Asked(), testCase.asked);
}

const std::string kOld = "folder C:\\Users\\taro\\Music\\iTunes\\iTunes Media";
// Built from kLibrary, which therefore has to be defined further up: strings like these are
// initialised in the order in which the file defines them.
const std::string kBeside = kLibrary + "\\iTunes Media";
const std::string kOlderBeside = kLibrary + "\\iTunes Music";
const std::string kPosixBeside = kPosixLibrary + "/iTunes Media";

INSTANTIATE_TEST_SUITE_P(
    Windows, MediaFoldersNow,
    testing::Values(
        DecisionCase{"StillWhereItWas",
                     PathStyle::Windows,
                     kMedia,
                     {kBeside, "C:\\Users\\taro\\Music\\iTunes\\iTunes Media"},
                     {},
                     {kOld}},
        DecisionCase{"ITunesMediaFirst",
                     PathStyle::Windows,
                     kMedia,
                     {kBeside, kOlderBeside},
                     {kBeside, kOlderBeside},
                     {kOld, "folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{"ITunesMusic",
                     PathStyle::Windows,
                     "file://localhost/D:/Music/iTunes/iTunes%20Music/",
                     {kOlderBeside},
                     {kOlderBeside},
                     {"folder D:\\Music\\iTunes\\iTunes Music", "folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{"NamedAsItWas",
                     PathStyle::Windows,
                     "file://localhost/E:/Meine%20Musik/",
                     {kLibrary + "\\Meine Musik"},
                     {kLibrary + "\\Meine Musik"},
                     {"folder E:\\Meine Musik", "folder " + kBeside, "folder " + kOlderBeside,
                      "folder " + kLibrary + "\\Meine Musik"}},
        DecisionCase{"NamedAsItWasDecoded",
                     PathStyle::Windows,
                     "file:///D:/%E9%9F%B3%E6%A5%BD",  // 音楽
                     {kLibrary + "\\\xE9\x9F\xB3\xE6\xA5\xBD"},
                     {kLibrary + "\\\xE9\x9F\xB3\xE6\xA5\xBD"},
                     {"folder D:\\\xE9\x9F\xB3\xE6\xA5\xBD", "folder " + kBeside, "folder " + kOlderBeside,
                      "folder " + kLibrary + "\\\xE9\x9F\xB3\xE6\xA5\xBD"}},
        DecisionCase{"NoneBeside",
                     PathStyle::Windows,
                     kMedia,
                     {},
                     {},
                     {kOld, "folder " + kBeside, "folder " + kOlderBeside}},
        // A Mac's folder has no drive: it is never on this machine, and not asked after.
        DecisionCase{"FromAMac",
                     PathStyle::Windows,
                     kMacMedia,
                     {kBeside},
                     {kBeside},
                     {"folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{"FromAMacAsLocalhost",
                     PathStyle::Windows,
                     "file://localhost/Users/taro/Music/iTunes/iTunes%20Media/",
                     {kBeside},
                     {kBeside},
                     {"folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{"OnAShare", PathStyle::Windows, "file://nas/music/iTunes%20Media/", {kBeside}, {}, {}},
        DecisionCase{"OnAShareAsLocalhost",
                     PathStyle::Windows,
                     "file://localhost//nas/music/iTunes%20Media/",
                     {kBeside},
                     {},
                     {}},
        DecisionCase{"ParentIsNoName",
                     PathStyle::Windows,
                     "file://localhost/D:/Music/..",
                     {kLibrary + "\\.."},
                     {},
                     {"folder D:\\Music\\..", "folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{"ADriveIsNoName",
                     PathStyle::Windows,
                     "file://localhost/D:/",
                     {kLibrary + "\\D:"},
                     {},
                     {"folder D:\\", "folder " + kBeside, "folder " + kOlderBeside}},
        DecisionCase{
            "NotAFileUrl", PathStyle::Windows, "http://example.com/iTunes%20Media/", {kBeside}, {}, {}},
        DecisionCase{"TheRoot", PathStyle::Windows, "file://localhost/", {kBeside}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Posix, MediaFoldersNow,
    testing::Values(
        DecisionCase{"StillWhereItWas",
                     PathStyle::Posix,
                     "file:///home/taro/Music/iTunes/iTunes%20Media/",
                     {kPosixBeside, "/home/taro/Music/iTunes/iTunes Media"},
                     {},
                     {"folder /home/taro/Music/iTunes/iTunes Media"}},
        DecisionCase{"FromAMac",
                     PathStyle::Posix,
                     kMacMedia,
                     {kPosixBeside},
                     {kPosixBeside},
                     {"folder /Users/taro/Music/iTunes/iTunes Media", "folder " + kPosixBeside, "folder " + kPosixLibrary + "/iTunes Music"}},
        DecisionCase{"FromAMacAsLocalhost",
                     PathStyle::Posix,
                     "file://localhost/Users/taro/Music/iTunes/iTunes%20Media/",
                     {kPosixBeside},
                     {kPosixBeside},
                     {"folder /Users/taro/Music/iTunes/iTunes Media", "folder " + kPosixBeside, "folder " + kPosixLibrary + "/iTunes Music"}},
        // A Windows folder is not from the root: never on this machine.
        DecisionCase{"FromWindows",
                     PathStyle::Posix,
                     kMedia,
                     {kPosixBeside},
                     {kPosixBeside},
                     {"folder " + kPosixBeside, "folder " + kPosixLibrary + "/iTunes Music"}},
        DecisionCase{"NamedAsItWas",
                     PathStyle::Posix,
                     "file:///media/old/Musik/",
                     {kPosixLibrary + "/Musik"},
                     {kPosixLibrary + "/Musik"},
                     {"folder /media/old/Musik", "folder " + kPosixBeside, "folder " + kPosixLibrary + "/iTunes Music",
                      "folder " + kPosixLibrary + "/Musik"}},
        DecisionCase{
            "OnAShare", PathStyle::Posix, "file://nas/music/iTunes%20Media/", {kPosixBeside}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- When the tracks are written there ---------------------------------------

constexpr const char* kTrack = "file://localhost/C:/Users/taro/Music/iTunes/iTunes%20Media/Music/A/01%20One.mp3";
constexpr const char* kSecondTrack = "file:///C:/Users/taro/Music/iTunes/iTunes%20Media/Music/A/02%20Two.mp3";
const std::string kTrackNow = kBeside + "\\Music\\A\\01 One.mp3";
const std::string kSecondTrackNow = kBeside + "\\Music\\A\\02 Two.mp3";

// What a walk writes for each track, in the order it writes them: the ID
// and the path at the new place, none where the track keeps its own.
using Written = std::vector<std::pair<int32_t, std::optional<std::string>>>;

// The tracks `urls`, IDs 1, 2, ..., through `moved` as a walk passes them.
Written WriteTracks(library::MovedMedia& moved, const std::vector<std::string>& urls) {
  Written written;
  const auto writeReleased = [&] {
    for (const library::MovedMedia::HeldTrack& track : moved.TakeReleased())
      written.emplace_back(track.trackId, moved.PathOf(track.url));
  };
  for (size_t at = 0; at < urls.size(); ++at) {
    const auto trackId = static_cast<int32_t>(at + 1);
    if (moved.Hold(trackId, urls[at])) {
      writeReleased();
      continue;
    }
    moved.Forget(trackId);
    written.emplace_back(trackId, moved.PathOf(urls[at]));
  }
  moved.EndTracks();
  writeReleased();
  return written;
}

// A moved library's track N under the media folder, and where it is now.
std::string TrackUrl(int n) {
  return "file:///C:/Users/taro/Music/iTunes/iTunes%20Media/" + std::to_string(n) + ".mp3";
}
std::string TrackIn(const std::string& folder, int n) { return folder + "\\" + std::to_string(n) + ".mp3"; }

TEST(MovedMedia, WritesTheTracksUnderItAtTheNewPlaceOnceTheFirstIsThere) {
  Machine files(PathStyle::Windows, {kBeside}, {kTrackNow});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  EXPECT_EQ(WriteTracks(moved, {"file://localhost/D:/Elsewhere/x.mp3", kTrack, kSecondTrack,
                                "http://radio.example/live.mp3"}),
            (Written{{1, std::nullopt}, {2, kTrackNow}, {3, kSecondTrackNow}, {4, std::nullopt}}));
  EXPECT_EQ(moved.Count(), 2u);
  EXPECT_EQ(files.Asked(), (std::vector<std::string>{kOld, "folder " + kBeside, "folder " + kOlderBeside,
                                                   "file " + kTrackNow}));
}

// The first track not copied, or the candidate beside the library empty:
// the first track asked after that is there confirms the folder, and the
// tracks before it, held until then, are written there too. All of these
// lie in one folder, asked after as they come for the first of them only,
// and for others spread over them once they have ended.
struct ConfirmationCase {
  const char* name;
  std::set<std::string> folders;
  std::set<std::string> files;
  int tracks;                        // TrackUrl(1) to TrackUrl(tracks)
  std::optional<std::string> to;     // the folder confirmed; none: no track moved
  size_t fileQuestions;              // of the tracks
};

void PrintTo(const ConfirmationCase& testCase, std::ostream* out) { *out << testCase.name; }

class Confirmation : public testing::TestWithParam<ConfirmationCase> {};

TEST_P(Confirmation, TakesTheFirstFolderWhereATrackAskedAfterIsThere) {
  const ConfirmationCase& testCase = GetParam();
  Machine files(PathStyle::Windows, testCase.folders, testCase.files);
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  std::vector<std::string> urls;
  Written expected;
  for (int n = 1; n <= testCase.tracks; ++n) {
    urls.push_back(TrackUrl(n));
    expected.emplace_back(n, testCase.to ? std::optional<std::string>(TrackIn(*testCase.to, n)) : std::nullopt);
  }
  EXPECT_EQ(WriteTracks(moved, urls), expected);
  EXPECT_EQ(moved.Count(), testCase.to ? urls.size() : 0u);
  const size_t folderQuestions = 3;  // the old place and the two beside
  EXPECT_EQ(files.Asked().size(), folderQuestions + testCase.fileQuestions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Confirmation,
    testing::Values(
        ConfirmationCase{"FirstThere", {kBeside}, {TrackIn(kBeside, 1)}, 20, kBeside, 1},
        ConfirmationCase{"FirstMissing", {kBeside}, {TrackIn(kBeside, 2), TrackIn(kBeside, 3)}, 20, kBeside, 2},
        ConfirmationCase{"SixteenthThere", {kBeside}, {TrackIn(kBeside, 16)}, 20, kBeside, 1 + 12},
        ConfirmationCase{"SeventeenthThere", {kBeside}, {TrackIn(kBeside, 17)}, 20, kBeside, 1 + 13},
        ConfirmationCase{"NoneOfFewerTracks", {kBeside}, {}, 5, std::nullopt, 5},
        ConfirmationCase{"EmptyMediaBesideMusic",
                         {kBeside, kOlderBeside},
                         {TrackIn(kOlderBeside, 1)},
                         20,
                         kOlderBeside,
                         16 + 1},
        ConfirmationCase{"EmptyMediaBesideMusicOfFewTracks",
                         {kBeside, kOlderBeside},
                         {TrackIn(kOlderBeside, 3)},
                         3,
                         kOlderBeside,
                         3 + 3},
        ConfirmationCase{"BothHoldingTheFirstOneTaken",
                         {kBeside, kOlderBeside},
                         {TrackIn(kBeside, 2), TrackIn(kOlderBeside, 1)},
                         20,
                         kBeside,
                         2},
        ConfirmationCase{"NeitherHolding", {kBeside, kOlderBeside}, {}, 20, std::nullopt, 16 + 16}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy that lacks whole folders, its first ones among them (podcasts left
// out, the first artists not copied): the tracks asked after lie in
// distinct folders, the first as they come and more spread over all of
// them once they have ended, never more than kFirstAsked + kSpreadAsked at
// each folder beside the library.
struct PartialCopyCase {
  const char* name;
  int folders;  // "F1/1.mp3", "F1/2.mp3", ... "F<folders>/<perFolder>.mp3"
  int perFolder;
  std::string holding;          // "iTunes Media" or "iTunes Music", both beside the library
  std::pair<int, int> copied;   // the folders copied into it, from the first to the last
  bool confirmed;
  // Of the tracks: at each folder tried, the first of distinct folders as
  // they come, then those spread over all of them.
  size_t fileQuestions;
};

void PrintTo(const PartialCopyCase& testCase, std::ostream* out) { *out << testCase.name; }

class PartialCopy : public testing::TestWithParam<PartialCopyCase> {};

TEST_P(PartialCopy, IsConfirmedByTracksFromAcrossTheLibrary) {
  const PartialCopyCase& c = GetParam();
  std::vector<std::string> urls;
  std::set<std::string> copied;
  Written expected;
  for (int folder = 1; folder <= c.folders; ++folder) {
    for (int n = 1; n <= c.perFolder; ++n) {
      const std::string rest = "F" + std::to_string(folder) + "\\" + std::to_string(n) + ".mp3";
      urls.push_back("file:///C:/Users/taro/Music/iTunes/iTunes%20Media/F" + std::to_string(folder) + "/" +
                     std::to_string(n) + ".mp3");
      if (folder >= c.copied.first && folder <= c.copied.second) copied.insert(c.holding + "\\" + rest);
      expected.emplace_back(static_cast<int32_t>(urls.size()),
                            c.confirmed ? std::optional<std::string>(c.holding + "\\" + rest) : std::nullopt);
    }
  }
  Machine files(PathStyle::Windows, {kBeside, kOlderBeside}, copied);
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  EXPECT_EQ(WriteTracks(moved, urls), expected);
  const size_t folderQuestions = 3;  // the old place and the two beside
  EXPECT_EQ(files.Asked().size(), folderQuestions + c.fileQuestions);
  EXPECT_LE(c.fileQuestions, 2 * (library::MovedMedia::kFirstAsked + library::MovedMedia::kSpreadAsked));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialCopy,
    testing::Values(
        // As iTunes 11's first 49 tracks are its podcasts: seven shows of seven.
        PartialCopyCase{"PodcastsLeftOut", 15, 7, kBeside, {8, 15}, true, 7 + 1},
        PartialCopyCase{"FirstTwentyAlbumsLeftOut", 30, 12, kBeside, {21, 30}, true, 16 + 16 + 12},
        PartialCopyCase{"OnlyTheSecondHalfCopied", 40, 3, kBeside, {21, 40}, true, 16 + 16 + 9},
        PartialCopyCase{"InITunesMusicFirstAlbumsLeftOut", 30, 4, kOlderBeside, {21, 30}, true, 16 + 16 + 16 + 12},
        PartialCopyCase{"InITunesMusicFirstAlbumThere", 30, 4, kOlderBeside, {1, 30}, true, 16 + 1},
        PartialCopyCase{"MusicReallyGone", 40, 3, kBeside, {0, 0}, false, 16 + 16 + 16 + 16}),
    [](const auto& info) { return std::string(info.param.name); });

// A Mac's decomposed name confirms the folder where the copy holds it composed.
TEST(MovedMedia, ADecomposedNameHeldComposedIsThere) {
  Machine files(PathStyle::Windows, {kBeside}, {kBeside + "\\Beyonc\xC3\xA9.mp3"});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMacMedia);
  moved.Decide();
  EXPECT_EQ(WriteTracks(moved, {"file:///Users/taro/Music/iTunes/iTunes%20Media/Beyonce%CC%81.mp3"}),
            (Written{{1, kBeside + "\\Beyonce\xCC\x81.mp3"}}));
  EXPECT_EQ(files.Asked().back(), "file " + kBeside + "\\Beyonc\xC3\xA9.mp3");
}

TEST(MovedMedia, AHeldTrackWrittenAgainAtOnceIsForgotten) {
  Machine files(PathStyle::Windows, {kBeside}, {TrackIn(kBeside, 2)});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  // Track 1's later location is elsewhere: it replaces the one held.
  EXPECT_TRUE(moved.Hold(1, TrackUrl(1)));
  EXPECT_FALSE(moved.Hold(1, "file:///D:/x.mp3"));
  moved.Forget(1);
  EXPECT_TRUE(moved.Hold(2, TrackUrl(2)));
  moved.EndTracks();
  const std::vector<library::MovedMedia::HeldTrack> released = moved.TakeReleased();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].trackId, 2);
}

TEST(MovedMedia, TheRestIsDecodedAfterItsSlashesBecomeTheSeparator) {
  Machine windowsFiles(PathStyle::Windows, {kBeside}, {kBeside + "\\AC/DC\\a b.mp3"});
  library::MovedMedia windows(kLibrary, RulesOf(PathStyle::Windows), windowsFiles.system);
  windows.TakeMusicFolder(kMacMedia);
  windows.Decide();
  EXPECT_EQ(WriteTracks(windows, {"file:///Users/taro/Music/iTunes/iTunes%20Media/AC%2FDC/a%20b.mp3"}),
            (Written{{1, kBeside + "\\AC/DC\\a b.mp3"}}));

  Machine posixFiles(PathStyle::Posix, {kPosixBeside}, {kPosixBeside + "/AC\\DC/a b.mp3"});
  library::MovedMedia posix(kPosixLibrary, RulesOf(PathStyle::Posix), posixFiles.system);
  posix.TakeMusicFolder(kMacMedia);
  posix.Decide();
  EXPECT_EQ(WriteTracks(posix, {"file:///Users/taro/Music/iTunes/iTunes%20Media/AC%5CDC/a%20b.mp3"}),
            (Written{{1, kPosixBeside + "/AC\\DC/a b.mp3"}}));
}

// A track's path is read from its location once: at the new place where
// the moved media gives one, otherwise as the location names it, each
// decoded once.
TEST(MovedMedia, ATrackPathIsTheNewPlaceOrTheLocationsOwn) {
  const std::string url = "file:///Users/taro/Music/iTunes/iTunes%20Media/100%2541.mp3";
  const std::string elsewhere = "file:///D:/100%2541.mp3";
  EXPECT_EQ(library::TrackPathNow(url, nullptr).text, "\\Users\\taro\\Music\\iTunes\\iTunes Media\\100%41.mp3");

  Machine files(PathStyle::Windows, {kBeside}, {kBeside + "\\100%41.mp3"});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMacMedia);
  moved.Decide();
  EXPECT_EQ(library::TrackPathNow(url, &moved).text, "\\Users\\taro\\Music\\iTunes\\iTunes Media\\100%41.mp3");
  ASSERT_EQ(WriteTracks(moved, {url}), (Written{{1, kBeside + "\\100%41.mp3"}}));
  EXPECT_EQ(library::TrackPathNow(url, &moved).text, kBeside + "\\100%41.mp3");
  EXPECT_EQ(library::TrackPathNow(elsewhere, &moved).text, "D:\\100%41.mp3");
  const library::TrackPath stream = library::TrackPathNow("http://radio.example/a%20b.mp3", &moved);
  EXPECT_EQ(stream.text, "http://radio.example/a%20b.mp3");
  EXPECT_TRUE(stream.isUrl);
}

// The parse's media folder before the tracks decides; the one read from the
// end of the file counts without it; one after the tracks that differs from
// the end's turns the moving off for what follows.
TEST(MovedMedia, TheMediaFolderAtTheEndCountsUnlessOneComesBeforeTheTracks) {
  Machine files(PathStyle::Windows, {kBeside}, {TrackIn(kBeside, 1), kBeside + "\\1.mp3"});
  library::MovedMedia fromTheEnd(kLibrary, RulesOf(PathStyle::Windows), files.system);
  fromTheEnd.TakeTailMusicFolder(kMedia);
  fromTheEnd.Decide();
  EXPECT_EQ(WriteTracks(fromTheEnd, {TrackUrl(1)}), (Written{{1, TrackIn(kBeside, 1)}}));
  fromTheEnd.TakeMusicFolder(kMedia);
  EXPECT_TRUE(fromTheEnd.Active());
  fromTheEnd.TakeMusicFolder("file:///C:/Other/");
  EXPECT_FALSE(fromTheEnd.Active());

  library::MovedMedia beforeTheTracks(kLibrary, RulesOf(PathStyle::Windows), files.system);
  beforeTheTracks.TakeTailMusicFolder("file:///C:/Other/");
  beforeTheTracks.TakeMusicFolder(kMedia);
  beforeTheTracks.Decide();
  EXPECT_EQ(WriteTracks(beforeTheTracks, {TrackUrl(1)}), (Written{{1, TrackIn(kBeside, 1)}}));
  beforeTheTracks.TakeMusicFolder("file:///C:/Other/");  // a second key after the tracks: only the end's is compared
  EXPECT_TRUE(beforeTheTracks.Active());
}

TEST(MovedMedia, AsksNothingWithoutAMediaFolderOrWithOneTakenTooLate) {
  Machine files(PathStyle::Windows, {kBeside}, {kTrackNow});
  library::MovedMedia none(kLibrary, RulesOf(PathStyle::Windows), files.system);
  none.Decide();
  library::MovedMedia late(kLibrary, RulesOf(PathStyle::Windows), files.system);
  late.Decide();
  late.TakeMusicFolder(kMedia);
  late.Decide();
  EXPECT_FALSE(none.Active());
  EXPECT_FALSE(late.Active());
  EXPECT_EQ(WriteTracks(late, {kTrack}), (Written{{1, std::nullopt}}));
  EXPECT_EQ(files.Asked(), std::vector<std::string>{});
}

TEST(MovedMedia, ATrackWithANulInItsPathIsNotThere) {
  Machine files(PathStyle::Windows, {kBeside}, {kBeside + "\\a"});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  EXPECT_EQ(WriteTracks(moved, {"file:///C:/Users/taro/Music/iTunes/iTunes%20Media/a%00b"}),
            (Written{{1, std::nullopt}}));
  EXPECT_EQ(files.Asked(), (std::vector<std::string>{kOld, "folder " + kBeside, "folder " + kOlderBeside}));
}

// The line of a moved track is made as any other: in code page 932, with
// short names for what code page 932 lacks.
TEST(MovedMedia, TheLineOfAMovedTrackHasShortNames) {
  const std::string url = "file:///C:/Users/taro/Music/iTunes/iTunes%20Media/Bj%C3%B6rk/%E9%9F%B3.mp3";
  const std::string track = kBeside + "\\Bj\xC3\xB6rk\\\xE9\x9F\xB3.mp3";  // Björk, 音
  Machine files(PathStyle::Windows, {kBeside}, {track});
  library::MovedMedia moved(kLibrary, RulesOf(PathStyle::Windows), files.system);
  moved.TakeMusicFolder(kMedia);
  moved.Decide();
  ASSERT_TRUE(moved.Hold(1, url));
  ASSERT_EQ(moved.TakeReleased().size(), 1u);
  files.system.SetShortName(kBeside, "ITUNES~1");
  files.system.SetShortName(kBeside + "\\Bj\xC3\xB6rk", "BJRK~1");
  const std::unique_ptr<platform::ShortPaths> shortPaths = files.system.ShortPaths();
  size_t replaced = 0;
  EXPECT_EQ(LocationLine(url, SystemCp932(), &replaced, shortPaths.get(), &moved),
            kBeside + "\\BJRK~1\\\x89\xB9.mp3");
  EXPECT_EQ(replaced, 0u);
  EXPECT_EQ(files.system.Asked(Call::ShortPath), std::vector<std::string>{track});
  EXPECT_EQ(moved.Count(), 1u);
}

// On POSIX, where no name has a short form, a Mac's decomposed name whose
// composed form code page 932 holds whole is written composed where the copy
// holds that name, as Windows writes it; no other line asks anything.
struct PosixComposedCase {
  const char* name;
  std::string rest;                // of the track's URL after the media folder
  std::set<std::string> there;     // beside the library, composed as the copy holds them
  std::string line;                // UTF-8, in code page 932 in the line
  std::vector<std::string> asked;  // beside the library
  size_t spaces;
};

void PrintTo(const PosixComposedCase& testCase, std::ostream* out) { *out << testCase.name; }

class PosixComposedNames : public testing::TestWithParam<PosixComposedCase> {};

TEST_P(PosixComposedNames, AreWrittenComposedWhereTheCopyHoldsThem) {
  const PosixComposedCase& c = GetParam();
  const std::string confirming = kPosixBeside + "/a.mp3";
  Machine files(PathStyle::Posix, {kPosixBeside}, {confirming});
  // POSIX's answer for a file there is its path itself.
  for (const std::string& there : c.there) files.system.AddFile(kPosixBeside + "/" + there, "");
  library::MovedMedia moved(kPosixLibrary, RulesOf(PathStyle::Posix), files.system);
  moved.TakeMusicFolder(kMacMedia);
  moved.Decide();
  ASSERT_TRUE(moved.Hold(1, std::string(kMacMedia) + "a.mp3"));
  ASSERT_TRUE(moved.Active());
  const std::unique_ptr<platform::ShortPaths> shortPaths = files.system.ShortPaths();
  size_t spaces = 0;
  std::string line;
  text::AppendUtf8AsCp932(line, kPosixBeside + "/" + c.line, SystemCp932());
  EXPECT_EQ(LocationLine(std::string(kMacMedia) + c.rest, SystemCp932(), &spaces, shortPaths.get(), &moved), line);
  std::vector<std::string> asked;
  for (const std::string& path : files.system.Asked(Call::ShortPath))
    asked.push_back(path.substr(kPosixBeside.size() + 1));
  EXPECT_EQ(asked, c.asked);
  EXPECT_EQ(spaces, c.spaces);
}

const std::string kClassroom = "03 \xE6\x95\x99\xE5\xAE\xA4\xE3\x81\xA7.mp3";                            // 03 教室で

INSTANTIATE_TEST_SUITE_P(
    Cases, PosixComposedNames,
    testing::Values(
        PosixComposedCase{"VoicedMarkComposedThere", "Music/03%20%E6%95%99%E5%AE%A4%E3%81%A6%E3%82%99.mp3",
                          {"Music/" + kClassroom}, "Music/" + kClassroom, {"Music/" + kClassroom}, 0},
        PosixComposedCase{"ComposedNotThere", "Music/03%20%E6%95%99%E5%AE%A4%E3%81%A6%E3%82%99.mp3",
                          {}, "Music/03 \xE6\x95\x99\xE5\xAE\xA4\xE3\x81\xA6 .mp3", {"Music/" + kClassroom}, 1},
        // U+F929, which code page 932 holds and composing would change, stays.
        PosixComposedCase{"OnlyWhatCp932LacksComposed", "%EF%A4%A9/%E3%83%86%E3%82%99%E3%82%B9.mp3",
                          {"\xEF\xA4\xA9/\xE3\x83\x87\xE3\x82\xB9.mp3"},
                          "\xEF\xA4\xA9/\xE3\x83\x87\xE3\x82\xB9.mp3",
                          {"\xEF\xA4\xA9/\xE3\x83\x87\xE3\x82\xB9.mp3"}, 0},
        // é, composed or not, is no character of code page 932: no line of it opens.
        PosixComposedCase{"ComposedStillLacking", "Beyonce%CC%81.mp3", {"Beyonc\xC3\xA9.mp3"}, "Beyonce .mp3", {}, 1},
        PosixComposedCase{"NothingToCompose", "Beyonc%C3%A9.mp3", {"Beyonc\xC3\xA9.mp3"}, "Beyonc .mp3", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
