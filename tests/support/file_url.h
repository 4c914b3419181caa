// A Windows path as the file URL iTunes would record for it: "\" as "/", and
// every byte but letters, digits and ":.-_" percent-escaped. UrlPathOf is
// the same without "file://localhost/" in front, as for the rest of a path
// after a folder's URL.
#pragma once

#include <string>

inline std::string UrlPathOf(const std::string& utf8Path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string url;
  for (unsigned char byte : utf8Path) {
    if (byte == '\\' || byte == '/') {
      url += '/';
    } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
               byte == ':' || byte == '.' || byte == '-' || byte == '_') {
      url += static_cast<char>(byte);
    } else {
      url += '%';
      url += kDigits[byte >> 4];
      url += kDigits[byte & 0xF];
    }
  }
  return url;
}

inline std::string FileUrlOf(const std::string& utf8Path) { return "file://localhost/" + UrlPathOf(utf8Path); }
