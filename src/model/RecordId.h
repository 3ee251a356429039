#pragma once
// The id of an optional record: -1 stands for "none" in keys, records and
// statistics wherever a reference may be missing; its name: "" stands for
// "none" in texts.
#include <cstdint>
#include <string>

template <class Record>
int32_t IdOrNone(const Record* record) {
  return record != nullptr ? record->GetId() : -1;
}

template <class Record>
std::string NameOrEmpty(const Record* record) {
  return record != nullptr ? record->GetName() : std::string();
}
