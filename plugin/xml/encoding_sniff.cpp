/*
 * Decides from a document's first bytes whether it is to be treated as UTF-8, as another encoding,
 * or cannot be told yet. EncodingOfHead tests the marks and NUL patterns first and then the XML
 * declaration, whose encoding value DeclaredEncoding cuts out. No state is kept, so after
 * NotYetKnown the caller asks again with a longer head that still starts at the first byte.
 */
#include "xml/encoding_sniff.h"

#include <optional>

#include "text/ascii.h"

namespace xml {

namespace {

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
  // The value ends at the same quote character that opened it: encoding='utf-8' gives utf-8,
  // without the quotes.
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return declaration.substr(at + 1, end - at - 1);
}

}  // namespace

DocumentEncoding EncodingOfHead(std::string_view head, size_t maxHeadBytes, bool inputEnded) {
  const bool mayGrow = !inputEnded && head.size() < maxHeadBytes;
  const DocumentEncoding undecided = mayGrow ? DocumentEncoding::NotYetKnown : DocumentEncoding::Utf8;
  if (head.size() < 2) return undecided;
  if (text::StartsWith(head, "\xFE\xFF") || text::StartsWith(head, "\xFF\xFE")) return DocumentEncoding::Other;
  // UTF-16 and UTF-32 without a byte-order mark: "<" is "\0<", "<\0" or "\0\0\0<".
  if (head[0] == '\0' || (head[0] == '<' && head[1] == '\0')) return DocumentEncoding::Other;

  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Only EF BB can be undecided here: the third byte tells whether it is the mark.
  if (head.size() < kByteOrderMark.size() && text::StartsWith(kByteOrderMark, head)) return undecided;
  if (text::StartsWith(head, kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());

  constexpr std::string_view kOpening = "<?xml";
  // Five matching bytes are not enough: the sixth tells "<?xml " from "<?xml-stylesheet", which is
  // no declaration.
  if (head.size() <= kOpening.size()) return text::StartsWith(kOpening, head) ? undecided : DocumentEncoding::Utf8;
  if (!text::StartsWith(head, kOpening) || !IsXmlSpace(head[kOpening.size()])) return DocumentEncoding::Utf8;
  const size_t end = head.find("?>");
  if (end == std::string_view::npos && mayGrow) return DocumentEncoding::NotYetKnown;
  const std::optional<std::string_view> encoding = DeclaredEncoding(head.substr(0, end));
  return encoding && !text::EqualsIgnoringAsciiCase(*encoding, "UTF-8") ? DocumentEncoding::Other
                                                                        : DocumentEncoding::Utf8;
}

}  // namespace xml
