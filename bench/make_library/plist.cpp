/*
 * Turns keys and values into property list text appended to a string, and writes that string to
 * the file in large pieces. The value functions build on Key, which leaves the line open for what
 * follows. The random forms (data blocks, persistent IDs, dates) take their draws in a fixed
 * order, so equal seeds give equal text.
 */
#include "make_library/plist.h"

#include <cinttypes>

namespace make_library {

namespace {

// Text as iTunes writes it inside <string>: "&", "<" and ">" as character
// references.
void AppendXmlText(std::string& out, std::string_view text) {
  // Works byte by byte, which leaves UTF-8 intact: no byte of a multi-byte character equals one of
  // these three.
  for (char c : text) {
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      default: out += c;
    }
  }
}

}  // namespace

bool Writer::Drain(bool force) {
  // Below 4 MiB an unforced call keeps gathering and reports success, so the last piece needs
  // `force`.
  if (!force && buffer_.size() < (4u << 20)) return true;
  bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  // The buffer is counted and emptied even after a short write, so a false result is final and
  // can't be retried.
  written_ += buffer_.size();
  buffer_.clear();
  return ok;
}

void Key(std::string& out, const char* indent, const char* key) {
  out += indent;
  out += "<key>";
  out += key;
  out += "</key>";
}
void Integer(std::string& out, const char* indent, const char* key, long long value) {
  Key(out, indent, key);
  out += "<integer>" + std::to_string(value) + "</integer>\n";
}
void String(std::string& out, const char* indent, const char* key, std::string_view value) {
  Key(out, indent, key);
  out += "<string>";
  AppendXmlText(out, value);
  out += "</string>\n";
}
void Date(std::string& out, const char* indent, const char* key, const std::string& value) {
  Key(out, indent, key);
  out += "<date>" + value + "</date>\n";
}
void Boolean(std::string& out, const char* indent, const char* key, bool value) {
  Key(out, indent, key);
  out += value ? "<true/>\n" : "<false/>\n";
}

void AppendDataBlock(std::string& out, Random& random, int bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (int at = 0; at < bytes; at += 3) {
    const uint32_t group = static_cast<uint32_t>(random.Next() & 0xFFFFFF);
    const int present = bytes - at >= 3 ? 3 : bytes - at;
    for (int i = 0; i < 4; ++i) {
      // A group of n bytes gives n + 1 characters, and "=" fills the rest. 160 bytes make 53 full
      // groups and one of a single byte, which ends in "==": 216 characters, in lines of 60, 60,
      // 60 and 36.
      encoded += i <= present ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  out += "\t\t\t<data>\n";
  for (size_t at = 0; at < encoded.size(); at += 60) {
    out += "\t\t\t";
    out.append(encoded, at, 60);
    out += '\n';
  }
  out += "\t\t\t</data>\n";
}

std::string PersistentId(Random& random) {
  // 16 digits, zero-padded, and the terminating null.
  char id[17];
  std::snprintf(id, sizeof id, "%016" PRIX64, random.Next());
  return id;
}

std::string DateOf(Random& random, int firstYear, int lastYear) {
  // Drawn one by one, last field first: as arguments of one call their order
  // would be the compiler's choice, and the bytes with it.
  const int second = random.Between(0, 59);
  const int minute = random.Between(0, 59);
  const int hour = random.Between(0, 23);
  // Stops at 28 so that the day exists in every month.
  const int day = random.Between(1, 28);
  const int month = random.Between(1, 12);
  const int year = random.Between(firstYear, lastYear);
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
  return date;
}

}  // namespace make_library
