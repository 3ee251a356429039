#pragma once
// kanban_info: WIP limits over stretches of a route. A row names a stretch
// and its maximum lots (MAX_LOT, at least 1) with four WIP thresholds (empty:
// 0). The two ends are not compared: the same step, or an end before the
// start, is kept as it stands.
//
// A stretch inside an alternative group stands for one stretch per option:
// the start and the end each stand for their namesakes in every option
// (CollectAlternativeSteps), and a kanban is built for every pair that lies
// in one option (or in none), in option order. A start inside a litho
// cluster is moved back along the route to the cluster's first step; a
// cluster step with nothing before it prints "kanban info error,row:<n>,start
// step is in litho cluster step but the LC start is NULL" (n: the data row
// of its file, from 1) and ends the run.
//
// Each kanban is filed by id, in the list of all kanbans, by its name (a
// later kanban of the name takes the entry), under its start step and that
// step's equipment group, its end step and its route. Option 1 is cleared
// before the first file and set by every row that passes the checks, whether
// or not a pair of its steps matched.
//
// A row is dropped silently for an unknown fab (an empty cell names "FAB")
// or route, a step the route does not have, an empty MAX_LOT or one below 1,
// or an upper threshold below its lower one (lots or kanbans).
class ModelData;

class KanbanInfoReader {
 public:
  static void Read(ModelData& model);
};
