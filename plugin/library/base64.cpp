#include "library/base64.h"

#include <cstdint>

namespace library {

namespace {

constexpr int kNotInAlphabet = -1;

int SextetOf(char character) {
  if (character >= 'A' && character <= 'Z') return character - 'A';
  if (character >= 'a' && character <= 'z') return character - 'a' + 26;
  if (character >= '0' && character <= '9') return character - '0' + 52;
  if (character == '+') return 62;
  if (character == '/') return 63;
  return kNotInAlphabet;
}

bool IsXmlSpace(char character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;   // the sextets of the quantum read so far
  size_t sextets = 0;  // in this quantum
  size_t padding = 0;  // '=' seen; only more '=' and white space may follow
  for (char character : text) {
    if (IsXmlSpace(character)) continue;
    if (character == '=') {
      // Padding fills the third and fourth places of the last quantum only.
      if (sextets + padding < 2 || sextets + padding >= 4) return std::nullopt;
      ++padding;
      continue;
    }
    const int sextet = SextetOf(character);
    if (sextet == kNotInAlphabet || padding > 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(sextet);
    if (++sextets == 4) {
      bytes += static_cast<char>(bits >> 16);
      bytes += static_cast<char>(bits >> 8 & 0xFF);
      bytes += static_cast<char>(bits & 0xFF);
      bits = 0;
      sextets = 0;
    }
  }
  if (padding == 0) return sextets == 0 ? std::optional<std::string>(bytes) : std::nullopt;
  if (sextets + padding != 4) return std::nullopt;
  // Two sextets carry one byte and four spare bits; three carry two and two spare.
  if (sextets == 2) {
    if (bits & 0xF) return std::nullopt;
    bytes += static_cast<char>(bits >> 4);
  } else {
    if (bits & 0x3) return std::nullopt;
    bytes += static_cast<char>(bits >> 10);
    bytes += static_cast<char>(bits >> 2 & 0xFF);
  }
  return bytes;
}

}  // namespace library
