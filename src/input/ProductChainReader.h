#pragma once
// The product_chain table: each row makes one member of a named chain, a
// product made in a fab with its place in the chain (SEQ) and the delay
// (DELAY_MIN, kept in whole seconds) before a lot continues as it.
//
// A row whose product does not exist is dropped before anything is made. A
// row whose fab (empty: "FAB") does not exist still creates its chain, which
// may so stay without members; no fab is made here. Rows may come in any
// order: the chain keeps its members sorted by SEQ.
class ModelData;

class ProductChainReader {
 public:
  static void Read(ModelData& model);
};
