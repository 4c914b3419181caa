// The recovery's fast scan against a plain one, character by character: the
// same run length for every input, at every alignment its 16- and 8-byte
// steps can meet.
#include "xml/plain_text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "byte_text.h"
#include "text/utf8.h"

namespace {

using namespace std::string_literals;

// One character at a time: what the scan must give.
size_t PlainRunByCharacters(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const text::Utf8Character character = text::ReadUtf8(bytes.substr(at));
    const char32_t c = character.codePoint;
    if (c == '&' || !xml::IsXmlCharacter(c) || c == text::kReplacementCharacter || character.truncated) break;
    at += character.length;
  }
  return at;
}

TEST(PlainTextRun, StopsWhereTheRecoveryHasWorkToDo) {
  const struct {
    std::string bytes;
    size_t run;
  } cases[] = {
      {"", 0},
      {"plain\ttext\r\n", 12},
      {"R&#38;B", 1},
      {"ab\x01", 2},
      {"\xE6\x98\x9F\xE3\x81\xAE", 6},
      {"a\xEF\xBF\xBD", 1},  // a U+FFFD as such is left to the careful path
      {"a\xEF\xBF\xBE", 1},  // U+FFFE, which XML forbids
      {"a\xE3\x81", 1},      // cut off
      {"a\xC0\xAF", 1},      // overlong
      {"\xF0\x9F\x98\x8E!", 5},
      {"x\0y"s, 1},
  };
  for (const auto& [bytes, run] : cases) {
    const ExactBytes input(bytes);
    EXPECT_EQ(xml::PlainTextRun(input.View()), run) << Hex(bytes);
  }
}

// Long runs of plain text with one byte of each kind dropped in at every
// offset, and random mixtures of the bytes a library holds.
TEST(PlainTextRun, AgreesWithTheCharacterByCharacterScan) {
  const std::string specials[] = {"&",    "\x01", "\x1F", "\x7F", "\xFF", "\xE3\x81\x82", "\xEF\xBF\xBE",
                                  "\xC3", "\0"s,  "\t",   "\r",   "\n"};
  for (const std::string& special : specials) {
    for (size_t offset = 0; offset < 48; ++offset) {
      const std::string bytes = std::string(offset, 'a') + special + std::string(40, 'b');
      const ExactBytes input(bytes);
      ASSERT_EQ(xml::PlainTextRun(input.View()), PlainRunByCharacters(input.View()))
          << Hex(special) << " at " << offset;
    }
  }
  std::mt19937 random(2026);
  const std::string pieces[] = {
      "a",     "<key>", "\t",   "\n",           "\xE6\x98\x9F", "\xC3\xA9", "\xF0\x9F\x98\x8E",
      "&#38;", "\x01",  "\xFF", "\xEF\xBF\xBD", "\xED\xA0\x80"};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const size_t length = random() % 80;
    for (size_t piece = 0; piece < length; ++piece) {
      // Mostly plain pieces, so that runs grow long enough for the wide steps.
      bytes += pieces[random() % 8 == 0 ? random() % std::size(pieces) : random() % 7];
    }
    const ExactBytes input(bytes);
    ASSERT_EQ(xml::PlainTextRun(input.View()), PlainRunByCharacters(input.View())) << Hex(bytes);
  }
}

}  // namespace
