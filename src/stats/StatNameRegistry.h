#pragma once
// Names by (StatNameKind, id), as the statistics and the trace print them.
// Setting replaces an earlier name of the same pair; a pair nobody set reads
// as the empty text, and reading never adds an entry.
//
// The statistics thread reads a name for nearly every record, so the usual
// pairs (a known kind, an id from 0 up to DENSE_ID_LIMIT) sit in one vector
// per kind, indexed by id; any other pair goes to a tree. An unset slot holds
// the empty text, which is what an unregistered pair reads as anyway.
//
// A name can also be had as a StatText, the handle the lot statistics keep
// per step record: the registry keeps one shared copy of each distinct name
// and remembers, per dense pair, the handle of its current name. A lot is
// sent somewhere at every step, a dozen names at a time, so a handle asked
// for again costs one read of a dense slot and never a look at the text.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/StatNameKind.h"
#include "stats/StatTextPool.h"

class StatNameRegistry {
 public:
  static constexpr int32_t DENSE_ID_LIMIT = int32_t{1} << 22;

  StatNameRegistry() : empty_(texts_.Intern(std::string_view())) {}
  StatNameRegistry(const StatNameRegistry&) = delete;
  StatNameRegistry& operator=(const StatNameRegistry&) = delete;

  void Set(int32_t kind, int32_t id, const std::string& name);
  const std::string& Get(int32_t kind, int32_t id) const {
    if (IsDense(kind, id)) {
      const std::vector<std::string>& names = dense_[static_cast<size_t>(kind)];
      return static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : None();
    }
    return GetSparse(kind, id);
  }
  // The name as a handle that reads the same text as Get. A handle taken
  // before a name is replaced keeps reading the old name. Handles stay valid
  // as long as the registry, Clear included.
  //
  // A lot's move asks for a dozen names, and several of them are usually
  // pairs nobody registered (no sub-step, no value of a variable, no stage):
  // those read as the empty text, whose handle is kept, so they cost a
  // bounds check instead of a look at the pool.
  StatText GetText(int32_t kind, int32_t id) {
    if (IsDense(kind, id)) {
      const auto at = static_cast<size_t>(id);
      std::vector<StatText>& texts = dense_texts_[static_cast<size_t>(kind)];
      if (at < texts.size()) {
        const StatText text = texts[at];
        if (!text.IsUnset()) return text;
      }
      if (at >= dense_[static_cast<size_t>(kind)].size()) return empty_;
    } else if (sparse_.empty()) {
      return empty_;
    }
    return GetTextSlow(kind, id);
  }
  // Empties the names; the shared copies stay for the handles given out.
  void Clear();

 private:
  static bool IsDense(int32_t kind, int32_t id) {
    return kind >= 0 && kind < STAT_NAME_KIND_COUNT && id >= 0 && id < DENSE_ID_LIMIT;
  }
  static const std::string& None();
  const std::string& GetSparse(int32_t kind, int32_t id) const;
  StatText GetTextSlow(int32_t kind, int32_t id);

  std::vector<std::string> dense_[STAT_NAME_KIND_COUNT];
  // Beside dense_, the handles of the names asked for as handles; an unset
  // handle until first asked for, and again once its name is replaced.
  std::vector<StatText> dense_texts_[STAT_NAME_KIND_COUNT];
  StatTextPool texts_;
  // The pool's copy of the empty text: what every unregistered pair reads.
  StatText empty_;
  std::map<std::pair<int32_t, int32_t>, std::string> sparse_;
};
