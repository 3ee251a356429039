#pragma once
// The KPI messages on the agent's statistics socket: the request envelope
// ("parameters" always []) and one payload under the key of its record
// kind, "lot_kpi" to "fab_kpi". A list of rows creates its key with its
// first row, so an empty list leaves the key out; a column record is always
// there. The rolling product and fab messages use the plain records and
// differ only in command_name.
#include <string>
#include <vector>

#include "ipc/EgKpi.h"
#include "ipc/EqKpi.h"
#include "ipc/FabKpi.h"
#include "ipc/IpcRequest.h"
#include "ipc/LotKpi.h"
#include "ipc/ProductEgKpi.h"
#include "ipc/ProductGroupKpi.h"
#include "ipc/ProductKpi.h"
#include "ipc/StageKpi.h"
#include "ipc/WorkcenterKpi.h"

// The message key of each payload kind.
template <class Payload>
struct KpiPayloadKey;
template <> struct KpiPayloadKey<std::vector<LotKpi>> { static constexpr const char* kKey = "lot_kpi"; };
template <> struct KpiPayloadKey<std::vector<EqKpi>> { static constexpr const char* kKey = "eq_kpi"; };
template <> struct KpiPayloadKey<std::vector<EgKpi>> { static constexpr const char* kKey = "eg_kpi"; };
template <> struct KpiPayloadKey<std::vector<WorkcenterKpi>> {
  static constexpr const char* kKey = "workcenter_kpi";
};
template <> struct KpiPayloadKey<std::vector<ProductEgKpi>> {
  static constexpr const char* kKey = "product_eg_kpi";
};
template <> struct KpiPayloadKey<std::vector<StageKpi>> { static constexpr const char* kKey = "stage_kpi"; };
template <> struct KpiPayloadKey<std::vector<ProductGroupKpi>> {
  static constexpr const char* kKey = "product_group_kpi";
};
template <> struct KpiPayloadKey<ProductKpi> { static constexpr const char* kKey = "product_kpi"; };
template <> struct KpiPayloadKey<FabKpi> { static constexpr const char* kKey = "fab_kpi"; };

// Holds its payload by reference: the sender writes the caller's rows
// without copying them, and the record lives only while it is written.
template <class Payload>
struct KpiRequest : IpcRequest {
  const Payload* payload_ = nullptr;  // none: the key is left out

  // The whole message as compact text, keys in ascending byte order.
  static std::string ToText(const KpiRequest& request);
};

using send_lot_kpi_request_Schema = KpiRequest<std::vector<LotKpi>>;
using send_eq_kpi_request_Schema = KpiRequest<std::vector<EqKpi>>;
using send_eg_kpi_request_Schema = KpiRequest<std::vector<EgKpi>>;
using send_workcenter_kpi_request_Schema = KpiRequest<std::vector<WorkcenterKpi>>;
using send_product_eg_kpi_request_Schema = KpiRequest<std::vector<ProductEgKpi>>;
using send_stage_kpi_request_Schema = KpiRequest<std::vector<StageKpi>>;
using send_product_group_kpi_request_Schema = KpiRequest<std::vector<ProductGroupKpi>>;
using send_product_kpi_request_Schema = KpiRequest<ProductKpi>;
using send_fab_kpi_request_Schema = KpiRequest<FabKpi>;

extern template struct KpiRequest<std::vector<LotKpi>>;
extern template struct KpiRequest<std::vector<EqKpi>>;
extern template struct KpiRequest<std::vector<EgKpi>>;
extern template struct KpiRequest<std::vector<WorkcenterKpi>>;
extern template struct KpiRequest<std::vector<ProductEgKpi>>;
extern template struct KpiRequest<std::vector<StageKpi>>;
extern template struct KpiRequest<std::vector<ProductGroupKpi>>;
extern template struct KpiRequest<ProductKpi>;
extern template struct KpiRequest<FabKpi>;
