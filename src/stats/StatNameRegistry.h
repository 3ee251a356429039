#pragma once
// Names by (StatNameKind, id), as the statistics and the trace print them.
// Setting replaces an earlier name of the same pair; a pair nobody set reads
// as the empty text, and reading never adds an entry.
#include <cstdint>
#include <map>
#include <string>

class StatNameRegistry {
 public:
  void Set(int32_t kind, int32_t id, const std::string& name) { names_[kind][id] = name; }
  const std::string& Get(int32_t kind, int32_t id) const;
  void Clear() { names_.clear(); }

 private:
  std::map<int32_t, std::map<int32_t, std::string>> names_;
};
