// The upper case the folder table keys paths by, held to the system's own
// comparison of names, unit by unit over all of UTF-16.
#include "platform/win32/name_key.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

bool SystemTakesForOne(wchar_t a, wchar_t b) { return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL; }

// Two units are one in the key exactly where CompareStringOrdinal, ignoring
// case, takes them for one: each unit and its upper case, and each unit and
// its lower case.
TEST(SystemNameUpperCase, JoinsWhatTheSystemComparesAsOne) {
  size_t cased = 0;
  for (unsigned unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const wchar_t c = static_cast<wchar_t>(unit);
    const wchar_t upper = platform::win32::SystemNameUpperCase(std::wstring(1, c))[0];
    EXPECT_TRUE(SystemTakesForOne(c, upper)) << std::hex << unit;
    wchar_t lower = c;
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &c, 1, &lower, 1, nullptr, nullptr, 0);
    const wchar_t upperOfLower = platform::win32::SystemNameUpperCase(std::wstring(1, lower))[0];
    EXPECT_EQ(SystemTakesForOne(c, lower), upper == upperOfLower) << std::hex << unit;
    cased += upper != c;
  }
  EXPECT_GT(cased, 1000u);  // Latin, Greek, Cyrillic, full-width and the rest
}

TEST(SystemNameUpperCase, KeepsSurrogatesAndSeparatorsAndEveryOffset) {
  const std::wstring path = L"C:\\Users\\\u00E9\u03C3\uFF41\\\U0001F3B5\u0444.mp3";
  EXPECT_EQ(platform::win32::SystemNameUpperCase(path), L"C:\\USERS\\\u00C9\u03A3\uFF21\\\U0001F3B5\u0424.MP3");
}

}  // namespace
