#pragma once
// A copy of a lot list to walk while the walk's body changes the list: the
// walk visits exactly the lots listed when it began, in their order, whatever
// the body adds or removes. The copies' buffers belong to a pool the owner
// keeps and are lent out again, so a walk allocates nothing once the buffers
// have grown; a walk started inside another walk gets a buffer of its own.
#include <cstddef>
#include <utility>
#include <vector>

class Lot;

class LotListSnapshot {
 public:
  class Pool {
   public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

   private:
    friend class LotListSnapshot;
    std::vector<std::vector<Lot*>> idle_;
  };

  LotListSnapshot(Pool& pool, const std::vector<Lot*>& list) : pool_(pool) {
    if (!pool_.idle_.empty()) {
      lots_ = std::move(pool_.idle_.back());
      pool_.idle_.pop_back();
    }
    lots_.assign(list.begin(), list.end());
  }
  ~LotListSnapshot() {
    lots_.clear();
    pool_.idle_.push_back(std::move(lots_));
  }
  LotListSnapshot(const LotListSnapshot&) = delete;
  LotListSnapshot& operator=(const LotListSnapshot&) = delete;

  std::vector<Lot*>::const_iterator begin() const { return lots_.begin(); }
  std::vector<Lot*>::const_iterator end() const { return lots_.end(); }
  size_t size() const { return lots_.size(); }

 private:
  Pool& pool_;
  std::vector<Lot*> lots_;
};
