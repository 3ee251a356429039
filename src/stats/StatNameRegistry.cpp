#include "stats/StatNameRegistry.h"

void StatNameRegistry::Set(int32_t kind, int32_t id, const std::string& name) {
  if (!IsDense(kind, id)) {
    sparse_[{kind, id}] = name;
    return;
  }
  std::vector<std::string>& names = dense_[static_cast<size_t>(kind)];
  if (static_cast<size_t>(id) >= names.size()) names.resize(static_cast<size_t>(id) + 1);
  names[static_cast<size_t>(id)] = name;
}

void StatNameRegistry::Clear() {
  for (std::vector<std::string>& names : dense_) std::vector<std::string>().swap(names);
  sparse_.clear();
}

const std::string& StatNameRegistry::None() {
  static const std::string kNone;
  return kNone;
}

const std::string& StatNameRegistry::GetSparse(int32_t kind, int32_t id) const {
  const auto found = sparse_.find({kind, id});
  return found == sparse_.end() ? None() : found->second;
}
