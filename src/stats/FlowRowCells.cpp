/*
 * Defines the column names for the 33 leading cells of a flow row, in the order in which Fill
 * writes them.
 */
#include "stats/FlowRowCells.h"

// The Cell enum addresses these by position: AvgWIPLots must stay at index 17 to match
// AVG_WIP_LOTS.
const std::array<std::string_view, FlowRowCells::COUNT> FlowRowCells::COLUMNS = {
    "PeriodNumber",      "PeriodStartTime",
    "PeriodEndTime",     "VariableName",
    "StartedLots",       "StartedWafers",
    "CompletedLots",     "CompletedWafers",
    "TotalCycleTime",    "AvgCycleTime",
    "StdDevCycleTime",   "TotalQueueTime",
    "AvgQueueTime",      "StdDevQueueTime",
    "TotalProcTime",     "AvgProcTime",
    "StdDevProcessTime", "AvgWIPLots",
    "AvgWIPWafers",      "StartWIPLots",
    "StartWIPWafers",    "EndWIPLots",
    "EndWIPWafers",      "ScrappedLots",
    "ScrappedWafers",    "ScrappedCount",
    "Fab",               "ArrivalLots",
    "ArrivalWafers",     "SkippedLots",
    "SkippedWafers",     "SplitWOMergeLots",
    "CompletedMainProcessWafers"};
