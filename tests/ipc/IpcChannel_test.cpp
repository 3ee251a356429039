// The agent channel over real sockets in a private temp folder: the request
// server against a client thread, the client exchange against a scripted
// agent thread.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "ipc/MachineAccess.h"
#include "model/Equipment.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "platform/LocalServer.h"
#include "platform/LocalSocket.h"

namespace ipc_channel_test {

namespace {

using platform::LocalServer;
using platform::LocalSocket;

constexpr int64_t kStart = 1704067200;  // 2024-01-01T00:00:00Z
// Ten days of run, so the step and the interval that stand before any request, kEnd - kStart + 1,
// come to 864001 seconds.
constexpr int64_t kEnd = kStart + 10 * 86400;

// Adds nothing to the base, and lets a test build several channels side by side, as the one about
// a second run does.
class TestChannel : public IpcChannel {};

// Notes the call down instead of acting on a machine, so a test can check what the channel asked
// for without a running factory behind it.
class RecordingMachines : public MachineAccess {
 public:
  void SetDecisionDeadline(int32_t equipment_id, int64_t time) override {
    deadlines.emplace_back(equipment_id, time);
  }
  // Pairs of equipment id and time in the order of the calls, so that a call too many shows up as
  // well as a wrong one.
  std::vector<std::pair<int32_t, int64_t>> deadlines;
};

// One temp folder holds the model folder ("model") and the sockets
// ("sockets", private); the model names its three sockets "srv", "stat"
// and "cb".
class IpcChannelTest : public ::testing::Test {
 protected:
  // The order matters: the model is reset before anything is put into it, and the folder, the
  // socket names and the pipe option are set before InitChannel, which opens the server with them.
  void SetUp() override {
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ipc_channel_test_XXXXXX";
    temp_ = ::mkdtemp(pattern);
    std::filesystem::create_directory(temp_ + "/model");
    sockets_ = temp_ + "/sockets";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // socket folder; TearDown still runs and removes the temp folder.
    ASSERT_TRUE(platform::prepareSocketFolder(sockets_, nullptr));

    // The model is a single instance shared by the whole process, so whatever an earlier test left
    // in it has to go first.
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetModelFolder(temp_ + "/model");
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kEnd);
    config->SetPipeServerName("srv");
    config->SetPipeStatName("stat");
    config->SetPipeCallbackName("cb");
    config->SetPipeTimeout(2 * 60);
    Model().SetModelConfig(std::move(config));
    Model().SetOption(OPTION_PIPE, true);
    factory_.SetModelData(&Model());
    // The clock moves forward only, so a test that needs a later time advances from here and
    // cannot come back.
    factory_.AdvanceTime(kStart, "test");

    channel_ = std::make_unique<TestChannel>();
    channel_->SetSocketFolder(sockets_);
    InitChannel(*channel_);
  }
  // The channel goes first, because it was given a pointer to the model and its socket lies in the
  // temp folder; both must outlive it.
  void TearDown() override {
    channel_.reset();
    ModelData::ResetForTests();
    std::filesystem::remove_all(temp_);
  }
  // Also used to start a channel again after CloseServer and to start a second one. The two
  // settings after Init keep the tests short.
  void InitChannel(IpcChannel& channel) {
    IpcChannel::Init(channel, &Model(), &factory_, &machines_);
    // With no pause between tries, the twenty attempts at a missing agent socket take next to no
    // time.
    channel.SetRetryPauseMs(0);
    // Shorter than the 1000 to 3000 ms the peer threads wait, so when both sides stall it is the
    // channel that gives up first.
    channel.SetIoTimeoutMs(300);
  }

