// The code page 932 table against glibc's own decoder, which the Windows
// build does not have (there the whole table is compared with this one's).
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>
#include <vector>

#include "byte_text.h"
#include "system_cp932.h"
#include "text/cp932.h"
#include "text/utf8.h"

namespace {

// glibc's CP932 decoder plus what Windows decodes and glibc does not.
class IndependentDecoder {
 public:
  IndependentDecoder() : handle_(iconv_open("UTF-16LE", "CP932")) {}
  IndependentDecoder(const IndependentDecoder&) = delete;
  IndependentDecoder& operator=(const IndependentDecoder&) = delete;
  ~IndependentDecoder() {
    if (IsOpen()) iconv_close(handle_);
  }
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The units `bytes` decode to; empty when they do not decode.
  std::u16string Decode(const std::string& bytes) {
    static const std::map<std::string, char16_t> kWindowsOnly = {
        {"\x80", 0x0080}, {"\xA0", 0xF8F0}, {"\xFD", 0xF8F1}, {"\xFE", 0xF8F2}, {"\xFF", 0xF8F3}};
    if (auto found = kWindowsOnly.find(bytes); found != kWindowsOnly.end()) return {found->second};

    char output[16];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = output;
    size_t outLeft = sizeof output;
    if (iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      return {};
    }
    std::u16string units;
    for (const char* at = output; at + 1 < out; at += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8);
    }
    return units;
  }

 private:
  iconv_t handle_;
};

TEST(Cp932Table, EveryCodeDecodesBackToItsUnit) {
  IndependentDecoder decoder;
  ASSERT_TRUE(decoder.IsOpen());
  const text::Cp932Table& table = SystemCp932();
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    const uint16_t code = table.code[unit];
    if (code == 0x20 && unit != 0x20) continue;  // no code
    EXPECT_TRUE(decoder.Decode(BytesOfCode(code)) == std::u16string{static_cast<char16_t>(unit)})
        << "U+" << std::hex << unit << " gives " << Hex(BytesOfCode(code));
  }
}

// The other half: a table of spaces would pass the test above.
TEST(Cp932Table, EveryUnitTheCodePageDecodesToHasACode) {
  IndependentDecoder decoder;
  ASSERT_TRUE(decoder.IsOpen());
  const text::Cp932Table& table = SystemCp932();
  std::vector<std::string> codes;
  for (int first = 0; first < 0x100; ++first) {
    codes.push_back(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 0x100; ++second) {
      codes.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
  }
  for (const std::string& code : codes) {
    const std::u16string units = decoder.Decode(code);
    if (units.size() != 1 || text::IsSurrogate(units[0])) continue;
    EXPECT_TRUE(units[0] == 0x20 || table.code[units[0]] != 0x20)
        << Hex(code) << " decodes to U+" << std::hex << int{units[0]} << ", which has no code";
  }
}

TEST(Cp932Table, SurrogatesHaveNoCode) {
  const text::Cp932Table& table = SystemCp932();
  for (uint32_t unit = 0xD800; unit <= 0xDFFF; ++unit) EXPECT_EQ(table.code[unit], 0x20);
}

}  // namespace
