#pragma once
// What a dispatch plug-in is handed: the model and the factory state of the
// run, and the questions it may ask about them. Its address is the first
// argument of every hook and dispatch policy; the entry routine fills the two
// pointers once the model is loaded.
//
// The class stays in the global namespace with these parameter types: the
// plug-in's entry points are found by their mangled names, and the plug-in
// reaches the operations below through the executable's exported symbols
// under theirs. A plug-in compiles with this folder and the source folder
// (src/) on its include path and includes the record headers it reads.
//
// Every operation only reads: none changes the model or the factory state
// (LogNowLine only prints), and none draws a random number (the process-time
// questions use nominal values). A null record, an id of -1 and an id beyond
// its table get the no-answer value of the question: "" for a text, -1 for
// an id or step, 0 for a count or time, false, a null record or out pointer,
// or a list left as it was; where a question prints a message for an unknown
// id (a route, a recipe), the operation prints it too. So does a call made
// before the entry routine has filled the object.
//
// Cost: operations answering a number or a record allocate nothing and look
// nothing up by name, except where the question is itself about a lot's
// name (the rule-attribute and time-window load questions), needs a
// detached copy of a lot (the averages) or collects a group's equipment
// (the dedication counts); only the texts and the lists the caller asks for
// are copies. Lists and sets are appended to unless said
// otherwise. All run on the simulation thread, inside the plug-in's calls.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class Equipment;
class EquipmentGroup;
class FactoryState;
class Lot;
class ModelData;
class Recipe;
class UserDefineValueStore;

class SimulatorModelAPI {
 public:
  // A queue or waiting list of lots as the factory state keeps it.
  using LotList = std::list<Lot*>;

  // The one object of the process; its pointers are null until the entry
  // routine fills them.
  static SimulatorModelAPI* GetInstance();

  // --- route and step position --------------------------------------------
  // The name of the step's outermost group step.
  std::string GetStepName(int step_id);
  std::string GetLotStepName(Lot* lot);
  // The step n steps ahead of the lot (n below 1 prints a message and counts
  // as 1): its id (-1 when none), its own name, its stage's name.
  int GetStepAhead(Lot* lot, int n);
  std::string GetNextStepName(Lot* lot, int n);
  std::string GetStageAheadName(Lot* lot, int n);
  std::string GetNextStepStageName(Lot* lot);
  std::string GetNextStepGroupName(Lot* lot);
  void GetSubStepIds(int step_id, std::vector<int>& step_ids);
  // The equipment of the group of the lot's current step, in dispatch
  // preference order.
  void GetLotStepEquipment(Lot* lot, std::vector<Equipment*>& equipment);
  // The equipment able to run the step n steps ahead (n <= 0: the current
  // step); answers that step's id, 2147483647 when there is none.
  int GetStepAheadEquipment(Lot* lot, int n, std::vector<Equipment*>& equipment);
  int GetRouteLastMaskLayer(Lot* lot);
  int GetRemainingMaskLayers(Lot* lot);
  // The route's step count minus the main step number of the lot's step.
  int GetRemainingStepCount(Lot* lot);

  // --- names, ids and records of a lot's step ------------------------------
  std::string GetLotProductName(Lot* lot);
  std::string GetLotProductGroupName(Lot* lot);
  std::string GetLotRouteName(Lot* lot);
  std::string GetLotStageName(Lot* lot);
  std::string GetLotGroupName(Lot* lot);
  std::string GetLotRecipeName(Lot* lot);
  std::string GetLotBatchSetupName(Lot* lot);
  std::string GetLotSetupName(Lot* lot);
  std::string GetLotOperationName(Lot* lot);
  std::string GetGroupName(int group_id);
  int GetStepGroupId(int step_id);
  int GetStepStageId(int step_id);
  int GetStepMainNumber(int step_id);
  // Seconds; 1800 when the step has none.
  int64_t GetStepGroupTime(int step_id);
  int GetLotBatchSetupId(Lot* lot);
  int GetLotSetupId(Lot* lot);
  EquipmentGroup* GetLotStepGroup(Lot* lot);
  Recipe* GetRecipe(int recipe_id);
  void GetLotReticleIds(Lot* lot, std::vector<int>& reticle_ids);
  // The member of smallest id.
  Equipment* GetFirstEquipmentOfGroup(EquipmentGroup* group);

  // --- times (seconds) ------------------------------------------------------
  // With the equipment's current efficiency; never below 1.0.
  double GetProcessTime(Lot* lot, Equipment* equipment);
  double GetIntervalTime(Lot* lot, Equipment* equipment);
  // Of a copy of the lot placed at the step, over the equipment of the
  // step's group, in whole seconds.
  int64_t GetAverageProcessTime(int step_id, Lot* lot);
  int64_t GetAverageIntervalTime(int step_id, Lot* lot);
  double GetRemainingCycleTimeToStep(int step_id_a, int step_id_b);
  double GetRemainingCycleTime(Lot* lot);
  double GetRouteCycleTime(Lot* lot);
  double GetStepRemainingCycleTime(Lot* lot);
  double GetCycleTimeAhead(Lot* lot, double horizon);
  std::string GetLotOddText(Lot* lot);
  std::string GetLotStandardLeadTimeText(Lot* lot);
  int64_t GetStepLeadTimeEnd(Lot* lot);
  int64_t GetStepLeadTimeStart(Lot* lot);
  int64_t GetRemainingLeadTime(Lot* lot);
  double GetStepCycleTimeParam(int step_id, int index);
  double GetSetupTimeById(Equipment* equipment, int from_setup_id, int to_setup_id);
  int GetMaxBatchSizeById(Equipment* equipment, int batch_setup_id);

