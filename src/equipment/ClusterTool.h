#pragma once
// The part shared by the two cluster tool models: ClusterProcessor
// (processor type 4, each lot takes its own set of chambers) and
// BatchClusterProcessor (processor type 5, a batch takes one set). A robot
// feeds up to 18 chambers; which chambers a recipe runs on, and how fast,
// is the recipe's operating mode on the chambers that are free.
//
// This class holds the chamber bookkeeping (ClusterToolChambers.cpp), the
// capacity, the event dispatch and the end-of-instant passes
// (ClusterTool.cpp), and the dispatch work both models share
// (ClusterToolDispatch.cpp); the phases and events of lots in process, the
// downs and the start-of-run lots are in their own files, each model's
// start-of-run placement with the model (*InitialWip.cpp).
//
// Per chamber the tool keeps its state (an equipment state code,
// factory/EquipmentState.h: IDLE, BUSY, a down state 2 to 7 or
// PENDING_DOWN), the number of lots that hold it and its open flag: a BUSY
// chamber whose lot has ended its interval may take one more lot. Every
// chamber operation works on the tool's own equipment; positions 1 to 18
// are unique on it (the chamber table keeps the first row of a position),
// a chamber at another position can be in no mask.
//
// Invariants: 0 <= free capacity <= CAPACITY; a use count never drops
// below 0; the mode memo only grows, since the operating modes are fixed
// for the run. Simulation thread only.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "equipment/KeptPlans.h"
#include "equipment/Machine.h"
#include "model/ChamberMask.h"

class Batch;

class ClusterTool : public Machine {
 public:
  // The equipment's chambers start IDLE, unused and open (and up in the
  // factory state); the free capacity is CAPACITY and the tool idle.
  ClusterTool(Equipment* equipment, const RunServices& services);
  ~ClusterTool() override;

  // ---- Machine's operations.
  // Nothing after the run's end; before START_TIME only the groups are
  // woken. Otherwise passes of: chamber maintenances, unloads, processes,
  // one dispatch, loads; repeated while a pass did something, at most
  // 4 x CAPACITY + 2 passes, the last of which prints "<name> goes into
  // multiple concourrent schedule in cluster tool " (a warning: what is
  // left waits for the next instant the tool is woken in). Then the group's
  // wake-up relay, when it handed the tool its turn, goes on.
  void endOfStep() final;
  // Whether a group's wake-up may hand the tool on by its relay
  // (equipment/WakeRelay.h): only a batch cluster tool, and only one that no
  // object ever sends a signal and whose chambers never go down. With its
  // pending lists and its queue empty, a pass starts nothing; what is left
  // of it is its count with the signal guard, which decides whether a
  // further signal to the tool at the time of the last one goes, and the
  // repair of the chamber downs it filed. Signals come to a member of a
  // litho cluster (from its chain processor), to a tool of the agent's
  // dispatch modes (at its decision deadlines), to a schedule-driven tool
  // (when rule attributes expire) and to a tool with a filed chamber down
  // (when operators come free); a single-lot cluster tool signals itself for
  // a queued lot whose minimum wait is not over, which only its lots tell.
  // None of these changes during a run that uses the relay.
  bool MayRelayWake() const override;
  void AddInitialWip(WipLot* row, Lot* lot) override;
  void NotImplemented() override { StopNotImplemented(); }
  // One unit per lot (batch) that starts: the tool is no longer idle and
  // turns BUSY. With none free: "no capacity for consumption
  // ConsumeCapacity <name>" and the run stops.
  void ConsumeCapacity() override;
  // The unit back; the last one makes the tool idle and, unless it is down,
  // IDLE (PENDING_DOWN included, so that its down can start). With all free
  // already: "<now> capacity for <name> greater than org (ReleaseCapacity) "
  // and the run stops.
  void ReleaseCapacity() override;

