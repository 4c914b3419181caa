// marovel-host.exe: loads the plugin the way a host application does, runs
// one import, and says what it did to the playlist files. The plugin finds
// the library itself: the one iTunes' preferences record, else My Music's.
#include <windows.h>

#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library_contents.h"
#include "library_folder.h"
#include "marovel_version.h"
#include "other_imports.h"
#include "platform/win32/extended_path.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"
#include "playlist_summary.h"
#include "plugin_info.h"
#include "warnings_seen.h"

using marovel::AllMessages;
using marovel::Message;
using marovel::MessageRow;

namespace {

const char kUsage[] =
    "usage: marovel-host [--plugin PATH]\n"
    "       marovel-host --help | --version\n"
    "\n"
    "Loads the plugin and runs one import, as a host application does. The\n"
    "library read is the one iTunes' preferences record, else\n"
    "<My Music>\\iTunes\\iTunes Library.xml or, when that one is older or\n"
    "missing, <My Music>\\iTunes\\iTunes Music Library.xml. Each playlist in\n"
    "it becomes an .m3u file beside it; a file whose playlist did not change\n"
    "is left as it is, and the files of playlists deleted since are removed.\n"
    "The plugin asks Windows for the user's folders.\n"
    "\n"
    "  --plugin PATH    the plugin to load (default: the plugin.dll\n"
    "                   beside this program)\n"
    "  --help           show this text\n"
    "  --version        show the version, and that of the plugin's expat\n"
    "\n"
    "After the import one line says how many playlist files it wrote, left\n"
    "unchanged and removed, and in which folder:\n"
    "  wrote 3 playlists, 997 unchanged, removed 2, in C:\\...\\iTunes\n"
    "The plugin's warnings are message boxes.\n"
    "\n"
    "Exit status: 0 after an import that showed no warning; 1 when it showed\n"
    "one; 2 when the command line is wrong or the plugin cannot be loaded;\n"
    "3 when memory ran out, in the import or in this program; 4 when the\n"
    "file read holds no library.\n";

using platform::win32::ExtendedLengthPath;
using platform::win32::Utf8Of;
using platform::win32::WideOf;

// --- Text for the user --------------------------------------------------------

bool WriteAll(HANDLE handle, const char* bytes, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// UTF-8 text to standard output or error. A console gets it as UTF-16
// through WriteConsoleW, which shows every character whatever the console's
// code page (932 on Japanese Windows, where UTF-8 bytes would be mojibake);
// a file or pipe gets the UTF-8 bytes, each line ended by CR LF.
void Write(DWORD stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideOf(utf8);
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
          written == 0)
        return;
      at += written;
    }
    return;
  }
  std::string bytes;
  bytes.reserve(utf8.size() + utf8.size() / 32);
  for (char c : utf8) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  WriteAll(handle, bytes.data(), bytes.size());
}

void Print(std::string_view utf8) { Write(STD_OUTPUT_HANDLE, utf8); }

int Fail(const std::string& what) {
  Write(STD_ERROR_HANDLE, "marovel-host: " + what + "\n");
  return kHostError;
}

// Said where memory has run out: the UTF-8 bytes as they are, nothing
// allocated for them (a console shows the ASCII of them alike in any code
// page; a folder's other characters may come out garbled there).
void SayOutOfMemory(std::string_view doing, std::string_view folder = {}) {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  for (std::string_view piece :
       {std::string_view("marovel-host: memory ran out "), doing,
        folder.empty() ? std::string_view() : std::string_view(" in "), folder, std::string_view("\r\n")})
    WriteAll(handle, piece.data(), piece.size());
}

// The system's text for an error code.
std::string SystemMessage(DWORD error) {
  const std::string text = platform::win32::ErrorText(error);
  return "error " + std::to_string(error) + (text.empty() ? "" : ": " + text);
}

// --- The command line ---------------------------------------------------------

struct CommandLine {
  std::optional<std::wstring> pluginPath;
  bool help = false;
  bool version = false;
};