  // Looked up on each use and not kept, since ResetForTests may put another instance in place of
  // the one a stored pointer would name.
  static ModelData& Model() { return *ModelData::GetInstance(); }
  std::string SocketPath(const char* name) const { return sockets_ + "/" + name; }
  std::string Log() const {
    // Lines are buffered in the channel, so without this a check could miss what was just logged.
    // After TearDown's reset there is no channel left to flush.
    if (channel_) channel_->FlushLog();
    return LogOnDisk();
  }
  // What the file holds now, without writing out the buffered lines.
  std::string LogOnDisk() const {
    // A log file that does not exist reads as an empty string, so a test expecting "" accepts a
    // missing file as well as an empty one.
    std::ifstream in(temp_ + "/model/ipc.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The return value of ServeRequest and the reply without its length head. An empty reply means
  // the connection ended with no answer.
  struct Served {
    bool keep_serving = false;
    std::string reply;
  };
  // The client thread sends `raw` bytes as they are (framing included) on
  // one connection and reads the reply; the server serves once.
  Served ServeRaw(const std::string& raw, IpcChannel* channel = nullptr) {
    // Two threads fill this, each its own field: the client the reply, the test's thread the flag.
    // The join before the return is what makes the reply complete.
    Served served;
    std::thread client([&] {
      LocalSocket socket;
      if (socket.Connect(SocketPath("srv"), nullptr) != LocalSocket::ConnectResult::kConnected) return;
      ::send(socket.Descriptor(), raw.data(), raw.size(), MSG_NOSIGNAL);
      ::shutdown(socket.Descriptor(), SHUT_WR);
      // The sending side is shut by now, so a frame cut short reaches its end at the server at
      // once instead of running into the read time-out, while the reply can still come back.
      socket.ReadMessage(served.reply, 2000, nullptr);
    });
    // The server side runs on the test's own thread, so handlers change the model and the factory
    // where the test later reads them, without locks. A null channel means the fixture's own.
    served.keep_serving = (channel != nullptr ? *channel : *channel_).ServeRequest();
    client.join();
    return served;
  }
  Served Serve(const std::string& request) { return ServeRaw(Framed(request)); }

  // Puts the length before the text as four bytes, highest first: a text of 300 bytes gets 00 00
  // 01 2C, since 1 * 256 + 44 = 300.
  static std::string Framed(const std::string& text) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    const char head[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
    return std::string(head, 4) + text;
  }

  // Both `parameters` and `extra` are pasted in as JSON text, unescaped. `extra` follows the
  // parameters directly, so it has to begin with its own comma, as in ,"eq_list":["E1"].
  static std::string Request(const std::string& command, const std::string& parameters = "[]",
                             const std::string& extra = "") {
    return R"({"command_name":")" + command +
           R"(","request_timestamp":"2024-05-01T08:30:00","parameters":)" + parameters + extra + "}";
  }

  std::string temp_;
  std::string sockets_;
  FactoryState factory_;
  RecordingMachines machines_;
  // Declared after the factory and the machines it points to, so it would also be destroyed before
  // them if TearDown had not reset it.
  std::unique_ptr<TestChannel> channel_;
};

// What the agent side of one client exchange saw and answered.
class ScriptedAgent {
 public:
  // Listens on the socket file and answers the next connection with
  // `reply` (nothing when `silent`).
  ScriptedAgent(const std::string& path, std::string reply, bool silent = false) {
    // Listening starts in the constructor, before the thread, so the socket is there when the test
    // sends; otherwise the channel's first tries could fail and leave their lines in the log.
    // ASSERT cannot be used in a constructor, hence EXPECT.
    EXPECT_TRUE(server_.Listen(path, nullptr));
    // The reply is captured by value because the constructor's parameters are gone while the
    // thread still runs. Through `this` it uses the members, which are all built by the time the
    // constructor body starts it.
    thread_ = std::thread([this, reply, silent] {
      LocalSocket client;
      // With no connection within 3 seconds the thread ends and received_ stays empty, so
      // Received() then throws on parsing instead of hanging.
      if (server_.Accept(3000, client, nullptr) != LocalServer::AcceptResult::kAccepted) return;
      client.ReadMessage(received_, 3000, nullptr);
      if (!silent) client.WriteMessage(reply, 3000, nullptr);
      // Held until the simulator closes, so a silent agent stalls it.
      std::string rest;
      client.ReadMessage(rest, 1000, nullptr);
    });
  }
  ~ScriptedAgent() {
    // Destroying a std::thread that is still joinable ends the program. After Received() it is
    // already joined, and the check skips it.
    if (thread_.joinable()) thread_.join();
  }
  // Call it after the exchange. The join waits until the thread is done writing received_, and a
  // second call just parses the same text again.
  nlohmann::json Received() {
    if (thread_.joinable()) thread_.join();
    return nlohmann::json::parse(received_);
  }

 private:
  LocalServer server_;
  std::thread thread_;
  std::string received_;
};

// A complete header with an empty message. The channel takes a reply without these three fields as
// unreadable, whatever its status.
std::string Header(const std::string& status) {
  return R"({"status_code":")" + status +
         R"(","response_timestamp":"2024-05-01T08:30:00","response_message":""})";
}

struct CommandCase {
  std::string request;
  const char* status;
  // What ServeRequest must return: false ends the wait for the agent, so that the run can go on.
  bool keep_serving;
  // The keys of a query's reply beside "header"; a command's answer, and
  // that to an unreadable request, is the header alone.
  std::vector<std::string> payload;
  // When true, `payload` is not looked at; the reply must then consist of the three header fields
  // at its top level.
  bool header_alone;
};

// The header of a reply: the whole object of a bare acknowledgement.
nlohmann::json HeaderOf(const nlohmann::json& reply) {
  return reply.contains("header") ? reply["header"] : reply;
}

