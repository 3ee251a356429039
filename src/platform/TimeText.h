#pragma once
// The time text of the agent channel and its KPI rows: "%FT%T", exactly 19 characters
// ("2024-05-01T08:30:00"), no zone designator and no fraction of a second;
// whether a text is UTC or local time is fixed by the operation that writes
// or reads it. Re-entrant: the simulation and the statistics threads may call
// these at the same time.
#include <cstdint>
#include <string>

// The text of a simulated instant, in UTC (simulation times in KPI, reply and
// event rows). Empty when the year cannot be represented.
std::string FormatTimeUtc(int64_t seconds);
