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
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

// A name held by a StatTextPool. Default-constructed it reads "NULL", the
// text of a name that was never filled in.
class StatText {
 public:
  StatText() : text_(&NullText()) {}

  const std::string& Str() const { return *text_; }
  // Exactly "NULL": never filled in (or filled with that text).
  bool IsNull() const { return *text_ == "NULL"; }

  static StatText Null() { return StatText(); }
  static StatText Empty();

 private:
  friend class StatTextPool;
  explicit StatText(const std::string* text) : text_(text) {}
  static const std::string& NullText();

  const std::string* text_;
};

class StatTextPool {
 public:
  StatTextPool() = default;
  StatTextPool(const StatTextPool&) = delete;
  StatTextPool& operator=(const StatTextPool&) = delete;

  // The pool's copy of text, added on first use.
  StatText Intern(std::string_view text);
  size_t Size() const { return texts_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> texts_;
};
