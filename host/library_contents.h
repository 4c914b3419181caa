// Whether the file an import read holds a library at all. A well-formed
// document that is none (an HTML page, a plist of an empty dictionary)
// gives no warning: the import wrote nothing because there was nothing, and
// the host says so. It reads the file as the plugin does (the input
// recovery, the parser on expat), only as far as the first "Tracks" or
// "Playlists" key of the plist's dictionary, which iTunes writes near the
// start.
#pragma once

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "import.h"
#include "platform/platform.h"
#include "xml/input_recovery.h"
#include "xml/xml_parser.h"

enum class LibraryContents { Library, NoLibrary, Unknown };

namespace library_contents {

// Follows plist/dict/key and reads those keys' text.
struct KeyScan {
  static constexpr const char* kPath[] = {"plist", "dict", "key"};
  size_t depth = 0;     // elements open
  size_t followed = 0;  // of them, from the outermost, those on kPath
  bool libraryKeyMet = false;

  bool InLibraryKey() const { return followed == std::size(kPath) && depth == followed; }

  static int OnStart(void* context, const char* name) {
    auto& scan = *static_cast<KeyScan*>(context);
    if (scan.followed == scan.depth && scan.depth < std::size(kPath) && std::strcmp(name, kPath[scan.depth]) == 0)
      ++scan.followed;
    ++scan.depth;
    return 0;
  }
  static int OnEnd(void* context) {
    auto& scan = *static_cast<KeyScan*>(context);
    if (scan.followed == scan.depth) --scan.followed;
    --scan.depth;
    return 0;
  }
  static int OnText(void* context, const char* text, size_t length) {
    auto& scan = *static_cast<KeyScan*>(context);
    if (!scan.InLibraryKey()) return 0;
    const std::string_view key(text, length);
    scan.libraryKeyMet = key == "Tracks" || key == "Playlists";
    return scan.libraryKeyMet ? 1 : 0;  // found: the rest need not be read
  }
};

}  // namespace library_contents

// Unknown when the file cannot be read or parsed to its end: the import has
// said so (messages 3, 4) or the file changed since.
inline LibraryContents ContentsOf(const std::string& path) {
  platform::InputFile file;
  if (!file.Open(path)) return LibraryContents::Unknown;
  xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return LibraryContents::Unknown;
  library_contents::KeyScan scan;
  parser->startElement = library_contents::KeyScan::OnStart;
  parser->endElement = library_contents::KeyScan::OnEnd;
  parser->characters = library_contents::KeyScan::OnText;
  parser->context = &scan;
  xml::InputRecovery recovered(marovel::ReadLibraryInput, &file);
  const bool parsed = xml::Parse(parser.get(), xml::InputRecovery::Read, &recovered);
  if (scan.libraryKeyMet) return LibraryContents::Library;
  return parsed ? LibraryContents::NoLibrary : LibraryContents::Unknown;
}
