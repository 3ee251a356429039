#pragma once
// The JSON form of the lot table QueueLot: one object whose every one of the
// 46 keys holds an array, one element per lot; a key that the producer did
// not fill is [] (so a table of no lots is 46 empty arrays).
#include <string>

#include <nlohmann/json_fwd.hpp>

class QueueLot;

nlohmann::json QueueLotJson(const QueueLot& lots);

// The same object written straight into `out` as the message writer would
// write QueueLotJson (keys in ascending byte order, numbers and escapes
// alike), without building the JSON values: a queue reply is sent for every
// agent decision.
void AppendQueueLotText(std::string& out, const QueueLot& lots);
