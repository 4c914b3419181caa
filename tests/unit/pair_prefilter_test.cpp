// The pre-filter: what it drops and keeps, the same bytes as a plain
// reference for every split of its input, a lexer that agrees with expat on where content is, and whole
// imports that come out the same with it and without it.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "memory_input.h"
#include "text/utf8.h"
#include "xml/plain_text_scan.h"
#include "prefilter_differential.h"
#include "temp_folder.h"
#include "walker/walk.h"
#include "xml/input_recovery.h"
#include "xml/pair_prefilter.h"

namespace fs = std::filesystem;

namespace {

// Tests xml::PairPrefilter, which takes key and value pairs the walk does not read out of a
// library's bytes before they are parsed. Helpers feed a string whole, in pieces or cut in two,
// then call Finish, since the filter may still hold undecided bytes after the last Feed. The
// output is compared with expected bytes in a table and with ReferenceFilter on fixtures, samples
// and random libraries. The filter's lexer state is compared with the events expat reports, and
// whole imports are compared with the filter on and off. Random tests use fixed seeds, so a
// failure can be repeated.
const xml::PrefilterPlan& Plan() { return walker::PrefilterPlanOfTheWalk(); }

std::string FilterInPieces(std::string_view input, size_t piece, const xml::PrefilterPlan& plan = Plan()) {
  // A filter carries its state from one Feed to the next, so each run makes a new one. The piece
  // must be at least 1, or the loop would not advance; 10 bytes in pieces of 4 arrive as 4, 4 and
  // 2, because substr shortens the last one.
  xml::PairPrefilter filter(plan);
  std::string out;
  for (size_t at = 0; at < input.size(); at += piece) filter.Feed(input.substr(at, piece), out);
  filter.Finish(out);
  return out;
}

// A piece one byte longer than the input puts it all in a single Feed. For an empty input Feed is
// not called, and Finish alone must give the empty result.
std::string Filter(std::string_view input) { return FilterInPieces(input, input.size() + 1); }

std::string FilterSplitAt(std::string_view input, size_t split, const xml::PrefilterPlan& plan = Plan()) {
  xml::PairPrefilter filter(plan);
  std::string out;
  // A split of 0 or of the full length is allowed and makes one of the two calls empty, so the
  // filter also has to take an empty Feed without a change in its output.
  filter.Feed(input.substr(0, split), out);
  filter.Feed(input.substr(split), out);
  filter.Finish(out);
  return out;
}

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// A library of one track whose dictionary holds `track`, and one playlist
// whose dictionary holds `playlist`.
std::string Library(const std::string& track, const std::string& playlist = "<key>Name</key><string>P</string>",
                    const std::string& head = kHead) {
  // The track text lands under plist, dict, dict, dict, which is the path where the plan lets
  // pairs go. The playlist text lands under plist, dict, array, dict: as deep, but off the path,
  // so its pairs must stay.
  return head +
         "<plist version=\"1.0\">\n<dict>\n\t<key>Tracks</key>\n\t<dict>\n\t\t<key>1</key>\n\t\t<dict>" + track +
         "</dict>\n\t</dict>\n\t<key>Playlists</key>\n\t<array>\n\t\t<dict>" + playlist +
         "</dict>\n\t</array>\n</dict>\n</plist>\n";
}

// Put after the pairs under test because a pair goes only when another key tag follows it. Its own
// key is the one the plan keeps, so it remains in the output and shows where the dropped pairs
// ended.
const std::string kLocation = "<key>Location</key><string>file:///a.mp3</string>";

struct FilterCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const FilterCase& filterCase, std::ostream* os) { *os << filterCase.name; }

class PairPrefilterCase : public testing::TestWithParam<FilterCase> {};

TEST_P(PairPrefilterCase, GivesWhatIsExpectedForEverySplit) {
  const FilterCase& filterCase = GetParam();
  EXPECT_EQ(Filter(filterCase.input), filterCase.expected);
  // Both ends are included, so an empty first or second piece is tried too. ASSERT stops at the
  // first bad split, where EXPECT could report thousands.
  for (size_t split = 0; split <= filterCase.input.size(); ++split)
    ASSERT_EQ(FilterSplitAt(filterCase.input, split), filterCase.expected) << "split at " << split;
  // Pieces of 1 to 7 bytes spread one tag over several calls, which a single cut cannot do: the
  // six bytes that close a key arrive in six calls when the piece is 1.
  for (size_t piece = 1; piece < 8; ++piece)
    ASSERT_EQ(FilterInPieces(filterCase.input, piece), filterCase.expected) << "pieces of " << piece;
}

// The same library, unchanged.
FilterCase Unchanged(const char* name, std::string input) { return {name, input, input}; }

// Must stay longer than PairPrefilter::kWindowBytes, since a pair is dropped only if all of it and
// the next key tag fit in that window. With a larger window this pair would be dropped and the
// case that expects it unchanged would fail.
const std::string kLongValue(5000, 'x');

