#pragma once
// The id of an optional record: -1 stands for "none" in keys, records and
// statistics wherever a reference may be missing.
#include <cstdint>

template <class Record>
int32_t IdOrNone(const Record* record) {
  return record != nullptr ? record->GetId() : -1;
}
