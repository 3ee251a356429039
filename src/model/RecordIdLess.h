#pragma once
// Orders record pointers by the records' ids, so that maps and sets keyed by
// records iterate in the same order in every run (never by address). A null
// pointer comes before every record. Ids are unique within a kind, which makes
// this a strict weak order over the records of one kind.
struct RecordIdLess {
  template <class Record>
  bool operator()(const Record* a, const Record* b) const {
    if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
    return a->GetId() < b->GetId();
  }
};
