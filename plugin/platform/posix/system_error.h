// errno as a platform::SystemError.
#pragma once

#include <cerrno>
#include <system_error>

#include "platform/platform.h"

namespace platform::posix {

inline SystemError ErrorOf(int code) { return {code, std::generic_category().message(code)}; }

// The error of the call that just failed.
inline SystemError LastError() { return ErrorOf(errno); }

}  // namespace platform::posix
