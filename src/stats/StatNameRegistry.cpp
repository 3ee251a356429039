#include "stats/StatNameRegistry.h"

void StatNameRegistry::Set(int32_t kind, int32_t id, const std::string& name) {
  if (!IsDense(kind, id)) {
    sparse_[{kind, id}] = name;
    return;
  }
  std::vector<std::string>& names = dense_[static_cast<size_t>(kind)];
  if (static_cast<size_t>(id) >= names.size()) names.resize(static_cast<size_t>(id) + 1);
  names[static_cast<size_t>(id)] = name;
  std::vector<StatText>& texts = dense_texts_[static_cast<size_t>(kind)];
  if (static_cast<size_t>(id) < texts.size()) texts[static_cast<size_t>(id)] = StatText();
}

void StatNameRegistry::Clear() {
  for (std::vector<std::string>& names : dense_) std::vector<std::string>().swap(names);
  for (std::vector<StatText>& texts : dense_texts_) std::vector<StatText>().swap(texts);
  sparse_.clear();
}

StatText StatNameRegistry::GetTextSlow(int32_t kind, int32_t id) {
  const StatText text = texts_.Intern(Get(kind, id));
  // Remembered only for a pair with a slot of its own: a registered dense
  // pair. Any other pair reads the empty text or a sparse name, each found
  // again in the pool's memo.
  if (IsDense(kind, id) && static_cast<size_t>(id) < dense_[static_cast<size_t>(kind)].size()) {
    std::vector<StatText>& texts = dense_texts_[static_cast<size_t>(kind)];
    if (static_cast<size_t>(id) >= texts.size())
      texts.resize(dense_[static_cast<size_t>(kind)].size());
    texts[static_cast<size_t>(id)] = text;
  }
  return text;
}

const std::string& StatNameRegistry::None() {
  static const std::string kNone;
  return kNone;
}

const std::string& StatNameRegistry::GetSparse(int32_t kind, int32_t id) const {
  const auto found = sparse_.find({kind, id});
  return found == sparse_.end() ? None() : found->second;
}
