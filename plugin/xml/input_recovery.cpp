/*
 * Decides from the head of the input whether it is to be repaired, then rewrites what the parser
 * would refuse and hands the result out in the sizes it asks for. The filter goes from undecided
 * to either repairing or passing through, and does not change again. Between pieces it carries an
 * undecided tail, a high surrogate or a count of NULs, so Feed must see the bytes in order and
 * Finish must come last. The reading side takes a direct path while nothing is waiting; otherwise
 * filtered bytes queue in pending_ and are handed on from pendingStart_.
 */
#include "xml/input_recovery.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/utf8.h"
#include "xml/encoding_sniff.h"
#include "xml/held_tail.h"
#include "xml/plain_text_scan.h"

namespace xml {

namespace {

using text::kReplacementCharacter;

// After a held-back tail, this many new bytes always decide it.
constexpr size_t kJoinBytes = 2 * RecoveryFilter::kMaxReferenceBytes;

void AppendReplacement(std::string& out) { text::AppendUtf8(out, kReplacementCharacter); }

// Digits come out lowest first, so each is inserted before the earlier ones: 0x1F600 gives
// "&#x1F600;". The loop tests at its end so that zero would still get one digit.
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

struct ReferenceScan {
  enum Kind { Incomplete, NotReference, Reference } kind;
  size_t length = 0;
  char32_t value = 0;  // kBeyondUnicode stands for any larger value
};

// Reads the character reference that `text`, which starts with '&', may
// start: "&#" decimal digits ";" or "&#x" hex digits ";".
ReferenceScan ScanReference(std::string_view text, bool inputEnded) {
  // Running out of text is undecided while more may come, but once the input has ended the '&' is
  // an ordinary byte.
  const ReferenceScan cut{inputEnded ? ReferenceScan::NotReference : ReferenceScan::Incomplete};
  if (text.size() < 2) return cut;
  if (text[1] != '#') return {ReferenceScan::NotReference};
  size_t at = 2;
  if (at == text.size()) return cut;
  const bool hex = text[at] == 'x';
  if (hex) ++at;
  const size_t firstDigit = at;
  char32_t value = 0;
  // The ';' must lie within the first kMaxReferenceBytes bytes. This bound lets an endless run of
  // digits be decided instead of held back.
  for (; at < text.size() && at < RecoveryFilter::kMaxReferenceBytes; ++at) {
    const int digit = text::DigitValue(text[at], hex);
    if (digit < 0) {
      if (text[at] == ';' && at > firstDigit) return {ReferenceScan::Reference, at + 1, value};
      return {ReferenceScan::NotReference};
    }
    // Clamping after each digit keeps a long number from wrapping round to a character that is
    // allowed.
    value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), kBeyondUnicode);
  }
  return at == RecoveryFilter::kMaxReferenceBytes ? ReferenceScan{ReferenceScan::NotReference} : cut;
}

}  // namespace

size_t RecoveryFilter::UnchangedPrefix(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    at += PlainTextRun(bytes.substr(at));
    if (at == bytes.size() || bytes[at] != '&') return at;
    // "&#38;" and its like are the common stop in a library's text.
    const ReferenceScan scan = ScanReference(bytes.substr(at), false);
    if (scan.kind == ReferenceScan::Incomplete) return at;
    if (scan.kind == ReferenceScan::NotReference) {
      ++at;  // "&amp;" and other entity references pass as they are
      continue;
    }
    // A high surrogate may pair with the reference after it, and that needs the filter's state, so
    // the prefix ends before it.
    if (text::IsSurrogate(scan.value) || !IsXmlCharacter(scan.value)) return at;
    at += scan.length;
  }
}

