// The record of what the plugin wrote: what it writes reads back, and every
// damaged record reads as nothing known.
#include "m3u/record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>

#include "m3u/fingerprint.h"
#include "m3u/playlist_file_name.h"
#include "scripted_system.h"
#include "text/name_case.h"

namespace {

using m3u::Fingerprint;
using m3u::PlaylistRecord;

// Out of file name order on purpose of comparison: reading gives Mix, Rock, then the kana name, so
// tests compare with Sorted(kRecord). No entry has a named place or pending bytes, which keeps
// RecordText in the first format; ReadsBothFormats depends on that.
const PlaylistRecord kRecord = {
    {"A1B2C3D4E5F60718", "Rock.m3u", Fingerprint{24, 0x0123456789abcdefu}},
    {"", "Mix (2).m3u", Fingerprint{0, 0}},
    {"FFFF", "\xE3\x83\x9F\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9.m3u", std::nullopt},
};

// ParseRecord returns entries in byte order of their file names, whatever order was written, so
// expected records go through this first.
PlaylistRecord Sorted(PlaylistRecord record) {
  std::sort(record.begin(), record.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; });
  return record;
}

// A record of these entry lines with a closing line that fits them: damage
// that only a line's own rules can find.
std::string RecordOfLines(const std::string& lines, size_t count, bool secondFormat = false) {
  // The header's two lines: the second format's from a record that needs it.
  const std::string whole = secondFormat ? m3u::RecordText({{"", "x.m3u", std::nullopt, Fingerprint{}}})
                                         : m3u::RecordText({});
  // Keeps the header up to and including its second newline and drops the closing line of the
  // borrowed record; a new closing line is computed below.
  std::string text = whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1) + lines;
  // Sixteen hex digits and the terminating zero.
  char hash[17];
  // The hash covers the header and the entry lines, in lower case and padded with zeros. It has to
  // be taken before the closing line is added, or each damaged row would be refused for its hash
  // and not for the rule it is about.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(m3u::FingerprintOf(text).hash));
  return text + "end\t" + std::to_string(count) + "\t" + hash + "\n";
}

TEST(Record, ReadsBackWhatItWrites) {
  const std::string text = m3u::RecordText(kRecord);
  EXPECT_EQ(m3u::ParseRecord(text), Sorted(kRecord));
  EXPECT_EQ(m3u::ParseRecord(m3u::RecordText({})), PlaylistRecord{});
  // "-" stands for an empty identity; the fields after it are size, hash and file name, so this
  // line gives Fingerprint{5, 1}.
  EXPECT_EQ(m3u::ParseRecord(RecordOfLines("-\t5\t0000000000000001\tx.m3u\n", 1)),
            (PlaylistRecord{{"", "x.m3u", Fingerprint{5, 1}}}));
  // The second format may add two fields behind the name, the pending size and hash: here
  // Fingerprint{6, 2} beside the known {5, 1}.
  EXPECT_EQ(m3u::ParseRecord(RecordOfLines("-1:X.M3U\t5\t0000000000000001\tx.m3u\t6\t0000000000000002\n", 1, true)),
            (PlaylistRecord{{"-1:X.M3U", "x.m3u", Fingerprint{5, 1}, Fingerprint{6, 2}}}));
}

TEST(Record, EveryCutOrChangedByteIsNothingKnown) {
  const std::string text = m3u::RecordText(kRecord);
  // Stops one short of the whole text, so the last cut takes off just the final newline, and even
  // that must be refused.
  for (size_t length = 0; length < text.size(); ++length)
    ASSERT_EQ(m3u::ParseRecord(text.substr(0, length)), std::nullopt) << "cut at " << length;
  for (size_t at = 0; at < text.size(); ++at) {
    // Each mask makes a different kind of damage: 0x01 turns "4" into "5", 0x20 turns "a" into
    // "A", and 0x40 turns "-" into "m".
    for (const char flip : {'\x01', '\x20', '\x40'}) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      ASSERT_EQ(m3u::ParseRecord(changed), std::nullopt) << "byte " << at << " changed";
    }
  }
  // The closing line must be the end of the text: neither a stray line nor a second whole record
  // may follow it.
  EXPECT_EQ(m3u::ParseRecord(text + "more\n"), std::nullopt);
  EXPECT_EQ(m3u::ParseRecord(text + text), std::nullopt);
}