// White space after a dropped pair goes with it and white space before it stays, so the first case
// keeps the line break and tabs that stood before Genre and loses those after the Genre key and
// after its value. The reference cases fix the digit limit: 00000038, eight digits, may go, and
// 000000038, nine digits, must stay. The cases built with Unchanged guard the other direction,
// where dropping would hide from expat something it may refuse or read differently.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairPrefilterCase,
    testing::Values(
        FilterCase{"DropsAnUnreadStringAndTheSpaceAfterIt",
                   Library("\n\t\t\t<key>Genre</key>\n\t\t\t<string>Rock</string>\n\t\t\t" + kLocation),
                   Library("\n\t\t\t" + kLocation)},
        FilterCase{"DropsEveryValueForm",
                   Library("<key></key><string></string><key>A</key><integer>1</integer><key>B</key><true/>"
                           "<key>C</key><false/><key>D</key><date>2020-01-01T00:00:00Z</date>"
                           "<key>E</key><data>AAAA</data><key>F</key><real>1.5</real>" +
                           kLocation),
                   Library(kLocation)},
        FilterCase{"DropsUtf8Text", Library("<key>Artist</key><string>\xE5\xAE\x87\xE5\xA4\x9A\xC3\xA9</string>" +
                                            kLocation),
                   Library(kLocation)},
        // A track's own Track ID and Name are read by no node: its ID is the key before it.
        FilterCase{"KeepsLocationAloneOfTheKeysTheWalkTellsApart",
                   Library("<key>Track ID</key><integer>1</integer><key>Name</key><string>n</string>" + kLocation +
                           "<key>Playlist Items</key><string>x</string><key>Playlist Persistent ID</key>"
                           "<string>x</string><key>Genre</key><string>g</string>"),
                   Library(kLocation + "<key>Genre</key><string>g</string>")},
        Unchanged("KeepsTheLastPairOfADictionary", Library("<key>Genre</key><string>Rock</string>")),
        // The next key begins anew whatever text it gives the reader, none included.
        FilterCase{"DropsAPairBeforeAnEmptyKey",
                   Library("<key>Genre</key><string>R</string><key></key><string>x</string>" + kLocation),
                   Library(kLocation)},
        FilterCase{"DropsAPairBeforeAKeyOfACommentOnly",
                   Library("<key>Genre</key><string>R</string><key><!--c--></key>" + kLocation),
                   Library("<key><!--c--></key>" + kLocation)},
        FilterCase{"DropsAValueOfPredefinedEntitiesAndCharacterReferences",
                   Library("<key>A</key><string>R&amp;B &lt;&gt;&quot;&apos;</string><key>B</key><string>&#38;"
                           "&#x26;&#00000038;&#x10FFFF;&#xfffc;&#x9;</string>" +
                           kLocation),
                   Library(kLocation)},
        Unchanged("KeepsAValueWithAReferenceThatMayBeAnError",
                  Library("<key>A</key><string>&#xFFFD;</string><key>B</key><string>&#0;</string><key>C</key>"
                          "<string>&#000000038;</string><key>D</key><string>&e;</string><key>E</key><string>&#38"
                          "</string><key>F</key><string>&#x;</string><key>G</key><string>&#xD800;</string><key>H</key>"
                          "<string>&#X26;</string>" +
                          kLocation)),
        Unchanged("KeepsAKeyWithAReference", Library("<key>Loc&#97;tion</key><string>x</string>" + kLocation)),
        Unchanged("KeepsAPairWithAComment", Library("<key>Genre</key><!--x--><string>R</string>" + kLocation)),
        Unchanged("KeepsAValueWithAnAttribute", Library("<key>Genre</key><string a=\"1\">R</string>" + kLocation)),
        Unchanged("KeepsAnotherValue", Library("<key>Genre</key><array/>" + kLocation)),
        Unchanged("KeepsAKeylessValue", Library("<string>R</string>" + kLocation)),
        Unchanged("KeepsUFFFEAndAControl",
                  Library("<key>A</key><string>\xEF\xBF\xBE</string><key>B</key><string>\x01</string>" + kLocation)),
        Unchanged("KeepsInvalidUtf8", Library("<key>A</key><string>\xC3</string>" + kLocation)),
        Unchanged("KeepsAGreaterThanSign", Library("<key>A</key><string>a>b</string>" + kLocation)),
        Unchanged("KeepsPairsInsideACdataSection",
                  Library("<![CDATA[<key>A</key><string>R</string><key>B</key>]]>" + kLocation)),
        Unchanged("KeepsPairsInsideAComment",
                  Library("<!--<key>A</key><string>R</string><key>B</key>-->" + kLocation)),
        Unchanged("KeepsPairsInsideAnInstruction",
                  Library("<?pi <key>A</key><string>R</string><key>B</key>?>" + kLocation)),
        Unchanged("KeepsPairsOfANestedDictionary",
                  Library("<key>Sub</key><dict><key>A</key><string>R</string><key>B</key><string/></dict>" +
                          kLocation)),
        Unchanged("KeepsPairsOfPlaylists",
                  Library(kLocation, "<key>Genre</key><string>R</string><key>Name</key><string>P</string>")),
        Unchanged("KeepsAPairLongerThanTheWindow",
                  Library("<key>Comments</key><string>" + kLongValue + "</string>" + kLocation)),
        Unchanged("PassesEverythingAfterAnInternalSubset",
                  Library("<key>Genre</key><string>R</string>" + kLocation, "<key>Name</key><string>P</string>",
                          "<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY e \"x\"> ]>")),
        FilterCase{"ReadsQuotedAttributesAndADoctype",
                   "<!DOCTYPE plist PUBLIC \"[>\" '>'><plist a=\">\" b='/>'><dict><key>Tracks</key><dict><key>1"
                   "</key><dict><key>A</key><string>R</string>" +
                       kLocation + "</dict></dict></dict></plist>",
                   "<!DOCTYPE plist PUBLIC \"[>\" '>'><plist a=\">\" b='/>'><dict><key>Tracks</key><dict><key>1"
                   "</key><dict>" +
                       kLocation + "</dict></dict></dict></plist>"},
        Unchanged("StopsWhereTheTracksEnd",
                  "<plist><dict><key>Tracks</key><dict/><key>X</key><dict><key>1</key><dict><key>A</key><string>R"
                  "</string>" +
                      kLocation + "</dict></dict></dict></plist>")),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// What the walk's node table gives: a track's dictionary, and its Location.
