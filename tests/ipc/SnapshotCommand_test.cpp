// take_snapshot: the four files of the factory written into the agent's
// folder, and a refusal that names every file not written.
#include "ipc/SnapshotCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "model/Equipment.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace snapshot_command_test {

namespace {

namespace fs = std::filesystem;

class TestChannel : public IpcChannel {};

// One tool and one lot in the factory; no sockets are named.
class SnapshotCommandTest : public ::testing::Test {
 protected:
  // The order matters: the model is emptied before it is filled, the route exists before its step,
  // and the factory has its model and clock before the lot is created. The channel comes last
  // because it is handed the addresses of both model and factory.
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    folder_ = fs::temp_directory_path() / ("zm_snapshot_command_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetModelFolder(folder_.string());
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(1704067200);
    config->SetEndTime(1704067200 + 86400);
    Model().SetModelConfig(std::move(config));
    auto* tool = new Equipment("E1");
    Model().AddEquipment(tool);
    Model().AppendToList(tool);
    auto* route = new Route("R", Model().FindOrAddFab("F"));
    Model().AddRoute(route);
    auto* step = new Step("S", route);
    Model().AddStep(step);
    factory_.SetModelData(&Model());
    factory_.Init(1, 0, 1);
    // One hour into the one-day run, so the snapshot is taken after the start time.
    factory_.AdvanceTime(1704067200 + 3600, "test");
    factory_.SetLotPosition(factory_.CreateLot(0, route->GetId(), step->GetId(), -1, 25,
                                               1704067200, 1704067200 + 86400, "L1", ""),
                            false);
    IpcChannel::Init(channel_, &Model(), &factory_, nullptr);
  }
  void TearDown() override {
    // The model is a single shared instance, so it is emptied here too, and nothing reaches the
    // next test. The factory and channel members are destroyed only after this.
    ModelData::ResetForTests();
    fs::remove_all(folder_);
  }
  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The reply's status and message.
  std::pair<std::string, std::string> Ask(const std::string& parameters) {
    // The parameters are pasted in as raw JSON, so callers must pass a valid JSON value such as
    // ["/tmp/x"].
    const nlohmann::json reply = nlohmann::json::parse(
        channel_
            .AnswerRequest(R"({"command_name":"take_snapshot",)"
                           R"("request_timestamp":"2024-05-01T08:30:00","parameters":)" +
                           parameters + "}")
            .reply);
    return {reply["status_code"].get<std::string>(), reply["response_message"].get<std::string>()};
  }
  // A JSON array holding one path. Nothing is escaped, so the path must contain no quotes or
  // backslashes.
  std::string Quoted(const fs::path& path) const { return "[\"" + path.string() + "\"]"; }

  fs::path folder_;
  FactoryState factory_;
  TestChannel channel_;
};

// The order counts: the refusal lists unwritten files in this order, and the expected text is
// built by walking this array.
const char* const kFiles[] = {"snapshot_wip.csv", "down_unschedule.csv", "down_schedule.csv",
                              "snapshot_eq.csv"};

TEST_F(SnapshotCommandTest, TheFourFilesGoIntoTheFolder) {
  // This folder does not exist yet, but its parent does; the command has to create the last level
  // itself.
  const fs::path snapshot = folder_ / "snap";
  EXPECT_EQ(Ask(Quoted(snapshot)), std::make_pair(std::string("00"), std::string()));
  for (const char* name : kFiles) EXPECT_TRUE(fs::is_regular_file(snapshot / name)) << name;
  // The branch snapshot of the run takes the same road.
  EXPECT_TRUE(channel_.TakeSnapshot({(folder_ / "branch").string()}));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "branch" / "snapshot_eq.csv"));
}

TEST_F(SnapshotCommandTest, WhatCannotBeWrittenIsRefusedByName) {
  // A folder whose parent is missing: no file can be made.
  const fs::path lost = folder_ / "no" / "such";
  std::string all = "take_snapshot: could not write";
  for (const char* name : kFiles) all += " " + (lost / name).string();
  // One file that cannot be opened: the others are still written.
  const fs::path partial = folder_ / "partial";
  // A directory takes the name of one output file, so opening that file for writing fails while
  // its three neighbours can still be written.
  fs::create_directories(partial / "down_schedule.csv");
  const struct {
    std::string parameters;
    std::string message;
  } cases[] = {
      {"[]", "take_snapshot: no folder given"},
      {R"([""])", "take_snapshot: no folder given"},
      {Quoted(lost), all},
      {Quoted(partial),
       "take_snapshot: could not write " + (partial / "down_schedule.csv").string()},
  };
  // An empty list and an empty folder name get the same refusal, and every case answers with
  // status "01".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    EXPECT_EQ(Ask(c.parameters), std::make_pair(std::string("01"), c.message));
  }
  // These files exist only because the last case above ran, so the checks must follow the loop.
  EXPECT_TRUE(fs::is_regular_file(partial / "snapshot_wip.csv"));
  EXPECT_TRUE(fs::is_regular_file(partial / "snapshot_eq.csv"));
  // Called directly, the failure shows as a false return value instead of a reply.
  EXPECT_FALSE(channel_.TakeSnapshot({lost.string()}));
}

}  // namespace

}  // namespace snapshot_command_test
