#pragma once
// The equipment_efficiency table: periods in which an equipment works at an
// efficiency (a factor, stored as written). Empty dates read as time 0; a
// start before the run's start is raised to it and an end before the run's
// start means the end of the run, so empty dates give the whole run. A row
// with an empty EFFICIENCY, or of an unknown equipment, makes no period.
// Periods of one equipment may overlap; the regrouping object applies them.
class ModelData;

class EquipmentEfficiencyReader {
 public:
  static void Read(ModelData& model);
};
