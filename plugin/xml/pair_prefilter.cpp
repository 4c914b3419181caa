#include "xml/pair_prefilter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"
#include "text/utf8.h"
#include "xml/held_tail.h"
#include "xml/input_step.h"
#include "xml/plain_text_scan.h"

namespace xml {

namespace {

// A tag's name is compared only this far: longer ones name no element of a plan.
constexpr size_t kMostNameBytes = 32;

// ASCII bytes a dropped key or value may hold.
constexpr std::array<bool, 0x100> kPlainTextByte = [] {
  std::array<bool, 0x100> plain{};
  for (char32_t byte = 0; byte < 0x80; ++byte)
    plain[byte] = IsXmlCharacter(byte) && byte != '<' && byte != '&' && byte != '>';
  return plain;
}();

constexpr std::array<bool, 0x100> kSpaceByte = [] {
  std::array<bool, 0x100> space{};
  for (const unsigned char byte : {' ', '\t', '\n', '\r'}) space[byte] = true;
  return space;
}();

bool IsSpace(char c) { return kSpaceByte[static_cast<unsigned char>(c)]; }

#if defined(__SSE2__)
// Plain ASCII 16 bytes at a time while 16 remain: how many bytes from `at`
// it passes over, all of them ones kPlainTextByte allows. Every x86-64 has
// SSE2, and the Windows build asks for it.
size_t PlainAsciiBlocks(const char* at, const char* end) {
  const char* const start = at;
  // Stops at every control too, TAB, LF and CR included, which a pair's text
  // seldom holds: the byte-by-byte loop after it goes on over those.
  const __m128i space = _mm_set1_epi8(0x20), two = _mm_set1_epi8(2), greater = _mm_set1_epi8('>'),
                ampersand = _mm_set1_epi8('&');
  for (; end - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed: bytes from 0x80 up count as below 0x20, which they are here.
    const __m128i low = _mm_cmplt_epi8(block, space);
    // '<' (3C) and '>' (3E) are the bytes that give '>' with bit 1 set.
    const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(block, two), greater);
    const int special = _mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(angle, _mm_cmpeq_epi8(block, ampersand))));
    if (special != 0) return static_cast<size_t>(at - start) + static_cast<size_t>(__builtin_ctz(special));
  }
  return static_cast<size_t>(at - start);
}
#else
size_t PlainAsciiBlocks(const char*, const char*) { return 0; }
#endif

// The runtime literal's match serves beside the compile-time ones below.
using xml::MatchLiteral;

// Up to 8 bytes as one word, the rest zero.
inline uint64_t WordOf(const char* bytes, size_t count) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

// Whether `bytes` begin with the literal, compared a word at a time: the
// literals are tags of at most 16 bytes, met several times a pair.
template <size_t N>
inline bool StartsWithLiteral(const char* bytes, const char (&literal)[N]) {
  constexpr size_t kLength = N - 1;
  static_assert(kLength <= 16);
  if constexpr (kLength <= 8) {
    return WordOf(bytes, kLength) == WordOf(literal, kLength);
  } else {
    return WordOf(bytes, 8) == WordOf(literal, 8) && WordOf(bytes + 8, kLength - 8) == WordOf(literal + 8, kLength - 8);
  }
}

// `literal` at `at`.
template <size_t N>
inline Step MatchLiteral(std::string_view window, size_t& at, const char (&literal)[N]) {
  constexpr size_t kLength = N - 1;
  const char* const bytes = window.data() + at;
  if (window.size() - at >= kLength) {
    if (!StartsWithLiteral(bytes, literal)) return Step::Mismatch;
    at += kLength;
    return Step::Matched;
  }
  for (size_t index = 0; index < window.size() - at; ++index) {
    if (bytes[index] != literal[index]) return Step::Mismatch;
  }
  return Step::Short;
}


