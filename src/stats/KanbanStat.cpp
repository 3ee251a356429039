#include "stats/KanbanStat.h"

void KanbanStat::ProcessPeriodEnd(int64_t, int64_t, bool, int32_t) { ++period_end_count_; }
