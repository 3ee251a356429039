/*
 * Holds one random stream per route for each of seven kinds of decision, in one table per kind
 * indexed by route id. AttachRoute creates and attaches all seven for a route and has to run
 * before GetRandomStream is asked for that route, since a lookup that finds no stream stops the
 * run.
 */
#include "services/RouteStreams.h"

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/ModelData.h"
#include "model/Route.h"

namespace {

// The scopes of the seven route streams, in the order they are attached.
struct RouteStreamScope {
  int kind;
  const char* scope;
};
constexpr RouteStreamScope kRouteStreamScopes[] = {
    {ROUTE_STREAM_SPLIT, "ManfufManager.Split"},
    {ROUTE_STREAM_SCRAP, "ManfufManager.Scrap"},
    {ROUTE_STREAM_SAMPLING, "ManfufManager.Sampling"},
    {ROUTE_STREAM_REWORK, "ManfufManager.Rework"},
    {ROUTE_STREAM_HOLD, "ManfufManager.Hold"},
    {ROUTE_STREAM_ALTERNATIVE_STEP, "ManfufManager.AlternativeStep"},
    {ROUTE_STREAM_BRANCH_OPTION, "ManfufManager.BranchOption"},
};

}  // namespace

// A kind listed in kRouteStreamScopes needs a case here, because AttachRoute uses the result
// without a null check.
RouteStreams::Table* RouteStreams::TableOf(int kind) {
  switch (kind) {
    case ROUTE_STREAM_SPLIT:
      return &split_;
    case ROUTE_STREAM_SCRAP:
      return &scrap_;
    case ROUTE_STREAM_SAMPLING:
      return &sampling_;
    case ROUTE_STREAM_REWORK:
      return &rework_;
    case ROUTE_STREAM_HOLD:
      return &hold_;
    case ROUTE_STREAM_ALTERNATIVE_STEP:
      return &alternative_step_;
    case ROUTE_STREAM_BRANCH_OPTION:
      return &branch_option_;
    default:
      return nullptr;
  }
}

void RouteStreams::AttachRoute(ModelData& model, const Route* route) {
  // The id must not be negative, as the cast would turn it into a huge index.
  const auto id = static_cast<size_t>(route->GetId());
  for (const RouteStreamScope& entry : kRouteStreamScopes) {
    Table& table = *TableOf(entry.kind);
    if (table.size() <= id) table.resize(id + 1);
    // A stream that exists is attached again in place, so references handed out earlier stay
    // valid.
    if (!table[id]) table[id] = std::make_unique<RandomStream>();
    table[id]->Attach(model, entry.scope, route->GetName());
  }
}

RandomStream& RouteStreams::GetRandomStream(const Route* route, int kind) {
  Table* table = TableOf(kind);
  if (table && route && route->GetId() >= 0 &&
      static_cast<size_t>(route->GetId()) < table->size()) {
    // The slot can be empty inside the table: attaching route 4 first leaves slots 0 to 3 null.
    if (std::unique_ptr<RandomStream>& slot = (*table)[static_cast<size_t>(route->GetId())]) {
      return *slot;
    }
  }
  failureStop(formatText("%d,%s, not found in getting random stream from manufmanager\n", kind,
                         route ? route->GetName().c_str() : ""));
}
