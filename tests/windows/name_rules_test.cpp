// The portable rules of names held to the system's own: letter case as
// CompareStringOrdinal ignores it, and NFC as NormalizeString makes it.
// Under Wine these are Wine's tables, made from the Unicode data by the rule
// of Windows' own; a Windows whose table is of an older Unicode version maps
// fewer characters (none that code page 932 holds).
#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/platform.h"
#include "text/composed_form.h"
#include "text/name_case.h"
#include "text/utf8.h"

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Every character of the Basic Multilingual Plane: the system takes it and
// its NameUpperCase form for one name, and its own upper-case form (the
// invariant locale's, without linguistic casing) is that form.
TEST(NameUpperCase, IsTheSystemsUpperCaseForEveryCharacterOfTheBmp) {
  int differing = 0;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (IsSurrogate(c)) continue;
    const wchar_t unit = static_cast<wchar_t>(c);
    const wchar_t upper = static_cast<wchar_t>(text::NameUpperCase(c));
    wchar_t system = 0;
    ASSERT_EQ(LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &system, 1, nullptr, nullptr, 0), 1);
    const bool same = CompareStringOrdinal(&unit, 1, &upper, 1, TRUE) == CSTR_EQUAL;
    if ((system != upper || !same) && ++differing <= 20) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << ": ours U+" << static_cast<unsigned>(upper)
                    << ", the system's U+" << static_cast<unsigned>(system);
    }
  }
  EXPECT_EQ(differing, 0);
}

// The seam's comparison is the system's; the portable one agrees with it.
TEST(SameNames, IsTheSystemsComparisonAndThePortableRulesAnswer) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } pairs[] = {
      {"/C:/Users/Jos\xC3\xA9", "/c:/users/JOS\xC3\x89", true},  // José, JOSÉ
      {"\xD0\x9C\xD1\x83\xD0\xB7", "\xD0\xBC\xD0\xA3\xD0\x97", true},  // Муз, мУЗ
      {"\xC9\x90x", "\xE2\xB1\xAFX", true},                              // ɐx, ⱯX
      {"Stra\xC3\x9F" "e", "STRASSE", false},                            // ß has no single capital
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", false},                   // 𐐨, 𐐀: beyond the BMP
      {"Caf\xC3\xA9", "Cafe\xCC\x81", false},                            // composed, decomposed
      {"iTunes Media", "iTunes Media ", false},
  };
  for (const auto& pair : pairs) {
    EXPECT_EQ(platform::SameNames(pair.a, pair.b), pair.same) << pair.a << " | " << pair.b;
    EXPECT_EQ(text::SameAsNames(pair.a, pair.b), pair.same) << pair.a << " | " << pair.b;
  }
}

// NormalizeString in one form; none where the system refuses the text (a
// character it does not know).
std::optional<std::wstring> Normalized(NORM_FORM form, const std::wstring& text) {
  wchar_t out[64];
  const int length = NormalizeString(form, text.data(), static_cast<int>(text.size()), out, 64);
  if (length <= 0) return std::nullopt;
  return std::wstring(out, static_cast<size_t>(length));
}

std::string Utf8Of(const std::wstring& wide) {
  std::u16string units(wide.begin(), wide.end());
  return text::Utf8OfUtf16(units);
}

// Every character of the Basic Multilingual Plane, and its decomposed form
// (NFD, as the system gives it), composed by both: the Linux build's
// normaliser and NormalizeString give one answer.
TEST(ComposedForm, IsNormalizeStringsForEveryCharacterOfTheBmpAndItsDecomposedForm) {
  int differing = 0, compared = 0;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (IsSurrogate(c)) continue;
    const std::wstring alone(1, static_cast<wchar_t>(c));
    const std::optional<std::wstring> decomposed = Normalized(NormalizationD, alone);
    for (const std::optional<std::wstring>& text : {std::optional<std::wstring>(alone), decomposed}) {
      if (!text) continue;
      const std::optional<std::wstring> system = Normalized(NormalizationC, *text);
      if (!system) continue;
      ++compared;
      const std::string ours = text::ComposedForm(Utf8Of(*text));
      if (ours != Utf8Of(*system) && ++differing <= 20)
        ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << ": ours " << ours << ", the system's "
                      << Utf8Of(*system);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(compared, 60000);
}

}  // namespace
