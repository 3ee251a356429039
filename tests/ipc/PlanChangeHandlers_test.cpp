// The agent's plan changes: change_wafer_start and change_recipe_dedication.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AgentHandlerFixture.h"
#include "ipc/RequestHandlers.h"
#include "model/Kanban.h"
#include "model/WaferStart.h"

namespace plan_change_handlers_test {

namespace {

using agent_handler_fixture::kEnd;
using agent_handler_fixture::kNow;

// The default due date is eight days after the fixture's start, which one test below relies on.
WaferStartRow StartRow(const std::string& id, const std::string& product, const std::string& start,
                       const std::string& due = "2024-01-09T00:00:00") {
  WaferStartRow row;
  row.id_ = id;
  row.product_ = product;
  row.start_time_ = start;
  row.due_date_ = due;
  return row;
}

// Type "B" forbids the combination and "W" allows it again; case matters, so "w" is neither.
DedicationInfo DediRow(const std::string& group, const std::string& product,
                       const std::string& recipe, const std::string& type) {
  DedicationInfo row;
  row.eq_group_ = group;
  row.product_ = product;
  row.recipe_ = recipe;
  row.dedi_type_ = type;
  return row;
}

// Product P1 runs route R1 of FAB1: S10 at group G with recipe R20, S20 at
// G with R30, S30 at H with R20, S40 at G with R20 again. A group G of FAB2
// as well; tool E1 in G of FAB1, E2 in H. Kanban K starts at S10. The pipe
// interface is on and every pair of the route is allowed, as the flow
// reader leaves it.
class PlanChangeHandlersTest : public agent_handler_fixture::AgentHandlerFixture {
 protected:
  void SetUp() override {
    AgentHandlerFixture::SetUp();
    Model().SetOption(OPTION_PIPE, true);
    g_ = AddGroup("G", fab1_);
    AddGroup("G", fab2_);
    h_ = AddGroup("H", fab1_);
    e1_ = AddTool("E1", fab1_);
    e2_ = AddTool("E2", fab1_);
    r20_ = AddRecipe("R20");
    r30_ = AddRecipe("R30");
    route_ = AddRoute("R1", fab1_);
    p1_ = AddProduct("P1", fab1_, route_);
    s10_ = AddStep(route_, "S10", g_, r20_);
    s20_ = AddStep(route_, "S20", g_, r30_);
    s30_ = AddStep(route_, "S30", h_, r20_);
    s40_ = AddStep(route_, "S40", g_, r20_);
    // K begins and ends at S10, so a lot waiting there counts toward it. It is registered with the
    // model and also filed under its starting step.
    auto* kanban = new Kanban("K", route_, s10_, s10_, 10);
    Model().AddKanban(kanban);
    Model().AddKanbanStartingAt(s10_, kanban);
    for (EquipmentGroup* group : {g_, h_}) {
      for (Recipe* recipe : {r20_, r30_}) Model().SetRouteDedicationFlag(route_, recipe, group, true);
    }
    // The model is complete before the factory starts; the tools join their groups afterwards,
    // through the factory itself.
    StartFactory();
    factory_.AddEquipmentToGroup(nullptr, e1_, g_);
    factory_.AddEquipmentToGroup(nullptr, e2_, h_);
  }

  // Calls the handler directly with a filled request, so no message text is parsed. The result is
  // empty when the request was accepted; rows that are skipped show up as lines of the channel.
  CommandRefusal Dedicate(std::vector<DedicationInfo> rows) {
    change_recipe_dedication_request_Schema request;
    request.rows_ = std::move(rows);
    return change_dedication_request(channel_, request);
  }
  CommandRefusal ChangeStarts(std::vector<WaferStartRow> rows) {
    change_wafer_start_request_Schema request;
    request.rows_ = std::move(rows);
    return change_wafer_start_request(channel_, request);
  }
  // The due date is one day after the start. The entry is filed with the model and with P1,
  // because a row names both the product and the entry's id.
  WaferStart* AddStart(int64_t start) {
    auto* entry = new WaferStart(fab1_, "W", "P", start, start + 86400, 25, 0);
    Model().AddWaferStart(entry);
    p1_->AddWaferStart(entry);
    return entry;
  }
  // The lots of a list, by name.
  static std::string Names(const FactoryState::LotList& lots) {
    // Each name is followed by a space, also the last one, as the expected texts show.
    std::string names;
    for (const Lot* lot : lots) names += lot->GetName() + " ";
    return names;
  }
  int32_t KanbanCount() const {
    const std::map<std::string, int32_t> counts = factory_.GetKanbanWipCounts();
    auto it = counts.find("K");
    // A kanban missing from the counts is taken as holding no lots.
    return it == counts.end() ? 0 : it->second;
  }