// The cases share one channel and run in table order. The two that end the wait stand last, and
// the checks after the loop read what they left. The channel can still be asked to serve after
// returning false, as the later get_all_wip shows.
TEST_F(IpcChannelTest, EveryKindOfCommandIsAnsweredOnItsOwnConnection) {
  const std::string eq_list = R"(,"eq_list":["E1"])";
  const CommandCase cases[] = {
      // Queries answer their reply record; no rows leave the key out.
      {Request("get_eg_state", R"(["NO_SUCH_GROUP"])"), "00", true, {}, false},
      {Request("get_all_workcenter_list"), "00", true, {}, false},
      {Request("get_all_wip"), "00", true, {"lot_list"}, false},
      {Request("get_eq_queue_lot_list", R"(["E1"])"), "00", true, {"queue_lot_list"}, false},
      {Request("get_workcenter_queue_lot_list", R"(["W1"])"), "00", true, {"queue_lot_list"}, false},
      {Request("get_eg_processed_lot_list", R"(["G1","3"])"), "00", true, {"processed_lot_list"},
       false},
      {Request("get_current_simulation_time"), "00", true,
       {"current_report_interval_period", "current_time"}, false},
      {Request("get_eg_product_group_state", "[]", R"(,"eg_product_group_list":[])"), "00", true, {},
       false},
      {Request("get_eq_dispatch_param", "[]",
               R"(,"eq_dispatch_param":[{"target_name":"E1","target_type":"EQUIPMENT"}])"),
       "00", true, {}, false},
      // Commands answer after their handler.
      {Request("register_eq_for_dispatch", "[]", eq_list), "00", true, {}, true},
      {Request("change_eq_efficiency", "[]",
               R"(,"change_eq_efficiency":[{"name":"E1","eq_id":"1","efficiency":0.5}])"),
       "00", true, {}, true},
      {Request("register_simu_pause_event", "[]", R"(,"events":[])"), "00", true, {}, true},
      // Unknown names, exact and case-sensitive.
      {Request("Get_Eq_List"), "00", true, {}, true},
      {Request("no_such_command"), "00", true, {}, true},
      // Unreadable requests: "01", and serving goes on.
      {"not json", "01", true, {}, true},
      {R"({"command_name":"get_eq_list"})", "01", true, {}, true},
      {Request("change_eq_efficiency", "[]",
               R"(,"change_eq_efficiency":[{"name":"E1","eq_id":"1","efficiency":"x"}])"),
       "01", true, {}, true},
      {Request("set_eq_dispatch_decision", "[]", R"(,"eq_name":"E1")"), "01", true, {}, true},
      {Request("register_simu_pause_event", "[]", R"(,"events":[{"simu_event_name":5}])"), "01",
       true, {}, true},
      // The two that end the wait.
      {Request("run_next_step", R"(["3600"])"), "00", false, {}, true},
      {Request("stop_simulation"), "00", false, {}, true},
  };
  for (const CommandCase& c : cases) {
    const Served served = Serve(c.request);
    SCOPED_TRACE(c.request);
    EXPECT_EQ(served.keep_serving, c.keep_serving);
    const nlohmann::json reply = nlohmann::json::parse(served.reply);
    const nlohmann::json header = HeaderOf(reply);
    if (c.header_alone) {
      // Three is the status code, the timestamp and the message.
      EXPECT_EQ(reply.size(), 3u);
    } else {
      std::vector<std::string> keys;
      // The JSON library hands out keys in sorted order, so `payload` has to be listed
      // alphabetically: current_report_interval_period before current_time.
      for (const auto& [key, value] : reply.items()) {
        if (key != "header") keys.push_back(key);
      }
      EXPECT_EQ(keys, c.payload);
    }
    EXPECT_EQ(header["status_code"], c.status);
    // Both sides are truth values: a message must be there with "01" and must be absent with "00".
    // Unknown commands thus count as answered, without a message.
    EXPECT_EQ(header["response_message"] != "", std::string(c.status) == "01")
        << header["response_message"];
  }
  // A lot table with no lots is still written, all 46 columns empty.
  const nlohmann::json wip = nlohmann::json::parse(Serve(Request("get_all_wip")).reply);
  EXPECT_EQ(wip["lot_list"].size(), 46u);
  for (const auto& column : wip["lot_list"]) EXPECT_TRUE(column.empty());

  // Log texts are matched letter by letter, so a change of wording in the channel has to be made
  // here too.
  const std::string log = Log();
  EXPECT_NE(log.find("===RequestRecevied:get_eg_state\n"), std::string::npos);
  EXPECT_NE(log.find("===Unknow Request:Get_Eq_List\n"), std::string::npos);
  EXPECT_NE(log.find("=>get_eq_queue_lot_list jstr:"), std::string::npos);
  EXPECT_NE(log.find("=>get_workcenter_queue_lot_list_response_Schema jstr:"), std::string::npos);
  EXPECT_NE(log.find("===Unreadable Request:"), std::string::npos);
  EXPECT_TRUE(channel_->IsStopRequested());
  // The next test shows that "3600" is stored as 3600, so the 60 comes from stop_simulation, which
  // was served after run_next_step.
  EXPECT_EQ(channel_->GetRunStep(), 60);
}

