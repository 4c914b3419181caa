// Path rules of either style on any system, by the portable rules the
// systems' own give the same answers as: for tests of how a Windows path or
// a Mac's is read, whichever system they run on.
#pragma once

#include <string>
#include <string_view>

#include "platform/system.h"
#include "text/composed_form.h"
#include "text/name_case.h"

class StyledPathRules final : public platform::PathRules {
 public:
  explicit StyledPathRules(platform::PathStyle style) : style_(style) {}
  platform::PathStyle Style() const override { return style_; }
  std::string Join(const std::string& folder, std::string_view name) const override {
    const bool windows = style_ == platform::PathStyle::Windows;
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && !(windows && path.back() == '\\'))) path += windows ? '\\' : '/';
    path.append(name);
    return path;
  }
  bool SameNames(std::string_view a, std::string_view b) const override { return text::SameAsNames(a, b); }
  std::string ComposedForm(std::string_view utf8) const override { return text::ComposedForm(utf8); }

 private:
  platform::PathStyle style_;
};

// Each style's, kept for as long as a test may hold on to it.
inline const StyledPathRules& RulesOf(platform::PathStyle style) {
  static const StyledPathRules windows(platform::PathStyle::Windows), posix(platform::PathStyle::Posix);
  return style == platform::PathStyle::Windows ? windows : posix;
}
