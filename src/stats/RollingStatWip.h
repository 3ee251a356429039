#pragma once
// The lots in the fab as the rolling statistics hold them: an entry per lot
// key, found by key for every record and walked in ascending key at every
// hourly tick, without sorting and without copying the lots.
//
// Lot keys are lot ids, counted up from 0, and the lots in the fab at once
// have ids close together: the entries sit in blocks of places by key, the
// entry of a key in its own place. A lookup reads the block's address and
// then the entry itself, one likely miss where a hash slot and then the
// entry would be two; the walk goes through the blocks in order, which is
// the key order, and a bitmap per block names the places held, so it
// touches no place of a lot that left. A block is given back once its last
// lot has left and made again should a key of it come back. A key beyond the
// blocks' range (negative, or too large) goes into an ordered map instead.
//
// Entry provides Reset() and `int32_t wip_key`, the key it is held under
// (another value in a place nobody holds). A walk asks for the first cache
// line of each entry ahead of its visit: what it reads should sit there.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "stats/IdIndex.h"
#include "stats/PrefetchLines.h"

template <typename Entry>
class RollingStatWip {
 public:
  // Null when no lot is in under key.
  Entry* Find(int32_t key) const {
    if (!IdIndex<Entry>::Indexable(key)) return FindOverflow(key);
    Entry* entry = PlaceOf(key);
    return entry != nullptr && entry->wip_key == key ? entry : nullptr;
  }
  bool Contains(int32_t key) const { return Find(key) != nullptr; }
  // Asks the cache for the first line of the place of key; a hint only.
  void Prefetch(int32_t key) const {
    if (!IdIndex<Entry>::Indexable(key)) return;
    if (const Entry* entry = PlaceOf(key)) PrefetchLine(entry);
  }
  size_t Size() const { return size_; }

  // A cleared entry under key, which must not be held.
  Entry* Insert(int32_t key) {
    Entry* entry = nullptr;
    if (!IdIndex<Entry>::Indexable(key)) {
      entry = &overflow_[key];
    } else {
      const auto slot = static_cast<size_t>(key);
      const size_t b = slot / BLOCK_PLACES;
      if (b >= blocks_.size()) blocks_.resize(b + 1);
      if (blocks_[b] == nullptr) blocks_[b] = std::make_unique<Block>();
      Block& block = *blocks_[b];
      const size_t i = slot % BLOCK_PLACES;
      block.held[i / 64] |= uint64_t{1} << (i % 64);
      ++block.count;
      entry = &block.places[i];
    }
    entry->Reset();
    entry->wip_key = key;
    ++size_;
    return entry;
  }

  // Nothing when key is not held.
  void Erase(int32_t key) {
    if (!IdIndex<Entry>::Indexable(key)) {
      size_ -= overflow_.erase(key);
      return;
    }
    Entry* entry = Find(key);
    if (entry == nullptr) return;
    entry->wip_key = -1;
    --size_;
    const auto slot = static_cast<size_t>(key);
    const size_t b = slot / BLOCK_PLACES;
    Block& block = *blocks_[b];
    const size_t i = slot % BLOCK_PLACES;
    block.held[i / 64] &= ~(uint64_t{1} << (i % 64));
    if (--block.count == 0) blocks_[b].reset();
  }

  // visit(key, entry) for every lot in, in ascending key. An hour of other
  // records has pushed the entries out of the cache: a second cursor runs a
  // few lots ahead and asks for each entry's first lines. visit must not
  // insert or erase.
  template <typename Visit>
  void WalkInKeyOrder(Visit visit) {
    auto below = overflow_.begin();
    for (; below != overflow_.end() && below->first < 0; ++below) visit(below->first, below->second);
    Cursor ahead(blocks_);
    for (size_t i = 0; i < WALK_AHEAD && ahead.Next(); ++i) PrefetchPlace(ahead);
    for (Cursor at(blocks_); at.Next();) {
      if (ahead.Next()) PrefetchPlace(ahead);
      visit(at.Key(), at.Place());
    }
    for (; below != overflow_.end(); ++below) visit(below->first, below->second);
  }

  // visit(key, entry) for every lot in, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    const_cast<RollingStatWip*>(this)->WalkInKeyOrder(
        [&visit](int32_t key, const Entry& entry) { visit(key, entry); });
  }

  // Blocks of places made and not given back.
  size_t BlocksHeld() const {
    size_t held = 0;
    for (const auto& block : blocks_) held += block != nullptr ? 1 : 0;
    return held;
  }

 private:
  // The lots in the fab at once spread over a wider range of ids than
  // their number (the ids of split parts lie between them): small blocks
  // keep the places of ids nobody holds few.
  static constexpr size_t BLOCK_PLACES = 256;
  static constexpr size_t HELD_WORDS = BLOCK_PLACES / 64;
  static constexpr size_t WALK_AHEAD = 8;
  // What a walk reads of each entry.
  static constexpr size_t WALK_LINES = 1;
  struct Block {
    Entry places[BLOCK_PLACES];
    uint64_t held[HELD_WORDS] = {};  // a bit per place held
    size_t count = 0;                // places held
  };

  // Goes through the places held, in ascending key; Next before each.
  class Cursor {
   public:
    explicit Cursor(const std::vector<std::unique_ptr<Block>>& blocks) : blocks_(blocks) {}
    bool Next() {
      while (bits_ == 0) {
        if (++word_ >= HELD_WORDS) {
          word_ = 0;
          do {
            ++block_;
          } while (block_ < blocks_.size() && blocks_[block_] == nullptr);
        }
        if (block_ >= blocks_.size()) return false;
        bits_ = blocks_[block_]->held[word_];
      }
      index_ = word_ * 64 + static_cast<size_t>(std::countr_zero(bits_));
      bits_ &= bits_ - 1;
      return true;
    }
    int32_t Key() const { return static_cast<int32_t>(block_ * BLOCK_PLACES + index_); }
    Entry& Place() const { return blocks_[block_]->places[index_]; }

   private:
    const std::vector<std::unique_ptr<Block>>& blocks_;
    // Starts before the first word of the first block.
    size_t block_ = static_cast<size_t>(-1);
    size_t word_ = HELD_WORDS - 1;
    uint64_t bits_ = 0;
    size_t index_ = 0;
  };

  static void PrefetchPlace(const Cursor& cursor) { PrefetchObject(&cursor.Place(), WALK_LINES); }

  // The place of an indexable key, held or not; null when its block is not
  // made.
  Entry* PlaceOf(int32_t key) const {
    const auto slot = static_cast<size_t>(key);
    const size_t b = slot / BLOCK_PLACES;
    if (b >= blocks_.size() || blocks_[b] == nullptr) return nullptr;
    return &blocks_[b]->places[slot % BLOCK_PLACES];
  }

  Entry* FindOverflow(int32_t key) const {
    const auto it = overflow_.find(key);
    return it != overflow_.end() ? const_cast<Entry*>(&it->second) : nullptr;
  }

  std::vector<std::unique_ptr<Block>> blocks_;
  // Keys the blocks do not index, in ascending key.
  std::map<int32_t, Entry> overflow_;
  size_t size_ = 0;
};
