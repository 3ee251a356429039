#pragma once
// A product chain (product_chain): an ordered sequence of (product, fab) pairs;
// a lot that finishes the route of one member continues as the next member
// after its delay.
#include <string>

class ProductChain {
 public:
  explicit ProductChain(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the ProductChain id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
