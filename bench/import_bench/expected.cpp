/*
 * Reads whitespace-separated key and value pairs into a map, then converts the ones a library
 * needs; unknown keys are ignored, and a file that cannot be opened fails for want of a shape.
 */
#include "import_bench/expected.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace import_bench {

bool ReadExpected(const std::string& path, Expected* expected) {
  std::ifstream file(path);
  std::map<std::string, std::string> values;
  // A repeated key keeps its last value.
  for (std::string key, value; file >> key >> value;) values[key] = value;
  const auto count = [&](const char* key, int64_t* target) {
    auto found = values.find(key);
    if (found == values.end()) return false;
    char* end = nullptr;
    *target = std::strtoll(found->second.c_str(), &end, 10);
    return *end == '\0' && *target >= 0;
  };
  // A missing key yields an empty string here, which the final test rejects.
  expected->shape = values["shape"];
  expected->trackIds = values["track_ids"];
  // Optional: when absent, leftOut keeps its default, but a malformed or negative value fails the
  // read.
  if (values.count("left_out") && !count("left_out", &expected->leftOut)) return false;
  return !expected->shape.empty() && !expected->trackIds.empty() && count("bytes", &expected->bytes) &&
         count("tracks", &expected->tracks) && count("playlists", &expected->playlists) &&
         count("entries", &expected->entries) && count("empty_lines", &expected->emptyLines) &&
         count("location_bytes", &expected->locationBytes);
}

}  // namespace import_bench
