#include "library/xml_preferences.h"

#include <algorithm>
#include <cstring>

#include "library/base64.h"
#include "library/library_path.h"
#include "xml/memory_source.h"
#include "xml/xml_parser.h"

namespace library {

namespace {

// The open elements on the way to the value, each a child of the one before:
// plist, its first element (the top-level dict), the dict after the key
// "User Preferences", the data after the location key.
enum Level : size_t { kNone, kPlist, kTopDict, kUserPreferences, kValue };

// A path takes at most 32,767 UTF-16 units: well under this in base64.
constexpr size_t kMaxValueText = size_t{1} << 20;

// Follows the children of one dict on the way: whether the element starting
// now comes right after the wanted key.
class DictCursor {
 public:
  explicit DictCursor(std::string_view wantedKey) : wantedKey_(wantedKey) {}

  void Reset() { *this = DictCursor(wantedKey_); }

  // A child starts; true when it is the one right after the wanted key.
  bool StartChild(std::string_view name) {
    const bool followsWantedKey = afterWantedKey_;
    afterWantedKey_ = false;
    inKey_ = name == "key";
    keyText_.clear();
    keyBroken_ = false;
    return followsWantedKey && !inKey_;
  }
  void EndChild() {
    afterWantedKey_ = inKey_ && !keyBroken_ && keyText_ == wantedKey_;
    inKey_ = false;
  }
  // Text or an element inside the child; only a key's own text counts.
  void ChildText(std::string_view text) {
    if (!inKey_ || keyBroken_) return;
    if (text.size() > wantedKey_.size() - keyText_.size())
      keyBroken_ = true;
    else
      keyText_.append(text);
  }
  void ChildElement() { keyBroken_ = true; }

 private:
  std::string_view wantedKey_;
  bool inKey_ = false;
  bool keyBroken_ = false;  // text past the wanted key's length, or an element
  bool afterWantedKey_ = false;
  std::string keyText_;
};

// All the state of one read, so that the parser's handlers need nothing but
// a pointer to it.
class PreferencesReader {
 public:
  static int OnStart(void* context, const char* name) { return static_cast<PreferencesReader*>(context)->Start(name); }
  static int OnEnd(void* context) { return static_cast<PreferencesReader*>(context)->End(); }
  static int OnText(void* context, const char* text, size_t length) {
    return static_cast<PreferencesReader*>(context)->Text({text, length});
  }

  // The value's text, if the document held it once, whole.
  std::optional<std::string_view> ValueText() const {
    if (valuesFound_ != 1 || valueBroken_) return std::nullopt;
    return std::string_view(valueText_);
  }

 private:
  DictCursor* CursorOf(size_t level) {
    if (level == kTopDict) return &topDict_;
    if (level == kUserPreferences) return &userPreferences_;
    return nullptr;
  }

  int Start(std::string_view name) {
    ++depth_;
    DictCursor* cursor = CursorOf(onTrack_);
    if (depth_ > onTrack_ + 1) {  // deeper than a child of the element on the way
      if (cursor) cursor->ChildElement();
      if (onTrack_ == kValue) valueBroken_ = true;
      return 0;
    }
    switch (onTrack_) {
      case kNone:
        if (name == "plist") onTrack_ = kPlist;
        break;
      case kPlist:
        if (!plistChildSeen_ && name == "dict") onTrack_ = kTopDict;
        plistChildSeen_ = true;
        break;
      case kTopDict:
        if (cursor->StartChild(name) && name == "dict") {
          onTrack_ = kUserPreferences;
          userPreferences_.Reset();
        }
        break;
      case kUserPreferences:
        if (cursor->StartChild(name) && name == "data") {
          onTrack_ = kValue;
          ++valuesFound_;
          valueText_.clear();
        }
        break;
      case kValue:
        valueBroken_ = true;  // data holds text only
        break;
    }
    return 0;
  }

  int End() {
    if (depth_ == onTrack_) {
      onTrack_ = static_cast<Level>(onTrack_ - 1);
    } else if (depth_ == onTrack_ + 1) {
      if (DictCursor* cursor = CursorOf(onTrack_)) cursor->EndChild();
    }
    --depth_;
    return 0;
  }

  int Text(std::string_view text) {
    if (onTrack_ == kValue && depth_ == kValue) {
      if (text.size() > kMaxValueText - valueText_.size())
        valueBroken_ = true;
      else
        valueText_.append(text);
    } else if (depth_ == onTrack_ + 1) {
      if (DictCursor* cursor = CursorOf(onTrack_)) cursor->ChildText(text);
    }
    return 0;
  }

  size_t depth_ = 0;  // open elements
  Level onTrack_ = kNone;
  bool plistChildSeen_ = false;
  DictCursor topDict_{"User Preferences"};
  DictCursor userPreferences_{"iTunes Library XML Location:1"};
  size_t valuesFound_ = 0;
  bool valueBroken_ = false;
  std::string valueText_;
};

}  // namespace

std::optional<std::string> LibraryPathFromXmlPreferences(std::string_view file) {
  const xml::ParserHandle parser = xml::CreateParser();
  if (!parser) return std::nullopt;
  PreferencesReader reader;
  parser->context = &reader;
  parser->startElement = PreferencesReader::OnStart;
  parser->endElement = PreferencesReader::OnEnd;
  parser->characters = PreferencesReader::OnText;
  xml::MemorySource source{file};
  if (!xml::Parse(parser.get(), xml::MemorySource::Read, &source)) return std::nullopt;
  const std::optional<std::string_view> valueText = reader.ValueText();
  if (!valueText) return std::nullopt;
  const std::optional<std::string> bytes = DecodeBase64(*valueText);
  if (!bytes) return std::nullopt;
  return PathOfUtf16Le(*bytes);
}

}  // namespace library
