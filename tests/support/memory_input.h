// Feeds a document held in memory to the parser, in chunks of a chosen size.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/xml_parser.h"

struct MemoryInput {
  std::string_view rest;
  size_t chunkLimit = static_cast<size_t>(-1);
  bool failAtEnd = false;  // report a read error where the bytes run out

  static xml::InputStatus Read(char* buffer, size_t wanted, size_t* delivered, void* data) {
    auto* input = static_cast<MemoryInput*>(data);
    size_t count = std::min({wanted, input->chunkLimit, input->rest.size()});
    std::memcpy(buffer, input->rest.data(), count);
    input->rest.remove_prefix(count);
    *delivered = count;
    if (!input->rest.empty()) return xml::InputStatus::More;
    return input->failAtEnd ? xml::InputStatus::Failed : xml::InputStatus::End;
  }
};
