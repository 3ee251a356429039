/*
 * Keeps the chain's members sorted by sequence number beside an index from product and fab to
 * member. GetNextEntry finds a member through the index, then steps to its neighbour in the sorted
 * list.
 */
#include "model/ProductChain.h"

#include <algorithm>
#include <utility>

#include "model/Fab.h"
#include "model/IdCounter.h"
#include "model/Product.h"

namespace {
IdCounter productChainIds;
}

ProductChain::ProductChain(std::string name) : name_(std::move(name)), id_(NextId()) {}

ProductChain::~ProductChain() = default;

ProductChainEntry* ProductChain::AddEntry(Product* product, Fab* fab, int sequence,
                                          int64_t delay) {
  entries_.push_back(std::make_unique<ProductChainEntry>(product, sequence, delay, fab));
  // Taken before the sort, which moves the owning pointers but not the entries, so this address
  // stays valid.
  ProductChainEntry* entry = entries_.back().get();
  // Stable, so that members with equal numbers keep the order of the rows.
  std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
    return a->GetSequence() < b->GetSequence();
  });
  // Overwrites an earlier member of the same pair in the index only.
  entry_index_[product][fab] = entry;
  return entry;
}

ProductChainEntry* ProductChain::GetNextEntry(Product* product, Fab* fab) const {
  auto by_product = entry_index_.find(product);
  if (by_product == entry_index_.end()) return nullptr;
  auto by_fab = by_product->second.find(fab);
  if (by_fab == by_product->second.end()) return nullptr;
  // The index holds no position, since a later AddEntry may shift members; the place is searched
  // for each time.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& entry) { return entry.get() == by_fab->second; });
  if (it == entries_.end() || ++it == entries_.end()) return nullptr;
  return it->get();
}

std::vector<ProductChainEntry*> ProductChain::GetEntries() const {
  std::vector<ProductChainEntry*> entries;
  entries.reserve(entries_.size());
  for (const auto& entry : entries_) entries.push_back(entry.get());
  return entries;
}

int ProductChain::NextId() { return productChainIds.Next(); }
