// The agent's queue list and dispatch decision on the simulator's side.
//
// BM_QueueLotReply/N: get_eq_queue_lot_list of one tool with N queued lots:
// the rows built and the reply's JSON text written.
// BM_DecisionCycle/N: one whole decision cycle over real sockets, as the
// simulation thread sees it: the wait notification to the agent, then the
// agent's get_eq_queue_lot_list (N lots), set_eq_dispatch_decision taking
// the queue in its order, and run_next_step, all served; the agent runs on
// its own thread and reads and writes its JSON too. The benchmark's CPU time
// is the simulator's share; the counter agent_cpu_us is the agent's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/RequestHandlers.h"
#include "ipc/ResponseHeader.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"
#include "platform/LocalServer.h"
#include "platform/LocalSocket.h"

namespace {

constexpr int64_t kStart = 1704067200;

class BenchChannel : public IpcChannel {};

// A tool E0 of group G0 with `lots` lots queued at the first step of a
// route of three; sockets "srv" and "cb" in a private folder.
class BenchFactory {
 public:
  explicit BenchFactory(int lots) {
    char pattern[] = "/tmp/queue_lot_bench_XXXXXX";
    temp_ = ::mkdtemp(pattern);
    sockets_ = temp_ + "/sockets";
    platform::prepareSocketFolder(sockets_, nullptr);
    ModelData::ResetForTests();
    ModelData& model = *ModelData::GetInstance();
    model.CreateDefaultObjects();
    model.SetModelFolder(temp_);
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + 30 * 86400);
    config->SetPipeServerName("srv");
    config->SetPipeCallbackName("cb");
    config->SetPipeTimeout(60);
    model.SetModelConfig(std::move(config));
    model.SetOption(OPTION_PIPE, true);
    Fab* fab = model.FindOrAddFab("FAB");
    auto* bay = new Location("BAY_01");
    model.AddLocation(bay);
    auto* group = new EquipmentGroup(bay, fab, "G0");
    model.AddEquipmentGroup(group);
    auto* equipment = new Equipment("E0");
    model.AddEquipment(equipment);
    auto* recipe = new Recipe("RECIPE_ETCH_0042");
    model.AddRecipe(recipe);
    auto* product_group = new ProductGroup("LOGIC", 0);
    model.AddProductGroup(product_group);
    auto* product = new Product("PRODUCT_A", product_group, nullptr, 0);
    model.AddProduct(product);
    auto* route = new Route("ROUTE_A", fab);
    model.AddRoute(route);
    Step* first = nullptr;
    for (int i = 1; i <= 3; ++i) {
      auto* head = new Step("STEP_00" + std::to_string(i), route);
      model.AddStep(head);
      auto* step = new Step("STEP_00" + std::to_string(i) + "_A", route);
      step->SetEquipmentGroup(group);
      step->SetRecipe(recipe);
      step->SetStepType(Step::kInRoute);
      step->SetGroupStep(head);
      step->SetWorkcenter(model.FindOrAddWorkcenter("WC_ETCH"));
      model.AddStep(step);
      route->AddStep(step);
      if (first == nullptr) first = step;
    }
    factory_.SetModelData(&model);
    factory_.Init(model.GetEquipmentCount(), model.GetGroupCount(), model.GetRouteCount());
    factory_.AdvanceTime(kStart + 86400, "bench");
    factory_.AddEquipmentToGroup(nullptr, equipment, group);
    // With the pipe interface on, lots queue only where the agent lets them.
    model.SetRouteDedicationFlag(route, recipe, group, true);
    for (int i = 0; i < lots; ++i) {
      Lot* lot = factory_.CreateLot(product->GetId(), route->GetId(), first->GetId(),
                                    recipe->GetId(), 25, kStart, kStart + 20 * 86400,
                                    "LOT_" + std::to_string(100000 + i), "PROD");
      lot->SetGroupId(group->GetId());
      lot->SetArrivalTime(kStart + i);
      factory_.SetLotPosition(lot, false);
      factory_.EnqueueLot(lot, group, nullptr);
    }
    channel_.SetSocketFolder(sockets_);
    IpcChannel::Init(channel_, &model, &factory_, nullptr);
    channel_.SetRetryPauseMs(1);
  }
  ~BenchFactory() {
    channel_.CloseServer();
    ModelData::ResetForTests();
    std::filesystem::remove_all(temp_);
  }

