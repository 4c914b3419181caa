// The library's track files, made where its locations say, for the runs
// where the files are there: under Wine, in the prefix's drive C.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace windows_bench {

// Every track's location as a Windows path (UTF-8), as a playlist line
// holds it before code page 932; empty when the library cannot be read.
std::vector<std::string> TrackPathsOf(const std::filesystem::path& library);

// Makes each of `paths` on drive C that is not there yet an empty file, its
// folders with it; returns how many it made, or -1 when one failed.
long long MakeTrackFiles(const std::vector<std::string>& paths);

}  // namespace windows_bench
