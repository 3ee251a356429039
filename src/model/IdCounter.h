#pragma once
// The running id counter of one record kind. It holds the last id handed out,
// -1 before the first, so the first record of a kind gets id 0 and every id is
// the record's slot in the model store's vector of its kind. A kind that the
// store keeps in no such vector may count from another first id (the downs
// count from 1, the numbering that down snapshots and down events carry).
//
// A counter lists itself once, on its first use, in one process-wide list, so
// that ResetAll brings every kind back to -1 (between test cases) without a
// hand-kept list of kinds that a new record class could be missing from.
// Counters are constant-initialised, so a counter is usable whatever the order
// in which static objects are built. A counter must have static storage
// duration (a namespace-scope object in its record's .cpp): the list keeps its
// address for the whole process.
class IdCounter {
 public:
  constexpr IdCounter() = default;
  explicit constexpr IdCounter(int first) : first_(first), last_(first - 1) {}
  IdCounter(const IdCounter&) = delete;
  IdCounter& operator=(const IdCounter&) = delete;

  // Advances the counter and returns the new id.
  int Next();
  // The last id handed out, one below the first id when none.
  int Last() const { return last_; }

  // Every counter used so far restarts below its first id. Only for tests:
  // records that still exist keep their ids.
  static void ResetAll();

 private:
  int first_ = 0;
  int last_ = -1;
  bool listed_ = false;
};
