#pragma once
// The WIP export: rows of the wip table written back as "wip.csv" into a
// folder, in the table's 25 columns (those the wip table does not restate
// are empty). Behind the 25 cells every row carries one more, without a
// header: the name of the equipment group of the row's step. Rows whose fab
// start date equals the excluded time are left out; an empty map writes
// nothing at all. False when the folder or the file cannot be made or
// written.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class WipLot;

using WipLotMap = std::map<std::string, std::vector<const WipLot*>>;

bool WriteWipFile(const std::string& folder, const WipLotMap& lots, int64_t excluded_start);