  EquipmentGroup* g_ = nullptr;
  EquipmentGroup* h_ = nullptr;
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
  Recipe* r20_ = nullptr;
  Recipe* r30_ = nullptr;
  Route* route_ = nullptr;
  Product* p1_ = nullptr;
  Step* s10_ = nullptr;
  Step* s20_ = nullptr;
  Step* s30_ = nullptr;
  Step* s40_ = nullptr;
};

TEST_F(PlanChangeHandlersTest, AWaferStartMovesOnlyToATimeAfterNowAndUpToTheEnd) {
  WaferStart* a = AddStart(kNow + 3600);
  WaferStart* b = AddStart(kNow + 7200);
  WaferStart* c = AddStart(kNow + 7200);
  const std::string ida = std::to_string(a->GetId());
  const std::string idb = std::to_string(b->GetId());
  const std::string idc = std::to_string(c->GetId());
  // Rows are handled in order and one at a time, so the two refused rows for the first entry do
  // not stop the third. Its id with letters behind it is still found by the leading digits. The
  // allowed times begin one second after now and include the end itself.
  EXPECT_EQ(ChangeStarts({
                StartRow(ida, "P1", "2024-01-02T00:00:00"),              // now: refused
                StartRow(ida, "P1", "2024-01-11T00:00:01"),              // after the end
                StartRow(ida + "xyz", "P1", "2024-01-02T00:00:01"),      // a second later
                StartRow(idb, "P1", "2024-01-11T00:00:00"),              // the end itself
                StartRow(idc, "P1", "2024-01-02T02:00:00", "2024-02-01T00:00:00"),  // same
                StartRow("999", "P1", "2024-01-05T00:00:00"),            // no such entry
                StartRow(ida, "P9", "2024-01-05T00:00:00"),              // no such product
            }),
            std::nullopt);
  // Three lines for seven rows: the unknown entry and the unknown product are passed over without
  // a message.
  EXPECT_EQ(channel_.lines,
            (std::vector<std::string>{
                "WARNING:Wrong wafer start change, time backflow:P1," + ida +
                    ",SIM NOW:2024-01-02T00:00:00,WAFER CHANGE:2024-01-02T00:00:00",
                "WARNING:Wrong wafer start change, time backflow:P1," + ida +
                    ",SIM NOW:2024-01-02T00:00:00,WAFER CHANGE:2024-01-11T00:00:01",
                "WARNING:No change of wafer start time:P1," + idc +
                    ",ORG WAFER time:2024-01-02T02:00:00",
            }));
  EXPECT_EQ(a->GetStartTime(), kNow + 1);
  // An accepted change also takes over the due date of the row, here 2024-01-09.
  EXPECT_EQ(a->GetDueDate(), agent_handler_fixture::kStart + 8 * 86400);
  EXPECT_EQ(b->GetStartTime(), kEnd);
  EXPECT_EQ(c->GetDueDate(), kNow + 7200 + 86400) << "an unchanged start keeps its due date";
  // The release hears of the accepted moves only, in the order of the rows.
  EXPECT_EQ(machines_.moved_starts, (std::vector<int32_t>{a->GetId(), b->GetId()}));
}

TEST_F(PlanChangeHandlersTest, AStartTheReleaseRefusesKeepsItsTimes) {
  WaferStart* a = AddStart(kNow + 3600);
  // The release has the last word: when it declines, both times of the entry stay as they were,
  // though the request itself is not refused.
  machines_.accept_start_changes = false;
  EXPECT_EQ(ChangeStarts({StartRow(std::to_string(a->GetId()), "P1", "2024-01-05T00:00:00")}),
            std::nullopt);
  EXPECT_EQ(a->GetStartTime(), kNow + 3600);
  EXPECT_EQ(a->GetDueDate(), kNow + 3600 + 86400);
}

TEST_F(PlanChangeHandlersTest, AnUnreadableTimeRefusesTheWholeRequest) {
  WaferStart* a = AddStart(kNow + 3600);
  const std::string id = std::to_string(a->GetId());
  // The complaint about the unreadable time goes to standard output, so it is captured and
  // compared instead of ending up in the test log.
  testing::internal::CaptureStdout();
  const CommandRefusal refusal = ChangeStarts({StartRow(id, "P1", "2024-01-05T00:00:00"),
                                               StartRow(id, "P1", "2024-01-06T00:00:00", "soon")});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "wrong format yyyy-mm-dd \n");
  ASSERT_TRUE(refusal.has_value());
  // The refusal names the row, counted from 0, and the field.
  EXPECT_NE(refusal->find("change_wafer_start[1].due_date"), std::string::npos) << *refusal;
  EXPECT_EQ(a->GetStartTime(), kNow + 3600) << "the first row is not applied either";
  EXPECT_TRUE(machines_.moved_starts.empty());
}

TEST_F(PlanChangeHandlersTest, ForbiddingHoldsTheTriplesLotsUntilItIsAllowedAgain) {
  Lot* l1 = AddWaitingLot("L1", p1_, s10_);  // G, R20: forbidden below
  AddWaitingLot("L2", p1_, s20_);  // G, R30
  AddWaitingLot("L3", p1_, s30_);  // H, R20
  ASSERT_EQ(Names(factory_.ViewGroupQueue(g_)), "L1 L2 ");
  // L1 is the one lot at S10, the step K covers.
  ASSERT_EQ(KanbanCount(), 1);

  EXPECT_EQ(Dedicate({DediRow("G", "P1", "R20", "B")}), std::nullopt);
  // The row names a product, but the flag is kept for the product's route together with recipe and
  // group.
  EXPECT_FALSE(Model().GetRouteDedicationFlag(route_, r20_, g_));
  EXPECT_EQ(Names(factory_.ViewGroupQueue(g_)), "L2 ") << "other recipes keep waiting";
  // The tool's queue has to follow its group's, or E1 could still pick the forbidden lot.
  EXPECT_EQ(Names(factory_.ViewEquipmentQueue(e1_)), "L2 ");
  EXPECT_EQ(Names(factory_.ViewGroupQueue(h_)), "L3 ") << "other groups keep waiting";
  EXPECT_EQ(Names(factory_.GetHeldLots(route_, r20_, g_)), "L1 ");
  EXPECT_EQ(KanbanCount(), 1) << "a held lot still waits at its step";

  // An arrival of the forbidden triple is held too.
  AddWaitingLot("L4", p1_, s10_);
  EXPECT_EQ(Names(factory_.GetHeldLots(route_, r20_, g_)), "L1 L4 ");
  EXPECT_EQ(Names(factory_.ViewGroupQueue(g_)), "L2 ");
  // The size leaves out the held lots: L1 and L4 wait at the group's step, but only L2 is counted.
  EXPECT_EQ(factory_.GetGroupQueueSize(g_), 1);

  // A held lot that leaves the factory leaves its list.
  Lot* l5 = AddWaitingLot("L5", p1_, s10_);
  factory_.RemoveLot(l5);
  EXPECT_EQ(Names(factory_.GetHeldLots(route_, r20_, g_)), "L1 L4 ");

  // The second identical row finds nothing left to release, so no lot may be queued twice.
  EXPECT_EQ(Dedicate({DediRow("G", "P1", "R20", "W"), DediRow("G", "P1", "R20", "W")}),
            std::nullopt);
  EXPECT_TRUE(Model().GetRouteDedicationFlag(route_, r20_, g_));
  EXPECT_EQ(Names(factory_.GetHeldLots(route_, r20_, g_)), "");
  // Released lots join behind L2, which never left the queue, and keep the order in which they
  // were held.
  EXPECT_EQ(Names(factory_.ViewGroupQueue(g_)), "L2 L1 L4 ") << "each once";
  EXPECT_EQ(Names(factory_.ViewEquipmentQueue(e1_)), "L2 L1 L4 ");
  EXPECT_EQ(KanbanCount(), 3);  // L1, L4 and the one L5 took along
  // WithdrawLot lowers the kanban count, from 3 to 2, whereas RemoveLot above left L5 counted.
  factory_.WithdrawLot(l1);
  EXPECT_EQ(KanbanCount(), 2);
}

TEST_F(PlanChangeHandlersTest, UnknownNamesAreLoggedAndTheRestIsApplied) {
  EXPECT_EQ(Dedicate({
                DediRow("NOPE", "P1", "R20", "B"),
                DediRow("G", "P1", "R99", "B"),
                DediRow("G", "P9", "R20", "B"),
                DediRow("G", "P1", "R20", "w"),  // S10 and S40 match
                DediRow("H", "P1", "R30", "w"),  // no step matches
                DediRow("H", "P1", "R20", "B"),
            }),
            std::nullopt);
  // The lines follow the order of the rows; an unknown name drops its own row and the next one is
  // still read.
  EXPECT_EQ(channel_.lines, (std::vector<std::string>{
                                "change_dedication_request: Unknown EG:NOPE",
                                "change_dedication_request: Unknown Recipe:R99",
                                "change_dedication_request: Unknown Product:P9",
                                "change_dedication_request: Unknown dedi_type:w",
                                "change_dedication_request: Unknown dedi_type:w",
                            }));
  // An unknown type leaves the flag as it was, while the valid last row has taken effect for group
  // H.
  EXPECT_TRUE(Model().GetRouteDedicationFlag(route_, r20_, g_));
  EXPECT_FALSE(Model().GetRouteDedicationFlag(route_, r20_, h_));
}

}  // namespace

}  // namespace plan_change_handlers_test