// A reference at `at`, its '&', that can make no error: a predefined entity,
// or a character reference of at most kMostReferenceDigits digits to a
// character a dropped pair may hold. Matched moves `at` past its ';'.
Step SkipPlainReference(std::string_view window, size_t& at) {
  const std::string_view rest = window.substr(at + 1);
  if (rest.empty()) return Step::Short;
  if (rest[0] != '#') {
    for (const std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
      const size_t available = std::min(name.size(), rest.size());
      if (rest.compare(0, available, name, 0, available) != 0) continue;
      if (available < name.size()) return Step::Short;
      at += 1 + name.size();
      return Step::Matched;
    }
    return Step::Mismatch;
  }
  size_t next = 1;
  if (next == rest.size()) return Step::Short;
  const bool hex = rest[next] == 'x';
  if (hex) ++next;
  uint32_t value = 0;
  size_t digits = 0;
  for (;; ++next) {
    if (next == rest.size()) return Step::Short;
    const int digit = text::DigitValue(rest[next], hex);
    if (digit < 0) break;
    if (++digits > PairPrefilter::kMostReferenceDigits) return Step::Mismatch;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
  }
  // U+FFFD also stands for an invalid sequence, as in the text itself.
  const bool allowed = (value < text::kReplacementCharacter || value > 0xFFFF) && IsXmlCharacter(value);
  if (digits == 0 || rest[next] != ';' || !allowed) return Step::Mismatch;
  at += 1 + next + 1;
  return Step::Matched;
}

// Text up to the '<' after it. `plain` stays true while every byte is one a
// dropped pair may hold, and every reference one it may hold where
// `references` allows them; the rest is still text (other references, '>'),
// which a kept pair may hold.
Step SkipText(std::string_view window, size_t& at, bool& plain, bool references = false) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
  at += PlainAsciiBlocks(window.data() + at, window.data() + window.size());
  while (at < window.size()) {
    const unsigned char byte = bytes[at];
    if (kPlainTextByte[byte]) {
      ++at;
      continue;
    }
    if (byte == '<') return Step::Matched;
    if (byte == '&' && plain && references) {
      const Step step = SkipPlainReference(window, at);
      if (step == Step::Matched) continue;
      if (step == Step::Short) return Step::Short;
    }
    if (byte >= 0x80 && plain) {
      const text::Utf8Character character = text::ReadUtf8(window.substr(at));
      if (character.truncated) return Step::Short;
      // U+FFFD also stands for an invalid sequence.
      const bool allowed = (character.codePoint < text::kReplacementCharacter || character.codePoint > 0xFFFF) &&
                           IsXmlCharacter(character.codePoint);
      if (allowed) {
        at += character.length;
        continue;
      }
    }
    plain = false;
    const void* found = std::memchr(bytes + at, '<', window.size() - at);
    if (!found) {
      at = window.size();
      return Step::Short;
    }
    at = static_cast<size_t>(static_cast<const unsigned char*>(found) - bytes);
    return Step::Matched;
  }
  return Step::Short;
}

Step SkipSpace(std::string_view window, size_t& at) {
  // iTunes ends each pair's line so: one compare for the four bytes.
  if (window.size() - at >= 4 && WordOf(window.data() + at, 4) == WordOf("\n\t\t\t", 4)) at += 4;
  while (at < window.size() && IsSpace(window[at])) ++at;
  return at < window.size() ? Step::Matched : Step::Short;
}

// The value forms a pair may have.
enum class Value { String, Integer, Date, Data, Real, True, False };

// The value's opening tag at `at`, chosen by the letter after '<'.
Step MatchValueOpening(std::string_view window, size_t& at, Value& value) {
  // Too short to choose: Short while it can still be one.
  if (window.size() - at < 2) return window.size() == at || window[at] == '<' ? Step::Short : Step::Mismatch;
  const auto match = [&](const auto& literal, Value form) {
    value = form;
    return MatchLiteral(window, at, literal);
  };
  switch (window[at + 1]) {
    case 's': return match("<string>", Value::String);
    case 'i': return match("<integer>", Value::Integer);
    case 'r': return match("<real>", Value::Real);
    case 't': return match("<true/>", Value::True);
    case 'f': return match("<false/>", Value::False);
    case 'd': {
      // "<dat" decides nothing yet.
      if (window.size() - at < 5) {
        size_t probe = at;
        return MatchLiteral(window, probe, std::string_view("<dat")) == Step::Mismatch ? Step::Mismatch : Step::Short;
      }
      return window[at + 4] == 'e' ? match("<date>", Value::Date) : match("<data>", Value::Data);
    }
    default: return Step::Mismatch;
  }
}

