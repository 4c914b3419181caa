#include "walker/element_path.h"

namespace walker {

void ElementPath::Push(std::string_view name) {
  if (depth_++ >= kTrackedDepth) return;
  text_.append(name);
  text_.push_back('/');
}

// Drops the last name: cut at the last "/", then just after the one before.
void ElementPath::Pop() {
  if (depth_ == 0) return;
  if (depth_-- > kTrackedDepth) return;
  size_t last = text_.rfind('/');
  text_.resize(last == std::string::npos ? 0 : last);
  size_t previous = text_.rfind('/');
  text_.resize(previous == std::string::npos ? 0 : previous + 1);
}

void ElementPath::Clear() {
  text_.clear();
  depth_ = 0;
}

}  // namespace walker