// The lines are entry lines alone. RecordOfLines puts the header before them and a closing line
// with a fitting hash after them; the count is written as given, so a row can also lie about it.
struct DamagedLines {
  const char* name;
  std::string lines;
  size_t count;
  bool secondFormat = false;
};

// GoogleTest finds this overload through the argument's namespace and shows the row's name on
// failure; without it the row would be printed as raw bytes.
void PrintTo(const DamagedLines& c, std::ostream* out) { *out << c.name; }

class DamagedRecordLines : public testing::TestWithParam<DamagedLines> {};

TEST_P(DamagedRecordLines, AreNothingKnown) {
  EXPECT_EQ(m3u::ParseRecord(RecordOfLines(GetParam().lines, GetParam().count, GetParam().secondFormat)), std::nullopt);
}

// Each row breaks one rule. 18446744073709551616 is 2^64, one more than 64 bits hold; 252 letters
// and ".m3u" make 256 units, one more than the 255 NTFS takes. PendingNone shows that an entry
// without pending bytes may not spell them as two dashes. Rows that end in true get the second
// format's header, the others the first's.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecordLines,
    testing::Values(
        DamagedLines{"CountTooHigh", "-\t5\t0000000000000001\tx.m3u\n", 2},
        DamagedLines{"CountTooLow", "-\t5\t0000000000000001\tx.m3u\n", 0},
        DamagedLines{"NameTwice", "-\t1\t0000000000000001\tx.m3u\n-\t2\t0000000000000002\tx.m3u\n", 2},
        DamagedLines{"NameTwiceButForLetterCase", "-\t1\t0000000000000001\tMix.m3u\n-\t2\t0000000000000002\tMIX.m3u\n",
                     2},
        DamagedLines{"PersistentIdTwice", "AB\t1\t0000000000000001\tx.m3u\nAB\t2\t0000000000000002\ty.m3u\n", 2},
        DamagedLines{"PersistentIdOfOtherCharacters", "A-B\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PersistentIdTooLong", std::string(65, 'A') + "\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"NameInAnotherFolder", "-\t1\t0000000000000001\t..\\x.m3u\n", 1},
        DamagedLines{"NameWithSlash", "-\t1\t0000000000000001\ta/x.m3u\n", 1},
        DamagedLines{"NameOnADrive", "-\t1\t0000000000000001\tC:x.m3u\n", 1},
        DamagedLines{"NameOfADevice", "-\t1\t0000000000000001\tCON.m3u\n", 1},
        DamagedLines{"NameOfAnotherKind", "-\t1\t0000000000000001\tnotes.txt\n", 1},
        DamagedLines{"NameOnlyTheExtension", "-\t1\t0000000000000001\t.m3u\n", 1},
        DamagedLines{"NameNotUtf8", "-\t1\t0000000000000001\t\xFF.m3u\n", 1},
        DamagedLines{"NameWithAControlCharacter", "-\t1\t0000000000000001\tx\r.m3u\n", 1},
        DamagedLines{"SizeWithALeadingZero", "-\t01\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"SizeTooLarge", "-\t18446744073709551616\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"HashInCapitals", "-\t1\t000000000000000A\tx.m3u\n", 1},
        DamagedLines{"HashTooShort", "-\t1\t1\tx.m3u\n", 1}, DamagedLines{"SizeWithoutHash", "-\t1\t-\tx.m3u\n", 1},
        DamagedLines{"HashWithoutSize", "-\t-\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"FiveFields", "-\t1\t0000000000000001\tx.m3u\textra\n", 1},
        DamagedLines{"ThreeFields", "-\t1\tx.m3u\n", 1}, DamagedLines{"EmptyLine", "\n", 1},
        DamagedLines{"LongerThanAnyLine", "-\t1\t0000000000000001\t" + std::string(70000, 'n') + ".m3u\n", 1},
        DamagedLines{"NameLongerThanFileSystemsTake", "-\t1\t0000000000000001\t" + std::string(252, 'n') + ".m3u\n", 1},
        DamagedLines{"PlaceWithoutNumber", "-0123456789abcdef.\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PlaceZero", "-0123456789abcdef.0\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PlaceHashTooShort", "-0123456789abcde.1\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PlaceHashInCapitals", "-0123456789ABCDEF.1\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PendingInTheFirstFormat", "-\t1\t0000000000000001\tx.m3u\t1\t0000000000000001\n", 1},
        DamagedLines{"NamedPlaceInTheFirstFormat", "-1:X.M3U\t1\t0000000000000001\tx.m3u\n", 1},
        DamagedLines{"PendingSizeWithoutHash", "-\t1\t0000000000000001\tx.m3u\t1\t-\n", 1, true},
        DamagedLines{"PendingNone", "-\t1\t0000000000000001\tx.m3u\t-\t-\n", 1, true},
        DamagedLines{"NamedPlaceWithoutName", "-1:\t1\t0000000000000001\tx.m3u\n", 1, true},
        DamagedLines{"NamedPlaceZero", "-0:X.M3U\t1\t0000000000000001\tx.m3u\n", 1, true},
        DamagedLines{"NamedPlaceTwice", "-1:X.M3U\t1\t0000000000000001\tx.m3u\n-1:X.M3U\t2\t0000000000000002\ty.m3u\n",
                     2, true},
        DamagedLines{
            "PlaceTwice",
            "-0123456789abcdef.1\t1\t0000000000000001\tx.m3u\n-0123456789abcdef.1\t2\t0000000000000002\ty.m3u\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Names of every length, of characters of every UTF-8 length: the record
// reads back each that a file system could hold, and refuses a longer one,
// which the writer never records.
class RandomRecords {
 public:
  // Tests print the seed on failure; the same seed replays the same names and fingerprints with
  // the same standard library.
  explicit RandomRecords(unsigned seed) : random_(seed) {}

  // A name of exactly `units` UTF-16 units, ".m3u" included, none taken before.
  std::string FileNameOf(size_t units) {
    // Draws again when the name is a device or was given out before. Identical names and names
    // that differ in letter case both count as taken, since a record that holds such a pair is
    // refused.
    for (;;) {
      std::string name;
      // Needs at least 5 units: 4 leaves just ".m3u", which can be given out once, and less would
      // wrap round to a huge count.
      size_t left = units - 4;
      while (left > 0) {
        // With one unit left the bound drops by one, which leaves out the last piece; it would
        // overshoot and wrap the count.
        const std::string& piece = kPieces[Below(left >= 2 ? std::size(kPieces) : std::size(kPieces) - 1)];
        name += piece;
        // A character of four UTF-8 bytes is a surrogate pair in UTF-16, two units; the shorter
        // ones take one unit each.
        left -= piece.size() == 4 ? 2 : 1;
      }
      name += ".m3u";
      if (!m3u::IsWindowsDeviceName(name) && taken_.insert(text::NameUpperCase(name)).second) return name;
    }
  }

  // One of three kinds with equal chance: none, a persistent ID, or a place made from a random
  // name. Results can repeat, so a caller that builds a record has to drop repeats itself.
  std::string Identity() {
    switch (Below(3)) {
      case 0: return {};
      case 1: {
        // Below gives 0 to bound - 1, so lengths run from 1 up to and including
        // kMostIdentityBytes.
        std::string id(1 + Below(m3u::kMostIdentityBytes), '0');
        // The array ends in a zero byte that is no choice here, hence one less than its size.
        for (char& c : id) c = kAlphanumerics[Below(std::size(kAlphanumerics) - 1)];
        return id;
      }
      // Places count from 1; the reader refuses place 0, as the row NamedPlaceZero shows.
      default: return m3u::PlaceIdentity(std::to_string(random_()) + ".m3u", 1 + Below(1000));
    }
  }

  // None in a quarter of the draws. Otherwise half the sizes span all 64 bits and half stay below
  // 1000, so both long and short numbers get written. Braces evaluate from left to right, which
  // fixes the order of the draws.
  std::optional<m3u::Fingerprint> AFingerprint() {
    if (Below(4) == 0) return std::nullopt;
    return m3u::Fingerprint{Below(2) ? random_() : random_() % 1000, random_()};
  }

  // The distribution includes both its ends, hence bound - 1. The bound must not be 0, which would
  // wrap to the largest value.
  uint64_t Below(size_t bound) { return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random_); }

 private:
  // The last piece is two units: kept for when two are left.
  static inline const std::string kPieces[] = {
      "n", "N", " ", ".", "(", "\xC3\xA9", "\xE3\x81\x82", "\xEF\xBD\x81", "\xF0\x9F\x8E\xB5"};
  static constexpr char kAlphanumerics[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

  std::mt19937_64 random_;
  // Upper-case forms of the names given out so far. It lasts as long as the generator, so the name
  // that is too long in the test below is new to its record as well.
  std::unordered_set<std::string> taken_;
};

TEST(Record, ReadsBackItsLongestLine) {
  std::string name;
  // Three bytes for each unit is the most UTF-8 can need: a four-byte character spends two units
  // and so comes to two bytes each. The loop leaves room for the four units of ".m3u".
  for (size_t at = 0; at < m3u::kMostFileNameUnits - 4; ++at) name += "\xE3\x81\x82";
  // The largest size takes 20 decimal digits and the largest hash 16 hex digits, so these numbers
  // are as long as they can be written.
  const PlaylistRecord longest = {
      {std::string(m3u::kMostIdentityBytes, 'Z'), name + ".m3u", Fingerprint{UINT64_MAX, UINT64_MAX}}};
  EXPECT_EQ(m3u::ParseRecord(m3u::RecordText(longest)), longest);
}

TEST(Record, ReadsBackNamesOfEveryLengthFileSystemsTakeAndNoLonger) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RandomRecords random(seed);
    PlaylistRecord record;
    std::unordered_set<std::string> identities;
    // Starts at 5 units, one character before ".m3u", and adds one entry for each length up to the
    // limit.
    for (size_t units = 5; units <= m3u::kMostFileNameUnits; ++units) {
      std::string identity = random.Identity();
      // A record that holds an identity twice is refused whole, so a repeat is blanked. Any number
      // of entries may have an empty one.
      if (!identity.empty() && !identities.insert(identity).second) identity.clear();
      record.push_back({identity, random.FileNameOf(units), random.AFingerprint()});
    }
    ASSERT_EQ(m3u::ParseRecord(m3u::RecordText(record)), Sorted(record)) << "seed " << seed;
    // One unit more, of any character, is refused with the whole record.
    PlaylistRecord tooLong = record;
    // Swaps one entry's name and leaves the rest as it just read back, so the length is the one
    // thing left to refuse.
    tooLong[random.Below(tooLong.size())].fileName = random.FileNameOf(m3u::kMostFileNameUnits + 1);
    ASSERT_EQ(m3u::ParseRecord(m3u::RecordText(tooLong)), std::nullopt) << "seed " << seed;
  }
}

TEST(Fingerprint, IsTheSameForEverySplitOfTheBytes) {
  const std::string bytes = "C:\\Music\\a.mp3\r\nC:\\Music\\\xE3\x81\x82.mp3\r\n" + std::string(100, 'x');
  const Fingerprint whole = m3u::FingerprintOf(bytes);
  EXPECT_EQ(whole.size, bytes.size());
  for (size_t first = 0; first <= bytes.size(); ++first) {
    // Steps of 7 keep the loop short and, where enough bytes follow, still end the middle piece at
    // every offset in an eight-byte word, as 7 and 8 share no factor. The first and last pieces
    // can be empty, so adding nothing must change nothing.
    for (size_t second = first; second <= bytes.size(); second += 7) {
      m3u::FingerprintBuilder builder;
      builder.Add(std::string_view(bytes).substr(0, first));
      builder.Add(std::string_view(bytes).substr(first, second - first));
      builder.Add(std::string_view(bytes).substr(second));
      ASSERT_EQ(builder.Get(), whole) << first << ", " << second;
    }
  }
  EXPECT_NE(m3u::FingerprintOf(bytes.substr(1)), whole);
  EXPECT_NE(m3u::FingerprintOf(""), m3u::FingerprintOf(std::string(1, '\0')));
  // The same on every build: a file written by one is known to the other.
  EXPECT_EQ(m3u::FingerprintOf("C:\\a.mp3\r\n").hash, 0x55452f8f55c00838u);
}

// Each record on disk holds these hashes: a build that gave others would
// take every earlier file for one changed since, and keep it for good.
TEST(Fingerprint, IsWhatEarlierBuildsWrote) {
  // The lengths meet different paths through the hash: no bytes, less than a word, exactly one
  // word of eight, and 34 bytes, which are four words and two bytes over.
  const struct {
    std::string bytes;
    uint64_t hash;
  } cases[] = {
      {"", 0x492b8d6066c09227u},
      {std::string(1, '\0'), 0xd52e261f951b2f70u},
      {"a", 0xbc5d73c1d5837927u},
      {"C:\\a.mp3", 0xcad2db5d53fc06c3u},  // one whole word
      {"C:\\Music\\\xE3\x81\x82.mp3\r\nC:\\Music\\b.mp3\r\n", 0x9b3aa4632ecf10bdu},
  };
  for (const auto& [bytes, hash] : cases) {
    EXPECT_EQ(m3u::FingerprintOf(bytes), (Fingerprint{bytes.size(), hash})) << testing::PrintToString(bytes);
  }
}

// The first format, as earlier versions wrote it, still reads; it holds no
// named place and no pending bytes. The second holds both.
TEST(Record, ReadsBothFormats) {
  // Spelled out here instead of taken from RecordText, so that a change to the header fails this
  // test: folders already hold records that begin with these bytes.
  const std::string firstHeader =
      "Marovel playlist record 1\n"
      "# The playlist files the Marovel plugin wrote in this folder: persistent ID, size, hash, file name.\n";
  const std::string text = m3u::RecordText(kRecord);
  ASSERT_EQ(text.substr(0, firstHeader.size()), firstHeader);  // nothing here needs the second
  // A place identity of the older kind, made from the name's hash. On its own it does not call for
  // the second format, as the next check shows.
  const std::string legacy = m3u::LegacyPlaceIdentity("Mix.m3u", 2);
  const PlaylistRecord first = {{legacy, "Mix (2).m3u", Fingerprint{3, 4}}};
  EXPECT_EQ(m3u::RecordText(first).substr(0, firstHeader.size()), firstHeader);
  EXPECT_EQ(m3u::ParseRecord(m3u::RecordText(first)), first);
  // Three entries cover the mixtures: a named place with a known fingerprint, an older place with
  // pending bytes, and no identity with pending bytes.
  const PlaylistRecord second = {{m3u::PlaceIdentity("Mix.m3u", 2), "Mix (2).m3u", Fingerprint{3, 4}},
                                 {legacy, "Mix (3).m3u", std::nullopt, Fingerprint{5, 6}},
                                 {"", "New.m3u", std::nullopt, Fingerprint{7, 8}}};
  const std::string secondText = m3u::RecordText(second);
  EXPECT_EQ(secondText.substr(0, 26), "Marovel playlist record 2\n");
  EXPECT_EQ(m3u::ParseRecord(secondText), Sorted(second));
  // The second format's fields in a record of the first are damage.
  std::string mixed = secondText;
  // The first line is 26 bytes long with its newline, so offset 24 is the format's digit. The
  // closing hash stays as it was; the rows PendingInTheFirstFormat and NamedPlaceInTheFirstFormat
  // try the same mixture with a hash that fits.
  mixed[24] = '1';
  EXPECT_EQ(m3u::ParseRecord(mixed), std::nullopt);
}

// Two names crafted to share the first format's 64-bit hash: their places
// hold the names, and so differ.
TEST(Record, PlacesOfNamesThatShareAHashDiffer) {
  const std::string one = "COLLIDING PLAYLIST NAME1.m3u";
  const std::string other = "PQJ`.30~5H~ONV@766U~.W9F.m3u";
  // Stops the test if the two names no longer share a hash, since the checks below would then show
  // nothing.
  ASSERT_EQ(m3u::LegacyPlaceIdentity(one, 1), m3u::LegacyPlaceIdentity(other, 1));
  EXPECT_NE(m3u::PlaceIdentity(one, 1), m3u::PlaceIdentity(other, 1));
  EXPECT_EQ(m3u::PlaceIdentity("mix.m3u", 1), m3u::PlaceIdentity("MIX.M3U", 1));  // as Windows compares names
  // With the older identities these two entries would carry the same one, and the reader would
  // refuse the record as in the row PlaceTwice.
  const PlaylistRecord both = {{m3u::PlaceIdentity(one, 1), one, Fingerprint{1, 1}},
                               {m3u::PlaceIdentity(other, 1), other, Fingerprint{2, 2}}};
  EXPECT_EQ(m3u::ParseRecord(m3u::RecordText(both)), Sorted(both));
}

// An entry the record written ahead holds as pending is the plugin's by
// what its file holds now.
struct PendingCase {
  const char* name;
  std::optional<Fingerprint> earlier;                 // what the record knew before
  std::optional<std::string> fileHolds;               // none: no file
  // Two layers: an empty outer one means the entry is dropped, an empty inner one would mean it
  // stays with no fingerprint. A plain std::nullopt in a row sets the outer one.
  std::optional<std::optional<Fingerprint>> becomes;  // the entry's fingerprint after; none: no entry
};

void PrintTo(const PendingCase& c, std::ostream* out) { *out << c.name; }

class PendingEntry : public testing::TestWithParam<PendingCase> {};

// Written in the path style the platform reports, as the scripted system's Open and Join are given
// it.
const std::string kFolder = platform::SystemPathStyle() == platform::PathStyle::Windows ? "C:\\iTunes" : "/iTunes";

// Both texts are 12 bytes long, so their sizes match and the hash alone has to tell the new file
// from the old.
const std::string kNewBytes = "C:\\new.mp3\r\n";
const std::string kOldBytes = "C:\\old.mp3\r\n";

TEST_P(PendingEntry, IsResolvedByWhatItsFileHolds) {
  const PendingCase& c = GetParam();
  ScriptedSystem system;
  system.AddFolder(kFolder);
  if (c.fileHolds) system.AddFile(system.Join(kFolder, "Mix.m3u"), *c.fileHolds);
  platform::SystemError error;
  const auto folder = system.Open(kFolder, "", {}, error);
  // The second entry has nothing pending and no file in the folder. It must come through
  // unchanged, which shows that entries are not dropped merely because their file is gone.
  PlaylistRecord record = {{"AB", "Mix.m3u", c.earlier, m3u::FingerprintOf(kNewBytes)},
                           {"CD", "Rock.m3u", Fingerprint{1, 2}}};
  m3u::ResolvePending(*folder, record);
  PlaylistRecord expected;
  // Leaves the pending fingerprint out: once resolved, an entry has none.
  if (c.becomes) expected.push_back({"AB", "Mix.m3u", *c.becomes});
  expected.push_back({"CD", "Rock.m3u", Fingerprint{1, 2}});
  EXPECT_EQ(record, expected);
}

// The rows follow one rule. If the file holds the pending bytes, their fingerprint becomes the
// entry's; if not, the earlier one stays, even with the file gone; with no earlier one the entry
// goes. So a file with other bytes at a new name is not claimed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingEntry,
    testing::Values(
        PendingCase{"MovedOverTheEarlier", m3u::FingerprintOf(kOldBytes), kNewBytes, m3u::FingerprintOf(kNewBytes)},
        PendingCase{"MovedToANewName", std::nullopt, kNewBytes, m3u::FingerprintOf(kNewBytes)},
        PendingCase{"NotMovedOverTheEarlier", m3u::FingerprintOf(kOldBytes), kOldBytes, m3u::FingerprintOf(kOldBytes)},
        PendingCase{"NotMovedToANewName", std::nullopt, std::nullopt, std::nullopt},
        PendingCase{"AnotherFileAtANewName", std::nullopt, "C:\\users.mp3\r\n", std::nullopt},
        PendingCase{"EarlierGone", m3u::FingerprintOf(kOldBytes), std::nullopt, m3u::FingerprintOf(kOldBytes)}),
    [](const auto& info) { return std::string(info.param.name); });

// What ReadRecord tells apart: a record not there; one read to its end, whole
// or damaged (nothing known); and one the system failed to open or read,
// which says nothing of what it holds, with the system's reason.
enum class Refuses { Nothing, Open, Read };
// The code must not be 0, which the test below expects wherever the system reported no failure.
const platform::SystemError kRefused = {5, "refused"};

struct RecordFileCase {
  const char* name;
  std::optional<std::string> bytes;  // none: no record file
  Refuses refuses;
  m3u::RecordRead::State state;
};

void PrintTo(const RecordFileCase& c, std::ostream* out) { *out << c.name; }

class RecordFile : public testing::TestWithParam<RecordFileCase> {};

TEST_P(RecordFile, ReadsAsNotThereReadDamagedOrNotReadable) {
  using State = m3u::RecordRead::State;
  const RecordFileCase& c = GetParam();
  ScriptedSystem system;
  system.AddFolder(kFolder);
  if (c.bytes) system.AddFile(system.Join(kFolder, m3u::kRecordFileName), *c.bytes);
  // The failure is set before the folder is opened, yet the folder must still open: the failure is
  // meant for the record file inside it.
  if (c.refuses == Refuses::Open) system.Fail(Call::OpenFile, kRefused);
  if (c.refuses == Refuses::Read) system.Fail(Call::Read, kRefused);
  platform::SystemError error;
  const auto folder = system.Open(kFolder, "", {}, error);
  const m3u::RecordRead read = m3u::ReadRecord(*folder);
  EXPECT_EQ(read.state, c.state);
  // A damaged or unreadable record still counts as present; a caller that needs its entries has to
  // look at the state.
  EXPECT_EQ(read.present(), c.state != State::Absent);
  EXPECT_EQ(read.record, c.state == State::Read ? std::optional<PlaylistRecord>(Sorted(kRecord)) : std::nullopt);
  EXPECT_EQ(read.error.code, c.state == State::NotReadable ? kRefused.code : 0);
}

// With no file there, the state is Absent even when opening would fail. An empty file is Damaged,
// not Absent. The cut at 60 bytes falls in the header's second line, as the first takes 26.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFile,
    testing::Values(
        RecordFileCase{"NotThere", std::nullopt, Refuses::Nothing, m3u::RecordRead::State::Absent},
        RecordFileCase{"NotThereAndNothingOpens", std::nullopt, Refuses::Open, m3u::RecordRead::State::Absent},
        RecordFileCase{"Whole", m3u::RecordText(kRecord), Refuses::Nothing, m3u::RecordRead::State::Read},
        RecordFileCase{"Cut", m3u::RecordText(kRecord).substr(0, 60), Refuses::Nothing,
                       m3u::RecordRead::State::Damaged},
        RecordFileCase{"Empty", "", Refuses::Nothing, m3u::RecordRead::State::Damaged},
        RecordFileCase{"OpenRefused", m3u::RecordText(kRecord), Refuses::Open, m3u::RecordRead::State::NotReadable},
        RecordFileCase{"ReadFails", m3u::RecordText(kRecord), Refuses::Read, m3u::RecordRead::State::NotReadable}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
