#pragma once
// The equipment_workcenter_mapping table: the tools of each work centre.
// Read late, when the tools and the work centres that the process flow names
// exist; a work centre that only this table names is created here, with the
// next work-centre id.
//
// A row whose EQPT_ID names no tool is dropped before its work centre is
// looked at (so a centre named only in such rows is never made), and so is a
// row with an empty WORK_CENTER; both silently. Names are compared exactly.
// A repeated (WORK_CENTER, EQPT_ID) pair is one membership, entered on both
// sides: the centre lists the tool and the tool lists the centre.
class ModelData;

class EquipmentWorkcenterMappingReader {
 public:
  static void Read(ModelData& model);
};
