#include "model/Kanban.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter kanbanIds;
}

Kanban::Kanban(std::string name) : name_(std::move(name)), id_(NextId()) {}

int Kanban::NextId() { return kanbanIds.Next(); }
