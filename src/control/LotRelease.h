#pragma once
// The simulation object that puts lots into the factory and keeps the run's
// clock ticks:
//  - start-of-run lots of the wip and snapshot_wip tables, handed to their
//    equipment, their group or a hold (or, when unloading from their route's
//    last step, leaving the factory as the unload ends), with the expiries
//    of the time windows they start in (LotReleaseInitialLots.cpp);
//  - wafer starts: one release per entry, repeated at a drawn rate for
//    rate-based entries, held by the workload test or by a CONWIP limit, and
//    the closed-loop, workload-controlled and extra releases that the
//    equipment asks for (LotReleaseWaferStarts.cpp);
//  - the report-interval ticks and the agent's pauses (LotReleaseIntervals.cpp).
// Every released lot leaves as a LOT_TO_MACHSET_EVENT to the MachineSet of its
// first step's equipment group.
//
// Lots it creates belong to the factory state; the wafer-start entries belong
// to the model store, except the entries of extra releases, which this object
// owns until their lot is released. Simulation thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/SimObj.h"
#include "kernel/EventCounts.h"
#include "services/RunServices.h"
#include "model/RandomStream.h"
#include "stats/StatEventType.h"

class Kanban;
class Lot;
class Machine;
class MachineSet;
class Product;
class RandomVariable;
class Route;
class SnapshotLot;
class Step;
class TimeWindow;
class WaferStart;
class WipLot;

// The kinds of REPORT_INTERVAL_END_EVENT.
enum ReportIntervalKind : int {
  REPORT_INTERVAL_DAILY = 1,         // 'H', every day
  REPORT_INTERVAL_PERIOD = 2,        // '-', every report interval
  REPORT_INTERVAL_AGENT_STEP = 3,    // 'S', the agent's run step
  REPORT_INTERVAL_AGENT_FIXED = 4,   // 'S', the agent's fixed interval
  REPORT_INTERVAL_AGENT_PERIOD = 5,  // 'S', the agent's report-period end
  REPORT_INTERVAL_HOURLY = 6,        // 'W', every hour
};

class LotRelease : public SimObj {
 public:
  // Attaches the four engines (scope "LotRelease": "Sampling",
  // "AlternativeStep", "Release", "DueDateFactor", in that order).
  explicit LotRelease(const RunServices& services);
  ~LotRelease() override;

  const EventCounts& GetEventCounts() const { return event_counts_; }
  int64_t GetSimTime() const { return getSimTime() > last_event_time_ ? getSimTime() : last_event_time_; }

  // ---- Build time, in this order (ManufManager::Build).
  // A wip row whose lot id is also in snapshot_wip makes no lot: the
  // snapshot restores that lot.
  void CreateWipLots();
  // Lots in process are handed to their machines in process-start order
  // (WipLotBefore), whatever the order of the table.
  void CreateSnapshotWipLots();
  // One RELEASE_LOT_EVENT per entry at its start time (and REPEAT_NO - 1
  // more for a rate-based entry). An entry that starts before START_TIME or
  // whose lot id is also in snapshot_wip is never released.
  void ScheduleWaferStarts();
  // Schedules a REPORT_INTERVAL_END_EVENT of the kind to this object: at
  // time while the simulation is being built, at time + interval once it
  // runs (the next tick of a running interval). A time before START_TIME
  // moves on by whole intervals to the first one not before it, so that the
  // interval is the grid's step also at build time. Nothing is scheduled
  // after END_TIME, and during the run nothing for an interval of 0 or less,
  // which would tick forever within one instant.
  void ScheduleIntervalEvent(int64_t time, int64_t interval, int kind);
  // True from construction until the first event this object handles.
  bool IsBuilding() const { return building_; }

  // ---- Called by the equipment and the agent's commands during the run.
  // A lot has left the factory: under a closed-loop (CONWIP) entry this may
  // schedule the next release of the lot's wafer-start entry, never at or
  // after the entry's end time.
  void ReleaseOnLotExit(Lot* lot);
  // The workload of the product's workload group has dropped to
  // current_workload: the oldest held entry of the product may go at time.
  void ReleaseHeldLot(Product* product, double current_workload, int64_t time);
  // An equipment asks for one more lot of the lot's product (after scrap).
  void ReleaseExtraLot(Lot* lot, int64_t time, int quantity);
  // The start time of the wafer-start entry was changed by the agent: its
  // planned release moves to the new start. An entry released already (or
  // never planned) has nothing to move. False, changing nothing, when the
  // new start is not later than now.
  bool ChangeWaferStart(int wafer_start_id);