Step MatchValueClosing(std::string_view window, size_t& at, Value value) {
  switch (value) {
    case Value::String: return MatchLiteral(window, at, "</string>");
    case Value::Integer: return MatchLiteral(window, at, "</integer>");
    case Value::Date: return MatchLiteral(window, at, "</date>");
    case Value::Data: return MatchLiteral(window, at, "</data>");
    case Value::Real: return MatchLiteral(window, at, "</real>");
    case Value::True:
    case Value::False: break;
  }
  return Step::Matched;
}

// "</" name ">" at `at`.
Step MatchClosing(std::string_view input, size_t& at, std::string_view name) {
  size_t next = at;
  for (const std::string_view part : {std::string_view("</"), name, std::string_view(">")}) {
    if (Step step = MatchLiteral(input, next, part); step != Step::Matched) return step;
  }
  at = next;
  return Step::Matched;
}

struct PairScan {
  // Keep: not a pair this scan knows; the lexer reads it. Skip: a pair that
  // stays, read whole. Drop: a pair that goes.
  enum Kind { Keep, Skip, Drop, Undecided } kind;
  size_t length = 0;  // of what is skipped or goes: to the '<' after the pair
};

// What `input`, at '<', starts. The answer depends on its first
// kWindowBytes only: past them, a pair is not one.
template <typename IsKept>
PairScan ScanPair(std::string_view input, bool ended, const IsKept& isKept, bool valueReferences) {
  const std::string_view window = input.substr(0, PairPrefilter::kWindowBytes);
  const bool allThere = ended || input.size() >= PairPrefilter::kWindowBytes;
  const auto stop = [allThere](Step step) {
    return PairScan{step == Step::Mismatch || allThere ? PairScan::Keep : PairScan::Undecided};
  };
  size_t at = 0;
  bool plain = true;
  if (Step step = MatchLiteral(window, at, "<key>"); step != Step::Matched) return stop(step);
  const size_t keyStart = at;
  if (Step step = SkipText(window, at, plain); step != Step::Matched) return stop(step);
  const std::string_view key = window.substr(keyStart, at - keyStart);
  if (Step step = MatchLiteral(window, at, "</key>"); step != Step::Matched) return stop(step);
  if (Step step = SkipSpace(window, at); step != Step::Matched) return stop(step);
  Value value = Value::String;
  if (Step step = MatchValueOpening(window, at, value); step != Step::Matched) return stop(step);
  if (value != Value::True && value != Value::False) {
    if (Step step = SkipText(window, at, plain, valueReferences); step != Step::Matched) return stop(step);
    if (Step step = MatchValueClosing(window, at, value); step != Step::Matched) return stop(step);
  }
  if (Step step = SkipSpace(window, at); step != Step::Matched) return stop(step);
  // Text after the pair is the lexer's to read.
  if (window[at] != '<') return {PairScan::Keep};
  const PairScan skip{PairScan::Skip, at};
  if (!plain || isKept(key)) return skip;
  // The next key's start sets the reader's last key anew, whatever text it
  // holds, none included.
  size_t next = at;
  if (Step step = MatchLiteral(window, next, "<key>"); step != Step::Matched) {
    return step == Step::Mismatch ? skip : stop(step);
  }
  return {PairScan::Drop, at};
}

}  // namespace

size_t PlainAsciiRun(std::string_view bytes) {
  size_t at = PlainAsciiBlocks(bytes.data(), bytes.data() + bytes.size());
  while (at < bytes.size() && kPlainTextByte[static_cast<unsigned char>(bytes[at])]) ++at;
  return at;
}

size_t PlainAsciiRunByteByByte(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size() && kPlainTextByte[static_cast<unsigned char>(bytes[at])]) ++at;
  return at;
}