  IpcChannel& Channel() { return channel_; }
  std::string SocketPath(const char* name) const { return sockets_ + "/" + name; }

 private:
  std::string temp_;
  std::string sockets_;
  FactoryState factory_;
  BenchChannel channel_;
};

void BM_QueueLotReply(benchmark::State& state) {
  BenchFactory factory(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = get_eq_queue_lot_list_response_Schema::ToText(
        get_eq_queue_lot_list_request(factory.Channel(), {"E0"}));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(std::to_string(bytes) + "-byte reply");
}
BENCHMARK(BM_QueueLotReply)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

std::string Request(const std::string& command, const nlohmann::json& parameters,
                    nlohmann::json payload = nlohmann::json::object()) {
  payload["command_name"] = command;
  payload["request_timestamp"] = "2024-01-02T00:00:00";
  payload["parameters"] = parameters;
  return payload.dump();
}

std::string Ask(const std::string& path, const std::string& text) {
  platform::LocalSocket socket;
  std::string reply;
  if (socket.Connect(path, nullptr) != platform::LocalSocket::ConnectResult::kConnected) return reply;
  socket.WriteMessage(text, 20000, nullptr);
  socket.ReadMessage(reply, 20000, nullptr);
  return reply;
}

// The CPU time of the calling thread, in microseconds.
int64_t ThreadCpuMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The agent: accepts each notification, acknowledges it, then decides.
// `cpu_us` sums its CPU time from each accepted notification to its
// run_next_step: the agent's share of a cycle, apart from the simulator's.
void RunAgent(platform::LocalServer& events, const std::string& server, std::atomic<bool>& done,
              std::atomic<int64_t>& cpu_us) {
  const std::string ok = ResponseHeader::ToText(MakeResponseHeader(""));
  while (!done) {
    platform::LocalSocket note;
    if (events.Accept(100, note, nullptr) != platform::LocalServer::AcceptResult::kAccepted) {
      continue;
    }
    const int64_t cpu_start = ThreadCpuMicros();
    std::string text;
    note.ReadMessage(text, 20000, nullptr);
    note.WriteMessage(ok, 20000, nullptr);
    note.Close();
    const std::string tool = nlohmann::json::parse(text)["events"][0]["params"][0];
    const nlohmann::json lots =
        nlohmann::json::parse(Ask(server, Request("get_eq_queue_lot_list", {tool})))["queue_lot_list"];
    nlohmann::json rows = nlohmann::json::array();
    for (size_t i = 0; i < lots["lot_id"].size(); ++i) {
      rows.push_back({{"lot_id", lots["lot_id"][i]}, {"lot_name", lots["lot_name"][i]},
                      {"step", ""}, {"sub_step", ""}, {"sequence", i + 1}, {"batch_no", -1},
                      {"score", 0.0}});
    }
    Ask(server, Request("set_eq_dispatch_decision", nlohmann::json::array(),
                        {{"eq_name", tool}, {"decision_list", rows}, {"max_callback_time", 0}}));
    Ask(server, Request("run_next_step", nlohmann::json::array()));
    cpu_us += ThreadCpuMicros() - cpu_start;
  }
}

void BM_DecisionCycle(benchmark::State& state) {
  BenchFactory factory(static_cast<int>(state.range(0)));
  platform::LocalServer events;
  events.Listen(factory.SocketPath("cb"), nullptr);
  std::atomic<bool> done{false};
  std::atomic<int64_t> agent_cpu_us{0};
  std::thread agent([&] { RunAgent(events, factory.SocketPath("srv"), done, agent_cpu_us); });
  IpcChannel& channel = factory.Channel();
  for (auto _ : state) {
    if (!channel.SendSimuEvent(SIMU_EVENT_WAIT_DISPATCH_DECISION, "E0")) {
      state.SkipWithError("the agent did not take the notification");
      break;
    }
    while (channel.ServeRequest()) {
    }
  }
  done = true;
  agent.join();
  // The simulator's share is the benchmark's CPU time (its own thread).
  state.counters["agent_cpu_us"] = benchmark::Counter(
      static_cast<double>(agent_cpu_us.load()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecisionCycle)->Arg(50)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
