// Keeps from the parser the key/value pairs its reader never reads. Most of a
// library's bytes are track keys no one asks for (Genre, Bit Rate, Date
// Added...), and expat's cost is per byte it tokenizes; so, between the
// input recovery and the parser, inside one place of the document, this
// drops every
//     <key>K</key> S? VALUE S?
// where K is none of the kept keys, the pair's parent is the element the
// plan names, and what follows is "<key>" (a pair is never the last of its
// dictionary, and the next key's start sets the reader's last key anew,
// whatever text that key has). VALUE is <true/>, <false/> or <T>text</T>, T one of string,
// integer, date, data, real; key and value text hold no '<' or '>', no
// control but TAB, LF and CR, and only well-formed UTF-8 of characters XML
// allows other than U+FFFD; the key no '&', the value only the references
// of the predefined entities and character references (at most
// kMostReferenceDigits digits) of those characters, unless the plan says
// otherwise. Such a run is well-formed and balanced, so dropping it neither
// makes nor hides an error. Everything else passes as
// it is: markup is lexed (tags with quoted attributes, comments, CDATA,
// processing instructions, a DOCTYPE) so that nothing inside it is taken
// for a pair, and a DOCTYPE with an internal subset, markup the lexer does
// not know, or the end of the place's parent (the tracks) turns the filter
// off for the rest of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xml/input_recovery.h"
#include "xml/item_run_filter.h"
#include "xml/xml_parser.h"

namespace xml {

// Where pairs may go and which must stay, as the document's reader says.
struct PrefilterPlan {
  // Element names from the root down to the element whose pairs may go.
  // The filter stops for good where the last one's parent closes.
  std::vector<std::string> path;
  // Keys whose pairs always stay: plain printable ASCII, no '<', '&', '>'.
  std::vector<std::string> keptKeys;
  // Whether a pair whose value holds references may go too (an artist
  // "A &#38; B" is common); off, only a value without '&' goes.
  bool valuesWithReferencesGo = true;
};

// The filter, fed the document in pieces of any size; the output is the same
// for every split. It holds back at most kWindowBytes: a pair whose run to
// the next key's first text byte is longer simply stays.
class PairPrefilter {
 public:
  static constexpr size_t kWindowBytes = 4096;
  // A character reference of more digits ("&#00000038;") keeps its pair.
  static constexpr size_t kMostReferenceDigits = 8;

  explicit PairPrefilter(const PrefilterPlan& plan);

  // Appends to `out` what can be decided of `bytes`.
  void Feed(std::string_view bytes, std::string& out);
  // The input has ended: appends what was held back.
  void Finish(std::string& out);

  // Off for the rest of the document, nothing held: bytes may go round it.
  bool PassesEverything() const { return mode_ == Mode::PassThrough && held_.empty(); }

  // Where the lexer stands, for tests: the bytes it holds undecided, and at
  // their start whether it is in content (outside all markup), how many
  // elements are open there, and whether it has turned off.
  size_t HeldBytes() const { return held_.size(); }
  bool InContent() const { return mode_ == Mode::Content; }
  size_t OpenElements() const { return depth_; }
  bool TurnedOff() const { return mode_ == Mode::PassThrough; }

 private:
  enum class Mode : unsigned char { Content, StartTag, EndTag, Comment, Cdata, Instruction, Doctype, PassThrough };

