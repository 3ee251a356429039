// The ten KPI pushes against an agent thread on a real statistics socket in
// a private temp folder: what each sends, what it logs, and how it gives up
// on an agent that is missing, refuses or stalls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/IpcChannel.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "platform/Clock.h"
#include "platform/LocalServer.h"
#include "platform/LocalSocket.h"
#include "platform/TimeText.h"

namespace kpi_push_test {

namespace {

using platform::LocalServer;
using platform::LocalSocket;

constexpr int64_t kStart = 1704067200;  // 2024-01-01T00:00:00Z

class TestChannel : public IpcChannel {};

// Builds a complete reply in which the status alone varies. With "00" a push returns true; with
// "01" it returns false.
std::string Header(const std::string& status) {
  return R"({"status_code":")" + status +
         R"(","response_timestamp":"2024-05-01T08:30:00","response_message":""})";
}

// The agent's statistics socket, served on a thread of its own until the
// agent is destroyed: every connection's message is kept, then answered
// with `reply` (not at all when `silent`).
class RecordingAgent {
 public:
  RecordingAgent(const std::string& path, std::string reply, bool silent = false)
      : path_(path) {
    EXPECT_TRUE(server_.Listen(path, nullptr));
    // The thread starts in the constructor body, once every member exists: stop_, mutex_ and
    // messages_ are declared after thread_ and would not be ready if it started in the initializer
    // list. Listening comes first, so a push made right after construction finds the socket. The
    // reply is captured by value because the parameter is gone when the constructor returns.
    thread_ = std::thread([this, reply, silent] {
      while (!stop_) {
        LocalSocket client;
        // The short wait lets the loop look at stop_ again and again, so the destructor's join
        // does not hang when no client comes.
        if (server_.Accept(20, client, nullptr) != LocalServer::AcceptResult::kAccepted) continue;
        std::string message;
        if (client.ReadMessage(message, 3000, nullptr) != LocalSocket::ReadResult::kMessage) continue;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // Kept before the reply is written, so when a push returns true its message is already
          // in the list and the test needs no further waiting.
          messages_.push_back(nlohmann::json::parse(message));
        }
        if (!silent) client.WriteMessage(reply, 3000, nullptr);
        std::string rest;  // held until the simulator closes
        // Keeps the connection open after a silent round, so the push meets a read timeout and not
        // a closed connection. The limit of 1000 is longer than the channel's own 300 set in
        // SetUp, so the channel gives up first.
        client.ReadMessage(rest, 1000, nullptr);
      }
    });
  }
  // The thread uses server_, so it must be joined before the server is closed, and destroying a
  // std::thread that is still joinable would end the program. Removing the path makes the next
  // push find no socket, which the missing-socket test relies on.
  ~RecordingAgent() {
    stop_ = true;
    thread_.join();
    server_.Close();
    std::filesystem::remove(path_);
  }
  // Returns a copy taken under the lock, so the test can go through it while the agent thread
  // appends to the original.
  std::vector<nlohmann::json> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  std::string path_;
  LocalServer server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<nlohmann::json> messages_;
};

// One push of each kind, with a payload of one row or one element.
struct PushCase {
  const char* command;
  const char* key;  // nullptr: the payload is an empty list, left out
  std::function<bool(IpcChannel&)> push;
};

