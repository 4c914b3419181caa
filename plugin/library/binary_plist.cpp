// The layout: an 8-byte header, the objects, a table of their offsets and a
// 32-byte trailer that says how wide offsets and object references are, how
// many objects there are, which one is the top and where the table starts.
// Each object starts with a marker byte: its type in the high nibble, and in
// the low one its size, or 0xF with the size following as an integer object.
// All integers are big-endian.
#include "library/binary_plist.h"

#include <cstdint>
#include <string>
#include <utility>

#include "library/library_path.h"
#include "text/utf8.h"

namespace library {

namespace {

constexpr std::string_view kHeader = "bplist00";
constexpr size_t kTrailerBytes = 32;

enum ObjectType : unsigned char {
  kInteger = 0x1,
  kData = 0x4,
  kAsciiString = 0x5,
  kUtf16String = 0x6,
  kDict = 0xD,
};

// An object's type and, for the types whose content is a run of bytes after
// the marker (and size), that content; empty for the others, never read here.
struct Object {
  unsigned char type;
  std::string_view content;
};

// `width` (1..8) bytes at `at`, big-endian; the caller has checked the bounds.
uint64_t BigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t index = 0; index < width; ++index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

class BinaryPlist {
 public:
  // Null unless the header and trailer are sound.
  static std::optional<BinaryPlist> Open(std::string_view file);

  std::optional<std::string> TopLevelValue(std::string_view key) const;

 private:
  explicit BinaryPlist(std::string_view file) : file_(file) {}

  std::optional<size_t> OffsetOf(uint64_t reference) const;
  std::optional<Object> ReadObject(uint64_t reference) const;
  std::optional<uint64_t> ReferenceAt(std::string_view references, size_t index) const;
  std::optional<bool> IsKey(uint64_t reference, std::string_view key) const;

