// Whole runs of the example model through the entry routine, under the
// sanitizers in the test build: the same model and seed write the same files
// byte for byte, another seed changes them, and every run accounts for its
// lots: each lot that entered the fab has finished or is still in it.
// The copy's process times are drawn (exponential around the table's
// minutes) so that the seed has something to decide.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "KernelTestSupport.h"

namespace end_to_end_test {

namespace {

const std::filesystem::path kExample =
    std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";

// Ten days of the month are enough and keep the runs short. The end falls
// between two releases, so that no lot enters at the end instant itself,
// where whether a file counts it is a matter of event order.
const char* const kEndTime = "10/01/2024 23:00:00";

using Files = std::map<std::string, std::string>;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rewrites each line of the table through change.
template <class Change>
void EditTable(const std::filesystem::path& path, Change change) {
  std::istringstream in(ReadFile(path));
  std::string line, text;
  while (std::getline(in, line)) text += change(line) + "\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs a fresh copy of the example model with the seed and returns every
// file the run wrote (the copy's own tables left out).
Files RunExample(const std::string& seed) {
  ScratchFolder folder;
  const std::filesystem::path root = folder.Path();
  std::filesystem::copy(kExample, root, std::filesystem::copy_options::recursive);
  EditTable(root / "model_config.csv", [&](const std::string& line) {
    if (line.rfind("END_TIME,", 0) == 0) return std::string("END_TIME,") + kEndTime;
    return line.rfind("RANDOM_SEED,", 0) == 0 ? "RANDOM_SEED," + seed : line;
  });
  EditTable(root / "simulator_output.csv", [](const std::string& line) {
    return line.rfind("STAT_SIMULATOR,", 0) == 0 ? std::string("STAT_SIMULATOR,1") : line;
  });
  // FULL_RAW_PROCESS_TIME_DIST (the eighth column) "2": exponential.
  EditTable(root / "equipment_time.csv", [](const std::string& line) {
    if (line.rfind("FAB,", 0) == 0 && line.rfind("FAB,EQPT_ID", 0) != 0) {
      size_t comma = 0;
      for (int i = 0; i < 7; ++i) comma = line.find(',', comma) + 1;
      const size_t end = line.find(',', comma);
      return line.substr(0, comma) + "2" + line.substr(end);
    }
    return line;
  });
  std::map<std::string, bool> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    inputs[entry.path().filename().string()] = true;
  }

  resetRunState(folder.Path());
  EXPECT_EQ(runProgramIn(folder.Path()).code, 0);
  Files written;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string file = entry.path().filename().string();
    if (inputs.count(file) == 0 && entry.is_regular_file()) written[file] = ReadFile(entry.path());
  }
  resetRunState(folder.Path());
  return written;
}

// A comma-separated table: its rows, and a cell of a row by column name.
struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  explicit Csv(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::vector<std::string> cells;
      std::istringstream fields(line);
      std::string cell;
      while (std::getline(fields, cell, ',')) cells.push_back(cell);
      if (line.back() == ',') cells.emplace_back();
      if (first) {
        header = cells;
        first = false;
      } else {
        rows.push_back(cells);
      }
    }
  }
  size_t Column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  std::string Cell(const std::vector<std::string>& row, const std::string& name) const {
    const size_t i = Column(name);
    return i < row.size() ? row[i] : std::string();
  }
};

// "dd/mm/yyyy hh:mm:ss" as "yyyy/mm/dd hh:mm:ss", which sorts by time.
std::string SortableTime(const std::string& t) {
  if (t.size() < 19) return t;
  return t.substr(6, 4) + "/" + t.substr(3, 2) + "/" + t.substr(0, 2) + t.substr(10);
}

