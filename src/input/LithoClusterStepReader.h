#pragma once
// The litho-cluster pass over the process_flow table: marks the steps that
// run inside a litho cluster with their 0-based place in the chain
// (LITHO_CLUSTER_STEP minus 1; empty or "0" gives no place) and marks the
// first and last step of each run of such steps. The marks are set on the
// alternative step a row names and copied up its group steps (route step,
// head step), so a group step carries the marks of its members.
//
// It runs for every model, after the litho_cluster table. Per file: a file
// without LITHO_CLUSTER_STEP ends the pass quietly (neither it nor any later
// file is read, and no marker is written for them); WORK_CENTER, optional in
// the main pass, is mandatory here. Rows the main pass rejected are skipped,
// and nothing is created: a row's steps are looked up, and a row whose fab,
// route or steps are not found is skipped.
//
// Only the data line right before a row, in the same file, counts as the
// row's predecessor P (a skipped line breaks the chain):
// - P's place above the row's place (the row has a lower place, or none)
//   closes P's run: P and its group steps get the end mark;
// - a row with a place takes it unless the route step before its own
//   already has the same or a higher place (a chain only moves forward);
//   it opens a run (start mark) when P exists and has no place.
// Each file appends "==============LITHO_CLUSTER_STEP===========" to
// process_flow.warning.
class FlowStepIndex;
class ModelData;

class LithoClusterStepReader {
 public:
  static void Read(ModelData& model, FlowStepIndex& flow_steps);
};
