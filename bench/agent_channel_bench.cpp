// One request and its reply over the agent channel's server socket, as the
// agent sees it: connect, write a set_eq_dispatch_decision request of 30
// lots, read the 3-key header, close, with the JSON read and written on
// both sides (the simulator's side is the real request server, log line
// included). The server runs on its own thread, as the simulation would.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/ResponseHeader.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "ipc/set_eq_dispatch_decision_request_Schema.h"
#include "platform/LocalSocket.h"

namespace {

class BenchChannel : public IpcChannel {};

std::string DecisionRequest() {
  std::string rows;
  for (int i = 0; i < 30; ++i) {
    if (i > 0) rows += ",";
    rows += R"({"batch_no":0,"lot_id":)" + std::to_string(1000 + i) + R"(,"lot_name":"LOT_)" +
            std::to_string(1000 + i) + R"(","score":)" + std::to_string(0.5 + i) +
            R"(,"sequence":)" + std::to_string(i) + R"(,"step":"STEP_0042","sub_step":""})";
  }
  return R"({"command_name":"set_eq_dispatch_decision","decision_list":[)" + rows +
         R"(],"eq_name":"EQ_0007","max_callback_time":3600,"parameters":[],)"
         R"("request_timestamp":"2024-05-01T08:30:00"})";
}

std::string Ask(const std::string& path, const std::string& text) {
  platform::LocalSocket socket;
  std::string reply;
  if (socket.Connect(path, nullptr) != platform::LocalSocket::ConnectResult::kConnected) return reply;
  socket.WriteMessage(text, 20000, nullptr);
  socket.ReadMessage(reply, 20000, nullptr);
  return reply;
}

// Argument 0: the set_eq_dispatch_decision request; 1: a request with no
// payload (a name the server does not know, answered "00" all the same),
// for the cost of the transport alone.
void BM_RequestAndReply(benchmark::State& state) {
  char pattern[] = "/tmp/agent_channel_bench_XXXXXX";
  const std::string temp = ::mkdtemp(pattern);
  const std::string sockets = temp + "/sockets";
  platform::prepareSocketFolder(sockets, nullptr);
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.CreateDefaultObjects();
  model.SetModelFolder(temp);
  auto config = std::make_unique<ModelConfig>();
  config->SetPipeServerName("srv");
  config->SetPipeCallbackName("cb");
  config->SetPipeTimeout(60);
  model.SetModelConfig(std::move(config));
  model.SetOption(OPTION_PIPE, true);
  FactoryState factory;
  factory.SetModelData(&model);

  BenchChannel channel;
  channel.SetSocketFolder(sockets);
  IpcChannel::Init(channel, &model, &factory, nullptr);
  std::thread server([&] {
    while (channel.ServeRequest()) {
    }
  });

  const std::string path = sockets + "/srv";
  const std::string request =
      state.range(0) == 0
          ? DecisionRequest()
          : R"({"command_name":"no_such_command","parameters":[],"request_timestamp":"2024-05-01T08:30:00"})";
  for (auto _ : state) {
    ResponseHeader header = ResponseHeader::FromText(Ask(path, request));
    if (!header.IsSuccess()) state.SkipWithError("not accepted");
    benchmark::DoNotOptimize(header);
  }
  state.SetLabel(std::to_string(request.size()) + "-byte request");
  Ask(path, R"({"command_name":"stop_simulation","parameters":[],"request_timestamp":"2024-05-01T08:30:00"})");
  server.join();
  channel.CloseServer();
  ModelData::ResetForTests();
  std::filesystem::remove_all(temp);
}
BENCHMARK(BM_RequestAndReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The request read alone (parse, envelope, 30 rows), for the share of the
// round trip that is JSON.
void BM_ReadDecisionRequest(benchmark::State& state) {
  const std::string text = DecisionRequest();
  for (auto _ : state) {
    auto request = set_eq_dispatch_decision_request_Schema::FromText(text);
    benchmark::DoNotOptimize(request);
  }
}
BENCHMARK(BM_ReadDecisionRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
