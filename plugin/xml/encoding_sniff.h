// What the first bytes of a document say of its encoding: only a document
// expat reads as UTF-8 is repaired, any other passes through as it is.
#pragma once

#include <cstddef>
#include <string_view>

namespace xml {

enum class DocumentEncoding { NotYetKnown, Utf8, Other };

// `head` is the document's first bytes, at most `maxHeadBytes` of them.
// The encoding as expat, given none, will read the document: UTF-8 without
// an XML declaration, or with a well-formed one that names UTF-8 (in any
// letter case) or no encoding; Other for a UTF-16 byte-order mark or a NUL
// in the first two bytes (UTF-16 without a mark), a declaration that names
// another encoding or that expat refuses, and one whose "?>" is not within
// `maxHeadBytes` or the input: that document passes as it is. NotYetKnown
// while more bytes could still decide it (the input goes on and `head` is
// shorter than `maxHeadBytes`).
DocumentEncoding EncodingOfHead(std::string_view head, size_t maxHeadBytes, bool inputEnded);

}  // namespace xml
