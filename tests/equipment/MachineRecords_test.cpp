// The statistics records a machine writes: the type names, the type
// changes of toggle downs, the lot block, operator and reticle fields and
// the time of process records.
#include <array>
#include <cstring>
#include <new>
#include <functional>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "model/Chamber.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/OutputSwitches.h"
#include "stats/StatEventType.h"
#include "stats/StatRecordDemand.h"

namespace machine_records_test {

namespace {

// Calls a machine's record writers one by one and compares the fields of the resulting statistics
// records. SetUp builds the model, delivers a signal that puts the machine's clock at kStart +
// 500, and then clears the trace, so a test sees only its own records through LastRecord() and
// Records(). The later tests also derive a StatRecordDemand from the outputs enabled in
// StatManager and hand it to TraceManager, which decides whether a record arrives and how much of
// it is filled. Both managers are shared state, so the order of resetting, enabling and writing
// matters.
class MachineRecordsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Build();
    Deliver(&BuiltMachine(), SIGNAL_SIMOBJ_EVENT, kStart + 500);
    TraceManager::GetInstance().Reset();
  }
  // Passes an operator quantity of 2 even when there is no group, so a test can see whether the
  // record takes the quantity over or drops it.
  void RecordLot(const Lot* lot, const OperatorGroup* group = nullptr, const Shift* shift = nullptr) {
    BuiltMachine().RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, Machine::kNoChamberMask,
                                  shift, group, 2, StatEventType::LOT_START_LOAD_EVENT,
                                  kStart + 500, nullptr);
  }
};

// E1 with chambers at positions 1 to 3, read in with the model as a run's
// equipment is, before the first record.
class ChamberRecordsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Positions count from 1, while chambers_ and the chamber ids of a record count from 0:
    // position 3 is found at index 2.
    for (int position = 1; position <= 3; ++position) {
      auto* chamber = new Chamber("CH" + std::to_string(position), equipment_, position);
      Model().AddChamber(chamber);
      // The chamber is made known to the model and to its equipment, both before Build().
      equipment_->SetChamber(chamber);
      chambers_.push_back(chamber);
    }
    Build();
    Deliver(&BuiltMachine(), SIGNAL_SIMOBJ_EVENT, kStart + 500);
    TraceManager::GetInstance().Reset();
  }
  std::vector<Chamber*> chambers_;
};

TEST_F(ChamberRecordsTest, LotAndProcessRecordsNameTheChambersTheirMaskSelects) {
  // Character i of a mask, counted from 0, selects position i + 1: "010" selects position 2 only.
  // Characters beyond the three chambers that exist select nothing.
  const struct {
    std::string mask;
    std::vector<int> positions;
  } cases[] = {
      {"101000000000000000", {1, 3}},
      {"010", {2}},
      {"1", {1}},  // a short mask selects nothing past its end
      {"111111111111111111", {1, 2, 3}},
      {Machine::kNoChamberMask, {}},
  };
  Lot* lot = NewLot("L1", step1_);
  for (const auto& c : cases) {
    std::array<int32_t, STAT_RECORD_CHAMBER_COUNT> expected;
    // A chamber that is not selected leaves -1 in its own slot, so the ids are not moved together:
    // "101..." gives the first id, -1, then the third id.
    expected.fill(-1);
    for (int position : c.positions) expected[position - 1] = chambers_[position - 1]->GetId();
    BuiltMachine().RecordLotEvent(-1, -1, lot, -1, equipment_, nullptr, c.mask, nullptr, nullptr,
                                  0, StatEventType::LOT_START_LOAD_EVENT, kStart + 500, nullptr);
    EXPECT_EQ(LastRecord().chamber_ids_, expected) << c.mask;
    // The process writer reads the mask separately from the lot writer, and must come to the same
    // ids.
    BuiltMachine().RecordLotProcessEvent(lot, -1, StatEventType::LOT_START_PROCESS_EVENT, c.mask,
                                         1.0, 1.0, kStart + 600, 0);
    EXPECT_EQ(LastRecord().chamber_ids_, expected) << c.mask;
  }
}

