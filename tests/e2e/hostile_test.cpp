// Libraries made to hurt the reader: the host must survive them, memory must
// stay bounded, nothing outside the library may be read, and what can be
// written is written. HostileHuge holds the cases that write hundreds of
// megabytes or a million elements: the long ones (CTest label slow).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "host_run.h"
#include "music_folder.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = MAROVEL_FIXTURES_DIR;
using Files = std::map<std::string, std::string>;

constexpr long kMiB = 1024;

// What an import took beyond the host's own peak on a small library stays
// under `limitMiB`. AddressSanitizer keeps freed memory in quarantine and pads
// every block, so there the figure says nothing about the plugin.
#if defined(__SANITIZE_ADDRESS__)
void ExpectMemoryBelow(const HostRun&, long) {}
#else
long BaselineMemoryKiB() {
  static const long baseline = MusicFolder(kFixtures / "rock" / "library.xml").Import().peakMemoryKiB;
  return baseline;
}

void ExpectMemoryBelow(const HostRun& run, long limitMiB) {
  EXPECT_LT(run.peakMemoryKiB - BaselineMemoryKiB(), limitMiB * kMiB);
}
#endif

// A library with one track and, after whatever `hostile` adds inside the
// playlists array, a last playlist that must still be written.
void WriteLibrary(const fs::path& path, const std::function<void(std::ostream&)>& hostile) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>Tracks</key><dict><key>1</key><dict><key>Location</key>"
         "<string>file://localhost/C:/one.mp3</string></dict></dict>"
         "<key>Playlists</key><array>\n";
  hostile(out);
  out << "<dict><key>Name</key><string>Last</string><key>Playlist Items</key><array>"
         "<dict><key>Track ID</key><integer>1</integer></dict></array></dict>\n"
         "</array></dict></plist>\n";
}

const std::string kLastPlaylist = "C:\\one.mp3\r\n";

TEST(Hostile, BillionLaughsFailsQuicklyInLittleMemory) {
  MusicFolder music(kFixtures / "hostile" / "billion_laughs.xml");
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(4));
  ExpectMemoryBelow(run, 32);
  EXPECT_TRUE(music.Playlists().empty());
}

// A library whose DOCTYPE holds an internal subset, declaring entities or
// not, is refused before its root: message 4, and every playlist file as it
// was, the earlier one byte for byte and no new one beside it, though the
// library holds one playlist of that name and one of none.
class HostileDoctype : public testing::TestWithParam<const char*> {};

TEST_P(HostileDoctype, ShowsMessage4AndTouchesNoPlaylistFile) {
  MusicFolder music(kFixtures / "hostile" / GetParam());
  const Files earlier{{"Rock.m3u", "C:\\earlier\\and a longer line than the import would write.mp3\r\n"}};
  for (const auto& [name, content] : earlier) WriteWholeFile(music.itunes() / name, content);
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(4));
  EXPECT_EQ(music.Playlists(), earlier);
}

INSTANTIATE_TEST_SUITE_P(Refused, HostileDoctype, testing::Values("entity_declared.xml", "internal_subset.xml"),
                         [](const auto& info) {
                           const std::string file = info.param;
                           return file.substr(0, file.find('.'));
                         });

TEST(Hostile, ExternalEntitiesAreNeverRead) {
  MusicFolder music;
  const fs::path secret = fs::path(music.path()) / "secret.txt";
  WriteWholeFile(secret, "SECRET");
  WriteWholeFile(music.libraryPath(),
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY leak SYSTEM \"file://" + secret.string() +
                     "\">]>\n<plist version=\"1.0\"><dict><key>Tracks</key><dict><key>1</key><dict>"
                     "<key>Location</key><string>C:/&leak;.mp3</string></dict></dict>"
                     "<key>Playlists</key><array><dict><key>Name</key><string>P&leak;</string>"
                     "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict>"
                     "</array></dict></array></dict></plist>\n");
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(4));  // refused at the declaration
  EXPECT_TRUE(music.Playlists().empty());
}

TEST(HostileHuge, AMillionNestedElements) {
  MusicFolder music;
  WriteLibrary(music.libraryPath(), [](std::ostream& out) {
    const int depth = 1000000;
    for (int i = 0; i < depth; ++i) out << "<array>";
    for (int i = 0; i < depth; ++i) out << "</array>";
  });
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(music.Playlists(), (Files{{"Last.m3u", kLastPlaylist}}));
  ExpectMemoryBelow(run, 300);  // the parser's budget bounds it
}

TEST(HostileHuge, AHundredMegabyteTextNode) {
  MusicFolder music;
  WriteLibrary(music.libraryPath(), [](std::ostream& out) {
    out << "<dict><key>Name</key><string>Huge</string><key>Notes</key><string>";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) out << block;
    out << "</string></dict>\n";
  });
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_EQ(music.Playlists(), (Files{{"Huge.m3u", ""}, {"Last.m3u", kLastPlaylist}}));
  ExpectMemoryBelow(run, 32);
}

TEST(HostileHuge, AHundredThousandPlaylistsOfOneName) {
  // Each gets a file of its own, "p (2)" to "p (100000)": the numbers must
  // not be searched from 2 for each, and the names kept stay small. In
  // memory where it can be: a disk turns a hundred thousand new files into
  // minutes of flushing, which says nothing about the plugin.
  const fs::path memoryDisk = "/dev/shm";
  MusicFolder music({}, fs::is_directory(memoryDisk) ? memoryDisk : fs::temp_directory_path());
  constexpr int playlists = 100000;
  WriteLibrary(music.libraryPath(), [](std::ostream& out) {
    for (int i = 0; i < playlists; ++i) out << "<dict><key>Name</key><string>p</string></dict>\n";
  });
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errorOutput, "");
  Files written = music.Playlists();
  EXPECT_EQ(written.size(), playlists + 1u);
  EXPECT_EQ(written.count("p.m3u"), 1u);
  for (int number = 2; number <= playlists; ++number) {
    ASSERT_EQ(written.count("p (" + std::to_string(number) + ").m3u"), 1u) << number;
  }
  EXPECT_EQ(written["Last.m3u"], kLastPlaylist);
  // Every file waits, written whole, for the record to name it before its
  // move: its temporary file's name and entry are held until then.
  ExpectMemoryBelow(run, 48);
}

TEST(Hostile, ANameOfAHundredThousandCharacters) {
  MusicFolder music;
  WriteLibrary(music.libraryPath(), [](std::ostream& out) {
    out << "<dict><key>Name</key><string>";
    for (int i = 0; i < 100000; ++i) out << "\xE3\x81\x82";  // あ
    out << "</string><key>Playlist Items</key><array>"
           "<dict><key>Track ID</key><integer>1</integer></dict></array></dict>\n";
  });
  HostRun run = music.Import();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errorOutput, WarningLine(5));  // no file system takes such a name
  EXPECT_EQ(music.Playlists(), (Files{{"Last.m3u", kLastPlaylist}}));
}

}  // namespace
