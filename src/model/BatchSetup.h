#pragma once
// A batch setup. Named by BATCH_SETUP of the process flow; the batch parameters of an
// equipment are kept per batch setup, with "*" as the fallback.
// A record is created once per distinct name and lives until the process ends.
#include <string>

class BatchSetup {
 public:
  explicit BatchSetup(std::string name);

  const std::string& GetName() const { return name_; }
  int GetId() const { return id_; }

  // Advances the BatchSetup id counter and returns the new value without creating
  // a record.
  static int NextId();

 private:
  std::string name_;
  int id_;
};