TEST_F(MachineRecordsTest, AMaskOnEquipmentWithoutChambersNamesNone) {
  BuiltMachine().RecordLotEvent(-1, -1, NewLot("L1", step1_), -1, equipment_, nullptr,
                                "111111111111111111", nullptr, nullptr, 0,
                                StatEventType::LOT_START_LOAD_EVENT, kStart + 500, nullptr);
  // Every character of the mask is set, but this equipment has no chambers to name.
  EXPECT_TRUE(LastRecord().GetChambers().empty());
}

TEST_F(MachineRecordsTest, TypeNamesRunFromLotToGroupToRollingStatistics) {
  // The number in a name is not the enum value: value 0 is named 001 and value 87 is named 703.
  EXPECT_EQ(StatEventTypeName(static_cast<StatEventType>(0)), "001.LOT_TO_MACHSET_EVENT");
  EXPECT_EQ(StatEventTypeName(static_cast<StatEventType>(87)), "703.ROLLING_STAT_FREQ_EVENT");
  EXPECT_EQ(StatEventTypeName(StatEventType::TOGGLE_START_IDLE_EVENT), "111.TOGGLE_START_IDLE_EVENT");
}

TEST_F(MachineRecordsTest, DownKindsChooseTheArrivalTypeAndToggleDownsTheirOwnStartAndEnd) {
  // Kind 5 has no type of its own here and gives the same one as kind 2.
  const std::pair<int, StatEventType> arrivals[] = {
      {0, StatEventType::SCHEDULED_DOWN_EVENT},   {1, StatEventType::ENGINEERING_DOWN_EVENT},
      {2, StatEventType::UNSCHEDULED_DOWN_EVENT}, {3, StatEventType::NST_DOWN_EVENT},
      {4, StatEventType::TOGGLE_SETUP_DOWN_EVENT}, {5, StatEventType::UNSCHEDULED_DOWN_EVENT}};
  for (const auto& [kind, type] : arrivals) EXPECT_EQ(Machine::DownKindStatType(kind), type) << kind;

  // The type is changed only when kind 4 meets a plain machine down or up. Kind 2 keeps
  // MACH_DOWN_EVENT, and kind 4 keeps a type that is neither of the two.
  const struct {
    int kind;
    StatEventType given;
    StatEventType written;
  } cases[] = {
      {4, StatEventType::MACH_DOWN_EVENT, StatEventType::TOGGLE_START_IDLE_EVENT},
      {4, StatEventType::MACH_UP_EVENT, StatEventType::TOGGLE_END_IDLE_EVENT},
      {2, StatEventType::MACH_DOWN_EVENT, StatEventType::MACH_DOWN_EVENT},
      {4, StatEventType::SCHEDULED_DOWN_EVENT, StatEventType::SCHEDULED_DOWN_EVENT},
  };
  // This chamber lives on the stack and is not added to the model; the writer needs just its id
  // and position.
  Chamber chamber("CH3", equipment_, 3);
  for (const auto& c : cases) {
    BuiltMachine().RecordEquipmentEvent(17, equipment_, group_->GetId(), &chamber, c.given, c.kind,
                                        "PM", -1.0);
    const StatRecord& r = LastRecord();
    EXPECT_EQ(r.type_, c.written);
    EXPECT_EQ(r.down_id_, 17);
    EXPECT_EQ(r.down_type_, c.kind);
    EXPECT_EQ(r.eqpt_id_, equipment_->GetId());
    EXPECT_EQ(r.eqpt_group_id_, group_->GetId());
    EXPECT_EQ(r.counter_name_, "PM");
    EXPECT_EQ(r.thp_, -1.0);
    // Position 3 is written to index 2.
    EXPECT_EQ(r.chamber_ids_[2], chamber.GetId());
    EXPECT_EQ(r.time_, kStart + 500);
  }
}

