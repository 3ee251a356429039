/*
 * Builds push-pull segments and collects their steps, skipping null ones.
 */
#include "model/PushPull.h"

#include <utility>

#include "model/IdCounter.h"

namespace {
IdCounter pushPullIds;
}

PushPull::PushPull(std::string name)
    : PushPull(std::move(name), nullptr, nullptr, nullptr, 0, kOwnPullId) {}

// id_ is declared before pull_id_ and so is set first, as the fallback needs: with id 7, a pull id
// of -1 becomes 7, while 3 stays 3.
PushPull::PushPull(std::string name, Route* route, Step* start_step, Step* end_step,
                   int pull_wip, int pull_id)
    : name_(std::move(name)),
      id_(NextId()),
      route_(route),
      start_step_(start_step),
      end_step_(end_step),
      pull_wip_(pull_wip),
      pull_id_(pull_id < 0 ? id_ : pull_id) {}

int PushPull::NextId() { return pushPullIds.Next(); }

void PushPull::AddStep(Step* step) {
  if (step != nullptr) steps_.push_back(step);
}
