#pragma once
// The id of an optional record: -1 stands for "none" in keys, records and
// statistics wherever a reference may be missing. Its name: an empty text.
#include <cstdint>
#include <string>

template <class Record>
int32_t IdOrNone(const Record* record) {
  return record != nullptr ? record->GetId() : -1;
}

// No copy: the record's own name, or one shared empty text.
template <class Record>
const std::string& RecordName(const Record* record) {
  static const std::string kNone;
  return record != nullptr ? record->GetName() : kNone;
}
