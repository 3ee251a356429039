#include "kernel/Map.h"

#include <cstdlib>

#include "kernel/RunStop.h"

namespace {
constexpr int32_t kFirstSize = 5;
constexpr int32_t kMaxProbeDistance = 50;

void allocSlots(int32_t n, uint32_t emptyKey, uint32_t** keys, int32_t** values) {
  *keys = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * n));
  *values = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
  if (!*keys || !*values) kernelError("Out of memory");
  for (int32_t i = 0; i < n; ++i) {
    (*keys)[i] = emptyKey;
    (*values)[i] = 0;
  }
}
}  // namespace

Map::~Map() { clear(); }

void Map::clear() {
  std::free(keys_);
  std::free(values_);
  keys_ = nullptr;
  values_ = nullptr;
  arrSize_ = 0;
  count_ = 0;
}

int32_t Map::homeSlot(uint32_t k) const {
  uint32_t x = k;
  for (int i = 0; i < 3; ++i) {
    x ^= x << 17;
    x ^= x >> 15;
  }
  return static_cast<int32_t>(x & static_cast<uint32_t>(arrSize_ - 2));
}

int32_t Map::find(uint32_t k) const {
  int32_t h = homeSlot(k);
  for (; keys_[h] != emptyKey_; ++h)
    if (keys_[h] == k) return h;
  if (h != arrSize_ - 1) return -1;
  for (h = 0; keys_[h] != emptyKey_; ++h)
    if (keys_[h] == k) return h;
  if (h == arrSize_ - 1) kernelError("Map::test(K k) : h==arrSize-1\n");
  return -1;
}

int Map::test(uint32_t k) const {
  if (arrSize_ == 0) return 0;
  return find(k) >= 0 ? 1 : 0;
}

int32_t Map::get(uint32_t k) const {
  if (arrSize_ == 0)
    kernelError("Empty map: Please check for availability of key using has_key before calling get");
  int32_t h = find(k);
  if (h < 0)
    kernelError("Key not found: Please check for the existence of key using has_key before calling get");
  return values_[h];
}

void Map::insert(uint32_t k, int32_t v) {
  if (arrSize_ == 0) {
    allocSlots(kFirstSize, emptyKey_, &keys_, &values_);
    arrSize_ = kFirstSize;
  } else if (arrSize_ < 4 * static_cast<int32_t>(count_) + 4) {
    double_size();
  }
  const int32_t home = homeSlot(k);
  int32_t h = home;
  for (; keys_[h] != emptyKey_; ++h) {
    if (keys_[h] == k) {
      values_[h] = v;
      return;
    }
  }
  if (h == arrSize_ - 1) {
    for (h = 0; keys_[h] != emptyKey_; ++h) {
      if (keys_[h] == k) {
        values_[h] = v;
        return;
      }
    }
    if (h == arrSize_ - 1) kernelError("Map::insert(K k, T e) : h == asm1\n");
    // Distance travelled from the home slot, across the wrap.
    if ((arrSize_ - 1 - home) + h > kMaxProbeDistance)
      kernelError("Map::insert(K k, T e) : Excessive collisions\n");
  }
  keys_[h] = k;
  values_[h] = v;
  ++count_;
}

void Map::double_size() {
  if (arrSize_ <= 0) kernelError("Map::double_size() : arrSize<=0\n");
  uint32_t* oldKeys = keys_;
  int32_t* oldValues = values_;
  const int32_t oldSize = arrSize_;
  const uint32_t oldCount = count_;
  arrSize_ = 2 * oldSize - 1;
  allocSlots(arrSize_, emptyKey_, &keys_, &values_);
  count_ = 0;
  for (int32_t i = 0; i < oldSize; ++i)
    if (oldKeys[i] != emptyKey_) insert(oldKeys[i], oldValues[i]);
  if (count_ != oldCount) kernelError("Map::double_size() : hsize!=oldHsize\n");
  std::free(oldKeys);
  std::free(oldValues);
}
