// An input source over bytes already in memory, such as a small preference
// file read whole.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/xml_parser.h"

namespace xml {

struct MemorySource {
  std::string_view rest;

  static InputStatus Read(char* buffer, size_t wanted, size_t* delivered, void* data) {
    auto* source = static_cast<MemorySource*>(data);
    const size_t count = std::min(wanted, source->rest.size());
    std::memcpy(buffer, source->rest.data(), count);
    source->rest.remove_prefix(count);
    *delivered = count;
    return source->rest.empty() ? InputStatus::End : InputStatus::More;
  }
};

}  // namespace xml
