// The one conversion the portable unit tests ask of iconv, CP932 to UTF-16LE,
// on Windows' own decoder (mingw-w64 has no iconv). Converts all of the input
// or fails, as glibc does for the single codes the tests hand it.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

using iconv_t = void*;

inline iconv_t iconv_open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-16LE") == 0 && std::strcmp(from, "CP932") == 0) return reinterpret_cast<iconv_t>(1);
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

inline int iconv_close(iconv_t) { return 0; }

inline size_t iconv(iconv_t, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  if (!in || !*in || !inLeft) return 0;  // back to the initial state: there is none
  if (*inLeft == 0) return 0;
  wchar_t units[64];
  const int count = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, *in, static_cast<int>(*inLeft), units, 64);
  if (count <= 0) {
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  const size_t bytes = static_cast<size_t>(count) * 2;
  if (bytes > *outLeft) {
    errno = E2BIG;
    return static_cast<size_t>(-1);
  }
  for (int i = 0; i < count; ++i) {
    (*out)[2 * i] = static_cast<char>(units[i] & 0xFF);
    (*out)[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  *in += *inLeft;
  *inLeft = 0;
  *out += bytes;
  *outLeft -= bytes;
  return 0;
}
