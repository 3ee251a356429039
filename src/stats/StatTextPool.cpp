/*
 * Serves the lookups the header's caches miss: a text's single copy is found by its characters or
 * added, then remembered by id where one is given.
 */
#include "stats/StatTextPool.h"

#include <new>

const PooledText* StatTextPool::InternSlow(std::string_view text) {
  const auto found = by_text_.find(text);
  if (found != by_text_.end()) return found->second;
  const size_t slot = copy_count_ % BLOCK_TEXTS;
  // With 2048 copies held, slot is 0 again and a second block opens.
  if (slot == 0) blocks_.push_back(std::make_unique<Block>());
  void* const place = blocks_.back()->bytes + slot * sizeof(PooledText);
  const PooledText* copy = new (place) PooledText(strings_.emplace_back(text));
  ++copy_count_;
  // The key views the pool's own string, as the caller's text may be gone later.
  by_text_.emplace(std::string_view(*copy->text), copy);
  return copy;
}

StatText StatTextPool::InternAtSlow(int space, int32_t id, std::string_view text) {
  if (space < 0 || space >= ID_SPACES || id < 0 || id >= ID_LIMIT) return Intern(text);
  std::vector<const PooledText*>& slots = by_id_[space];
  if (static_cast<size_t>(id) >= slots.size()) slots.resize(static_cast<size_t>(id) + 1, nullptr);
  const PooledText* copy = InternSlow(text);
  // Overwrites the copy of a name since replaced under this id.
  slots[static_cast<size_t>(id)] = copy;
  return StatText(copy);
}
