#pragma once
// A batch setup. Named by BATCH_SETUP of the process flow; the batch parameters of an
// equipment are kept per batch setup, with "*" as the fallback.
// A record is created once per distinct name and lives until the process ends.
#include <string>
#include <utility>

#include "model/NamedRecord.h"

class BatchSetup : public NamedRecord<BatchSetup> {
 public:
  explicit BatchSetup(std::string name) : NamedRecord(std::move(name)) {}
};