// A refused step is not carried out: the agent, told so, stays at the pause
// and sends a corrected one, so the server must still be serving.
TEST_F(IpcChannelTest, RunNextStepTakesOnlyAPositiveStepAndARefusedOneKeepsThePause) {
  // 10 * 86400 + 1 = 864001, one second more than the run lasts.
  const int64_t initial = kEnd - kStart + 1;
  struct Case {
    const char* parameters;
    const char* status;
    int64_t step;
  };
  // Each case builds on the one before: the refused ones must leave the 7200 of the second case in
  // place. A leading blank, a plus sign and trailing letters are accepted, and a second parameter
  // is ignored. The largest 64-bit value passes, while a number beyond it is refused.
  const Case cases[] = {
      {"[]", "00", initial},
      {R"([" +7200xyz"])", "00", 7200},
      {R"(["abc"])", "01", 7200},
      {R"(["0"])", "01", 7200},
      {R"(["-60"])", "01", 7200},
      {R"(["99999999999999999999"])", "01", 7200},
      {R"(["9223372036854775807"])", "00", 9223372036854775807},
      {R"(["3600","99"])", "00", 3600},
  };
  for (const Case& c : cases) {
    const Served served = Serve(Request("run_next_step", c.parameters));
    SCOPED_TRACE(c.parameters);
    const bool refused = std::string(c.status) == "01";
    EXPECT_EQ(served.keep_serving, refused);
    EXPECT_EQ(nlohmann::json::parse(served.reply)["status_code"], c.status);
    EXPECT_EQ(channel_->GetRunStep(), c.step);
  }
  EXPECT_FALSE(channel_->IsStopRequested());
}

