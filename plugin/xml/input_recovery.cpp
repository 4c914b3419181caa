#include "xml/input_recovery.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"
#include "text/utf8.h"

namespace xml {

namespace {

using text::kReplacementCharacter;

constexpr char32_t kBeyondUnicode = 0x110000;

// After a held-back tail, this many new bytes always decide it.
constexpr size_t kJoinBytes = 2 * RecoveryFilter::kMaxReferenceBytes;

constexpr bool IsXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c < kBeyondUnicode);
}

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

// The length of the run at the start of `bytes` that stays as it is: plain
// ASCII and well-formed UTF-8 of characters XML allows.
size_t PlainRun(std::string_view bytes) {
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
      if (character.codePoint >= kReplacementCharacter && character.codePoint <= 0xFFFF)
        return static_cast<size_t>(at - begin);
      at += character.length;
    } while (at != end && static_cast<unsigned char>(*at) >= 0x80);
  }
  return static_cast<size_t>(at - begin);
}

void AppendReplacement(std::string& out) { text::AppendUtf8(out, kReplacementCharacter); }

void AppendReference(std::string& out, char32_t codePoint) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "&#x";
  const size_t firstDigit = out.size();
  do {
    out.insert(firstDigit, 1, kDigits[codePoint & 0xF]);
    codePoint >>= 4;
  } while (codePoint != 0);
  out += ';';
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct ReferenceScan {
  enum Kind { Incomplete, NotReference, Reference } kind;
  size_t length = 0;
  char32_t value = 0;  // kBeyondUnicode stands for any larger value
};

// Reads the character reference that `text`, which starts with '&', may
// start: "&#" decimal digits ";" or "&#x" hex digits ";".
ReferenceScan ScanReference(std::string_view text, bool inputEnded) {
  const ReferenceScan cut{inputEnded ? ReferenceScan::NotReference : ReferenceScan::Incomplete};
  if (text.size() < 2) return cut;
  if (text[1] != '#') return {ReferenceScan::NotReference};
  size_t at = 2;
  if (at == text.size()) return cut;
  const bool hex = text[at] == 'x';
  if (hex) ++at;
  const size_t firstDigit = at;
  char32_t value = 0;
  for (; at < text.size() && at < RecoveryFilter::kMaxReferenceBytes; ++at) {
    const int digit = DigitValue(text[at], hex);
    if (digit < 0) {
      if (text[at] == ';' && at > firstDigit) return {ReferenceScan::Reference, at + 1, value};
      return {ReferenceScan::NotReference};
    }
    value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), kBeyondUnicode);
  }
  return at == RecoveryFilter::kMaxReferenceBytes ? ReferenceScan{ReferenceScan::NotReference} : cut;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the encoding pseudo-attribute of an XML declaration, if it has one.
std::optional<std::string_view> DeclaredEncoding(std::string_view declaration) {
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at += std::string_view("encoding").size();
  while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
  if (at == declaration.size() || declaration[at] != '=') return std::nullopt;
  ++at;
  while (at < declaration.size() && IsXmlSpace(declaration[at])) ++at;
  if (at == declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return declaration.substr(at + 1, end - at - 1);
}

enum class Encoding { NotYetKnown, Utf8, Other };

// What the first bytes of a document say of its encoding. `head` holds at
// most kMaxDeclarationBytes; a declaration longer than that is taken to have
// no encoding, as the default is UTF-8.
Encoding EncodingOfHead(std::string_view head, bool inputEnded) {
  const bool mayGrow = !inputEnded && head.size() < RecoveryFilter::kMaxDeclarationBytes;
  const Encoding undecided = mayGrow ? Encoding::NotYetKnown : Encoding::Utf8;
  if (head.size() < 2) return undecided;
  if (text::StartsWith(head, "\xFE\xFF") || text::StartsWith(head, "\xFF\xFE")) return Encoding::Other;
  // UTF-16 and UTF-32 without a byte-order mark: "<" is "\0<", "<\0" or "\0\0\0<".
  if (head[0] == '\0' || (head[0] == '<' && head[1] == '\0')) return Encoding::Other;

  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (head.size() < kByteOrderMark.size() && text::StartsWith(kByteOrderMark, head)) return undecided;
  if (text::StartsWith(head, kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());

  constexpr std::string_view kOpening = "<?xml";
  if (head.size() <= kOpening.size()) return text::StartsWith(kOpening, head) ? undecided : Encoding::Utf8;
  if (!text::StartsWith(head, kOpening) || !IsXmlSpace(head[kOpening.size()])) return Encoding::Utf8;
  const size_t end = head.find("?>");
  if (end == std::string_view::npos && mayGrow) return Encoding::NotYetKnown;
  const std::optional<std::string_view> encoding = DeclaredEncoding(head.substr(0, end));
  return encoding && !text::EqualsIgnoringAsciiCase(*encoding, "UTF-8") ? Encoding::Other : Encoding::Utf8;
}

}  // namespace

size_t RecoveryFilter::UnchangedPrefix(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    at += PlainRun(bytes.substr(at));
    if (at == bytes.size() || bytes[at] != '&') return at;
    // "&#38;" and its like are the common stop in a library's text.
    const ReferenceScan scan = ScanReference(bytes.substr(at), false);
    if (scan.kind == ReferenceScan::Incomplete) return at;
    if (scan.kind == ReferenceScan::NotReference) {
      ++at;  // "&amp;" and other entity references pass as they are
      continue;
    }
    if (text::IsSurrogate(scan.value) || !IsXmlCharacter(scan.value)) return at;
    at += scan.length;
  }
}

