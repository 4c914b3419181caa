// Parses a document held in memory and records what the handlers are given,
// one line an event: "<name", ">" or the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory_input.h"
#include "xml/xml_parser.h"

using Events = std::vector<std::string>;

// What the last ParseRecording saw.
inline Events events;

inline Events& EventsOf(void* context) { return *static_cast<Events*>(context); }

inline int RecordStart(void* context, const char* name) {
  EventsOf(context).push_back(std::string("<") + name);
  return 0;
}
inline int RecordEnd(void* context) {
  EventsOf(context).push_back(">");
  return 0;
}
inline int RecordText(void* context, const char* text, size_t length) {
  EventsOf(context).emplace_back(text, length);
  return 0;
}

// With `parser`, its handlers replaced by the recording ones.
inline bool ParseRecording(xml::XmlParser* parser, std::string_view document, MemoryInput input = {}) {
  events.clear();
  parser->startElement = RecordStart;
  parser->endElement = RecordEnd;
  parser->characters = RecordText;
  parser->context = &events;
  input.rest = document;
  return xml::Parse(parser, MemoryInput::Read, &input);
}

// With a parser of its own.
inline bool ParseRecording(std::string_view document, MemoryInput input = {}) {
  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return false;
  return ParseRecording(parser.get(), document, input);
}
