/*
 * Writes a KPI request as text: the base request gives the envelope, the payload is added under
 * its key, and the message writer makes the text.
 */
#include "ipc/KpiRequest.h"

#include <nlohmann/json.hpp>

#include "ipc/KpiJson.h"
#include "ipc/MessageWriter.h"

namespace kpi_request {

// For a vector this overload is the more specialised and wins over the general one below.
template <class Row>
void AddPayload(nlohmann::json& message, const char* key, const std::vector<Row>& rows) {
  // The first push_back turns the null made by message[key] into an array.
  for (const Row& row : rows) message[key].push_back(KpiJson(row));
}

template <class Record>
void AddPayload(nlohmann::json& message, const char* key, const Record& record) {
  message[key] = KpiJson(record);
}

}  // namespace kpi_request

template <class Payload>
std::string KpiRequest<Payload>::ToText(const KpiRequest& request) {
  nlohmann::json message = IpcRequest::ToJson(request);
  if (request.payload_ != nullptr) {
    kpi_request::AddPayload(message, KpiPayloadKey<Payload>::kKey, *request.payload_);
  }
  return message_writer::Text(message);
}

// These match the header's extern declarations; a new payload kind needs a line in both places.
template struct KpiRequest<std::vector<LotKpi>>;
template struct KpiRequest<std::vector<EqKpi>>;
template struct KpiRequest<std::vector<EgKpi>>;
template struct KpiRequest<std::vector<WorkcenterKpi>>;
template struct KpiRequest<std::vector<ProductEgKpi>>;
template struct KpiRequest<std::vector<StageKpi>>;
template struct KpiRequest<std::vector<ProductGroupKpi>>;
template struct KpiRequest<ProductKpi>;
template struct KpiRequest<FabKpi>;
