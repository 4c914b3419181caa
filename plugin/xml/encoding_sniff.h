// What the first bytes of a document say of its encoding: only a UTF-8
// document is repaired, any other passes through as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace xml {

enum class DocumentEncoding { NotYetKnown, Utf8, Other };

// `head` is the document's first bytes, at most `maxHeadBytes` of them.
// Other: a UTF-16 byte-order mark, UTF-16 or UTF-32 without one ("<" as
// "\0<", "<\0" or "\0\0\0<"), or an XML declaration whose encoding is not
// UTF-8 in any letter case. NotYetKnown while more bytes could still decide
// it (the input goes on and `head` is shorter than `maxHeadBytes`);
// otherwise UTF-8, the default, so that a declaration longer than
// `maxHeadBytes` is taken to name none.
DocumentEncoding EncodingOfHead(std::string_view head, size_t maxHeadBytes, bool inputEnded);

}  // namespace xml
