/*
 * Replays pushes and pops on a walker::ElementPath and compares the text it gives, where a slash
 * follows every element. The text shows eight levels at most. Deeper ones are counted, so that
 * their pops still balance.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "walker/element_path.h"

namespace {

struct PathCase {
  const char* name;
  std::vector<std::string> steps;  // a name is pushed, "-" pops
  std::string expected;
};

void PrintTo(const PathCase& testCase, std::ostream* out) { *out << testCase.name; }

class ElementPathSteps : public testing::TestWithParam<PathCase> {};

TEST_P(ElementPathSteps, GivesTheExpectedPath) {
  walker::ElementPath path;
  for (const std::string& step : GetParam().steps) {
    if (step == "-") path.Pop();
    else path.Push(step);
  }
  EXPECT_EQ(path.Text(), GetParam().expected);
}

// In the deepest case ten names go in, and i and j, past the eighth level, are just counted. Three
// pops undo j, i and h, so x becomes the eighth name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementPathSteps,
    testing::Values(
        PathCase{"Nesting", {"plist", "dict", "dict", "dict", "string"}, "plist/dict/dict/dict/string/"},
        PathCase{"EndOfPlaylistDict", {"plist", "dict", "array", "dict", "-"}, "plist/dict/array/"},
        PathCase{"EndOfRoot", {"plist", "-"}, ""},
        PathCase{"PrefixKept", {"plist", "x:dict", "key"}, "plist/x:dict/key/"},
        PathCase{"SiblingAfterEnd", {"plist", "dict", "key", "-", "string"}, "plist/dict/string/"},
        PathCase{"PopOnEmpty", {"-", "-", "plist"}, "plist/"},
        PathCase{"DeeperThanTrackedIsCounted",
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "-", "-", "-", "x"}, "a/b/c/d/e/f/g/x/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElementPath, AMillionLevelsDeepCostsNoMoreThanEight) {
  walker::ElementPath path;
  for (int i = 0; i < 1000000; ++i) path.Push("dict");
  EXPECT_EQ(path.Text().size(), 8 * std::string("dict/").size());
  // The first 999,992 pops undo counted levels, the next seven take names off, and one name is
  // left.
  for (int i = 0; i < 1000000 - 1; ++i) path.Pop();
  EXPECT_EQ(path.Text(), "dict/");
}

}  // namespace