  // Lexes from the start of `input`, appending what it passes; returns how
  // many bytes it used. Unless `ended`, an undecided construct is left.
  size_t Lex(std::string_view input, bool ended, std::string& out);
  size_t LexContent(std::string_view input, size_t at, bool ended, std::string& out);
  // From `at`, whose next '<' is at `markup`: each returns where it stopped.
  static size_t PassTo(std::string_view input, size_t at, size_t end, std::string& out);
  size_t LexMarkup(std::string_view input, size_t at, size_t markup, bool ended, std::string& out);
  size_t LexInPlaceParent(std::string_view input, size_t at, size_t markup, bool ended, std::string& out);
  size_t LexInPlace(std::string_view input, size_t at, size_t markup, bool ended, std::string& out);
  size_t LexMarkupOpening(std::string_view input, size_t at, bool ended, std::string& out);
  size_t LexName(std::string_view input, size_t at, bool ended, bool endTag, std::string& out);
  size_t LexInsideTag(std::string_view input, size_t at, std::string& out);
  size_t LexUntil(std::string_view input, size_t at, bool ended, std::string_view terminator, std::string& out);
  size_t LexDoctype(std::string_view input, size_t at, std::string& out);

  bool InDroppingPlace() const { return depth_ == plan_.path.size() && matched_ == depth_; }
  bool InPlaceParent() const { return depth_ + 1 == plan_.path.size() && matched_ == depth_; }
  static constexpr size_t kUndecided = static_cast<size_t>(-1);
  size_t ScanPlaceOpening(std::string_view input, bool ended) const;
  bool IsKept(std::string_view key) const;
  void OpenElement(std::string_view name);
  void CloseElement();

  const PrefilterPlan& plan_;
  uint64_t keptLengths_ = 0;  // bit n: a kept key is n bytes long (63: 63 or more)
  Mode mode_ = Mode::Content;
  std::string held_;         // an undecided tail of the input
  size_t depth_ = 0;         // elements open
  size_t matched_ = 0;       // of them, the outermost that follow the plan's path
  bool placeOpened_ = false;  // the parent of the place has been open
  bool closesPlace_ = false;  // the end tag being lexed closes the place's parent
  char quote_ = 0;           // inside a tag or DOCTYPE: the quote open, if any
  bool lastWasSlash_ = false;  // inside a start tag: "/>" would end it empty
};

// How many bytes at the start of `bytes` are ASCII a dropped pair may hold
// (XML's characters but '<', '&' and '>'): 16 at a time where SSE2 is there,
// the way the filter reads text; and the same byte by byte, which the tests
// hold the first to.
size_t PlainAsciiRun(std::string_view bytes);
size_t PlainAsciiRunByteByByte(std::string_view bytes);

// An InputSource that hands on the bytes of an input recovery, filtered while
// the recovery repairs (reads UTF-8) and passed as they are otherwise:
//   xml::PrefilteredInput prefiltered(recovered, plan);
//   xml::Parse(parser, xml::PrefilteredInput::Read, &prefiltered);
// Given an ItemRunPlan too, the pairs' filter's output goes on through an
// ItemRunFilter, which hands the items it takes out to `items`.
class PrefilteredInput {
 public:
  PrefilteredInput(InputRecovery& recovery, const PrefilterPlan& plan, const ItemRunPlan* itemPlan = nullptr,
                   HandedItems* items = nullptr)
      : recovery_(recovery), filter_(plan) {
    if (itemPlan && items) itemFilter_.emplace(*itemPlan, *items);
  }

  static InputStatus Read(char* buffer, size_t wanted, size_t* delivered, void* input);

 private:
  InputStatus Deliver(char* buffer, size_t wanted, size_t* delivered);
  bool ReadRecovered(size_t wanted);  // false when the read failed
  size_t Available() const { return pending_.size() - pendingStart_; }

  bool PassesEverything() const {
    return filter_.PassesEverything() && (!itemFilter_ || itemFilter_->PassesEverything());
  }

  InputRecovery& recovery_;
  PairPrefilter filter_;
  std::optional<ItemRunFilter> itemFilter_;
  std::string paired_;  // the pairs' filter's output, on its way to the items'

  enum class Use : unsigned char { Undecided, Filter, PassThrough } use_ = Use::Undecided;
  std::vector<char> readBuffer_;
  std::string pending_;  // bytes not yet handed on, from pendingStart_
  size_t pendingStart_ = 0;
  bool ended_ = false;
};

}  // namespace xml
