// The parser on XmlLite, which every Windows since Vista ships. XmlLite pulls
// its input through an IStream, hands out one node at a time in UTF-16, and
// may split a text node into several Text, CDATA and Whitespace nodes;
// TextJoiner puts each text node back together, as UTF-8.
#include <windows.h>
#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xml/text_joiner.h"
#include "xml/xml_parser.h"

namespace xml {

namespace {

// mingw-w64 has xmllite.h but neither an import library nor the IID: the DLL
// is loaded by hand and the IID written out.
const IID kIidXmlReader = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};
using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// The most asked of the input source in one call.
constexpr size_t kChunkBytes = 64 * 1024;
// Text is read from XmlLite and converted in pieces of this many units.
constexpr size_t kConvertUnits = 16 * 1024;
// XmlLite's own bound, kept: the billion-laughs document fails at once.
constexpr LONG_PTR kMaxEntityExpansion = 100000;

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-16 to UTF-8, one piece after the other: a high surrogate at the end of
// a piece waits for the low one at the start of the next. Half a pair gives
// U+FFFD, as nothing else can stand for it.
class Utf8Encoder {
 public:
  void Append(std::string& out, const wchar_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const wchar_t unit = units[i];
      if (pendingHigh_) {
        const char32_t high = pendingHigh_;
        pendingHigh_ = 0;
        if (IsLowSurrogate(unit)) {
          AppendCodePoint(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
          continue;
        }
        out += kReplacementUtf8;
      }
      if (IsHighSurrogate(unit)) {
        pendingHigh_ = unit;
      } else if (IsLowSurrogate(unit)) {
        out += kReplacementUtf8;
      } else {
        AppendCodePoint(out, unit);
      }
    }
  }

  // Ends the text: a high surrogate still waiting is half a pair.
  void Finish(std::string& out) {
    if (pendingHigh_) out += kReplacementUtf8;
    pendingHigh_ = 0;
  }

 private:
  static void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  wchar_t pendingHigh_ = 0;
};

// --- UTF-8 ------------------------------------------------------------

// The length of the longest start of `bytes` made of whole, well-formed UTF-8
// sequences (no overlong forms, surrogates or code points past U+10FFFF).
// `*invalid` tells whether what follows is ill-formed rather than cut short.
size_t WellFormedUtf8Prefix(const unsigned char* bytes, size_t size, bool* invalid) {
  *invalid = false;
  size_t at = 0;
  while (at < size) {
    const unsigned char lead = bytes[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      *invalid = true;
      return at;
    }
    for (size_t i = 1; i < length; ++i) {
      if (at + i == size) return at;  // cut short: the rest may follow
      const unsigned char next = bytes[at + i];
      if (i == 1 ? next < low || next > high : (next & 0xC0) != 0x80) {
        *invalid = true;
        return at;
      }
    }
    at += length;
  }
  return at;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether a document starting with `head` is in UTF-8: a UTF-8 byte order
// mark, or no other one and no XML declaration naming another encoding.
bool IsUtf8Document(std::string_view head) {
  if (StartsWith(head, "\xEF\xBB\xBF")) return true;
  if (StartsWith(head, "\xFE\xFF") || StartsWith(head, "\xFF\xFE") || StartsWith(head, std::string_view("<\0", 2)) ||
      StartsWith(head, std::string_view("\0<", 2)))
    return false;  // UTF-16
  if (!StartsWith(head, "<?xml")) return true;
  const std::string_view declaration = head.substr(0, head.find("?>"));
  const size_t name = declaration.find("encoding");
  if (name == std::string_view::npos) return true;
  size_t at = declaration.find_first_of("\"'", name);
  if (at == std::string_view::npos) return true;  // malformed: XmlLite says so
  const size_t close = declaration.find(declaration[at], at + 1);
  const std::string_view encoding = declaration.substr(at + 1, close == std::string_view::npos ? 0 : close - at - 1);
  return EqualsIgnoringAsciiCase(encoding, "UTF-8");
}

// --- The input -----------------------------------------------------------

// The input source as the stream XmlLite reads, through a buffer of its own.
//
// A UTF-8 document is checked here: XmlLite is handed its bytes only up to
// the first ill-formed sequence, and the read after that fails. The parse
// then stops where expat's does, with what came before delivered; Wine's
// XmlLite would instead read such bytes as replacement characters.
//
// Only Read is ever needed; the rest of IStream is there because XmlLite
// may ask for it.
class SourceStream final : public IStream {
 public:
  SourceStream(InputSource source, void* data) : source_(source), data_(data), buffer_(kChunkBytes) {}
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  // True once the input failed: a failed read, or bytes that are not UTF-8.
  bool Failed() const { return failed_; }
  // True once the source has nothing more to give.
  bool Stopped() const { return ended_ || failed_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(ISequentialStream) || iid == __uuidof(IStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Fills the whole request unless the input ends: to a stream's reader a
  // short read means the end. A failure is reported once the bytes before
  // it have been handed over.
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG wanted, ULONG* read) override {
    ULONG filled = 0;
    while (filled < wanted) {
      if (begin_ == ready_) {
        if (ended_ || failed_) break;
        Refill();
        continue;
      }
      const size_t count = std::min<size_t>(ready_ - begin_, wanted - filled);
      std::memcpy(static_cast<char*>(out) + filled, buffer_.data() + begin_, count);
      begin_ += count;
      filled += static_cast<ULONG>(count);
    }
    if (read) *read = filled;
    if (filled == 0 && failed_) return STG_E_READFAULT;
    return filled == wanted ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~SourceStream() = default;  // through Release only

  // Fills the buffer from the source, as far as it goes, and moves `ready_`
  // past what may be handed on. The end of a UTF-8 sequence cut by the
  // buffer's end is waited for.
  void Refill() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    ready_ -= begin_;
    begin_ = 0;
    while (end_ < buffer_.size() && !ended_) {
      const size_t asked = buffer_.size() - end_;
      size_t delivered = 0;
      const InputStatus status = source_(buffer_.data() + end_, asked, &delivered, data_);
      if (status == InputStatus::Failed || delivered > asked) {
        failed_ = true;  // the bytes of the failed call count for nothing
        return;
      }
      end_ += delivered;
      if (status == InputStatus::End) ended_ = true;
    }
    if (first_) {
      first_ = false;
      checkUtf8_ = IsUtf8Document(std::string_view(buffer_.data(), end_));
    }
    if (!checkUtf8_) {
      ready_ = end_;
      return;
    }
    bool invalid = false;
    ready_ += WellFormedUtf8Prefix(reinterpret_cast<const unsigned char*>(buffer_.data()) + ready_,
                                   end_ - ready_, &invalid);
    // Ill-formed, or cut short by the end of the input.
    if (invalid || (ended_ && ready_ != end_)) failed_ = true;
  }

  InputSource source_;
  void* data_;
  ULONG references_ = 1;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // next byte for XmlLite
  size_t ready_ = 0;  // end of the bytes XmlLite may have
  size_t end_ = 0;    // end of the bytes read
  bool first_ = true;
  bool checkUtf8_ = false;
  bool ended_ = false;
  bool failed_ = false;
};

// xmllite.dll from the system folder, never one planted beside the host.
HMODULE LoadSystemXmlLite() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(folder, length) + L"\\xmllite.dll").c_str());
}

}  // namespace

