// The pre-filter's stage for playlist items: what it takes out and hands on,
// the same for every split of its input, and imports that come out the same
// with it and without it.
#include "xml/item_run_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "prefilter_differential.h"
#include "temp_folder.h"
#include "walker/walk.h"

namespace fs = std::filesystem;

namespace {

// What the stage gives: its bytes, and each handed item as "offset:value".
struct Filtered {
  std::string out;
  std::string items;
  bool operator==(const Filtered& other) const { return out == other.out && items == other.items; }
};

std::ostream& operator<<(std::ostream& os, const Filtered& filtered) {
  return os << filtered.out << "\nitems " << filtered.items;
}

Filtered FilterSplitAt(std::string_view input, size_t split) {
  xml::HandedItems handed;
  xml::ItemRunFilter filter(walker::ItemRunPlanOfTheWalk(), handed);
  Filtered filtered;
  filter.Feed(input.substr(0, split), filtered.out);
  filter.Feed(input.substr(split), filtered.out);
  filter.Finish(filtered.out);
  // Offsets are read back through the only question the walk asks.
  for (uint64_t offset = 0; !handed.Empty(); ++offset) {
    while (handed.NextIsAtOrBefore(offset))
      filtered.items += std::to_string(offset) + ":" + std::to_string(handed.Take()) + " ";
  }
  return filtered;
}

Filtered Filter(std::string_view input) { return FilterSplitAt(input, input.size()); }

const std::string kItem = "<dict><key>Track ID</key><integer>7</integer></dict>";

// A library of one track and one playlist whose items array holds `items`.
std::string Library(const std::string& items, const std::string& beforeItems = "<key>Playlist Items</key>") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>"
         "\n\t<dict>\n\t\t<key>7</key>\n\t\t<dict><key>Location</key><string>file:///a.mp3</string></dict>\n\t"
         "</dict>\n\t<key>Playlists</key>\n\t<array>\n\t\t<dict><key>Name</key><string>P</string>" +
         beforeItems + "\n\t\t\t<array>" + items + "</array>\n\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";
}

struct ItemCase {
  const char* name;
  std::string input;
  std::string items;    // handed on, as Filtered gives them
  std::string remains = {};  // the bytes that stay, when not all of them
};

void PrintTo(const ItemCase& itemCase, std::ostream* os) { *os << itemCase.name; }

class ItemRunFilterCase : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemRunFilterCase, TakesOutThePlainItemsForEverySplit) {
  const ItemCase& itemCase = GetParam();
  const Filtered whole = Filter(itemCase.input);
  EXPECT_EQ(whole.items, itemCase.items);
  EXPECT_EQ(whole.out, itemCase.remains.empty() ? itemCase.input : itemCase.remains);
  for (size_t split = 0; split <= itemCase.input.size(); ++split)
    ASSERT_EQ(FilterSplitAt(itemCase.input, split), whole) << "split at " << split;
}

