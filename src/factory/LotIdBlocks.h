#pragma once
// Entries by lot id for a table that each lot in the factory holds one
// entry of. Lot ids only grow over a run (split parts and batch children
// take ids too), so a vector by id keeps an entry for every lot the run has
// ever made, the lots long gone included: with entries of two cache lines,
// some 17 MB a simulated year on the full-size fab. Here the entries sit in
// blocks of BLOCK_IDS ids, and a block is given back once no id of it holds
// an entry; the lots in the factory at once have ids close together, so a
// few dozen blocks are held at a time.
//
// A lookup reads the block's address and then the entry, which stays where
// it is while its block is held. The ids that hold an entry are counted in
// the block's header, which only Make and Release change.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

template <class Entry>
class LotIdBlocks {
 public:
  static constexpr size_t BLOCK_IDS = 1024;

  // The id's entry, value-initialised when the id held none; null for a
  // negative id, which no lot has.
  Entry* Make(int32_t id) {
    if (id < 0) return nullptr;
    const size_t b = SlotOf(id) / BLOCK_IDS;
    if (b >= blocks_.size()) blocks_.resize(b + 1);
    if (blocks_[b] == nullptr) blocks_[b] = std::make_unique<Block>();
    Block& block = *blocks_[b];
    const size_t i = IndexOf(id);
    if (!block.Holds(i)) {
      block.Mark(i);
      ++size_;
    }
    return &block.entries[i];
  }

  // The id's entry while its block is held, else null. An id of a held
  // block that holds no entry gives a value-initialised entry, as the id of
  // a lot that left or never came; only Make makes it the id's own.
  Entry* Find(int32_t id) const {
    Block* block = BlockOf(id);
    return block != nullptr ? &block->entries[IndexOf(id)] : nullptr;
  }

  // The id's entry goes back to its initial value, and the block goes with
  // the last entry held in it. Nothing for an id that holds none; true when
  // it held one.
  bool Release(int32_t id) {
    Block* block = BlockOf(id);
    const size_t i = IndexOf(id);
    if (block == nullptr || !block->Holds(i)) return false;
    block->entries[i] = Entry();
    --size_;
    if (block->Unmark(i) == 0) blocks_[SlotOf(id) / BLOCK_IDS].reset();
    return true;
  }
  // The ids that hold an entry.
  size_t Size() const { return size_; }

  // The id's entry when the id holds one (Make without a Release since),
  // else null.
  Entry* FindHeld(int32_t id) const {
    Block* block = BlockOf(id);
    const size_t i = IndexOf(id);
    return block != nullptr && block->Holds(i) ? &block->entries[i] : nullptr;
  }
  bool Holds(int32_t id) const { return FindHeld(id) != nullptr; }

  // Walks the entries held as (id, entry) pairs, in ascending id.
  class Iterator {
   public:
    Iterator(const LotIdBlocks* table, size_t block) : table_(table), block_(block) { Settle(); }
    std::pair<int32_t, const Entry&> operator*() const {
      return {static_cast<int32_t>(block_ * BLOCK_IDS + index_),
              table_->blocks_[block_]->entries[index_]};
    }
    Iterator& operator++() {
      bits_ &= bits_ - 1;
      Settle();
      return *this;
    }
    bool operator!=(const Iterator& other) const {
      return block_ != other.block_ || word_ != other.word_ || bits_ != other.bits_;
    }

   private:
    // On the next id held from here on, or at the end (block_ past the
    // blocks, word_ and bits_ 0).
    void Settle() {
      const auto& blocks = table_->blocks_;
      for (;;) {
        if (block_ >= blocks.size()) {
          block_ = blocks.size();
          word_ = 0;
          bits_ = 0;
          return;
        }
        if (!loaded_) {
          bits_ = blocks[block_] != nullptr ? blocks[block_]->held[word_] : 0;
          loaded_ = true;
        }
        if (bits_ != 0) {
          index_ = word_ * 64 + static_cast<size_t>(std::countr_zero(bits_));
          return;
        }
        loaded_ = false;
        if (blocks[block_] == nullptr || ++word_ == HELD_WORDS) {
          word_ = 0;
          ++block_;
        }
      }
    }
    const LotIdBlocks* table_;
    size_t block_;
    size_t word_ = 0;
    uint64_t bits_ = 0;
    size_t index_ = 0;
    bool loaded_ = false;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, blocks_.size()); }

  // Blocks held now.
  size_t BlocksHeld() const {
    size_t held = 0;
    for (const auto& block : blocks_) held += block != nullptr ? 1 : 0;
    return held;
  }

 private:
  static constexpr size_t HELD_WORDS = BLOCK_IDS / 64;
  struct Block {
    bool Holds(size_t i) const { return (held[i / 64] >> (i % 64) & 1) != 0; }
    void Mark(size_t i) {
      held[i / 64] |= uint64_t{1} << (i % 64);
      ++count;
    }
    // The ids still holding an entry.
    size_t Unmark(size_t i) {
      held[i / 64] &= ~(uint64_t{1} << (i % 64));
      return --count;
    }
    uint64_t held[HELD_WORDS] = {};  // a bit per id holding an entry
    size_t count = 0;                // ids holding an entry
    Entry entries[BLOCK_IDS]{};
  };

  // A negative id turns into a slot past every block.
  static size_t SlotOf(int32_t id) { return static_cast<size_t>(static_cast<uint32_t>(id)); }
  static size_t IndexOf(int32_t id) { return SlotOf(id) % BLOCK_IDS; }
  // The id's block while it is held, else null.
  Block* BlockOf(int32_t id) const {
    const size_t b = SlotOf(id) / BLOCK_IDS;
    return b < blocks_.size() ? blocks_[b].get() : nullptr;
  }

  std::vector<std::unique_ptr<Block>> blocks_;
  size_t size_ = 0;
};
