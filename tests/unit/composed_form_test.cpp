// Names composed (NFC) by the system's normaliser: NormalizeString on
// Windows, ICU elsewhere, with the same answers.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

struct ComposedCase {
  const char* name;
  std::string text;
  std::string composed;
};

void PrintTo(const ComposedCase& testCase, std::ostream* out) { *out << testCase.name; }

class ComposedForm : public testing::TestWithParam<ComposedCase> {};

TEST_P(ComposedForm, IsTheTextInNormalisationFormC) { EXPECT_EQ(platform::ComposedForm(GetParam().text), GetParam().composed); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposedForm,
    testing::Values(
        ComposedCase{"Ascii", "C:\\Music\\a b.mp3", "C:\\Music\\a b.mp3"},
        ComposedCase{"Empty", "", ""},
        ComposedCase{"AcuteAccent", "Beyonce\xCC\x81", "Beyonc\xC3\xA9"},                        // é
        ComposedCase{"Diaeresis", "Bjo\xCC\x88rk", "Bj\xC3\xB6rk"},                                // ö
        ComposedCase{"VoicedMark", "\xE3\x82\xAB\xE3\x82\x99\xE3\x83\xBC\xE3\x83\xAB", "\xE3\x82\xAC\xE3\x83\xBC\xE3\x83\xAB"},  // ガール
        ComposedCase{"SemiVoicedMark", "\xE3\x83\x8F\xE3\x82\x9A", "\xE3\x83\x91"},                // パ
        ComposedCase{"HangulJamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},        // 한
        ComposedCase{"MarksReordered", "a\xCC\xA3\xCC\x87", "\xE1\xBA\xA1\xCC\x87"},               // ạ then the dot above
        ComposedCase{"ComposedAlready", "Caf\xC3\xA9 \xE9\x9F\xB3\xE6\xA5\xBD", "Caf\xC3\xA9 \xE9\x9F\xB3\xE6\xA5\xBD"},
        // A compatibility ideograph that code page 932 holds is another character composed.
        ComposedCase{"CompatibilityIdeograph", "\xEF\xA4\xA9", "\xE6\x9C\x97"},  // U+F929 → U+6717
        ComposedCase{"ExcludedFromComposition", "\xE0\xA4\x95\xE0\xA4\xBC", "\xE0\xA4\x95\xE0\xA4\xBC"},  // क़ stays two
        ComposedCase{"NoUtf8", "Caf\xE9", "Caf\xE9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
