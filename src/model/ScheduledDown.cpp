/*
 * Builds planned downs, stores them in pooled slots and numbers them. Creating one with new takes
 * a slot from the shared pool, then the constructor turns the type text into a kind and draws the
 * next id; delete hands the slot back.
 */
#include "model/ScheduledDown.h"

#include <utility>

#include "model/DownKind.h"
#include "model/IdCounter.h"
#include "model/SlotPool.h"

namespace {
IdCounter scheduledDownIds(1);

// Never destroyed: the store may delete its downs during static destruction.
SlotPool& DownSlots() {
  // Built on first use, so allocation does not depend on the order of static initialization across
  // files.
  static SlotPool* const pool = new SlotPool(sizeof(ScheduledDown));
  return *pool;
}
}  // namespace

ScheduledDown::ScheduledDown(int64_t start, int64_t scheduled_start, int64_t latest_start,
                             int64_t duration, OperatorGroup* operator_group,
                             double operator_fraction, int operator_quantity,
                             const std::string& down_type, std::string remark,
                             int trigger_latest_wip)
    : start_(start),
      scheduled_start_(scheduled_start),
      latest_start_(latest_start),
      duration_(duration),
      kind_(KindOf(down_type)),
      operator_group_(operator_group),
      operator_fraction_(operator_fraction),
      operator_quantity_(operator_quantity),
      remark_(std::move(remark)),
      trigger_latest_wip_(trigger_latest_wip),
      id_(NextId()) {}

// Delegates, so a blank down uses up an id too.
ScheduledDown::ScheduledDown() : ScheduledDown(0, 0, 0, 0, nullptr, 0, 0, "", "", 0) {}

void* ScheduledDown::operator new(std::size_t size) { return DownSlots().Allocate(size); }

void ScheduledDown::operator delete(void* slot, std::size_t size) { DownSlots().Release(slot, size); }

int ScheduledDown::KindOf(const std::string& text) {
  // A position outside DOWN_SD to DOWN_NST falls back to DOWN_SD, so kind_ stays within that
  // range.
  const int position = DownKindPosition(text);
  return position >= DOWN_SD && position <= DOWN_NST ? position : DOWN_SD;
}

int ScheduledDown::NextId() { return scheduledDownIds.Next(); }
