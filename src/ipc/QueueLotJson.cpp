#include "ipc/QueueLotJson.h"

#include <nlohmann/json.hpp>

#include "factory/QueueLot.h"

nlohmann::json QueueLotJson(const QueueLot& lots) {
  nlohmann::json object = nlohmann::json::object();
  QueueLot::ForEachKey([&](const char* key, auto member) { object[key] = lots.*member; });
  return object;
}
