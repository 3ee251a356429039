// The cluster tools: chamber bookkeeping (states, masks, the operating-mode
// test and its memo, the position check), the handler table, the capacity
// and the repeated end-of-instant passes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClusterTestSupport.h"
#include "MachineTestSupport.h"
#include "control/MachineSet.h"
#include "equipment/BatchClusterProcessor.h"
#include "equipment/ClusterProcessor.h"
#include "factory/EquipmentState.h"
#include "kernel/EndOfStepList.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Recipe.h"

namespace cluster_tool_test {

namespace {

// Most tests fill in the equipment record, build the machine from it with BuildTool, call the
// tool's methods directly and compare the tool's own view with what the factory state and the
// manager report. Capacity, processor type and the wait for the full mode are set before the
// build. Tables whose cases must not share chamber states or the memo run TearDown and SetUp in
// their loop; the others reuse one tool and put its state back. Refusals that end the run are
// caught with runExpectingStop, which returns the exit code and the printed text. The pass tests
// swap the dispatch step for a counting subclass.
constexpr const char* kNone = "000000000000000000";

// Position 1 is the leftmost character, and a text shorter than 18 characters leaves the remaining
// positions unset: "1" is C1 alone and "00001" is C5 alone.
ChamberMask Mask(const char* text) { return ChamberMask::FromText(text); }

// ---------------------------------------------------------------------------
// Chambers
// ---------------------------------------------------------------------------

TEST_F(ClusterToolTest, ChambersStartIdleUnusedAndOpen) {
  ClusterTool& tool = BuildTool();
  for (Chamber* chamber : {c1_, c2_, c5_}) {
    EXPECT_EQ(tool.GetChamberState(chamber), EQUIPMENT_IDLE);
    EXPECT_EQ(tool.GetChamberUseCount(chamber), 0);
    EXPECT_TRUE(tool.IsChamberOpen(chamber));
    // The factory keeps an up flag for a chamber beside the state held by the tool, so both are
    // checked.
    EXPECT_TRUE(FactoryState::Get()->IsChamberUp(chamber));
  }
  EXPECT_EQ(tool.GetFreeCapacity(), equipment_->GetCapacity());
  EXPECT_TRUE(tool.IsIdle());
}

// Each case runs its operations on C1 from a fresh tool and then reads C1
// and the masks (C2 and C5 stay idle).
TEST_F(ClusterToolTest, ChamberStatesAfterOperationSequences) {
  struct Case {
    const char* name;
    std::function<void(ClusterTool&, Chamber*)> operations;
    int state;
    int use_count;
    // Chambers of the group that a lot could start on now: idle ones, and busy ones whose open
    // flag is set. Pending down and down chambers are left out.
    const char* group_mask;      // GetEquipmentGroupChamberMask(G1)
    // Wider than the group mask: a busy or pending down chamber stays in, since it still works,
    // and only a down one drops out.
    const char* available_mask;  // GetAvailableChamberMask(null)
    // Follows the state and not the use count. A pending down chamber stays occupied after its
    // last lot has left, with a count of 0.
    const char* occupied_mask;
    bool down;  // HasDownChamber(G1)
  };
  const ChamberMask c1 = Mask("1");
  const Case cases[] = {
      {"held by two lots, one leaves",
       [&](ClusterTool& t, Chamber*) {
         // Two takes bring the count to 2 and one release to 1, so C1 stays busy. Only the release
         // that reaches 0 makes a busy chamber idle.
         t.OccupyChambers(c1);
         t.OccupyChambers(c1);
         t.ReleaseChambers(c1);
       },
       EQUIPMENT_BUSY, 1, "010010000000000000", "110010000000000000", "100000000000000000", false},
      {"held by two lots, both leave",
       [&](ClusterTool& t, Chamber*) {
         t.OccupyChambers(c1);
         t.OccupyChambers(c1);
         t.ReleaseChambers(c1);
         t.ReleaseChambers(c1);
       },
       EQUIPMENT_IDLE, 0, "110010000000000000", "110010000000000000", kNone, false},
      {"pending down, its last lot leaves",
       [&](ClusterTool& t, Chamber* c) {
         t.OccupyChambers(c1);
         // The state has to be set after the chamber is taken, because OccupyChambers makes it
         // busy whatever it was before, as the last case shows.
         t.SetChamberState(c, EQUIPMENT_PENDING_DOWN);
         t.ReleaseChambers(c1);
       },
       EQUIPMENT_PENDING_DOWN, 0, "010010000000000000", "110010000000000000",
       "100000000000000000", false},
      {"down while its lot ran, the lot leaves",
       [&](ClusterTool& t, Chamber* c) {
         t.OccupyChambers(c1);
         t.SetChamberState(c, EQUIPMENT_UD);
         t.ReleaseChambers(c1);
       },
       EQUIPMENT_UD, 0, "010010000000000000", "010010000000000000", kNone, true},
      {"toggle down (TG)",
       [&](ClusterTool& t, Chamber* c) { t.SetChamberState(c, EQUIPMENT_TG); },
       EQUIPMENT_TG, 0, "010010000000000000", "010010000000000000", kNone, true},
      {"busy, its lot still inside its interval",
       [&](ClusterTool& t, Chamber*) { t.OccupyChambers(c1); },
       EQUIPMENT_BUSY, 1, "010010000000000000", "110010000000000000", "100000000000000000",
       false},
      {"busy, its lot's interval ended",
       [&](ClusterTool& t, Chamber* c) {
         t.OccupyChambers(c1);
         // The open flag alone brings C1 back into the group mask. State, use count and occupied
         // mask still show the lot that holds it.
         t.SetChamberOpen(c, true);
       },
       EQUIPMENT_BUSY, 1, "110010000000000000", "110010000000000000", "100000000000000000",
       false},
      {"given back while no lot held it",
       [&](ClusterTool& t, Chamber*) { t.ReleaseChambers(c1); },
       EQUIPMENT_IDLE, 0, "110010000000000000", "110010000000000000", kNone, false},
      {"taken while down: busy again",
       [&](ClusterTool& t, Chamber* c) {
         t.SetChamberState(c, EQUIPMENT_SD);
         t.OccupyChambers(c1);
       },
       EQUIPMENT_BUSY, 1, "010010000000000000", "110010000000000000", "100000000000000000",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp for the test, so each case first tears that fixture down
    // and sets up another. The last one is left for the framework's own TearDown.
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    c.operations(tool, c1_);
    EXPECT_EQ(tool.GetChamberState(c1_), c.state);
    EXPECT_EQ(tool.GetChamberUseCount(c1_), c.use_count);
    EXPECT_EQ(tool.GetEquipmentGroupChamberMask(group_).ToText(), c.group_mask);
    EXPECT_EQ(tool.GetAvailableChamberMask(nullptr).ToText(), c.available_mask);
    EXPECT_EQ(tool.GetOccupiedChamberMask().ToText(), c.occupied_mask);
    EXPECT_EQ(tool.HasDownChamber(group_), c.down);
    // Null asks about every chamber of the tool. C1, C2 and C5 are all in G1, so both questions
    // have the same answer here.
    EXPECT_EQ(tool.HasDownChamber(nullptr), c.down);
    for (Chamber* other : {c2_, c5_}) {
      EXPECT_EQ(tool.GetChamberState(other), EQUIPMENT_IDLE);
      EXPECT_EQ(tool.GetChamberUseCount(other), 0);
    }
  }
}

TEST_F(ClusterToolTest, MasksFollowTheGroupsOfTheChambers) {
  ClusterTool& tool = BuildTool();
  const ChamberMask all_of_g1 = tool.GetEquipmentGroupChamberMask(group_);
  EXPECT_EQ(all_of_g1.ToText(), "110010000000000000");
  // Position 1 has the highest of 18 bits, 2^17 = 131072, position 2 has 2^16 = 65536 and position
  // 5 has 2^13 = 8192, together 204800.
  EXPECT_EQ(ChamberMaskToInt(all_of_g1.ToText()), 131072 + 65536 + 8192);

  // C5 is idle but not in G2.
  EXPECT_EQ(tool.GetEquipmentGroupChamberMask(group2_).ToText(), "110000000000000000");
  EXPECT_EQ(tool.GetAvailableChamberMask(group2_).ToText(), "110000000000000000");
  EXPECT_EQ(tool.GetAvailableChamberMask(nullptr).ToText(), "110010000000000000");
  // Null means different things to the two masks: the available mask then covers the whole tool,
  // while the group mask is empty.
  EXPECT_EQ(tool.GetEquipmentGroupChamberMask(nullptr).ToText(), kNone);

  // A down outside the group is no down of the group.
  tool.SetChamberState(c5_, EQUIPMENT_UD);
  EXPECT_FALSE(tool.HasDownChamber(group2_));
  EXPECT_TRUE(tool.HasDownChamber(group_));
  EXPECT_TRUE(tool.HasDownChamber(nullptr));

  // The group's membership is read at each call.
  FactoryState::Get()->RemoveEquipmentFromGroup(c2_, equipment_, group2_);
  EXPECT_EQ(tool.GetEquipmentGroupChamberMask(group2_).ToText(), "100000000000000000");

  const std::set<Chamber*, RecordIdLess> chosen = tool.GetChambersInMask(Mask("100010"));
  EXPECT_EQ(chosen, (std::set<Chamber*, RecordIdLess>{c1_, c5_}));
  EXPECT_TRUE(tool.GetChambersInMask(Mask(kNone)).empty());
}

TEST_F(ClusterToolTest, TakingChambersMarksThemUpInTheFactory) {
  ClusterTool& tool = BuildTool();
  FactoryState::Get()->SetChamberState(c2_, false);
  tool.OccupyChambers(Mask("01"));
  EXPECT_TRUE(FactoryState::Get()->IsChamberUp(c2_));
  EXPECT_FALSE(tool.IsChamberOpen(c2_));
  // Cleared a second time so that the next check sees what ReleaseChambers does by itself and not
  // the flag left by OccupyChambers.
  FactoryState::Get()->SetChamberState(c2_, false);
  tool.ReleaseChambers(Mask("01"));
  EXPECT_TRUE(FactoryState::Get()->IsChamberUp(c2_));
  EXPECT_FALSE(tool.IsChamberOpen(c2_));  // opened by its lot's interval end only
}

// With the wait on, a lot starts only if the free chambers of its group reach the best mode of the
// recipe. A down chamber in the group lifts that demand, and any mode that fits will do; a busy or
// pending down chamber does not lift it, since it will be free again or is still working. With the
// wait off, any fitting mode is enough.
TEST_F(ClusterToolTest, FullOperatingModeRule) {
  struct Case {
    const char* name;
    bool wait_for_full_mode;
    std::function<void(ClusterTool&)> chambers;
    const char* recipe;
    bool starts;
  };
  const Case cases[] = {
      {"all chambers free: best mode", true, [](ClusterTool&) {}, "RC1", true},
      {"C5 busy: below the best mode", true,
       [](ClusterTool& t) { t.OccupyChambers(Mask("00001")); }, "RC1", false},
      {"C5 down: the slower mode will do", true,
       [this](ClusterTool& t) { t.SetChamberState(c5_, EQUIPMENT_NST); }, "RC1", true},
      {"C5 pending down: still working", true,
       [this](ClusterTool& t) { t.SetChamberState(c5_, EQUIPMENT_PENDING_DOWN); }, "RC1",
       false},
      {"C5 busy, the tool does not wait", false,
       [](ClusterTool& t) { t.OccupyChambers(Mask("00001")); }, "RC1", true},
      {"a recipe whose best mode is a partial one", true, [](ClusterTool&) {}, "RC2", true},
      {"C1 and C2 busy: no mode on C5 alone", false,
       [](ClusterTool& t) { t.OccupyChambers(Mask("11")); }, "RC1", false},
      {"a recipe without modes", false, [](ClusterTool&) {}, "RC3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetWaitForFullOperatingMode(c.wait_for_full_mode);
    ClusterTool& tool = BuildTool();
    c.chambers(tool);
    const Recipe* recipe = Model().FindOrAddRecipe(c.recipe);
    EXPECT_EQ(tool.CanStartLotOnChambers(recipe, group_), c.starts);
    // The same answer again, now from the memo.
    EXPECT_EQ(tool.CanStartLotOnChambers(recipe, group_), c.starts);
  }

  // Every down state lifts the wait, and the wait is back once the chamber
  // works again, though the memo knows the pair by then.
  TearDown();
  SetUp();
  equipment_->SetWaitForFullOperatingMode(true);
  ClusterTool& tool = BuildTool();
  // Counts through the numeric codes, so it covers the down states only while they lie together
  // between these two constants.
  for (int code = EQUIPMENT_SD; code <= EQUIPMENT_CR; ++code) {
    tool.SetChamberState(c5_, code);
    EXPECT_TRUE(tool.CanStartLotOnChambers(recipe_, group_)) << code;
  }
  tool.SetChamberState(c5_, EQUIPMENT_IDLE);
  // A busy C5 leaves the same free chambers as a down C5, C1 and C2 or 196608, and that pair was
  // just answered with true. It must now give false, so whether a chamber is down has to be looked
  // at on each call and cannot be part of the remembered answer.
  tool.OccupyChambers(Mask("00001"));
  EXPECT_FALSE(tool.CanStartLotOnChambers(recipe_, group_));
}

// The memo is keyed by the free mask as a number together with the recipe, and it keeps two kinds
// of refusal apart: pairs without any mode, and pairs that only wait for a better one. Operating
// modes therefore have to be complete before the first question about a pair, since a later change
// does not reach it.
TEST_F(ClusterToolTest, ARepeatedPairAnswersFromTheMemo) {
  equipment_->SetWaitForFullOperatingMode(true);
  Recipe* later = Model().FindOrAddRecipe("RC3");
  ClusterTool& tool = BuildTool();
  // C1, C2 and C5: 131072 + 65536 + 8192.
  const int all = 204800;
  const int c1_c2 = 196608;

  EXPECT_FALSE(tool.CanStartLotOnChambers(later, group_));
  EXPECT_TRUE(tool.IsUnrunnableMask(all, later));
  EXPECT_FALSE(tool.IsFullModeWaitMask(all, later));
  // Changes the free mask from 204800 to 196608, so the questions that follow are about new pairs.
  tool.OccupyChambers(Mask("00001"));
  EXPECT_FALSE(tool.CanStartLotOnChambers(recipe_, group_));
  EXPECT_TRUE(tool.IsFullModeWaitMask(c1_c2, recipe_));
  EXPECT_FALSE(tool.IsUnrunnableMask(c1_c2, recipe_));
  EXPECT_FALSE(tool.IsUnrunnableMask(c1_c2, later));  // not asked yet

  // Modes that let RC3 run everywhere: a pair not seen yet looks at them,
  // the pair seen before keeps its first answer.
  equipment_->AddOperatingMode(later, all, 1.0);
  // Same factor as the mode on all chambers, so with C5 busy C1 and C2 already give the best mode
  // and the wait does not hold RC3 back.
  equipment_->AddOperatingMode(later, c1_c2, 1.0);
  equipment_->BuildOperatingModes();
  // C5 is still busy, so this asks about 196608 with RC3 for the first time and finds the new
  // modes.
  EXPECT_TRUE(tool.CanStartLotOnChambers(later, group_));
  tool.ReleaseChambers(Mask("00001"));
  // With C5 free again the mask is back at 204800, the pair refused before the modes were added.
  EXPECT_FALSE(tool.CanStartLotOnChambers(later, group_));
}

TEST_F(ClusterToolTest, ALotCanUseChambersWhileOtherLotsLeaveSomeFree) {
  ClusterTool& tool = BuildTool();
  Lot* lot = NewLot("L1", step1_);
  EXPECT_TRUE(tool.CanLotUseChambers(lot));

  // A lot on the equipment whose group holds every chamber.
  Lot* holder = NewLot("L2", step1_);
  // Only the factory learns of this lot; the tool's chambers all stay idle. The refusal therefore
  // comes from the group of the lot on the equipment and not from the chamber states.
  FactoryState::Get()->AddLotToEquipment(holder, equipment_);
  EXPECT_FALSE(tool.CanLotUseChambers(lot));

  // One whose group leaves C5 out.
  step2_->SetEquipmentGroup(group2_);
  Lot* partial = NewLot("L3", step2_);
  FactoryState::Get()->RemoveLotFromEquipment(holder, equipment_);
  FactoryState::Get()->AddLotToEquipment(partial, equipment_);
  EXPECT_TRUE(tool.CanLotUseChambers(lot));

  // No operating mode on what the lot's group may use now.
  tool.OccupyChambers(Mask("11"));
  // G1 has only C5 left, and no mode runs on C5 alone. L3 is still on the equipment but did not
  // stand in the way before.
  EXPECT_FALSE(tool.CanLotUseChambers(lot));
}

TEST_F(ClusterToolTest, ChamberDownsPutAsideComeBackInOrder) {
  ClusterTool& tool = BuildTool();
  SimEvent* first = tool.alloc_event(MACH_DOWN_EVENT);
  SimEvent* second = tool.alloc_event(MACH_DOWN_EVENT);
  EXPECT_EQ(tool.TakePendingChamberDown(c1_), nullptr);
  tool.AddPendingChamberDown(c1_, first);
  tool.AddPendingChamberDown(c1_, second);
  // Each chamber has a queue of its own, first in, first out, and an empty one gives null.
  EXPECT_EQ(tool.TakePendingChamberDown(c2_), nullptr);
  EXPECT_EQ(tool.TakePendingChamberDown(c1_), first);
  EXPECT_EQ(tool.TakePendingChamberDown(c1_), second);
  EXPECT_EQ(tool.TakePendingChamberDown(c1_), nullptr);
  // Taking an event hands it to the caller, who has to give it back to the pool of the type it was
  // allocated with.
  tool.free_event(first, MACH_DOWN_EVENT);
  tool.free_event(second, MACH_DOWN_EVENT);
}

// A chamber whose position lies outside 1 to 18 stops every reading of a
// mask by position, whether the mask names it or not.
class ClusterToolBadPositionTest : public ClusterToolTest,
                                   public testing::WithParamInterface<int> {};

TEST_P(ClusterToolBadPositionTest, StopsTakingAndGivingBackChambers) {
  // Added before the build, so that the tool is made with the bad chamber among its own.
  AddChamber("CX", GetParam());
  ClusterTool& tool = BuildTool();
  const StopResult take = runExpectingStop([&] { tool.OccupyChambers(Mask("1")); });
  EXPECT_EQ(take.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(take.output, "chamber position DATA_ERROR \n");
  // The stop comes before C1 is counted, so a refused take leaves no chamber half taken.
  EXPECT_EQ(tool.GetChamberUseCount(c1_), 0);
  // Even an empty mask stops, because the positions of the tool's chambers are checked and not
  // those the mask names.
  const StopResult give = runExpectingStop([&] { tool.ReleaseChambers(Mask(kNone)); });
  EXPECT_EQ(give.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(give.output, "chamber position DATA_ERROR CX eqt: E1\n");
  const StopResult list = runExpectingStop([&] { tool.GetChambersInMask(Mask("1")); });
  EXPECT_EQ(list.output, "chamber position DATA_ERROR CX eqt: E1\n");
  // The masks leave it out.
  EXPECT_EQ(tool.GetAvailableChamberMask(nullptr).ToText(), "110010000000000000");
}

// 0 and 19 lie just outside the two ends of the range, and -1 stands for negative positions.
INSTANTIATE_TEST_SUITE_P(Positions, ClusterToolBadPositionTest, testing::Values(0, -1, 19));

// ---------------------------------------------------------------------------
// Handler table
// ---------------------------------------------------------------------------

TEST_F(ClusterToolTest, EventsThatOnlyWakeTheGroups) {
  ClusterTool& tool = BuildTool();
  const int64_t now = kStart + 100;
  for (int type : {SHIFT_BREAK_END_EVENT, SHIFT_START_EVENT, LOT_TO_MACHSET_EVENT,
                   SIGNAL_SIMOBJ_EVENT, DELAY_PRODUCTION_EVENT}) {
    SCOPED_TRACE(type);
    // Clears the wake-ups of the previous type; otherwise GroupWoken could be true without this
    // event having done anything.
    ForgetRegistrations();
    SimEvent* ev = tool.alloc_event(type);
    // Taken before delivery, because the handler gives the event back to its pool and ev must not
    // be read after that.
    const EventRef ref(ev);
    ev->type = static_cast<uint32_t>(type);
    ev->time = now;
    tool.setSimTime(now);
    tool.handleEvent(ev);
    EXPECT_TRUE(GroupWoken());
    EXPECT_FALSE(ref.isLive());  // back in its pool
    EXPECT_EQ(tool.GetEventCounts().Get(type), 1);
  }
}

TEST_F(ClusterToolTest, PreloadCompleteRegistersTheToolOncePerInstant) {
  ClusterTool& tool = BuildTool();
  ForgetRegistrations();
  Deliver(&tool, PRELOAD_COMPLETE_EVENT, kStart + 10);
  Deliver(&tool, PRELOAD_COMPLETE_EVENT, kStart + 10);
  EXPECT_EQ(CountRegistrations(&tool), 1);
  EXPECT_FALSE(GroupWoken());
}

TEST_F(ClusterToolTest, UnscheduledDownActsOnlyWithinItsRulePeriod) {
  struct Case {
    int64_t time;
    bool active;
  };
  // Offsets from kStart. Both ends of the period 100 to 200 belong to it: 100 and 200 are active,
  // 99 and 201 are not.
  const Case cases[] = {{99, false}, {100, true}, {150, true}, {200, true}, {201, false}};
  ClusterTool& tool = BuildTool();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    SimEvent* ev = tool.alloc_event(MACH_UNSCHEDULE_DOWN);
    ev->type = MACH_UNSCHEDULE_DOWN;
    UnscheduledDownData& down = ev->as<UnscheduledDownData>();
    down.windowStart = kStart + 100;
    down.windowEnd = kStart + 200;
    EXPECT_EQ(ClusterTool::IsDownActiveAt(*ev, kStart + c.time), c.active);
    // Outside the period the event only goes back to its pool.
    ForgetRegistrations();
    const EventRef ref(ev);
    ev->time = kStart + c.time;
    tool.setSimTime(ev->time);
    tool.handleEvent(ev);
    EXPECT_FALSE(ref.isLive());
    EXPECT_FALSE(GroupWoken());
    EXPECT_EQ(tool.GetChamberState(c1_), EQUIPMENT_IDLE);
  }
}

TEST_F(ClusterToolTest, EventsWithoutHandlerStopTheRun) {
  struct Case {
    int processor_type;
    int type;
  };
  // The tool of the wake-up test above accepts DELAY_PRODUCTION_EVENT, but the batch tool built
  // for processor type 5 has no handler for it. BATCH_SIZE_EXPIRE_EVENT has none on either.
  const Case cases[] = {
      {5, DELAY_PRODUCTION_EVENT}, {4, BATCH_SIZE_EXPIRE_EVENT}, {5, BATCH_SIZE_EXPIRE_EVENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    SetUp();
    equipment_->SetProcessorType(c.processor_type);
    ClusterTool& tool = BuildTool();
    EXPECT_EQ(c.processor_type == 5, dynamic_cast<BatchClusterProcessor*>(&tool) != nullptr);
    const StopResult r =
        runExpectingStop([&] { Deliver(&tool, c.type, kStart + 10); });
    EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
    EXPECT_EQ(r.output, "E1 : no handler " + std::to_string(c.type) + "\n");
  }
  // Runs on the batch tool left by the last case.
  const StopResult slot6 = runExpectingStop([&] { Tool().NotImplemented(); });
  EXPECT_EQ(slot6.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(slot6.output, "E1 not implement\n");
}

// ---------------------------------------------------------------------------
// Capacity
// ---------------------------------------------------------------------------

TEST_F(ClusterToolTest, CapacityOfTwoLots) {
  equipment_->SetCapacity(2);
  ClusterTool& tool = BuildTool();
  const auto state = [this] { return manager_->GetEquipmentState(equipment_); };
  tool.ConsumeCapacity();
  tool.ConsumeCapacity();
  EXPECT_EQ(tool.GetFreeCapacity(), 0);
  EXPECT_FALSE(tool.HasFreeCapacity());
  EXPECT_EQ(state(), EQUIPMENT_BUSY);
  EXPECT_EQ(FactoryState::Get()->GetEquipmentStateText(equipment_), "BUSY");
  // The refused third take leaves the count alone: the next release brings the free capacity from
  // 0 to 1.
  const StopResult third = runExpectingStop([&] { tool.ConsumeCapacity(); });
  EXPECT_EQ(third.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(third.output, "no capacity for consumption ConsumeCapacity E1\n");

  tool.ReleaseCapacity();
  EXPECT_EQ(tool.GetFreeCapacity(), 1);
  // One unit is still in use, so the equipment stays busy until the second comes back.
  EXPECT_EQ(state(), EQUIPMENT_BUSY);
  EXPECT_FALSE(tool.IsIdle());
  tool.ReleaseCapacity();
  EXPECT_EQ(tool.GetFreeCapacity(), 2);
  EXPECT_EQ(state(), EQUIPMENT_IDLE);
  EXPECT_EQ(FactoryState::Get()->GetEquipmentStateText(equipment_), "IDLE");
  EXPECT_TRUE(tool.IsIdle());

  // The message below starts with the tool's time, so the time is set to a known value first.
  tool.SetSimTime(kStart + 5);
  const StopResult over = runExpectingStop([&] { tool.ReleaseCapacity(); });
  EXPECT_EQ(over.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(over.output, std::to_string(kStart + 5) +
                             " capacity for E1 greater than org (ReleaseCapacity) \n");
}

TEST_F(ClusterToolTest, TheLastUnitBackEndsABusyStateButNotADown) {
  struct Case {
    int before;
    int after;
  };
  // A pending down ends as idle here just like a busy state, while the down codes UD and TG
  // outlast the last unit.
  const Case cases[] = {{EQUIPMENT_BUSY, EQUIPMENT_IDLE},
                        {EQUIPMENT_PENDING_DOWN, EQUIPMENT_IDLE},
                        {EQUIPMENT_UD, EQUIPMENT_UD},
                        {EQUIPMENT_TG, EQUIPMENT_TG}};
  equipment_->SetCapacity(1);
  ClusterTool& tool = BuildTool();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    tool.ConsumeCapacity();
    // Written after ConsumeCapacity, which itself sets the state to busy, as if the state had
    // changed while the lot was on the tool.
    manager_->Services().states->SetEquipmentState(equipment_, c.before);
    tool.ReleaseCapacity();
    EXPECT_EQ(manager_->GetEquipmentState(equipment_), c.after);
    // True in the two down cases as well: IsIdle goes by the capacity in use and not by the
    // equipment state.
    EXPECT_TRUE(tool.IsIdle());
    // One tool serves all the cases, so a down state left here would carry over into the next.
    manager_->Services().states->SetEquipmentState(equipment_, EQUIPMENT_IDLE);
  }
}

// ---------------------------------------------------------------------------
// End of the instant
// ---------------------------------------------------------------------------

// A cluster tool whose dispatch step finds work in its first `work` passes
// (every pass when negative).
class BusyTool : public ClusterProcessor {
 public:
  BusyTool(Equipment* equipment, const RunServices& services, int work)
      : ClusterProcessor(equipment, services), work_(work) {}
  // Counts the pass that finds nothing too: with work 3, passes 1 to 3 find work and the fourth
  // ends the loop, which makes 4.
  int passes = 0;

 protected:
  bool DispatchOne() override {
    ++passes;
    return work_ < 0 || passes <= work_;
  }

 private:
  int work_;
};

TEST_F(ClusterToolTest, PassesRepeatWhileTheyFindWorkUpToTheLimit) {
  struct Case {
    int capacity;
    int work;
    int passes;
    bool warned;
  };
  // The limit depends on the capacity: 10 passes for 2 lots, 6 for 1. The warning needs work in
  // the last allowed pass: with work 9 the tenth pass finds nothing and stays silent, with work 10
  // it still finds some and warns.
  const Case cases[] = {
      {2, -1, 10, true}, {1, -1, 6, true}, {2, 0, 1, false},
      {2, 3, 4, false},  {2, 9, 10, false}, {2, 10, 10, true},
  };
  const std::string warning = "E1 goes into multiple concourrent schedule in cluster tool \n";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.work);
    TearDown();
    SetUp();
    equipment_->SetCapacity(c.capacity);
    // The tool built here is not the one tested; the build provides the manager whose services the
    // BusyTool objects use.
    BuildTool();
    // Two tools one after the other: the second counts from 0 again.
    for (int tool_number = 0; tool_number < 2; ++tool_number) {
      BusyTool tool(equipment_, manager_->Services(), c.work);
      // Inside the run, because endOfStep makes no passes before its start or after its end.
      tool.setSimTime(kStart + 10);
      testing::internal::CaptureStdout();
      tool.endOfStep();
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warned ? warning : "");
      EXPECT_EQ(tool.passes, c.passes);
      EXPECT_FALSE(tool.inEndOfStep());
    }
  }
}

TEST_F(ClusterToolTest, OutsideTheRunThePassesDoNotRun) {
  BuildTool();
  ForgetRegistrations();
  BusyTool before(equipment_, manager_->Services(), -1);
  before.setSimTime(kStart - 1);
  before.endOfStep();
  EXPECT_EQ(before.passes, 0);
  EXPECT_TRUE(GroupWoken());  // only signals

  // Without this the wake-up from the tool before the start would still be seen in the last check.
  ForgetRegistrations();
  BusyTool after(equipment_, manager_->Services(), -1);
  after.setSimTime(LPManager::getEndTime() + 1);
  after.endOfStep();
  EXPECT_EQ(after.passes, 0);
  // After the end the groups are not signalled either, unlike before the start.
  EXPECT_FALSE(GroupWoken());
}

}  // namespace

}  // namespace cluster_tool_test
