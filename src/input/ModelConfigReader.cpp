/*
 * Reads the key and value lines of the model configuration into a ModelConfig that the model owns.
 * For each line Convert turns the value cells into Value records, and Apply then stores them in
 * cell order. When the lines are done, Read derives the run length, CheckKeys handles missing
 * keys, and CheckValues tests the settings as they ended up. Line order matters, because
 * START_TIME also sets the trace window.
 */
#include "input/ModelConfigReader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/TableReader.h"
#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "kernel/TimeUnits.h"

namespace {

// The values index both kKeyNames and the given flags, so a new key needs its name at the same
// position. CheckKeys walks the unbroken range from START_TIME to DISPATCH_DLL; a key placed after
// it is optional.
enum Key : int {
  START_TIME,
  END_TIME,
  REPORT_INTERVAL_HOUR,
  RANDOM_SEED,
  START_PRINT_TRACE,
  END_PRINT_TRACE,
  REPORT_START_TIME,
  STATISTICS_RESET,
  DISPATCH_DLL,
  RESTART_SCRAP_LOT,
  DISPATCH_WIP_THRESHOLD,
  DISPATCH_INTERVAL,
  REPORT_INCLUDE_PARTIAL_COMPLETE_LOT,
  NAMED_PIPE_SERVER,
  NAMED_PIPE_CLIENT_STAT,
  NAMED_PIPE_CLIENT_CALLBACK,
  NAMED_PIPE_TIMEOUT_MINUTE,
  KEY_COUNT,
};

// In key order, which is also the order of the mandatory check.
const char* const kKeyNames[KEY_COUNT] = {
    "START_TIME",
    "END_TIME",
    "REPORT_INTERVAL_HOUR",
    "RANDOM_SEED",
    "START_PRINT_TRACE",
    "END_PRINT_TRACE",
    "REPORT_START_TIME",
    "STATISTICS_RESET",
    "DISPATCH_DLL",
    "RESTART_SCRAP_LOT",
    "DISPATCH_WIP_THRESHOLD",
    "DISPATCH_INTERVAL",
    "REPORT_INCLUDE_PARTIAL_COMPLETE_LOT",
    "NAMED_PIPE_SERVER",
    "NAMED_PIPE_CLIENT_STAT",
    "NAMED_PIPE_CLIENT_CALLBACK",
    "NAMED_PIPE_TIMEOUT_MINUTE",
};

constexpr size_t kMaxPipeName = 100;

// The match is exact, including case. The -1 for an unknown name makes Read skip the line without
// a message.
int KeyOfName(const std::string& name) {
  for (int key = 0; key < KEY_COUNT; ++key) {
    if (name == kKeyNames[key]) return key;
  }
  return -1;
}

// One value cell converted for its key; converting every cell of a line
// before applying any makes a refused cell drop the whole line.
struct Value {
  // The cell as read. Apply takes text settings from it and uses it to tell an empty cell from a
  // number 0.
  std::string text;
  int64_t number = 0;
  // An empty END_TIME reads as the END_TIME so far: no change, also when an
  // earlier cell of the same line set it.
  bool keep = false;
};

Value Convert(int key, const std::string& text, const TableRow& row) {
  Value value{text, 0};
  const std::string label = kKeyNames[key];
  switch (key) {
    case START_TIME:
      value.number = row.ToDate(text, label);
      // The default trace window is the first day of the run.
      if (value.number > std::numeric_limits<int64_t>::max() - kSecondsPerDay) row.Refuse(label, text);
      break;
    case END_TIME:
      value.keep = text.empty();
      if (!value.keep) value.number = row.ToDate(text, label);
      break;
    case START_PRINT_TRACE:
    case END_PRINT_TRACE:
    case REPORT_START_TIME:
      value.number = row.ToDate(text, label);
      break;
    case REPORT_INTERVAL_HOUR:
    case RANDOM_SEED:
    case STATISTICS_RESET:
    case REPORT_INCLUDE_PARTIAL_COMPLETE_LOT:
      value.number = row.ToInt(text, label);
      break;
    // An empty cell is not converted, and Apply then leaves the earlier setting in place. The
    // dispatch interval and the pipe timeout work the same way.
    case DISPATCH_WIP_THRESHOLD:
      if (!text.empty()) value.number = row.ToInt(text, label);
      break;
    case DISPATCH_INTERVAL:
      if (!text.empty()) value.number = row.ToSeconds(text, kSecondsPerHour, label);
      break;
    case NAMED_PIPE_TIMEOUT_MINUTE:
      // Minutes become seconds here, so a cell of 5 is stored as 300.
      if (!text.empty()) value.number = row.ToIntTimes(text, kSecondsPerMinute, label);
      break;
    // DISPATCH_DLL, RESTART_SCRAP_LOT and the three pipe names are used as text and need no
    // conversion.
    default:
      break;
  }
  return value;
}

void Apply(int key, const Value& value, ModelConfig& config, ModelData& model) {
  const bool empty = value.text.empty();
  switch (key) {
    case START_TIME:
      config.SetStartTime(value.number);
      // Each START_TIME line rewrites both trace limits, so the trace keys have to come after it
      // to take effect.
      config.SetTraceStart(value.number);
      // The sum cannot overflow, because Convert has refused a start time that close to the
      // largest value.
      config.SetTraceEnd(value.number + kSecondsPerDay);
      break;
    case END_TIME:
      if (!value.keep) config.SetEndTime(value.number);
      break;
    case REPORT_INTERVAL_HOUR:
      config.SetReportIntervalHours(static_cast<int>(value.number));
      break;
    case RANDOM_SEED:
      config.SetRandomSeed(static_cast<int32_t>(value.number));
      break;
    case START_PRINT_TRACE:
      config.SetTraceStart(value.number);
      break;
    case END_PRINT_TRACE:
      config.SetTraceEnd(value.number);
      break;
    case REPORT_START_TIME:
      config.SetReportStartTime(value.number);
      break;
    case STATISTICS_RESET:
      // Any number other than 1 switches this off, so a later line can undo an earlier one, which
      // RESTART_SCRAP_LOT does not allow.
      config.SetStatisticsReset(value.number == 1);
      break;
    case DISPATCH_DLL:
      config.SetDispatchDll(value.text);
      break;
    case RESTART_SCRAP_LOT:
      // Only an exact "1" changes the flag; anything else leaves it.
      if (value.text == "1") config.SetRestartScrapLot(true);
      break;
    case DISPATCH_WIP_THRESHOLD:
      if (!empty) config.SetDispatchWipThreshold(static_cast<int>(value.number));
      break;
    case DISPATCH_INTERVAL:
      if (!empty) config.SetDispatchInterval(value.number);
      break;
    case REPORT_INCLUDE_PARTIAL_COMPLETE_LOT:
      config.SetReportIncludePartialCompleteLot(value.number == 1);
      break;
    case NAMED_PIPE_SERVER:
      if (!empty) config.SetPipeServerName(value.text);
      break;
    case NAMED_PIPE_CLIENT_STAT:
      if (!empty) config.SetPipeStatName(value.text);
      break;
    case NAMED_PIPE_CLIENT_CALLBACK:
      if (!empty) {
        config.SetPipeCallbackName(value.text);
        // The callback name and the timeout switch the pipe option on. The server and statistics
        // names do not, and nothing in this reader switches it off.
        model.SetOption(OPTION_PIPE, true);
      }
      break;
    case NAMED_PIPE_TIMEOUT_MINUTE:
      if (!empty) {
        config.SetPipeTimeout(static_cast<int>(value.number));
        model.SetOption(OPTION_PIPE, true);
      }
      break;
    default:
      break;
  }
}

void CheckKeys(const bool (&given)[KEY_COUNT], ModelConfig& config) {
  for (int key = START_TIME; key <= DISPATCH_DLL; ++key) {
    if (given[key]) continue;
    // The two trace keys only warn. START_TIME comes earlier in the order, so it is known to be
    // given here. A missing limit takes the start time in place of the value Apply stored; with
    // neither key given, both limits equal the start time.
    if (key == START_PRINT_TRACE || key == END_PRINT_TRACE) {
      consolePrintf("Warning :%s not found.\n", kKeyNames[key]);
      if (key == START_PRINT_TRACE) config.SetTraceStart(config.GetStartTime());
      if (key == END_PRINT_TRACE) config.SetTraceEnd(config.GetStartTime());
      continue;
    }
    failureStop(formatText("ERROR :%s not found.\n", kKeyNames[key]));
  }
}

void CheckValues(const ModelConfig& config) {
  // The report periods are REPORT_INTERVAL_HOUR long; zero or less would
  // never end a period.
  if (config.GetReportIntervalHours() <= 0) {
    failureStop(formatText("ERROR :REPORT_INTERVAL_HOUR %d must be greater than 0.\n",
                           config.GetReportIntervalHours()));
  }
  // A run that ends before it starts would handle nothing and still write
  // statistics as if it had run.
  if (config.GetEndTime() < config.GetStartTime()) {
    failureStop("ERROR :END_TIME lies before START_TIME.\n");
  }
  // A pipe name becomes a socket file name in the pipe folder, so it may not
  // climb out of it or carry separators.
  const std::pair<int, const std::string*> pipes[] = {
      {NAMED_PIPE_SERVER, &config.GetPipeServerName()},
      {NAMED_PIPE_CLIENT_STAT, &config.GetPipeStatName()},
      {NAMED_PIPE_CLIENT_CALLBACK, &config.GetPipeCallbackName()},
  };
  for (const auto& [key, name] : pipes) {
    // Emptiness is tested first because IsValidPipeName refuses an empty name, while leaving a
    // pipe unnamed is allowed.
    if (!name->empty() && !ModelConfigReader::IsValidPipeName(*name)) {
      failureStop(formatText("ERROR :%s %s is not a valid pipe name.\n", kKeyNames[key],
                             name->c_str()));
    }
  }
}

}  // namespace