const size_t kItemsAt = Library("").find("<array></array>\n\t\t</dict>") + 7;
const std::string kQuotedAttributes = "<plist a='>'><dict><key>P</key><array b=\"<\"><dict><key>Playlist Items</key>"
                                      "<array>" + kItem + "</array></dict></array></dict></plist>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRunFilterCase,
    testing::Values(
        ItemCase{"HandsOnEachPlainItemWhereItWas",
                 Library(kItem + "\n\t\t\t<dict>\n\t<key>Track ID</key> <integer>0012</integer>\r\n</dict>"),
                 std::to_string(kItemsAt) + ":7 " + std::to_string(kItemsAt + 4) + ":12 ", Library("\n\t\t\t")},
        ItemCase{"LeavesAnyOtherItem",
                 Library("<dict><key>Track ID</key><integer>1234567890</integer></dict><dict><key>Track ID</key>"
                         "<integer>-1</integer></dict><dict><key>Track ID</key><integer/></dict><dict><key>Track"
                         " ID</key><integer>1</integer><key>A</key><true/></dict><dict a='1'><key>Track ID</key>"
                         "<integer>1</integer></dict><dict><key>Track&#32;ID</key><integer>1</integer></dict>"),
                 ""},
        ItemCase{"LeavesAnArrayNotRightAfterItsKey",
                 Library(kItem, "<key>Playlist Items</key><key>Other</key>"), ""},
        ItemCase{"LeavesAnArrayAfterAnotherKey", Library(kItem, "<key>Playlist Items </key>"), ""},
        ItemCase{"TurnsOffAtACommentInTheRoot", Library("<!-- -->" + kItem), ""},
        ItemCase{"TurnsOffAtAnInternalSubset",
                 "<!DOCTYPE plist [ ]>" + Library(kItem).substr(Library(kItem).find("<plist")), ""},
        ItemCase{"ReadsQuotedAttributes", kQuotedAttributes, std::to_string(kQuotedAttributes.find(kItem)) + ":7 ",
                 "<plist a='>'><dict><key>P</key><array b=\"<\"><dict><key>Playlist Items</key><array></array>"
                 "</dict></array></dict></plist>"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// The reader takes the items in at the parser's events: a long playlist
// gives it one now and then, so that the items waiting stay few.
TEST(ItemRunFilterCase, LeavesAnItemToTheParserAfterManyInARow) {
  std::string items;
  for (size_t at = 0; at <= 2 * xml::ItemRunFilter::kMostItemsInRow; ++at) items += "\n" + kItem;
  const Filtered whole = Filter(Library(items));
  EXPECT_EQ(std::count(whole.items.begin(), whole.items.end(), ':'), 2 * xml::ItemRunFilter::kMostItemsInRow);
  EXPECT_EQ(whole.out, Library(std::string(xml::ItemRunFilter::kMostItemsInRow, '\n') + "\n" + kItem +
                               std::string(xml::ItemRunFilter::kMostItemsInRow, '\n')));
}

// Playlists made of the pieces the stage must tell apart, in random order,
// some cut short, some with a byte changed.
std::string RandomPlaylists(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      kItem, kItem, "<dict><key>Track ID</key><integer>3</integer></dict>", "<dict>", "</dict>", "<array>",
      "</array>", "<key>Playlist Items</key>", "<key>Track ID</key>", "<key>Name</key>", "<string>N</string>",
      "<integer>5</integer>", "<!--<dict>-->", "<![CDATA[<dict>]]>", "<?p?>", "\n\t", " ", "<dict a='>'>", "&#38;",
      "<key></key>", "<dict/>", "<array/>", "x", "<", ">", "<dict><key>Track ID</key><integer>99999999999</integer>"};
  std::string items;
  const size_t count = random() % 24;
  for (size_t at = 0; at < count; ++at) items += kPieces[random() % kPieces.size()];
  std::string library = Library(items, random() % 4 ? "<key>Playlist Items</key>" : "");
  if (random() % 4 == 0) library[random() % library.size()] = static_cast<char>(random());
  if (random() % 4 == 0) library.resize(random() % library.size());
  return library;
}

TEST(ItemRunFilterSplits, RandomPlaylistsComeOutTheSameForEverySplit) {
  std::mt19937 random(20270103);
  for (int round = 0; round < 400; ++round) {
    const std::string input = RandomPlaylists(random);
    const Filtered whole = Filter(input);
    for (size_t split = 0; split <= input.size(); ++split)
      ASSERT_EQ(FilterSplitAt(input, split), whole) << input << "\nsplit at " << split;
  }
}

// The walk with the items handed on writes what it writes reading them
// itself, a failed parse's partial playlists included.
TEST(ItemRunFilterImports, RandomPlaylistsImportTheSameWithItemsHandedOnAndWithout) {
  TempFolder music;
  const fs::path itunes = music.path() / "iTunes";
  fs::create_directory(itunes);
  std::mt19937 random(7);
  for (int round = 0; round < 150; ++round) {
    const std::string library = RandomPlaylists(random);
    SCOPED_TRACE(library);
    const std::string handed = prefilter_differential::ImportTwice(itunes, library, true);
    ASSERT_EQ(handed, prefilter_differential::ImportTwice(itunes, library, true, false));
    ASSERT_EQ(handed, prefilter_differential::ImportTwice(itunes, library, false));
  }
}

}  // namespace
