/*
 * Collects equipment into clusters row by row and empties the clusters of the wrong length when a
 * file ends. During a file a cluster may hold any number of equipment, since the length is checked
 * only by the hook that Read registers before it starts reading.
 */
#include "input/LithoClusterReader.h"

#include "input/TableReader.h"
#include "model/Equipment.h"
#include "model/LithoCluster.h"
#include "model/ModelData.h"

namespace {

enum Column : int {
  CLUSTER_NAME,
  EQPT_ID,
  SEQ,
  COLUMN_COUNT,
};

constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {CLUSTER_NAME, "CLUSTER_NAME", ColumnRule::kMandatory},
    {EQPT_ID, "EQPT_ID", ColumnRule::kMandatory},
    {SEQ, "SEQ", ColumnRule::kMandatory},
});

// A usable chain is coat, expose, develop: exactly three equipment.
constexpr int kChainLength = 3;

void EmptyIncompleteClusters(const ModelData& model) {
  for (LithoCluster* cluster : model.ViewAllLithoClusters()) {
    if (cluster->GetEquipmentCount() == kChainLength) continue;
    // The references go first, because Clear empties the list this loop walks.
    for (Equipment* equipment : cluster->GetEquipment()) equipment->SetLithoCluster(nullptr);
    cluster->Clear();
  }
}

}  // namespace

void LithoClusterReader::Read(ModelData& model) {
  model.SetOption(OPTION_LITHO_CLUSTER, false);
  TableReader reader(model, TABLE_LITHO_CLUSTER, kColumns);
  reader.OnFileEnd([&model] { EmptyIncompleteClusters(model); });
  reader.Read([&model](const TableRow& row) {
    const int seq = row.Int(SEQ);
    LithoCluster* cluster = model.FindLithoCluster(row.Text(CLUSTER_NAME));
    if (cluster == nullptr) {
      cluster = new LithoCluster(row.Text(CLUSTER_NAME));
      model.AppendToList(cluster);
      model.AddLithoCluster(cluster);
    }
    Equipment* equipment = model.FindEquipment(row.Text(EQPT_ID));
    if (equipment == nullptr) return;
    // With two equipment held, a SEQ of 1 is refused while 2 or 7 is appended in third place.
    // There is no upper limit here: a fourth equipment is accepted too.
    if (seq < cluster->GetEquipmentCount()) return;
    cluster->AddEquipment(equipment);
    equipment->SetLithoCluster(cluster);
    model.SetOption(OPTION_LITHO_CLUSTER, true);
  });
}
