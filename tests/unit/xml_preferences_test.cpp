// The iTunesPrefs.xml reader: the value at its one place, and nowhere else.
#include "library/xml_preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "byte_text.h"
#include "preference_fixtures.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class XmlPreferencesFile : public testing::TestWithParam<FileCase> {};

TEST_P(XmlPreferencesFile, RecordsThePathOrNothing) {
  // The reader takes the content of the file, not its path, and gives std::nullopt for whatever it
  // does not accept.
  EXPECT_EQ(library::LibraryPathFromXmlPreferences(PreferenceFixture(GetParam().file)), GetParam().expected);
}

// The first two cases expect the same path, so a terminating NUL in the data is optional and never
// part of the result. All the others must give nothing at all, not a partial or guessed path.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, XmlPreferencesFile,
    testing::Values(FileCase{"iTunesPrefs.xml", kRecordedPath},  // NUL-terminated, among other keys
                    FileCase{"iTunesPrefs_no_nul.xml", kRecordedPath},
                    FileCase{"iTunesPrefs_odd_byte_count.xml", std::nullopt},
                    FileCase{"iTunesPrefs_path_as_string.xml", std::nullopt},
                    FileCase{"iTunesPrefs_key_at_top_level.xml", std::nullopt},
                    FileCase{"iTunesPrefs_key_in_other_dict.xml", std::nullopt},
                    // iTunesPrefs.xml with an internal subset in its DOCTYPE
                    FileCase{"iTunesPrefs_entity_declared.xml", std::nullopt},
                    FileCase{"iTunesPrefs_internal_subset.xml", std::nullopt}, FileCase{"itunes.plist", std::nullopt}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "iTunesPrefs.xml" becomes
      // "iTunesPrefs_xml". The names must still differ after that. The cast is needed because
      // isalnum is undefined for a negative char.
      std::string name = info.param.file;
      for (char& character : name) {
        if (!isalnum(static_cast<unsigned char>(character))) character = '_';
      }
      return name;
    });

// std::nullopt in `expected` means that the reader must find no path.
struct DocumentCase {
  const char* name;
  std::string topLevelDict;  // what the top-level dict holds
  std::optional<std::string> expected;
};

void PrintTo(const DocumentCase& testCase, std::ostream* out) { *out << testCase.name; }

// "C:\a" in UTF-16LE, in base64.
const std::string kKeyAndValue = "<key>iTunes Library XML Location:1</key><data>QwA6AFwAYQA=</data>";
// The key alone, without a value, so that each case decides which element follows it.
const std::string kUserPreferences = "<key>User Preferences</key>";

class XmlPreferencesDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(XmlPreferencesDocument, RecordsThePathOnlyAtItsPlace) {
  // The case's text is pasted in unescaped, so it may also break the document, as the one with
  // "<unclosed>" does.
  const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" +
                               GetParam().topLevelDict + "</dict>\n</plist>\n";
  EXPECT_EQ(library::LibraryPathFromXmlPreferences(document), GetParam().expected);
}

