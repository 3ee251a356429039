#pragma once
// push_pull_info: push-pull segments, stretches of a route whose WIP a pull
// signal limits. Each accepted row is one PushPull with PULL_WIP (any value,
// a cell that is no number reading 0), filed by id, in the list of all
// segments, under its start step, its end step and its route, with the steps
// it covers (CollectCoveredSteps). Segments of one PULL_NAME form one group:
// each takes the id of the first segment read under the name as its group id,
// across files. Option 14 is cleared before the first file and set by every
// accepted row.
//
// A row is dropped silently for an unknown fab (an empty cell names
// "DEFAULT_NO_VALUE") or route, a step the route does not have, the same step
// at both ends, an end before the start (equal positions are kept), or an
// empty PULL_WIP.
class ModelData;

class PushPullInfoReader {
 public:
  static void Read(ModelData& model);
};