// Accepts 1 to 100 characters out of ASCII letters, digits, dot, underscore and hyphen. For
// example "run_1" passes, while "a/b" does not. The ranges are compared directly, so the locale
// has no influence.
bool ModelConfigReader::IsValidPipeName(const std::string& name) {
  if (name.empty() || name.size() > kMaxPipeName) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void ModelConfigReader::Read(ModelData& model) {
  // The new object has to be in place before the reference below is taken. Settings that no line
  // mentions keep its initial values.
  model.SetModelConfig(std::make_unique<ModelConfig>());
  ModelConfig& config = *model.GetModelConfig();
  bool given[KEY_COUNT] = {};

  TableReader reader(model, TABLE_MODEL_CONFIG);
  reader.FirstFileOnly().SkipHeader().Read([&](const TableRow& row) {
    // A line with a key but no value cell counts as absent, so a mandatory key written that way is
    // reported as not found.
    if (row.CellCount() < 2) return;
    const int key = KeyOfName(row.Cell(0));
    if (key < 0) return;
    std::vector<Value> values;
    for (int cell = 1; cell < row.CellCount(); ++cell) {
      values.push_back(Convert(key, row.Cell(cell), row));
    }
    for (const Value& value : values) Apply(key, value, config, model);
    // A line dropped for a refused cell does not get this far, so a mandatory key that appears
    // only there counts as missing.
    given[key] = true;
  });

  // Both times are widened to double before the subtraction, so distant values cannot overflow. A
  // run of one day gives 86400 / 60 = 1440.
  config.SetRunLengthMinutes(
      (static_cast<double>(config.GetEndTime()) - static_cast<double>(config.GetStartTime())) / 60);
  // Missing keys are handled first, so that CheckValues does not judge a mandatory setting that
  // was never given.
  CheckKeys(given, config);
  CheckValues(config);
}