// At '<' in the place's parent: the length of "<key>" text "</key>" S? "<"
// name ">", the place's name, to its end; 0 when it is not that.
size_t PairPrefilter::ScanPlaceOpening(std::string_view input, bool ended) const {
  const std::string_view window = input.substr(0, kWindowBytes);
  const bool allThere = ended || input.size() >= kWindowBytes;
  size_t at = 0;
  bool plain = true;
  Step step = MatchLiteral(window, at, "<key>");
  if (step == Step::Matched) step = SkipText(window, at, plain);
  if (step == Step::Matched) step = MatchLiteral(window, at, "</key>");
  if (step == Step::Matched) step = SkipSpace(window, at);
  if (step == Step::Matched) step = MatchLiteral(window, at, "<");
  if (step == Step::Matched) step = MatchLiteral(window, at, plan_.path.back());
  if (step == Step::Matched) step = MatchLiteral(window, at, ">");
  if (step == Step::Matched) return at;
  return step == Step::Mismatch || allThere ? 0 : kUndecided;
}

void PairPrefilter::Feed(std::string_view bytes, std::string& out) {
  // A held-back tail is decided once a window's worth follows it.
  FeedAfterHeldTail(held_, bytes, kWindowBytes, [&](std::string_view input) { return Lex(input, false, out); });
}

void PairPrefilter::Finish(std::string& out) {
  Lex(held_, true, out);
  held_.clear();
}

size_t PairPrefilter::Lex(std::string_view input, bool ended, std::string& out) {
  size_t at = 0;
  while (at < input.size()) {
    size_t next = at;
    switch (mode_) {
      case Mode::PassThrough:
        out.append(input.substr(at));
        return input.size();
      case Mode::Content: next = LexContent(input, at, ended, out); break;
      case Mode::StartTag:
      case Mode::EndTag: next = LexInsideTag(input, at, out); break;
      case Mode::Comment: next = LexUntil(input, at, ended, "-->", out); break;
      case Mode::Cdata: next = LexUntil(input, at, ended, "]]>", out); break;
      case Mode::Instruction: next = LexUntil(input, at, ended, "?>", out); break;
      case Mode::Doctype: next = LexDoctype(input, at, out); break;
    }
    if (next == at) break;  // undecided until more bytes come
    at = next;
  }
  return at;
}

size_t PairPrefilter::LexContent(std::string_view input, size_t at, bool ended, std::string& out) {
  const void* found = std::memchr(input.data() + at, '<', input.size() - at);
  const size_t markup = found ? static_cast<size_t>(static_cast<const char*>(found) - input.data()) : input.size();
  if (markup < input.size() && InPlaceParent()) return LexInPlaceParent(input, at, markup, ended, out);
  if (markup < input.size() && InDroppingPlace()) return LexInPlace(input, at, markup, ended, out);
  return LexMarkup(input, at, markup, ended, out);
}

size_t PairPrefilter::PassTo(std::string_view input, size_t at, size_t end, std::string& out) {
  out.append(input.data() + at, end - at);
  return end;
}

size_t PairPrefilter::LexMarkup(std::string_view input, size_t at, size_t markup, bool ended, std::string& out) {
  PassTo(input, at, markup, out);
  return markup == input.size() ? markup : LexMarkupOpening(input, markup, ended, out);
}

// A track's "<key>ID</key> <dict>", read whole.
size_t PairPrefilter::LexInPlaceParent(std::string_view input, size_t at, size_t markup, bool ended,
                                       std::string& out) {
  const size_t opening = ScanPlaceOpening(input.substr(markup), ended);
  if (opening == kUndecided) return PassTo(input, at, markup, out);
  if (opening == 0) return LexMarkup(input, at, markup, ended, out);
  OpenElement(plan_.path.back());
  return PassTo(input, at, markup + opening, out);
}

// Pairs that stay are passed over whole, those that go cut the run of bytes
// handed on: one append for each run, not each tag. The place's end tag, in
// its plain form, is read whole too.
size_t PairPrefilter::LexInPlace(std::string_view input, size_t at, size_t markup, bool ended, std::string& out) {
  const auto isKept = [this](std::string_view key) { return IsKept(key); };
  for (PairScan scan{PairScan::Skip}; markup < input.size(); markup += scan.length) {
    scan = ScanPair(input.substr(markup), ended, isKept, plan_.valuesWithReferencesGo);
    if (scan.kind == PairScan::Undecided) return PassTo(input, at, markup, out);
    if (scan.kind == PairScan::Keep) break;
    if (scan.kind == PairScan::Drop) {
      PassTo(input, at, markup, out);
      at = markup + scan.length;
    }
  }
  if (markup == input.size()) return PassTo(input, at, markup, out);
  size_t closing = markup;
  const Step step = MatchClosing(input, closing, plan_.path.back());
  if (step == Step::Short && !ended) return PassTo(input, at, markup, out);
  if (step != Step::Matched) return LexMarkup(input, at, markup, ended, out);
  CloseElement();
  if (closesPlace_) mode_ = Mode::PassThrough;
  return PassTo(input, at, closing, out);
}

