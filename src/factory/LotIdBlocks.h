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
// the block's header, which only Make and Release touch.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <class Entry>
class LotIdBlocks {
 public:
  static constexpr size_t BLOCK_IDS = 1024;

  // The id's entry, value-initialised when the id held none; null for a
  // negative id, which no lot has.
  Entry* Make(int32_t id) {
    if (id < 0) return nullptr;
    const auto slot = static_cast<size_t>(id);
    const size_t b = slot / BLOCK_IDS;
    if (b >= blocks_.size()) blocks_.resize(b + 1);
    if (blocks_[b] == nullptr) blocks_[b] = std::make_unique<Block>();
    Block& block = *blocks_[b];
    const size_t i = slot % BLOCK_IDS;
    const uint64_t bit = uint64_t{1} << (i % 64);
    if ((block.held[i / 64] & bit) == 0) {
      block.held[i / 64] |= bit;
      ++block.count;
    }
    return &block.entries[i];
  }

  // The id's entry while its block is held, else null. An id of a held
  // block that holds no entry gives a value-initialised entry, as the id of
  // a lot that left or never came; only Make makes it the id's own.
  Entry* Find(int32_t id) const {
    // A negative id turns into a block past them all.
    const auto slot = static_cast<size_t>(static_cast<uint32_t>(id));
    const size_t b = slot / BLOCK_IDS;
    if (b >= blocks_.size() || blocks_[b] == nullptr) return nullptr;
    return &blocks_[b]->entries[slot % BLOCK_IDS];
  }

  // The id's entry goes back to its initial value, and the block goes with
  // the last entry held in it. Nothing for an id that holds none.
  void Release(int32_t id) {
    if (id < 0) return;
    const auto slot = static_cast<size_t>(id);
    const size_t b = slot / BLOCK_IDS;
    if (b >= blocks_.size() || blocks_[b] == nullptr) return;
    Block& block = *blocks_[b];
    const size_t i = slot % BLOCK_IDS;
    const uint64_t bit = uint64_t{1} << (i % 64);
    if ((block.held[i / 64] & bit) == 0) return;
    block.entries[i] = Entry();
    block.held[i / 64] &= ~bit;
    if (--block.count == 0) blocks_[b].reset();
  }

  // visit(entry) for every entry held, in ascending id.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& block : blocks_) {
      if (block == nullptr) continue;
      for (size_t w = 0; w < HELD_WORDS; ++w) {
        for (uint64_t bits = block->held[w]; bits != 0; bits &= bits - 1)
          visit(static_cast<const Entry&>(
              block->entries[w * 64 + static_cast<size_t>(std::countr_zero(bits))]));
      }
    }
  }

  // Blocks held now.
  size_t BlocksHeld() const {
    size_t held = 0;
    for (const auto& block : blocks_) held += block != nullptr ? 1 : 0;
    return held;
  }

 private:
  static constexpr size_t HELD_WORDS = BLOCK_IDS / 64;
  struct Block {
    uint64_t held[HELD_WORDS] = {};  // a bit per id holding an entry
    size_t count = 0;                // ids holding an entry
    Entry entries[BLOCK_IDS]{};
  };

  std::vector<std::unique_ptr<Block>> blocks_;
};
