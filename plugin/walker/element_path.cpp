#include "walker/element_path.h"

namespace walker {

void ElementPath::Push(std::string_view name) {
  if (depth_++ >= kTrackedDepth) return;
  text_.append(name);
  text_.push_back('/');
}

// Drops the last name: the text ends in "/", so cut just after the "/"
// before that one. Runs at every end tag, hence the plain loop.
void ElementPath::Pop() {
  if (depth_ == 0) return;
  if (depth_-- > kTrackedDepth || text_.empty()) return;
  size_t end = text_.size() - 1;
  while (end > 0 && text_[end - 1] != '/') --end;
  text_.erase(end);
}

void ElementPath::Clear() {
  text_.clear();
  depth_ = 0;
}

}  // namespace walker