// Whatever refuses a request (its reader, its handler, the size of its
// reply), the "01" leaves exactly one line in the log, holding the reason
// the agent was given.
TEST_F(IpcChannelTest, EveryRefusalIsLoggedOnceWithItsReason) {
  // "soon" is no readable time. The text starts with a comma because it goes in as the `extra` of
  // Request.
  const std::string bad_start =
      R"(,"change_wafer_start":[{"id":"1","product":"P","start_time":"soon",)"
      R"("due_date":"2024-01-09T00:00:00"}])";
  struct Case {
    const char* name;
    std::string request;
    const char* received;  // the command of the "===RequestRecevied:" line; nullptr: none
    const char* line;      // the refusal's line up to its reason; nullptr: "00", no line
    size_t max_reply = platform::kMaxMessageBytes;
  };
  // The reason is taken from the reply itself, so `line` stops where it begins. For the unreadable
  // payload the log puts the command name in front of the reason, which is why that line is longer
  // than the others.
  const Case cases[] = {
      {"not json", "not json", nullptr, "===Unreadable Request:"},
      {"unreadable payload",
       Request("change_eq_efficiency", "[]",
               R"(,"change_eq_efficiency":[{"name":"E1","eq_id":"1","efficiency":"x"}])"),
       "change_eq_efficiency", "===Unreadable Request:change_eq_efficiency: "},
      {"step refused", Request("run_next_step", R"(["abc"])"), "run_next_step",
       "===Unreadable Request:"},
      {"interval refused",
       Request("register_simu_pause_event", "[]",
               R"(,"events":[{"simu_event_name":"fixed_interval_event",)"
               R"("params":["99999999999999999999999"]}])"),
       "register_simu_pause_event", "===Unreadable Request:"},
      {"wafer start time refused", Request("change_wafer_start", "[]", bad_start),
       "change_wafer_start", "===Unreadable Request:"},
      {"efficiency refused",
       Request("change_eq_efficiency", "[]",
               R"(,"change_eq_efficiency":[{"name":"E1","eq_id":"1","efficiency":0}])"),
       "change_eq_efficiency", "===Unreadable Request:"},
      {"snapshot refused", Request("take_snapshot"), "take_snapshot", "===Unreadable Request:"},
      {"reply too long", Request("get_all_eg_list"), "get_all_eg_list", "===Reply refused:", 10},
      {"carried out", Request("run_next_step", R"(["60"])"), "run_next_step", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, since the last one needs the full limit back after the 10 bytes of
    // the one before. The refusal is longer than 10 bytes itself and is still sent.
    channel_->SetMaxReplyBytes(c.max_reply);
    const std::string before = Log();
    testing::internal::CaptureStdout();  // an unreadable time also has its line there
    const Served served = Serve(c.request);
    // Ends the capture and drops its text; a new capture cannot start in the next case while this
    // one is open.
    testing::internal::GetCapturedStdout();
    const nlohmann::json header = HeaderOf(nlohmann::json::parse(served.reply));
    EXPECT_EQ(header["status_code"], c.line != nullptr ? "01" : "00");
    std::string expected;
    if (c.received != nullptr) expected = "===RequestRecevied:" + std::string(c.received) + "\n";
    if (c.line != nullptr) {
      expected += c.line + header["response_message"].get<std::string>() + "\n";
    }
    const std::string log = Log();
    // Searching backwards from position 0 can match at the very start only, so this says the old
    // log is still there in front. The substr after it relies on that.
    ASSERT_EQ(log.rfind(before, 0), 0u);
    // Compares everything that was added, so a refusal logged twice or a stray line fails here.
    EXPECT_EQ(log.substr(before.size()), expected);
  }
}

// The request text is kept from one request to the next, but neither a
// length the peer never sends nor one large request leaves its room held.
TEST_F(IpcChannelTest, ALargeOrAnnouncedRequestDoesNotKeepItsRoom) {
  struct Case {
    const char* name;
    std::string raw;
  };
  const std::string names = "[\"" + std::string(3 * 1024 * 1024, 'E') + "\"]";
  // The bytes 04 00 00 00 are 67108864, exactly 64 MiB, a length the server still accepts. The
  // explicit count of 4 is needed because the literal contains zero bytes.
  const Case cases[] = {
      {"a request of 3 MiB", Framed(Request("get_eq_list", names))},
      {"64 MiB announced, 10 bytes sent",
       std::string("\x04\x00\x00\x00", 4) + std::string(10, '{')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ServeRaw(c.raw).keep_serving);
    // Room is measured after serving, when the large text has been dealt with or the peer has
    // gone.
    EXPECT_LE(channel_->GetRequestRoom(), IpcChannel::kKeptRequestBytes);
  }
  // A small request keeps its room for the next.
  const std::string small = Request("get_all_eg_list");
  ASSERT_EQ(HeaderOf(nlohmann::json::parse(Serve(small).reply))["status_code"], "00");
  EXPECT_GE(channel_->GetRequestRoom(), small.size());
}

TEST_F(IpcChannelTest, APauseSubscriptionIsAppliedWholeOrNotAtAll) {
  auto* known = new Equipment("E1");
  Model().AddEquipment(known);
  factory_.Init(1, 0, 1);
  // Mode 2 and the homogeneous flag are set to the opposite of what the final subscription must
  // leave, so the checks at the end cannot pass by default.
  known->SetDispatchMode(2);
  known->SetHomogeneous(true);
  // Moves the clock off the run's start, so a deadline taken from the start time instead of the
  // current time would be noticed.
  factory_.AdvanceTime(kStart + 500, "test");

  auto subscribe = [&](const std::string& events) {
    const nlohmann::json reply = nlohmann::json::parse(
        Serve(Request("register_simu_pause_event", "[]", R"(,"events":)" + events)).reply);
    return reply["status_code"].get<std::string>();
  };
  // A refused interval applies nothing of its request.
  EXPECT_EQ(subscribe(R"([{"simu_event_name":"end_report_period_event","params":[]},)"
                      R"({"simu_event_name":"fixed_interval_event","params":["abc"]}])"),
            "01");
  // This event was valid and stood before the refused one, so it would be on if events were
  // applied as they are read.
  EXPECT_FALSE(channel_->IsEndReportPeriodOn());
  // The interval is given in minutes and kept in seconds. 153722867280912931 * 60 =
  // 9223372036854775860, which is 53 more than a 64-bit integer holds, so it must be refused
  // before it is multiplied.
  for (const char* bad : {"0", "-5", "153722867280912931"}) {
    EXPECT_EQ(subscribe(std::string(R"([{"simu_event_name":"fixed_interval_event","params":[")") +
                        bad + R"("]}])"),
              "01")
        << bad;
  }
  EXPECT_EQ(channel_->GetFixedInterval(), kEnd - kStart + 1);

  EXPECT_EQ(subscribe(R"([{"simu_event_name":"fixed_interval_event","params":["30"]},)"
                      R"({"simu_event_name":"fixed_interval_event","params":[]},)"
                      R"({"simu_event_name":"no_such_event","params":["1"]},)"
                      R"({"simu_event_name":"end_report_period_event","params":[]},)"
                      R"({"simu_event_name":"wait_dispatch_decision_event","params":["NOPE","E1"]}])"),
            "00");
  // 30 * 60 = 1800. The second interval event, without parameters, neither changes this nor
  // refuses the request, and the unknown event is passed over.
  EXPECT_EQ(channel_->GetFixedInterval(), 1800);
  EXPECT_TRUE(channel_->IsEndReportPeriodOn());
  EXPECT_EQ(known->GetDispatchMode(), 0);
  EXPECT_FALSE(known->IsHomogeneous());
  ASSERT_EQ(machines_.deadlines.size(), 1u) << "the unknown name is skipped";
  // The deadline is the factory's current time, not a later one.
  EXPECT_EQ(machines_.deadlines[0], std::make_pair(known->GetId(), kStart + 500));
}