void RecoveryFilter::Feed(std::string_view bytes, std::string& out) {
  if (mode_ == Mode::Undecided) {
    // The subtraction cannot wrap: held_ takes at most kMaxDeclarationBytes here, and a head of
    // that size is decided below.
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
  FeedAfterHeldTail(held_, bytes, kJoinBytes, [&](std::string_view input) { return Repair(input, false, out); });
}

// The held tail goes first, since as final input it may still complete a pair or leave a new high
// surrogate. What is pending after that has nothing left to wait for.
void RecoveryFilter::Finish(std::string& out) {
  if (mode_ == Mode::Undecided) DecideMode(true, out);
  if (mode_ != Mode::Repair) return;
  Repair(held_, true, out);
  held_.clear();
  ResolvePendingHigh(out);
  pendingNuls_ = 0;  // padding after the document: dropped
}

void RecoveryFilter::DecideMode(bool inputEnded, std::string& out) {
  const DocumentEncoding encoding = EncodingOfHead(held_, kMaxDeclarationBytes, inputEnded);
  if (encoding == DocumentEncoding::NotYetKnown) return;
  // Repair reads from this copy because held_ is then assigned the tail it leaves.
  const std::string head = std::move(held_);
  held_.clear();
  if (encoding == DocumentEncoding::Other) {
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
    // Copying a run now would put it ahead of the replacement still owed for a pending surrogate
    // or NULs.
    if (!pendingHigh_ && pendingNuls_ == 0) {
      const size_t run = PlainTextRun(input.substr(at));
      out.append(input.data() + at, run);
      at += run;
      if (at == input.size()) break;
    }
    const std::string_view rest = input.substr(at);
    const auto byte = static_cast<unsigned char>(rest[0]);
    if (byte == '\0') {
      // Settling the surrogate before counting keeps the output in input order; a surrogate and
      // NULs are thus not pending together.
      ResolvePendingHigh(out);
      ++pendingNuls_;
      ++at;
      continue;
    }
    // A byte after the NULs shows that they were not padding at the end.
    FlushNuls(out);
    if (byte == '&') {
      const ReferenceScan scan = ScanReference(rest, inputEnded);
      // A pending high surrogate is kept here, as the cut reference may turn out to be its low
      // half.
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

// A high half waits for the next reference: "&#xD83D;" then "&#xDE00;" gives "&#x1F600;". If
// another high half follows instead, the first becomes a reference to U+FFFD and the second waits
// in its place.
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
  // Undelivered bytes must go out first, and a filter holding something needs the next bytes
  // itself, so both rule out the direct path.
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
  // Repaired text can be longer than its source, so the end is reported only when the queue is
  // empty too.
  return sourceEnded_ && Available() == 0 ? InputStatus::End : InputStatus::More;
}

InputStatus InputRecovery::DeliverDirectly(char* buffer, size_t wanted, size_t* delivered) {
  size_t got = 0;
  const InputStatus status = source_(buffer, wanted, &got, sourceData_);
  // A count above what was asked for cannot describe the buffer, so it is treated as a failure.
  if (status == InputStatus::Failed || got > wanted) return InputStatus::Failed;
  const size_t unchanged = RecoveryFilter::UnchangedPrefix({buffer, got});
  // The rest goes through the filter, and out on the calls that follow.
  pending_.erase(0, pendingStart_);
  pendingStart_ = 0;
  // Feed has to run before the copy below, which overwrites these same bytes in the parser's
  // buffer.
  filter_.Feed({buffer + unchanged, got - unchanged}, pending_);
  if (status == InputStatus::End) {
    filter_.Finish(pending_);
    sourceEnded_ = true;
  }
  // Some of what the filter gave back may already fit behind the unchanged bytes.
  const size_t count = std::min(wanted - unchanged, Available());
  // With 8 wanted and "ab", a 0x01 byte and "cd" read, 2 bytes stay in place and 5 follow from the
  // queue (three for U+FFFD, then "cd"), so 7 are delivered.
  std::memcpy(buffer + unchanged, pending_.data() + pendingStart_, count);
  pendingStart_ += count;
  *delivered = unchanged + count;
  return sourceEnded_ && Available() == 0 ? InputStatus::End : InputStatus::More;
}

bool InputRecovery::ReadSource(size_t wanted) {
  // Bytes already delivered are dropped before more are appended, so the queue does not grow with
  // the document.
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
