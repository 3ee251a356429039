#pragma once
// The virtual_batching table: per equipment, consecutive lots form a virtual
// batch of VIRTUAL_BATCH_LOT_COUNT lots (a whole number from the cell's
// leading digits: 3.7 is 3), and every lot of such a batch but the last lets
// the next one start VIRTUAL_BATCH_START_TIME_REDUCTION_IN_MINS earlier
// (kept in whole seconds, cut toward zero: 1.5 is 90 s, 0.005 is 0 s).
//
// Only a row with a count above 1 and a reduction of at least 1 s switches
// virtual batching on, and the model's virtual-batching option with it; the
// option is cleared when the reader starts. A later valid row for the same
// equipment replaces its values; an invalid one never switches it off. An
// unknown equipment or an empty value drops the row without a message.
class ModelData;

class VirtualBatchingReader {
 public:
  static void Read(ModelData& model);
};
