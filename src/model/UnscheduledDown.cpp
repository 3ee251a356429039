/*
 * Sets up failure processes and sorts their type text into a kind. Both constructors run through
 * the full one, which takes an id from the shared counter and stores the kind as a number, not the
 * text. A copied object keeps the id of its source, since copying does not call NextId.
 */
#include "model/UnscheduledDown.h"

#include <utility>

#include "model/DownKind.h"
#include "model/IdCounter.h"

namespace {
IdCounter unscheduledDownIds(1);
}

UnscheduledDown::UnscheduledDown(RandomVariable* time_to_failure, RandomVariable* time_to_repair,
                                 int64_t start, int64_t end, OperatorGroup* operator_group,
                                 double operator_fraction, int operator_quantity,
                                 const std::string& down_type, std::string remark)
    : time_to_failure_(time_to_failure),
      time_to_repair_(time_to_repair),
      start_(start),
      end_(end),
      id_(NextId()),
      operator_group_(operator_group),
      operator_fraction_(operator_fraction),
      operator_quantity_(operator_quantity),
      kind_(KindOf(down_type)),
      remark_(std::move(remark)) {}

UnscheduledDown::UnscheduledDown()
    : UnscheduledDown(nullptr, nullptr, 0, 0, nullptr, 0, 0, "", "") {}

int UnscheduledDown::KindOf(const std::string& text) {
  const int position = DownKindPosition(text);
  // Positions outside DOWN_SD to DOWN_NST, on either side, fall back to DOWN_UD.
  return position >= DOWN_SD && position <= DOWN_NST ? position : DOWN_UD;
}

int UnscheduledDown::NextId() { return unscheduledDownIds.Next(); }
