#pragma once
// Shared set-up of the table-reader tests: a fresh process-wide store whose
// model folder is an empty scratch folder (warning files land there), small
// table files written by the test or taken from tests/fixtures, and a runner
// that captures standard output and the exit code of a stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "input/ProductReader.h"
#include "kernel/RunStop.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/TableId.h"

// What a call printed, and the exit code it stopped with (-1: no stop).
struct RunResult {
  std::string output;
  int code = -1;
};

// What a stop for a mandatory column missing from a file's header prints: a
// line naming the file (path as configured), then the column's own message.
inline std::string MissingColumnStop(const std::string& path, const std::string& column) {
  return path + " line 1 : the header has no column " + column + "\n" + column +
         " not found : error\n";
}

// What a stop for a cell that is no date prints: a line naming the file, the
// line, the column and the value, then the date parser's own message.
inline std::string BadDateStop(const std::string& path, int line, const std::string& column,
                               const std::string& value,
                               const std::string& message = "wrong format dd/mm/yyyy \n") {
  return path + " line " + std::to_string(line) + " column " + column + " : value " + value +
         " is not a date dd/mm/yyyy hh:mm:ss\n" + message;
}

// The tests that read the full-size model in place need its folder, which
// sits beside the project folder in a developer's checkout but is not part
// of the repository: where the file a test needs is missing, the test is
// skipped with the path it looked for, and it runs wherever the file exists.
#define SKIP_WITHOUT_FULL_SIZE_MODEL(path)                                                 \
  do {                                                                                     \
    const std::string full_size_model_file = (path);                                       \
    if (!std::filesystem::exists(full_size_model_file))                                    \
      GTEST_SKIP() << "full-size model not found (no " << full_size_model_file << ")";    \
  } while (false)

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("zm_reader_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Model().SetModelFolder(folder_.string());
  }
  void TearDown() override {
    ModelData::ResetForTests();
    std::filesystem::remove_all(folder_);
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  std::string Folder() const { return folder_.string(); }
  // The text with every "$FOLDER" replaced by the scratch folder: expected
  // output written down before the folder exists (test parameters).
  std::string InFolder(std::string text) const {
    for (size_t at = text.find("$FOLDER"); at != std::string::npos; at = text.find("$FOLDER", at)) {
      text.replace(at, 7, Folder());
      at += Folder().size();
    }
    return text;
  }

  // Writes the text as it stands (line ends included) into the scratch
  // folder and returns the file's path.
  std::string WriteFile(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path.string();
  }
  // Writes a file and lists it for the table.
  void AddTable(TableId table, const std::string& name, const std::string& text) const {
    Model().AddTableFile(table, WriteFile(name, text));
  }
  // Reads a product table of the rows (FAB, PRODUCT, ROUTE, PRODUCT_GROUP,
  // TARGET_CYCLE_TIME_IN_DAYS) into the store.
  void ReadProductRows(const std::string& rows, const std::string& name = "product.csv") const {
    AddTable(TABLE_PRODUCT, name,
             "FAB,PRODUCT,ROUTE,PRODUCT_GROUP,TARGET_CYCLE_TIME_IN_DAYS\n" + rows);
    ProductReader::Read(Model());
  }
  // Lists a file of tests/fixtures/<case>/ for the table.
  static void AddFixtureTable(TableId table, const std::string& relative) {
    Model().AddTableFile(table, FixturePath(relative));
  }
  static std::string FixturePath(const std::string& relative) {
    return std::string(ZELMORIA_FIXTURES) + "/" + relative;
  }
  // The text of a file of the scratch folder; empty when it does not exist.
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

  // Gives the store a model configuration with that run window (dates as the
  // tables write them) and returns the two times in seconds.
  static std::pair<int64_t, int64_t> SetRunWindow(const std::string& start,
                                                  const std::string& end) {
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(Model().ParseDateTime(start));
    config->SetEndTime(Model().ParseDateTime(end));
    const std::pair<int64_t, int64_t> window{config->GetStartTime(), config->GetEndTime()};
    Model().SetModelConfig(std::move(config));
    return window;
  }
  // Gives the store output switches with only WARNING_FILE set as asked.
  static void SetWarningFile(bool on) {
    auto switches = std::make_unique<OutputSwitches>();
    if (on) switches->SetOn(SWITCH_WARNING_FILE);
    Model().SetOutputSwitches(std::move(switches));
  }

  template <class Call>
  static RunResult Run(Call call) {
    RunResult result;
    testing::internal::CaptureStdout();
    try {
      call();
    } catch (const RunStop& stop) {
      result.code = stop.code();
    } catch (...) {
      result.output = testing::internal::GetCapturedStdout();
      throw;
    }
    result.output = testing::internal::GetCapturedStdout();
    return result;
  }

 private:
  std::filesystem::path folder_;
};

// A reader test on a store with its default objects and a run of one day,
// 1 January 2020, from start_ to end_.
class DayRunReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    std::tie(start_, end_) = SetRunWindow("01/01/2020 00:00:00", "01/02/2020 00:00:00");
  }

  int64_t start_ = 0;
  int64_t end_ = 0;
};
