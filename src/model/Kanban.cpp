/*
 * Builds kanban segments, numbered from one counter, whose WIP thresholds are filled in by a
 * separate call after construction.
 */
#include "model/Kanban.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter kanbanIds;
}

Kanban::Kanban(std::string name) : Kanban(std::move(name), nullptr, nullptr, nullptr, 0) {}

Kanban::Kanban(std::string name, Route* route, Step* start_step, Step* end_step, int max_lots)
    : name_(std::move(name)),
      id_(NextId()),
      route_(route),
      start_step_(start_step),
      end_step_(end_step),
      max_lots_(max_lots) {}

int Kanban::NextId() { return kanbanIds.Next(); }

// Replaces all four thresholds at once and stores them as given, without checking that lower stays
// below upper.
void Kanban::SetWipThresholds(int lower_lot, int upper_lot, int lower_kanban, int upper_kanban) {
  wip_threshold_lower_lot_ = lower_lot;
  wip_threshold_upper_lot_ = upper_lot;
  wip_threshold_lower_kanban_ = lower_kanban;
  wip_threshold_upper_kanban_ = upper_kanban;
}
