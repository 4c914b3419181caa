// The streaming XML parser the walker is driven by: one interface, on expat
// on both platforms.
//
// What it guarantees, on both:
// - input is pulled through the input source in chunks; the document is never
//   held whole;
// - element names reach the handlers as written, prefix included;
// - while text is wanted, all text between two tags (character data, entity and character
//   references, CDATA sections) reaches the characters handler in one call,
//   as UTF-8, at most kMaxTextBytes of it; empty text is not delivered;
// - no external DTD or entity is ever loaded;
// - a document that declares an entity or holds an internal DTD subset fails
//   the parse where the subset opens, before any handler is called: the only
//   references read are the predefined entities and character references
//   (after a DOCTYPE with an external ID, which is never loaded, a reference
//   to any other entity gives no text);
// - a document that is not well-formed, a failed read or a handler that
//   returns nonzero fails the parse;
// - what a handler throws never unwinds through the engine: it stops the
//   parse, and Parse throws it on; where the system has no memory for the
//   engine itself, Parse throws std::bad_alloc (the engine's own budget,
//   which a document can exhaust, only fails the parse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace xml {

// Longer text is cut to this many bytes, which bounds memory for any input.
// Nothing the walker uses comes near it: paths, names and keys are short.
inline constexpr size_t kMaxTextBytes = 1 << 20;

enum class InputStatus { More, End, Failed };

// Stores up to `wanted` bytes into `buffer` and their count in `delivered`.
// The bytes of the call that returns End are still parsed.
using InputSource = InputStatus (*)(char* buffer, size_t wanted, size_t* delivered, void* data);

// Handlers get the parser's `context` first and return 0 to let the parse go on.
using StartElementHandler = int (*)(void* context, const char* name);
using EndElementHandler = int (*)(void* context);
using CharactersHandler = int (*)(void* context, const char* text, size_t length);

struct XmlParser {
  StartElementHandler startElement = nullptr;
  EndElementHandler endElement = nullptr;
  CharactersHandler characters = nullptr;
  void* context = nullptr;  // handed to every handler

  struct Engine;
  Engine* engine = nullptr;
};

void FreeParser(XmlParser* parser);

struct ParserDeleter {
  void operator()(XmlParser* parser) const { FreeParser(parser); }
};
using ParserHandle = std::unique_ptr<XmlParser, ParserDeleter>;

// Null when the parser cannot be created.
ParserHandle CreateParser();
// True when the whole document was parsed.
bool Parse(XmlParser* parser, InputSource source, void* sourceData);

// Whether the characters handler is to be called at all; a parser starts
// with it on. May be called from inside a handler: it takes effect with the
// text after the tag being handled.
void SetTextWanted(XmlParser& parser, bool wanted);

// Inside a handler, where in the input the event's markup starts; after a
// failed parse, where it failed; -1 where the engine cannot say. Text comes
// to its handler at the tag after it, with that tag's offset.
int64_t CurrentByteOffset(const XmlParser& parser);

}  // namespace xml