  // ---- Start-of-run lots.
  void StartWipInProcess(WipLot* row, Lot* lot);
  // Returns the lots placed: the lot and its child lots.
  std::vector<Lot*> StartWipWaiting(WipLot* row, Lot* lot);
  void StartWipOnHold(WipLot* row, Lot* lot);
  // With kanbans on: the lot enters the kanbans that cover its step, and
  // those its step starts when it is being processed there (a waiting lot
  // takes those at dispatch).
  void EnterKanbans(Lot* lot, bool processing);

  // ---- Route walks shared by releases and start-of-run lots.
  // The step after `step` (the route's first step for null), with branch
  // steps resolved by draws of the route's branch stream; null at the end.
  Step* NextStepForRelease(Route* route, Step* step);
  // The steps at which a lot standing at `first` and its copies start:
  // alternative options, alternative steps of the same name in every option,
  // and per step its members (all, or one chosen by rate).
  std::vector<Step*> CollectStartSteps(Route* route, Step* first);
  // The step's sampling size (the lot attribute's with lot attributes on)
  // limits the wafers the lot carries.
  void ApplySamplingSize(Lot* lot, const Step* step) const;
  // False, with record 86 and a "==WorkloadExceed==" line, when one more lot
  // of the product would exceed the entry's workload limit in the product's
  // workload group.
  bool CheckWorkload(WaferStart* entry, Product* product);

  // ---- Inspection, for the lead's run and the tests.
  int GetLotNameCounter() const { return lot_name_counter_; }
  int GetPendingReleaseCount(const Product* product) const;
  size_t CountHeldWaferStarts(const Product* product) const;
  bool HasReleaseEvent(int wafer_start_id) const;

  void handleEvent(SimEvent* ev) override;
  void print(std::ostream& os) const override;
  void endOfStep() override { setEndOfStepFlag(false); }

 private:
  // createEvent for the four types this object creates; any other type
  // prints "Unknown event type" and gives null.
  SimEvent* CreateEvent(int type, int64_t time, int32_t target_id);
  SimEvent* ScheduleRelease(WaferStart* entry, Product* product, int64_t time, int sequence);

  // ---- LotReleaseWaferStarts.cpp
  void ReleaseLot(SimEvent* ev);
  // The first step the entry's lot performs, by sampling from the entry's
  // start step; the steps sampled out are appended to `skipped`.
  Step* FindFirstPerformedStep(Route* route, WaferStart* entry, std::vector<Step*>& skipped);
  Lot* CreateReleasedLot(WaferStart* entry, Product* product, Route* route, Step* step,
                         int64_t now, int64_t due);
  void ReleaseSkippedLot(WaferStart* entry, Product* product, Route* route,
                         const std::vector<Step*>& skipped, int64_t now, int64_t due);
  void ScheduleNextRelease(WaferStart* entry, Product* product, int sequence, int64_t now);
  // The name gets its number in the lot-name dictionary, and the trace and
  // statistics registries learn it, once.
  void RegisterLotName(const std::string& name);

  // ---- LotReleaseIntervals.cpp
  void ProcessIntervalEnd(SimEvent* ev);