struct XmlParser::Engine {
  XmlParser* owner = nullptr;
  HMODULE library = nullptr;
  IXmlReader* reader = nullptr;

  TextJoiner text;
  Utf8Encoder textEncoder;
  bool textWanted = true;  // for the text after the last tag
  std::string piece;     // reused for conversions
  std::vector<wchar_t> units = std::vector<wchar_t>(kConvertUnits);
  SourceStream* stream = nullptr;  // the input of the parse under way
  size_t depth = 0;      // open elements
  bool rootSeen = false;

  // Where a node stands: its line and the position in it.
  struct Place {
    UINT line = 0;
    UINT position = 0;
    bool operator==(const Place& other) const { return line == other.line && position == other.position; }
    bool operator<=(const Place& other) const {
      return line < other.line || (line == other.line && position <= other.position);
    }
  };
  bool nodeSeen = false;  // the last node's type and place
  XmlNodeType lastType = XmlNodeType_None;
  Place lastPlace;
  bool tagSeen = false;  // the last start or end tag's place
  Place lastTagPlace;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (reader) reader->Release();
    if (library) FreeLibrary(library);
  }

  bool Configure() {
    // The DOCTYPE of a library is parsed (XmlLite refuses any by default);
    // with no resolver nothing external is ever loaded.
    return SUCCEEDED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse)) &&
           SUCCEEDED(reader->SetProperty(XmlReaderProperty_XmlResolver, 0)) &&
           // No depth limit (XmlLite's is 256): depth costs the walker nothing.
           SUCCEEDED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, 0)) &&
           SetEntityExpansionBound();
  }

  // XmlLite's default is this bound already; a reader without the property
  // (Wine's, which expands no declared entity at all) keeps its own ways.
  bool SetEntityExpansionBound() {
    const HRESULT result = reader->SetProperty(XmlReaderProperty_MaxEntityExpansion, kMaxEntityExpansion);
    return SUCCEEDED(result) || result == E_NOTIMPL;
  }

  void Reset() {
    text.Clear();
    textEncoder = Utf8Encoder();
    depth = 0;
    rootSeen = false;
    nodeSeen = false;
    tagSeen = false;
  }

  // Hands the collected text to the handler; false when it refuses.
  bool FlushText() {
    piece.clear();
    textEncoder.Finish(piece);
    text.Append(piece);
    if (!textWanted) {
      text.Clear();
      return true;
    }
    return text.Flush(owner->characters, owner->context) == 0;
  }

  bool OnElement() {
    if (depth == 0 && rootSeen) return false;  // a second root element
    rootSeen = true;
    if (!FlushText()) return false;
    const WCHAR* name = nullptr;
    UINT length = 0;
    if (FAILED(reader->GetQualifiedName(&name, &length))) return false;
    // Asked before anything moves the reader off the element.
    const bool empty = reader->IsEmptyElement();
    std::string utf8;
    Utf8Encoder encoder;
    encoder.Append(utf8, name, length);
    encoder.Finish(utf8);
    if (owner->startElement && owner->startElement(owner->context, utf8.c_str()) != 0) return false;
    if (!empty) {
      ++depth;
      return true;
    }
    return !owner->endElement || owner->endElement(owner->context) == 0;
  }

  bool OnEndElement() {
    if (depth == 0) return false;
    if (!FlushText()) return false;
    --depth;
    return !owner->endElement || owner->endElement(owner->context) == 0;
  }

  bool OnText(XmlNodeType type) {
    if (depth == 0) return type == XmlNodeType_Whitespace;  // only white space may lie outside the root
    // In pieces: XmlLite need not hold a long value whole, and past the
    // limit the rest is skipped unconverted.
    while (!text.IsFull()) {
      UINT count = 0;
      const HRESULT result = reader->ReadValueChunk(units.data(), static_cast<UINT>(units.size()), &count);
      if (FAILED(result)) return false;
      if (count == 0) break;
      piece.clear();
      textEncoder.Append(piece, units.data(), count);
      text.Append(piece);
      if (result == S_FALSE) break;
    }
    return true;
  }

  // Wine's XmlLite, at an input that ends inside the document, reports no
  // error: it hands out the node it is in again and again, or closes every
  // open element with an end element placed at the element's start tag.
  // Either shows in where the nodes are, after the input has stopped: the
  // same node at the same place, or a tag not after the tag before it.
  // (Its places of other nodes are not exact enough to go by.)
  // False when the node `type` makes the document end where it stopped.
  bool IsInOrder(XmlNodeType type) {
    Place place;
    if (FAILED(reader->GetLineNumber(&place.line)) || FAILED(reader->GetLinePosition(&place.position)))
      return true;  // no places to go by
    const bool isTag = type == XmlNodeType_Element || type == XmlNodeType_EndElement;
    const bool stopped = stream->Stopped();
    bool inOrder = true;
    if (stopped && nodeSeen && type == lastType && place == lastPlace) inOrder = false;
    if (stopped && isTag && tagSeen && place <= lastTagPlace) inOrder = false;
    nodeSeen = true;
    lastType = type;
    lastPlace = place;
    if (isTag) {
      tagSeen = true;
      lastTagPlace = place;
    }
    return inOrder;
  }

  // Reads the document to its end; false at the first error or refusal.
  bool ReadAll() {
    XmlNodeType type = XmlNodeType_None;
    HRESULT result;
    while ((result = reader->Read(&type)) == S_OK) {
      if (!IsInOrder(type)) return false;
      bool goOn = true;
      switch (type) {
        case XmlNodeType_Element:
          goOn = OnElement();
          break;
        case XmlNodeType_EndElement:
          goOn = OnEndElement();
          break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
          goOn = OnText(type);
          break;
        default:  // the declaration, the DOCTYPE, comments and PIs: they do not split text
          break;
      }
      if (!goOn) return false;
    }
    // S_FALSE is the end of the input, where the root must have closed.
    return result == S_FALSE && rootSeen && depth == 0;
  }
};

