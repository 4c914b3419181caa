/*
 * Counts calls into system DLLs by rewriting the running program's import table. Install lists the
 * imports that have names, gives each a stub in one block of memory and points its table entry
 * there; from then on a call bumps its counter and jumps on to the real function. names_ and the
 * counters in that block share one index, which Reset and Counted rely on. The block is never
 * freed, because the import table goes on pointing into it.
 */
#include "windows/call_counts.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace windows_bench {

namespace {

// inc dword ptr [count]; jmp dword ptr [target]: 32-bit x86 only.
constexpr size_t kStubBytes = 16;
// Two six-byte instructions fill 12 of the 16 bytes, each with two opcode bytes and a four-byte
// absolute address, at offsets 2 and 8. The casts to 32 bits lose nothing in a 32-bit process.
void WriteStub(unsigned char* stub, uint32_t* count, void** target) {
  stub[0] = 0xFF;
  stub[1] = 0x05;
  const auto countAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(count));
  std::memcpy(stub + 2, &countAddress, 4);
  // A jump, not a call: the stack stays as the caller left it, so the function finds its arguments
  // and returns straight to the caller.
  stub[6] = 0xFF;
  stub[7] = 0x25;
  const auto targetAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target));
  std::memcpy(stub + 8, &targetAddress, 4);
}

bool IsRuntime(const char* dll) {
  return _strnicmp(dll, "msvcrt", 6) == 0 || _strnicmp(dll, "api-ms-win-crt", 14) == 0;
}

struct Import {
  std::string name;
  ULONG_PTR* slot;  // the import table's entry
};

// A module handle is the address the module is loaded at, and the offsets in its headers count
// from there, hence `base +` throughout. A module without an import directory gives an empty list.
std::vector<Import> ImportsOf(HMODULE module) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<Import> imports;
  if (directory.VirtualAddress == 0) return imports;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); dll->Name; ++dll) {
    const char* dllName = reinterpret_cast<const char*>(base + dll->Name);
    // Without OriginalFirstThunk the names are gone: the loader has overwritten the other table
    // with addresses.
    if (IsRuntime(dllName) || dll->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name to report, so it stays uncounted.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      imports.push_back({std::string(dllName) + "!" + reinterpret_cast<const char*>(byName->Name),
                         reinterpret_cast<ULONG_PTR*>(&slots->u1.Function)});
    }
  }
  return imports;
}

}  // namespace

// Call it once: names_ only grows, and a second block of counters would no longer match it.
bool CallCounts::Install() {
  const std::vector<Import> imports = ImportsOf(GetModuleHandleW(nullptr));
  if (imports.empty()) return false;
  // Per import: its stub, its count and the function it goes on to.
  const size_t bytes = imports.size() * (kStubBytes + sizeof(uint32_t) + sizeof(void*));
  auto* memory = static_cast<unsigned char*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  if (!memory) return false;
  unsigned char* stubs = memory;
  // The new memory is zeroed, so counting starts at 0. With 100 imports and 4-byte pointers the
  // stubs take bytes 0 to 1599, the counters start at 1600 and the targets at 2000.
  counts_ = reinterpret_cast<uint32_t*>(memory + imports.size() * kStubBytes);
  void** targets = reinterpret_cast<void**>(counts_ + imports.size());
  for (size_t at = 0; at < imports.size(); ++at) {
    // The target is saved and the stub finished before the entry is switched, since VirtualProtect
    // may itself be one of the imports and is called through its new stub from then on.
    targets[at] = reinterpret_cast<void*>(*imports[at].slot);
    WriteStub(stubs + at * kStubBytes, counts_ + at, targets + at);
    DWORD previous = 0;
    if (!VirtualProtect(imports[at].slot, sizeof(ULONG_PTR), PAGE_READWRITE, &previous)) return false;
    *imports[at].slot = reinterpret_cast<ULONG_PTR>(stubs + at * kStubBytes);
    VirtualProtect(imports[at].slot, sizeof(ULONG_PTR), previous, &previous);
    names_.push_back(imports[at].name);
  }
  FlushInstructionCache(GetCurrentProcess(), stubs, imports.size() * kStubBytes);
  return true;
}

void CallCounts::Reset() {
  // Before Install there are no counters to clear.
  if (counts_) std::fill(counts_, counts_ + names_.size(), 0u);
}

std::vector<CallCounts::Count> CallCounts::Counted() const {
  std::vector<Count> counted;
  for (size_t at = 0; at < names_.size(); ++at) {
    if (counts_[at] > 0) counted.push_back({names_[at], counts_[at]});
  }
  // Stable, so functions with equal counts keep the order of the import table.
  std::stable_sort(counted.begin(), counted.end(), [](const Count& a, const Count& b) { return a.calls > b.calls; });
  return counted;
}

}  // namespace windows_bench
