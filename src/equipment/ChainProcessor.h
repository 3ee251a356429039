#pragma once
// The simulation object of one litho cluster: a chain of equipment (coat,
// expose, develop) that a lot passes in order without queueing or travel in
// between.
//
// The lots of a cluster step queue at their groups as usual. At the end of
// an instant, while the cluster is free, the chain looks at its idle members,
// takes the first queued lot (by CandidateBefore) that can run every
// remaining step of the cluster, and starts it at its place p: each
// completion starts the next place at once on the next member. The members
// from p on are reserved for the lot at their places until it completes
// there. A new lot may enter once the cluster interval has passed: the
// shorter of the first process time and the longest interval time over the
// places (MACH_INTERVAL_COMPLETE_EVENT sets the free mark again). Lots of
// other steps waiting at members are left to the member's own dispatching,
// which the chain wakes, at most once per instant for each member.
//
// Places are 0-based positions in the cluster's chain; a member listed twice
// has two places. Lots, equipment and machines are keyed by id, never by
// address. The chain owns no lot, event or machine. Simulation thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "equipment/ChainRankMemo.h"
#include "kernel/SimEvent.h"
#include "kernel/SimObj.h"
#include "services/RunServices.h"
#include "stats/StatEventType.h"

class Equipment;
class LithoCluster;
class Lot;
class Machine;

class ChainProcessor : public SimObj {
 public:
  // Finds the machine of every member (the machines exist already); a
  // missing one is reported by the directory and left out of the distinct
  // list.
  ChainProcessor(LithoCluster* cluster, const RunServices& services);
  ~ChainProcessor() override;
  ChainProcessor(const ChainProcessor&) = delete;
  ChainProcessor& operator=(const ChainProcessor&) = delete;

  LithoCluster* GetLithoCluster() const { return cluster_; }

  // The last handled time becomes t, and the factory clock follows.
  void SetSimTime(int64_t t);
  // "Now": the latest of the clock, the last handled time and the run's
  // start.
  int64_t GetNow() const;
  // An unscheduled down starts on the member: every lot processing on it at
  // a cluster place is aborted (AbortLot).
  void AbortLotsOnEquipment(Equipment* equipment);

  // MACH_INTERVAL_COMPLETE_EVENT frees the cluster (record 71);
  // LOT_COMPLETE_PROCESS_EVENT completes a place; a signal does nothing
  // more. Every event then wakes the members (signal guard permitting).
  void handleEvent(SimEvent* ev) override;
  // Counts itself with the signal guard, then DispatchCluster.
  void endOfStep() override;
  // "litho cluster <name>".
  void print(std::ostream& os) const override;

  // The end-of-instant pass: while free, starts at most one lot; then wakes
  // every idle member without reservation that has a lot of another step
  // queued and was not woken yet in this instant. Allocation-free once its scratch lists have grown: the queues
  // are read in place until a finished lot has to be taken out.
  void DispatchCluster();

  // Candidate order: higher place first, then earlier due date, then
  // earlier arrival at the step, on what a walk read of the two lots.
  static bool CandidateBefore(const ChainRankMemo::Key& a, const ChainRankMemo::Key& b);

  // Reservations, per equipment and place. Releasing a lot that is not
  // there prints "remove litho cluster lot is not the same lot:<lot id>,
  // <equipment>" and stops the run.
  void ReserveLot(const Equipment* equipment, int place, const Lot* lot);
  void ReleaseReservation(const Equipment* equipment, int place, const Lot* lot);
  void ReleaseLaterReservations(int place, const Lot* lot);
  bool IsReserved(const Equipment* equipment, int place, const Lot* lot) const;
  bool HasReservation(const Equipment* equipment) const {
    return reservations_.count(IdOf(equipment)) != 0;
  }
  bool IsFree() const { return free_ != 0; }

 private:
  // What FindReticles reads of a lot (its place follows from the step):
  // lots alike in these get the same answer while the holders stay as they
  // are.
  struct ReticleKey {
    int32_t product;
    int32_t route;
    int32_t step;
    int32_t recipe;
    bool operator==(const ReticleKey&) const = default;
  };
  // A queued lot that may enter, with what the walk read of it once every
  // idle member had ranked its queue.
  struct Candidate {
    Lot* lot;
    Machine* machine;
    int place;
    uint32_t member;  // distinct_ index of the machine
    ReticleKey reticles;
  };
  using WalkKey = ChainRankMemo::Key;
  // What the pass saw of an idle member's queue, so that the wake of the
  // member's own dispatching need not read the queue again when nothing
  // started.
  struct QueueSeen {
    const void* queue = nullptr;
    size_t size = 0;
    uint64_t pass = 0;
    bool other_step = false;  // a lot of a step outside the cluster waits
  };
  // The most keys a walk remembers as short of reticles; the candidates of
  // further keys are tested as usual.
  static constexpr size_t kMaxShortKeys = 64;

