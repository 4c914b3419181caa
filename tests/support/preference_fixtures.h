// The preference files plistlib wrote for the readers' tests
// (tests/fixtures/preferences, made by make_fixtures.py).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "temp_folder.h"

// The library path every fixture that records one records.
inline const char kRecordedPath[] = "C:\\Users\\太郎\\ミュージック\\𠮷野家 ライブラリ\\iTunes Library.xml";

inline std::string PreferenceFixture(const char* name) {
  const std::string bytes = ReadWholeFile(std::filesystem::path(MAROVEL_FIXTURES_DIR) / "preferences" / name);
  if (bytes.empty()) ADD_FAILURE() << "no fixture " << name;
  return bytes;
}

// A fixture file and the path a reader must find in it, if any.
struct FileCase {
  const char* file;
  std::optional<std::string> expected;
};

inline void PrintTo(const FileCase& testCase, std::ostream* out) { *out << testCase.file; }