TEST_F(MachineRecordsTest, ProcessRecordAtSmallTimesStampsNow) {
  Lot* lot = NewLot("L1", step1_);
  // Times as small as 0 and 60 are not taken as moments of the run; the record gets the machine's
  // current time instead. The later kStart + 900 is kept as given.
  for (int64_t time : {int64_t{0}, int64_t{60}}) {
    BuiltMachine().RecordLotProcessEvent(lot, -1, StatEventType::LOT_START_PROCESS_EVENT,
                                         Machine::kNoChamberMask, 1.0, 0.5, time, 3);
    EXPECT_EQ(LastRecord().time_, kStart + 500) << time;
  }
  BuiltMachine().RecordLotProcessEvent(lot, 4, StatEventType::LOT_COMPLETE_PROCESS_EVENT,
                                       Machine::kNoChamberMask, 1.0, 0.5, kStart + 900, 3);
  const StatRecord& r = LastRecord();
  EXPECT_EQ(r.time_, kStart + 900);
  EXPECT_EQ(r.batch_id_, 4);
  EXPECT_EQ(r.number_of_batch_, 3);
  EXPECT_EQ(r.thp_, 1.0);
  EXPECT_EQ(r.resume_remaining_pct_, 0.5);
  // A process record has no operator data, so the quantity is -1 here, unlike the 0 of a lot
  // record without a real operator group.
  EXPECT_EQ(r.operator_group_id_, -1);
  EXPECT_EQ(r.operator_qty_, -1);
  // The first record was given 3 batches but a batch id of -1. Without a batch the number is
  // dropped, while the record with batch 4 keeps its 3.
  EXPECT_EQ(Records().front()->number_of_batch_, -1);
  EXPECT_TRUE(r.in_trace_window_);
  // The trace window ends a day after the start, that instant included.
  for (int64_t offset : {kDay, kDay + 1}) {
    BuiltMachine().RecordLotProcessEvent(lot, -1, StatEventType::LOT_COMPLETE_PROCESS_EVENT,
                                         Machine::kNoChamberMask, 1.0, 1.0, kStart + offset, 0);
    EXPECT_EQ(LastRecord().in_trace_window_, offset == kDay) << offset;
  }
}

TEST_F(MachineRecordsTest, LotBlockCarriesPositionAndMarksWhatIsMissing) {
  // The name is registered before the lot is created. It is the first one, hence the name id 0
  // expected below, which must not be confused with the -1 of an unregistered name.
  Model().RegisterLotName("NAMED", LOT_NAME);
  Lot* named = NewLot("NAMED", step1_);
  Lot* unnamed = NewLot("UNNAMED", step1_);

  RecordLot(named);
  const StatRecord& r = LastRecord();
  EXPECT_EQ(r.type_, StatEventType::LOT_START_LOAD_EVENT);
  EXPECT_EQ(r.lot_id_, named->GetId());
  EXPECT_EQ(r.lot_name_id_, 0);
  EXPECT_EQ(r.route_id_, route_->GetId());
  EXPECT_EQ(r.fab_id_, fab_->GetId());
  EXPECT_EQ(r.step_id_, step1_->GetId());
  EXPECT_EQ(r.sub_step_id_, -1);
  EXPECT_EQ(r.eqpt_group_id_, group_->GetId());
  EXPECT_EQ(r.stage_id_, step1_->GetStage()->GetId());
  EXPECT_EQ(r.wafer_qty_, 25);
  // Lots from NewLot are due 10 days after the start.
  EXPECT_EQ(r.fab_due_date_, kStart + 10 * kDay);
  EXPECT_EQ(r.eqpt_id_, equipment_->GetId());
  EXPECT_EQ(r.eqpt_fab_id_, fab_->GetId());
  // No reticle: both reticle fields are -1.
  EXPECT_EQ(r.reticle_id_, -1);
  EXPECT_EQ(r.reticle_remaining_qty_, -1);

  RecordLot(unnamed);
  EXPECT_EQ(LastRecord().lot_name_id_, -1);

  auto* reticle = new Reticle("RT", 3);
  Model().AddReticle(reticle);
  // The lot refers to its reticle by id, so the reticle has to be in the model for the record to
  // find its remaining quantity. That is still the full 3, as nothing has used it.
  named->SetReticleId(reticle->GetId());
  RecordLot(named);
  EXPECT_EQ(LastRecord().reticle_id_, reticle->GetId());
  EXPECT_EQ(LastRecord().reticle_remaining_qty_, 3);
}

