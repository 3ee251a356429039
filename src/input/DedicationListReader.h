#pragma once
// The equipment_dedication_whitelist and equipment_dedication_blacklist
// tables: periods in which one equipment, or the equipment of one group of a
// fab, may (whitelist) or may not (blacklist) run a recipe for a product,
// stage and route. Both tables have the same columns and read alike; one
// difference: a STAGE that names no stage widens a whitelist row to every
// stage but drops a blacklist row.
//
// A row is for the equipment EQPT_ID names, else for the group
// EQPT_GROUP_NAME names in the row's FAB (an empty FAB cell is the default
// fab "DEFAULT_NO_VALUE", a row without a FAB cell the fab "FAB"). RECIPE
// selects real recipes out of the subject's own set (an equipment's
// dedicated recipes, a group's process-step recipes):
//   "*"        every recipe of the set, in id order;
//   "AB*..."   the recipes of the set whose name contains "AB", by name;
//   other      the recipe of exactly that name ("*AB" included).
// Each selected recipe becomes one dedication entry over [START_TIME,
// END_TIME] (empty cells: the run's start and end); an END_TIME before
// START_TIME drops the row. Rows that name nothing known are dropped
// silently and no warning file results.
class ModelData;

class DedicationListReader {
 public:
  static void ReadWhitelist(ModelData& model);
  static void ReadBlacklist(ModelData& model);
};