// The path counts only in a <data> directly after its key, inside a <dict> directly after the User
// Preferences key; comments and white space between them do not matter. White space inside the
// data is skipped too: QwA6, AFwA and YQA= on three lines give 43 00 3A, 00 5C 00 and 61 00, which
// is "C:\a". A second User Preferences dict may supply the value, but a value given twice gives
// nothing. Keys are compared exactly, after references are resolved. An error after the value
// still discards it.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlPreferencesDocument,
    testing::Values(
        DocumentCase{"AtItsPlace", kUserPreferences + "<dict>" + kKeyAndValue + "</dict>", "C:\\a"},
        DocumentCase{"CommentsAndSpaceBetween",
                     kUserPreferences + "\n\t<!-- c -->\n\t<dict>\n\t\t<key>iTunes Library XML Location:1</key>\n"
                                        "\t\t<!-- c --><data>\n\t\tQwA6\n\t\tAFwA\r\n\t\tYQA=\n\t\t</data>\n\t</dict>",
                     "C:\\a"},
        DocumentCase{"KeyWrittenWithReferences",
                     "<key>User&#32;Preferences</key><dict><key>iTunes Library XML Location&#x3A;1</key>"
                     "<data>QwA6AFwAYQA=</data></dict>",
                     "C:\\a"},
        DocumentCase{"SecondUserPreferencesHoldsIt",
                     kUserPreferences + "<dict/>" + kUserPreferences + "<dict>" + kKeyAndValue + "</dict>", "C:\\a"},
        DocumentCase{"ValueTwice", kUserPreferences + "<dict>" + kKeyAndValue + kKeyAndValue + "</dict>", std::nullopt},
        DocumentCase{"AfterTheUserPreferencesDict", kUserPreferences + "<dict/>" + kKeyAndValue, std::nullopt},
        DocumentCase{"AnotherElementBetweenKeyAndData",
                     kUserPreferences +
                         "<dict><key>iTunes Library XML Location:1</key><string/><data>QwA6AFwAYQA=</data></dict>",
                     std::nullopt},
        DocumentCase{"AnotherElementBetweenKeyAndDict", kUserPreferences + "<string/><dict>" + kKeyAndValue + "</dict>",
                     std::nullopt},
        DocumentCase{
            "ElementInsideTheData",
            kUserPreferences + "<dict><key>iTunes Library XML Location:1</key><data>QwA6<b/>AFwAYQA=</data></dict>",
            std::nullopt},
        DocumentCase{"ElementInsideTheKey", "<key>User <b/>Preferences</key><dict>" + kKeyAndValue + "</dict>",
                     std::nullopt},
        DocumentCase{"KeyInOtherCase", "<key>user preferences</key><dict>" + kKeyAndValue + "</dict>", std::nullopt},
        DocumentCase{"KeyWithSpaceAround", "<key> User Preferences</key><dict>" + kKeyAndValue + "</dict>",
                     std::nullopt},
        DocumentCase{"LongerKey", "<key>User Preferences 2</key><dict>" + kKeyAndValue + "</dict>", std::nullopt},
        DocumentCase{"PrefixedDataElement",
                     kUserPreferences +
                         "<dict><key>iTunes Library XML Location:1</key><x:data xmlns:x='urn:x'>QwA6AFwAYQA=</x:data>"
                         "</dict>",
                     std::nullopt},
        DocumentCase{
            "InvalidBase64",
            kUserPreferences + "<dict><key>iTunes Library XML Location:1</key><data>QwA6AFwAYQA*</data></dict>",
            std::nullopt},
        DocumentCase{"EmptyData", kUserPreferences + "<dict><key>iTunes Library XML Location:1</key><data/></dict>",
                     std::nullopt},
        DocumentCase{"NotWellFormedAfterTheValue", kUserPreferences + "<dict>" + kKeyAndValue + "</dict><unclosed>",
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The same dict is accepted once and then refused four times, so that only its surroundings can
// decide: it is the root itself, it lies under another root, it follows an array, or it lies
// inside one. In the third of these it is still the first dict in the plist, but not the first
// element.
TEST(XmlPreferences, OnlyAPlistRootAndItsFirstDictCount) {
  const std::string topLevelDict = "<dict><key>User Preferences</key><dict>" + kKeyAndValue + "</dict></dict>";
  EXPECT_EQ(library::LibraryPathFromXmlPreferences("<plist>" + topLevelDict + "</plist>"), "C:\\a");
  EXPECT_EQ(library::LibraryPathFromXmlPreferences(topLevelDict), std::nullopt);
  EXPECT_EQ(library::LibraryPathFromXmlPreferences("<other>" + topLevelDict + "</other>"), std::nullopt);
  EXPECT_EQ(library::LibraryPathFromXmlPreferences("<plist><array/>" + topLevelDict + "</plist>"), std::nullopt);
  EXPECT_EQ(library::LibraryPathFromXmlPreferences("<plist><array>" + topLevelDict + "</array></plist>"), std::nullopt);
}

// A file cut anywhere before the end of its root is not well-formed.
TEST(XmlPreferences, EveryTruncationGivesNothing) {
  const std::string whole = PreferenceFixture("iTunesPrefs.xml");
  // The offset just past the root's end tag; the last cut in the loop lacks only its ">".
  const size_t rootEnd = whole.rfind("</plist>") + std::string("</plist>").size();
  for (size_t length = 0; length < rootEnd; ++length) {
    const ExactBytes cut(std::string_view(whole).substr(0, length));
    // Many of these cuts come after the complete value. They must give nothing all the same, so
    // the reader may not return the path before the whole document has parsed.
    ASSERT_EQ(library::LibraryPathFromXmlPreferences(cut.View()), std::nullopt) << "cut to " << length;
  }
  // One byte more than the longest cut is enough, which shows that the loop stops at the right
  // place and that nothing after the root is needed.
  EXPECT_EQ(library::LibraryPathFromXmlPreferences(whole.substr(0, rootEnd)), kRecordedPath);
}

}  // namespace