  std::string_view file_;
  size_t offsetWidth_ = 0;
  size_t referenceWidth_ = 0;
  uint64_t objectCount_ = 0;
  uint64_t topObject_ = 0;
  size_t offsetTable_ = 0;  // objects lie in [header end, offsetTable_)
};

std::optional<BinaryPlist> BinaryPlist::Open(std::string_view file) {
  if (file.size() < kHeader.size() + kTrailerBytes || file.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  BinaryPlist plist(file);
  const size_t trailer = file.size() - kTrailerBytes;
  plist.offsetWidth_ = static_cast<unsigned char>(file[trailer + 6]);
  plist.referenceWidth_ = static_cast<unsigned char>(file[trailer + 7]);
  plist.objectCount_ = BigEndian(file, trailer + 8, 8);
  plist.topObject_ = BigEndian(file, trailer + 16, 8);
  const uint64_t offsetTable = BigEndian(file, trailer + 24, 8);
  if (plist.offsetWidth_ < 1 || plist.offsetWidth_ > 8 || plist.referenceWidth_ < 1 || plist.referenceWidth_ > 8)
    return std::nullopt;
  if (offsetTable <= kHeader.size() || offsetTable > trailer) return std::nullopt;
  plist.offsetTable_ = static_cast<size_t>(offsetTable);
  // Division, not multiplication: a count near 2^64 must not wrap round.
  if (plist.objectCount_ == 0 || plist.objectCount_ > (trailer - plist.offsetTable_) / plist.offsetWidth_)
    return std::nullopt;
  if (plist.topObject_ >= plist.objectCount_) return std::nullopt;
  return plist;
}

std::optional<size_t> BinaryPlist::OffsetOf(uint64_t reference) const {
  if (reference >= objectCount_) return std::nullopt;
  const uint64_t offset = BigEndian(file_, offsetTable_ + static_cast<size_t>(reference) * offsetWidth_, offsetWidth_);
  if (offset < kHeader.size() || offset >= offsetTable_) return std::nullopt;
  return static_cast<size_t>(offset);
}

// Reads the marker and size of the object `reference` names and returns its
// content, which must end before the offset table. The content's length is
// the size in bytes, in UTF-16 units or in pairs of references, by type.
// No object when the reference, the offset or the size does not fit.
std::optional<Object> BinaryPlist::ReadObject(uint64_t reference) const {
  const std::optional<size_t> offset = OffsetOf(reference);
  if (!offset) return std::nullopt;
  const std::string_view objects = file_.substr(0, offsetTable_);
  size_t at = *offset;
  const auto marker = static_cast<unsigned char>(objects[at++]);
  const unsigned char type = marker >> 4;
  size_t unitBytes = 0;
  switch (type) {
    case kData:
    case kAsciiString: unitBytes = 1; break;
    case kUtf16String: unitBytes = 2; break;
    case kDict: unitBytes = 2 * referenceWidth_; break;
    default: return Object{type, {}};
  }
  uint64_t count = marker & 0xF;
  if (count == 0xF) {
    if (at >= objects.size()) return std::nullopt;
    const auto sizeMarker = static_cast<unsigned char>(objects[at++]);
    if (sizeMarker >> 4 != kInteger || (sizeMarker & 0xF) > 3) return std::nullopt;
    const size_t width = size_t{1} << (sizeMarker & 0xF);
    if (width > objects.size() - at) return std::nullopt;
    count = BigEndian(objects, at, width);
    at += width;
  }
  if (count > (objects.size() - at) / unitBytes) return std::nullopt;
  return Object{type, objects.substr(at, static_cast<size_t>(count) * unitBytes)};
}

std::optional<uint64_t> BinaryPlist::ReferenceAt(std::string_view references, size_t index) const {
  const uint64_t reference = BigEndian(references, index * referenceWidth_, referenceWidth_);
  if (reference >= objectCount_) return std::nullopt;
  return reference;
}

// Whether the object `reference` names is a string equal to `key`; nothing
// when it cannot be read. The lengths are compared first, so that no key
// costs more than `key` does.
std::optional<bool> BinaryPlist::IsKey(uint64_t reference, std::string_view key) const {
  const std::optional<Object> object = ReadObject(reference);
  if (!object) return std::nullopt;
  if (object->type == kAsciiString) return object->content == key;
  if (object->type != kUtf16String) return false;
  // Each UTF-16 unit gives one to three UTF-8 bytes.
  const size_t units = object->content.size() / 2;
  if (units > key.size() || 3 * units < key.size()) return false;
  std::u16string unitsOfKey(units, u'\0');
  for (size_t index = 0; index < units; ++index)
    unitsOfKey[index] = static_cast<char16_t>(BigEndian(object->content, 2 * index, 2));
  return text::Utf8OfUtf16(unitsOfKey) == key;
}

std::string Utf16LeOfAscii(std::string_view ascii) {
  std::string utf16le;
  utf16le.reserve(2 * ascii.size());
  for (char byte : ascii) {
    utf16le += byte;
    utf16le += '\0';
  }
  return utf16le;
}

std::string Utf16LeOfUtf16Be(std::string_view utf16be) {
  std::string utf16le(utf16be);
  for (size_t at = 0; at + 1 < utf16le.size(); at += 2) std::swap(utf16le[at], utf16le[at + 1]);
  return utf16le;
}

std::optional<std::string> BinaryPlist::TopLevelValue(std::string_view key) const {
  const std::optional<Object> top = ReadObject(topObject_);
  if (!top || top->type != kDict) return std::nullopt;
  // The keys' references, then the values' in the same order.
  const size_t entries = top->content.size() / (2 * referenceWidth_);
  const std::string_view keys = top->content.substr(0, entries * referenceWidth_);
  const std::string_view values = top->content.substr(entries * referenceWidth_);
  std::optional<uint64_t> found;
  for (size_t index = 0; index < entries; ++index) {
    const std::optional<uint64_t> keyReference = ReferenceAt(keys, index);
    const std::optional<bool> isKey = keyReference ? IsKey(*keyReference, key) : std::nullopt;
    if (!isKey) return std::nullopt;
    if (!*isKey) continue;
    // A dict never holds a key twice; which of two would be meant is unknown.
    if (found) return std::nullopt;
    found = ReferenceAt(values, index);
    if (!found) return std::nullopt;
  }
  if (!found) return std::nullopt;
  const std::optional<Object> value = ReadObject(*found);
  if (!value) return std::nullopt;
  switch (value->type) {
    case kData: return std::string(value->content);
    case kUtf16String: return Utf16LeOfUtf16Be(value->content);
    case kAsciiString:
      for (char byte : value->content) {
        if (static_cast<unsigned char>(byte) >= 0x80) return std::nullopt;
      }
      return Utf16LeOfAscii(value->content);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> BinaryPlistTopLevelValue(std::string_view file, std::string_view key) {
  const std::optional<BinaryPlist> plist = BinaryPlist::Open(file);
  if (!plist) return std::nullopt;
  return plist->TopLevelValue(key);
}

std::optional<std::string> LibraryPathFromBinaryPlist(std::string_view file) {
  const std::optional<std::string> value = BinaryPlistTopLevelValue(file, "LXML:1:iTunes Library XML Location");
  if (!value) return std::nullopt;
  return PathOfUtf16Le(*value);
}

}  // namespace library