TEST_F(IpcChannelTest, TheReportPeriodIndexCountsFromTheReportStart) {
  // Offsets are seconds from kStart. If the report starts with the run, the index is the number of
  // whole days gone: 172805 / 86400 gives 2. If it starts later, the time before it is period 0
  // and counting goes on from 1: (259200 - 86400) / 86400 + 1 = 3.
  struct Case {
    int64_t report_start_offset;
    int64_t now_offset;
    const char* period;
  };
  // Report intervals of 24 hours (the default).
  const Case cases[] = {
      // In the order of the clock, which only moves forward.
      {0, 0, "0"},          // at the report start, the run starting there
      {86400, 3600, "0"},   // before the report start
      {0, 86400 - 1, "0"},
      {86400, 86400, "1"},  // at the report start, the run starting earlier
      {0, 2 * 86400 + 5, "2"},
      {86400, 3 * 86400, "3"},
  };
  for (const Case& c : cases) {
    Model().GetModelConfig()->SetReportStartTime(kStart + c.report_start_offset);
    factory_.AdvanceTime(kStart + c.now_offset, "test");
    // AnswerRequest builds the reply without a socket, so neither a client thread nor framing is
    // needed here.
    const nlohmann::json reply =
        nlohmann::json::parse(channel_->AnswerRequest(Request("get_current_simulation_time")).reply);
    EXPECT_EQ(reply["current_report_interval_period"], c.period)
        << c.report_start_offset << " " << c.now_offset;
  }
  EXPECT_EQ(nlohmann::json::parse(channel_->AnswerRequest(Request("get_current_simulation_time")).reply)
                ["current_time"],
            "2024-01-04T00:00:00");
}

