// Playlist file names: safe in their folder, never a device, never two alike
// in one import.
#include "m3u/playlist_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp932_reference.h"
#include "system_cp932.h"

namespace {

struct FileNameCase {
  const char* name;
  std::string expected;  // code page 932
};

void PrintTo(const FileNameCase& testCase, std::ostream* out) {
  *out << testing::PrintToString(std::string(testCase.name));
}

class FileNameOf : public testing::TestWithParam<FileNameCase> {};

// The name is UTF-8 that maps one to one onto code page 932; its code page
// 932 form is what a host sees.
TEST_P(FileNameOf, StaysAPlainFileInItsFolder) {
  const std::string name = m3u::PlaylistFileName(GetParam().name, SystemCp932());
  EXPECT_EQ(text::Utf8WithinCp932(name, SystemCp932()), name);
  EXPECT_EQ(Utf8ToCp932(name, SystemCp932()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameOf,
    testing::Values(FileNameCase{"Rock", "Rock.m3u"}, FileNameCase{"a/b\\c", "a_b_c.m3u"},
                    FileNameCase{"..\\..\\x", ".._.._x.m3u"}, FileNameCase{"C:x", "C_x.m3u"},
                    FileNameCase{"*?\"<>|", "______.m3u"}, FileNameCase{"tab\there\x1f", "tab_here_.m3u"},
                    FileNameCase{"CON", "_CON.m3u"}, FileNameCase{"nul.txt", "_nul.txt.m3u"},
                    FileNameCase{"Com9", "_Com9.m3u"}, FileNameCase{"LPT1.", "_LPT1..m3u"},
                    FileNameCase{"CONSOLE", "CONSOLE.m3u"}, FileNameCase{"COM0", "COM0.m3u"},
                    FileNameCase{"LPT10", "LPT10.m3u"}, FileNameCase{"a.CON", "a.CON.m3u"},
                    FileNameCase{"\xEF\xBB\xBF"
                                 "AUX",
                                 "_AUX.m3u"},
                    // ソ and 表 end in 0x5C, which must stay a trail byte, not become "_".
                    FileNameCase{"\xE3\x82\xBD\xE8\xA1\xA8", "\x83\x5C\x95\x5C.m3u"},
                    FileNameCase{"\xED\x95\x9C Mix", "  Mix.m3u"},
                    // Windows drops trailing spaces and dots before the first dot to find a device.
                    FileNameCase{"CON ", "_CON .m3u"}, FileNameCase{"PRN  ", "_PRN  .m3u"},
                    FileNameCase{"NUL .txt", "_NUL .txt.m3u"}, FileNameCase{"aux. .x", "_aux. .x.m3u"},
                    FileNameCase{"COM1 . .", "_COM1 . ..m3u"}, FileNameCase{"CONIN$", "_CONIN$.m3u"},
                    FileNameCase{"conout$ .log", "_conout$ .log.m3u"}, FileNameCase{"CON x", "CON x.m3u"},
                    FileNameCase{" CON", " CON.m3u"}, FileNameCase{"CONIN", "CONIN.m3u"},
                    // No superscript in code page 932: "COM¹" is "COM " by then, no device.
                    FileNameCase{"COM\xC2\xB9", "COM .m3u"}));

struct DeviceCase {
  const char* name;
  bool device;
};

void PrintTo(const DeviceCase& testCase, std::ostream* out) {
  *out << testing::PrintToString(std::string(testCase.name));
}

class DeviceName : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceName, IsWhatWindowsOpensAsADevice) {
  EXPECT_EQ(m3u::IsWindowsDeviceName(GetParam().name), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceName,
    testing::Values(DeviceCase{"CON", true}, DeviceCase{"prn", true}, DeviceCase{"Aux", true}, DeviceCase{"nUL", true},
                    DeviceCase{"CONIN$", true}, DeviceCase{"conout$", true}, DeviceCase{"COM1", true},
                    DeviceCase{"lpt9", true}, DeviceCase{"COM\xC2\xB9", true}, DeviceCase{"LPT\xC2\xB2", true},
                    DeviceCase{"com\xC2\xB3", true}, DeviceCase{"NUL.txt", true}, DeviceCase{"NUL.", true},
                    DeviceCase{"NUL ", true}, DeviceCase{"NUL . . .m3u", true}, DeviceCase{"COM1 .txt", true},
                    DeviceCase{"CON..", true}, DeviceCase{"", false}, DeviceCase{" NUL", false},
                    DeviceCase{"NUL x", false}, DeviceCase{"NULL", false}, DeviceCase{"CONIN", false},
                    DeviceCase{"CONOUT$$", false}, DeviceCase{"COM0", false}, DeviceCase{"COM10", false},
                    DeviceCase{"COM", false}, DeviceCase{"COM\xC2\xB4", false},
                    DeviceCase{"COM\xC2\xB9\xC2\xB9", false}, DeviceCase{"COM\xEF\xBC\x91", false},  // full-width 1
                    DeviceCase{"\xEF\xBC\xA3\xEF\xBC\xAF\xEF\xBC\xAE", false},                       // full-width CON
                    DeviceCase{"a.CON", false}, DeviceCase{"_CON", false}));

struct NamesCase {
  const char* title;
  std::vector<std::string> fileNames;  // as PlaylistFileName gives them, in playlist order
  std::vector<std::string> taken;
};

void PrintTo(const NamesCase& testCase, std::ostream* out) { *out << testCase.title; }

class FileNamesInOneImport : public testing::TestWithParam<NamesCase> {};

TEST_P(FileNamesInOneImport, NeverMeetAsWindowsComparesNames) {
  m3u::PlaylistFileNames names;
  std::vector<std::string> taken;
  for (const std::string& fileName : GetParam().fileNames) taken.push_back(names.Take(fileName));
  EXPECT_EQ(taken, GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNamesInOneImport,
    testing::Values(
        NamesCase{"Distinct", {"A.m3u", "B.m3u"}, {"A.m3u", "B.m3u"}},
        NamesCase{"SameNameThrice", {"A.m3u", "A.m3u", "A.m3u"}, {"A.m3u", "A (2).m3u", "A (3).m3u"}},
        NamesCase{"CaseOnly", {"Jazz.m3u", "jazz.m3u", "JAZZ.m3u"}, {"Jazz.m3u", "jazz (2).m3u", "JAZZ (3).m3u"}},
        // A numbered name is a name like any other: taken before, it is
        // skipped; taken by a later playlist as its own name, that one is
        // numbered in turn.
        NamesCase{"NumberTakenEarlier", {"A (2).m3u", "A.m3u", "A.m3u"}, {"A (2).m3u", "A.m3u", "A (3).m3u"}},
        NamesCase{"NumberedNameTakenLater", {"A.m3u", "A.m3u", "a (2).m3u"}, {"A.m3u", "A (2).m3u", "a (2) (2).m3u"}},
        NamesCase{"FirstFreeNumberAfterAGap",
                  {"A (3).m3u", "A.m3u", "A.m3u", "A.m3u"},
                  {"A (3).m3u", "A.m3u", "A (2).m3u", "A (4).m3u"}},
        NamesCase{"NumbersCountPerName",
                  {"A.m3u", "B.m3u", "A.m3u", "b.m3u", "a.m3u"},
                  {"A.m3u", "B.m3u", "A (2).m3u", "b (2).m3u", "a (3).m3u"}},
        NamesCase{"FullWidthLatin",
                  {"\xEF\xBC\xA1.m3u", "\xEF\xBD\x81.m3u", "A.m3u"},  // Ａ ａ A
                  {"\xEF\xBC\xA1.m3u", "\xEF\xBD\x81 (2).m3u", "A.m3u"}},
        NamesCase{"GreekAndCyrillic",
                  {"\xCE\xA3.m3u", "\xCF\x83.m3u", "\xD0\x81.m3u", "\xD1\x91.m3u"},  // Σ σ Ё ё
                  {"\xCE\xA3.m3u", "\xCF\x83 (2).m3u", "\xD0\x81.m3u", "\xD1\x91 (2).m3u"}},
        NamesCase{"KanaHasNoCase",
                  {"\xEF\xBD\xB6.m3u", "\xE3\x82\xAB.m3u", "\xE3\x81\x8B.m3u"},  // ｶ カ か
                  {"\xEF\xBD\xB6.m3u", "\xE3\x82\xAB.m3u", "\xE3\x81\x8B.m3u"}}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