TEST_F(MachineRecordsTest, LotFieldsFollowEachLotAcrossItsRecords) {
  // More lots than the equipment keeps step fields for, at two steps,
  // recorded in turn twice.
  std::vector<Lot*> lots;
  // Even lots stand at step1_ and odd ones at step2_, so a field left over from the previous lot
  // would show the wrong step.
  for (int i = 0; i < 6; ++i) lots.push_back(NewLot("L" + std::to_string(i), i % 2 ? step2_ : step1_));
  // In the second round each lot comes back after the five others have been recorded, when fields
  // kept for it may have been replaced.
  for (int round = 0; round < 2; ++round) {
    for (const Lot* lot : lots) {
      RecordLot(lot);
      EXPECT_EQ(LastRecord().lot_id_, lot->GetId());
      EXPECT_EQ(LastRecord().step_id_, lot->GetStepId());
    }
  }
  // What changes at a step, and then the step itself.
  Lot* lot = lots[0];
  // Quantity and due date change while the step stays the same. Fields kept for a lot at its step
  // must not hide such a change.
  lot->SetQuantity(20);
  lot->SetDueDate(kStart + kDay);
  RecordLot(lot);
  EXPECT_EQ(LastRecord().wafer_qty_, 20);
  EXPECT_EQ(LastRecord().fab_due_date_, kStart + kDay);
  EXPECT_EQ(LastRecord().step_id_, step1_->GetId());
  // Now the step changes alone: step and stage have to follow, and the quantity of 20 has to stay.
  lot->SetStepId(step2_->GetId());
  RecordLot(lot);
  EXPECT_EQ(LastRecord().step_id_, step2_->GetId());
  EXPECT_EQ(LastRecord().stage_id_, step2_->GetStage()->GetId());
  EXPECT_EQ(LastRecord().wafer_qty_, 20);
}