  static int32_t IdOf(const Equipment* equipment);
  // The place of the lot's step; -1 outside the cluster.
  int PlaceOf(const Lot* lot) const;
  Machine* MachineOf(const Equipment* equipment) const;
  int StateOf(const Equipment* equipment) const;

  // Checks that no lot of the walk waits before two members, then puts the
  // candidate indices into ranked_ in candidate order (CandidateBefore, ties
  // in walk order), from the shared memo when the walk's keys match it.
  void RankCandidates();
  void TryStartLot();
  // Whether a later member (a step after the lot's with a higher place)
  // keeps the lot out: a down (2 to 7) always, PENDING_DOWN only at place 2.
  bool LaterMemberBlocks(const Lot* lot, int place) const;
  // A reticle for every remaining place; the last one other than the
  // model's no-reticle entry, with its member's machine, is kept.
  bool FindReticles(const Lot* lot, int place, int& reticle_id, Machine*& holder);
  // The working copy of the checks before a start, put on the lot's
  // product, route and step: one clone, made at the first check and reused,
  // so that a pass allocates nothing. Only what the dedication and reticle
  // tests read of a lot is set.
  Lot& ScratchCopyOf(const Lot& lot);
  void StartLot(Lot* queued, Machine* machine, int place, int reticle_id, Machine* holder);
  SimEvent* StartStepProcessing(Lot* lot, Equipment* equipment, int64_t start, int64_t end);
  void CompleteStepProcessing(SimEvent* ev);
  void AbortLot(Equipment* equipment, Lot* lot);
  // Takes a capacity unit for a lot put on a member that is down or waits
  // for a down, keeping the member's state.
  void OccupyDownMember(Equipment* equipment, Lot* lot);
  void WakeMembers();

  // The lot's completion events and its reticle holder.
  void FileCompletion(const Lot* lot, SimEvent* ev);
  void DropCompletion(const Lot* lot, const SimEvent* ev);
  // Gives the held reticle back and wakes the groups that use it.
  void ReturnHeldReticle(Lot* lot);
  // A sampled or child-reduced lot runs every place with the quantity it
  // entered with and gets its saved quantity back as it leaves, less the
  // wafers scrapped at the places before.
  void NoteScrapWhileReduced(const Lot* lot, int wafers);
  void RestoreChainQuantity(Lot* lot);

  void Record(const Lot* lot, StatEventType type, const Equipment* equipment);
  void RecordInterval();
  SimEvent* NewEvent(int type, int64_t time, SimObj* target);

  LithoCluster* cluster_;
  const RunServices& services_;
  std::vector<Machine*> machines_;  // by place; null where a member has none
  std::vector<Machine*> distinct_;  // first appearance order
  // Lot id -> its live LOT_COMPLETE_PROCESS_EVENTs.
  std::map<int32_t, std::vector<EventRef>> completions_;
  // Equipment id -> place -> lot ids reserved there.
  std::map<int32_t, std::map<int, std::set<int32_t>>> reservations_;
  // Lot id -> the machine that took a reticle for it.
  std::map<int32_t, Machine*> reticle_holders_;
  // Lot id -> wafers scrapped inside the chain while its quantity was
  // reduced.
  std::map<int32_t, int> scrapped_while_reduced_;
  // By distinct_ index: the instant the member's dispatching was last woken.
  std::vector<int64_t> last_wakeups_;
  int64_t last_event_time_;
  uint8_t free_ = 1;

  // Scratch of DispatchCluster, kept for their capacity.
  std::vector<size_t> idle_;  // distinct_ indices
  std::vector<Candidate> candidates_;  // in walk order
  std::vector<WalkKey> walk_keys_;     // every lot the walk kept, in walk order
  // The run's shared memo (RunServices::chain_ranks), else this one.
  ChainRankMemo own_ranks_;
  std::vector<uint32_t> key_of_;       // by candidate: its walk_keys_ index
  std::vector<uint32_t> ranked_;       // candidate indices in candidate order
  std::vector<int32_t> lot_ids_;       // the one-member test's sorted copy
  std::vector<QueueSeen> seen_;        // by distinct_ index
  // By distinct_ index: whether the member may pass a lot over for its
  // toggle group, as TryStartLot found it.
  std::vector<uint8_t> may_toggle_;
  uint64_t pass_ = 0;
  bool started_ = false;  // the current pass started a lot
  std::vector<Lot*> walk_;
  std::vector<ReticleKey> short_of_reticles_;  // of the current TryStartLot walk
  std::unique_ptr<Lot> scratch_;
};
