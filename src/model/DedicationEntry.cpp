/*
 * Assembles a dedication entry from parts it only points to and numbers it from one counter for
 * the process; each NextId call uses up a number, so ids can have gaps.
 */
#include "model/DedicationEntry.h"

#include "model/IdCounter.h"

namespace {
IdCounter dedicationEntryIds;
}

DedicationEntry::DedicationEntry(Recipe* recipe, Equipment* equipment, EquipmentGroup* group,
                                 Product* product, Route* route, Stage* stage, int64_t start,
                                 int64_t end, bool whitelist)
    : id_(NextId()),
      recipe_(recipe),
      equipment_(equipment),
      group_(group),
      product_(product),
      route_(route),
      stage_(stage),
      start_(start),
      end_(end),
      whitelist_(whitelist) {}

int DedicationEntry::NextId() { return dedicationEntryIds.Next(); }