TEST(PrefilterPlanOfTheWalk, KeepsLocationInTrackDictionaries) {
  // The path holds element names only, not the Tracks key, so any dictionary nested this way would
  // match. That is why the filter has to stop dropping once the third element of the path has
  // closed.
  EXPECT_EQ(Plan().path, (std::vector<std::string>{"plist", "dict", "dict", "dict"}));
  EXPECT_EQ(Plan().keptKeys, std::vector<std::string>{"Location"});
}

// --- A plain reference -------------------------------------------------------

// The filter's rules written as plainly as they go, over the whole document
// at once: the filter, with its fast paths and its pieces, must give the
// same bytes.
// Whether `text` starts with a reference a dropped value may hold, and how long it is.
size_t PlainReferenceLength(std::string_view text) {
  const size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return 0;
  // The text must start with the ampersand, which is skipped without a look. For an ampersand, amp
  // and a semicolon the semicolon is at 4, the name is amp and the length returned is 5. If the
  // first semicolon belongs to later text, the name between matches nothing and the answer is 0.
  const std::string_view name = text.substr(1, semicolon - 1);
  for (const std::string_view predefined : {"amp", "lt", "gt", "quot", "apos"}) {
    if (name == predefined) return semicolon + 1;
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  // XML allows only the small x here. With a capital X the digits would begin with that letter,
  // fail the check against the allowed ones and give 0.
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  // Comes before the conversion to bound it as well: eight hexadecimal digits, the most the table
  // lets go, fit in 32 bits, so std::stoul cannot throw for range. The check of the allowed digits
  // likewise rules out its throw for text that is no number.
  if (digits.empty() || digits.size() > xml::PairPrefilter::kMostReferenceDigits) return 0;
  const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.find_first_not_of(allowed) != std::string_view::npos) return 0;
  const unsigned long value = std::stoul(std::string(digits), nullptr, hex ? 16 : 10);
  // U+FFFD to U+FFFF count as doubtful although U+FFFD is a valid XML character. So FFFD in
  // hexadecimal, 65533, gives 0 and keeps its pair, while FFFC, 65532, passes and returns the
  // reference's 8 bytes.
  if ((value >= 0xFFFD && value <= 0xFFFF) || !xml::IsXmlCharacter(static_cast<char32_t>(value))) return 0;
  return semicolon + 1;
}

// True for empty text, so an empty key or value does not hold a pair back. Without the references
// flag any ampersand makes the text unplain, which is how keys are judged under every plan.
bool IsPlainPairText(std::string_view text, bool references = false) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte == '&' && references) {
      const size_t length = PlainReferenceLength(text);
      if (length == 0) return false;
      text.remove_prefix(length);
      continue;
    }
    if (byte < 0x80) {
      // A greater-than sign is refused even alone, as in a>b, and so are control characters
      // outside XML's set; tab, carriage return and line feed pass.
      if (!xml::IsXmlCharacter(byte) || byte == '<' || byte == '&' || byte == '>') return false;
      text.remove_prefix(1);
      continue;
    }
    const text::Utf8Character character = text::ReadUtf8(text);
    // A cut sequence, such as a single byte C3 at the end, fails here. A genuine U+FFFD fails too,
    // so its pair stays although the character is valid.
    if (character.truncated || (character.codePoint >= 0xFFFD && character.codePoint <= 0xFFFF) ||
        !xml::IsXmlCharacter(character.codePoint))
      return false;
    text.remove_prefix(character.length);
  }
  return true;
}

// The length of the droppable pair `rest` starts with, to the next "<key>"; 0 if none.
size_t DroppablePairLength(std::string_view rest, const xml::PrefilterPlan& plan) {
  // Everything below looks at this window only, never at the rest of the input. A pair that runs
  // past it therefore ends in a failed match and stays whole.
  const std::string_view window = rest.substr(0, xml::PairPrefilter::kWindowBytes);
  size_t at = 0;
  // Moves the position only on a match, so alternatives can be tried one after another from the
  // same place. At the end of the window it compares with an empty piece and fails.
  const auto literal = [&](std::string_view text) {
    if (window.substr(at, text.size()) != text) return false;
    at += text.size();
    return true;
  };
  // Fails when the window ends before the next tag, since the text is then not known whole.
  const auto textUpToTag = [&](std::string_view& text) {
    const size_t start = at;
    while (at < window.size() && window[at] != '<') ++at;
    text = window.substr(start, at - start);
    return at < window.size();
  };
  const auto spaces = [&] {
    while (at < window.size() && std::string_view(" \t\r\n").find(window[at]) != std::string_view::npos) ++at;
  };
  std::string_view key, value;
  if (!literal("<key>") || !textUpToTag(key) || !literal("</key>")) return 0;
  // The key is compared as written, with its references undecoded. Location spelled with a
  // reference for one letter would slip past this line, but the plain text check at the end
  // refuses any ampersand in a key, so the pair stays.
  if (std::find(plan.keptKeys.begin(), plan.keptKeys.end(), key) != plan.keptKeys.end()) return 0;
  spaces();
  // For true and false the value stays an empty view, which the text check at the end accepts.
  if (!literal("<true/>") && !literal("<false/>")) {
    bool matched = false;
    for (const std::string_view name : {"string", "integer", "date", "data", "real"}) {
      // Only the bare opening tag matches: one with an attribute, or the short empty form, falls
      // through all five names and keeps its pair. Once an opening tag has matched, a wrong
      // closing tag decides the answer and no other name is tried.
      if (!literal("<" + std::string(name) + ">")) continue;
      if (!textUpToTag(value) || !literal("</" + std::string(name) + ">")) return 0;
      matched = true;
      break;
    }
    if (!matched) return 0;
  }
  spaces();
  // Noted before the next key tag is matched, because that tag must be there but starts a pair of
  // its own. For key A with the value true and a line break, the count is 12 + 7 + 1 = 20, though
  // the window must hold 25 bytes.
  const size_t next = at;
  if (!literal("<key>")) return 0;
  return IsPlainPairText(key) && IsPlainPairText(value, plan.valuesWithReferencesGo) ? next : 0;
}

