#pragma once
// Names by (StatNameKind, id), as the statistics and the trace print them.
// Setting replaces an earlier name of the same pair; a pair nobody set reads
// as the empty text, and reading never adds an entry.
//
// The statistics thread reads a name for nearly every record, so the usual
// pairs (a known kind, an id from 0 up to DENSE_ID_LIMIT) sit in one vector
// per kind, indexed by id; any other pair goes to a tree. An unset slot holds
// the empty text, which is what an unregistered pair reads as anyway.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stats/StatNameKind.h"

class StatNameRegistry {
 public:
  static constexpr int32_t DENSE_ID_LIMIT = int32_t{1} << 22;

  void Set(int32_t kind, int32_t id, const std::string& name);
  const std::string& Get(int32_t kind, int32_t id) const {
    if (IsDense(kind, id)) {
      const std::vector<std::string>& names = dense_[static_cast<size_t>(kind)];
      return static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : None();
    }
    return GetSparse(kind, id);
  }
  void Clear();

 private:
  static bool IsDense(int32_t kind, int32_t id) {
    return kind >= 0 && kind < STAT_NAME_KIND_COUNT && id >= 0 && id < DENSE_ID_LIMIT;
  }
  static const std::string& None();
  const std::string& GetSparse(int32_t kind, int32_t id) const;

  std::vector<std::string> dense_[STAT_NAME_KIND_COUNT];
  std::map<std::pair<int32_t, int32_t>, std::string> sparse_;
};
