#include "stats/StatNameRegistry.h"

const std::string& StatNameRegistry::Get(int32_t kind, int32_t id) const {
  static const std::string kNone;
  const auto byKind = names_.find(kind);
  if (byKind == names_.end()) return kNone;
  const auto byId = byKind->second.find(id);
  return byId == byKind->second.end() ? kNone : byId->second;
}
