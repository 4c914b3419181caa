/*
 * Builds the table on the first call and shares it afterwards.
 */
#include "platform/platform.h"

namespace platform {

const text::Cp932Table& SystemCp932Table() {
  static const std::unique_ptr<text::Cp932Table> table = text::BuildCp932Table(SystemCp932OfUnit);
  return *table;
}

}  // namespace platform