std::string ReferenceFilter(std::string_view in, const xml::PrefilterPlan& plan) {
  std::string out;
  std::vector<std::string> open;
  // Set when the element just above the pairs has opened, and never cleared. Without it the end of
  // the Tracks key itself, with plist and dict still open, would already meet the stop test below
  // as 2 + 1 < 4.
  bool placeOpened = false;
  // Counts only the leading elements that agree with the path. For plist, dict, array, dict it
  // gives 2, not 3, which keeps playlist dictionaries out.
  const auto matchedDepth = [&] {
    size_t matched = 0;
    while (matched < open.size() && matched < plan.path.size() && open[matched] == plan.path[matched]) ++matched;
    return matched;
  };
  const auto starts = [&](size_t at, std::string_view text) { return in.substr(at, text.size()) == text; };
  size_t at = 0;
  while (at < in.size()) {
    const size_t tag = in.find('<', at);
    out.append(in.substr(at, tag == std::string_view::npos ? std::string_view::npos : tag - at));
    if (tag == std::string_view::npos) break;
    at = tag;
    // Both tests are needed: the depth must be exactly that of the path and every name must match.
    // In a dictionary nested inside a track five elements are open, so its pairs stay.
    if (open.size() == plan.path.size() && matchedDepth() == open.size()) {
      if (const size_t length = DroppablePairLength(in.substr(at), plan)) {
        // The stack needs no change, because a dropped pair opens and closes its own elements. The
        // next round starts right at the following key tag, so several pairs in a row go one by
        // one.
        at += length;
        continue;
      }
    }
    // Everything from `at` on passes when the construct is cut or unknown.
    size_t end = std::string_view::npos;
    // Means that dropping is over and all bytes from here on pass. An end that is not found has
    // the same effect through the last step, where it becomes the end of the input.
    bool rest = false;
    if (starts(at, "<!--")) {
      // The search starts past the four opening bytes, so their dashes cannot serve as part of the
      // closing ones. The CDATA branch skips nine bytes for its own opening.
      end = in.find("-->", at + 4);
      if (end != std::string_view::npos) end += 3;
    } else if (starts(at, "<![CDATA[")) {
      end = in.find("]]>", at + 9);
      if (end != std::string_view::npos) end += 3;
    } else if (starts(at, "<?")) {
      end = in.find("?>", at + 2);
      if (end != std::string_view::npos) end += 2;
    } else if (starts(at, "<!DOCTYPE")) {
      // Brackets and greater-than signs within quotes belong to an identifier and are passed over.
      // An unquoted square bracket opens an internal subset, which can declare entities, so from
      // there the document goes through untouched.
      char quote = 0;
      for (size_t next = at + 9; next < in.size() && end == std::string_view::npos; ++next) {
        if (quote != 0) {
          if (in[next] == quote) quote = 0;
        } else if (in[next] == '"' || in[next] == '\'') {
          quote = in[next];
        } else if (in[next] == '[') {
          rest = true;
          break;
        } else if (in[next] == '>') {
          end = next + 1;
        }
      }
    } else if (!starts(at, "<!") && at + 1 < in.size()) {
      const bool endTag = in[at + 1] == '/';
      size_t nameEnd = at + (endTag ? 2 : 1);
      while (nameEnd < in.size() && std::string_view(" \t\r\n/>").find(in[nameEnd]) == std::string_view::npos)
        ++nameEnd;
      // A greater-than sign inside a quoted attribute value does not end the tag. If the quote
      // never closes, no end is found and the rest of the input passes.
      char quote = 0;
      for (size_t next = nameEnd; next < in.size(); ++next) {
        if (quote != 0) {
          if (in[next] == quote) quote = 0;
        } else if (in[next] == '"' || in[next] == '\'') {
          quote = in[next];
        } else if (in[next] == '>') {
          end = next + 1;
          break;
        }
      }
      if (end != std::string_view::npos) {
        const bool empty = !endTag && in[end - 2] == '/' && end - 2 >= nameEnd;
        const size_t nameStart = at + (endTag ? 2 : 1);
        // An empty element is pushed as well and popped again two steps later. An empty dictionary
        // under Tracks thus still counts as the place having opened: three are open, and 3 + 1
        // equals the path's 4.
        if (!endTag) open.emplace_back(in.substr(nameStart, nameEnd - nameStart));
        if (!endTag && open.size() + 1 == plan.path.size() && matchedDepth() == open.size()) placeOpened = true;
        // The innermost element is popped whatever name the end tag has, and an end tag with
        // nothing open is ignored. The filter must count the same way, since mutated libraries
        // contain tags that do not match.
        if ((endTag || empty) && !open.empty()) open.pop_back();
        // After one track closes, three elements still match and 3 + 1 < 4 is false, so dropping
        // goes on. After the element around the tracks closes, two match, 2 + 1 < 4 holds, and
        // nothing later is dropped.
        if ((endTag || empty) && placeOpened && matchedDepth() + 1 < plan.path.size()) rest = true;
      }
    }
    if (end == std::string_view::npos && !rest) end = in.size();
    if (rest) {
      out.append(in.substr(at));
      break;
    }
    out.append(in.substr(at, end - at));
    at = end;
  }
  return out;
}

