// The binary plist reader on files plistlib wrote (tests/fixtures/preferences,
// made by make_fixtures.py), whole, cut short and corrupted.
#include "library/binary_plist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "byte_text.h"
#include "preference_fixtures.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using std::string_literals::operator""s;

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized case, and
// a file name has a dot: `itunes.plist` becomes `itunes_plist`. Two names that differ only in
// punctuation would become the same name, which GoogleTest refuses.
std::string NameOfFile(const testing::TestParamInfo<FileCase>& info) {
  std::string name = info.param.file;
  for (char& character : name) {
    // Without the cast a byte above 0x7F can reach isalnum as a negative number, for which its
    // behaviour is undefined.
    if (!isalnum(static_cast<unsigned char>(character))) character = '_';
  }
  return name;
}

class LibraryPathFromBinaryPlist : public testing::TestWithParam<FileCase> {};

TEST_P(LibraryPathFromBinaryPlist, IsTheRecordedPathOrNothing) {
  const ExactBytes file(PreferenceFixture(GetParam().file));
  EXPECT_EQ(library::LibraryPathFromBinaryPlist(file.View()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibraryPathFromBinaryPlist,
                         testing::Values(FileCase{"itunes.plist", kRecordedPath},          // NUL-terminated
                                         FileCase{"many_keys.plist", kRecordedPath},       // not, among 300 keys
                                         FileCase{"path_as_string.plist", kRecordedPath},  // a UTF-16 string
                                         FileCase{"values.plist", std::nullopt},           // no such key
                                         FileCase{"path_as_integer.plist", std::nullopt},
                                         FileCase{"odd_byte_count.plist", std::nullopt},
                                         FileCase{"top_level_array.plist", std::nullopt},
                                         FileCase{"iTunesPrefs.xml", std::nullopt}),
                         NameOfFile);

// `expected` tells two outcomes apart: an empty string is a value that was found and holds no
// bytes, while nullopt means that no value of a usable type stands under the key at the top level.
struct KeyCase {
  const char* name;
  const char* key;
  std::optional<std::string> expected;
};

void PrintTo(const KeyCase& testCase, std::ostream* out) { *out << testCase.name; }

class BinaryPlistTopLevelValue : public testing::TestWithParam<KeyCase> {};

// A string comes back as two bytes a character with the low byte first, even where the plist holds
// it as ASCII: "C" is expected as 43 00. UTF-16 strings are stored high byte first in a binary
// plist, so U+65E5 has to be swapped to give the expected E5 65.
TEST_P(BinaryPlistTopLevelValue, IsDataAsStoredOrAStringAsUtf16Le) {
  const ExactBytes file(PreferenceFixture("values.plist"));
  EXPECT_EQ(library::BinaryPlistTopLevelValue(file.View(), GetParam().key), GetParam().expected);
}

// The `s` suffix keeps the NUL bytes in the expected values; a plain literal would end at the
// first. "dat" must miss although "data" is there, so keys have to be compared over their whole
// length. "nested" is a key of an inner dict, which must not be searched.
INSTANTIATE_TEST_SUITE_P(
    Values, BinaryPlistTopLevelValue,
    testing::Values(KeyCase{"Data", "data", "\x00\x01\xFE\xFF"s}, KeyCase{"EmptyData", "empty data", ""},
                    KeyCase{"AsciiString", "ascii", "C\0:\0\\\0a\0.\0x\0m\0l\0"s},
                    KeyCase{"Utf16String", "utf16", "\xE5\x65\x2C\x67"},
                    KeyCase{"UnderAUtf16Key", "ключ", "under a UTF-16 key"},
                    KeyCase{"Integer", "integer", std::nullopt}, KeyCase{"Dict", "dict", std::nullopt},
                    KeyCase{"Array", "array", std::nullopt}, KeyCase{"OnlyInANestedDict", "nested", std::nullopt},
                    KeyCase{"PrefixOfAKey", "dat", std::nullopt}, KeyCase{"Absent", "nope", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cut of a file loses its trailer, and with it everything.
TEST(BinaryPlist, EveryTruncationGivesNothing) {
  for (const char* name : {"itunes.plist", "many_keys.plist"}) {
    const std::string whole = PreferenceFixture(name);
    // Stops one short of the whole size, because the uncut file does give a path. Length 0 covers
    // the empty input.
    for (size_t length = 0; length < whole.size(); ++length) {
      const ExactBytes cut(std::string_view(whole).substr(0, length));
      // ASSERT rather than EXPECT ends the test at the first wrong length, so one fault does not
      // print a message for each of the lengths after it.
      ASSERT_EQ(library::LibraryPathFromBinaryPlist(cut.View()), std::nullopt) << name << " cut to " << length;
    }
  }
}

// The trailer's fields, counted from the end of the file.
constexpr size_t kOffsetWidthFromEnd = 26;
constexpr size_t kReferenceWidthFromEnd = 25;
// This field and the two below are eight-byte integers that close the file, hence 24, 16 and 8;
// the two widths above are single bytes.
constexpr size_t kObjectCountFromEnd = 24;
constexpr size_t kTopObjectFromEnd = 16;
constexpr size_t kOffsetTableFromEnd = 8;

// Reads `width` bytes, at most eight, highest first: 01 2C gives 1 << 8 | 0x2C = 300. The cast
// matters, since a negative char would be sign-extended and set all the higher bits of the value.
uint64_t GetBigEndian(const std::string& bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t index = 0; index < width; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

// Fills the field from its last byte back to its first: 300 in two bytes puts 2C at `at + 1`, then
// 01 at `at`. Bits that do not fit in `width` are dropped silently. The length of the file stays
// as it was, which the distances from the end depend on.
void SetBigEndian(std::string& bytes, size_t at, size_t width, uint64_t value) {
  for (size_t index = width; index-- > 0; value >>= 8) bytes[at + index] = static_cast<char>(value & 0xFF);
}

// Any distance other than the two widths counts as an eight-byte field, so a new one-byte field
// has to be added here too.
size_t WidthOfTrailerField(size_t fromEnd) {
  return fromEnd == kOffsetWidthFromEnd || fromEnd == kReferenceWidthFromEnd ? 1 : 8;
}

void SetTrailerField(std::string& file, size_t fromEnd, uint64_t value) {
  SetBigEndian(file, file.size() - fromEnd, WidthOfTrailerField(fromEnd), value);
}

uint64_t TrailerField(const std::string& file, size_t fromEnd) {
  return GetBigEndian(file, file.size() - fromEnd, WidthOfTrailerField(fromEnd));
}

// Where the offset table says object `index` starts.
size_t ObjectOffset(const std::string& file, uint64_t index) {
  // The table is an array of big-endian offsets, each as wide as the trailer says: with a width of
  // 2, object 3 has its offset in bytes 6 and 7 of the table. Nothing is checked here, so a
  // corruption has to look up its offsets before it damages the fields they come from.
  const size_t width = TrailerField(file, kOffsetWidthFromEnd);
  return GetBigEndian(file, TrailerField(file, kOffsetTableFromEnd) + index * width, width);
}

// The marker of the path's data object: its bytes follow 0x4F 0x10 <size>.
size_t PathDataMarker(const std::string& file) {
  // Searches for the start of the path in UTF-16LE. The `s` suffix is needed: without it the
  // literal would end at its first NUL and the search would stop at any "C".
  const size_t bytes = file.find("C\0:\0\\\0U\0"s);
  return bytes - 3;
}

// `apply` alters in place a copy of the file that its test has just loaded, so no corruption sees
// the damage of another.
struct Corruption {
  const char* name;
  std::function<void(std::string&)> apply;
};

void PrintTo(const Corruption& corruption, std::ostream* out) { *out << corruption.name; }

class CorruptBinaryPlist : public testing::TestWithParam<Corruption> {};

TEST_P(CorruptBinaryPlist, GivesNothing) {
  std::string file = PreferenceFixture("itunes.plist");
  // The file must give the path before it is damaged; otherwise a fixture that had stopped working
  // would let all the corruptions pass.
  ASSERT_EQ(library::LibraryPathFromBinaryPlist(file), kRecordedPath);
  GetParam().apply(file);
  const ExactBytes corrupt(file);
  EXPECT_EQ(library::LibraryPathFromBinaryPlist(corrupt.View()), std::nullopt);
}

// Each case damages one thing and leaves the file's length alone. The count that wraps round is
// aimed at unchecked arithmetic: 2^63 objects with two-byte offsets would need 2^64 bytes, which
// is 0 in 64 bits and would seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptBinaryPlist,
    testing::Values(
        Corruption{"OtherVersion", [](std::string& file) { file[7] = '1'; }},
        Corruption{"OffsetWidthZero", [](std::string& file) { SetTrailerField(file, kOffsetWidthFromEnd, 0); }},
        Corruption{"OffsetWidthNine", [](std::string& file) { SetTrailerField(file, kOffsetWidthFromEnd, 9); }},
        Corruption{"ReferenceWidthZero", [](std::string& file) { SetTrailerField(file, kReferenceWidthFromEnd, 0); }},
        Corruption{"ReferenceWidthNine", [](std::string& file) { SetTrailerField(file, kReferenceWidthFromEnd, 9); }},
        Corruption{"NoObjects", [](std::string& file) { SetTrailerField(file, kObjectCountFromEnd, 0); }},
        Corruption{"MoreObjectsThanTheTableHolds",
                   [](std::string& file) {
                     // One entry more makes the table run into the trailer that follows it.
                     SetTrailerField(file, kObjectCountFromEnd, TrailerField(file, kObjectCountFromEnd) + 1);
                   }},
        Corruption{"ObjectCountThatWrapsRound",
                   [](std::string& file) { SetTrailerField(file, kObjectCountFromEnd, uint64_t{1} << 63); }},
        Corruption{"TopObjectPastTheLast",
                   [](std::string& file) {
                     // Objects are numbered from 0, so the count itself is the first number that
                     // names none.
                     SetTrailerField(file, kTopObjectFromEnd, TrailerField(file, kObjectCountFromEnd));
                   }},
        Corruption{"TopObjectNotADict", [](std::string& file) { SetTrailerField(file, kTopObjectFromEnd, 1); }},
        Corruption{"OffsetTableInTheHeader", [](std::string& file) { SetTrailerField(file, kOffsetTableFromEnd, 4); }},
        Corruption{"OffsetTableInTheTrailer",
                   [](std::string& file) { SetTrailerField(file, kOffsetTableFromEnd, file.size() - 8); }},
        Corruption{"OffsetTableFarAway",
                   [](std::string& file) { SetTrailerField(file, kOffsetTableFromEnd, ~uint64_t{0}); }},
        Corruption{"EveryOffsetPastTheObjects",
                   [](std::string& file) {
                     const size_t table = TrailerField(file, kOffsetTableFromEnd);
                     // The table ends where the 32-byte trailer begins. With all its bytes FF,
                     // each offset is the largest its width can hold, 65535 for two bytes.
                     for (size_t at = table; at < file.size() - 32; ++at) file[at] = '\xFF';
                   }},
        Corruption{"TopOffsetInTheHeader",
                   [](std::string& file) {
                     const size_t table = TrailerField(file, kOffsetTableFromEnd);
                     // This overwrites entry 0 of the table, which is the top dict's only as long
                     // as the fixture's top object is number 0.
                     SetBigEndian(file, table, TrailerField(file, kOffsetWidthFromEnd), 0);
                   }},
        Corruption{"TopDictCountPastTheObjects",
                   [](std::string& file) {
                     const size_t dict = ObjectOffset(file, TrailerField(file, kTopObjectFromEnd));
                     // The high half of the marker, D, still says dict; the low half, F, says that
                     // the count follows as an integer object. In 0x13 the 1 means integer and the
                     // 3 means 2^3 bytes, so what were references are now read as a count.
                     file[dict] = '\xDF';
                     file[dict + 1] = '\x13';  // the count: the next eight bytes
                   }},
        Corruption{"KeyReferencePastTheLastObject",
                   [](std::string& file) {
                     const size_t dict = ObjectOffset(file, TrailerField(file, kTopObjectFromEnd));
                     // The byte after the dict's marker is its first key reference. This relies on
                     // one-byte references and on fewer than 256 objects, or the count would be
                     // cut to a valid number.
                     file[dict + 1] = static_cast<char>(TrailerField(file, kObjectCountFromEnd));
                   }},
        Corruption{"ValueReferencePastTheLastObject",
                   [](std::string& file) {
                     const size_t dict = ObjectOffset(file, TrailerField(file, kTopObjectFromEnd));
                     const size_t entries = static_cast<unsigned char>(file[dict]) & 0xF;
                     // Key references come first, then as many value references, one byte each.
                     // With 3 entries the keys are at dict + 1 to dict + 3 and the values at dict
                     // + 4 to dict + 6, which this loop covers. All are spoilt, so it does not
                     // matter which belongs to the path.
                     for (size_t at = dict + 1 + entries; at < dict + 1 + 2 * entries; ++at) file[at] = '\xFF';
                   }},
        Corruption{"DataSizeNotAnInteger", [](std::string& file) { file[PathDataMarker(file) + 1] = '\x20'; }},
        Corruption{"DataSizeOfSixteenBytes", [](std::string& file) { file[PathDataMarker(file) + 1] = '\x14'; }},
        Corruption{"DataSizePastTheObjects", [](std::string& file) { file[PathDataMarker(file) + 1] = '\x13'; }},
        Corruption{"DataBecomesAnInteger", [](std::string& file) { file[PathDataMarker(file)] = '\x13'; }},
        Corruption{"KeyTwice",
                   [](std::string& file) {
                     // The first entry made a copy of the last, the path's.
                     const size_t dict = ObjectOffset(file, TrailerField(file, kTopObjectFromEnd));
                     const size_t entries = static_cast<unsigned char>(file[dict]) & 0xF;
                     // With 3 entries this copies the key reference at dict + 3 to dict + 1, and
                     // the next line the value reference at dict + 6 to dict + 4. The path's key
                     // then stands twice with the same value, and even so nothing may be returned.
                     file[dict + 1] = file[dict + entries];
                     file[dict + 1 + entries] = file[dict + 2 * entries];
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
