// The equipment_chamber_info table: chambers of cluster tools and the
// processor types they raise.
#include "input/EquipmentChamberInfoReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Chamber.h"
#include "model/Equipment.h"

namespace equipment_chamber_info_reader_test {

namespace {

// Builds equipment of chosen processor types, reads chamber rows for it and checks the resulting
// chambers, slots and types. AddEquipment has to run before ReadChambers, because rows for
// equipment the model does not know have no effect. ReadChambers puts the standard header before
// the rows and leaves the outcome in result_. A chamber can be reached in three ways that need not
// agree: the list of its equipment, its slot and its name. The tests therefore check them
// separately, along with the list of the whole model.
class EquipmentChamberInfoReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
  }
  // An equipment as the equipment table leaves it, of that processor type.
  static Equipment* AddEquipment(const std::string& name, int processor_type) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    equipment->SetProcessorType(processor_type);
    return equipment;
  }
  void ReadChambers(const std::string& rows) {
    AddTable(TABLE_EQUIPMENT_CHAMBER_INFO, "equipment_chamber_info.csv",
             "EQPT_ID,CHAMBER,ORDER_NUMBER\n" + rows);
    result_ = Run([] { EquipmentChamberInfoReader::Read(Model()); });
  }
  // Gives the names in the order of the equipment's chamber list, which is the order of the rows
  // and not of the slots.
  static std::vector<std::string> ChamberNames(const Equipment* equipment) {
    std::vector<std::string> names;
    for (const Chamber* chamber : equipment->ViewChambers()) names.push_back(chamber->GetName());
    return names;
  }

  RunResult result_;
};

TEST_F(EquipmentChamberInfoReaderTest, AChamberMakesAClusterTool) {
  struct Case {
    int before;
    int after;
    size_t chambers;
  };
  // Types 0, 2 and 4 end as 4, and types 3 and 5 end as 5. Type 1 is left alone and gets no
  // chamber, although its row looks like the others.
  const Case cases[] = {{0, 4, 1}, {2, 4, 1}, {4, 4, 1}, {3, 5, 1}, {5, 5, 1}, {1, 1, 0}};
  std::string rows;
  for (const Case& c : cases) {
    AddEquipment("T" + std::to_string(c.before), c.before);
    rows += "T" + std::to_string(c.before) + ",C1,1\n";
  }
  ReadChambers(rows);
  EXPECT_EQ(result_.output, "");
  for (const Case& c : cases) {
    SCOPED_TRACE("processor type " + std::to_string(c.before));
    const Equipment* equipment = Model().FindEquipment("T" + std::to_string(c.before));
    EXPECT_EQ(equipment->GetProcessorType(), c.after);
    EXPECT_EQ(equipment->ViewChambers().size(), c.chambers);
  }
  // Six rows were read, but the one for type 1 made no chamber.
  EXPECT_EQ(Model().ViewAllChambers().size(), 5u);
}

TEST_F(EquipmentChamberInfoReaderTest, PositionsOutsideTheSlots) {
  Equipment* e = AddEquipment("E", 0);
  Equipment* late = AddEquipment("LATE", 3);
  ReadChambers(
      "LATE,C19,19\n"  // past the last slot: no chamber, but the type rises
      "E,Z,0\n"        // no slot: in the list only
      "E,N,-2\n"
      "E,EMPTY,\n"
      "E,A,3\n"
      "E,B,3\n"  // the slot is taken: nothing
      "UNKNOWN,C,1\n");
  EXPECT_EQ(late->GetProcessorType(), 5);
  EXPECT_TRUE(late->ViewChambers().empty());

  // The type rises from 0 to 4 here, as it does for a chamber in a regular slot.
  EXPECT_EQ(e->GetProcessorType(), 4);
  // Four of the five rows for E enter the list. B is missing because A already holds slot 3; Z, N
  // and EMPTY claim no slot and so cannot collide.
  EXPECT_EQ(ChamberNames(e), (std::vector<std::string>{"Z", "N", "EMPTY", "A"}));
  EXPECT_EQ(e->GetChamber(3)->GetName(), "A");
  // Only slotted chambers can be found by name.
  EXPECT_EQ(e->FindChamber("Z"), nullptr);
  EXPECT_EQ(e->FindChamber("EMPTY"), nullptr);
  EXPECT_EQ(e->FindChamber("A"), e->GetChamber(3));
  EXPECT_EQ(e->FindChamber("B"), nullptr);

  const std::vector<Chamber*>& all = Model().ViewAllChambers();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1]->GetPosition(), -2);
  // The empty ORDER_NUMBER cell of EMPTY reads as 0, which is no slot.
  EXPECT_EQ(all[2]->GetPosition(), 0);
  // LATE got no chamber, so the model's list and the list of E are the same.
  EXPECT_EQ(Model().GetAllChambers(), e->GetChambers());
  // Ids run from 0 without gaps; the rows for C19, B and UNKNOWN used none up.
  for (int id = 0; id < 4; ++id) EXPECT_EQ(all[static_cast<size_t>(id)]->GetId(), id);
}

TEST_F(EquipmentChamberInfoReaderTest, NamesAreUsedAsWrittenAndTheLaterSlotWinsTheName) {
  Equipment* e = AddEquipment("E", 0);
  // An empty name is accepted and can be looked up like any other. The name S is used for slots 2
  // and 5: both chambers stay in the list and in their slots, but a lookup by name gives the one
  // in slot 5.
  ReadChambers("E,,1\nE,S,2\nE,S,5\n");
  EXPECT_EQ(e->FindChamber(""), e->GetChamber(1));
  EXPECT_EQ(e->FindChamber("S"), e->GetChamber(5));
  EXPECT_EQ(e->GetChamber(2)->GetName(), "S");
  EXPECT_EQ(ChamberNames(e), (std::vector<std::string>{"", "S", "S"}));
}

TEST_F(EquipmentChamberInfoReaderTest, MissingColumnStopsTheRun) {
  AddEquipment("E", 0);
  AddTable(TABLE_EQUIPMENT_CHAMBER_INFO, "c.csv", "EQPT_ID,CHAMBER\nE,C1\n");
  const RunResult result = Run([] { EquipmentChamberInfoReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/c.csv", "ORDER_NUMBER"));
  // The header is checked before the rows, so the row for C1 has left nothing behind.
  EXPECT_TRUE(Model().ViewAllChambers().empty());
}

}  // namespace

}  // namespace equipment_chamber_info_reader_test
