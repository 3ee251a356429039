#pragma once
// The planned batches a schedule-driven tool's interval end took from its
// plan for a lot in process, kept until the process completes: a lot (or
// batch lot) sent back to the queue before then gets them back, else its
// lots would find no plan record and never start again.
#include <cstdint>
#include <utility>
#include <span>
#include <vector>

#include "model/RuleAttributeStore.h"

class Equipment;
class Lot;

class KeptPlans {
 public:
  // Takes the plan of `lots` (the holder alone, or a batch's members) for
  // the holder; with `keep` false what is taken is not kept (nothing is
  // left to interrupt).
  void Take(RuleAttributeStore& rules, const Equipment* equipment, const Lot* holder,
            std::span<Lot* const> lots, int64_t now, bool keep = true) {
    scratch_.clear();
    for (Lot* member : lots) {
      rules.ApplyRuleAttributes(equipment, *member, now, keep ? &scratch_ : nullptr);
    }
    for (RuleAttributeStore::TakenBatch& taken : scratch_) {
      kept_.push_back({holder, std::move(taken)});
    }
  }
  // Gives the holder's kept plan back to the tool's plan (with `restore`) and
  // forgets it.
  void Settle(RuleAttributeStore& rules, const Equipment* equipment, const Lot* holder,
              bool restore) {
    if (kept_.empty()) return;
    for (const Kept& plan : kept_) {
      if (restore && plan.holder == holder) rules.RestoreBatch(equipment, plan.batch);
    }
    std::erase_if(kept_, [holder](const Kept& plan) { return plan.holder == holder; });
  }

 private:
  struct Kept {
    const Lot* holder = nullptr;
    RuleAttributeStore::TakenBatch batch;
  };
  std::vector<Kept> kept_;
  std::vector<RuleAttributeStore::TakenBatch> scratch_;
};