TEST_F(IpcChannelTest, BadConnectionsAreDroppedAndServingGoesOn) {
  // The strings with zero bytes carry an explicit length, as they would otherwise end at the first
  // zero. The last one announces 67108865 bytes, one more than the longest message allowed.
  const std::string bad[] = {
      std::string(),                                    // closed at once
      std::string("\x00\x00", 2),                       // length cut short
      Framed("{\"command_name\"").substr(0, 10),        // body cut short
      std::string("\xff\xff\xff\xff", 4) + "{}",        // far above the limit
      std::string("\x04\x00\x00\x01", 4),               // 64 MiB + 1
  };
  for (const std::string& raw : bad) {
    const Served served = ServeRaw(raw);
    // A dropped connection is no reason to end the wait: the caller is told to go on serving, just
    // as after an answered request.
    EXPECT_TRUE(served.keep_serving);
    EXPECT_EQ(served.reply, "") << "nothing answers an unframed request";
  }
  // A client that connects and stalls is dropped after the read time-out.
  std::thread staller([&] {
    LocalSocket socket;
    socket.Connect(SocketPath("srv"), nullptr);
    std::string ignored;
    // Waiting up to 2000 ms keeps the connection open and silent well past the channel's 300 ms,
    // so it is the server that has to end it.
    socket.ReadMessage(ignored, 2000, nullptr);
  });
  EXPECT_TRUE(channel_->ServeRequest());
  staller.join();

  EXPECT_EQ(nlohmann::json::parse(Serve(Request("get_all_eg_list")).reply)["header"]["status_code"],
            "00");
  const std::string log = Log();
  // 4294967295 is the four bytes ff ff ff ff read as an unsigned number; read as signed it would
  // be -1 and pass a check against an upper limit.
  EXPECT_NE(log.find("===Request not read: message length 4294967295 is above the limit"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("===Request not read: read timed out"), std::string::npos) << log;
}

TEST_F(IpcChannelTest, AReplyLongerThanAMessageMayBeIsRefusedWithItsSize) {
  const std::string request = Request("get_all_eg_list");
  // The size is measured under the default limit. It stays the same for the next requests, because
  // the model does not change and the timestamp has a fixed width.
  const size_t size = channel_->AnswerRequest(request).reply.size();
  struct Case {
    size_t limit;
    const char* status;
  };
  // The two limits lie on either side of the edge: a reply exactly as long as the limit goes out,
  // and one byte less refuses it.
  const Case cases[] = {{size, "00"}, {size - 1, "01"}};
  for (const Case& c : cases) {
    channel_->SetMaxReplyBytes(c.limit);
    const Served served = Serve(request);
    EXPECT_TRUE(served.keep_serving);
    ASSERT_FALSE(served.reply.empty()) << "limit " << c.limit << ": the agent is always answered";
    EXPECT_EQ(HeaderOf(nlohmann::json::parse(served.reply))["status_code"], c.status)
        << "limit " << c.limit;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("===Reply refused:get_all_eg_list: reply of " + std::to_string(size) +
                     " bytes is above the limit of " + std::to_string(size - 1)),
            std::string::npos)
      << log;
}

TEST_F(IpcChannelTest, TheServerWaitsOnlyAsLongAsConfigured) {
  channel_->SetServerWaitCount(0);
  EXPECT_FALSE(channel_->ServeRequest()) << "0 never waits";
  // One count stands for about a second of waiting for a connection.
  channel_->SetServerWaitCount(1);
  const int64_t before = platform::monotonicMs();
  EXPECT_FALSE(channel_->ServeRequest());
  const int64_t waited = platform::monotonicMs() - before;
  // The lower bound leaves 100 ms for timer rounding, and the upper one leaves room for a busy
  // machine.
  EXPECT_GE(waited, 900);
  EXPECT_LT(waited, 3000);
}

TEST_F(IpcChannelTest, ALogLineIsOnDiskOnceTheRunHasWaitedASecondForTheAgent) {
  // A user whose run hangs on a missing agent reads the log while it waits.
  const std::string line = "==IPC : Simulator Waiting Decision, SIM_TIME:01/01/2024 00:00:00===";
  channel_->WriteLog(line);
  EXPECT_EQ(LogOnDisk(), "") << "lines are buffered while the run goes on";
  // No client connects, so the second runs out and ServeRequest returns false; the buffered line
  // must have been written out by then.
  channel_->SetServerWaitCount(1);
  EXPECT_FALSE(channel_->ServeRequest());
  EXPECT_EQ(LogOnDisk(), line + "\n");

  // So is a connection attempt's line once the agent's socket is missing.
  channel_->WriteLog("pushed");
  EXPECT_FALSE(channel_->SendRequest("", "finished_kpi_send"));
  // The log gives the name in the form of a Windows pipe, although the socket is the file "stat"
  // in the socket folder.
  EXPECT_NE(LogOnDisk().find("pushed\nNo pipe \\\\.\\pipe\\stat, try second count -0\n"),
            std::string::npos)
      << LogOnDisk();
}

TEST_F(IpcChannelTest, ASecondRunLeavesTheFirstRunsServerAlone) {
  ASSERT_TRUE(channel_->IsServerListening());
  TestChannel second;
  // Uses the same folder and model, so it asks for the same socket name "srv" that the first
  // channel is listening on.
  second.SetSocketFolder(sockets_);
  InitChannel(second);
  EXPECT_FALSE(second.IsServerListening());
  EXPECT_FALSE(second.ServeRequest());
  second.FlushLog();  // the second channel keeps its own log lines until then
  EXPECT_NE(Log().find("==IPC : server \\\\.\\pipe\\srv not created:"), std::string::npos) << Log();
  EXPECT_EQ(nlohmann::json::parse(Serve(Request("get_all_eg_list")).reply)["header"]["status_code"],
            "00");

  // After the first run, its socket file is gone and the name is free.
  channel_->CloseServer();
  // The file has to be removed as well, not just the socket closed, or the name would remain taken
  // for the next run.
  EXPECT_FALSE(std::filesystem::exists(SocketPath("srv")));
  InitChannel(second);
  EXPECT_TRUE(second.IsServerListening());
}

TEST_F(IpcChannelTest, AFolderOpenToOthersIsNotUsed) {
  // Frees the name first, so that the folder's permissions are what keeps the new server from
  // listening.
  channel_->CloseServer();
  ASSERT_EQ(::chmod(sockets_.c_str(), 0777), 0);
  // The folder was private when SetUp prepared it, so this passes only if Init looks at the
  // permissions again.
  InitChannel(*channel_);
  EXPECT_FALSE(channel_->IsServerListening());
  EXPECT_NE(Log().find("is writable by other users"), std::string::npos) << Log();
  ASSERT_EQ(::chmod(sockets_.c_str(), 0700), 0);
}

TEST_F(IpcChannelTest, InitEmptiesTheLogOnlyWithThePipeInterfaceOn) {
  channel_->WriteLog("kept?");
  InitChannel(*channel_);
  // The line written before Init is gone, whether it was still buffered or already in the file.
  EXPECT_EQ(Log(), "");
  channel_->WriteLog("kept");
  Model().SetOption(OPTION_PIPE, false);
  channel_->CloseServer();
  InitChannel(*channel_);
  channel_->WriteLog("and this");
  // Turning the option off keeps Init from emptying the file, but WriteLog still adds to it.
  EXPECT_EQ(Log(), "kept\nand this\n");
}

TEST_F(IpcChannelTest, OnlyStatusZeroZeroIsSuccess) {
  struct Case {
    std::string reply;
    bool success;
    const char* logged;  // a line the failure leaves, or nullptr
  };
  // The status is compared as text, so "0" and " 00" fail without counting as unreadable. The
  // message of 20000 letters makes sure that a long reply is read whole.
  const Case cases[] = {
      {Header("00"), true, nullptr},
      {R"({"status_code":"00","response_timestamp":"2024-05-01T08:30:00","response_message":")" +
           std::string(20000, 'm') + "\"}",
       true, nullptr},
      {Header("0"), false, nullptr},
      {Header(" 00"), false, nullptr},
      {Header("01"), false, nullptr},
      {"not json", false, "==IPC : unreadable reply on \\\\.\\pipe\\stat:"},
      {R"({"status_code":"00"})", false, "==IPC : unreadable reply on \\\\.\\pipe\\stat:"},
  };
  for (const Case& c : cases) {
    // An agent answers one connection, so each case gets its own; its destructor has joined the
    // thread before the next one listens on the same path.
    ScriptedAgent agent(SocketPath("stat"), c.reply);
    EXPECT_EQ(channel_->SendRequest("p1", "finished_kpi_send"), c.success) << c.reply.substr(0, 40);
    const nlohmann::json sent = agent.Received();
    EXPECT_EQ(sent["command_name"], "finished_kpi_send");
    EXPECT_EQ(sent["parameters"], nlohmann::json::array({"p1"}));
    if (c.logged != nullptr) {
      EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
  }
}

TEST_F(IpcChannelTest, AMissingAgentSocketIsTriedTwentyTimesThenGivenUp) {
  EXPECT_FALSE(channel_->SendRequest("", "finished_kpi_send"));
  std::string expected;
  // The tries are numbered upwards from 0, so the last of the twenty lines ends in 19.
  for (int k = 0; k < 20; ++k) {
    expected += "No pipe \\\\.\\pipe\\stat, try second count -" + std::to_string(k) + "\n";
  }
  expected += "==IPC : no connection to \\\\.\\pipe\\stat, message not sent\n";
  EXPECT_EQ(Log(), expected);

  // The notifications write no connection lines.
  EXPECT_FALSE(channel_->SendSimuEvent(SIMU_EVENT_COMPLETE_INIT, ""));
  EXPECT_EQ(Log(), expected + "==IPC : no connection to \\\\.\\pipe\\cb, message not sent\n");
}

TEST_F(IpcChannelTest, AStalledAgentFailsTheExchangeAfterTheTimeOut) {
  ScriptedAgent agent(SocketPath("cb"), "", /*silent=*/true);
  const int64_t before = platform::monotonicMs();
  EXPECT_FALSE(channel_->SendSimuEvent(SIMU_EVENT_FIXED_INTERVAL, ""));
  EXPECT_LT(platform::monotonicMs() - before, 2000);
  // Tells the channel's own time-out from the agent hanging up: the agent lets go after 1000 ms,
  // and without a time-out the read would end then, with another reason.
  EXPECT_NE(Log().find("==IPC : no reply on \\\\.\\pipe\\cb: read timed out"), std::string::npos);
}

TEST_F(IpcChannelTest, NotificationsCarryTheirEventAndTheGroupStates) {
  {
    ScriptedAgent agent(SocketPath("cb"), Header("00"));
    // The second argument becomes the single entry of the event's "params", and the event constant
    // becomes its name in the message.
    EXPECT_TRUE(channel_->SendSimuEvent(SIMU_EVENT_WAIT_DISPATCH_DECISION, "E"));
    const nlohmann::json sent = agent.Received();
    EXPECT_EQ(sent["command_name"], "send_simu_pause_event");
    EXPECT_EQ(sent["events"], nlohmann::json::parse(
                                  R"([{"params":["E"],"simu_event_name":"wait_dispatch_decision_event"}])"));
  }
  {
    // No equipment groups: the list, empty, leaves its key out.
    ScriptedAgent agent(SocketPath("cb"), Header("00"));
    EXPECT_TRUE(channel_->SendFixedIntervalEgState());
    const nlohmann::json sent = agent.Received();
    EXPECT_EQ(sent["command_name"], "send_fixed_interval_eg_state");
    EXPECT_FALSE(sent.contains("eg_state"));
  }
}

}  // namespace

}  // namespace ipc_channel_test
