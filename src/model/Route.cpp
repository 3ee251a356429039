#include "model/Route.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter routeIds;
}

Route::Route(std::string name, Fab* fab)
    : name_(std::move(name)), fab_(fab), id_(NextId()) {}

int Route::NextId() { return routeIds.Next(); }
