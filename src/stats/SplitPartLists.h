#pragma once
// The parts split off from lots that a collector keeps until they merge
// back or leave: per lot id, the parts in the order they were split off.
// The last one split off is the first taken back.
#include <cstdint>
#include <map>
#include <vector>

// The last part split off from the lot, taken out of its list (the lot's
// entry goes with its last part); null when the lot has none.
template <class Part>
Part* TakeLastSplitPart(std::map<int32_t, std::vector<Part*>>& parts, int32_t lotId) {
  const auto list = parts.find(lotId);
  if (list == parts.end()) return nullptr;
  Part* part = list->second.back();
  list->second.pop_back();
  if (list->second.empty()) parts.erase(list);
  return part;
}
