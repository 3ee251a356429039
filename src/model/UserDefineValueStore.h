#pragma once
// Free named values that the model attaches to its objects (user_define_value):
// per scope (entity kind), entity name and key, one value text. One store per
// process, created on first use; the model store keeps a pointer to it.
//
// The entity name "*" of a scope stands for every entity of that scope that
// has no entry of its own; only GetValue falls back to it. Every operation
// runs on the simulation thread (loading, handlers, agent commands served
// while the simulation waits); the store has no lock.
#include <string>
#include <unordered_map>
#include <unordered_set>

// The scope numbers of the ENTITY keywords.
enum UserDefineScope : int {
  SCOPE_LOT = 0,
  SCOPE_EQUIPMENT = 1,
  SCOPE_OPERATION = 2,
  SCOPE_RECIPE = 3,
  SCOPE_GLOBAL = 4,
  SCOPE_EG = 5,
  SCOPE_PRODUCT = 6,
  SCOPE_TW = 7,
  SCOPE_PRODUCT_GROUP = 8,
};

class UserDefineValueStore {
 public:
  using Values = std::unordered_map<std::string, std::string>;  // key -> value

  // The process-wide store, created empty on first use (thread-safe creation).
  static UserDefineValueStore* Instance();

  // The scope of an ENTITY keyword ("LOT" ... "PRODUCT_GROUP", compared
  // exactly); any other text, the empty one and "Lot" included, is GLOBAL.
  static int ScopeOf(const std::string& keyword);
  // Whether the keyword is one of the nine (the table reader skips others).
  static bool IsScopeKeyword(const std::string& keyword);

  // Stores the value under (scope, name, key), replacing an earlier one.
  void Set(const std::string& name, int scope, const std::string& key, const std::string& value);
  // Replaces an existing value and answers true; otherwise stores it as Set
  // does and answers false.
  bool Update(const std::string& name, const std::string& scope_keyword, const std::string& key,
              const std::string& value);
  // Forgets the name with all its values in the scope; false when the scope
  // did not hold it. Keys stay known.
  bool Remove(const std::string& name, int scope);

  // The value of the key for the name, else for the scope's "*" entry when
  // the name has no entry at all (an entry of the name that lacks the key
  // answers empty); empty for a key never stored anywhere.
  std::string GetValue(int scope, const std::string& name, const std::string& key) const;
  // Copies of one entity's values; empty when it has none.
  Values GetLotValues(const std::string& lot_name) const;
  // The values filed under the lot's name itself (no "*" fallback); null when
  // there are none. Looks up without copying or allocating.
  const Values* FindLotValues(const std::string& lot_name) const {
    return FindEntry(SCOPE_LOT, lot_name);
  }
  Values GetValues(const std::string& scope_keyword, const std::string& name) const;

  // Empties the store (between test cases).
  void Clear();

 private:
  const Values* FindEntry(int scope, const std::string& name) const;

  // scope number -> entity name -> key -> value
  std::unordered_map<int, std::unordered_map<std::string, Values>> scopes_;
  // every key ever stored, in any scope: a key outside it is answered
  // without touching the scopes
  std::unordered_set<std::string> keys_;
};
