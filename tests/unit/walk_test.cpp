// Text reaches an action only at the exact places of the walk's node table.
#include "walker/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "import.h"
#include "m3u/record.h"
#include "memory_input.h"
#include "scripted_system.h"
#include "styled_path_rules.h"
#include "system_cp932.h"
#include "temp_folder.h"
#include "this_system.h"

using marovel::Import;
using marovel::ImportOutcome;

namespace {

// Leaves the plist, its top dict and the Tracks dictionary open, so the text appended next has to
// be a track's key or the closing of Tracks. A document built on it must close all three itself to
// parse.
const std::string kHead = "<plist version='1.0'><dict><key>Tracks</key><dict>";

// A library of `tracks` (the Tracks dictionary's content) and one playlist,
// "Probe", whose entries are the track IDs 0 to 9: its lines tell what the
// walk stored for each.
std::string WithProbe(const std::string& tracks) {
  std::string document = kHead + tracks +
                         "</dict><key>Playlists</key><array><dict><key>Name</key><string>Probe</string>"
                         "<key>Playlist Items</key><array>";
  // The entries go in ascending order from 0, so line n + 1 of "Probe.m3u" belongs to track ID n.
  // Tracks() depends on this order to give each line its ID back.
  for (int id = 0; id < 10; ++id)
    document += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>";
  return document + "</array></dict></array></dict></plist>";
}

// Runs a walk over `document` with playlists going to a fresh folder.
class Walk {
 public:
  // The whole run happens in the constructor: the writer, the walker and the parser are gone when
  // it returns, and only the two flags and the files in the folder remain to be checked. `chunk`
  // sets how the document is cut up on its way to the parser, and a null `moved` runs the walk
  // without any relocation of the media folder.
  explicit Walk(const std::string& document, size_t chunk = 64 * 1024, library::MovedMedia* moved = nullptr) {
    platform::SystemError error;
    const std::unique_ptr<platform::OutputFolder> folder = platform::SystemOutputFiles().Open(
        folder_.path().u8string(), "lock", std::chrono::seconds(1), error);
    EXPECT_TRUE(folder) << error.text;
    m3u::PlaylistWriter playlists(*folder, SystemCp932(), std::nullopt);
    walker::Walk walk(playlists, SystemCp932(), nullptr, moved);
    xml::ParserHandle parser = xml::CreateParser();
    EXPECT_TRUE(parser);
    // The order matters from here on. The walk must be attached before the parse for the parser's
    // events to reach it, Finish needs the parse's result and is called after a failed parse too,
    // and MoveStaged has to come before anything reads the folder for playlists.
    walk.Attach(*parser);
    MemoryInput input{document, chunk};
    parsed = xml::Parse(parser.get(), MemoryInput::Read, &input);
    walk.Finish(parsed);
    playlists.MoveStaged();
    allWritten = walk.Counts().failed == 0;
  }

  // The lines of the track IDs 0 to 9, by ID, where the probe found one.
  std::map<int32_t, std::string> Tracks() const {
    std::map<int32_t, std::string> lines;
    // If the probe was not written, operator[] gives an empty string, no line is read, and the
    // count check below fails with 0 instead of 10.
    std::istringstream probe(Playlists()["Probe.m3u"]);
    int32_t id = 0;
    for (std::string line; std::getline(probe, line); ++id) {
      // The playlist's lines end in CR LF and getline takes only the LF. Without this, the line of
      // an ID that has no location would be "\r" rather than empty, and the ID would count as
      // found.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines[id] = line;
    }
    // Blank lines count as well, since every entry writes a line whether or not its track has a
    // location. An entry dropped without a line would move all later lines to the wrong ID, and
    // this check catches that.
    EXPECT_EQ(id, 10) << "the probe's lines";
    return lines;
  }

  // Reads the folder afresh on each call and keeps only the ".m3u" files, by name with their full
  // bytes. A test that compares the whole map therefore also fails on a playlist too many, not
  // just on a wrong one.
  std::map<std::string, std::string> Playlists() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      if (entry.path().extension() == ".m3u") files[entry.path().filename().string()] = ReadWholeFile(entry.path());
    }
    return files;
  }

  // The two flags are independent: a document cut short leaves `parsed` false, while `allWritten`
  // is still true if no playlist failed to be written.
  bool parsed = false;
  bool allWritten = false;

 private:
  // A member rather than a local of the constructor, because Playlists() and Tracks() read the
  // files after the run is over.
  TempFolder folder_;
};

