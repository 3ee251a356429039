#pragma once
// One member of a product chain: a product made in a fab, its place in the
// chain (SEQ) and the delay after which a lot that finished this member's
// route continues as the next member.
#include <cstdint>

class Fab;
class Product;

class ProductChainEntry {
 public:
  ProductChainEntry(Product* product, int sequence, int64_t delay, Fab* fab)
      : product_(product), sequence_(sequence), delay_(delay), fab_(fab) {}

  Product* GetProduct() const { return product_; }
  int GetSequence() const { return sequence_; }
  int64_t GetDelay() const { return delay_; }  // seconds
  Fab* GetFab() const { return fab_; }

 private:
  Product* product_;
  int sequence_;
  int64_t delay_;
  Fab* fab_;
};
