#pragma once
// The services a simulation object is built with. The manager that builds
// the run owns every service and outlives every object; an object keeps the
// pointer it was given and never looks a service up elsewhere.
class AgentWait;
struct ChainRankMemo;
class DownPlanner;
class EventFrame;
class FactoryState;
class KanbanSlots;
class LotEventRegistry;
class LotMover;
class LotRecordCache;
class MachineStates;
class ModelData;
class ObjectDirectory;
class OperatorPool;
class RouteStreams;
class SignalGuard;

struct RunServices {
  ModelData* model = nullptr;
  FactoryState* factory = nullptr;
  SignalGuard* signals = nullptr;
  EventFrame* frame = nullptr;
  OperatorPool* operators = nullptr;
  KanbanSlots* kanbans = nullptr;
  LotEventRegistry* lot_events = nullptr;
  MachineStates* states = nullptr;
  RouteStreams* streams = nullptr;
  ObjectDirectory* directory = nullptr;
  AgentWait* agent = nullptr;
  // The lot's onward move after a step; set by whoever builds the control
  // objects.
  LotMover* mover = nullptr;
  // The down planning; set by whoever builds the down scheduler.
  DownPlanner* downs = nullptr;
  // The kept step parts of the lot records, shared by every equipment of the
  // run; an equipment built without it keeps its own.
  LotRecordCache* lot_records = nullptr;
  // The last ranked order of a litho cluster's walk, shared by every cluster
  // of the run; a cluster built without it keeps its own.
  ChainRankMemo* chain_ranks = nullptr;
};
