/*
 * Finds where a library says its tracks are and puts empty files there. TrackPathsOf runs expat
 * over the library with three handlers that share one LocationReader, then turns each collected
 * location into a plain path. MakeTrackFiles takes those paths and creates what is missing on
 * drive C. A second run over the same paths makes nothing new and still succeeds.
 */
#include "windows/track_files.h"

#include <windows.h>
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "library/location.h"
#include "text/percent_decode.h"

namespace fs = std::filesystem;

namespace windows_bench {

namespace {

// Collects the text of each <string> that follows <key>Location</key>.
struct LocationReader {
  std::vector<std::string> locations;
  std::string text;
  // The first two hold inside an element; the third bridges the gap from the end of the key to the
  // next start tag.
  bool inKey = false, inLocation = false, afterLocationKey = false;
};

// Any start tag uses up `afterLocationKey`, so only the element right after the key can count. It
// has to be read for `inLocation` before it is cleared.
void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**) {
  auto& reader = *static_cast<LocationReader*>(data);
  reader.text.clear();
  reader.inKey = std::strcmp(name, "key") == 0;
  reader.inLocation = reader.afterLocationKey && std::strcmp(name, "string") == 0;
  reader.afterLocationKey = false;
}

void XMLCALL End(void* data, const XML_Char*) {
  auto& reader = *static_cast<LocationReader*>(data);
  if (reader.inKey) reader.afterLocationKey = reader.text == "Location";
  if (reader.inLocation) reader.locations.push_back(reader.text);
  reader.inKey = reader.inLocation = false;
}

// Expat may hand over one text in several pieces, for instance around an entity such as &amp;, so
// the pieces are appended.
void XMLCALL Text(void* data, const XML_Char* text, int length) {
  auto& reader = *static_cast<LocationReader*>(data);
  if (reader.inKey || reader.inLocation) reader.text.append(text, static_cast<size_t>(length));
}

// UTF-16 never needs more units than UTF-8 has bytes (a two-byte letter takes one, a four-byte
// character two), so the first size is enough and the result is cut to what was written.
std::wstring WideOf(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                      wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

}  // namespace

std::vector<std::string> TrackPathsOf(const fs::path& library) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(_wfopen(library.c_str(), L"rb"), std::fclose);
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!file || !parser) return {};
  LocationReader reader;
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), Start, End);
  XML_SetCharacterDataHandler(parser.get(), Text);
  for (bool last = false; !last;) {
    void* buffer = XML_GetBuffer(parser.get(), 64 * 1024);
    if (!buffer) return {};
    const size_t got = std::fread(buffer, 1, 64 * 1024, file.get());
    // The empty read is still passed on: it tells expat that the document is over, so a file cut
    // short fails here.
    last = got == 0;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return {};
  }
  std::vector<std::string> paths;
  for (const std::string& location : reader.locations) {
    library::NormalisedLocation path = library::NormaliseLocation(location);
    if (path.isUrl) continue;
    text::PercentDecodeInPlace(path.text);
    paths.push_back(std::move(path.text));
  }
  return paths;
}

long long MakeTrackFiles(const std::vector<std::string>& paths) {
  std::unordered_set<std::wstring> folders;
  long long made = 0;
  for (const std::string& utf8 : paths) {
    // Skips anything not on drive C, which also keeps relative and network paths out.
    if (utf8.size() < 3 || (utf8.compare(0, 3, "C:\\") != 0 && utf8.compare(0, 3, "c:\\") != 0)) continue;
    const fs::path path(WideOf(utf8));
    std::error_code error;
    // insert reports true only for a folder not met before, so each is made once. A failure here
    // shows when the file itself cannot be created.
    if (folders.insert(path.parent_path().native()).second) fs::create_directories(path.parent_path(), error);
    // The prefix lifts the usual path length limit. CREATE_NEW leaves an existing file untouched
    // and fails with ERROR_FILE_EXISTS, which also covers a path listed twice.
    HANDLE file = CreateFileW((L"\\\\?\\" + path.native()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      ++made;
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      std::fprintf(stderr, "windows_bench: cannot make %s (error %lu)\n", utf8.c_str(), GetLastError());
      return -1;
    }
  }
  return made;
}

}  // namespace windows_bench
