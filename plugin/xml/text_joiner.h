// Collects the pieces of one text node so that the handler sees it whole.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "xml/xml_parser.h"

namespace xml {

class TextJoiner {
 public:
  void Append(std::string_view piece) {
    size_t room = kMaxTextBytes - text_.size();
    text_.append(piece.data(), std::min(room, piece.size()));
  }

  // Hands the collected text, if any, to `characters`; returns its result.
  int Flush(CharactersHandler characters, void* context) {
    if (text_.empty()) return 0;
    int result = characters ? characters(context, text_.data(), text_.size()) : 0;
    text_.clear();
    return result;
  }

  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace xml
