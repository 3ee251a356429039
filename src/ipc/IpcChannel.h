#pragma once
// The channel to the external agent, process-wide.
//
// Stand-in: only the KPI pushes of the statistics exist, and they send
// nothing yet. They return false while the pipe interface (model option 15)
// is off, as they will; with it on they also return false until the pipes
// exist. The server, the senders and the log come with the full channel.
#include <vector>

#include "ipc/LotKpi.h"
#include "ipc/ProductKpi.h"

class IpcChannel {
 public:
  // Created on first use and kept until the process ends.
  static IpcChannel& Instance();

  // Whether the model asks for the pipe interface.
  static bool IsPipeInterfaceOn();

  // "send_lot_kpi" with the rows under "lot_kpi"; true when the agent
  // acknowledged it. Never throws.
  bool PushLotKPI(const std::vector<LotKpi>& rows);
  // "send_product_kpi" with the record under "product_kpi"; true when the
  // agent acknowledged it. Never throws.
  bool PushProductKPI(ProductKpi kpi);

 private:
  IpcChannel() = default;
};
