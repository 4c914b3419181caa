// mingw-w64's C runtime has no mkdtemp, which tests/support/temp_folder.cpp
// uses; this one, included ahead of that file, stands in for it. The X's at
// the end of `pattern` become letters until a new folder can be made.
#pragma once

#include <direct.h>
#include <errno.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

inline char* mkdtemp(char* pattern) {
  const size_t length = strlen(pattern);
  size_t xs = 0;
  while (xs < length && pattern[length - 1 - xs] == 'X') ++xs;
  if (xs < 6) {
    errno = EINVAL;
    return NULL;
  }
  static unsigned counter = 0;
  unsigned seed = static_cast<unsigned>(_getpid()) * 2654435761u ^ static_cast<unsigned>(time(NULL));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned value = seed + 7919u * ++counter;
    for (size_t i = length - xs; i < length; ++i) {
      pattern[i] = static_cast<char>('a' + value % 26);
      value = value / 26 + 0x9E3779B9u * (static_cast<unsigned>(i) + 1);
    }
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return NULL;
  }
  errno = EEXIST;
  return NULL;
}
