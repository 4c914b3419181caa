// Reads a playlist's plain items before the parser. A large library's
// playlists hold as many items as its tracks have keys, each
//     <dict> S? <key>Track ID</key> S? <integer>N</integer> S? </dict>
// which costs expat a dozen tokens for one number. Inside the one array the
// plan names (its path from the root, opened right after its key, with only
// white space between), this stage takes each such item out of the bytes,
// N one to nine digits, and hands N on with the place of the output where
// the item was; the reader, at each event, first takes the items handed on
// before that place, as the item's own events would have come. A plain item
// is well-formed and balanced, so taking it out neither makes nor hides an
// error. Everything else passes as it is: tags are lexed (quoted attributes
// too) to know where the array is, and a comment, CDATA section, processing
// instruction or DOCTYPE subset after the prolog, markup it cannot read or
// the end of the root turns the stage off for the rest of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Where the items are, as the document's reader says.
struct ItemRunPlan {
  std::vector<std::string> arrayPath;  // element names from the root to the array of the items
  std::string arrayKey;                // the key right before that array, as written
  std::string itemKey;                 // the one key of a plain item, as written
};

// The items taken out, in order: each with the count of output bytes before
// its place, which is where the parser's next event after it starts.
class HandedItems {
 public:
  void Add(uint64_t offset, int32_t value) { items_.push_back({offset, value}); }
  bool Empty() const { return next_ == items_.size(); }
  // Whether the next item was at or before the output byte `offset`.
  bool NextIsAtOrBefore(uint64_t offset) const { return !Empty() && items_[next_].offset <= offset; }
  int32_t Take() {
    const int32_t value = items_[next_++].value;
    // The stage runs a read ahead of the parser, so the items taken go
    // before the list is ever empty: memory stays that of about one read.
    if (Empty() || (next_ >= kCompactAfter && 2 * next_ >= items_.size())) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(next_));
      next_ = 0;
    }
    return value;
  }

 private:
  static constexpr size_t kCompactAfter = 4096;
  struct Item {
    uint64_t offset;
    int32_t value;
  };
  std::vector<Item> items_;
  size_t next_ = 0;
};

// The stage, fed the document in pieces of any size: the output and the
// items handed on are the same for every split. It holds back at most
// kMostHeldBytes; a construct longer than that turns it off.
class ItemRunFilter {
 public:
  static constexpr size_t kMostHeldBytes = 4096;
  // After this many items in a row one is left to the parser: the reader
  // takes items in only at the parser's events, so the items waiting for
  // it stay a few thousand however long the playlist.
  static constexpr size_t kMostItemsInRow = 4096;

  ItemRunFilter(const ItemRunPlan& plan, HandedItems& items)
      : plan_(plan), items_(items), keyThenInteger_("<key>" + plan.itemKey + "</key><integer>") {}

  // Appends to `out` what can be decided of `bytes`.
  void Feed(std::string_view bytes, std::string& out);
  // The input has ended: appends what was held back.
  void Finish(std::string& out);

  // Off for the rest of the document, nothing held: bytes may go round it.
  bool PassesEverything() const { return off_ && held_.empty(); }

 private:
  // Lexes from the start of `input`, appending what it passes; returns how
  // many bytes it used. Unless `ended`, an undecided construct is left.
  size_t Lex(std::string_view input, bool ended, std::string& out);
  // At a '<': how many bytes it used, 0 when undecided or turned off. What
  // it used passes unless it took an item.
  size_t LexMarkup(std::string_view markup, bool ended);
  size_t LexTag(std::string_view markup, bool ended);
  size_t LexProlog(std::string_view markup, bool ended);
  void Emit(std::string_view bytes, std::string& out);
  void Pass(size_t bytes) { emitted_ += bytes; }  // Lex appends them
  void TurnOff() { off_ = true; }
  bool AtItems() const { return inItems_ && depth_ == plan_.arrayPath.size() && matched_ == depth_; }
  bool InArrayParent() const { return depth_ + 1 == plan_.arrayPath.size() && matched_ == depth_; }
  void Open(std::string_view name);
  void Close();

  const ItemRunPlan& plan_;
  HandedItems& items_;
  const std::string keyThenInteger_;
  std::string held_;
  uint64_t emitted_ = 0;  // output bytes so far
  size_t depth_ = 0;      // elements open
  size_t matched_ = 0;    // of them, the outermost that follow the plan's path
  bool inItems_ = false;  // the array open at the path's end came right after its key
  bool rootOpened_ = false;
  bool off_ = false;
  bool tookItem_ = false;  // by the last LexMarkup
  size_t itemsInRow_ = 0;  // taken since markup last passed
};

}  // namespace xml
