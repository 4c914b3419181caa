// The names of the open elements, outermost first, each followed by "/".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace walker {

class ElementPath {
 public:
  // Deeper than this no dispatch row can match, so deeper names are only
  // counted: a document nested a million deep costs no memory here.
  static constexpr size_t kTrackedDepth = 8;

  void Push(std::string_view name);
  void Pop();
  void Clear();

  // The path of the tracked names, e.g. "plist/dict/dict/dict/string/".
  std::string_view Text() const { return text_; }
  size_t Depth() const { return depth_; }

 private:
  std::string text_;
  size_t depth_ = 0;
};

}  // namespace walker