// A library with bytes changed, cut or pieces repeated, at random.
std::string Mutated(std::string library, std::mt19937& random) {
  // Makes none to three changes: a byte overwritten, up to 15 bytes erased, up to 63 copied in
  // from elsewhere in the text, or the tail cut off. The loop also ends when the text is empty,
  // because the modulo by its size would then divide by zero.
  const size_t changes = random() % 4;
  for (size_t change = 0; change < changes && !library.empty(); ++change) {
    const size_t at = random() % library.size();
    switch (random() % 4) {
      case 0: library[at] = static_cast<char>(random()); break;
      case 1: library.erase(at, random() % 16); break;
      case 2: library.insert(at, library.substr(random() % library.size(), random() % 64)); break;
      default: library.resize(at); break;
    }
  }
  return library;
}

// --- Splits: the same bytes however the input comes ------------------------

std::vector<fs::path> FixtureLibraries() {
  std::vector<fs::path> libraries;
  for (const auto& entry : fs::directory_iterator(MAROVEL_FIXTURES_DIR)) {
    if (fs::exists(entry.path() / "library.xml")) libraries.push_back(entry.path() / "library.xml");
  }
  for (const auto& entry : fs::directory_iterator(fs::path(MAROVEL_FIXTURES_DIR) / "hostile"))
    libraries.push_back(entry.path());
  // Directory order is unspecified. The mutation test draws from one generator across all
  // libraries, so another order would give each file other mutations and a failure would be hard
  // to repeat.
  std::sort(libraries.begin(), libraries.end());
  return libraries;
}

std::vector<fs::path> SampleLibraries() {
  std::vector<fs::path> samples;
  // Without the samples folder the list is empty and the tests that loop over it pass with nothing
  // checked.
  if (!fs::is_directory(MAROVEL_SAMPLES_DIR)) return samples;
  for (const auto& entry : fs::directory_iterator(MAROVEL_SAMPLES_DIR)) {
    if (entry.path().extension() == ".xml") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

// Every split of the small ones; the large ones in pieces of many sizes.
TEST(PairPrefilterSplits, EveryFixtureComesOutTheSameForEverySplit) {
  for (const fs::path& library : FixtureLibraries()) {
    const std::string input = ReadWholeFile(library);
    const std::string whole = Filter(input);
    // Trying every split costs the square of the size: at 16384 bytes it already means about 268
    // million bytes filtered. Larger fixtures get only the 23 piece sizes below, from 1 to 67.
    if (input.size() <= 16384) {
      for (size_t split = 0; split <= input.size(); ++split)
        ASSERT_EQ(FilterSplitAt(input, split), whole) << library << " split at " << split;
    }
    for (size_t piece = 1; piece < 70; piece += 3)
      ASSERT_EQ(FilterInPieces(input, piece), whole) << library << " in pieces of " << piece;
  }
}

TEST(PairPrefilterSplits, RealLibrariesComeOutTheSameInPiecesOfAnySize) {
  for (const fs::path& library : SampleLibraries()) {
    const std::string input = ReadWholeFile(library);
    const std::string whole = Filter(input);
    // The comparisons below would also hold for a filter that drops nothing, so this asks that
    // something is really removed.
    EXPECT_LT(whole.size(), input.size()) << library;
    for (const size_t piece : {1, 2, 3, 4095, 4096, 4097, 65536})
      ASSERT_EQ(FilterInPieces(input, piece), whole) << library << " in pieces of " << piece;
  }
}

// Libraries made of the pieces the filter must tell apart, in random order,
// some cut short, some with a byte changed.
std::string RandomLibrary(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      "<key>Genre</key>", "<key>Location</key>", "<key>Track ID</key>", "<key></key>", "<key><!--x--></key>",
      "<string>R</string>", "<string>R&amp;B</string>", "<integer>1</integer>", "<true/>", "<false/>",
      "<date>d</date>", "<data>AA</data>", "<real>1</real>", "<string/>", "<dict>", "</dict>", "<array>",
      "</array>", "<!--<key>A</key>-->", "<![CDATA[<key>A</key>]]>", "<?p <key>?>", "\n\t", " ", "&#38;", "\xC3\xA9",
      "\xEF\xBF\xBE", "\xC3", "<", ">", "x", "<key>Genre</key><string>Pop</string>", "<string a='>'>s</string>",
      "&lt;", "&e;", "&#x10FFFF;", "&#xFFFD;", "&#0;", "&#000000038;", "&#x;", "&#38", "&#xD7FF;", "&;"};
  std::string track;
  const size_t count = random() % 24;
  // Fragments are joined with no regard for well-formed XML, so keys without values, stray end
  // tags and broken references come up beside droppable pairs.
  for (size_t at = 0; at < count; ++at) track += kPieces[random() % kPieces.size()];
  std::string library = Library(track, random() % 2 ? kLocation : "<key>Name</key><string>P</string>");
  if (random() % 4 == 0) library[random() % library.size()] = static_cast<char>(random());
  // The cut can be at 0, so callers must cope with an empty library. The overwritten byte and the
  // cut may fall anywhere, the XML declaration and DOCTYPE included.
  if (random() % 4 == 0) library.resize(random() % library.size());
  return library;
}

TEST(PairPrefilterSplits, RandomLibrariesComeOutAsThePlainReferenceForEverySplit) {
  xml::PrefilterPlan keepingReferences = Plan();
  // The walk's plan lets values with references go. This copy forbids it, so a value such as R&B
  // written with its entity must stay, and the same input checks both settings.
  keepingReferences.valuesWithReferencesGo = false;
  std::mt19937 random(20270102);
  for (int round = 0; round < 600; ++round) {
    const std::string input = Mutated(RandomLibrary(random), random);
    // The cast makes both addresses pointers to const; with two different pointer types the
    // element type of the list could not be deduced.
    for (const xml::PrefilterPlan* plan : {&Plan(), static_cast<const xml::PrefilterPlan*>(&keepingReferences)}) {
      const std::string reference = ReferenceFilter(input, *plan);
      ASSERT_EQ(FilterInPieces(input, input.size() + 1, *plan), reference) << input;
      for (size_t split = 0; split <= input.size(); ++split)
        ASSERT_EQ(FilterSplitAt(input, split, *plan), reference) << input << "\nsplit at " << split;
    }
  }
}

TEST(PairPrefilterSplits, FixturesAndSamplesComeOutAsThePlainReference) {
  std::vector<fs::path> libraries = FixtureLibraries();
  for (const fs::path& sample : SampleLibraries()) libraries.push_back(sample);
  std::mt19937 random(5);
  for (const fs::path& library : libraries) {
    const std::string input = ReadWholeFile(library);
    ASSERT_EQ(Filter(input), ReferenceFilter(input, Plan())) << library;
    for (int round = 0; round < 20; ++round) {
      const std::string mutated = Mutated(input, random);
      // The added 1 keeps the piece from being 0, with which FilterInPieces would never finish.
      ASSERT_EQ(FilterInPieces(mutated, 1 + random() % 5000), ReferenceFilter(mutated, Plan())) << library;
    }
  }
}

// The 16-byte scan of a pair's text against the plain one, at every offset
// and length of random bytes drawn mostly from those it must tell apart.
TEST(PairPrefilterTextScan, SixteenAtATimeStopsWhereByteByByteStops) {
  std::mt19937 random(3);
  // Fifteen characters are written out; the length of 16 takes in the literal's terminating zero
  // as well, so the zero byte is also among those drawn.
  const std::string alphabet = std::string("ab <>&\t\n\r\x01\x1F\x7F\x80\xC3\xFF", 16);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<size_t>(random() % 80), 'x');
    // Long plain runs, now and then a byte of the alphabet.
    for (char& byte : bytes) {
      if (random() % 8 == 0) byte = alphabet[random() % alphabet.size()];
    }
    // Going through every offset and length gives starts at any alignment, ends in the middle of a
    // 16-byte block and empty pieces.
    for (size_t offset = 0; offset <= bytes.size(); ++offset) {
      for (size_t length = 0; offset + length <= bytes.size(); ++length) {
        const std::string_view piece = std::string_view(bytes).substr(offset, length);
        ASSERT_EQ(xml::PlainAsciiRun(piece), xml::PlainAsciiRunByteByByte(piece)) << offset << "+" << length;
      }
    }
  }
  // Tries all 256 byte values. The byte stands at index 20, so offsets 0 to 20 bring it to every
  // position from 20 down to 0 of the piece, which covers each place in the first 16 bytes and
  // some beyond.
  for (int byte = 0; byte < 0x100; ++byte) {
    const std::string block = std::string(20, 'a') + static_cast<char>(byte) + std::string(20, 'a');
    for (size_t offset = 0; offset <= 20; ++offset) {
      const std::string_view piece = std::string_view(block).substr(offset);
      ASSERT_EQ(xml::PlainAsciiRun(piece), xml::PlainAsciiRunByteByByte(piece)) << "byte " << byte;
    }
  }
}

