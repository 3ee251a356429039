// One "send_lot_kpi" push as the statistics thread makes it once per
// completed lot: connect to the agent's statistics socket, write the
// request with one 22-key row, read the agent's header, close. The agent is
// a thread answering "00" to each connection, reading and writing its JSON
// as an agent would.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ipc/IpcChannel.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "platform/LocalServer.h"
#include "platform/LocalSocket.h"

namespace {

// Times IpcChannel::PushLotKPI against a socket server in the same process. The benchmark sets up
// a private folder and the shared ModelData, gives both to the channel, and starts an agent thread
// on the socket path the channel is configured for. Each timed push waits for the agent's answer,
// so the agent's share of the exchange is in the result.
class BenchChannel : public IpcChannel {};

LotKpi SampleLot() {
  LotKpi row;
  row.lot_name_ = "LOT_000123";
  row.product_name_ = "PRODUCT_3";
  row.fab_start_time_ = "2024-01-03T04:05:06";
  row.fab_complete_time_ = "2024-02-11T17:45:00";
  row.total_fab_cycle_time_ = "56920.00";
  row.total_cycle_time_ = "56920.00";
  row.total_proc_time_ = "12000.50";
  row.total_queue_time_ = "40210.25";
  row.total_travel_time_ = "1200.00";
  row.total_hold_time_ = "0.00";
  row.total_load_unload_time_ = "3489.25";
  row.step_completed_ = "412";
  row.scrapped_lot_ = "FALSE";
  row.step_skipped_count_ = "0";
  row.split_count_ = "0";
  row.rework_count_ = "2";
  row.start_wafer_qty_ = "25";
  row.curr_wafer_qty_ = "25";
  row.fab_due_date_ = "2024-02-20T00:00:00";
  row.dpml_ = "1.05";
  row.lot_type_ = "Production";
  row.product_group_ = "PG_1";
  return row;
}

void BM_LotKpiPush(benchmark::State& state) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/kpi_push_bench_XXXXXX";
  const std::string temp = ::mkdtemp(pattern);
  const std::string sockets = temp + "/sockets";
  platform::prepareSocketFolder(sockets, nullptr);
  // The library calls this function several times, for trial runs and repetitions, and the model
  // is shared by all of them, so each call starts from an emptied one.
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.CreateDefaultObjects();
  model.SetModelFolder(temp);
  auto config = std::make_unique<ModelConfig>();
  // Must match the last part of the path the server listens on below, or the pushes find no agent.
  config->SetPipeStatName("stat");
  config->SetPipeTimeout(60);
  model.SetModelConfig(std::move(config));
  model.SetOption(OPTION_PIPE, true);

  BenchChannel channel;
  channel.SetSocketFolder(sockets);
  IpcChannel::Init(channel, &model, nullptr, nullptr);

  platform::LocalServer server;
  server.Listen(sockets + "/stat", nullptr);
  std::atomic<bool> stop{false};
  std::thread agent([&] {
    const std::string reply =
        R"({"response_message":"","response_timestamp":"2024-05-01T08:30:00","status_code":"00"})";
    // The flag is read only between connections; the short wait in Accept lets the thread notice
    // it once pushes have ended.
    while (!stop) {
      platform::LocalSocket client;
      if (server.Accept(50, client, nullptr) != platform::LocalServer::AcceptResult::kAccepted) continue;
      std::string message;
      if (client.ReadMessage(message, 20000, nullptr) != platform::LocalSocket::ReadResult::kMessage)
        continue;
      // Parsed before the reply goes out, so the parsing counts in the push time; DoNotOptimize
      // keeps the unused result from being dropped.
      benchmark::DoNotOptimize(nlohmann::json::parse(message));
      client.WriteMessage(reply, 20000, nullptr);
    }
  });

  const std::vector<LotKpi> rows = {SampleLot()};
  for (auto _ : state) {
    if (!channel.PushLotKPI(rows)) state.SkipWithError("not acknowledged");
  }
  // The agent uses the server and this flag by reference, so it must be joined before the server
  // closes and the locals go.
  stop = true;
  agent.join();
  server.Close();
  ModelData::ResetForTests();
  std::filesystem::remove_all(temp);
}
BENCHMARK(BM_LotKpiPush)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