// The command line, or nothing once the fault has been named. The options
// are the Linux host's, named alike in the errors; "/?" asks for help too,
// as it does of Windows' own commands.
std::optional<CommandLine> ParseCommandLine(int argc, wchar_t** argv) {
  CommandLine commandLine;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const size_t equals = argument.find(L'=');
    const std::wstring name = argument.substr(0, equals);
    if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
      commandLine.help = true;
    } else if (argument == L"--version") {
      commandLine.version = true;
    } else if (name == L"--help" || name == L"--version") {
      Fail("option '" + Utf8Of(name) + "' doesn't allow an argument");
      return std::nullopt;
    } else if (name == L"--plugin") {
      if (commandLine.pluginPath) {
        Fail("option '--plugin' given twice");
        return std::nullopt;
      }
      if (equals != std::wstring::npos) {
        commandLine.pluginPath = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        commandLine.pluginPath = argv[++i];
      } else {
        Fail("option '--plugin' requires an argument");
        return std::nullopt;
      }
    } else if (argument.size() > 1 && argument[0] == L'-') {
      Fail("unrecognized option '" + Utf8Of(argument) + "'");
      return std::nullopt;
    } else {
      Fail("unexpected argument '" + Utf8Of(argument) + "'");
      return std::nullopt;
    }
  }
  return commandLine;
}

std::wstring PluginBesideExecutable() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0) return L"plugin.dll";
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);  // cut off: try a larger buffer
  }
  return self.substr(0, self.find_last_of(L"\\/") + 1) + L"plugin.dll";
}

// --- The playlist files -------------------------------------------------------

// A name as Windows compares names in a folder: a playlist file replaced
// under a name that differs only in letter case is the same name.
std::wstring FoldedName(std::wstring_view name) {
  std::wstring folded(name.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                                   folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
  return length == static_cast<int>(name.size()) ? folded : std::wstring(name);
}

bool IsPlaylistName(std::wstring_view name) {
  constexpr std::wstring_view kExtension = L".M3U";
  return name.size() > kExtension.size() && FoldedName(name.substr(name.size() - kExtension.size())) == kExtension;
}

// What tells one playlist file from another of the same name: an import
// that replaces a file moves a new one there, of another file ID and time.
struct FileIdentity {
  LONGLONG fileId;
  LONGLONG size;
  LONGLONG lastWrite;

  bool operator==(const FileIdentity& other) const {
    return fileId == other.fileId && size == other.size && lastWrite == other.lastWrite;
  }
};

using PlaylistFiles = std::map<std::wstring, FileIdentity>;

// The playlist files in `folder`, as they are now: one listing of the folder
// through its handle gives each file's ID with its size and time, so no file
// is opened. Only files: no folder, nor a link to anything.
PlaylistFiles PlaylistFilesIn(const std::string& folder) {
  PlaylistFiles files;
  const HANDLE directory = CreateFileW(ExtendedLengthPath(WideOf(folder)).c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return files;
  std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));  // the entries are 8-byte aligned
  const DWORD bufferBytes = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  while (GetFileInformationByHandleEx(directory, FileIdBothDirectoryInfo, buffer.data(), bufferBytes)) {
    const char* entry = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(entry);
      const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (!(info->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && IsPlaylistName(name))
        files.emplace(FoldedName(name),
                      FileIdentity{info->FileId.QuadPart, info->EndOfFile.QuadPart, info->LastWriteTime.QuadPart});
      if (info->NextEntryOffset == 0) break;
      entry += info->NextEntryOffset;
    }
  }
  CloseHandle(directory);
  return files;
}

// --- The warnings -------------------------------------------------------------

// The plugin shows its warnings as message boxes. The host sees each one
// asked for by pointing the plugin's import of user32's MessageBoxW (its
// import table, as the PE format lays it out) at WatchedMessageBox, which
// notes the text and shows the box as ever. A hook has no context of its
// own: what it sees is kept here, for the one import of this process.
struct MessageBoxWatch {
  decltype(&MessageBoxW) shown = nullptr;  // what the plugin's import pointed at
  // Each message's text in UTF-16, made before the import: the hook
  // compares without allocating, where memory may just have run out.
  std::vector<std::pair<Message, std::wstring>> texts;
  WarningsSeen seen;
};
MessageBoxWatch watch;

int WINAPI WatchedMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::optional<Message> message;
  for (const auto& [number, wide] : watch.texts) {
    if (text && wide == text) message = number;
  }
  watch.seen.Note(message);
  return watch.shown(owner, text, caption, type);
}

