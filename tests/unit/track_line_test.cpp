// What a track's Location becomes in a playlist line.
#include "m3u/track_line.h"

#include <gtest/gtest.h>

#include <string>

#include "library/location.h"
#include "location_line.h"
#include "system_cp932.h"

namespace {

// The default of `isUrl` lets the path cases leave it out; only the locations that must come
// through unchanged as URLs set it.
struct LocationCase {
  const char* url;
  const char* expected;
  bool isUrl = false;  // kept as it stands, never percent-decoded
};

void PrintTo(const LocationCase& testCase, std::ostream* out) { *out << testCase.url; }

class LocationOf : public testing::TestWithParam<LocationCase> {};

TEST_P(LocationOf, IsAWindowsPathWithEscapesKept) {
  const library::NormalisedLocation location = library::NormaliseLocation(GetParam().url);
  EXPECT_EQ(location.text, GetParam().expected);
  EXPECT_EQ(location.isUrl, GetParam().isUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationOf,
    testing::Values(
        LocationCase{"file://localhost/C:/Music/a%20b.mp3", "C:\\Music\\a%20b.mp3"},
        LocationCase{"file:///C:/Music/a.mp3", "C:\\Music\\a.mp3"},
        LocationCase{"file://localhost//server/share/a.mp3", "\\\\server\\share\\a.mp3"},
        LocationCase{"file://server/share/a.mp3", "\\\\server\\share\\a.mp3"},
        LocationCase{"C:/x/file://localhost/y", "C:\\x\\y"},
        LocationCase{"file://localhost/file://localhost/C:/a", "C:\\a"}, LocationCase{"FILE://LOCALHOST/C:/a", "C:\\a"},
        LocationCase{"File://localhost/C:/a.mp3", "C:\\a.mp3"}, LocationCase{"file://C:/a.mp3", "C:\\a.mp3"},
        LocationCase{"file:///Users/taro/a.mp3", "\\Users\\taro\\a.mp3"}, LocationCase{"D:/x+y.mp3", "D:\\x+y.mp3"},
        LocationCase{"file://localhost/Users/taro/a.mp3", "\\Users\\taro\\a.mp3"},  // rooted, as file:/// is
        LocationCase{"file://LocalHost/Volumes/x%20y/a.mp3", "\\Volumes\\x%20y\\a.mp3"},
        LocationCase{"http://example.com/a.mp3", "http://example.com/a.mp3", true},
        LocationCase{"HTTPS://radio.example/live%20a.mp3", "HTTPS://radio.example/live%20a.mp3", true},
        LocationCase{"rtsp+tcp://x/y", "rtsp+tcp://x/y", true}, LocationCase{"file://localhost/", ""},
        LocationCase{"", ""}));

// The escapes are decoded to UTF-8 before the conversion: %E3%81%82 is U+3042, which code page 932
// writes as 82 A0. That code page has no U+00E9 (%C3%A9), so a space takes its place and
// `replaced` holds 1 after the last call.
TEST(TrackLine, DecodesAndConvertsPathsButKeepsUrlsAsTheyStand) {
  size_t replaced = 0;
  EXPECT_EQ(LocationLine("file://localhost/C:/a%20b%E3%81%82.mp3", SystemCp932(), &replaced), "C:\\a b\x82\xA0.mp3");
  EXPECT_EQ(LocationLine("http://radio.example/a%20b.mp3", SystemCp932(), &replaced),
            "http://radio.example/a%20b.mp3");
  EXPECT_EQ(LocationLine("file:///C:/%C3%A9.mp3", SystemCp932(), &replaced), "C:\\ .mp3");
  EXPECT_EQ(replaced, 1u);
}

}  // namespace