ParserHandle CreateParser() {
  auto owner = std::make_unique<XmlParser>();
  auto engine = std::make_unique<XmlParser::Engine>();
  engine->library = LoadSystemXmlLite();
  if (!engine->library) return nullptr;
  const auto create = reinterpret_cast<CreateXmlReaderFunction>(
      reinterpret_cast<void*>(GetProcAddress(engine->library, "CreateXmlReader")));
  if (!create || FAILED(create(kIidXmlReader, reinterpret_cast<void**>(&engine->reader), nullptr)) ||
      !engine->reader || !engine->Configure())
    return nullptr;
  engine->owner = owner.get();
  owner->engine = engine.release();
  return ParserHandle(owner.release());
}

bool Parse(XmlParser* parser, InputSource source, void* sourceData) {
  XmlParser::Engine* engine = parser->engine;
  engine->Reset();
  engine->stream = new SourceStream(source, sourceData);
  bool parsed = SUCCEEDED(engine->reader->SetInput(engine->stream)) && engine->ReadAll();
  engine->reader->SetInput(nullptr);  // lets go of the stream
  // A failed read fails the parse even where XmlLite took it for an end.
  parsed = parsed && !engine->stream->Failed();
  engine->stream->Release();
  engine->stream = nullptr;
  return parsed;
}

void SetTextWanted(XmlParser& parser, bool wanted) { parser.engine->textWanted = wanted; }

void FreeParser(XmlParser* parser) {
  if (!parser) return;
  delete parser->engine;
  delete parser;
}

}  // namespace xml