  // ---- Chambers (ClusterToolChambers.cpp).
  // A lot takes the chambers of the mask: each is BUSY, held once more and
  // closed, and up in the factory state. ReleaseChambers gives them back:
  // a chamber no lot holds any more turns IDLE if it was BUSY (other states
  // stay). Both first meet every chamber of the equipment in list order: a
  // position outside 1 to 18 prints "chamber position DATA_ERROR " (release:
  // followed by "<chamber> eqt: <equipment>") and stops the run.
  void OccupyChambers(ChamberMask mask) override;
  void ReleaseChambers(ChamberMask mask) override;
  // The chambers of the mask; the same position check as above.
  std::set<Chamber*, RecordIdLess> GetChambersInMask(ChamberMask mask) const;
  // Working chambers (IDLE, BUSY or PENDING_DOWN) in the group, or of the
  // whole tool for a null group.
  ChamberMask GetAvailableChamberMask(const EquipmentGroup* group) const override;
  // The chambers the group may start a lot on now: in the group, and IDLE
  // or BUSY but open. Empty for a null group.
  ChamberMask GetEquipmentGroupChamberMask(const EquipmentGroup* group) const override;
  // BUSY or PENDING_DOWN chambers.
  ChamberMask GetOccupiedChamberMask() const;
  // Whether a chamber in the group (any, for a null group) is down (2 to 7).
  bool HasDownChamber(const EquipmentGroup* group) const;
  // Whether a lot of the recipe can start on the chambers the group may use
  // now: the recipe has an operating mode on them and, on an equipment that
  // waits for the full operating mode, that mode is as fast as the one the
  // recipe takes on every chamber of the tool, or a chamber of the group is
  // down. Runs for every (recipe, group) pair of the
  // queue at every dispatch; a pair seen before is one hash lookup on
  // (recipe id, mask value), without a string and without allocation.
  bool CanStartLotOnChambers(const Recipe* recipe, const EquipmentGroup* group);
  // What the memo holds for the pair: no operating mode; a mode slower than
  // the full mode, on an equipment that waits for the full mode.
  bool IsUnrunnableMask(int value, const Recipe* recipe) const;
  bool IsFullModeWaitMask(int value, const Recipe* recipe) const;
  // The factor of the operating mode the recipe (else the recipe "*") takes
  // on the chambers of the mask.
  double GetModeFactor(const Recipe* recipe, ChamberMask mask) const;
  // The factor of the mode the recipe takes with every chamber of the tool
  // free: what a tool that waits for the full operating mode waits for. It
  // is the mode the lookup keeps for the whole tool, not the recipe's
  // fastest: when a slower mode listed first also fits the whole tool, the
  // fastest is never chosen and waiting for it would keep lots off an idle
  // tool for ever.
  double GetFullModeFactor(const Recipe* recipe) const;
  // Whether a lot of the recipe that would run at factor f on the chambers
  // of the mask runs slower than the full mode; the answer is kept in the
  // memo of the (recipe, mask) pair, so a pair seen before costs one hash
  // lookup.
  bool IsBelowFullMode(const Recipe* recipe, ChamberMask mask, double f);
  // Whether the lot's recipe has a mode on the chambers its group may use
  // now and the groups of the lots on the equipment leave some chamber out.
  bool CanLotUseChambers(const Lot* lot) const;
  // Chamber downs put aside, first in first out per chamber. The tool keeps
  // the events, it does not own them; Take gives null when none waits.
  void AddPendingChamberDown(const Chamber* chamber, SimEvent* ev);
  SimEvent* TakePendingChamberDown(const Chamber* chamber);

  // Per-chamber values. A chamber of another equipment reads as IDLE,
  // unused and closed, and takes no change.
  int GetChamberState(const Chamber* chamber) const;
  void SetChamberState(const Chamber* chamber, int code);
  int GetChamberUseCount(const Chamber* chamber) const;
  bool IsChamberOpen(const Chamber* chamber) const;
  void SetChamberOpen(const Chamber* chamber, bool open);

  // The chamber's state code, also told to the factory state: a chamber
  // counts as working unless in a down other than TG. A null chamber or one
  // of another equipment is ignored.
  void SetChamberStateCode(const Chamber* chamber, int code);
  // When the tool, or the chamber, is expected to be free: the last
  // in-process event (for the chamber: the first one using it), else now +
  // the process time of the tool's last lot (at least 1 s), else now + 1.
  int64_t GetEquipmentFreeTime() const;
  int64_t GetChamberFreeTime(const Chamber* chamber) const;
  // The filed chamber downs waiting for their repair, in filing order.
  size_t CountChamberDownsAwaitingService() const { return chamber_service_queue_.size(); }
  bool IsChamberAwaitingService(const Chamber* chamber) const;

  // ---- Dispatch, shared by both models (ClusterToolDispatch.cpp).
  // The dispatch decision's chamber test: one pass over the queue the tool
  // dispatches from, asking CanStartLotOnChambers once per distinct (group
  // of the lot's step, recipe of the step) until one answers true. With the
  // memo warm it looks at no operating mode and allocates nothing.
  bool CanQueuedLotStartOnChambers() override;
  // Whether some chamber is usable now: IDLE, or BUSY and open.
  bool HasUsableChamber() const;

