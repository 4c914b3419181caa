// UTF-8 and UTF-16 on Windows: Utf8Of and WideOf, one call each, held to the
// same conversions measured first; the output folder's names and keys by the
// plugin's own encoder, held to the system's conversion. All on random text:
// lone and reversed surrogates, pairs, every plane's units, NUL, the
// noncharacters, and UTF-8 cut off or invalid.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/win32/name_key.h"
#include "platform/win32/wide.h"

namespace {

using platform::win32::NameKeyOf;
using platform::win32::SystemNameUpperCase;
using platform::win32::Utf8Of;
using platform::win32::Utf8OfName;

// A unit of one of the kinds a name on disk may hold, each as likely.
wchar_t RandomUnit(std::mt19937& random) {
  const auto in = [&random](unsigned low, unsigned high) {
    return static_cast<wchar_t>(std::uniform_int_distribution<unsigned>(low, high)(random));
  };
  switch (std::uniform_int_distribution<int>(0, 7)(random)) {
    case 0: return in(0x20, 0x7E);
    case 1: return in(0x80, 0x7FF);
    case 2: return in(0x800, 0xD7FF);
    case 3: return in(0xD800, 0xDBFF);  // a high surrogate, alone unless a low one follows
    case 4: return in(0xDC00, 0xDFFF);
    case 5: return in(0xE000, 0xFFFF);
    case 6: return in(0xFFFD, 0xFFFF);
    default: return in(0, 0x1F);
  }
}

std::wstring RandomName(std::mt19937& random) {
  std::wstring name(std::uniform_int_distribution<size_t>(0, 24)(random), L'\0');
  for (wchar_t& unit : name) unit = RandomUnit(random);
  return name;
}

// The conversions as measured first, then made: what Utf8Of and WideOf
// answer in one call each.
std::string Utf8MeasuredFirst(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr) != length) return {};
  return utf8;
}

std::wstring WideMeasuredFirst(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length) != length) return {};
  return wide;
}

// Bytes of UTF-8 sequences, whole, cut off and invalid, and stray bytes.
std::string RandomBytes(std::mt19937& random) {
  std::string bytes;
  const size_t pieces = std::uniform_int_distribution<size_t>(0, 16)(random);
  for (size_t piece = 0; piece < pieces; ++piece) {
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
      bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    } else {
      std::string sequence = Utf8MeasuredFirst(std::wstring(1, RandomUnit(random)));
      if (!sequence.empty() && std::uniform_int_distribution<int>(0, 3)(random) == 0) sequence.pop_back();
      bytes += sequence;
    }
  }
  return bytes;
}

TEST(WideConversion, OneCallAnswersAsMeasuredFirst) {
  std::mt19937 random(20270104);
  for (int round = 0; round < 20000; ++round) {
    const std::wstring wide = RandomName(random);
    ASSERT_EQ(Utf8Of(wide), Utf8MeasuredFirst(wide)) << "round " << round;
    const std::string bytes = RandomBytes(random);
    ASSERT_EQ(platform::win32::WideOf(bytes), WideMeasuredFirst(bytes)) << "round " << round;
  }
}

TEST(NameUtf8, SameAsTheSystemsConversion) {
  std::mt19937 random(20270103);
  for (int round = 0; round < 20000; ++round) {
    const std::wstring name = RandomName(random);
    ASSERT_EQ(Utf8OfName(name), Utf8Of(name)) << "round " << round;
    ASSERT_EQ(NameKeyOf(name), Utf8Of(SystemNameUpperCase(name))) << "round " << round;
  }
}

TEST(NameUtf8, SurrogatesAndEdges) {
  using namespace std::string_literals;
  struct Case {
    std::wstring name;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"Playlist.m3u", "Playlist.m3u"},
      {L"\u00E9\u30D7", "\xC3\xA9\xE3\x83\x97"},
      {L"\xD83C\xDFB5", "\xF0\x9F\x8E\xB5"},          // a pair: one character
      {L"\xDFB5\xD83C", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed: two lone ones
      {L"a\xD83C", "a\xEF\xBF\xBD"},                  // a high one at the end
      {L"\xDC00z", "\xEF\xBF\xBDz"},
      {L"\xFFFF\xFFFE", "\xEF\xBF\xBF\xEF\xBF\xBE"},
      {L"a\0b"s, "a\0b"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8OfName(c.name), c.utf8);
    EXPECT_EQ(Utf8Of(c.name), c.utf8);
  }
}

}  // namespace
