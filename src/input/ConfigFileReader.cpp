#include "input/ConfigFileReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "kernel/Console.h"
#include "kernel/RunStop.h"
#include "model/ModelData.h"
#include "model/ReaderUtil.h"
#include "model/TableId.h"
#include "platform/FilePath.h"

namespace {
// In the order in which they are checked.
const TableId kMandatoryTables[] = {
    TABLE_MODEL_CONFIG,    TABLE_PRODUCT,        TABLE_WAFER_START_SCHEDULE,
    TABLE_EQUIPMENTGROUP_INFO, TABLE_EQUIPMENT_INFO, TABLE_EQUIPMENT_TIME,
    TABLE_PROCESS_FLOW,    TABLE_WIP,
};

// -1 for a name that is no table's.
int TableOfName(const std::string& name) {
  for (int table = 0; table < TABLE_COUNT; ++table) {
    if (name == GetTableName(table)) return table;
  }
  return -1;
}
}  // namespace

void ConfigFileReader::Read(ModelData& model) {
  // A configuration file that cannot be opened names no table, so the
  // mandatory check below reports model_config; the line in front of that
  // message says which file was missing.
  // An empty folder (an unset variable in a script) names no folder: it
  // must not run whatever model lies in the working directory.
  const std::string& folder = model.GetModelFolder();
  const std::string path = platform::joinPath(folder, kFileName);
  std::error_code error;
  std::ifstream in;
  if (!folder.empty() && !std::filesystem::is_directory(path, error))
    in.open(path, std::ios::in | std::ios::binary);
  std::string missing;
  if (!in.is_open()) {
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
      missing = formatText("Cannot open configuration file \"%s\"\n", path.c_str());
    } else if (!folder.empty() && std::filesystem::exists(folder, error)) {
      missing = formatText("Model folder \"%s\" is not a folder, no configuration file \"%s\"\n",
                           folder.c_str(), path.c_str());
    } else {
      missing = formatText("Model folder \"%s\" not found, no configuration file \"%s\"\n",
                           folder.c_str(), path.c_str());
    }
  }
  std::string line;
  bool header = true;
  while (in.is_open() && ReadCsvLine(in, line)) {
    if (header) {
      // Line 1 is a header whatever it holds, a byte-order mark included.
      header = false;
      continue;
    }
    // Only the first two cells count, so the split stops there.
    std::string cells[2];
    const size_t count = VisitCells(line, [&cells](size_t position, const char* text, size_t length) {
      cells[position].assign(text, length);
      return position == 0;
    });
    if (count < 2) continue;
    const int table = TableOfName(cells[0]);
    if (table >= 0) model.AddTableFile(static_cast<TableId>(table), std::move(cells[1]));
  }

  for (TableId table : kMandatoryTables) {
    if (!model.HasTableFiles(table)) {
      failureStop(missing + GetTableName(table) + " not found : error\n");
    }
  }
}
