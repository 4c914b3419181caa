#include "xml/item_run_filter.h"

#include <algorithm>

#include "xml/input_step.h"

namespace xml {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

Step SkipSpace(std::string_view input, size_t& at) {
  while (at < input.size() && IsSpace(input[at])) ++at;
  return at < input.size() ? Step::Matched : Step::Short;
}

// A plain item at the start of `input`: its length and its number.
struct ItemScan {
  Step step;
  size_t length = 0;
  int32_t value = 0;
};

// `keyThenInteger` is "<key>" KEY "</key><integer>", the way iTunes writes
// them, compared in one piece before the steps that allow space between.
ItemScan ScanItem(std::string_view input, std::string_view key, std::string_view keyThenInteger) {
  size_t at = 0;
  const auto literal = [&](std::string_view text) { return MatchLiteral(input, at, text); };
  const auto space = [&] { return SkipSpace(input, at); };
  // Each step runs only once the one before matched.
  Step step = literal("<dict>");
  if (step == Step::Matched) step = space();
  if (step == Step::Matched && input.compare(at, keyThenInteger.size(), keyThenInteger) == 0) {
    at += keyThenInteger.size();
  } else {
    if (step == Step::Matched) step = literal("<key>");
    if (step == Step::Matched) step = literal(key);
    if (step == Step::Matched) step = literal("</key>");
    if (step == Step::Matched) step = space();
    if (step == Step::Matched) step = literal("<integer>");
    if (step != Step::Matched) return {step};
  }
  int32_t value = 0;
  size_t digits = 0;
  for (; at < input.size() && input[at] >= '0' && input[at] <= '9'; ++at, ++digits) {
    if (digits == 9) return {Step::Mismatch};  // iTunes writes at most nine
    value = value * 10 + (input[at] - '0');
  }
  if (at == input.size()) return {Step::Short};
  if (digits == 0) return {Step::Mismatch};
  step = literal("</integer>");
  if (step == Step::Matched) step = space();
  if (step == Step::Matched) step = literal("</dict>");
  if (step != Step::Matched) return {step};
  return {Step::Matched, at, value};
}

// "<key>" KEY "</key>" S? "<array>" at the start of `input`: its length.
Step ScanArrayOpening(std::string_view input, std::string_view key, size_t& length) {
  size_t at = 0;
  Step step = MatchLiteral(input, at, "<key>");
  if (step == Step::Matched) step = MatchLiteral(input, at, key);
  if (step == Step::Matched) step = MatchLiteral(input, at, "</key>");
  if (step == Step::Matched) step = SkipSpace(input, at);
  if (step == Step::Matched) step = MatchLiteral(input, at, "<array>");
  length = at;
  return step;
}

// Where the '>' that ends a tag or declaration from `from` is, past quoted
// values; npos while it is not there.
size_t TagEnd(std::string_view input, size_t from, bool& sawBracket) {
  char quote = 0;
  for (size_t at = from; at < input.size(); ++at) {
    const char c = input[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      sawBracket = true;
    } else if (c == '>') {
      return at;
    }
  }
  return std::string_view::npos;
}

bool IsNameEnd(char c) { return IsSpace(c) || c == '/' || c == '>'; }

}  // namespace

void ItemRunFilter::Emit(std::string_view bytes, std::string& out) {
  out.append(bytes);
  emitted_ += bytes.size();
}

void ItemRunFilter::Open(std::string_view name) {
  if (matched_ == depth_ && depth_ < plan_.arrayPath.size() && name == plan_.arrayPath[depth_]) ++matched_;
  ++depth_;
  rootOpened_ = true;
}

void ItemRunFilter::Close() {
  if (depth_ == 0) return;
  --depth_;
  if (matched_ > depth_) matched_ = depth_;
  if (depth_ < plan_.arrayPath.size()) inItems_ = false;
  if (depth_ == 0) TurnOff();  // the root has ended
}

void ItemRunFilter::Feed(std::string_view bytes, std::string& out) {
  if (off_ && held_.empty()) return Emit(bytes, out);
  if (held_.empty()) {
    held_.assign(bytes.substr(Lex(bytes, false, out)));
  } else {
    std::string input = std::move(held_);
    input.append(bytes);
    held_.assign(std::string_view(input).substr(Lex(input, false, out)));
  }
  if (held_.size() > kMostHeldBytes) {
    TurnOff();
    Emit(held_, out);
    held_.clear();
  }
}

