// The parser on expat. Expat splits text at references, CDATA boundaries and
// buffer ends; TextJoiner puts each text node back together.
#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "xml/text_joiner.h"
#include "xml/xml_parser.h"

namespace xml {

namespace {

constexpr int kChunkBytes = 64 * 1024;

// Expat's own memory grows with what a document makes it hold at once: about
// 130 bytes for each open element, and any single tag whole. This budget
// bounds it for every input; a real library needs a few hundred KiB, a
// million open elements about 130 MiB. Past it, expat reports "out of
// memory" and the parse fails. Expat's allocator hooks carry no user data,
// so the count is kept per thread: a parser allocates and frees on the
// thread that drives it.
constexpr size_t kEngineBudgetBytes = size_t{256} << 20;
thread_local size_t engineBytesInUse = 0;
// Whether the system itself refused expat memory (not the budget) since the
// parse began: memory ran out, which is no fault of the document.
thread_local bool engineMemoryRefused = false;

// Each block carries its size in front, so free and realloc can account.
constexpr size_t kHeaderBytes = alignof(std::max_align_t);
static_assert(kHeaderBytes >= sizeof(size_t));

void* BudgetedAllocate(size_t size) {
  if (size > kEngineBudgetBytes - engineBytesInUse) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kHeaderBytes + size));
  if (!block) {
    engineMemoryRefused = true;
    return nullptr;
  }
  *reinterpret_cast<size_t*>(block) = size;
  engineBytesInUse += size;
  return block + kHeaderBytes;
}

void BudgetedFree(void* memory) {
  if (!memory) return;
  char* block = static_cast<char*>(memory) - kHeaderBytes;
  engineBytesInUse -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

void* BudgetedReallocate(void* memory, size_t size) {
  if (!memory) return BudgetedAllocate(size);
  char* block = static_cast<char*>(memory) - kHeaderBytes;
  const size_t oldSize = *reinterpret_cast<size_t*>(block);
  if (size > oldSize && size - oldSize > kEngineBudgetBytes - engineBytesInUse) return nullptr;
  auto* grown = static_cast<char*>(std::realloc(block, kHeaderBytes + size));
  if (!grown) {
    engineMemoryRefused = true;
    return nullptr;
  }
  *reinterpret_cast<size_t*>(grown) = size;
  engineBytesInUse = engineBytesInUse - oldSize + size;
  return grown + kHeaderBytes;
}

const XML_Memory_Handling_Suite kBudgetedMemory = {BudgetedAllocate, BudgetedReallocate, BudgetedFree};

}  // namespace

struct XmlParser::Engine {
  XmlParser* owner = nullptr;
  XML_Parser expat = nullptr;
  TextJoiner text;
  bool stopped = false;  // by a handler of ours or a refused document: the parse fails
  // What a handler threw. No exception may unwind through expat, which is
  // C: it stops the parse instead, and Parse throws it on.
  std::exception_ptr thrown;

  // A handler's nonzero result stops expat, which then fails the parse.
  void Check(int handlerResult) {
    if (handlerResult != 0) Stop();
  }
  void Stop() {
    if (stopped) return;
    stopped = true;
    XML_StopParser(expat, XML_FALSE);
  }
  // Runs `handling`; what it throws stops the parse.
  template <typename Handling>
  void Guarded(Handling&& handling) noexcept {
    try {
      handling();
    } catch (...) {
      if (!thrown) thrown = std::current_exception();
      Stop();
    }
  }
};