  // Whether an unscheduled down (MACH_UNSCHEDULE_DOWN) acts at the time:
  // its rule's active period, carried in the first two values, includes
  // both ends.
  static bool IsDownActiveAt(const SimEvent& ev, int64_t time);

 protected:
  // The handler table of both models; ClusterProcessor adds the end of a
  // production delay, which BatchClusterProcessor is never sent.
  EventFate HandleEventType(SimEvent* ev) override;
  // The model's dispatch step of a pass: choose and start one lot
  // (ClusterProcessor) or one batch (BatchClusterProcessor). True when it
  // started something.
  virtual bool DispatchOne() = 0;
  // The common start of DispatchLot and DispatchBatch: lots queued, a free
  // unit, the tool IDLE or BUSY, production allowed, the tool idle or of
  // MODE_TYPE 1, and a usable chamber; then the dispatch decision, and the
  // answer is the ranked queue itself (often a group's queue of thousands
  // of lots), valid until the queue changes. Null, with nothing asked, when
  // one of these fails or the queue is empty.
  const std::list<Lot*>* PrepareRankedQueue();
  // The same for DispatchBatch, which forms its batches from a filtered
  // copy: `walk` becomes a copy of the ranked queue; false for null.
  bool PrepareDispatch(std::vector<Lot*>& walk);

  // ---- Batches (overridden by the batch cluster tool).
  // Whether the lots on the tool are batch lots.
  virtual bool RunsBatches() const { return false; }
  // The batch a batch lot stands for; null for a null lot.
  virtual Batch* BatchOf(Lot* /*batch_lot*/) { return nullptr; }
  // Frees a batch after its unload with its batch lot.
  virtual void DiscardBatch(Lot* /*batch_lot*/) {}
  // The process end (also listed among the in-process events) and the
  // interval end, each carrying the factor and the chambers it was timed by.
  SimEvent* ScheduleProcessEnd(Lot* lot, int64_t start, int64_t end, double factor,
                               const std::string& chambers);
  SimEvent* ScheduleIntervalEnd(Lot* lot, int64_t end, double factor,
                                const std::string& chambers);
  // The lot an event of the tool is about: the lot it carries, or on a
  // batch cluster tool the batch lot of the event's key while the batch is
  // held (null after its unload).
  virtual Lot* LotOfEvent(const SimEvent& /*ev*/, Lot* carried) { return carried; }

 private:
  struct ChamberSlot {
    Chamber* chamber;
    uint32_t bit;        // ChamberMask::BitOf its position; 0 outside 1 to 18
    int32_t state = 0;   // chamber_state_: an equipment state code
    int32_t use_count = 0;  // chamber_use_count_: lots holding the chamber
    bool open = true;    // chamber_open_
  };
  // What the memo knows of a (recipe, mask value) pair; a pair is runnable
  // or not, and waits for the full mode or starts, never both.
  enum ModeMemo : uint8_t {
    kRunnable = 1,
    kUnrunnable = 2,
    kFullModeWait = 4,
    kFullModeStart = 8,
  };

  // The passes of endOfStep.
  void RunEndOfStep();
  // One pass of the end of the instant; true when one of its last four
  // steps did something.
  bool RunPass();
  // Null for a chamber of another equipment.
  ChamberSlot* FindSlot(const Chamber* chamber);
  const ChamberSlot* FindSlot(const Chamber* chamber) const;
  // The position check of the three mask readers.
  void CheckPositions(bool name_the_chamber) const;
  // The bits of the positions of the equipment's chambers in the group; all
  // for a null group when `null_is_all`, else none.
  uint32_t GroupBits(const EquipmentGroup* group, bool null_is_all) const;
  // Writes '1' for each chamber that counts and '0' for each that does not,
  // in list order, as the mask builders do.
  template <class Counts>
  ChamberMask BuildMask(uint32_t group_bits, Counts counts) const;
  static uint64_t MemoKey(const Recipe* recipe, uint32_t bits);
  uint8_t MemoOf(const Recipe* recipe, int value) const;

  // ---- Lots in process (ClusterToolProcessEvents.cpp; the unload end and
  // the bank end in ClusterToolUnload.cpp). On a batch cluster tool the
  // events carry the batch lot and each step done per lot walks the
  // members. A cancelled event changes nothing but the registries.
  void ProcessOperatorRelease(SimEvent* ev);
  void ProcessIntervalComplete(SimEvent* ev);
  void ProcessLotProcessComplete(SimEvent* ev);
  void ProcessLotRejoin(SimEvent* ev);
  void ProcessLoadComplete(SimEvent* ev);
  void ProcessUnloadComplete(SimEvent* ev);
  void ProcessSetupComplete(SimEvent* ev);
  void ProcessBankEnd(SimEvent* ev);
  // ---- Phase starts (ClusterToolPhases.cpp): the starts of unloads,
  // processes and loads of one pass, each walking a copy of its pending
  // list; true when one started. A lot waits while no candidate operator
  // group of the active shifts has the operators its phase needs.
  bool StartUnloads();
  bool StartProcesses();
  bool StartLoads();

