#include "model/UserDefineValueStore.h"

UserDefineValueStore* UserDefineValueStore::Instance() {
  // Never destroyed: objects that outlive the static-destruction phase may
  // still hold the pointer.
  static UserDefineValueStore* const store = new UserDefineValueStore;
  return store;
}

void UserDefineValueStore::Clear() {
  scopes_.clear();
  keys_.clear();
}
