#include "xml/encoding_sniff.h"

#include "text/ascii.h"

namespace xml {

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// What a declaration's pseudo-attribute values may hold, for expat.
bool IsValueCharacter(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '-' || c == '_'; }

// One pseudo-attribute of an XML declaration's body, read as expat reads
// it: white space, a name, '=' between optional white space, and a value in
// either quotes. End: only white space is left.
enum class PseudoAttribute { Read, End, Malformed };

PseudoAttribute ReadPseudoAttribute(std::string_view body, size_t& at, std::string_view& name,
                                    std::string_view& value) {
  const auto skipSpace = [&] {
    while (at < body.size() && IsXmlSpace(body[at])) ++at;
  };
  if (at == body.size()) return PseudoAttribute::End;
  if (!IsXmlSpace(body[at])) return PseudoAttribute::Malformed;
  skipSpace();
  if (at == body.size()) return PseudoAttribute::End;
  const size_t nameStart = at;
  while (at < body.size() && body[at] != '=' && !IsXmlSpace(body[at])) ++at;
  name = body.substr(nameStart, at - nameStart);
  skipSpace();
  if (name.empty() || at == body.size() || body[at] != '=') return PseudoAttribute::Malformed;
  ++at;
  skipSpace();
  if (at == body.size() || (body[at] != '"' && body[at] != '\'')) return PseudoAttribute::Malformed;
  const char quote = body[at++];
  const size_t valueStart = at;
  while (at < body.size() && IsValueCharacter(body[at])) ++at;
  if (at == body.size() || body[at] != quote) return PseudoAttribute::Malformed;
  value = body.substr(valueStart, at - valueStart);
  ++at;
  return PseudoAttribute::Read;
}

// "1." and at least one digit, the versions expat takes.
bool IsVersionNumber(std::string_view value) {
  if (value.size() < 3 || !text::StartsWith(value, "1.")) return false;
  for (const char c : value.substr(2)) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Whether expat reads a document whose XML declaration has `body` (between
// "<?xml" and "?>") as UTF-8: the declaration well-formed as expat wants it
// (version, then encoding and standalone, each optional, in that order),
// naming UTF-8 in any letter case or no encoding at all. Any other name
// expat either reads in its own way (ISO-8859-1, US-ASCII) or refuses.
bool DeclarationReadsAsUtf8(std::string_view body) {
  size_t at = 0;
  std::string_view name, value;
  if (ReadPseudoAttribute(body, at, name, value) != PseudoAttribute::Read || name != "version" ||
      !IsVersionNumber(value))
    return false;
  PseudoAttribute next = ReadPseudoAttribute(body, at, name, value);
  if (next != PseudoAttribute::Read) return next == PseudoAttribute::End;
  bool namesUtf8 = true;
  if (name == "encoding") {
    if (value.empty() || !IsAsciiLetter(value[0])) return false;
    namesUtf8 = text::EqualsIgnoringAsciiCase(value, "UTF-8");
    next = ReadPseudoAttribute(body, at, name, value);
    if (next != PseudoAttribute::Read) return namesUtf8 && next == PseudoAttribute::End;
  }
  if (name != "standalone" || (value != "yes" && value != "no")) return false;
  return namesUtf8 && ReadPseudoAttribute(body, at, name, value) == PseudoAttribute::End;
}

}  // namespace

DocumentEncoding EncodingOfHead(std::string_view head, size_t maxHeadBytes, bool inputEnded) {
  const bool mayGrow = !inputEnded && head.size() < maxHeadBytes;
  const DocumentEncoding undecided = mayGrow ? DocumentEncoding::NotYetKnown : DocumentEncoding::Utf8;
  if (head.size() < 2) return undecided;
  // Expat's reading of the first two bytes: a UTF-16 byte-order mark, or a
  // NUL in either ("\0<" and "<\0", but also a first character of white
  // space), is UTF-16.
  if (text::StartsWith(head, "\xFE\xFF") || text::StartsWith(head, "\xFF\xFE")) return DocumentEncoding::Other;
  if (head[0] == '\0' || head[1] == '\0') return DocumentEncoding::Other;

  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (head.size() < kByteOrderMark.size() && text::StartsWith(kByteOrderMark, head)) return undecided;
  if (text::StartsWith(head, kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());

  constexpr std::string_view kOpening = "<?xml";
  if (head.size() <= kOpening.size()) return text::StartsWith(kOpening, head) ? undecided : DocumentEncoding::Utf8;
  const char afterOpening = head[kOpening.size()];
  if (!text::StartsWith(head, kOpening) || (!IsXmlSpace(afterOpening) && afterOpening != '?'))
    return DocumentEncoding::Utf8;
  const size_t end = head.find("?>", kOpening.size());
  if (end == std::string_view::npos) {
    // A declaration longer than the head, or cut off: it passes as it is,
    // read (or refused) by expat alone.
    return mayGrow ? DocumentEncoding::NotYetKnown : DocumentEncoding::Other;
  }
  return DeclarationReadsAsUtf8(head.substr(kOpening.size(), end - kOpening.size())) ? DocumentEncoding::Utf8
                                                                                     : DocumentEncoding::Other;
}

}  // namespace xml