  // ---- LotReleaseInitialLots.cpp
  void StartWipTimeWindows(WipLot* row, Lot* lot, const std::vector<Lot*>& children);
  void RecordWipWindowStart(const Lot* lot, const TimeWindow* window, int64_t base);
  void MarkTimeWindowArrivals(Lot* lot, const Step* step);
  void ScheduleWindowExpiry(TimeWindow* window, Lot* lot, int level, int64_t time);
  void ProcessTimeWindowExpiry(SimEvent* ev);
  // A snapshot lot unloading from its route's last step completes the route
  // at time: a TIME_WINDOW_EXPIRE_EVENT of no window at level
  // kRouteEndLevel, watched among the lot's events.
  static constexpr int kRouteEndLevel = -1;
  void ScheduleRouteEnd(Lot* lot, int64_t time);
  // Record 44 at now, and the lot leaves the factory (rule attributes and
  // user values dropped, release on exit, its events cancelled).
  void CompleteRoute(Lot* lot);
  // A snapshot lot in process, and the machine it goes to once every
  // snapshot row is placed.
  struct InProcessHandOver {
    WipLot* row;
    Lot* lot;
    Machine* machine;
  };
  // StartWipInProcess short of the hand-over: the lot's records and kanbans,
  // and the machine that runs the row's equipment; null when there is none
  // and the lot waits at its step instead.
  Machine* PrepareWipInProcess(WipLot* row, Lot* lot);
  // The load time drawn for each batch being loaded at the snapshot, by
  // (equipment id, load start): the rows of one batch share one draw.
  using BatchLoadDraws = std::map<std::pair<int, int64_t>, double>;
  // In-process lots are appended to in_process rather than handed over.
  void StartSnapshotLot(SnapshotLot* row, Lot* lot, std::vector<InProcessHandOver>& in_process,
                        BatchLoadDraws& batch_loads);

  // ---- Shared helpers (LotRelease.cpp)
  // The factory clock: the time of the event being handled, whoever calls.
  static int64_t Now();
  // Seconds from a floating value, truncated and held within +-1e15 (about
  // 30 million years), so that no conversion overflows.
  static int64_t ToSeconds(double seconds);
  // The members of the step that a lot there runs at: one chosen by rate, or
  // every one; the step itself when it has none.
  void PickMembers(Step* step, std::vector<Step*>& out);
  // Places the lot at the step of its route: recipe, group and stage.
  static void PlaceLot(Lot* lot, const Step* step, int64_t time);
  // The MachineSet of the step's group; a group without one stops the run.
  MachineSet* GroupSetOf(const Step* step) const;
  // LOT_TO_MACHSET_EVENT at time to the MachineSet of the step's group, filed
  // with the lot's pending events; the lot is held hold seconds at the step.
  void SendToGroup(Lot* lot, const Step* step, int64_t time, int64_t hold = 0);
  // Lot records (43, 33, 44, 58, 30 ...), at time.
  void RecordLotEvent(const Lot* lot, StatEventType type, int64_t time) const;
  // Product workload records ('T' as 84, and 86).
  void RecordProductWorkload(const Product* product, StatEventType type, double current) const;
  // Time-window records (41, 42, 78 at now; 39 and 75 of a start-of-run lot
  // at the time its window began).
  void RecordTimeWindow(const Lot* lot, const TimeWindow* window, int priority,
                        StatEventType type) const;
  void RecordTimeWindow(const Lot* lot, const TimeWindow* window, int priority,
                        StatEventType type, int64_t time) const;
  void RecordKanbanEntry(const Lot* lot, const Kanban* kanban, int32_t free_slots) const;

  RandomStream sampling_;
  RandomStream alternative_step_;
  RandomStream release_;
  RandomStream due_date_factor_;
  const RunServices& services_;
  EventCounts event_counts_;
  // The RELEASE_LOT_EVENT of each entry scheduled at build time or by the
  // last ChangeWaferStart, indexed by entry id (ids count from 0, one per
  // schedule row); an entry without one holds a reference that is not live.
  std::vector<EventRef> release_event_by_wafer_start_;
  EventRef* FindReleaseEvent(int wafer_start_id);
  // By product id: entries whose release the workload test refused, oldest
  // first, and the release events scheduled and not yet handled.
  std::unordered_map<int, std::deque<WaferStart*>> held_wafer_starts_;
  std::unordered_map<int, int> pending_release_count_;
  // Entries of extra releases, by entry id, until their release.
  std::map<int, std::unique_ptr<WaferStart>> extra_entries_;
  // In-process rows made for snapshot lots; the machines keep pointers to them.
  std::vector<std::unique_ptr<WipLot>> snapshot_rows_;
  // By (entry id, stream sequence): how many releases in a row the stream
  // scheduled in the same instant; an entry only while the run lasts.
  std::map<std::pair<int, int>, int> zero_spacing_runs_;
  int lot_name_counter_ = 0;
  int extra_entry_counter_ = 1;
  int64_t last_event_time_ = 0;
  bool building_ = true;
};
