// Kanban slots: consume and release within the capacity, capacity changes
// and the availability check of a lot.
#include <string>

#include "KernelTestSupport.h"
#include "ManufManagerServicesFixture.h"
#include "model/Kanban.h"

namespace manuf_manager_kanban_test {

namespace {

class KanbanSlotsTest : public ManufManagerServicesTest {
 protected:
  Kanban* AddKanban(const std::string& name, int max_lots) {
    auto* kanban = new Kanban(name, nullptr, nullptr, nullptr, max_lots);
    Model().AddKanban(kanban);
    Model().AppendToList(kanban);
    return kanban;
  }
  std::string Consume(ManufManager& manager, const Lot* lot, const Kanban* kanban) {
    testing::internal::CaptureStdout();
    manager.ConsumeKanban(lot, kanban);
    return testing::internal::GetCapturedStdout();
  }
  std::string Release(ManufManager& manager, const Lot* lot, const Kanban* kanban) {
    testing::internal::CaptureStdout();
    manager.ReleaseKanban(lot, kanban);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(KanbanSlotsTest, SlotsStayBetweenNoneAndTheCapacity) {
  Kanban* k = AddKanban("K", 2);
  AddKanban("K", 9);  // a second record of the name shares the first one's counter
  ManufManager& manager = Built();
  Model().SetOption(OPTION_KANBAN, true);
  Lot* lot = NewLot("L");
  lot->AddWaitingKanban(k);
  ASSERT_EQ(manager.GetKanbanFreeSlots("K"), 2);

  EXPECT_EQ(Consume(manager, lot, k), "");
  EXPECT_EQ(Consume(manager, lot, k), "");
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 0);
  EXPECT_EQ(Consume(manager, lot, k),
            "ConsumeKanban " + std::to_string(lot->GetId()) +
                ",K failed. All kanban slots occupied.\n");
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 0);
  EXPECT_FALSE(manager.CheckKanbanAvailable(lot));
  EXPECT_EQ(lot->GetKanbanState(), 0);

  // Inside the kanban already: no free slot needed.
  lot->AddKanban(k->GetId(), "K", kStart);
  EXPECT_TRUE(manager.CheckKanbanAvailable(lot));
  EXPECT_EQ(lot->GetKanbanState(), 1);

  EXPECT_EQ(Release(manager, lot, k), "");
  EXPECT_EQ(Release(manager, lot, k), "");
  EXPECT_EQ(Release(manager, lot, k),
            "ReleaseKanban " + std::to_string(lot->GetId()) +
                ",K failed. No kanban slot is occupied.\n");
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 2);
}

TEST_F(KanbanSlotsTest, CapacityChangesMoveTheFreeCount) {
  Kanban* k = AddKanban("K", 2);
  ManufManager& manager = Built();
  Lot* lot = NewLot("L");
  Consume(manager, lot, k);
  Consume(manager, lot, k);

  manager.SetKanbanCapacity(k, 5);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 3);
  manager.SetKanbanCapacity(k, 1);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), -1);
  EXPECT_NE(Consume(manager, lot, k).find("failed. All kanban slots occupied."),
            std::string::npos);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 0);

  // An extra release after the capacity went up to 5 keeps all 5 slots:
  // the bound is the capacity in force, not the model's 2.
  manager.SetKanbanCapacity(k, 5);
  for (int i = 0; i < 5; ++i) Release(manager, lot, k);
  ASSERT_EQ(manager.GetKanbanFreeSlots("K"), 5);
  EXPECT_NE(Release(manager, lot, k).find("failed. No kanban slot is occupied."),
            std::string::npos);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 5);
  EXPECT_EQ(manager.GetKanbanCapacity("K"), 5);
}

TEST_F(KanbanSlotsTest, UnknownNames) {
  ManufManager& manager = Built();
  EXPECT_EQ(manager.GetKanbanFreeSlots("NONE"), 2147483647);

  Lot* lot = NewLot("L");
  const Kanban none("NONE");  // a record the slots were not filled with
  lot->AddWaitingKanban(&none);
  // Kanbans off: the counters are not read.
  EXPECT_TRUE(manager.CheckKanbanAvailable(lot));
  Model().SetOption(OPTION_KANBAN, true);
  StopResult missing = runExpectingStop([&] { manager.CheckKanbanAvailable(lot); });
  EXPECT_EQ(missing.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(missing.output, "kanban not foundNONE\n");

  Kanban stray("STRAY", nullptr, nullptr, nullptr, 1);
  StopResult consume = runExpectingStop([&] { manager.ConsumeKanban(lot, &stray); });
  EXPECT_EQ(consume.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(consume.output,
            "ConsumeKanban " + std::to_string(lot->GetId()) + ",STRAY is unknown. \n");
  StopResult release = runExpectingStop([&] { manager.ReleaseKanban(lot, &stray); });
  EXPECT_EQ(release.output,
            "ReleaseKanban " + std::to_string(lot->GetId()) + ",STRAY is unknown. \n");
}

// Slots are resolved by record id once the table is filled; a record the
// model did not list (made later, under a listed name) still finds its
// name's slot, and a capacity set for an unknown name opens a slot of it.
TEST_F(KanbanSlotsTest, RecordsOutsideTheModelFindTheirNamesSlot) {
  Kanban* listed = AddKanban("K", 3);
  ManufManager& manager = Built();
  Lot* lot = NewLot("L");
  Kanban later("K", nullptr, nullptr, nullptr, 7);
  ASSERT_NE(later.GetId(), listed->GetId());
  EXPECT_EQ(Consume(manager, lot, &later), "");
  EXPECT_EQ(Consume(manager, lot, listed), "");
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 1);

  Kanban fresh("NEW", nullptr, nullptr, nullptr, 1);
  manager.SetKanbanCapacity(&fresh, 4);
  EXPECT_EQ(manager.GetKanbanFreeSlots("NEW"), 4);
  EXPECT_EQ(manager.GetKanbanCapacity("NEW"), 4);
  EXPECT_EQ(Consume(manager, lot, &fresh), "");
  EXPECT_EQ(manager.GetKanbanFree("NEW"), 3);
}

}  // namespace

}  // namespace manuf_manager_kanban_test
