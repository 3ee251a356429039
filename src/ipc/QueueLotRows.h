#pragma once
// The rows of the agent's lot tables (QueueLot) for lots waiting at an
// equipment or a work centre, and for every lot in the factory. The
// processed-lot rows are the factory state's own (its history).
//
// The columns a producer does not fill stay empty: the queue lists fill 34
// keys, the factory-wide list 44; neither fills complete_process_time nor
// dispatching_score. A lot whose step is unknown gets empty step names.
#include <string>
#include <string_view>

class Equipment;
class FactoryState;
class Lot;
class ModelData;
class QueueLot;
class Step;

// Lots whose step's recipe name holds this text are exempt from the agent:
// they stand before every decided lot, always hold a decision, and the queue
// lists leave them out. The table reader splits every cell at each comma,
// so no recipe name read from a table can hold six of them: the rule is
// kept for recipes named otherwise, and never fires on table data.
inline constexpr std::string_view kAgentExemptRecipeMark = ",,,,,,";
// Whether the step's recipe name holds the mark; false for no step or
// recipe.
bool IsAgentExemptStep(const Step* step);

class QueueLotRows {
 public:
  QueueLotRows(const ModelData& model, const FactoryState& factory);

  // The lot waits for `equipment` (null: at a work centre) and is listed
  // under the id and name of `listed` (its parent-or-self lot in an
  // equipment's list). An equipment's row carries its setup, process and
  // interval times in minutes (0 when not positive; the nominal values, so
  // that asking draws nothing from the equipment's random streams), the
  // lot's count of ranked queues and whether a faster equipment is chosen;
  // a work centre's row has -1.0 for the three times.
  void AppendQueued(QueueLot& table, const Lot& lot, const Lot& listed,
                    Equipment* equipment) const;
  // Every lot in the factory: the queue columns without equipment values
  // (0.0), with the lot's own start-process time and holding equipment, its
  // stage, its rework return point and its open splits.
  void AppendWip(QueueLot& table, const Lot& lot) const;

 private:
  // The columns every producer fills alike.
  void AppendCommon(QueueLot& table, const Lot& lot, const Step* step) const;
  void AppendSplits(QueueLot& table, const Lot& lot) const;
  void AppendReturnPoint(QueueLot& table, const Lot& lot) const;

  const ModelData& model_;
  const FactoryState& factory_;
  // END_TIME's text, the start-process time of every queued lot: written
  // once per list.
  const std::string end_time_text_;
};