  // --- dedication -------------------------------------------------------------
  int CountAllowedEquipment(Lot* lot);
  // The decimal count of the up equipment of the lot's step's group on
  // which the lot is allowed.
  std::string GetAvailableAllowedEquipmentText(Lot* lot);

  // --- dispatch-rule attributes ---------------------------------------------
  int GetLotBatchId(Lot* lot, Equipment* equipment, int64_t time);  // -1 when none
  int MatchesRuleAttribute(Lot* lot, Equipment* equipment, int64_t time);  // -2 when none
  // The set becomes a copy of the batch's linked batches when it has any.
  void GetLinkedBatches(int batch_id, std::set<int>& batch_ids);

  // --- time windows -----------------------------------------------------------
  std::string GetTimeWindowName(int window_id);
  int64_t GetTimeWindowLimit(int window_id);
  int GetTimeWindowPriority(int window_id);
  int GetTimeWindowStartStepId(int window_id);
  int GetTimeWindowEndStepId(int window_id);
  int64_t GetTimeWindowTriggerTime(int window_id, int n);
  int GetTimeWindowTriggerPriority(int window_id, int n, int default_priority);
  void GetTimeWindowStepIds(int window_id, std::vector<int>& step_ids);
  void GetLinkedTimeWindowIds(int window_id, std::vector<int>& window_ids);
  void GetWindowsFromLotStep(Lot* lot, std::vector<int>& window_ids);
  void GetWindowsToLotStep(Lot* lot, std::vector<int>& window_ids);
  // Window id -> entry time of the windows the lot has entered; the lot's
  // time replaces the caller's for an id in both.
  void GetLotTimeWindowEntries(Lot* lot, std::map<int, int64_t>& entries);

  // --- push-pull segments -----------------------------------------------------
  bool IsPushPullStart(int step_id);
  bool IsPushPullEnd(int step_id);
  int GetPushPullWip(int push_pull_id);
  int GetPushPullNumberAtStep(int step_id);  // -1 when none
  EquipmentGroup* GetPushPullEndGroup(int push_pull_id);

  // --- factory state ----------------------------------------------------------
  FactoryState* GetFactoryState();
  // `lots` becomes a copy of the queue the equipment dispatches from.
  void GetLotQueue(Equipment* equipment, LotList& lots);
  // The queue itself, set before each of the equipment's dispatch policies
  // runs; null when there is none. The caller (a policy or a hook, for this
  // equipment or any other) may put it in any order, by any list operation,
  // but the lots must stay the same: when the call into the plug-in
  // returns, every queue it asked for is taken back, and one that gained,
  // lost or doubled a lot stops the run, naming the equipment whose queue it
  // is. The pointer is valid, and the list may be changed, only during the
  // call that asked for it: a plug-in that keeps it and changes the list in
  // a later call without asking again corrupts the factory state.
  void GetEquipmentQueue(Equipment* equipment, LotList*& queue);
  // `lots` becomes a copy of the group's queue.
  void GetGroupQueue(int group_id, LotList& lots);
  // The waiting list of the pull index itself; null when none. Only the
  // plug-in reads it. It may put it in any order but not change which lots
  // it holds: nothing checks that, and a lot it added waits in the list, as
  // one it took out is missing from it, until the lot leaves the factory.
  // The pointer is valid only during the call that asked for it.
  void GetPushPullWaitList(int index, LotList*& wait_list);
  int CountLotQueue(Equipment* equipment);
  bool IsLotFastEquipment(Lot* lot, Equipment* equipment);
  bool IsEquipmentUp(Equipment* equipment);
  int GetEquipmentSetupId(Equipment* equipment);  // -1 when none
  // True for a reticle id the model does not know.
  bool IsReticleAtEquipment(Equipment* equipment, int reticle_id);
  // The next-free time the factory state keeps, as stored: for an idle
  // equipment a time already past (since when it is free).
  int64_t GetEquipmentNextFreeTime(Equipment* equipment);
  double GetLotDispatchScore(Lot* lot);
  // The equipment's time-window load, seconds.
  int64_t GetEquipmentTimeWindowValue(Equipment* equipment);
  // The group's average time-window workload per equipment, seconds.
  int64_t QueryGroupTimeWindowLots(int group_index);
  // 1 when a batch of the lot already has due lots and the lot is not among
  // them, else 0.
  int QueryLotTimeWindowSteps(Lot* lot);
  // 1 unless another lot of a batch of this lot, scheduled on the group,
  // sits on an equipment whose time-window load exceeds the limit; else 0.
  int QueryTimeWindowLoad(Lot* lot, int group_index, int64_t limit);
  // The carried load of the equipment's load bin, seconds.
  int64_t QueryTimeWindowCount(int bin, Equipment* equipment);
  // The batch id of the lot's schedule entry at the step; -1 when none.
  int QueryLotTimeWindow(Lot* lot, int step_id);
  Equipment* GetTimeWindowEquipment(Lot* lot, int step_id);
  // The "====NOW," line with the text.
  void LogNowLine(const std::string& text);

  // --- model-wide ---------------------------------------------------------------
  std::string GetModelFolder();
  UserDefineValueStore* GetUserDefineValueStore();
  // DISPATCH_TRACE; true when no simulator_output table was read.
  bool IsDispatchTraceOn();

  ModelData* model_data_ = nullptr;
  FactoryState* factory_state_ = nullptr;
};
