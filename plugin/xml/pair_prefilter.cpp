#include "xml/pair_prefilter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/utf8.h"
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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One step of reading a pair: it matched, it cannot be one, or the bytes ran out.
enum class Step { Matched, Mismatch, Short };

// A plain loop: the literals are a few bytes, and inlined it beats a call.
inline Step MatchLiteral(std::string_view window, size_t& at, std::string_view literal) {
  const char* const bytes = window.data() + at;
  const size_t available = std::min(literal.size(), window.size() - at);
  for (size_t index = 0; index < available; ++index) {
    if (bytes[index] != literal[index]) return Step::Mismatch;
  }
  if (available < literal.size()) return Step::Short;
  at += literal.size();
  return Step::Matched;
}

// Text a pair may hold, up to the '<' after it.
Step SkipPlainText(std::string_view window, size_t& at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(window.data());
  while (at < window.size()) {
    const unsigned char byte = bytes[at];
    if (kPlainTextByte[byte]) {
      ++at;
      continue;
    }
    if (byte == '<') return Step::Matched;
    if (byte < 0x80) return Step::Mismatch;
    const text::Utf8Character character = text::ReadUtf8(window.substr(at));
    if (character.truncated) return Step::Short;
    // U+FFFD also stands for an invalid sequence.
    if (character.codePoint >= text::kReplacementCharacter && character.codePoint <= 0xFFFF) return Step::Mismatch;
    if (!IsXmlCharacter(character.codePoint)) return Step::Mismatch;
    at += character.length;
  }
  return Step::Short;
}

Step SkipSpace(std::string_view window, size_t& at) {
  while (at < window.size() && IsSpace(window[at])) ++at;
  return at < window.size() ? Step::Matched : Step::Short;
}

struct ValueForm {
  std::string_view open;
  std::string_view close;  // empty for an empty element
};
constexpr ValueForm kValueForms[] = {{"<string>", "</string>"}, {"<integer>", "</integer>"},
                                     {"<date>", "</date>"},     {"<data>", "</data>"},
                                     {"<real>", "</real>"},     {"<true/>", ""},
                                     {"<false/>", ""}};

// Which value form starts at `at`; on Matched, `form` is it and `at` is past its opening.
Step MatchValueOpening(std::string_view window, size_t& at, const ValueForm*& form) {
  if (window.size() - at < 2) return window.size() == at || window[at] == '<' ? Step::Short : Step::Mismatch;
  // The letter after '<' leaves one form, or two ("date", "data").
  const char letter = window[at + 1];
  bool cut = false;
  for (const ValueForm& candidate : kValueForms) {
    if (candidate.open[1] != letter) continue;
    size_t after = at;
    const Step step = MatchLiteral(window, after, candidate.open);
    if (step == Step::Matched) {
      at = after;
      form = &candidate;
      return Step::Matched;
    }
    cut = cut || step == Step::Short;
  }
  return cut ? Step::Short : Step::Mismatch;
}

struct PairScan {
  enum Kind { Keep, Drop, Undecided } kind;
  size_t length = 0;  // of what goes, for Drop
};

// Whether `input`, at "<key>", starts a pair that may go. The answer depends
// on its first kWindowBytes only: past them, a pair stays.
template <typename IsKept>
PairScan ScanPair(std::string_view input, bool ended, const IsKept& isKept) {
  const std::string_view window = input.substr(0, PairPrefilter::kWindowBytes);
  const bool allThere = ended || input.size() >= PairPrefilter::kWindowBytes;
  const auto stop = [allThere](Step step) {
    return PairScan{step == Step::Mismatch || allThere ? PairScan::Keep : PairScan::Undecided};
  };
  size_t at = 0;
  if (Step step = MatchLiteral(window, at, "<key>"); step != Step::Matched) return stop(step);
  const size_t keyStart = at;
  if (Step step = SkipPlainText(window, at); step != Step::Matched) return stop(step);
  const std::string_view key = window.substr(keyStart, at - keyStart);
  if (Step step = MatchLiteral(window, at, "</key>"); step != Step::Matched) return stop(step);
  if (isKept(key)) return {PairScan::Keep};
  if (Step step = SkipSpace(window, at); step != Step::Matched) return stop(step);
  const ValueForm* form = nullptr;
  if (Step step = MatchValueOpening(window, at, form); step != Step::Matched) return stop(step);
  if (!form->close.empty()) {
    if (Step step = SkipPlainText(window, at); step != Step::Matched) return stop(step);
    if (Step step = MatchLiteral(window, at, form->close); step != Step::Matched) return stop(step);
  }
  if (Step step = SkipSpace(window, at); step != Step::Matched) return stop(step);
  const size_t nextKey = at;
  if (Step step = MatchLiteral(window, at, "<key>"); step != Step::Matched) return stop(step);
  // The next key must have text, or the reader's last key would stay this one's.
  if (at == window.size()) return stop(Step::Short);
  if (window[at] == '<') return {PairScan::Keep};
  return {PairScan::Drop, nextKey};
}

}  // namespace

void PairPrefilter::Feed(std::string_view bytes, std::string& out) {
  // A held-back tail is decided once a window's worth follows it.
  while (!held_.empty() && !bytes.empty()) {
    const size_t joined = std::min(bytes.size(), kWindowBytes);
    held_.append(bytes.data(), joined);
    bytes.remove_prefix(joined);
    held_.erase(0, Lex(held_, false, out));
  }
  if (held_.empty()) held_.assign(bytes.substr(Lex(bytes, false, out)));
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
  size_t markup = found ? static_cast<size_t>(static_cast<const char*>(found) - input.data()) : input.size();
  out.append(input.data() + at, markup - at);
  if (markup == input.size()) return markup;
  if (InDroppingPlace()) {
    const auto isKept = [this](std::string_view key) { return IsKept(key); };
    for (;;) {
      const PairScan scan = ScanPair(input.substr(markup), ended, isKept);
      if (scan.kind == PairScan::Undecided) return markup;
      if (scan.kind == PairScan::Keep) break;
      markup += scan.length;
    }
  }
  return LexMarkupOpening(input, markup, ended, out);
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

bool PairPrefilter::IsKept(std::string_view key) const {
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
  if (use_ == Use::Filter) {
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
