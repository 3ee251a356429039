#pragma once
// Shared copies of the names that the lot statistics keep per lot and per
// step record (product, route, step, group, recipe, ...). Thousands of lots
// carry the same few hundred names; each record keeps a pointer-sized handle
// instead of its own string, and filling a record allocates nothing once a
// name has been seen.
//
// A pool only grows: the names come from the model and are few, so nothing is
// ever taken out, and every handle stays valid as long as its pool lives.
// One thread at a time, like the collector that owns it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// One pooled name in half a cache line: where its string is, and beside
// that a copy of a short name's characters with its length, which a row
// copies in one move of a fixed size without reaching for the string. A
// lot event row prints a dozen names, most of them cold: at two names to a
// line, the names first seen together (those of one step) share lines, and
// the pool holds twice as many in the same cache.
struct alignas(32) PooledText {
  // Names of up to this many characters have the copy.
  static constexpr size_t SHORT_SIZE = 20;

  constexpr explicit PooledText(const std::string& name)
      : text(&name),
        size(name.size() <= SHORT_SIZE ? static_cast<uint8_t>(name.size()) : 0),
        blank_size(name.size() <= SHORT_SIZE && name != "NULL" ? static_cast<uint8_t>(name.size())
                                                               : 0),
        is_null(name == "NULL"),
        is_short(name.size() <= SHORT_SIZE) {
    if (is_short)
      for (size_t i = 0; i < name.size(); ++i) bytes[i] = name[i];
  }
  PooledText(const PooledText&) = delete;
  PooledText& operator=(const PooledText&) = delete;

  const std::string* text;      // the whole text, held by the pool
  char bytes[SHORT_SIZE] = {};  // the characters of a short name, then zeros
  uint8_t size;                 // a short name's size
  uint8_t blank_size;           // a short name's size, 0 for "NULL": shown blank
  bool is_null;                 // the text reads exactly "NULL"
  bool is_short;                // bytes holds the text
};
static_assert(sizeof(PooledText) == 32, "a pooled name is half a cache line");

// A name held by a StatTextPool. Default-constructed it reads "NULL", the
// text of a name that was never filled in.
class StatText {
 public:
  StatText() : text_(&NullText()) {}

  const std::string& Str() const { return *text_->text; }
  // The name with its short copy, within one cache line: what a row reads.
  const PooledText& Pooled() const { return *text_; }
  // Exactly "NULL": never filled in (or filled with that text).
  bool IsNull() const { return text_->is_null; }

  // Default-constructed and never assigned a pooled name since: a pooled
  // "NULL" is a different copy, so this tells the two apart.
  bool IsUnset() const { return text_ == &NullText(); }

  static StatText Null() { return StatText(); }
  static StatText Empty() { return StatText(&empty_text_); }

 private:
  friend class StatTextPool;
  explicit StatText(const PooledText* text) : text_(text) {}
  // Every step record given back to its pool is refilled with this, a dozen
  // names at a time: built at compile time, it costs no guard on each use.
  static const PooledText& NullText() { return null_text_; }
  static inline constinit const std::string null_string_{"NULL"};
  static inline constinit const std::string empty_string_{};
  static inline constinit const PooledText null_text_{null_string_};
  static inline constinit const PooledText empty_text_{empty_string_};

  const PooledText* text_;
};

class StatTextPool {
 public:
  StatTextPool() = default;
  StatTextPool(const StatTextPool&) = delete;
  StatTextPool& operator=(const StatTextPool&) = delete;

  // The pool's copy of text, added on first use.
  StatText Intern(std::string_view text) {
    // Callers pass the same few hundred registry strings again and again:
    // a slot chosen by where the text lies remembers its copy. A hit is
    // taken only when the copy holds the same characters, so a slot left
    // behind by a text that has moved or gone can never give a wrong name.
    MemoSlot& slot = memo_[MemoIndex(text.data())];
    if (slot.data == text.data() && slot.copy != nullptr && *slot.copy->text == text) {
      return StatText(slot.copy);
    }
    const PooledText* copy = InternSlow(text);
    slot = MemoSlot{text.data(), copy};
    return StatText(copy);
  }
  // As Intern, for a caller that knows the (space, id) its text was read
  // under (a registry kind and an entry): the copy is remembered in a table
  // indexed by id, which no other text can take over. A hit still compares
  // the characters, so a name replaced under the same id is looked up anew.
  // Spaces and ids out of the table's range take Intern's way.
  StatText InternAt(int space, int32_t id, std::string_view text) {
    if (space >= 0 && space < ID_SPACES && id >= 0 &&
        static_cast<size_t>(id) < by_id_[space].size()) {
      const PooledText* copy = by_id_[space][static_cast<size_t>(id)];
      if (copy != nullptr && *copy->text == text) return StatText(copy);
    }
    return InternAtSlow(space, id, text);
  }
  size_t Size() const { return copy_count_; }

  // The copies a block holds (64 KB of them).
  static constexpr size_t BLOCK_TEXTS = 2048;
  static constexpr int ID_SPACES = 32;
  // Ids from 0 up to this limit are remembered; larger ones take Intern's way.
  static constexpr int32_t ID_LIMIT = int32_t{1} << 20;

 private:
  // Enough slots for every name of a full-size model (thousands of steps and
  // recipes) to keep its own slot most of the time.
  static constexpr int MEMO_BITS = 14;
  static constexpr size_t MEMO_SLOTS = size_t{1} << MEMO_BITS;
  struct MemoSlot {
    const char* data = nullptr;
    const PooledText* copy = nullptr;
  };
  static size_t MemoIndex(const char* data) {
    const auto address = reinterpret_cast<uintptr_t>(data);
    return static_cast<size_t>((address >> 3) * 0x9E3779B97F4A7C15ull >> (64 - MEMO_BITS)) &
           (MEMO_SLOTS - 1);
  }
  const PooledText* InternSlow(std::string_view text);
  StatText InternAtSlow(int space, int32_t id, std::string_view text);

  // The copies lie side by side in the order first seen, never moved: the
  // names a record is sent to are mostly seen first together, and a row
  // that prints them reads a few neighbouring lines instead of a scattered
  // node each. They lie in blocks of their own, thousands of names each:
  // most are first asked for during the run, and in small nodes they would
  // be strewn over as many pages as the statistics' other tables, so that
  // a row's first read of a cold name waited for its page as well.
  struct Block {
    alignas(PooledText) unsigned char bytes[BLOCK_TEXTS * sizeof(PooledText)];
  };
  static_assert(std::is_trivially_destructible_v<PooledText>,
                "a block's copies are never destroyed one by one");
  std::vector<std::unique_ptr<Block>> blocks_;
  size_t copy_count_ = 0;
  std::deque<std::string> strings_;  // the copies' texts, never moved
  std::unordered_map<std::string_view, const PooledText*> by_text_;
  std::vector<MemoSlot> memo_ = std::vector<MemoSlot>(MEMO_SLOTS);
  std::vector<const PooledText*> by_id_[ID_SPACES];
};