// --- The lexer against expat -------------------------------------------------

// Where expat has markup, by input byte: for each offset, whether it lies
// inside a tag, comment, instruction, CDATA section or DOCTYPE (after its
// first byte and before its end), and the elements open there; up to the
// first error.
struct ExpatView {
  std::vector<bool> insideMarkup;
  std::vector<int> openElements;
  size_t parsedBytes = 0;  // up to the first error, or all
};

struct ExpatRecorder {
  XML_Parser parser;
  const std::string* input;
  std::vector<std::pair<size_t, size_t>> markup;  // [start, end)
  std::vector<std::pair<size_t, int>> depthChanges;  // at offset, by
  size_t lastStartEnd = 0;
  size_t markupStart = 0;  // of the CDATA section or DOCTYPE open

  // Expat gives the position and length of the event it is reporting at the moment, so this has a
  // meaning only while a handler runs.
  std::pair<size_t, size_t> Event() const {
    const auto start = static_cast<size_t>(XML_GetCurrentByteIndex64(parser));
    return {start, start + static_cast<size_t>(XML_GetCurrentByteCount64(parser))};
  }
};

// Expat takes plain function pointers, so the handlers below are lambdas without captures and
// reach the recorder through the user data pointer.
ExpatRecorder& RecorderOf(void* data) { return *static_cast<ExpatRecorder*>(data); }

