// Track locations as iTunes writes them: names made file names, and paths
// made file URLs.
#pragma once

#include <string>
#include <string_view>

namespace make_library {

// A name as iTunes makes it a file or folder name: characters Windows
// forbids become "_".
std::string PathComponent(std::string_view name);

// Percent-escapes what a file URL cannot hold as is: UTF-8 bytes, spaces and
// a few ASCII characters. "&", "'", "(", ")" and "," stay, as iTunes keeps them.
void AppendUrlPath(std::string& out, std::string_view path);

}  // namespace make_library
