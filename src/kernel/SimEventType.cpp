#include "kernel/SimEventType.h"

#include "kernel/LPManager.h"



// The switch in simEventSize and this table must agree.
static_assert([] {
  for (const SimEventTypeInfo& t : kSimEventTypes)
    if (simEventSize(t.type) != t.size) return false;
  return true;
}());

void registerSimEventTypes() {
  for (const SimEventTypeInfo& t : kSimEventTypes)
    LPManager::evMan().reg_event(static_cast<int>(t.type), t.size);
}