namespace {

XmlParser::Engine* EngineOf(void* userData) { return static_cast<XmlParser::Engine*>(userData); }

void XMLCALL OnExpatStart(void* userData, const XML_Char* name, const XML_Char**) {
  auto* engine = EngineOf(userData);
  engine->Guarded([engine, name] {
    const XmlParser& owner = *engine->owner;
    engine->Check(engine->text.Flush(owner.characters, owner.context));
    if (owner.startElement && !engine->stopped) engine->Check(owner.startElement(owner.context, name));
  });
}

void XMLCALL OnExpatEnd(void* userData, const XML_Char*) {
  auto* engine = EngineOf(userData);
  engine->Guarded([engine] {
    const XmlParser& owner = *engine->owner;
    engine->Check(engine->text.Flush(owner.characters, owner.context));
    if (owner.endElement && !engine->stopped) engine->Check(owner.endElement(owner.context));
  });
}

void XMLCALL OnExpatText(void* userData, const XML_Char* text, int length) {
  auto* engine = EngineOf(userData);
  engine->Guarded([engine, text, length] { engine->text.Append({text, static_cast<size_t>(length)}); });
}

// No plist declares an entity, and iTunes writes its DOCTYPE without an
// internal subset: a document with one is refused where the subset opens,
// before its root, so that no entity of it is ever stored or expanded and no
// handler of ours has seen anything of it. Entities can be declared only in
// that subset (no external DTD is read); the second handler is for an expat
// that reported one there all the same.
void XMLCALL OnExpatDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset) {
  if (hasInternalSubset) EngineOf(userData)->Stop();
}

void XMLCALL OnExpatEntityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                      const XML_Char*, const XML_Char*, const XML_Char*) {
  EngineOf(userData)->Stop();
}

}  // namespace

ParserHandle CreateParser() {
  auto owner = std::make_unique<XmlParser>();
  auto engine = std::make_unique<XmlParser::Engine>();
  // No namespace processing: names stay as written, "x:dict" included.
  engine->expat = XML_ParserCreate_MM(nullptr, &kBudgetedMemory, nullptr);
  if (!engine->expat) return nullptr;
  engine->owner = owner.get();
  XML_SetUserData(engine->expat, engine.get());
  XML_SetElementHandler(engine->expat, OnExpatStart, OnExpatEnd);
  XML_SetCharacterDataHandler(engine->expat, OnExpatText);
  XML_SetStartDoctypeDeclHandler(engine->expat, OnExpatDoctype);
  XML_SetEntityDeclHandler(engine->expat, OnExpatEntityDeclaration);
  // Expat never loads an external entity or DTD unless given a handler for
  // it; none is set, and parameter entities stay unparsed.
  XML_SetParamEntityParsing(engine->expat, XML_PARAM_ENTITY_PARSING_NEVER);
  owner->engine = engine.release();
  return ParserHandle(owner.release());
}

namespace {

// Throws on what a handler threw during the last call into expat.
void RethrowFromHandler(XmlParser::Engine& engine) {
  if (!engine.thrown) return;
  std::exception_ptr thrown = std::move(engine.thrown);
  engine.thrown = nullptr;
  std::rethrow_exception(thrown);
}

// A parse that failed because the system had no memory for expat fails as
// memory running out does everywhere else.
bool Failed() {
  if (engineMemoryRefused) throw std::bad_alloc();
  return false;
}

}  // namespace

bool Parse(XmlParser* parser, InputSource source, void* sourceData) {
  XmlParser::Engine* engine = parser->engine;
  engine->text.Clear();
  engineMemoryRefused = false;
  for (;;) {
    void* buffer = XML_GetBuffer(engine->expat, kChunkBytes);
    if (!buffer) return Failed();
    size_t delivered = 0;
    InputStatus status = source(static_cast<char*>(buffer), kChunkBytes, &delivered, sourceData);
    if (status == InputStatus::Failed || delivered > static_cast<size_t>(kChunkBytes)) return false;
    bool last = status == InputStatus::End;
    const XML_Status parsed = XML_ParseBuffer(engine->expat, static_cast<int>(delivered), last);
    RethrowFromHandler(*engine);
    if (parsed != XML_STATUS_OK) return Failed();
    if (last) break;
  }
  return !engine->stopped;
}

void SetTextWanted(XmlParser& parser, bool wanted) {
  XML_SetCharacterDataHandler(parser.engine->expat, wanted ? OnExpatText : nullptr);
}

int64_t CurrentByteOffset(const XmlParser& parser) {
  return static_cast<int64_t>(XML_GetCurrentByteIndex64(parser.engine->expat));
}

void FreeParser(XmlParser* parser) {
  if (!parser) return;
  if (parser->engine) {
    XML_ParserFree(parser->engine->expat);
    delete parser->engine;
  }
  delete parser;
}

}  // namespace xml