using Files = std::map<std::string, std::string>;
using Tracks = std::map<int32_t, std::string>;

// Track 7 keeps its location although its Name holds a file URL too, 8 has none and stays out of
// the map, and the second Location of 9 replaces the first. The key "none" is not a number and its
// track is stored under ID 0.
TEST(Walk, StoresLocationsOnlyAfterTheLocationKey) {
  Walk walk(
      WithProbe("<key>7</key><dict><key>Location</key>\n\t<string>file://localhost/C:/a.mp3</string>"
                "<key>Name</key><string>file://localhost/C:/not-a-location</string></dict>"
                "<key>8</key><dict><key>Name</key><string>no location</string></dict>"
                "<key>9</key><dict><key>Location</key><string>file://localhost/C:/first</string>"
                "<key>Location</key><string>file://localhost/C:/second</string></dict>"
                "<key>none</key><dict><key>Location</key><string>file://localhost/C:/zero</string></dict>"));
  EXPECT_TRUE(walk.parsed);
  EXPECT_EQ(walk.Tracks(), (Tracks{{7, "C:\\a.mp3"}, {9, "C:\\second"}, {0, "C:\\zero"}}));
}

// Text is asked for only where it is read, and again after a child element.
TEST(Walk, TextAfterAChildElementIsStillRead) {
  // The child element splits the string's text in two, and each part arrives as a location of its
  // own. The later one replaces the earlier, so the result is "C:\second" and not the two parts
  // joined.
  Walk walk(
      WithProbe("<key>7</key><dict><key>Location</key><string>file:///C:/first<x/>file:///C:/second</string></dict>"));
  EXPECT_TRUE(walk.parsed);
  EXPECT_EQ(walk.Tracks(), (Tracks{{7, "C:\\second"}}));
}

// P gets exactly two lines: "C:\one" for its entry 1 and a blank one for its entry 2, whose track
// stood in the prefixed dict and was never stored. Had the loose integer or the nested dict
// counted as entries, "C:\one" would appear more than once.
TEST(Walk, TextElsewhereReachesNoRow) {
  // A prefixed dict, a dict below the entries and an integer directly in the
  // playlist: none of them is an entry, nor the prefixed dict a track; and
  // the playlist after them is read as ever.
  Walk walk(kHead +
            "<key>1</key><dict><key>Location</key><string>file://localhost/C:/one</string></dict>"
            "<key>2</key><x:dict xmlns:x='urn:x'><key>Location</key><string>file://localhost/C:/two</string></x:dict>"
            "</dict><key>Playlists</key><array>"
            "<dict><key>Name</key><string>P</string><integer>1</integer><key>Playlist Items</key><array>"
            "<dict><key>Track ID</key><integer>1</integer><dict><integer>1</integer></dict></dict>"
            "<dict><key>Track ID</key><integer>2</integer></dict></array></dict>"
            "<dict><key>Name</key><string>Q</string><key>Playlist Items</key><array>"
            "<dict><key>Track ID</key><integer>1</integer></dict></array></dict></array></dict></plist>");
  EXPECT_TRUE(walk.parsed);
  EXPECT_EQ(walk.Playlists(), (Files{{"P.m3u", "C:\\one\r\n\r\n"}, {"Q.m3u", "C:\\one\r\n"}}));
}

TEST(Walk, JoinedTextArrivesInOneCallAtEveryChunkSize) {
  const std::string document =
      kHead +
      "<key>1</key><dict><key>Loc<![CDATA[ation]]></key><string>file://localhost/C:/R&#38;B/T&amp;J.mp3</string></dict>"
      "</dict><key>Playlists</key><array><dict><key>Name</key><string>R&#38;<![CDATA[B]]></string>"
      "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
      "</dict></array></dict></plist>";
  // A chunk of 1 byte puts a cut inside every entity and every CDATA mark, while 64 leaves many of
  // them whole. If the pieces came through one at a time, "Loc" and "ation" would not match the
  // Location key, and the name "R&B" would be broken up at its ampersand.
  for (size_t chunk : {1, 2, 3, 7, 64}) {
    Walk walk(document, chunk);
    EXPECT_EQ(walk.Playlists(), (Files{{"R&B.m3u", "C:\\R&B\\T&J.mp3\r\n"}})) << "chunk " << chunk;
  }
}

