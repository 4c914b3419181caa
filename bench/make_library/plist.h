// The property list as iTunes writes it: the output gathered and written in
// large pieces, keys and values on their lines, and the forms of its values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "make_library/random.h"

namespace make_library {

class Writer {
 public:
  explicit Writer(FILE* file) : file_(file) {}
  std::string& Buffer() { return buffer_; }
  // Writes what has gathered once it is large; `force` writes it all.
  bool Drain(bool force = false);
  int64_t Written() const { return static_cast<int64_t>(written_); }

 private:
  FILE* file_;
  std::string buffer_;
  size_t written_ = 0;
};

// "<key>KEY</key>" after `indent`, without the line's end; the value follows.
void Key(std::string& out, const char* indent, const char* key);
// A key and its value on one line.
void Integer(std::string& out, const char* indent, const char* key, long long value);
void String(std::string& out, const char* indent, const char* key, std::string_view value);
void Date(std::string& out, const char* indent, const char* key, const std::string& value);
void Boolean(std::string& out, const char* indent, const char* key, bool value);
// Base64 of `bytes` random bytes in lines of 60 characters, as <data> holds it.
void AppendDataBlock(std::string& out, Random& random, int bytes);

// 16 hexadecimal digits.
std::string PersistentId(Random& random);
// A moment of the years given, as <date> holds it.
std::string DateOf(Random& random, int firstYear, int lastYear);

}  // namespace make_library
