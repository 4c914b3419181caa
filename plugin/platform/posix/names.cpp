// Comparing and composing names, on Linux and other POSIX systems: by the
// portable rules, which give the answers Windows' own functions give.
#include "platform/platform.h"
#include "text/composed_form.h"
#include "text/name_case.h"

namespace platform {

bool SameNames(std::string_view a, std::string_view b) { return text::SameAsNames(a, b); }

std::string ComposedForm(std::string_view utf8) { return text::ComposedForm(utf8); }

}  // namespace platform
