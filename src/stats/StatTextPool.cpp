#include "stats/StatTextPool.h"

const std::string& StatText::NullText() {
  static const std::string null_text = "NULL";
  return null_text;
}

StatText StatText::Empty() {
  static const std::string empty_text;
  return StatText(&empty_text);
}

const std::string* StatTextPool::InternSlow(std::string_view text) {
  auto found = texts_.find(text);
  if (found == texts_.end()) found = texts_.emplace(text).first;
  return &*found;
}
