#pragma once
// A product chain (product_chain): an ordered sequence of (product, fab) pairs;
// a lot that finishes the route of one member continues as the next member
// after its delay.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/ProductChainEntry.h"
#include "model/RecordIdLess.h"

class Fab;
class Product;

class ProductChain {
 public:
  explicit ProductChain(std::string name);
  ~ProductChain();
  ProductChain(const ProductChain&) = delete;
  ProductChain& operator=(const ProductChain&) = delete;

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Adds a member; the members stay sorted by sequence number (equal numbers
  // in the order added). A later member for the same product and fab takes
  // over that pair's place in the index; the earlier one stays a member.
  // The chain owns the entry.
  ProductChainEntry* AddEntry(Product* product, Fab* fab, int sequence, int64_t delay);
  // The member after the one indexed for (product, fab); null when the pair
  // has none or its member is the last.
  ProductChainEntry* GetNextEntry(Product* product, Fab* fab) const;
  // The members in chain order.
  std::vector<ProductChainEntry*> GetEntries() const;

  // Advances the ProductChain id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  using FabEntries = std::map<Fab*, ProductChainEntry*, RecordIdLess>;

  std::string name_;
  int id_;
  std::vector<std::unique_ptr<ProductChainEntry>> entries_;
  std::map<Product*, FabEntries, RecordIdLess> entry_index_;
};
