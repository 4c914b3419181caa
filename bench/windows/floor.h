// The floor: expat alone over the library, outside our XML layer, with
// nothing to do, built by the same compiler with the same flags as the
// plugin's own copy of it.
#pragma once

#include <string>

namespace windows_bench {

// Empty start, end and character handlers; the file read with ReadFile in
// the 64 KiB pieces our parser reads into XML_GetBuffer. True when the
// document parsed.
bool ParseWithExpatAlone(const std::wstring& path);

// Our own parse as an import parses: the file through platform::InputFile
// and the input recovery into our XML layer, with handlers that do nothing.
bool ParseWithOurParser(const std::wstring& path);

}  // namespace windows_bench