// The slot of `module`'s import table through which it calls `function` of
// `dll`, by name; null where it imports no such function.
ULONG_PTR* ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* const base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
    return nullptr;
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
       ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0 || !entry->OriginalFirstThunk) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
    }
  }
  return nullptr;
}

bool PointSlotAt(ULONG_PTR* slot, ULONG_PTR target) {
  DWORD protection = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
  *slot = target;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return true;
}

// Watches the plugin's message boxes; false when they cannot be seen.
bool WatchMessageBoxes(HMODULE plugin) {
  for (const MessageRow& row : AllMessages()) watch.texts.emplace_back(row.message, WideOf(row.text));
  ULONG_PTR* const slot = ImportSlot(plugin, "user32.dll", "MessageBoxW");
  if (!slot) return false;
  watch.shown = reinterpret_cast<decltype(&MessageBoxW)>(*slot);
  return PointSlotAt(slot, reinterpret_cast<ULONG_PTR>(&WatchedMessageBox));
}

// Runs the plugin's import hook once and says what the import did; returns
// the exit status.
int ImportOnce(PluginInfo& info, HMODULE plugin) {
  // The owner of the plugin's message boxes: this console's window, if it
  // has one (null otherwise, which makes them owner-less).
  info.hostWindow = GetConsoleWindow();
  const LibrarySearch search = SearchForLibrary(info.hostWindow);
  const std::optional<std::string> folder = search.library ? std::optional(search.library->folder) : std::nullopt;
  bool ranOutOfMemory = false;
  std::optional<PlaylistFiles> before;
  {
    std::optional<OtherImportsAwaited> others;
    if (folder) others.emplace(*folder);
    before = PlaylistListing(folder, PlaylistFilesIn, SayOutOfMemory, "listing the playlist files before the import",
                             ranOutOfMemory);
  }
  if (!WatchMessageBoxes(plugin)) Fail("the plugin's warnings cannot be seen: it imports no MessageBoxW");
  info.importHook();
  FreeLibrary(plugin);
  const std::optional<PlaylistFiles> after = PlaylistListing(
      folder, PlaylistFilesIn, SayOutOfMemory, "listing the playlist files after the import", ranOutOfMemory);
  if (before && after) Print(PlaylistSummary(*before, *after, folder));
  const bool holdsNoLibrary = !watch.seen.Any() && search.library && !search.library->refused &&
                              ContentsOf(search.library->path) == LibraryContents::NoLibrary;
  if (holdsNoLibrary) Fail("'" + search.library->path + "' holds no library: neither tracks nor playlists");
  return ExitStatusOf(watch.seen, ranOutOfMemory, holdsNoLibrary);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::optional<CommandLine> commandLine = ParseCommandLine(argc, argv);
  if (!commandLine) {
    Write(STD_ERROR_HANDLE, "Try 'marovel-host --help' for more information.\n");
    return kHostError;
  }
  if (commandLine->help) {
    Print(kUsage);
    return 0;
  }
  if (commandLine->version) {
    // Then the expat built into this build's plugin: the plugin's interface has no way to say it.
    Print("marovel-host (Marovel) " MAROVEL_VERSION "\nexpat " MAROVEL_EXPAT_VERSION "\n");
    return 0;
  }
  const std::wstring pluginPath = commandLine->pluginPath ? *commandLine->pluginPath : PluginBesideExecutable();

  // A plugin that cannot be loaded is reported here, not in a system dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE plugin = LoadLibraryW(pluginPath.c_str());
  if (!plugin) return Fail("cannot load plugin: " + Utf8Of(pluginPath) + " (" + SystemMessage(GetLastError()) + ")");
  auto getPluginInfo = reinterpret_cast<GetPluginInfoFunction>(
      reinterpret_cast<void*>(GetProcAddress(plugin, "GetPluginInfo")));
  if (!getPluginInfo) return Fail("plugin has no GetPluginInfo export: " + Utf8Of(pluginPath));
  PluginInfo* info = getPluginInfo();
  if (!info || info->interfaceVersion != 0)
    return Fail("plugin speaks another interface version: " + Utf8Of(pluginPath));

  // Nothing the host throws ends it unsaid: memory running out is what it
  // may meet.
  try {
    return ImportOnce(*info, plugin);
  } catch (const std::bad_alloc&) {
    SayOutOfMemory("in the host");
    return kOutOfMemory;
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }
}
