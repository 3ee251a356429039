/*
 * Holds text values in nested maps, by scope number, then name, then key, in one shared instance.
 * Writes go through Set, which also records the key in keys_; GetValue consults that set first to
 * skip the map lookups for a key that was never set. Lookups share FindEntry, but only GetValue
 * falls back to the name "*".
 */
#include "model/UserDefineValueStore.h"

#include <array>
#include <string_view>

namespace {
// A keyword's index here is its scope number, so reordering the list renumbers the scopes:
// "RECIPE" gives 3.
constexpr std::array<std::string_view, 9> kScopeKeywords = {
    "LOT", "EQUIPMENT", "OPERATION", "RECIPE", "GLOBAL", "EG", "PRODUCT", "TW", "PRODUCT_GROUP"};
}  // namespace

UserDefineValueStore* UserDefineValueStore::Instance() {
  // Never destroyed: objects that outlive the static-destruction phase may
  // still hold the pointer.
  static UserDefineValueStore* const store = new UserDefineValueStore;
  return store;
}

int UserDefineValueStore::ScopeOf(const std::string& keyword) {
  for (size_t scope = 0; scope < kScopeKeywords.size(); ++scope) {
    if (kScopeKeywords[scope] == keyword) return static_cast<int>(scope);
  }
  // Unknown text is taken as global; IsScopeKeyword tells it apart from a real keyword.
  return SCOPE_GLOBAL;
}

bool UserDefineValueStore::IsScopeKeyword(const std::string& keyword) {
  for (std::string_view known : kScopeKeywords) {
    if (known == keyword) return true;
  }
  return false;
}

void UserDefineValueStore::Set(const std::string& name, int scope, const std::string& key,
                               const std::string& value) {
  scopes_[scope][name][key] = value;
  keys_.insert(key);
}

// Returns true when an existing value was replaced, false when the value had to be added.
bool UserDefineValueStore::Update(const std::string& name, const std::string& scope_keyword,
                                  const std::string& key, const std::string& value) {
  const int scope = ScopeOf(scope_keyword);
  auto in_scope = scopes_.find(scope);
  if (in_scope != scopes_.end()) {
    auto entry = in_scope->second.find(name);
    if (entry != in_scope->second.end()) {
      auto found = entry->second.find(key);
      if (found != entry->second.end()) {
        found->second = value;
        return true;
      }
    }
  }
  Set(name, scope, key, value);
  return false;
}

// Drops the name with all its values but leaves their keys in keys_, as other entries may use
// them; a leftover key only costs GetValue a full lookup.
bool UserDefineValueStore::Remove(const std::string& name, int scope) {
  auto in_scope = scopes_.find(scope);
  return in_scope != scopes_.end() && in_scope->second.erase(name) != 0;
}

const UserDefineValueStore::Values* UserDefineValueStore::FindEntry(
    int scope, const std::string& name) const {
  auto in_scope = scopes_.find(scope);
  if (in_scope == scopes_.end()) return nullptr;
  auto entry = in_scope->second.find(name);
  return entry == in_scope->second.end() ? nullptr : &entry->second;
}

std::string UserDefineValueStore::GetValue(int scope, const std::string& name,
                                           const std::string& key) const {
  if (keys_.count(key) == 0) return std::string();
  const Values* entry = FindEntry(scope, name);
  if (entry == nullptr) {
    // The "*" entry stands in only for a name without an entry of its own. If "A" holds just key x
    // and "*" holds y, asking "A" for y gives an empty string, while asking an unlisted "B" gives
    // the value under "*".
    entry = FindEntry(scope, "*");
  } else if (name.empty()) {
    // An entry filed under the empty name answers nothing.
    return std::string();
  }
  if (entry == nullptr) return std::string();
  auto found = entry->find(key);
  return found == entry->end() ? std::string() : found->second;
}

// Returns a copy, so later changes to the store do not show in it.
UserDefineValueStore::Values UserDefineValueStore::GetLotValues(const std::string& lot_name) const {
  const Values* entry = FindEntry(SCOPE_LOT, lot_name);
  return entry == nullptr ? Values() : *entry;
}

UserDefineValueStore::Values UserDefineValueStore::GetValues(const std::string& scope_keyword,
                                                             const std::string& name) const {
  const Values* entry = FindEntry(ScopeOf(scope_keyword), name);
  return entry == nullptr ? Values() : *entry;
}

void UserDefineValueStore::Clear() {
  scopes_.clear();
  keys_.clear();
}
