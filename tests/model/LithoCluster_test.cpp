/*
 * Checks how a cluster numbers its equipment: positions start at 0 in the order of adding, and the
 * walk by FirstIndex and NextIndex ends at -1.
 */
#include "model/LithoCluster.h"

#include <gtest/gtest.h>

#include "model/Equipment.h"
#include "model/ModelData.h"

namespace litho_cluster_test {

namespace {

TEST(LithoCluster, IndexesWalkTheChainAndEndAtMinusOne) {
  ModelData::ResetForTests();
  LithoCluster cluster("C");
  EXPECT_EQ(cluster.FirstIndex(), -1);
  EXPECT_EQ(cluster.NextIndex(0), -1);
  Equipment first("E1");
  Equipment second("E2");
  cluster.AddEquipment(&first);
  cluster.AddEquipment(&second);
  // With two entries, 2 lies just past the end and -1 is the walk's own end mark.
  const struct {
    int index;
    Equipment* at;
    int next;
  } cases[] = {{0, &first, 1}, {1, &second, -1}, {2, nullptr, -1}, {-1, nullptr, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(cluster.GetEquipmentAt(c.index), c.at) << c.index;
    EXPECT_EQ(cluster.NextIndex(c.index), c.next) << c.index;
  }
  EXPECT_EQ(cluster.FirstIndex(), 0);
  cluster.Clear();
  EXPECT_EQ(cluster.GetEquipmentCount(), 0);
}

}  // namespace

}  // namespace litho_cluster_test
