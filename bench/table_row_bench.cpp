// The table-reader frame on two shapes of input: one row of N empty cells
// (a line of N commas, the shape of a damaged or mis-exported file), and a
// table of ordinary rows. A row should cost in proportion to its bytes with a
// small constant, whatever its cell count.
//
// "peak_rss_MB" is the process's peak resident size after the runs (getrusage),
// so it covers the largest row read, the file's line buffer included.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/TableReader.h"
#include "model/ModelData.h"

namespace {

enum Column : int { FAB, LOT_ID, PRODUCT, STEP, QTY, COLUMN_COUNT };
constexpr auto kColumns = ColumnList<COLUMN_COUNT>({
    {FAB, "FAB", ColumnRule::kMandatory},
    {LOT_ID, "LOT_ID", ColumnRule::kMandatory},
    {PRODUCT, "PRODUCT", ColumnRule::kMandatory},
    {STEP, "STEP", ColumnRule::kOptional},
    {QTY, "QTY", ColumnRule::kOptional},
});

std::filesystem::path Folder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                              ("zm_table_row_bench_" + std::to_string(getpid()));
  return folder;
}

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Reads the file as the table's only file; returns the number of rows seen.
int64_t ReadTable(const std::string& path) {
  ModelData::ResetForTests();
  ModelData& model = *ModelData::GetInstance();
  model.SetModelFolder(Folder().string());
  model.AddTableFile(TABLE_WIP, path);
  int64_t rows = 0;
  size_t bytes = 0;
  TableReader reader(model, TABLE_WIP, kColumns);
  reader.Read([&](const TableRow& row) {
    ++rows;
    bytes += row.Text(FAB).size() + row.Text(PRODUCT).size() + row.Text(QTY).size();
  });
  benchmark::DoNotOptimize(bytes);
  return rows;
}

void BM_LineOfCommas(benchmark::State& state) {
  const int64_t commas = state.range(0);
  std::filesystem::create_directories(Folder());
  const std::string path = (Folder() / "commas.csv").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "FAB,LOT_ID,PRODUCT,STEP,QTY\n";
    const std::string block(1 << 20, ',');
    for (int64_t left = commas; left > 0; left -= static_cast<int64_t>(block.size())) {
      out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(left, block.size())));
    }
    out << "\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadTable(path));
  state.SetBytesProcessed(state.iterations() * commas);
  state.counters["peak_rss_MB"] = PeakRssMegabytes();
  std::filesystem::remove_all(Folder());
}
BENCHMARK(BM_LineOfCommas)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_OrdinaryRows(benchmark::State& state) {
  const int64_t rows = state.range(0);
  std::filesystem::create_directories(Folder());
  const std::string path = (Folder() / "rows.csv").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "FAB,LOT_ID,PRODUCT,STEP,QTY,NOTE_A,NOTE_B,NOTE_C\n";
    for (int64_t row = 0; row < rows; ++row) {
      out << "FAB1,LOT" << row << ", \"PRODUCT_" << row % 17 << "\" ,STEP_" << row % 500
          << ",25,a,,c\n";
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadTable(path));
  state.SetItemsProcessed(state.iterations() * rows);
  std::filesystem::remove_all(Folder());
}
BENCHMARK(BM_OrdinaryRows)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
