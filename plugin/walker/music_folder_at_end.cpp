#include "walker/music_folder_at_end.h"

#include <iterator>

#include "text/ascii.h"
#include "xml/input_recovery.h"
#include "xml/memory_source.h"
#include "xml/xml_parser.h"

namespace walker {

namespace {

// What the end may hold, in order, after the opening tags that the fragment
// is given; text elsewhere is white space only.
struct Step {
  enum class Kind : uint8_t { Start, Text, End } kind;
  std::string_view value;  // the element's name, or the text; none for the URL
};

constexpr Step kShape[] = {
    {Step::Kind::Start, "plist"}, {Step::Kind::Start, "dict"},   {Step::Kind::Start, "key"},
    {Step::Kind::Text, "Music Folder"}, {Step::Kind::End, {}},   {Step::Kind::Start, "string"},
    {Step::Kind::Text, {}},       {Step::Kind::End, {}},         {Step::Kind::End, {}},
    {Step::Kind::End, {}},
};

struct EndReading {
  size_t next = 0;  // in kShape
  std::string url;

  bool Expects(Step::Kind kind) const { return next < std::size(kShape) && kShape[next].kind == kind; }
  std::string_view Value() const { return kShape[next].value; }
};

EndReading& ReadingOf(void* context) { return *static_cast<EndReading*>(context); }

bool IsWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Each handler returns nonzero, which fails the parse, at anything the
// shape does not allow.
int OnStart(void* context, const char* name) {
  EndReading& reading = ReadingOf(context);
  if (!reading.Expects(Step::Kind::Start) || reading.Value() != name) return 1;
  ++reading.next;
  return 0;
}

int OnEnd(void* context) {
  EndReading& reading = ReadingOf(context);
  if (!reading.Expects(Step::Kind::End)) return 1;
  ++reading.next;
  return 0;
}

int OnText(void* context, const char* text, size_t length) {
  EndReading& reading = ReadingOf(context);
  const std::string_view value(text, length);
  if (!reading.Expects(Step::Kind::Text)) return IsWhiteSpace(value) ? 0 : 1;
  if (reading.Value().empty()) {
    reading.url = std::string(text::UpToNul(value));
  } else if (text::UpToNul(value) != reading.Value()) {
    return 1;
  }
  ++reading.next;
  return 0;
}

}  // namespace

std::optional<std::string> MusicFolderAtEnd(std::string_view end) {
  const size_t lastKey = end.rfind("<key>");
  if (lastKey == std::string_view::npos) return std::nullopt;
  // The library's own opening tags, so that the fragment is a document.
  const std::string document = "<plist><dict>" + std::string(end.substr(lastKey));

  const xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return std::nullopt;
  EndReading reading;
  parser->startElement = OnStart;
  parser->endElement = OnEnd;
  parser->characters = OnText;
  parser->context = &reading;
  xml::MemorySource source{document};
  xml::InputRecovery recovered(xml::MemorySource::Read, &source);
  if (!xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered) || reading.next != std::size(kShape))
    return std::nullopt;
  return std::move(reading.url);
}

}  // namespace walker
