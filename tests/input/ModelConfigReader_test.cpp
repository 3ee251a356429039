/*
 * Checks how the key and value lines of the model_config table become the settings of a run. Most
 * tests write a small file, usually the full set of mandatory keys plus the lines under test, run
 * the reader and compare its output, its exit code and the stored settings. Lines take effect in
 * file order, so an appended line overrides an earlier one with the same key. Missing keys are
 * reported after the lines have been read. The settings live in one shared store, so tests that
 * read several files reset it between them.
 */
#include "input/ModelConfigReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ReaderTestSupport.h"
#include "kernel/RunStop.h"
#include "model/ModelConfig.h"

namespace model_config_reader_test {

namespace {

constexpr int64_t kJan1 = 1609459200;  // 01/01/2021 00:00:00 UTC
constexpr int64_t kDay = 86400;

// Every mandatory key, trace keys included, with plain values.
const std::string kMandatory =
    "START_TIME,01/01/2021 00:00:00\n"
    "END_TIME,31/01/2021 00:00:00\n"
    "REPORT_INTERVAL_HOUR,24\n"
    "RANDOM_SEED,5\n"
    "START_PRINT_TRACE,01/01/2021 00:00:00\n"
    "END_PRINT_TRACE,01/01/2021 00:00:00\n"
    "REPORT_START_TIME,01/01/2021 00:00:00\n"
    "STATISTICS_RESET,0\n"
    "DISPATCH_DLL, \n";

class ModelConfigReaderTest : public ReaderTest {
 protected:
  // Reads a model_config file made of a header and the given lines.
  RunResult ReadLines(const std::string& lines) {
    AddTable(TABLE_MODEL_CONFIG, "model_config.csv", "KEY,VALUE\n" + lines);
    return Run([] { ModelConfigReader::Read(Model()); });
  }
  static const ModelConfig& Config() { return *Model().GetModelConfig(); }
};

TEST_F(ModelConfigReaderTest, ReadsEveryKeyOfAModel) {
  // The order of registration matters: only the first file of this table is read. The second one
  // would stop the run for its missing DISPATCH_DLL, so code -1 also shows that it was left alone.
  AddFixtureTable(TABLE_MODEL_CONFIG, "model_config_basic/model_config.csv");
  // A second file of the table is never read.
  AddFixtureTable(TABLE_MODEL_CONFIG, "model_config_dll_without_value/model_config.csv");
  const RunResult result = Run([] { ModelConfigReader::Read(Model()); });
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "Warning :START_PRINT_TRACE not found.\n");
  EXPECT_EQ(Config().GetStartTime(), kJan1);
  // 1 January to 31 January is 30 days, which gives 30 * 24 * 60 = 43200 minutes of run length.
  EXPECT_EQ(Config().GetEndTime(), kJan1 + 30 * kDay);
  EXPECT_EQ(Config().GetRunLengthMinutes(), 30.0 * 24 * 60);
  EXPECT_EQ(Config().GetReportIntervalHours(), 12);
  EXPECT_EQ(Config().GetRandomSeed(), 42);
  EXPECT_EQ(Config().GetTraceStart(), kJan1);  // the missing bound is the start time
  EXPECT_EQ(Config().GetTraceEnd(), kJan1 + 2 * kDay);
  EXPECT_EQ(Config().GetReportStartTime(), kJan1 + kDay);
  EXPECT_TRUE(Config().IsStatisticsReset());  // 1.9 reads as 1
  EXPECT_EQ(Config().GetDispatchDll(), "plugin.so");
  EXPECT_EQ(Config().GetDispatchInterval(), 1800);
  EXPECT_EQ(Config().GetDispatchWipThreshold(), 15);
  EXPECT_EQ(Config().GetPipeServerName(), "zm.server");
  EXPECT_FALSE(Model().GetOption(OPTION_PIPE));  // the server name alone does not set it
  EXPECT_EQ(Config().GetPipeTimeout(), 60);
  EXPECT_FALSE(Config().IsRestartScrapLot());
}

TEST_F(ModelConfigReaderTest, KeyWithoutValueCellIsMissing) {
  // A key with no value cell counts as absent, whereas the line "DISPATCH_DLL, " in kMandatory has
  // a blank cell and counts as given. A model without a dispatch library therefore still needs the
  // cell.
  AddFixtureTable(TABLE_MODEL_CONFIG, "model_config_dll_without_value/model_config.csv");
  const RunResult result = Run([] { ModelConfigReader::Read(Model()); });
  EXPECT_EQ(result.output, "ERROR :DISPATCH_DLL not found.\n");
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_NE(Model().GetModelConfig(), nullptr);  // created before the file is read
}

TEST_F(ModelConfigReaderTest, MandatoryKeysAreCheckedInKeyOrder) {
  struct Case {
    const char* left_out;
    const char* expected;
  };
  const Case cases[] = {
      {"START_TIME", "ERROR :START_TIME not found.\n"},
      {"RANDOM_SEED", "ERROR :RANDOM_SEED not found.\n"},
      // The trace warning comes first, in key order, then the error.
      {"START_PRINT_TRACE|REPORT_START_TIME",
       "Warning :START_PRINT_TRACE not found.\nERROR :REPORT_START_TIME not found.\n"},
      {"STATISTICS_RESET|DISPATCH_DLL", "ERROR :STATISTICS_RESET not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left_out);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    std::string lines;
    // The bars on both sides make the search match whole keys. Without them, leaving out
    // REPORT_START_TIME would also drop START_TIME, whose name is contained in it.
    const std::string left_out = std::string("|") + c.left_out + "|";
    size_t start = 0;
    // Copies kMandatory line by line without the keys to be left out. The text ends in a newline,
    // so find succeeds on every pass and start reaches the size exactly after the last line.
    while (start < kMandatory.size()) {
      const size_t end = kMandatory.find('\n', start);
      const std::string line = kMandatory.substr(start, end - start);
      if (left_out.find("|" + line.substr(0, line.find(',')) + "|") == std::string::npos) {
        lines += line + "\n";
      }
      start = end + 1;
    }
    const RunResult result = ReadLines(lines);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
}

TEST_F(ModelConfigReaderTest, UnreadableTableReportsTheFirstKey) {
  // A file that can't be opened is not a stop in itself. It is read as empty, and the run then
  // ends because START_TIME, the first key checked, is missing.
  Model().AddTableFile(TABLE_MODEL_CONFIG, Folder() + "/none.csv");
  const RunResult result = Run([] { ModelConfigReader::Read(Model()); });
  EXPECT_EQ(result.output, "Cannot open file \"" + Folder() +
                               "/none.csv\" of table model_config, read as empty\n"
                               "ERROR :START_TIME not found.\n");
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
}

TEST_F(ModelConfigReaderTest, TraceWindowFollowsStartTimeLine) {
  // Trace lines before START_TIME are reset by it.
  RunResult result = ReadLines(
      "START_PRINT_TRACE,05/01/2021 00:00:00\nEND_PRINT_TRACE,06/01/2021 00:00:00\n"
      "START_TIME,01/01/2021 00:00:00\nEND_TIME,31/01/2021 00:00:00\nREPORT_INTERVAL_HOUR,24\n"
      "RANDOM_SEED,5\nREPORT_START_TIME,01/01/2021 00:00:00\nSTATISTICS_RESET,0\nDISPATCH_DLL,\"\"\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  // START_TIME sets the trace window to one day from the start, which wipes out the 5 and 6
  // January given above it. Both trace keys were seen, so the check for missing keys leaves this
  // window as it is.
  EXPECT_EQ(Config().GetTraceStart(), kJan1);
  EXPECT_EQ(Config().GetTraceEnd(), kJan1 + kDay);

  // Both trace keys missing: the window is the single instant START_TIME.
  ModelData::ResetForTests();
  // Here the check for missing keys comes after START_TIME has set its one-day window and pulls
  // the end back to the start. Hence the end is kJan1 and not kJan1 + kDay as above.
  result = ReadLines(
      "START_TIME,01/01/2021 00:00:00\nEND_TIME,31/01/2021 00:00:00\nREPORT_INTERVAL_HOUR,24\n"
      "RANDOM_SEED,5\nREPORT_START_TIME,01/01/2021 00:00:00\nSTATISTICS_RESET,0\nDISPATCH_DLL,\"\"\n");
  EXPECT_EQ(result.output,
            "Warning :START_PRINT_TRACE not found.\nWarning :END_PRINT_TRACE not found.\n");
  EXPECT_EQ(Config().GetTraceStart(), kJan1);
  EXPECT_EQ(Config().GetTraceEnd(), kJan1);
  // A quoted empty value counts as given, so DISPATCH_DLL is not reported missing and the name is
  // simply empty.
  EXPECT_EQ(Config().GetDispatchDll(), "");
}

TEST_F(ModelConfigReaderTest, ValueConversions) {
  ReadLines(kMandatory +
            "START_TIME,01/01/2021 00:00:00,02/01/2021 00:00:00\n"  // the last value wins
            "RESTART_SCRAP_LOT,1\n"
            "RESTART_SCRAP_LOT,1.0\n"  // neither changes the flag
            "RESTART_SCRAP_LOT,0\n"
            "DISPATCH_INTERVAL,1.00001\n"
            "DISPATCH_WIP_THRESHOLD,7\n"
            "DISPATCH_WIP_THRESHOLD, \n"  // an empty value is ignored
            "REPORT_INCLUDE_PARTIAL_COMPLETE_LOT,1\n"
            "NAMED_PIPE_TIMEOUT_MINUTE,2\n");
  // The appended line carries two values, 1 and 2 January. The second is taken, and it also
  // replaces the START_TIME from kMandatory.
  EXPECT_EQ(Config().GetStartTime(), kJan1 + kDay);
  EXPECT_TRUE(Config().IsRestartScrapLot());
  // The interval is given in hours and kept in whole seconds: 1.00001 * 3600 = 3600.036 becomes
  // 3600.
  EXPECT_EQ(Config().GetDispatchInterval(), 3600);
  // The blank value on the later line leaves the 7 in place. This differs from RANDOM_SEED, where
  // a blank is read as 0.
  EXPECT_EQ(Config().GetDispatchWipThreshold(), 7);
  EXPECT_TRUE(Config().IsReportIncludePartialCompleteLot());
  EXPECT_EQ(Config().GetPipeTimeout(), 120);
  // The timeout is the only pipe key in this file, so giving it is enough to switch the pipe
  // option on. Its 2 minutes are kept as 120 seconds.
  EXPECT_TRUE(Model().GetOption(OPTION_PIPE));
}

TEST_F(ModelConfigReaderTest, RandomSeedReseedsTheMasterEngine) {
  ReadLines(kMandatory + "RANDOM_SEED,1\nRANDOM_SEED,99\n");
  std::mt19937 expected(99);
  // The seeds 5, 1 and 99 are read in turn, and the last one must restart the engine completely.
  // The first number drawn then equals that of a fresh mt19937 seeded with 99; a draw made during
  // reading would shift the sequence and fail here.
  EXPECT_EQ(Model().GetModelConfig()->NextSeed(), expected());

  // A blank seed is 0, and so is the engine's seed.
  ModelData::ResetForTests();
  ReadLines(kMandatory + "RANDOM_SEED, \n");
  EXPECT_EQ(Config().GetRandomSeed(), 0);
  std::mt19937 zero(0);
  EXPECT_EQ(Model().GetModelConfig()->NextSeed(), zero());
}

TEST_F(ModelConfigReaderTest, CallbackPipeSwitchesThePipeInterfaceOn) {
  ReadLines(kMandatory + "NAMED_PIPE_CLIENT_CALLBACK,zm-events_1\nNAMED_PIPE_CLIENT_STAT,\"\"\n");
  EXPECT_TRUE(Model().GetOption(OPTION_PIPE));
  EXPECT_EQ(Config().GetPipeCallbackName(), "zm-events_1");
  // An empty name is accepted from the file although IsValidPipeName rejects an empty string, so
  // the reader must not pass empty values to that check as errors.
  EXPECT_EQ(Config().GetPipeStatName(), "");
}

TEST_F(ModelConfigReaderTest, ValuesThatWouldBreakTheRunStopIt) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // One character more than the longest accepted name; the check with 100 characters at the end of
  // this test covers the other side of the limit.
  const std::string long_name(101, 'p');
  // Each line follows a complete kMandatory and overrides its value, so the message can only come
  // from the bad value. The text abc reads as 0 and is reported as 0. The END_TIME case lies one
  // second before the start of 1 January 2021.
  const Case cases[] = {
      {"REPORT_INTERVAL_HOUR,0", "ERROR :REPORT_INTERVAL_HOUR 0 must be greater than 0.\n"},
      {"REPORT_INTERVAL_HOUR,-3", "ERROR :REPORT_INTERVAL_HOUR -3 must be greater than 0.\n"},
      {"REPORT_INTERVAL_HOUR,abc", "ERROR :REPORT_INTERVAL_HOUR 0 must be greater than 0.\n"},
      {"END_TIME,31/12/2020 23:59:59", "ERROR :END_TIME lies before START_TIME.\n"},
      {"NAMED_PIPE_SERVER,../x", "ERROR :NAMED_PIPE_SERVER ../x is not a valid pipe name.\n"},
      {"NAMED_PIPE_CLIENT_STAT,a b", "ERROR :NAMED_PIPE_CLIENT_STAT a b is not a valid pipe name.\n"},
      {"NAMED_PIPE_CLIENT_CALLBACK," + long_name,
       "ERROR :NAMED_PIPE_CLIENT_CALLBACK " + long_name + " is not a valid pipe name.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    const RunResult result = ReadLines(kMandatory + c.line + "\n");
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
  EXPECT_TRUE(ModelConfigReader::IsValidPipeName(std::string(100, 'p')));
  EXPECT_TRUE(ModelConfigReader::IsValidPipeName("A.z_0-9"));
  EXPECT_FALSE(ModelConfigReader::IsValidPipeName(""));
  EXPECT_FALSE(ModelConfigReader::IsValidPipeName("a/b"));
}

// A value that does not fit its field drops its line, so a mandatory key
// given only there is reported missing.
TEST_F(ModelConfigReaderTest, UnrepresentableValueDropsItsLine) {
  const std::string path = Folder() + "/model_config.csv";
  RunResult result = ReadLines(kMandatory + "DISPATCH_INTERVAL,1e300\nDISPATCH_INTERVAL,2\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, path + " line 11 column DISPATCH_INTERVAL : value 1e300 cannot be "
                                  "represented, row skipped\n");
  EXPECT_EQ(Config().GetDispatchInterval(), 7200);

  ModelData::ResetForTests();
  Model().SetModelFolder(Folder());
  result = ReadLines(kMandatory.substr(0, kMandatory.find("RANDOM_SEED")) +
                     "RANDOM_SEED,1,99999999999\n" +
                     kMandatory.substr(kMandatory.find("START_PRINT_TRACE")));
  EXPECT_EQ(result.output, path + " line 5 column RANDOM_SEED : value 99999999999 cannot be "
                                  "represented, row skipped\nERROR :RANDOM_SEED not found.\n");
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);

  ModelData::ResetForTests();
  Model().SetModelFolder(Folder());
  // 40000000 minutes are 2400000000 seconds, more than the 2147483647 that a signed 32-bit integer
  // can hold. The check therefore has to cover the converted value, not just the number in the
  // cell.
  result = ReadLines(kMandatory + "NAMED_PIPE_TIMEOUT_MINUTE,40000000\n");
  EXPECT_EQ(result.code, -1);
  // The dropped line has no effect at all: the timeout stays at 60 seconds, its value when no line
  // sets it, and the pipe option stays off.
  EXPECT_EQ(Config().GetPipeTimeout(), 60);
  EXPECT_FALSE(Model().GetOption(OPTION_PIPE));
}

TEST_F(ModelConfigReaderTest, MalformedDateStopsNamingTheSetting) {
  struct Case {
    const char* line;
    const char* setting;
    const char* value;
    const char* message;
  };
  // The date part is checked before the time. The first two values fail on the date; "01/01/2021
  // 1:00" has a good date and fails on its time, hence the other message.
  const Case cases[] = {
      {"END_TIME,2021-01-31", "END_TIME", "2021-01-31", "wrong format dd/mm/yyyy \n"},
      {"REPORT_START_TIME,tomorrow", "REPORT_START_TIME", "tomorrow", "wrong format dd/mm/yyyy \n"},
      {"START_PRINT_TRACE,01/01/2021 1:00", "START_PRINT_TRACE", "01/01/2021 1:00",
       "wrong format hh:mm:ss_status\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ModelData::ResetForTests();
    Model().SetModelFolder(Folder());
    // Line 1 is the header, the nine mandatory lines follow.
    const RunResult result = ReadLines(kMandatory + c.line + "\n");
    EXPECT_EQ(result.output, BadDateStop(Folder() + "/model_config.csv", 11, c.setting, c.value,
                                         c.message));
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
}

// A report start before 1970 (or before the run) is a grid the ticks are
// laid on; the first tick comes at the run's start, so nothing is said.
TEST_F(ModelConfigReaderTest, ReportStartBefore1970IsReadAsItIs) {
  // The appended line replaces the report start from kMandatory. Times count seconds from 1
  // January 1970, so a date in 1900 is negative, and a negative value must not be taken for a
  // missing or failed one.
  const RunResult result = ReadLines(kMandatory + "REPORT_START_TIME,01/01/1900 00:00:00\n");
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  EXPECT_LT(Model().GetModelConfig()->GetReportStartTime(), 0);
}

}  // namespace

}  // namespace model_config_reader_test