// The lots of the run come out even: the lots that entered (the example's
// start-of-run lots and its wafer starts before the end) are exactly the
// lots of stat_lot.csv, each finished, scrapped or still in the fab, some
// finished, and the product totals of the last report period (counted from
// the start of the run) count the same lots, by their own counters.
void ExpectLotsAccountedFor(const Files& files, const std::string& seed) {
  SCOPED_TRACE("seed " + seed);
  std::set<std::string> entered;
  const Csv wip(ReadFile(kExample / "wip.csv"));
  for (const auto& row : wip.rows) entered.insert(wip.Cell(row, "LOT_ID"));
  const size_t start_wip = entered.size();
  const Csv starts(ReadFile(kExample / "wafer_start_schedule.csv"));
  for (const auto& row : starts.rows) {
    if (SortableTime(starts.Cell(row, "START_TIME")) < SortableTime(kEndTime)) {
      entered.insert(starts.Cell(row, "LOT_ID"));
    }
  }

  ASSERT_TRUE(files.count("stat_lot.csv") && files.count("stat_product.csv"));
  const Csv lots(files.at("stat_lot.csv"));
  std::set<std::string> listed;
  int finished = 0, scrapped = 0, in_fab = 0;
  for (const auto& row : lots.rows) {
    EXPECT_TRUE(listed.insert(lots.Cell(row, "LotID")).second) << "listed twice";
    if (!lots.Cell(row, "CompleteTime").empty()) {
      ++finished;
    } else {
      ++(lots.Cell(row, "ScrappedLot") == "TRUE" ? scrapped : in_fab);
    }
  }
  std::vector<std::string> missing, extra;
  std::set_difference(entered.begin(), entered.end(), listed.begin(), listed.end(),
                      std::back_inserter(missing));
  std::set_difference(listed.begin(), listed.end(), entered.begin(), entered.end(),
                      std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty())
      << "entered, not listed: " << testing::PrintToString(missing)
      << "; listed, never entered: " << testing::PrintToString(extra);
  EXPECT_GT(finished, 0);

  const Csv products(files.at("stat_product.csv"));
  ASSERT_FALSE(products.rows.empty());
  const std::string last = products.Cell(products.rows.back(), "PeriodNumber");
  int started = 0, completed = 0, scrapped_lots = 0, end_wip = 0;
  size_t wip_at_start = 0;
  for (const auto& row : products.rows) {
    if (products.Cell(row, "PeriodNumber") != last) continue;
    started += std::stoi(products.Cell(row, "StartedLots"));
    wip_at_start += std::stoul(products.Cell(row, "StartWIPLots"));
    completed += std::stoi(products.Cell(row, "CompletedLots"));
    scrapped_lots += std::stoi(products.Cell(row, "ScrappedLots"));
    end_wip += std::stoi(products.Cell(row, "EndWIPLots"));
  }
  EXPECT_EQ(wip_at_start, start_wip);
  EXPECT_EQ(wip_at_start + started, entered.size());
  EXPECT_EQ(completed, finished);
  EXPECT_EQ(scrapped_lots, scrapped);
  EXPECT_EQ(end_wip, in_fab);
}

TEST(EndToEndTest, SameSeedSameFilesAnotherSeedOtherFiles) {
  const Files first = RunExample("7");
  const Files again = RunExample("7");
  const Files other = RunExample("8");
  ASSERT_TRUE(first.count("stat_simulator_event.csv"));
  EXPECT_NE(first.at("stat_simulator_event.csv").find("RELEASE_LOT_EVENT"), std::string::npos);

  ASSERT_EQ(first.size(), again.size());
  for (const auto& [file, bytes] : first) {
    ASSERT_TRUE(again.count(file)) << file;
    EXPECT_TRUE(bytes == again.at(file)) << file << " differs between two runs of one seed";
  }
  bool changed = false;
  for (const auto& [file, bytes] : first) changed |= other.count(file) == 0 || other.at(file) != bytes;
  EXPECT_TRUE(changed) << "another seed wrote the same files";

  ExpectLotsAccountedFor(first, "7");
  ExpectLotsAccountedFor(other, "8");
}

}  // namespace

}  // namespace end_to_end_test
