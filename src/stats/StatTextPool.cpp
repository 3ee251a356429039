#include "stats/StatTextPool.h"

const std::string* StatTextPool::InternSlow(std::string_view text) {
  auto found = texts_.find(text);
  if (found == texts_.end()) found = texts_.emplace(text).first;
  return &*found;
}

StatText StatTextPool::InternAtSlow(int space, int32_t id, std::string_view text) {
  if (space < 0 || space >= ID_SPACES || id < 0 || id >= ID_LIMIT) return Intern(text);
  std::vector<const std::string*>& slots = by_id_[space];
  if (static_cast<size_t>(id) >= slots.size()) slots.resize(static_cast<size_t>(id) + 1, nullptr);
  const std::string* copy = InternSlow(text);
  slots[static_cast<size_t>(id)] = copy;
  return StatText(copy);
}