// The first Name already creates its file, so "A.m3u" exists with no content once the second Name
// takes over, and the entry goes to B alone. Track 5 is unknown, which gives a blank line: "\r\n"
// means one entry without a location, "" means no entries.
TEST(Walk, ASecondNameClosesTheFirstFile) {
  Walk walk(kHead +
            "</dict><key>Playlists</key><array><dict><key>Name</key><string>A</string>"
            "<key>Name</key><string>B</string><key>Playlist Items</key><array>"
            "<dict><key>Track ID</key><integer>5</integer></dict></array></dict></array></dict></plist>");
  EXPECT_EQ(walk.Playlists(), (Files{{"A.m3u", ""}, {"B.m3u", "\r\n"}}));
}

// The text stops inside the third entry's key. The two entries completed before that point are
// written and the file is finished as usual, so only `parsed` reports the cut.
TEST(Walk, APlaylistOpenWhenTheParseFailsKeepsItsEntries) {
  Walk walk(kHead +
            "<key>1</key><dict><key>Location</key><string>C:/a</string></dict>"
            "</dict><key>Playlists</key><array><dict><key>Name</key><string>Cut</string>"
            "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict>"
            "<dict><key>Track ID</key><integer>1</integer></dict><dict><key>Track");
  EXPECT_FALSE(walk.parsed);
  EXPECT_TRUE(walk.allWritten);
  EXPECT_EQ(walk.Playlists(), (Files{{"Cut.m3u", "C:\\a\r\nC:\\a\r\n"}}));
}

// Sorted keys put "Playlists" before "Tracks": entries wait as track IDs.
TEST(Walk, PlaylistsBeforeTheTracksAreWrittenWhenTheDocumentEnds) {
  // In the first playlist the entry for track 1 comes before any Name, so it reaches no file and A
  // stays empty. B keeps its own order, 2 then 1, and gets a blank line for the unknown track 3. C
  // has no items at all and still gets its empty file.
  Walk walk(
      "<plist><dict><key>Playlists</key><array>"
      "<dict><key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict></array>"
      "<key>Name</key><string>A</string><key>Name</key><string>B</string><key>Playlist Items</key><array>"
      "<dict><key>Track ID</key><integer>2</integer></dict><dict><key>Track ID</key><integer>1</integer></dict>"
      "<dict><key>Track ID</key><integer>3</integer></dict></array></dict>"
      "<dict><key>Name</key><string>C</string></dict></array>"
      "<key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>file:///C:/one</string></dict>"
      "<key>2</key><dict><key>Location</key><string>file:///C:/two</string></dict></dict></dict></plist>");
  EXPECT_TRUE(walk.parsed);
  EXPECT_EQ(walk.Playlists(), (Files{{"A.m3u", ""}, {"B.m3u", "C:\\two\r\nC:\\one\r\n\r\n"}, {"C.m3u", ""}}));
}

// `moved` tells whether the track's path must lead to the folder beside the library (true) or stay
// as the document has it (false).
struct MusicFolderCase {
  const char* name;
  std::string document;
  bool moved;
};

void PrintTo(const MusicFolderCase& testCase, std::ostream* out) { *out << testCase.name; }

class MusicFolder : public testing::TestWithParam<MusicFolderCase> {};

const std::string kMovedFolder = "<key>Music Folder</key><string>file:///Users/x/Media/</string>";
const std::string kTrack = "<key>1</key><dict><key>Location</key><string>file:///Users/x/Media/a.mp3</string></dict>";
const std::string kPlaylist =
    "<dict><key>Name</key><string>P</string><key>Playlist Items</key><array>"
    "<dict><key>Track ID</key><integer>1</integer></dict></array></dict>";

// Read where it comes before the tracks, whole at every chunk size.
TEST_P(MusicFolder, CountsOnlyBeforeTheTracks) {
  for (size_t chunk : {1, 5, 64 * 1024}) {
    // A machine where the media folder "file:///Users/x/Media/" was moved
    // to "L\\iTunes Media" beside the library, every track of it there.
    ScriptedSystem files(platform::PathStyle::Windows);
    files.AddFile("L\\iTunes Media\\a.mp3", "");
    // Made anew for each chunk size, so that the count checked below is that of this one run: 1
    // when the single track was relocated, 0 when its path was kept.
    library::MovedMedia moved("L", RulesOf(platform::PathStyle::Windows), files);
    Walk walk(GetParam().document, chunk, &moved);
    EXPECT_TRUE(walk.parsed);
    EXPECT_EQ(walk.Playlists(),
              (Files{{"P.m3u", GetParam().moved ? "L\\iTunes Media\\a.mp3\r\n" : "\\Users\\x\\Media\\a.mp3\r\n"}}))
        << "chunk " << chunk;
    EXPECT_EQ(moved.Count(), GetParam().moved ? 1u : 0u);
  }
}

