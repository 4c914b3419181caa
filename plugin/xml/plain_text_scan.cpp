#include "xml/plain_text_scan.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/utf8.h"

namespace xml {

namespace {

// Bytes the scan copies as they are, one at a time: ASCII but '&', which may
// start a reference, and the controls XML forbids.
constexpr std::array<bool, 0x100> kPlainAscii = [] {
  std::array<bool, 0x100> plain{};
  for (char32_t byte = 0; byte < 0x80; ++byte) plain[byte] = IsXmlCharacter(byte) && byte != '&';
  return plain;
}();

// Whether 8 bytes are all ASCII that XML allows other than '&' (so TAB, LF
// and CR too, which a plist has on every line), by word arithmetic exact for
// each byte: no step carries from one byte into the next.
bool IsPlainWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080, kLows = 0x7F7F7F7F7F7F7F7F;
  if (word & kTops) return false;
  // The top bit of each byte: set where the byte is not `value`.
  const auto differs = [word](unsigned char value) {
    const uint64_t x = word ^ (kOnes * value);
    return ((x & kLows) + kLows) | x;
  };
  const uint64_t control = ~((word & kLows) + kOnes * 0x60);  // top bit set below 0x20
  const uint64_t allowedControl = ~(differs('\t') & differs('\n') & differs('\r'));
  return ((control & ~allowedControl) | ~differs('&')) & kTops ? false : true;
}

#if defined(__SSE2__)
// 16 bytes at a time where the processor has SSE2 (every x86-64): the scan
// then costs a fraction of what the parse does.
const char* SkipPlainBlocks(const char* at, const char* end) {
  const __m128i space = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t'), lineFeed = _mm_set1_epi8('\n'),
                carriageReturn = _mm_set1_epi8('\r'), ampersand = _mm_set1_epi8('&');
  for (; end - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed: bytes from 0x80 up count as below 0x20, which they are to this scan.
    const __m128i low = _mm_cmplt_epi8(block, space);
    const __m128i allowed = _mm_or_si128(
        _mm_cmpeq_epi8(block, tab),
        _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)));
    const __m128i special = _mm_or_si128(_mm_andnot_si128(allowed, low), _mm_cmpeq_epi8(block, ampersand));
    if (_mm_movemask_epi8(special) != 0) break;
  }
  return at;
}
#else
const char* SkipPlainBlocks(const char* at, const char*) { return at; }
#endif

}  // namespace

size_t PlainTextRun(std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* at = begin;
  for (;;) {
    at = SkipPlainBlocks(at, end);
    // ASCII: 8 bytes at a time while none is special, else one at a time to
    // the end of that word.
    for (uint64_t word; end - at >= 8 && (std::memcpy(&word, at, 8), IsPlainWord(word));) at += 8;
    const char* const wordEnd = end - at >= 8 ? at + 8 : end;
    while (at != wordEnd && kPlainAscii[static_cast<unsigned char>(*at)]) ++at;
    if (at == end) break;
    if (at == wordEnd) continue;
    if (static_cast<unsigned char>(*at) < 0x80) break;
    // Multi-byte characters, as long as they follow each other.
    do {
      const text::Utf8Character character = text::ReadUtf8({at, static_cast<size_t>(end - at)});
      // U+FFFD stands for an invalid or cut sequence too; U+FFFE and U+FFFF
      // are forbidden: all three are left to the careful path.
      if (character.codePoint >= text::kReplacementCharacter && character.codePoint <= 0xFFFF)
        return static_cast<size_t>(at - begin);
      at += character.length;
    } while (at != end && static_cast<unsigned char>(*at) >= 0x80);
  }
  return static_cast<size_t>(at - begin);
}

}  // namespace xml
