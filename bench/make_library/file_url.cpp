/*
 * Works on single bytes: PathComponent swaps forbidden ones in a name, AppendUrlPath escapes a
 * whole path.
 */
#include "make_library/file_url.h"

namespace make_library {

std::string PathComponent(std::string_view name) {
  std::string component(name);
  for (char& c : component) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  if (!component.empty() && component.back() == '.') component.back() = '_';
  return component;
}

void AppendUrlPath(std::string& out, std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Slashes and colons pass, so separators survive; "é" becomes "%C3%A9". "%" is escaped too, so
    // the path must come in unescaped.
    if (byte >= 0x80 || byte <= 0x20 || std::string_view("%#?\"<>[]^`{|}").find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

}  // namespace make_library