size_t PairPrefilter::LexMarkupOpening(std::string_view input, size_t at, bool ended, std::string& out) {
  const std::string_view rest = input.substr(at);
  const auto passRest = [&] {
    mode_ = Mode::PassThrough;
    out.append(rest);
    return input.size();
  };
  if (rest.size() < 2) return ended ? passRest() : at;
  if (rest[1] == '?') {
    out.append("<?");
    mode_ = Mode::Instruction;
    return at + 2;
  }
  if (rest[1] != '!') return LexName(input, at, ended, rest[1] == '/', out);
  struct Opening {
    std::string_view text;
    Mode mode;
  };
  static constexpr Opening kOpenings[] = {
      {"<!--", Mode::Comment}, {"<![CDATA[", Mode::Cdata}, {"<!DOCTYPE", Mode::Doctype}};
  bool cut = false;
  for (const Opening& opening : kOpenings) {
    size_t after = 0;
    const Step step = MatchLiteral(rest, after, opening.text);
    if (step == Step::Matched) {
      out.append(opening.text);
      mode_ = opening.mode;
      quote_ = 0;
      return at + after;
    }
    cut = cut || step == Step::Short;
  }
  if (cut && !ended) return at;
  // Markup the parser rejects: nothing after it is this filter's business.
  return passRest();
}

size_t PairPrefilter::LexName(std::string_view input, size_t at, bool ended, bool endTag, std::string& out) {
  const size_t nameStart = at + (endTag ? 2 : 1);
  const size_t searchEnd = std::min(input.size(), nameStart + kMostNameBytes);
  size_t nameEnd = nameStart;
  while (nameEnd < searchEnd && !IsSpace(input[nameEnd]) && input[nameEnd] != '/' && input[nameEnd] != '>') ++nameEnd;
  const bool complete = nameEnd < searchEnd || nameEnd == nameStart + kMostNameBytes;
  if (!complete && !ended) return at;
  // A name cut at kMostNameBytes matches none: the empty name stands for it.
  const std::string_view name =
      nameEnd == nameStart + kMostNameBytes ? std::string_view() : input.substr(nameStart, nameEnd - nameStart);
  if (endTag) {
    CloseElement();
  } else {
    OpenElement(name);
  }
  out.append(input.data() + at, nameEnd - at);
  mode_ = endTag ? Mode::EndTag : Mode::StartTag;
  quote_ = 0;
  lastWasSlash_ = false;
  return nameEnd;
}

size_t PairPrefilter::LexInsideTag(std::string_view input, size_t at, std::string& out) {
  for (size_t next = at; next < input.size(); ++next) {
    const char c = input[next];
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
      continue;
    }
    if (c == '>') {
      out.append(input.data() + at, next + 1 - at);
      if (mode_ == Mode::StartTag && lastWasSlash_) CloseElement();
      mode_ = closesPlace_ ? Mode::PassThrough : Mode::Content;
      return next + 1;
    }
    if (c == '"' || c == '\'') quote_ = c;
    lastWasSlash_ = c == '/';
  }
  out.append(input.substr(at));
  return input.size();
}

size_t PairPrefilter::LexUntil(std::string_view input, size_t at, bool ended, std::string_view terminator,
                               std::string& out) {
  const size_t found = input.find(terminator, at);
  if (found != std::string_view::npos) {
    const size_t end = found + terminator.size();
    out.append(input.data() + at, end - at);
    mode_ = Mode::Content;
    return end;
  }
  // The last bytes may begin the terminator: they wait for the next ones.
  const size_t waiting = ended ? 0 : std::min(terminator.size() - 1, input.size() - at);
  const size_t end = input.size() - waiting;
  out.append(input.data() + at, end - at);
  return end;
}