// The levels of a step go where the table named them: the alternative
// step (ALTERNATIVE_NO, step kind 2) as AltStep, the route step between it
// and the STEP (SUB_STEP) as SubStep.
TEST_F(MachineRecordsTest, StepLevelsAreWrittenAsTheTableNamedThem) {
  auto* alternative = new Step("A1", route_);
  alternative->SetStepType(Step::kSubStep);
  alternative->SetEquipmentGroup(group_);
  Model().AddStep(alternative);
  // SetGroupStep can refuse, and without the link the expected levels below would mean nothing, so
  // the test stops here.
  ASSERT_TRUE(alternative->SetGroupStep(step1_));
  auto* route_step = new Step("SA", route_);
  route_step->SetEquipmentGroup(group_);
  Model().AddStep(route_step);
  ASSERT_TRUE(route_step->SetGroupStep(step2_));
  auto* lowest = new Step("A2", route_);
  lowest->SetStepType(Step::kSubStep);
  lowest->SetEquipmentGroup(group_);
  Model().AddStep(lowest);
  // Completes the chain of three levels: A2 below SA, and SA below step2_.
  ASSERT_TRUE(lowest->SetGroupStep(route_step));

  struct Case {
    const char* name;
    Step* step;
    int32_t step_id, sub_step_id, alt_step_id;
  };
  // For the chain, the record names step2_ as the step, SA as the sub step and A2 as the
  // alternative step. A level that a lot's step does not have stays -1.
  const Case cases[] = {
      {"alternative step under its step", alternative, step1_->GetId(), -1,
       alternative->GetId()},
      {"route step under its step", route_step, step2_->GetId(), route_step->GetId(), -1},
      {"three levels", lowest, step2_->GetId(), route_step->GetId(), lowest->GetId()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lot is given only its lowest step; the writer has to find the upper levels through the
    // group steps.
    RecordLot(NewLot(std::string("L") + c.name, c.step));
    EXPECT_EQ(LastRecord().step_id_, c.step_id);
    EXPECT_EQ(LastRecord().sub_step_id_, c.sub_step_id);
    EXPECT_EQ(LastRecord().alt_step_id_, c.alt_step_id);
  }
}

TEST_F(MachineRecordsTest, OperatorFieldsOnlyForARealOperatorGroup) {
  Lot* lot = NewLot("L1", step1_);
  // The default group counts as no operators: its id is not written, and the quantity of 2 passed
  // by RecordLot becomes 0.
  RecordLot(lot, Model().GetDefaultOperatorGroup());
  EXPECT_EQ(LastRecord().operator_group_id_, -1);
  EXPECT_EQ(LastRecord().operator_qty_, 0);
  EXPECT_EQ(LastRecord().shift_id_, -1);

  auto* operators = new OperatorGroup("OP");
  Model().AddOperatorGroup(operators);
  RecordLot(lot, operators);
  EXPECT_EQ(LastRecord().operator_group_id_, operators->GetId());
  EXPECT_EQ(LastRecord().operator_qty_, 2);
  // Off duty: the manager knows no free operators.
  EXPECT_EQ(LastRecord().remaining_operator_qty_, -1);
}

TEST_F(MachineRecordsTest, ScrapKanbanWorkloadAndCounterRecords) {
  Lot* lot = NewLot("L1", step1_);
  Machine& machine = BuiltMachine();
  // The record carries the 4 scrapped wafers, not the 25 of the lot.
  machine.RecordScrap(lot, 4);
  EXPECT_EQ(LastRecord().type_, StatEventType::LOT_SCRAP_EVENT);
  EXPECT_EQ(LastRecord().wafer_qty_, 4);
  EXPECT_EQ(LastRecord().total_wafer_qty_, -1);

  const size_t before = Records().size();
  // Without a kanban the writer returns without adding a record.
  machine.RecordKanbanEvent(nullptr, StatEventType::CONSUME_KANBAN_EVENT, nullptr, 1);
  EXPECT_EQ(Records().size(), before);

  machine.RecordWorkload(lot, 2.5, group_);
  EXPECT_EQ(LastRecord().type_, StatEventType::REMOVE_WORKLOAD_EVENT);
  EXPECT_EQ(LastRecord().workload_eqpt_group_id_, group_->GetId());
  EXPECT_EQ(LastRecord().workload_, 2.5);

  // With neither setup nor counter the record is still written. It keeps the value and the
  // equipment and marks the rest with -1 or an empty name.
  machine.RecordSetupEvent(nullptr, StatEventType::INCREASE_COUNTER_EVENT, nullptr, 7.0);
  EXPECT_EQ(LastRecord().recipe_id_, -1);
  EXPECT_EQ(LastRecord().counter_name_, "");
  EXPECT_EQ(LastRecord().counter_value_, 7.0);
  EXPECT_EQ(LastRecord().eqpt_id_, equipment_->GetId());
}

TEST_F(MachineRecordsTest, WritersBuildWhatTheOutputsSwitchedOnRead) {
  // The step needs a setup, because the records cut down to their keys are checked for it below.
  step1_->SetSetup(Model().FindOrAddSetup("SU1"));
  Lot* lot = NewLot("L1", step1_);
  auto* operators = new OperatorGroup("OP");
  Model().AddOperatorGroup(operators);
  Machine& machine = BuiltMachine();
  // The down id 6 and the batch id 9 differ, so that a mix-up of the two would show in the key
  // records.
  const auto lotEvent = [&](StatEventType type) {
    machine.RecordLotEvent(6, 9, lot, -1, equipment_, nullptr, Machine::kNoChamberMask, nullptr,
                           operators, 2, type, kStart + 500, nullptr);
  };
  using Writer = std::function<void()>;
  // The writers are named variables because the table below holds pointers to them.
  const Writer consumeOperator = [&] { lotEvent(StatEventType::CONSUME_OPERATOR_EVENT); };
  const Writer releaseOperator = [&] { lotEvent(StatEventType::RELEASE_OPERATOR_EVENT); };
  const Writer startLoad = [&] { lotEvent(StatEventType::LOT_START_LOAD_EVENT); };
  const Writer lotSetup = [&] { lotEvent(StatEventType::MACH_COMPLETE_SETUP_EVENT); };
  const Writer consumeReticle = [&] { lotEvent(StatEventType::CONSUME_RETICLE_EVENT); };
  const Writer windowCritical = [&] { lotEvent(StatEventType::TIME_WINDOW_CRITICAL_EVENT); };
  const Writer down = [&] {
    machine.RecordEquipmentEvent(17, equipment_, group_->GetId(), nullptr,
                                 StatEventType::MACH_DOWN_EVENT, 1, "PM", -1.0);
  };
  const Writer setup = [&] {
    machine.RecordSetupEvent(nullptr, StatEventType::MACH_START_SETUP_EVENT, nullptr, 1.0);
  };
  const Writer counter = [&] {
    machine.RecordSetupEvent(nullptr, StatEventType::INCREASE_COUNTER_EVENT, nullptr, 1.0);
  };
  const Writer process = [&] {
    machine.RecordLotProcessEvent(lot, -1, StatEventType::LOT_START_PROCESS_EVENT,
                                  Machine::kNoChamberMask, 1.0, 0.0, kStart + 500, 0);
  };
  const Writer workload = [&] { machine.RecordWorkload(lot, 2.5, group_); };
  constexpr int kNone = -1;
  using N = StatRecordDemand::Need;
  // Each row names the one output switched on, the writer to call and how much of its record
  // should arrive. The same writer appears under several outputs: a lot's setup event is dropped
  // with none enabled but arrives with its keys under SWITCH_STAT_EQPT.
  const struct {
    int output;
    const Writer* write;
    N arrives;
  } cases[] = {
      {kNone, &startLoad, N::kWhole},
      {kNone, &process, N::kWhole},
      {kNone, &consumeOperator, N::kNone},
      {kNone, &lotSetup, N::kNone},
      {SWITCH_STAT_EQPT, &lotSetup, N::kKey},
      {SWITCH_STAT_EQPTGROUP, &lotSetup, N::kKey},
      {kNone, &releaseOperator, N::kNone},
      {kNone, &consumeReticle, N::kNone},
      {kNone, &down, N::kNone},
      {kNone, &workload, N::kNone},
      {SWITCH_STAT_EQPT, &down, N::kWhole},
      {SWITCH_STAT_EQPT, &setup, N::kWhole},
      {SWITCH_STAT_EQPT, &counter, N::kNone},
      {SWITCH_STAT_EQPT, &releaseOperator, N::kNone},
      {SWITCH_STAT_OPTGROUP, &consumeOperator, N::kWhole},
      {SWITCH_STAT_OPTGROUP, &releaseOperator, N::kWhole},
      {SWITCH_STAT_OPTGROUP, &down, N::kWhole},
      {SWITCH_STAT_OPTGROUP, &setup, N::kNone},
      {SWITCH_STAT_OPTGROUP, &lotSetup, N::kNone},
      {SWITCH_STAT_TIMEWINDOW, &windowCritical, N::kWhole},
      {SWITCH_STAT_LOT, &windowCritical, N::kNone},
  };
  for (const auto& c : cases) {
    // Starts each case without the outputs of the one before, as EnableOutput only adds to them.
    StatManager::ResetForTests(folder_.Path());
    StatManager& stats = StatManager::GetInstance();
    if (c.output != kNone) stats.EnableOutput(static_cast<uint32_t>(c.output));
    TraceManager& trace = TraceManager::GetInstance();
    trace.Reset();
    // The demand is worked out from the outputs enabled at this moment, so it has to come after
    // EnableOutput and before the write.
    trace.SetRecordDemand(StatRecordDemand::Of(stats));
    (*c.write)();
    // Works because `c` is a reference into the table; with a copy the subtraction would be
    // meaningless.
    const size_t index = static_cast<size_t>(&c - cases);
    if (c.arrives == N::kNone) {
      EXPECT_TRUE(Records().empty()) << index;
      continue;
    }
    ASSERT_EQ(Records().size(), 1u) << index;
    const StatRecord& r = *Records().front();
    EXPECT_EQ(r.time_, kStart + 500) << index;
    if (c.arrives == N::kKey) {
      // The keys, with the setup of the lot's step as the whole record
      // has it, and nothing else of the step or the operators.
      EXPECT_EQ(r.lot_id_, lot->GetId());
      EXPECT_EQ(r.batch_id_, 9);
      EXPECT_EQ(r.down_id_, 6);
      EXPECT_EQ(r.eqpt_id_, equipment_->GetId());
      EXPECT_EQ(r.setup_id_, step1_->GetSetup()->GetId());
      EXPECT_EQ(r.step_id_, -1);
      EXPECT_EQ(r.operator_group_id_, -1);
    } else if (r.lot_id_ != -1) {
      EXPECT_EQ(r.step_id_, step1_->GetId()) << index;
    }
  }
  // Leaves no enabled output behind for the tests that follow.
  StatManager::ResetForTests(folder_.Path());
}

// The bytes of a record that its constructor leaves unset (padding): set in
// a record built on zeros and unset in one built on ones.
std::array<bool, sizeof(StatRecord)> PaddingBytes() {
  // Raw aligned storage, so that the bytes can be preset before a record is constructed on top of
  // them.
  alignas(StatRecord) unsigned char zeros[sizeof(StatRecord)];
  alignas(StatRecord) unsigned char ones[sizeof(StatRecord)];
  std::memset(zeros, 0, sizeof zeros);
  std::memset(ones, 0xff, sizeof ones);
  ::new (zeros) StatRecord();
  ::new (ones) StatRecord();
  std::array<bool, sizeof(StatRecord)> padding{};
  // A byte the constructor writes is equal in both buffers, whatever its value. One it leaves
  // alone is still 0x00 in the first and 0xff in the second.
  for (size_t i = 0; i < sizeof(StatRecord); ++i) padding[i] = zeros[i] != ones[i];
  return padding;
}

// Where two records differ before the tail, padding aside; -1 where they
// agree.
int FirstDifferenceBeforeTail(const StatRecord& a, const StatRecord& b) {
  // Computed once, as the layout is the same for all records.
  static const std::array<bool, sizeof(StatRecord)> padding = PaddingBytes();
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  // kReadBytes is where the tail starts; bytes from there on may differ and are not looked at.
  for (size_t i = 0; i < StatRecord::kReadBytes; ++i) {
    if (!padding[i] && x[i] != y[i]) return static_cast<int>(i);
  }
  return -1;
}

// A run's writers leave the tail of most kinds alone; what they write before
// it is what they write into a whole record.
TEST_F(MachineRecordsTest, RecordsBuiltBeforeTheTailAgreeThereWithWholeOnes) {
  Lot* lot = NewLot("L1", step1_);
  auto* operators = new OperatorGroup("OP");
  Model().AddOperatorGroup(operators);
  // The shift is not handed to the model, so the test deletes it at its end.
  auto* shift = new Shift("S1");
  Machine& machine = BuiltMachine();
  using Writer = std::function<void()>;
  const struct {
    const char* name;
    Writer write;
  } cases[] = {
      {"lot with operators",
       [&] {
         machine.RecordLotEvent(6, 9, lot, 3, equipment_, nullptr, Machine::kNoChamberMask, shift,
                                operators, 2, StatEventType::LOT_START_LOAD_EVENT, kStart + 500,
                                nullptr);
       }},
      {"lot without a lot",
       [&] {
         machine.RecordLotEvent(6, 9, nullptr, -1, equipment_, nullptr, Machine::kNoChamberMask,
                                nullptr, nullptr, 0, StatEventType::LOT_COMPLETE_LOAD_EVENT,
                                kStart + 500, nullptr);
       }},
      {"process",
       [&] {
         machine.RecordLotProcessEvent(lot, 4, StatEventType::LOT_COMPLETE_PROCESS_EVENT,
                                       Machine::kNoChamberMask, 1.5, 0.5, kStart + 900, 3);
       }},
      {"process without a lot",
       [&] {
         machine.RecordLotProcessEvent(nullptr, -1, StatEventType::LOT_START_PROCESS_EVENT,
                                       Machine::kNoChamberMask, 1.0, 0.0, kStart + 900, 0);
       }},
      {"dispatch", [&] { machine.RecordDispatchCalc(5, kStart + 700); }},
  };
  StatManager::ResetForTests(folder_.Path());
  StatManager& stats = StatManager::GetInstance();
  stats.EnableOutput(SWITCH_STAT_EQPT);
  stats.EnableOutput(SWITCH_STAT_OPTGROUP);
  // Taken once after both outputs are enabled, then applied anew in each case.
  const StatRecordDemand run = StatRecordDemand::Of(stats);
  TraceManager& trace = TraceManager::GetInstance();
  for (const auto& c : cases) {
    // Without a demand set, the next write gives a whole record to compare with. Reset has to
    // clear the demand of the previous case for this to hold.
    trace.Reset();
    c.write();
    ASSERT_EQ(Records().size(), 1u) << c.name;
    // A copy, because the Reset below drops the record itself.
    const StatRecord whole = *Records().front();
    trace.Reset();
    trace.SetRecordDemand(run);
    // If the demand asked for the whole record, both writes would be the same and the comparison
    // would prove nothing.
    ASSERT_TRUE(run.ReadPartOnly(whole.type_)) << c.name;
    c.write();
    ASSERT_EQ(Records().size(), 1u) << c.name;
    // On failure the value printed is the offset of the first differing byte, which leads to the
    // field.
    EXPECT_EQ(FirstDifferenceBeforeTail(*Records().front(), whole), -1) << c.name;
  }
  trace.Reset();
  StatManager::ResetForTests(folder_.Path());
  delete shift;
}

}  // namespace

}  // namespace machine_records_test
