// A file URL's parts as library/location.h reads them: the host up to the
// first "/", whatever it is, where the track line's Windows path takes a
// drive or a second "/" for more (LocationOf in track_line_test.cpp).
#include "library/location.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

struct FileUrlCase {
  const char* name;
  std::string location;
  std::optional<std::string> host;  // none: no file URL
  std::string path;
};

// GoogleTest prints a failing parameter through this. The suite is instantiated without a name
// generator, so its tests are numbered and this is where the case's name shows.
void PrintTo(const FileUrlCase& testCase, std::ostream* out) { *out << testCase.name; }

class ReadFileUrl : public testing::TestWithParam<FileUrlCase> {};

TEST_P(ReadFileUrl, SplitsAtTheFirstSlashAfterTheScheme) {
  const FileUrlCase& testCase = GetParam();
  // The qualifier is needed: inside the test, plain `ReadFileUrl` is the fixture class.
  const std::optional<library::FileUrl> url = library::ReadFileUrl(testCase.location);
  // Stops the test on a mismatch, so that past the next line both optionals hold a value and can
  // be dereferenced.
  ASSERT_EQ(url.has_value(), testCase.host.has_value());
  if (!url) return;
  EXPECT_EQ(url->host, *testCase.host);
  EXPECT_EQ(url->path, testCase.path);
}

// The strings with a NUL inside give their length, since a literal alone would end there: 19 bytes
// keep the "/b.mp3" after the NUL, and the expected path "/C:/a" shows that reading stops at it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFileUrl,
    testing::Values(FileUrlCase{"Localhost", "file://localhost/C:/a%20b.mp3", "localhost", "/C:/a%20b.mp3"},
                    FileUrlCase{"NoHostAnyCase", "FILE:///Users/a.mp3", "", "/Users/a.mp3"},
                    FileUrlCase{"Server", "file://server/share/a.mp3", "server", "/share/a.mp3"},
                    FileUrlCase{"DriveAsHost", "file://C:/Music/a.mp3", "C:", "/Music/a.mp3"},
                    FileUrlCase{"ShareAfterLocalhost", "file://localhost//server/a", "localhost", "//server/a"},
                    FileUrlCase{"NoSlashAfterTheHost", "file://localhost", "localhost", ""},
                    FileUrlCase{"EndsAtANul", std::string("file:///C:/a\0/b.mp3", 19), "", "/C:/a"},
                    FileUrlCase{"NulInTheScheme", std::string("file:\0///C:/a", 13), std::nullopt, ""},
                    FileUrlCase{"OtherScheme", "http://localhost/a.mp3", std::nullopt, ""},
                    FileUrlCase{"OneSlash", "file:/C:/a.mp3", std::nullopt, ""},
                    FileUrlCase{"BarePath", "C:/Music/a.mp3", std::nullopt, ""}));

TEST(IsLocalhost, IsNoHostOrLocalhostInAnyCase) {
  EXPECT_TRUE(library::IsLocalhost(""));
  EXPECT_TRUE(library::IsLocalhost("localhost"));
  EXPECT_TRUE(library::IsLocalhost("LocalHost"));
  // The whole host has to match: a trailing dot is enough to make it another one.
  EXPECT_FALSE(library::IsLocalhost("localhost."));
  EXPECT_FALSE(library::IsLocalhost("server"));
}

// A track's path, read once from its location: normalised, then decoded
// once, an escaped separator staying inside its component.
struct TrackPathCase {
  const char* name;
  std::string location;
  std::string windows;  // with "\\" between components, as a walk reads it
  std::string posix;    // with "/"
  // Expected with either separator. Only a location kept as a URL sets it; a file URL turned into
  // a path leaves it false.
  bool isUrl = false;
};

void PrintTo(const TrackPathCase& testCase, std::ostream* out) { *out << testCase.name; }

class TrackPathOf : public testing::TestWithParam<TrackPathCase> {};

TEST_P(TrackPathOf, IsTheLocationNormalisedThenDecodedOnce) {
  const TrackPathCase& testCase = GetParam();
  const library::TrackPath windows = library::TrackPathOf(testCase.location);
  // The separator changes only what stands between components, so a case with an escaped separator
  // differs in part.
  const library::TrackPath posix = library::TrackPathOf(testCase.location, '/');
  EXPECT_EQ(windows.text, testCase.windows);
  EXPECT_EQ(posix.text, testCase.posix);
  EXPECT_EQ(windows.isUrl, testCase.isUrl);
  EXPECT_EQ(posix.isUrl, testCase.isUrl);
}

// "100%2541" gives "100%41", as a second decoding would make it "100A". "%5C" stays a backslash in
// both forms, while a bare backslash separates components and becomes "/" in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackPathOf,
    testing::Values(
        TrackPathCase{"EscapedSeparatorsStayInTheirComponent", "file://localhost/C:/a%20b/c%2Fd%5Ce.mp3",
                      "C:\\a b\\c/d\\e.mp3", "C:/a b/c/d\\e.mp3"},
        TrackPathCase{"DecodedOnce", "file:///C:/100%2541.mp3", "C:\\100%41.mp3", "C:/100%41.mp3"},
        TrackPathCase{"FromTheRoot", "file:///Users/taro/a%20b.mp3", "\\Users\\taro\\a b.mp3",
                      "/Users/taro/a b.mp3"},
        TrackPathCase{"Share", "file://server/share/a.mp3", "\\\\server\\share\\a.mp3", "//server/share/a.mp3"},
        TrackPathCase{"BackslashInTheUrl", "file:///C:/a\\b.mp3", "C:\\a\\b.mp3", "C:/a/b.mp3"},
        TrackPathCase{"NulKept", "file:///C:/a%00b.mp3", std::string("C:\\a\0b.mp3", 10), std::string("C:/a\0b.mp3", 10)},
        TrackPathCase{"UrlAsItStands", "http://radio.example/a%20b.mp3", "http://radio.example/a%20b.mp3",
                      "http://radio.example/a%20b.mp3", true}));

}  // namespace