// What decides is whether the folder's string was read, as the value of its own key in the top
// dict, before the first track. Playlists may come earlier, as with sorted keys, since their
// entries wait for the tracks. In "InPieces", &#100; is the letter "d", so the parts join to
// "Media/". In "NotAString" the integer uses up the Music Folder key, and the string after it
// belongs to "Other".
INSTANTIATE_TEST_SUITE_P(
    Places, MusicFolder,
    testing::Values(
        MusicFolderCase{"InITunesOrder",
                        "<plist><dict><key>Major Version</key><integer>1</integer>" + kMovedFolder +
                            "<key>Library Persistent ID</key><string>E099EC6CD7363CA5</string><key>Tracks</key><dict>" +
                            kTrack + "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        true},
        MusicFolderCase{"WithSortedKeys",
                        "<plist><dict>" + kMovedFolder + "<key>Playlists</key><array>" + kPlaylist +
                            "</array><key>Tracks</key><dict>" + kTrack + "</dict></dict></plist>",
                        true},
        MusicFolderCase{"InPieces",
                        "<plist><dict><key>Music <![CDATA[Folder]]></key><string>file:///Users/x/<![CDATA[Me]]>"
                        "&#100;ia/</string><key>Tracks</key><dict>" +
                            kTrack + "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        true},
        MusicFolderCase{"AfterTheTracks",
                        "<plist><dict><key>Tracks</key><dict>" + kTrack + "</dict>" + kMovedFolder +
                            "<key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        false},
        MusicFolderCase{"NotAString",
                        "<plist><dict><key>Music Folder</key><integer>1</integer><key>Other</key>"
                        "<string>file:///Users/x/Media/</string><key>Tracks</key><dict>" +
                            kTrack + "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        false},
        MusicFolderCase{"AfterAnEmptyKey",
                        "<plist><dict><key>Music Folder</key><key></key><string>file:///Users/x/Media/</string>"
                        "<key>Tracks</key><dict>" +
                            kTrack + "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        false},
        MusicFolderCase{"AfterAKeyOfASkippedEntity",
                        "<!DOCTYPE plist SYSTEM 'plist.dtd'><plist><dict><key>Music Folder</key><key>&e;</key>"
                        "<string>file:///Users/x/Media/</string><key>Tracks</key><dict>" +
                            kTrack + "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        false},
        MusicFolderCase{"InATrack",
                        "<plist><dict><key>Tracks</key><dict><key>2</key><dict>" + kMovedFolder + "</dict>" + kTrack +
                            "</dict><key>Playlists</key><array>" + kPlaylist + "</array></dict></plist>",
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Keys that give no text ---------------------------------------------------

// A key that gives the walk no text (empty, a comment or an empty CDATA
// section, or only an entity the parser skips under a DOCTYPE with an
// external ID) is a key all the same, named "": the value after it is its
// own, which nothing reads, never the value of the key before it. Each
// library is imported with the pre-filter and without it, each time with
// every form of such a key where "{}" stands.
struct EmptyKeyCase {
  const char* name;
  std::string library;
  Files expected;  // the playlists, and ".ids", the persistent IDs recorded of "1" and "2"
};

void PrintTo(const EmptyKeyCase& testCase, std::ostream* out) { *out << testCase.name; }

constexpr const char* kKeysWithoutText[] = {"<key></key>", "<key>&e;</key>", "<key><!-- --></key>",
                                            "<key><![CDATA[]]></key>"};

// Replaces every "{}" in its own copy of the library. The loop ends because none of the keys put
// in contains "{}" itself.
std::string WithKey(std::string library, std::string_view key) {
  for (size_t at; (at = library.find("{}")) != std::string::npos;) library.replace(at, 2, key);
  return library;
}

// Runs a complete import, not just the walk, because the pre-filter is an option of the import.
// Each call lays out a new music folder with an iTunes folder and its library file inside, so no
// playlist or record of an earlier run can show up in the result.
Files ImportedPlaylists(const std::string& library, bool prefilter) {
  TempFolder music;
  const std::filesystem::path itunes = music.path() / "iTunes";
  std::filesystem::create_directory(itunes);
  WriteWholeFile(itunes / "iTunes Music Library.xml", library);
  marovel::ImportOptions options;
  options.prefilter = prefilter;
  const ImportOutcome outcome = Import(ThisSystemWith(music.path().u8string()), options);
  // This holds for every case, the one that expects no playlist at all included: a key without
  // text must not make the import report anything.
  EXPECT_TRUE(outcome.messages.empty());
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(itunes)) {
    if (entry.path().extension() == ".m3u") files[entry.path().filename().u8string()] = ReadWholeFile(entry.path());
  }
  const std::string record = ReadWholeFile(itunes / std::string(m3u::kRecordFileName));
  std::string ids;
  for (const char* id : {"1", "2"}) {
    // A persistent ID in these libraries is one digit repeated 16 times, so "1" is looked for in
    // the record as "1111111111111111".
    if (record.find(std::string(16, *id)) != std::string::npos) ids += id;
  }
  // Added only when an ID was found, so the cases that give no persistent ID need not list ".ids".
  // The name cannot clash with a playlist's, which ends in ".m3u".
  if (!ids.empty()) files[".ids"] = ids;
  return files;
}

// The external ID is needed for the "&e;" form of the key: with it, an entity that is declared
// nowhere is skipped, while without a DOCTYPE it would make the document malformed. Every library
// of the EmptyKeys cases therefore has to start with this.
const std::string kDoctype =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// A track's pairs as iTunes writes them, with some the pre-filter drops.
std::string TrackPairs(const std::string& location) {
  return "<key>Track ID</key><integer>1</integer><key>Genre</key><string>Rock</string>" + location +
         "<key>Kind</key><string>MPEG</string>";
}
// The name "a" gives a location that a playlist shows as "C:\a.mp3", which is what the expected
// texts below are made of.
std::string LocationOf(const char* name) {
  return std::string("<key>Location</key><string>file://localhost/C:/") + name + ".mp3</string>";
}
std::string Entries(std::initializer_list<int> ids) {
  std::string entries = "<key>Playlist Items</key><array>";
  for (int id : ids) entries += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>";
  return entries + "</array>";
}
std::string LibraryOf(const std::string& tracks, const std::string& playlists) {
  return kDoctype + "<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>\n\t<dict>" + tracks +
         "</dict>\n\t<key>Playlists</key>\n\t<array>" + playlists + "</array>\n</dict>\n</plist>\n";
}
// Track 1 at "a", and `playlist`.
std::string WithPlaylist(const std::string& playlist) {
  return LibraryOf("<key>1</key><dict>" + TrackPairs(LocationOf("a")) + "</dict>", "<dict>" + playlist + "</dict>");
}
// A track 1 of `pairs`, and the playlist "P" of it.
std::string WithTrack(const std::string& pairs) {
  return LibraryOf("<key>1</key><dict>" + pairs + "</dict>",
                   "<dict><key>Name</key><string>P</string>" + Entries({1}) + "</dict>");
}

class EmptyKeys : public testing::TestWithParam<EmptyKeyCase> {};

// Four forms of the key, each with and without the pre-filter, make eight imports for each case,
// and all eight must give the same files.
TEST_P(EmptyKeys, AreKeysOfTheirOwnWithAndWithoutThePrefilter) {
  for (const char* key : kKeysWithoutText) {
    const std::string library = WithKey(GetParam().library, key);
    for (const bool prefilter : {false, true}) {
      EXPECT_EQ(ImportedPlaylists(library, prefilter), GetParam().expected)
          << key << (prefilter ? ", with the pre-filter" : ", without the pre-filter");
    }
  }
}

// The value after "{}" is lost to the key before it. After a complete pair this leaves the first
// value in force: location "a", name "A", ID "1". Between a key and its value it leaves the key
// with none: a blank line for a track without location, an empty file for a playlist without
// items, no line for an item without an ID, and no file without playlists. "BeforeATrack" differs:
// the dict after the empty key is still a track, stored under ID 0, so entry 0 gives "b".
INSTANTIATE_TEST_SUITE_P(
    Places, EmptyKeys,
    testing::Values(
        EmptyKeyCase{"AfterALocation",
                     WithTrack(TrackPairs(LocationOf("a") + "{}<string>file://localhost/C:/b.mp3</string>")),
                     {{"P.m3u", "C:\\a.mp3\r\n"}}},
        EmptyKeyCase{"BetweenTheLocationKeyAndItsValue",
                     WithTrack(TrackPairs("<key>Location</key>{}<string>file://localhost/C:/b.mp3</string>")),
                     {{"P.m3u", "\r\n"}}},
        EmptyKeyCase{"BeforeATrack",
                     LibraryOf("<key>1</key><dict>" + TrackPairs(LocationOf("a")) + "</dict>{}<dict>" +
                                   TrackPairs(LocationOf("b")) + "</dict>",
                               "<dict><key>Name</key><string>P</string>" + Entries({0, 1}) + "</dict>"),
                     {{"P.m3u", "C:\\b.mp3\r\nC:\\a.mp3\r\n"}}},
        EmptyKeyCase{"AfterAPlaylistName",
                     WithPlaylist("<key>Name</key><string>A</string>{}<string>B</string>" + Entries({1})),
                     {{"A.m3u", "C:\\a.mp3\r\n"}}},
        EmptyKeyCase{"AfterAPersistentId",
                     WithPlaylist("<key>Name</key><string>P</string><key>Playlist Persistent ID</key><string>" +
                                  std::string(16, '1') + "</string>{}<string>" + std::string(16, '2') + "</string>" +
                                  Entries({1})),
                     {{"P.m3u", "C:\\a.mp3\r\n"}, {".ids", "1"}}},
        EmptyKeyCase{"BeforeThePlaylistItems",
                     WithPlaylist("<key>Name</key><string>P</string><key>Playlist Items</key>{}<array>"
                                  "<dict><key>Track ID</key><integer>1</integer></dict></array>"),
                     {{"P.m3u", ""}}},
        EmptyKeyCase{"BeforeAnItemsTrackId",
                     WithPlaylist("<key>Name</key><string>P</string><key>Playlist Items</key><array><dict>"
                                  "<key>Track ID</key>{}<integer>1</integer></dict>"
                                  "<dict><key>Track ID</key><integer>1</integer></dict></array>"),
                     {{"P.m3u", "C:\\a.mp3\r\n"}}},
        EmptyKeyCase{"AfterTheTracks",
                     kDoctype + "<plist><dict><key>Tracks</key><dict><key>1</key><dict>" + TrackPairs(LocationOf("a")) +
                         "</dict></dict>{}<dict><key>2</key><dict>" + TrackPairs(LocationOf("b")) +
                         "</dict></dict><key>Playlists</key><array><dict><key>Name</key><string>P</string>" +
                         Entries({1, 2}) + "</dict></array></dict></plist>",
                     {{"P.m3u", "C:\\a.mp3\r\n\r\n"}}},
        EmptyKeyCase{"BetweenTheTracksKeyAndItsValue",
                     kDoctype + "<plist><dict><key>Tracks</key>{}<dict><key>1</key><dict>" +
                         TrackPairs(LocationOf("a")) +
                         "</dict></dict><key>Playlists</key><array><dict><key>Name</key><string>P</string>" +
                         Entries({1}) + "</dict></array></dict></plist>",
                     {{"P.m3u", "\r\n"}}},
        EmptyKeyCase{"BetweenThePlaylistsKeyAndItsValue",
                     kDoctype + "<plist><dict><key>Tracks</key><dict><key>1</key><dict>" + TrackPairs(LocationOf("a")) +
                         "</dict></dict><key>Playlists</key>{}<array><dict><key>Name</key><string>P</string>" +
                         Entries({1}) + "</dict></array></dict></plist>",
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Walk, LargePlaylistsAreWrittenWhole) {
  std::string document = kHead + "<key>1</key><dict><key>Location</key><string>file://localhost/C:/" +
                         std::string(300, 'a') +
                         ".mp3</string></dict></dict><key>Playlists</key><array>"
                         "<dict><key>Name</key><string>Big</string><key>Playlist Items</key><array>";
  const int entries = 5000;  // well past one write block
  for (int i = 0; i < entries; ++i) document += "<dict><key>Track ID</key><integer>1</integer></dict>";
  document += "</array></dict></array></dict></plist>";
  Walk walk(document);
  // Each line has 309 bytes (3 + 300 + 4 + 2), so the file comes to 1,545,000 bytes. Comparing all
  // of it shows a line that is lost, doubled or cut where one write block ends and the next
  // begins.
  std::string line = "C:\\" + std::string(300, 'a') + ".mp3\r\n";
  std::string expected;
  for (int i = 0; i < entries; ++i) expected += line;
  EXPECT_EQ(walk.Playlists(), (Files{{"Big.m3u", expected}}));
}

}  // namespace
