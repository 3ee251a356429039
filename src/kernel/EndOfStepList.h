#pragma once
// Objects that want a call once every event of the current instant is
// handled. pop() yields the smallest object id first; objects added while
// the list drains take their place among those still waiting.
//
// Kept as a binary min-heap on the object id: when thousands of tools
// register in one instant, each add costs O(log n) instead of a re-sort.
// add() does not reject duplicates (the callers' flag protocol does). Each
// slot keeps the id beside the object, so that the sifts read no object.
#include <cstdint>

class SimObj;

class EndOfStepList {
 public:
  EndOfStepList();
  ~EndOfStepList();
  EndOfStepList(const EndOfStepList&) = delete;
  EndOfStepList& operator=(const EndOfStepList&) = delete;

  void add(SimObj* obj);
  SimObj* pop();
  bool isEmpty() const { return count_ == 0; }
  int32_t size() const { return count_; }
  int32_t capacity() const { return capacity_; }

 private:
  struct Item {
    int32_t id;
    SimObj* obj;
  };
  void grow();

  Item* items_;
  int32_t capacity_;
  int32_t count_;
};