  // ---- Downs (ClusterToolDowns.cpp): each event goes to the chamber's
  // handler when it carries a chamber, else to the equipment's; an up then
  // asks for the next failure of its rule. A postponed down starts at its
  // latest start.
  void ProcessUp(SimEvent* ev);
  void ProcessDown(SimEvent* ev);
  void ProcessScheduledDown(SimEvent* ev);
  void ProcessUnscheduledDown(SimEvent* ev);
  void ProcessLatestDownStart();
  // Announcements (62, 63) on the equipment: held to the latest start while
  // the queue is long, else started at once on an idle tool; on a busy one a
  // planned down waits for the free time (PENDING_DOWN) while an
  // unscheduled one finishes the unloads, cancels the lot events and starts.
  // On a down tool both wait for the next up.
  void MeetEquipmentDown(SimEvent* ev, bool interrupts);
  // The cluster tool's own postpone test: unlike the other tools, a
  // threshold of 0 holds the down for any non-empty queue.
  bool MayHoldEquipmentDown(const SimEvent& down) const;
  // Finishes the unloads that wait (at once, without operators), then
  // starts the down.
  void StartDownNow(const SimEvent& down);
  void FinishUnloadsForDown();
  bool IsBatchCluster() const;
  void ProcessMachineDown(SimEvent* ev);
  void ProcessMachineUp(SimEvent* ev);
  // Announcements on a chamber: never held for the queue. A planned down
  // waits for the lots holding the chamber (PENDING_DOWN, announced again at
  // the chamber's free time); an unscheduled one starts under them. On a
  // chamber in a down both wait in pending_chamber_downs_ for its up.
  void ProcessChamberScheduledDown(SimEvent* ev);
  void ProcessChamberUnscheduledDown(SimEvent* ev);
  // The overlap warning of a down (with a threshold) that found its target
  // down, and the copy put aside for the chamber's up.
  void PutChamberDownAside(const SimEvent& down, bool warn);
  void ProcessChamberDown(SimEvent* ev);
  void ProcessChamberUp(SimEvent* ev);
  // The throughput factor of the wildcard recipe on every working chamber;
  // 0 while the equipment is down, for a chamber's down and up records.
  double WorkingChambersFactor(bool zero_when_down) const;
  // Records 13 or 14 once per group of the equipment (of the chamber, for a
  // chamber down), ascending id; one without a group when the equipment is
  // in no group.
  void RecordDownPerGroup(const SimEvent& ev, const Chamber* chamber, StatEventType type,
                          int32_t down_kind, const char* name, double value);
  // The lot whose process time estimates a free time: the last of the held
  // lots followed by the processing lots not among them; null when none.
  const Lot* LastEquipmentLot() const;
  int64_t FreeTimeFromLots() const;

  // ---- Chamber maintenance (ClusterToolMaintenance.cpp). A started chamber
  // down is filed until its operators are on shift and free; then its up is
  // scheduled after its duration. One filing per chamber: a second down of
  // the chamber before its repair started prints "same chamber down twice
  // before servicing " and is dropped.
  void AddChamberDownForService(const SimEvent& down);
  // Step 1 of every pass: starts the repair of each filed down whose
  // operators are there. A filed chamber found in no down state stops the
  // run (" Chamber Processor SchedMaintenanceChamber inconsistent state,
  // only down state ").
  void SchedMaintenanceChamber();
  // Asks for an end-of-instant pass while a chamber waits for its repair.
  void RequestChamberService();
  // Whether the group works in the last shift of the active-shift list: each
  // shift's answer replaces the one before (none gives false).
  bool IsOnShiftForChamberService(const OperatorGroup* group) const;