size_t PairPrefilter::LexDoctype(std::string_view input, size_t at, std::string& out) {
  for (size_t next = at; next < input.size(); ++next) {
    const char c = input[next];
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote_ = c;
    } else if (c == '[' || c == '>') {
      out.append(input.data() + at, next + 1 - at);
      // An internal subset: the parser refuses the document there.
      mode_ = c == '[' ? Mode::PassThrough : Mode::Content;
      return next + 1;
    }
  }
  out.append(input.substr(at));
  return input.size();
}

PairPrefilter::PairPrefilter(const PrefilterPlan& plan) : plan_(plan) {
  for (const std::string& kept : plan.keptKeys) keptLengths_ |= uint64_t{1} << std::min<size_t>(kept.size(), 63);
}

bool PairPrefilter::IsKept(std::string_view key) const {
  // Most keys differ from every kept one in length.
  if ((keptLengths_ >> std::min<size_t>(key.size(), 63) & 1) == 0) return false;
  for (const std::string& kept : plan_.keptKeys) {
    if (key == kept) return true;
  }
  return false;
}

void PairPrefilter::OpenElement(std::string_view name) {
  if (matched_ == depth_ && depth_ < plan_.path.size() && name == plan_.path[depth_]) ++matched_;
  ++depth_;
  if (matched_ + 1 == plan_.path.size() && depth_ == matched_) placeOpened_ = true;
}

void PairPrefilter::CloseElement() {
  if (depth_ == 0) return;  // the parser fails the document here
  --depth_;
  matched_ = std::min(matched_, depth_);
  if (placeOpened_ && matched_ + 1 < plan_.path.size()) closesPlace_ = true;
}

// --- The input source -------------------------------------------------------

InputStatus PrefilteredInput::Read(char* buffer, size_t wanted, size_t* delivered, void* input) {
  return static_cast<PrefilteredInput*>(input)->Deliver(buffer, wanted, delivered);
}

InputStatus PrefilteredInput::Deliver(char* buffer, size_t wanted, size_t* delivered) {
  *delivered = 0;
  if (use_ == Use::PassThrough && Available() == 0 && !ended_)
    return InputRecovery::Read(buffer, wanted, delivered, &recovery_);
  // The filter may drop all of a read: read again then.
  while (!ended_ && Available() < wanted) {
    if (!ReadRecovered(wanted - Available())) return InputStatus::Failed;
    if (Available() > 0) break;
  }
  const size_t count = std::min(wanted, Available());
  std::memcpy(buffer, pending_.data() + pendingStart_, count);
  pendingStart_ += count;
  *delivered = count;
  return ended_ && Available() == 0 ? InputStatus::End : InputStatus::More;
}

bool PrefilteredInput::ReadRecovered(size_t wanted) {
  pending_.erase(0, pendingStart_);
  pendingStart_ = 0;
  if (readBuffer_.size() < wanted) readBuffer_.resize(wanted);
  size_t got = 0;
  const InputStatus status = InputRecovery::Read(readBuffer_.data(), wanted, &got, &recovery_);
  if (status == InputStatus::Failed || got > wanted) return false;
  // The recovery has shown the encoding once it gives bytes.
  if (use_ == Use::Undecided && got > 0) use_ = recovery_.Repairs() ? Use::Filter : Use::PassThrough;
  if (use_ == Use::Filter && itemFilter_) {
    std::string_view bytes(readBuffer_.data(), got);
    if (!filter_.PassesEverything()) {
      paired_.clear();
      filter_.Feed(bytes, paired_);
      if (status == InputStatus::End) filter_.Finish(paired_);
      bytes = paired_;
    }
    itemFilter_->Feed(bytes, pending_);
    if (status == InputStatus::End) itemFilter_->Finish(pending_);
    if (PassesEverything()) use_ = Use::PassThrough;
  } else if (use_ == Use::Filter) {
    filter_.Feed({readBuffer_.data(), got}, pending_);
    if (status == InputStatus::End) filter_.Finish(pending_);
    if (filter_.PassesEverything()) use_ = Use::PassThrough;
  } else {
    pending_.append(readBuffer_.data(), got);
  }
  ended_ = status == InputStatus::End;
  return true;
}

}  // namespace xml
