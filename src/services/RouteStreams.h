#pragma once
// The random streams of the per-route decisions: seven per route, each
// attached under its own scope and the route's name, so that adding a route
// or a decision kind does not shift the draws of the others.
#include <memory>
#include <vector>

#include "model/RandomStream.h"

class ModelData;
class Route;

// The decision kinds. 3 and 7 are unused.
enum RouteStreamKind : int {
  ROUTE_STREAM_SPLIT = 0,
  ROUTE_STREAM_SCRAP = 1,
  ROUTE_STREAM_SAMPLING = 2,
  ROUTE_STREAM_REWORK = 4,
  ROUTE_STREAM_HOLD = 5,
  ROUTE_STREAM_ALTERNATIVE_STEP = 6,
  ROUTE_STREAM_BRANCH_OPTION = 8,
};

class RouteStreams {
 public:
  // The route's seven streams, in one fixed order.
  void AttachRoute(ModelData& model, const Route* route);
  // The route's stream of that kind. A kind outside the table or a route
  // without streams prints "<kind>,<route>, not found in getting random
  // stream from manufmanager" and stops the run.
  RandomStream& GetRandomStream(const Route* route, int kind);

 private:
  // One table per kind, indexed by route id; a null slot is a route without
  // streams.
  using Table = std::vector<std::unique_ptr<RandomStream>>;
  Table* TableOf(int kind);

  Table split_;
  Table scrap_;
  Table sampling_;
  Table rework_;
  Table hold_;
  Table alternative_step_;
  Table branch_option_;
};