  // ---- Phase starts and usage counters (ClusterToolPhases.cpp,
  // ClusterToolCounters.cpp).
  // The operator group that takes a phase now, with its shift and the
  // operators it books.
  struct OperatorChoice {
    OperatorGroup* group = nullptr;
    Shift* shift = nullptr;
    int32_t count = 0;
  };
  // The first candidate group (OperatorActivity) of the active shifts with
  // enough free operators; the no-operator group needs none.
  bool ChooseOperators(int activity, OperatorChoice& choice);
  void StartLoad(Lot* lot, const OperatorChoice& choice);
  void StartProcess(Lot* lot, const OperatorChoice& choice, double factor,
                    const std::string& chambers);
  void ScheduleUnloadEnd(Lot* lot, const OperatorChoice& choice, int64_t end);
  // The type 5 record of a lot whose processing starts.
  void RecordProcessStart(const Lot* lot, int32_t batch_id, const std::string& chambers,
                          double share);
  // The booking records of a phase (35, and 36 when no release was
  // scheduled), naming the lot.
  void RecordBooking(const Lot* lot, int32_t batch_id, const OperatorChoice& choice,
                     const SimEvent* release);
  // A processing start advances the counters of the equipment and of the
  // chambers the lot runs on; one at a spec plans a down of the whole
  // equipment and goes back to 0.
  void UpdateCounters(Lot* lot, int64_t duration, const std::string& chambers);
  void ResetCounter(const EquipmentCounter* counter, std::optional<double>& value);
  // The value of a counter by its name, shared by the equipment's and the
  // chambers' counters of one name.
  std::optional<double>& CounterValueOf(const EquipmentCounter* counter);
  // The recipe of the lot's recipe id; an unknown id prints "Not able to
  // find recipe :" and gives null.
  const Recipe* LotRecipe(const Lot* lot) const;

  // ---- Lot records of the tool, at the time, with the mask; batch_id is
  // -1 on a cluster tool.
  void RecordLot(const Lot* lot, int32_t batch_id, StatEventType type, const std::string& mask,
                 const OperatorChoice& choice, int64_t time);
  // Processing records: the factor of the chambers occupied now.
  void RecordProcessEnd(const Lot* lot, int32_t batch_id, StatEventType type,
                        const std::string& mask);
  // The unload end of one lot from its type 10 record on: time windows,
  // scrap, bank or the onward move (a batch's members each run it).
  void FinishUnload(Lot* lot, int32_t batch_id, const std::string& mask,
                    const OperatorChoice& choice, int64_t time);
  // A lot leaves the factory from the tool. What goes with it of its rule
  // attributes: after an unload everything (a batch's members keep their
  // user values), after a bank hold nothing.
  enum class RuleRemoval { kNone, kAttributes, kAttributesAndUserValues };
  void LeaveFactoryFrom(Lot* lot, RuleRemoval removal);
  // Opens the chambers of the mask after a position check.
  void OpenChambers(const std::string& mask);

  // The text of the occupied chambers, written into occupied_text_.
  const std::string& OccupiedText();

  // Reused walks, candidate lists and mask texts: the phase starts and the
  // handlers allocate nothing per lot once these have grown.
  std::vector<Lot*> phase_walk_;
  std::vector<OperatorGroup*> operator_candidates_;
  std::string phase_mask_;
  std::string event_mask_;
  std::string occupied_text_;
  // Counter values of chamber counters, by counter record: the slot in the
  // machine's counter values.
  std::unordered_map<const EquipmentCounter*, size_t> chamber_counter_slots_;

  std::vector<ChamberSlot> chambers_;  // the equipment's chamber list order
  // By chamber id: the downs waiting for the chamber's lots to leave.
  std::map<int32_t, std::deque<SimEvent*>> pending_chamber_downs_;
  // The filed chamber downs in filing order, at most one per chamber (the
  // list is short: one entry per chamber at most).
  std::vector<DownRepair> chamber_service_queue_;
  // By MemoKey: ModeMemo bits. Holds the four memo tables of the pairs
  // (recipe, mask value) in one lookup.
  std::unordered_map<uint64_t, uint8_t> mode_memo_;
  // Scratch of CanQueuedLotStartOnChambers: the pairs asked in this call,
  // and by step id the stamp of the last call that met the step (a step
  // decides the pair, so a step met before needs no look at all).
  std::vector<std::pair<const EquipmentGroup*, const Recipe*>> asked_pairs_;
  std::vector<uint64_t> step_seen_;
  uint64_t check_stamp_ = 0;

  // What the interval of each lot (batch lot) in process took from a
  // schedule-driven tool's plan.
  KeptPlans kept_plans_;
  // Takes the plan of the lots (the lot alone, or a batch's members) for
  // the lot (batch lot) in process; kept only while its process end is
  // still to come.
  void TakePlan(Lot* lot, std::span<Lot* const> lots, int64_t now);
  // Gives the lot's kept plan back (with `restore`) and forgets it.
  void SettleTakenPlan(const Lot* lot, bool restore);
};
