// The system's path rules, over its calls. A file of its own, apart from
// ThisSystem: a program that only searches (the hosts) links in none of the
// parts it never asks.
#include "platform/system.h"

namespace platform {

namespace {

class OsPathRules final : public PathRules {
 public:
  PathStyle Style() const override { return SystemPathStyle(); }
  std::string Join(const std::string& folder, std::string_view name) const override { return JoinPath(folder, name); }
  bool SameNames(std::string_view a, std::string_view b) const override { return platform::SameNames(a, b); }
  std::string ComposedForm(std::string_view utf8) const override { return platform::ComposedForm(utf8); }
};

}  // namespace

const PathRules& SystemPathRules() {
  static const OsPathRules rules;
  return rules;
}

}  // namespace platform
