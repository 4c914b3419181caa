// Parses a document held in memory and records what the handlers are given,
// one line an event: "<name", ">" or the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory_input.h"
#include "xml/xml_parser.h"

using Events = std::vector<std::string>;

inline Events events;

inline int RecordStart(const char* name) {
  events.push_back(std::string("<") + name);
  return 0;
}
inline int RecordEnd() {
  events.push_back(">");
  return 0;
}
inline int RecordText(const char* text, size_t length) {
  events.emplace_back(text, length);
  return 0;
}

// With `parser`, its handlers replaced by the recording ones.
inline bool ParseRecording(xml::XmlParser* parser, std::string_view document, MemoryInput input = {}) {
  events.clear();
  parser->startElement = RecordStart;
  parser->endElement = RecordEnd;
  parser->characters = RecordText;
  input.rest = document;
  return xml::Parse(parser, MemoryInput::Read, &input);
}

// With a parser of its own.
inline bool ParseRecording(std::string_view document, MemoryInput input = {}) {
  xml::XmlParser* raw = nullptr;
  if (!xml::CreateParser(&raw)) return false;
  xml::ParserHandle parser(raw);
  return ParseRecording(parser.get(), document, input);
}
