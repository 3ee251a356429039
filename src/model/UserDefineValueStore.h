#pragma once
// Free named values that the model attaches to its objects (user_define_value):
// per scope (entity kind), entity name and key, one value text. One store per
// process, created on first use; the model store keeps a pointer to it.
#include <string>
#include <unordered_map>
#include <unordered_set>

class UserDefineValueStore {
 public:
  using Values = std::unordered_map<std::string, std::string>;  // key -> value

  // The process-wide store, created empty on first use (thread-safe creation).
  static UserDefineValueStore* Instance();

  // Empties the store (between test cases).
  void Clear();

 private:
  // scope number -> entity name -> key -> value
  std::unordered_map<int, std::unordered_map<std::string, Values>> scopes_;
  // every key ever stored, in any scope
  std::unordered_set<std::string> keys_;
};
