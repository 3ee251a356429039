/*
 * Merges one lot table into another and counts rows, both by walking ForEachKey so that no key is
 * named here.
 */
#include "factory/QueueLot.h"

#include <algorithm>

void QueueLot::Append(const QueueLot& rows) {
  ForEachKey([&](const char*, auto member) {
    auto& to = this->*member;
    const auto& from = rows.*member;
    to.insert(to.end(), from.begin(), from.end());
  });
}

size_t QueueLot::CountRows() const {
  size_t rows = 0;
  ForEachKey([&](const char*, auto member) { rows = std::max(rows, (this->*member).size()); });
  return rows;
}