void RecoveryFilter::Feed(std::string_view bytes, std::string& out) {
  if (mode_ == Mode::Undecided) {
    const size_t taken = std::min(bytes.size(), kMaxDeclarationBytes - held_.size());
    held_.append(bytes.data(), taken);
    bytes.remove_prefix(taken);
    DecideMode(false, out);
    if (mode_ == Mode::Undecided) return;
  }
  if (mode_ == Mode::PassThrough) {
    out.append(bytes);
    return;
  }
  // A held-back tail is decided with the first new bytes; what remains of
  // them is then repaired where it lies.
  while (!held_.empty() && !bytes.empty()) {
    const size_t joined = std::min(bytes.size(), kJoinBytes);
    held_.append(bytes.data(), joined);
    bytes.remove_prefix(joined);
    held_.erase(0, Repair(held_, false, out));
  }
  if (held_.empty()) held_.assign(bytes.substr(Repair(bytes, false, out)));
}

void RecoveryFilter::Finish(std::string& out) {
  if (mode_ == Mode::Undecided) DecideMode(true, out);
  if (mode_ != Mode::Repair) return;
  Repair(held_, true, out);
  held_.clear();
  ResolvePendingHigh(out);
  pendingNuls_ = 0;  // padding after the document: dropped
}

void RecoveryFilter::DecideMode(bool inputEnded, std::string& out) {
  const Encoding encoding = EncodingOfHead(held_, inputEnded);
  if (encoding == Encoding::NotYetKnown) return;
  const std::string head = std::move(held_);
  held_.clear();
  if (encoding == Encoding::Other) {
    mode_ = Mode::PassThrough;
    out += head;
    return;
  }
  mode_ = Mode::Repair;
  held_.assign(std::string_view(head).substr(Repair(head, inputEnded, out)));
}

size_t RecoveryFilter::Repair(std::string_view input, bool inputEnded, std::string& out) {
  size_t at = 0;
  while (at < input.size()) {
    if (!pendingHigh_ && pendingNuls_ == 0) {
      const size_t run = PlainRun(input.substr(at));
      out.append(input.data() + at, run);
      at += run;
      if (at == input.size()) break;
    }
    const std::string_view rest = input.substr(at);
    const auto byte = static_cast<unsigned char>(rest[0]);
    if (byte == '\0') {
      ResolvePendingHigh(out);
      ++pendingNuls_;
      ++at;
      continue;
    }
    FlushNuls(out);
    if (byte == '&') {
      const ReferenceScan scan = ScanReference(rest, inputEnded);
      if (scan.kind == ReferenceScan::Incomplete) break;
      if (scan.kind == ReferenceScan::Reference) {
        RepairReference(scan.value, rest.substr(0, scan.length), out);
        at += scan.length;
        continue;
      }
    }
    ResolvePendingHigh(out);
    if (byte < 0x80) {
      if (IsXmlCharacter(byte)) {
        out += static_cast<char>(byte);
      } else {
        AppendReplacement(out);
      }
      ++at;
      continue;
    }
    const text::Utf8Character character = text::ReadUtf8(rest);
    if (character.truncated && !inputEnded) break;
    // U+FFFD as written comes out the same as U+FFFD for an invalid subpart.
    if (character.codePoint != kReplacementCharacter && IsXmlCharacter(character.codePoint)) {
      out.append(rest.data(), character.length);
    } else {
      AppendReplacement(out);
    }
    at += character.length;
  }
  return at;
}