ExpatView ViewOf(const std::string& input) {
  ExpatRecorder recorder;
  recorder.input = &input;
  recorder.parser = XML_ParserCreate(nullptr);
  XML_SetUserData(recorder.parser, &recorder);
  XML_SetElementHandler(
      recorder.parser,
      [](void* data, const XML_Char*, const XML_Char**) {
        ExpatRecorder& r = RecorderOf(data);
        r.markup.push_back(r.Event());
        r.lastStartEnd = r.Event().second;
        // The element counts as open from the end of its start tag and as closed from the end of
        // its end tag. Inside either tag the number of open elements is still the one before it.
        r.depthChanges.push_back({r.Event().second, 1});
      },
      [](void* data, const XML_Char*) {
        ExpatRecorder& r = RecorderOf(data);
        const auto event = r.Event();
        // An empty element's end is its start tag's end.
        const size_t end = event.first == event.second ? r.lastStartEnd : event.second;
        r.markup.push_back(event);
        r.depthChanges.push_back({end, -1});
      });
  XML_SetCommentHandler(recorder.parser, [](void* data, const XML_Char*) {
    RecorderOf(data).markup.push_back(RecorderOf(data).Event());
  });
  XML_SetProcessingInstructionHandler(recorder.parser, [](void* data, const XML_Char*, const XML_Char*) {
    RecorderOf(data).markup.push_back(RecorderOf(data).Event());
  });
  XML_SetXmlDeclHandler(recorder.parser, [](void* data, const XML_Char*, const XML_Char*, int) {
    RecorderOf(data).markup.push_back(RecorderOf(data).Event());
  });
  // A section is reported in two events, so its start is kept until its end arrives. The DOCTYPE
  // uses the same field, which works because a CDATA section cannot stand inside a DOCTYPE.
  XML_SetCdataSectionHandler(
      recorder.parser, [](void* data) { RecorderOf(data).markupStart = RecorderOf(data).Event().first; },
      [](void* data) {
        ExpatRecorder& r = RecorderOf(data);
        r.markup.push_back({r.markupStart, r.Event().second});
      });
  XML_SetDoctypeDeclHandler(
      recorder.parser,
      // Called past the name and IDs: the declaration begins at the "<!" before.
      [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        RecorderOf(data).markupStart = RecorderOf(data).input->rfind("<!", RecorderOf(data).Event().first);
      },
      [](void* data) {
        ExpatRecorder& r = RecorderOf(data);
        r.markup.push_back({r.markupStart, r.Event().second});
      });
  ExpatView view;
  view.parsedBytes = input.size();
  if (XML_Parse(recorder.parser, input.data(), static_cast<int>(input.size()), XML_TRUE) != XML_STATUS_OK) {
    // Up to the end of the last construct reported: the one that failed is
    // not known whole.
    view.parsedBytes = 0;
    // If nothing was reported before the error this stays 0, and only the state before the first
    // byte is compared.
    for (const auto& construct : recorder.markup) view.parsedBytes = std::max(view.parsedBytes, construct.second);
  }
  XML_ParserFree(recorder.parser);
  view.insideMarkup.assign(input.size() + 1, false);
  for (const auto& [start, end] : recorder.markup) {
    // A tag in bytes 10 to 12 marks offsets 11 and 12. Offset 10, before its first byte, and
    // offset 13, after its last, are both content.
    for (size_t at = start + 1; at < end && at <= input.size(); ++at) view.insideMarkup[at] = true;
  }
  std::vector<int> change(input.size() + 2, 0);
  // Changes are gathered by offset and summed in the loop below. An empty element adds 1 and takes
  // 1 away at the same offset, so it never shows as open.
  for (const auto& [at, by] : recorder.depthChanges) change[at] += by;
  view.openElements.assign(input.size() + 1, 0);
  int open = 0;
  for (size_t at = 0; at <= input.size(); ++at) view.openElements[at] = open += change[at];
  return view;
}

// Fed one byte at a time, after each prefix: where the filter's undecided
// bytes begin, it is in content exactly where expat is, with as many
// elements open. A plan whose place is nowhere keeps the lexer on to the end.
void ExpectLexerAgreesWithExpat(const std::string& input, const xml::PrefilterPlan& plan) {
  const ExpatView expat = ViewOf(input);
  xml::PairPrefilter filter(plan);
  std::string out;
  for (size_t prefix = 0; prefix <= expat.parsedBytes; ++prefix) {
    if (prefix > 0) filter.Feed(std::string_view(input).substr(prefix - 1, 1), out);
    // Once turned off, the filter passes bytes without following the markup, so its state can no
    // longer be compared with expat's.
    if (filter.TurnedOff()) return;
    // Bytes held back are not decided yet, so the filter's state belongs to the offset where they
    // begin: with 30 bytes fed and 4 held, that is 26.
    const size_t at = prefix - filter.HeldBytes();
    // A failed ASSERT leaves this helper but not the test that called it, so the second plan and
    // the later libraries are still tried.
    ASSERT_EQ(filter.InContent(), !expat.insideMarkup[at]) << "at byte " << at;
    if (filter.InContent()) {
      ASSERT_EQ(filter.OpenElements(), static_cast<size_t>(expat.openElements[at])) << "at byte " << at;
    }
  }
}

// By the stop rule as ReferenceFilter writes it, a path of one name gives 0 + 1 < 1, which is
// never true, so passing the end of an element does not end the lexing.
const xml::PrefilterPlan kNowhere{{"nowhere"}, {}};

// What the filter is given: the recovery's output, and only of UTF-8.
std::optional<std::string> Recovered(const std::string& raw) {
  xml::RecoveryFilter recovery;
  std::string out;
  recovery.Feed(raw, out);
  recovery.Finish(out);
  // Known only after the input has been fed. Callers leave out a library for which nothing comes
  // back.
  if (!recovery.Repairs()) return std::nullopt;
  return out;
}

TEST(PairPrefilterLexer, AgreesWithExpatOnWhereContentIsInEveryPrefixOfTheFixtures) {
  for (const fs::path& library : FixtureLibraries()) {
    SCOPED_TRACE(library.string());
    const std::optional<std::string> recovered = Recovered(ReadWholeFile(library));
    if (!recovered) continue;
    const std::string& input = *recovered;
    ExpectLexerAgreesWithExpat(input, kNowhere);
    // The second plan really drops pairs, which must not disturb the count of open elements or the
    // sense of where content is.
    ExpectLexerAgreesWithExpat(input, Plan());
  }
}