// Twelve entries for ten kinds of push, as the equipment and fab pushes appear twice, the second
// time without data. The empty equipment list loses its key while the empty fab record keeps it.
// The lambdas copy the records, because these locals are gone when the list is used.
std::vector<PushCase> TenPushes() {
  FabKpi fab;
  fab.values[0] = {"FAB1"};
  ProductKpi product;
  product.product_ = {"P1"};
  LotKpi lot;
  lot.lot_name_ = "L1";
  EqKpi eq;
  eq.eq_name_ = "E1";
  EgKpi eg;
  eg.eq_group_ = "G1";
  ProductEgKpi product_eg;
  product_eg.stat_var_name_ = "P1|G1";
  WorkcenterKpi workcenter;
  workcenter.workcenter_ = "WC1";
  StageKpi stage;
  stage.stage_id_ = "S1";
  return {
      {"send_rolling_fab_kpi", "fab_kpi", [=](IpcChannel& c) { return c.PushRollingFabKPI(fab); }},
      {"send_rolling_product_kpi", "product_kpi",
       [=](IpcChannel& c) { return c.PushRollingProductKPI(product); }},
      {"send_lot_kpi", "lot_kpi", [=](IpcChannel& c) { return c.PushLotKPI({lot}); }},
      {"send_eq_kpi", "eq_kpi", [=](IpcChannel& c) { return c.PushEquipmentKPI({eq}); }},
      {"send_eq_kpi", nullptr, [](IpcChannel& c) { return c.PushEquipmentKPI({}); }},
      {"send_eg_kpi", "eg_kpi", [=](IpcChannel& c) { return c.PushEquipmentGroupKPI({eg}); }},
      {"send_product_kpi", "product_kpi", [=](IpcChannel& c) { return c.PushProductKPI(product); }},
      {"send_fab_kpi", "fab_kpi", [=](IpcChannel& c) { return c.PushFabKPI(fab); }},
      {"send_fab_kpi", "fab_kpi", [](IpcChannel& c) { return c.PushFabKPI(FabKpi{}); }},
      {"send_product_eg_kpi", "product_eg_kpi",
       [=](IpcChannel& c) { return c.PushProductEquipmentGroupKPI({product_eg}); }},
      {"send_workcenter_kpi", "workcenter_kpi",
       [=](IpcChannel& c) { return c.PushWorkcenterKPI({workcenter}); }},
      {"send_stage_kpi", "stage_kpi", [=](IpcChannel& c) { return c.PushStageKPI({stage}); }},
  };
}

class KpiPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kpi_push_test_XXXXXX";
    temp_ = ::mkdtemp(pattern);
    std::filesystem::create_directory(temp_ + "/model");
    sockets_ = temp_ + "/sockets";
    ASSERT_TRUE(platform::prepareSocketFolder(sockets_, nullptr));

    // The model is a single shared object, so it is reset here and again in TearDown to keep one
    // test's options and configuration out of the next.
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetModelFolder(temp_ + "/model");
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + 10 * 86400);
    // This name appears in two forms: as the file "stat" in the socket folder, which StatPath
    // returns, and as \\.\pipe\stat in the log lines.
    config->SetPipeStatName("stat");
    config->SetPipeTimeout(60);
    Model().SetModelConfig(std::move(config));
    Model().SetOption(OPTION_PIPE, true);

    channel_ = std::make_unique<TestChannel>();
    channel_->SetSocketFolder(sockets_);
    IpcChannel::Init(*channel_, &Model(), nullptr, nullptr);
    // Without a pause the twenty attempts on a missing socket take next to no time; tests that
    // measure the pause set their own.
    channel_->SetRetryPauseMs(0);
    channel_->SetIoTimeoutMs(300);
  }
  void TearDown() override {
    // The channel goes first because it was given a pointer to the model and keeps its log open in
    // the folder removed last.
    channel_.reset();
    ModelData::ResetForTests();
    std::filesystem::remove_all(temp_);
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  std::string StatPath() const { return sockets_ + "/stat"; }
  // The log's lines since the last ClearLog (the channel keeps the file
  // open, so it is not truncated under it).
  std::string Log() const { return WholeLog().substr(log_mark_); }
  void ClearLog() { log_mark_ = WholeLog().size(); }
  std::string WholeLog() const {
    // Lines still buffered in the channel would be missing from the file. If the log cannot be
    // opened, the text read is simply empty.
    if (channel_) channel_->FlushLog();
    std::ifstream in(temp_ + "/model/ipc.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string temp_;
  std::string sockets_;
  std::unique_ptr<TestChannel> channel_;
  size_t log_mark_ = 0;
};

TEST_F(KpiPushTest, EachPushSendsItsCommandAndPayloadKeyStampedWithTheWallClock) {
  RecordingAgent agent(StatPath(), Header("00"));
  const std::string eq_line = "ReadFile ok PushEquipmentKPI,error,continue wait\n";
  for (const PushCase& c : TenPushes()) {
    SCOPED_TRACE(std::string(c.command) + (c.key == nullptr ? " (no rows)" : ""));
    ClearLog();
    // The times before and after the push must enclose the stamp. Comparing them as text works
    // because the form is fixed in width with the largest unit first.
    const std::string before = FormatTimeLocal(platform::wallClockSeconds());
    EXPECT_TRUE(c.push(*channel_));
    const std::string after = FormatTimeLocal(platform::wallClockSeconds());

    const std::vector<nlohmann::json> messages = agent.Messages();
    ASSERT_FALSE(messages.empty());
    const nlohmann::json& sent = messages.back();
    std::set<std::string> keys;
    for (const auto& item : sent.items()) keys.insert(item.key());
    std::set<std::string> expected = {"command_name", "parameters", "request_timestamp"};
    if (c.key != nullptr) expected.insert(c.key);
    // Comparing whole sets also catches a key too many, such as an empty payload that should have
    // been left out.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(sent["command_name"], c.command);
    EXPECT_EQ(sent["parameters"], nlohmann::json::array());
    // Local wall-clock time, never the simulated 2024.
    const std::string stamp = sent["request_timestamp"];
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    // Only the equipment push leaves a line, once per reply.
    EXPECT_EQ(Log(), std::string(c.command) == "send_eq_kpi" ? eq_line : "");
  }
  // One message for each entry of the table, so no push was sent twice.
  EXPECT_EQ(agent.Messages().size(), TenPushes().size());
}

TEST_F(KpiPushTest, WithThePipeInterfaceOffNothingIsSentOrLogged) {
  Model().SetOption(OPTION_PIPE, false);
  RecordingAgent agent(StatPath(), Header("00"));
  for (const PushCase& c : TenPushes()) EXPECT_FALSE(c.push(*channel_)) << c.command;
  EXPECT_TRUE(agent.Messages().empty());
  EXPECT_EQ(Log(), "");
}

TEST_F(KpiPushTest, ARefusedUnreadableOrMissingReplyIsFalseAndNeverRepeated) {
  struct Case {
    std::string reply;
    bool silent;
    const char* logged;  // nullptr: the push logs nothing
  };
  // The third reply has the good status "00" but lacks the other header fields, so it counts as
  // unreadable and not as success. A plain refusal is the one case that logs nothing.
  const Case cases[] = {
      {Header("01"), false, nullptr},
      {"not json", false, "==IPC : unreadable reply on \\\\.\\pipe\\stat:"},
      {R"({"status_code":"00"})", false, "==IPC : unreadable reply on \\\\.\\pipe\\stat:"},
      // A stalled agent costs the push its bounded wait, not the run.
      {"", true, "==IPC : no reply on \\\\.\\pipe\\stat: read timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ClearLog();
    RecordingAgent agent(StatPath(), c.reply, c.silent);
    const int64_t begin = platform::monotonicMs();
    EXPECT_FALSE(channel_->PushLotKPI({LotKpi{}}));
    EXPECT_LT(platform::monotonicMs() - begin, 2000);
    // One message at the agent proves that a push which was delivered is not sent again, whatever
    // became of its reply.
    EXPECT_EQ(agent.Messages().size(), 1u);
    if (c.logged == nullptr) {
      EXPECT_EQ(Log(), "");
    } else {
      // rfind with position 0 tests whether the log starts with this text; what follows the prefix
      // is left open.
      EXPECT_EQ(Log().rfind(c.logged, 0), 0u) << Log();
      EXPECT_EQ(Log().find('\n'), Log().size() - 1) << "one line: " << Log();
    }
  }
}

// The lines logged when all attempts fail. The count starts at zero, so for 2 it gives "-0" and
// "-1", followed by the closing line.
std::string NoPipeLines(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) {
    lines += "No pipe \\\\.\\pipe\\stat, try second count -" + std::to_string(k) + "\n";
  }
  return lines + "==IPC : no connection to \\\\.\\pipe\\stat, message not sent\n";
}

TEST_F(KpiPushTest, AMissingStatisticsSocketCostsOnlyOnePushItsTwentyAttempts) {
  const std::string missing_line =
      "==IPC : statistics socket \\\\.\\pipe\\stat not found, later KPI pushes try it once until one "
      "gets through\n";
  channel_->SetRetryPauseMs(20);
  int64_t begin = platform::monotonicMs();
  EXPECT_FALSE(channel_->PushLotKPI({LotKpi{}}));
  // Twenty pauses of 20 ms make 400 ms, so the full attempts pause after each try, the last one
  // included; nineteen pauses would come to 380.
  EXPECT_GE(platform::monotonicMs() - begin, 20 * 20);
  EXPECT_EQ(Log(), NoPipeLines(20) + missing_line);

  // One attempt each, and no pause after it.
  channel_->SetRetryPauseMs(400);
  // The pause is now 400 ms and the limit 300, so a single pause would fail the test. The line
  // about the missing socket must not be repeated either.
  for (int i = 0; i < 3; ++i) {
    ClearLog();
    begin = platform::monotonicMs();
    EXPECT_FALSE(channel_->PushEquipmentKPI({}));
    EXPECT_LT(platform::monotonicMs() - begin, 300);
    EXPECT_EQ(Log(), NoPipeLines(1));
  }
  channel_->SetRetryPauseMs(0);

  {
    // A push that gets through brings the full attempts back.
    RecordingAgent agent(StatPath(), Header("00"));
    // The agent is destroyed at the end of this block and takes its socket with it, so the next
    // push fails again, now with twenty attempts and the missing-socket line.
    EXPECT_TRUE(channel_->PushFabKPI(FabKpi{}));
  }
  ClearLog();
  EXPECT_FALSE(channel_->PushFabKPI(FabKpi{}));
  EXPECT_EQ(Log(), NoPipeLines(20) + missing_line);

  // A new run starts with the full attempts, and "finished_kpi_send" always
  // has them.
  IpcChannel::Init(*channel_, &Model(), nullptr, nullptr);
  // Init starts the log afresh, so the old mark no longer fits; a mark beyond the end of the new
  // text would make substr throw.
  log_mark_ = 0;
  channel_->SetRetryPauseMs(0);
  EXPECT_FALSE(channel_->PushStageKPI({}));
  EXPECT_EQ(Log(), NoPipeLines(20) + missing_line);
  ClearLog();
  // The push above has just put the channel back to single attempts, so twenty lines here show
  // that this request is exempt. It does not log the missing-socket line either.
  EXPECT_FALSE(channel_->SendRequest("", "finished_kpi_send"));
  EXPECT_EQ(Log(), NoPipeLines(20));
}

TEST_F(KpiPushTest, PushesFromTwoThreadsAtOnceLeaveEveryLogLineWhole) {
  RecordingAgent agent(StatPath(), Header("00"));
  constexpr int kPerThread = 60;
  auto pushes = [&] {
    for (int i = 0; i < kPerThread; ++i) channel_->PushEquipmentKPI({EqKpi{}});
  };
  std::thread first(pushes);
  std::thread second(pushes);
  first.join();
  second.join();
  std::istringstream lines(Log());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // Each line is compared in full, so a line broken up by the other thread's output fails here,
    // and a lost one shows in the count below.
    ASSERT_EQ(line, "ReadFile ok PushEquipmentKPI,error,continue wait");
  }
  EXPECT_EQ(count, 2 * kPerThread);
  // The agent serves one connection at a time, so pushes from the two threads have to wait for
  // each other; all 120 must still arrive.
  EXPECT_EQ(agent.Messages().size(), 2u * kPerThread);
}

}  // namespace

}  // namespace kpi_push_test