void RecoveryFilter::RepairReference(char32_t value, std::string_view reference, std::string& out) {
  if (pendingHigh_) {
    const char32_t high = *pendingHigh_;
    pendingHigh_.reset();
    if (text::IsLowSurrogate(value)) {
      AppendReference(out, text::CombineSurrogates(high, value));
      return;
    }
    AppendReference(out, kReplacementCharacter);
  }
  if (text::IsHighSurrogate(value)) {
    pendingHigh_ = value;
  } else if (IsXmlCharacter(value)) {
    out.append(reference);
  } else {
    AppendReference(out, kReplacementCharacter);
  }
}

void RecoveryFilter::ResolvePendingHigh(std::string& out) {
  if (!pendingHigh_) return;
  pendingHigh_.reset();
  AppendReference(out, kReplacementCharacter);
}

void RecoveryFilter::FlushNuls(std::string& out) {
  for (; pendingNuls_ > 0; --pendingNuls_) AppendReplacement(out);
}

InputStatus InputRecovery::Read(char* buffer, size_t wanted, size_t* delivered, void* recovery) {
  return static_cast<InputRecovery*>(recovery)->Deliver(buffer, wanted, delivered);
}

InputStatus InputRecovery::Deliver(char* buffer, size_t wanted, size_t* delivered) {
  *delivered = 0;
  if (Available() == 0 && !sourceEnded_ && filter_.IsIdle()) return DeliverDirectly(buffer, wanted, delivered);
  // The filter may hold back all that a short read gave it: read again then.
  while (!sourceEnded_ && Available() < wanted) {
    if (!ReadSource(wanted - Available())) return InputStatus::Failed;
    if (Available() > 0) break;
  }
  const size_t count = std::min(wanted, Available());
  std::memcpy(buffer, pending_.data() + pendingStart_, count);
  pendingStart_ += count;
  *delivered = count;
  return sourceEnded_ && Available() == 0 ? InputStatus::End : InputStatus::More;
}

InputStatus InputRecovery::DeliverDirectly(char* buffer, size_t wanted, size_t* delivered) {
  size_t got = 0;
  const InputStatus status = source_(buffer, wanted, &got, sourceData_);
  if (status == InputStatus::Failed || got > wanted) return InputStatus::Failed;
  const size_t unchanged = RecoveryFilter::UnchangedPrefix({buffer, got});
  // The rest goes through the filter, and out on the calls that follow.
  pending_.erase(0, pendingStart_);
  pendingStart_ = 0;
  filter_.Feed({buffer + unchanged, got - unchanged}, pending_);
  if (status == InputStatus::End) {
    filter_.Finish(pending_);
    sourceEnded_ = true;
  }
  // Some of what the filter gave back may already fit behind the unchanged bytes.
  const size_t count = std::min(wanted - unchanged, Available());
  std::memcpy(buffer + unchanged, pending_.data() + pendingStart_, count);
  pendingStart_ += count;
  *delivered = unchanged + count;
  return sourceEnded_ && Available() == 0 ? InputStatus::End : InputStatus::More;
}

bool InputRecovery::ReadSource(size_t wanted) {
  pending_.erase(0, pendingStart_);
  pendingStart_ = 0;
  if (readBuffer_.size() < wanted) readBuffer_.resize(wanted);
  size_t got = 0;
  const InputStatus status = source_(readBuffer_.data(), wanted, &got, sourceData_);
  if (status == InputStatus::Failed || got > wanted) return false;
  filter_.Feed({readBuffer_.data(), got}, pending_);
  if (status == InputStatus::End) {
    filter_.Finish(pending_);
    sourceEnded_ = true;
  }
  return true;
}

}  // namespace xml
