#pragma once
// The candidate order of the last litho-cluster walk that ranked one. Every
// cluster woken by a group reads the group's shared queue, mostly unchanged
// since the previous cluster read it in the same instant: a walk whose keys
// equal the remembered ones has the same order and is not sorted again. The
// order follows from the keys alone, so the memo needs no invalidation and a
// stale one cannot give a wrong order. One memo serves every cluster of a
// run (RunServices::chain_ranks).
#include <cstdint>
#include <vector>

struct ChainRankMemo {
  // What a walk reads of a queued lot for the candidate order and the
  // one-member test, in walk order: the due date and arrival count for a
  // candidate only (0 otherwise).
  struct Key {
    int64_t due;
    int64_t arrival;
    int32_t lot_id;
    int32_t place;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;
  std::vector<uint32_t> order;  // candidate indices, best first
  bool unique = false;          // the one-member test passed on these keys
};