TEST(PairPrefilterLexer, AgreesWithExpatOnTheCasesAndRandomLibraries) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // A declaration changed into one expat refuses passes unfiltered.
    const std::optional<std::string> recovered = Recovered(RandomLibrary(random));
    if (!recovered) continue;
    const std::string& input = *recovered;
    SCOPED_TRACE(input);
    ExpectLexerAgreesWithExpat(input, kNowhere);
    ExpectLexerAgreesWithExpat(input, Plan());
  }
}

// --- Whole imports, with and without ---------------------------------------

class PrefilterImports : public testing::Test {
 protected:
  // Works although music_ is declared last: members are constructed before the constructor's body
  // runs, so the temporary folder's path is there to build on.
  PrefilterImports() { fs::create_directory(itunes()); }
  fs::path itunes() const { return music_.path() / "iTunes"; }

  void ExpectTheSameBothWays(const std::string& library) {
    // The outcome comes back as text that names the files written, as LibraryHeads relies on, so
    // one comparison of strings covers them all.
    const std::string without = prefilter_differential::ImportTwice(itunes(), library, false);
    const std::string with = prefilter_differential::ImportTwice(itunes(), library, true);
    ASSERT_EQ(with, without);
  }

 private:
  TempFolder music_;
};

TEST_F(PrefilterImports, EveryFixtureAndSampleImportsTheSameWithAndWithout) {
  std::vector<fs::path> libraries = FixtureLibraries();
  for (const fs::path& sample : SampleLibraries()) libraries.push_back(sample);
  for (const fs::path& library : libraries) {
    SCOPED_TRACE(library.string());
    const std::string input = ReadWholeFile(library);
    ExpectTheSameBothWays(input);
    // Cut in a track, the partial output too.
    ExpectTheSameBothWays(input.substr(0, input.size() / 3));
  }
}

TEST_F(PrefilterImports, RandomLibrariesImportTheSameWithAndWithout) {
  std::mt19937 random(11);
  for (int round = 0; round < 100; ++round) {
    const std::string library = RandomLibrary(random);
    SCOPED_TRACE(library);
    ExpectTheSameBothWays(library);
  }
}

// Where expat reads a library in an encoding of its own, the recovery and
// the pre-filter leave it as it is: the same outcome either way, the one
// expat alone gives.
struct HeadCase {
  const char* name;
  std::string library;
  bool imports;
};

void PrintTo(const HeadCase& headCase, std::ostream* out) { *out << headCase.name; }

// Adds the parameter through WithParamInterface because PrefilterImports already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class LibraryHeads : public PrefilterImports, public testing::WithParamInterface<HeadCase> {};

TEST_P(LibraryHeads, ImportAsExpatAloneReadsThemWithAndWithoutThePrefilter) {
  const std::string without = prefilter_differential::ImportTwice(itunes(), GetParam().library, false);
  const std::string with = prefilter_differential::ImportTwice(itunes(), GetParam().library, true);
  EXPECT_EQ(with, without);
  // Two imports that both fail are equal too, so the playlist's file is looked for as well, to
  // tell an import from a refusal.
  EXPECT_EQ(without.find("file P.m3u\n") != std::string::npos, GetParam().imports) << without;
}

// Each byte of ASCII `text` as UTF-16LE.
std::string AsUtf16Le(std::string_view text) {
  std::string wide;
  for (const char c : text) wide += {c, '\0'};
  return wide;
}

// The Genre pair holds the only bytes outside ASCII and is one the filter would drop. If it acted
// on a library declared as US-ASCII, expat would no longer see those bytes and would import what
// it refuses without the filter.
const std::string kNonAsciiGenre = "<key>Genre</key><string>Caf\xC3\xA9</string>" + kLocation;

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryHeads,
    testing::Values(
        // Expat reads the whole declaration, and refuses the "é" as US-ASCII.
        HeadCase{"UsAsciiDeclaredPastTheRecoverysReach",
                 Library(kNonAsciiGenre, "<key>Name</key><string>P</string>",
                         "<?xml version=\"1.0\"" + std::string(300, ' ') + "encoding=\"US-ASCII\"?>\n"),
                 false},
        HeadCase{"Utf16LeWithoutAMarkFromALineBreak",
                 AsUtf16Le("\n" + Library(kLocation, "<key>Name</key><string>P</string>", "")), true}),
    [](const testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

// A library that is not UTF-8 reaches the parser as the recovery gives it.
TEST(PrefilteredInput, PassesADocumentThatIsNotUtf8AsItIs) {
  // Key A with value R stands where the plan's path leads and has another key after it, so in
  // UTF-8 the pair would go. That the output equals the input therefore shows the filter kept out.
  std::u16string wide = u"\uFEFF<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>A</key><string>R"
                        u"</string><key>Location</key><string>x</string></dict></dict></dict></plist>";
  // Takes the text's memory as it is, two bytes for each unit in the machine's own byte order; the
  // mark at the front tells a reader which order that is.
  const std::string input(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  MemoryInput source{input, 7};
  xml::InputRecovery recovery(MemoryInput::Read, &source);
  // Data is pulled from the far end: a read here asks the recovery, which asks the source. Each
  // stage is built on the one before it, so they are declared in this order and live to the end of
  // the test.
  xml::PrefilteredInput prefiltered(recovery, Plan());
  std::string out;
  char buffer[64];
  // Starts as More so that at least one read is made. The bytes are appended before the status is
  // tested again, so data that comes together with the final status is not lost.
  for (xml::InputStatus status = xml::InputStatus::More; status == xml::InputStatus::More;) {
    size_t delivered = 0;
    status = xml::PrefilteredInput::Read(buffer, sizeof buffer, &delivered, &prefiltered);
    ASSERT_NE(status, xml::InputStatus::Failed);
    out.append(buffer, delivered);
  }
  EXPECT_EQ(out, input);
}

}  // namespace
