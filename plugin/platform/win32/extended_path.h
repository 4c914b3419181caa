// How the Windows side names files to the system.
#pragma once

#include <string>

namespace platform::win32 {

// `path` made absolute (GetFullPathNameW: "/" becomes "\", "." and ".."
// resolved) in its "\\?\" form, "\\?\UNC\server\share\..." for a network
// path, so that no call is held to MAX_PATH and the system changes nothing
// more in it. Every file is opened, moved and removed through this form. A
// path already in it, or a device's "\\.\" path, is left as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);

// `name` in `folder`, in the form ExtendedLengthPath gives. The name goes
// after the folder as it is: it holds no separator, and none of its dots or
// spaces may be dropped on the way.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);

bool StartsWith(const std::wstring& text, std::wstring_view prefix);

}  // namespace platform::win32