void ItemRunFilter::Finish(std::string& out) {
  const std::string input = std::move(held_);
  held_.clear();
  const size_t used = Lex(input, true, out);
  Emit(std::string_view(input).substr(used), out);
}

// What passes is appended in one piece between two items taken out, not
// tag by tag.
size_t ItemRunFilter::Lex(std::string_view input, bool ended, std::string& out) {
  size_t at = 0, passFrom = 0;
  while (at < input.size()) {
    const size_t markup = off_ ? std::string_view::npos : input.find('<', at);
    if (markup == std::string_view::npos) {
      Pass(input.size() - at);
      at = input.size();
      break;
    }
    Pass(markup - at);
    at = markup;
    tookItem_ = false;
    const size_t used = LexMarkup(input.substr(at), ended);
    if (used == 0 && !off_) break;  // undecided: held from its '<'
    if (tookItem_) {
      out.append(input.substr(passFrom, at - passFrom));
      passFrom = at + used;
    }
    at += used;
  }
  out.append(input.substr(passFrom, at - passFrom));
  return at;
}

size_t ItemRunFilter::LexMarkup(std::string_view markup, bool ended) {
  if (AtItems() && itemsInRow_ < kMostItemsInRow) {
    const ItemScan item = ScanItem(markup, plan_.itemKey, keyThenInteger_);
    if (item.step == Step::Matched) {
      items_.Add(emitted_, item.value);
      tookItem_ = true;
      ++itemsInRow_;
      return item.length;
    }
    if (item.step == Step::Short && !ended) return 0;
  }
  // Whatever passes here gives the parser an event, where the reader takes
  // the items handed on before it.
  itemsInRow_ = 0;
  if (InArrayParent()) {
    size_t length = 0;
    const Step step = ScanArrayOpening(markup, plan_.arrayKey, length);
    if (step == Step::Matched) {
      Pass(length);
      Open("array");
      inItems_ = matched_ == depth_;
      return length;
    }
    if (step == Step::Short && !ended) return 0;
  }
  return LexTag(markup, ended);
}

size_t ItemRunFilter::LexTag(std::string_view markup, bool ended) {
  const auto undecided = [this, ended] {
    if (ended) TurnOff();
    return size_t{0};
  };
  if (markup.size() < 2) return undecided();
  if (markup[1] == '!' || markup[1] == '?') {
    if (rootOpened_) {
      TurnOff();
      return 0;
    }
    return LexProlog(markup, ended);
  }
  bool sawBracket = false;
  const size_t end = TagEnd(markup, 1, sawBracket);
  if (end == std::string_view::npos) return undecided();
  const bool endTag = markup[1] == '/';
  const size_t nameStart = endTag ? 2 : 1;
  size_t nameEnd = nameStart;
  while (!IsNameEnd(markup[nameEnd])) ++nameEnd;
  if (nameEnd == nameStart) {
    TurnOff();  // not a tag expat takes: it fails there
    return 0;
  }
  Pass(end + 1);
  if (endTag) {
    Close();
  } else if (markup[end - 1] != '/') {
    Open(markup.substr(nameStart, nameEnd - nameStart));
  } else if (depth_ == 0) {
    TurnOff();  // an empty root: nothing inside it
  }
  return end + 1;
}

// Before the root: the XML declaration, processing instructions, comments
// and a DOCTYPE without an internal subset, as iTunes writes them.
size_t ItemRunFilter::LexProlog(std::string_view markup, bool ended) {
  size_t end = std::string_view::npos;
  if (markup.substr(0, 4) == "<!--") {
    end = markup.find("-->", 4);
    if (end != std::string_view::npos) end += 3;
  } else if (markup[1] == '?') {
    end = markup.find("?>", 2);
    if (end != std::string_view::npos) end += 2;
  } else if (markup.substr(0, 9) == "<!DOCTYPE") {
    bool sawBracket = false;
    end = TagEnd(markup, 9, sawBracket);
    if (sawBracket) {
      TurnOff();
      return 0;
    }
    if (end != std::string_view::npos) end += 1;
  } else if (markup.size() >= 9 || ended) {
    TurnOff();
    return 0;
  }
  if (end == std::string_view::npos) {
    if (ended) TurnOff();
    return 0;
  }
  Pass(end);
  return end;
}

}  // namespace xml
