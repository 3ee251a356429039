#include "stats/RecipeStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "stats/StatUtil.h"

namespace recipe_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int32_t kRecipe = 7;
constexpr int32_t kFab = 1;
constexpr int32_t kEqpt = 5;
constexpr int32_t kGroup = 3;

int64_t At(int64_t seconds) { return kT0 + seconds; }

void Arrive(RecipeStat& s, int32_t lot, int32_t wafers, int64_t seconds, int32_t fab = kFab) {
  s.InsertLot(kRecipe, fab, "RC7", "FAB" + std::to_string(fab), "WC1", lot, At(seconds), wafers,
              false);
}
void Start(RecipeStat& s, int32_t batch = -1, int32_t fab = kFab, int32_t eqpt = kEqpt,
           int32_t group = kGroup) {
  s.SetStartProcessInfo(kRecipe, eqpt, group, fab, "RC7", "EQ" + std::to_string(eqpt),
                        "EG" + std::to_string(group), "FAB" + std::to_string(fab), batch);
}
// Queue 60 s, process 120 s, cycle 300 s, interval 90 s.
void Unload(RecipeStat& s, int32_t lot, int32_t wafers, int64_t seconds, int32_t batch = -1,
            int32_t fab = kFab, int32_t eqpt = kEqpt, int32_t group = kGroup) {
  s.SetLotCompleteUnloadTime(kRecipe, eqpt, group, batch, fab, 60, 120, 300, 90, wafers, lot,
                             At(seconds));
}

std::string Completions(const RecipeEqptStatInfo& r) {
  std::ostringstream text;
  text << r.completed_lots_ << '/' << r.completed_wafers_ << " q" << r.QueueTimes().Total()
       << " i" << r.IntervalTimes().Count() << " b" << r.BatchSizes().Count() << ':'
       << r.BatchSizes().Total();
  return text.str();
}

// The recipe's figures in fab 1: its flow, the seconds booked so far, each
// lot entry and split part (lot:wafers@clock in seconds after kT0), the
// completions of equipment 5 and group 3, and the entries in use.
std::string Figures(const RecipeStat& stat, int32_t recipeId = kRecipe) {
  const RecipeStatInfo* recipe = stat.GetRecipeStatInfo(recipeId);
  if (recipe == nullptr) return "none";
  std::ostringstream text;
  text << "wc '" << recipe->work_center_ << "'";
  if (const RecipeFabStatInfo* fab = recipe->FindFab(kFab)) {
    const RecipeFabStatInfo& f = *fab;
    text << " arrived " << f.arrival_lots_ << '/' << f.arrival_wafers_ << " startwip "
         << f.start_wip_lots_ << '/' << f.start_wip_wafers_ << " withdrawn " << f.withdrawn_lots_
         << '/' << f.withdrawn_wafers_ << " splits " << f.split_count_ << " booked "
         << f.lot_seconds_ << '/' << f.wafer_seconds_ << " lots";
    stat.ForEachLotAt(f, [&text](int32_t lot, const RecipeLotEntry& entry) {
      text << ' ' << lot << ':' << entry.wafers << '@' << entry.clock_start - kT0;
    });
    text << " parts";
    for (const auto& [lot, newest] : f.split_parts_) {
      for (const RecipeLotEntry* part = newest; part != nullptr; part = part->older_part)
        text << ' ' << lot << ':' << part->wafers << '@' << part->clock_start - kT0;
    }
  }
  for (const auto& record : recipe->EqptRecords()) {
    if (record->id_ == kEqpt)
      text << " eqpt(fab" << record->fab_id_ << ") " << Completions(*record);
  }
  if (const RecipeEqptStatInfo* group = recipe->FindGroup(kGroup))
    text << " group " << Completions(*group);
  text << " inuse " << stat.GetEntriesInUse();
  return text.str();
}

}  // namespace

// Each case feeds the recipe a sequence of lot events; the figures show what
// was booked and what is still waiting to be.
TEST(RecipeStatTest, LotEventSequences) {
  struct Case {
    const char* name;
    std::function<void(RecipeStat&)> run;
    std::string figures;
    std::string printed;
  };
  const std::string trace = "Trace Management [RecipeStat]: ";
  const std::string unload = "RECIPE STAT: Set Lot Complete Unlaod Time: ";
  const std::vector<Case> cases = {
      {"an arrival before the start counts in start WIP from the start",
       [](RecipeStat& s) {
         s.InsertLot(kRecipe, kFab, "RC7", "FAB1", "WC1", 1, kT0, 25, true);
       },
       "wc 'WC1' arrived 0/0 startwip 1/25 withdrawn 0/0 splits 0 booked 0/0 lots 1:25@0 parts "
       "inuse 1",
       ""},
      {"a repeated arrival under the same recipe and fab changes nothing",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 10);
         Arrive(s, 1, 20, 50);
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:25@10 parts "
       "inuse 1",
       ""},
      {"a recipe first seen at a process start keeps an empty work centre",
       [](RecipeStat& s) {
         Start(s);
         Arrive(s, 1, 25, 10);
       },
       "wc '' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:25@10 parts "
       "eqpt(fab1) 0/0 q0 i0 b0:0 group 0/0 q0 i0 b0:0 inuse 1",
       ""},
      {"an unload books the stay; only the batch's first unload samples its size",
       [](RecipeStat& s) {
         for (int32_t lot = 1; lot <= 3; ++lot) {
           Arrive(s, lot, 25, 0);
           Start(s, 9);
         }
         for (int32_t lot = 1; lot <= 3; ++lot) Unload(s, lot, 25, 100, 9);
       },
       "wc 'WC1' arrived 3/75 startwip 0/0 withdrawn 0/0 splits 0 booked 300/7500 lots parts "
       "eqpt(fab1) 3/75 q180 i3 b1:3 group 3/75 q180 i3 b1:3 inuse 0",
       ""},
      {"a tool started under a second group completes each group's own record",
       [](RecipeStat& s) {
         Start(s);
         Start(s, -1, kFab, kEqpt, kGroup + 1);
         Start(s);
         Unload(s, 1, 25, 100);
         Unload(s, 2, 25, 100, -1, kFab, kEqpt, kGroup + 1);
         Unload(s, 3, 25, 100);
       },
       "wc '' arrived 0/0 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots parts "
       "eqpt(fab1) 3/75 q180 i3 b0:0 group 2/50 q120 i2 b0:0 inuse 0",
       ""},
      {"a 24-wafer lot gives no interval sample, a 25-wafer lot does",
       [](RecipeStat& s) {
         Start(s);
         Unload(s, 1, 24, 100);
         Unload(s, 2, 25, 100);
       },
       "wc '' arrived 0/0 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots parts "
       "eqpt(fab1) 2/49 q120 i1 b0:0 group 2/49 q120 i1 b0:0 inuse 0",
       ""},
      {"an unload on a tool without a record for the lot's fab still updates the group",
       [](RecipeStat& s) {
         Start(s);
         Unload(s, 1, 25, 100, -1, 2);
       },
       "wc '' arrived 0/0 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots parts "
       "eqpt(fab1) 0/0 q0 i0 b0:0 group 1/25 q60 i1 b0:0 inuse 0",
       unload + "Fab ID cannot be found: 5\n"},
      {"an unload of an unknown recipe, tool or group",
       [](RecipeStat& s) {
         Unload(s, 1, 25, 100);
         Arrive(s, 1, 25, 0);
         Unload(s, 1, 25, 100, -1, kFab, 8, 4);
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 100/2500 lots parts "
       "inuse 0",
       unload + "Recipe id cannot be found: 7\n" + unload + "Eqpt ID cannot be found: 8\n" +
           unload + "Eqpt Group Id cannot be found: 4\n"},
      {"a lot withdrawn to another alternative books its stay",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.RemoveAltLotInfo(kRecipe, kFab, 1, At(40));
         s.RemoveAltLotInfo(kRecipe, kFab, 1, At(50));
         s.RemoveAltLotInfo(99, kFab, 1, At(50));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 1/25 splits 0 booked 40/1000 lots parts "
       "inuse 0",
       trace + "Remove Alt Lot Info : Lot id cannot be found: 1\n" + trace +
           "RecipeID cannot be found: 99 lotid: 1 Time: 01/01/2024 00:00:50\n"},
      {"a split of 25 keeping 20 books 25 wafers up to the split",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(100));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 100/2500 lots 1:20@100 "
       "parts 1:5@100 inuse 2",
       ""},
      {"a permanent split takes the wafers off the lot and its arrival; the new lot brings them",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.SplitOffWafers(kRecipe, kFab, 1, 5, At(100), false);
         Arrive(s, 2, 5, 100);
         Start(s);
         Unload(s, 1, 20, 400);
       },
       // 25 x 100 and 20 x 300 for lot 1.
       "wc 'WC1' arrived 2/25 startwip 0/0 withdrawn 0/0 splits 0 booked 400/8500 lots 2:5@100 "
       "parts eqpt(fab1) 1/20 q60 i0 b0:0 group 1/20 q60 i0 b0:0 inuse 1",
       ""},
      {"a permanent split before the start lowers the start WIP; a misfit changes nothing",
       [](RecipeStat& s) {
         s.InsertLot(kRecipe, kFab, "RC7", "FAB1", "WC1", 1, kT0, 25, true);
         s.SplitOffWafers(kRecipe, kFab, 1, 5, kT0, true);
         s.SplitOffWafers(kRecipe, kFab, 1, 21, kT0, true);  // more than it has left
         s.SplitOffWafers(kRecipe, kFab, 9, 5, kT0, true);
         s.SplitOffWafers(kRecipe, kFab + 1, 1, 5, kT0, true);
         s.SplitOffWafers(99, kFab, 1, 5, kT0, true);
       },
       "wc 'WC1' arrived 0/0 startwip 1/20 withdrawn 0/0 splits 0 booked 0/0 lots 1:20@0 parts "
       "inuse 1",
       ""},
      {"a split keeping all the lot's wafers is refused; a lot not here is ignored",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 25, At(100));
         s.UpdateSplitLotInfo(kRecipe, kFab, 2, 10, At(100));
         s.UpdateSplitLotInfo(99, kFab, 1, 10, At(100));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 100/2500 lots 1:25@100 "
       "parts inuse 1",
       trace + "Update Split Lot Info : Split quantity is larger than original lot size: 1\n" +
           trace + "Update Split Lot Info : Recipe id cannot be found: 99\n"},
      {"a rejoin books the lot and its part before the lot takes the wafers back",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(100));
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 5, At(400));
       },
       // 25 x 100 before the split, then 20 x 300 and 5 x 300.
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 700/10000 "
       "lots 1:25@400 parts inuse 1",
       ""},
      {"the newer of two parts rejoins first",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(0));
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 18, At(0));
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 2, At(0));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 2 booked 0/0 lots 1:20@0 "
       "parts 1:5@0 inuse 2",
       ""},
      {"a part rejoining a lot that has left becomes its entry",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         Start(s);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(0));
         Unload(s, 1, 20, 100);
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 5, At(200));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 300/3000 lots 1:5@200 "
       "parts eqpt(fab1) 1/20 q60 i0 b0:0 group 1/20 q60 i0 b0:0 inuse 1",
       ""},
      {"a lot withdrawn while a part is split off: the part rejoining becomes its entry",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(100));
         s.RemoveAltLotInfo(kRecipe, kFab, 1, At(150));
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 5, At(300));
       },
       // 25 x 100, then the lot 20 x 50 and the part 5 x 200.
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 1/20 splits 1 booked 350/4500 "
       "lots 1:5@300 parts inuse 1",
       ""},
      {"a lot withdrawn and arriving again counts again, on a fresh entry",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.RemoveAltLotInfo(kRecipe, kFab, 1, At(40));
         Arrive(s, 1, 24, 60);
       },
       "wc 'WC1' arrived 2/49 startwip 0/0 withdrawn 1/25 splits 0 booked 40/1000 lots 1:24@60 "
       "parts inuse 1",
       ""},
      // A split at a step that sampled 10 of the lot's wafers parks 5; the
      // merge brings the 20 the lot set aside.
      {"a rejoin brings the wafers a sampled step set aside: those beyond the part arrive",
       [](RecipeStat& s) {
         Arrive(s, 1, 10, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 5, At(100));
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 20, At(400));
       },
       // 10 x 100 before the split, then 5 x 300 and 5 x 300.
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 700/4000 "
       "lots 1:25@400 parts inuse 1",
       ""},
      {"likewise after the lot left: the part becomes its entry with the merged wafers",
       [](RecipeStat& s) {
         Arrive(s, 1, 10, 0);
         Start(s);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 5, At(0));
         Unload(s, 1, 5, 100);
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 20, At(200));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 300/1500 lots 1:20@200 "
       "parts eqpt(fab1) 1/5 q60 i0 b0:0 group 1/5 q60 i0 b0:0 inuse 1",
       ""},
      // A permanent split at a sampled step: the lot came with the 10 of the
      // sample, gave 5 to the new lot, and unloads the 20 it has left.
      {"an unload of more wafers than the lot came with: the others arrive",
       [](RecipeStat& s) {
         Arrive(s, 1, 5, 0);
         Start(s);
         Unload(s, 1, 20, 100);
       },
       "wc 'WC1' arrived 1/20 startwip 0/0 withdrawn 0/0 splits 0 booked 100/500 lots parts "
       "eqpt(fab1) 1/20 q60 i0 b0:0 group 1/20 q60 i0 b0:0 inuse 0",
       ""},
      {"a rejoin without a part changes nothing",
       [](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateTriggerParentLotInfo(kRecipe, kFab, 1, 5, At(100));
         s.UpdateTriggerParentLotInfo(99, kFab, 1, 5, At(100));
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:25@0 parts "
       "inuse 1",
       trace + "UpdateTriggerParentLotInfo: Recipe id cannot be found: 99\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecipeStat stat("");
    testing::internal::CaptureStdout();
    c.run(stat);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(Figures(stat), c.figures);
  }
}

// A lot split at a step of recipe 7 merges at a step of recipe 8: the part
// sent on there leaves recipe 7 as a withdrawal and arrives under recipe 8.
TEST(RecipeStatTest, APartSentOnUnderAnotherRecipeLeavesItsRecipeAndArrivesThere) {
  constexpr int32_t kMergeRecipe = 8;
  // The lot arrives with 25 wafers, keeps 20 at 100 s and unloads them at
  // 200 s.
  auto splitAndUnload = [](RecipeStat& s) {
    Arrive(s, 1, 25, 0);
    Start(s);
    s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(100));
    Unload(s, 1, 20, 200);
  };
  auto send = [](RecipeStat& s, int32_t from, int32_t to, int64_t seconds) {
    s.SendSplitPart(from, kFab, to, kFab, "RC8", "FAB1", "WC2", 1, 5, At(seconds));
  };
  // 25 x 100 and 20 x 100 for the lot, 5 x 300 for the part.
  const std::string left =
      "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 1/5 splits 1 booked 500/6000 lots parts "
      "eqpt(fab1) 1/20 q60 i0 b0:0 group 1/20 q60 i0 b0:0 inuse 1";
  struct Case {
    const char* name;
    std::function<void(RecipeStat&)> run;
    std::string split;
    std::string merge;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"the lot has left both: the part arrives as the lot, clocked from the merge",
       [&](RecipeStat& s) {
         splitAndUnload(s);
         send(s, kRecipe, kMergeRecipe, 400);
       },
       left,
       "wc 'WC2' arrived 1/5 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:5@400 parts "
       "inuse 1",
       ""},
      {"the lot waits under the merge recipe: it books its stay and takes the wafers",
       [&](RecipeStat& s) {
         splitAndUnload(s);
         s.InsertLot(kMergeRecipe, kFab, "RC8", "FAB1", "WC2", 1, At(300), 20, false);
         send(s, kRecipe, kMergeRecipe, 400);
       },
       left,
       "wc 'WC2' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 100/2000 lots 1:25@400 "
       "parts inuse 1",
       ""},
      {"the merge brings more wafers than were parked (a split at a sampled step): all arrive",
       [&](RecipeStat& s) {
         splitAndUnload(s);
         s.SendSplitPart(kRecipe, kFab, kMergeRecipe, kFab, "RC8", "FAB1", "WC2", 1, 20, At(400));
       },
       left,
       "wc 'WC2' arrived 1/20 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:20@400 parts "
       "inuse 1",
       ""},
      {"the same recipe and fab: the part rejoins there",
       [&](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         s.UpdateSplitLotInfo(kRecipe, kFab, 1, 20, At(100));
         send(s, kRecipe, kRecipe, 400);
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 1 booked 700/10000 "
       "lots 1:25@400 parts inuse 1",
       "none", ""},
      {"no part waits: nothing moves and no record is made",
       [&](RecipeStat& s) {
         Arrive(s, 1, 25, 0);
         send(s, kRecipe, kMergeRecipe, 400);
         send(s, 99, kMergeRecipe, 400);
       },
       "wc 'WC1' arrived 1/25 startwip 0/0 withdrawn 0/0 splits 0 booked 0/0 lots 1:25@0 parts "
       "inuse 1",
       "none", "Trace Management [RecipeStat]: UpdateTriggerParentLotInfo: Recipe id cannot be "
       "found: 99\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecipeStat stat("");
    testing::internal::CaptureStdout();
    c.run(stat);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(Figures(stat), c.split);
    EXPECT_EQ(Figures(stat, kMergeRecipe), c.merge);
  }
}

TEST(RecipeStatTest, ReleasingAnEntryNotInUseNeverStacksItTwice) {
  RecipeStat stat("");
  RecipeLotEntry* first = stat.AcquireLotEntry();
  RecipeLotEntry* second = stat.AcquireLotEntry();
  stat.ReleaseLotEntry(first);
  testing::internal::CaptureStdout();
  stat.ReleaseLotEntry(first);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "reset: 1\n");
  EXPECT_EQ(stat.GetFreeEntryCount(), 1u);
  EXPECT_EQ(stat.AcquireLotEntry(), first);
  RecipeLotEntry* fresh = stat.AcquireLotEntry();
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  EXPECT_EQ(stat.GetEntriesInUse(), 3u);
}

// ---- Files

namespace {

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.push_back("");
  return cells;
}

// A file's rows; the first is its header.
class Rows {
 public:
  explicit Rows(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) rows_.push_back(Cells(line));
  }
  size_t Count() const { return rows_.size(); }
  const std::vector<std::string>& Header() const { return rows_.at(0); }
  // The named cell of data row `row` (0: the first after the header).
  std::string Cell(size_t row, const std::string& column) const {
    const std::vector<std::string>& header = rows_.at(0);
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == column) return rows_.at(row + 1).at(i);
    }
    ADD_FAILURE() << "no column " << column;
    return "";
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

// A collector writing into a scratch folder, with the given files on.
struct Files {
  explicit Files(bool recipe = true, bool eqpt = true, bool group = true) : stat(folder.Path()) {
    stat.SetRecipeOutput(recipe);
    stat.WriteRecipeHeader();
    stat.SetEqptRecipeOutput(eqpt);
    stat.WriteEqptRecipeHeader();
    stat.SetEqptGroupRecipeOutput(group);
    stat.WriteEqptGroupRecipeHeader();
  }
  void PeriodEnd(int64_t from, int64_t to, bool reset, int32_t number) {
    testing::internal::CaptureStdout();
    stat.ProcessPeriodEnd(At(from), At(to), to - from, reset, number, kT0, At(7200));
    printed += testing::internal::GetCapturedStdout();
  }
  Rows Recipe() const { return Rows(folder.Read("stat_recipe.csv")); }
  Rows Eqpt() const { return Rows(folder.Read("stat_eqpt_recipe.csv")); }
  Rows Group() const { return Rows(folder.Read("stat_eqptgroup_recipe.csv")); }

  ScratchFolder folder;
  RecipeStat stat;
  std::string printed;
};

}  // namespace

TEST(RecipeStatTest, HeadersAndSwitches) {
  Files all;
  EXPECT_EQ(all.Recipe().Header().size(), 30u);
  EXPECT_EQ(all.Eqpt().Header().size(), 22u);
  EXPECT_EQ(all.Group().Header().size(), 22u);
  EXPECT_EQ(all.Recipe().Header()[29], "WorkCenter");
  EXPECT_EQ(all.Eqpt().Header()[4], "Equipment");
  EXPECT_EQ(all.Group().Header()[4], "EquipmentGroup");

  // Output 7 on, 8 off: the equipment file is never made, the others fill.
  Files some(true, false, true);
  Arrive(some.stat, 1, 25, 0);
  Start(some.stat);
  Unload(some.stat, 1, 25, 100);
  some.PeriodEnd(0, 3600, false, 0);
  EXPECT_FALSE(some.folder.Exists("stat_eqpt_recipe.csv"));
  EXPECT_EQ(some.Recipe().Count(), 2u);
  EXPECT_EQ(some.Group().Count(), 2u);
  EXPECT_EQ(some.Recipe().Cell(0, "CompletedLots"), "1");
}

TEST(RecipeStatTest, TheHeaderCountsAsARowOfTheFirstBuffer) {
  Files files;
  const std::string row(20, 'x');
  for (int i = 0; i < RecipeStat::ROWS_BUFFERED - 1; ++i) files.stat.AddRecipeRow(row);
  // Full parts of a buffer may be out already; its last rows wait.
  EXPECT_LT(files.Recipe().Count(), static_cast<size_t>(RecipeStat::ROWS_BUFFERED));
  files.stat.AddRecipeRow(row);           // the 5001st row, with the header
  EXPECT_EQ(files.Recipe().Count(), static_cast<size_t>(RecipeStat::ROWS_BUFFERED) + 1);
  for (int i = 0; i < RecipeStat::ROWS_BUFFERED; ++i) files.stat.AddRecipeRow(row);
  EXPECT_LT(files.Recipe().Count(), 2u * RecipeStat::ROWS_BUFFERED + 1);
  files.stat.AddRecipeRow(row);
  EXPECT_EQ(files.Recipe().Count(), 2u * RecipeStat::ROWS_BUFFERED + 2);
}

// Two lots with interval times averaging 1800 s, in one batch of 2 or
// unbatched: the hour of the recipe and equipment files, the
// minute of the group file, times the largest batch (1 without batches).
TEST(RecipeStatTest, UnitsPerHour) {
  struct Case {
    int32_t batchSize;
    const char* recipe;
    const char* group;
  };
  for (const Case& c : {Case{2, "100.00", "1.67"}, Case{0, "50.00", "0.83"}}) {
    SCOPED_TRACE(c.batchSize);
    Files files;
    const int32_t batch = c.batchSize == 0 ? -1 : 4;
    for (int32_t lot = 1; lot <= 2; ++lot) Start(files.stat, batch);
    for (int32_t lot = 1; lot <= 2; ++lot) {
      files.stat.SetLotCompleteUnloadTime(kRecipe, kEqpt, kGroup, batch, kFab, 0, 0, 0,
                                          lot == 1 ? 1200 : 2400, 25, lot, At(100));
    }
    files.PeriodEnd(0, 3600, true, 0);
    EXPECT_EQ(files.Recipe().Cell(0, "UPH"), c.recipe);
    EXPECT_EQ(files.Eqpt().Cell(0, "UPH"), c.recipe);
    EXPECT_EQ(files.Group().Cell(0, "UPH"), c.group);
    EXPECT_EQ(files.Group().Cell(0, "MaxBatchSize"), std::to_string(c.batchSize));
  }
}

// Two periods of an hour with the reset: a lot that arrived half-way through
// the first stays in WIP, another completes in the second.
TEST(RecipeStatTest, PeriodRowsWithReset) {
  Files files;
  Arrive(files.stat, 1, 25, 1800);
  Start(files.stat);
  files.PeriodEnd(0, 3600, true, 0);
  Arrive(files.stat, 2, 25, 3600);
  Unload(files.stat, 2, 25, 5400);
  files.PeriodEnd(3600, 7200, true, 1);
  EXPECT_EQ(files.printed, "");

  const Rows recipe = files.Recipe();
  ASSERT_EQ(recipe.Count(), 3u);
  struct Expect {
    const char* column;
    const char* first;
    const char* second;
  };
  for (const Expect& e : {
           Expect{"PeriodNumber", "0", "1"},
           {"PeriodStartTime", "01/01/2024 00:00:00", "01/01/2024 01:00:01"},
           {"PeriodEndTime", "01/01/2024 01:00:01", "01/01/2024 02:00:00"},
           {"RecipeName", "RC7", "RC7"},
           {"Fab", "FAB1", "FAB1"},
           {"WorkCenter", "WC1", "WC1"},
           {"ArrivalLots", "1", "1"},
           {"ArrivalWafers", "25", "25"},
           {"StartWIPLots", "0", "1"},
           {"StartWIPWafers", "0", "25"},
           {"CompletedLots", "0", "1"},
           {"EndWIPLots", "1", "1"},
           {"EndWIPWafers", "25", "25"},
           {"AvgWIPLots", "0.50", "1.50"},
           {"AvgWIPWafers", "12.50", "37.50"},
           {"TotalCycleTime", "0.00", "5.00"},
           {"AvgQueueTime", "0.00", "1.00"},
           {"StdDevProcessTime", "0.00", "0.00"},
           {"NoOfBatchFormed", "0", "0"},
       }) {
    EXPECT_EQ(recipe.Cell(0, e.column), e.first) << e.column;
    EXPECT_EQ(recipe.Cell(1, e.column), e.second) << e.column;
  }
  const Rows group = files.Group();
  ASSERT_EQ(group.Count(), 3u);
  EXPECT_EQ(group.Cell(0, "CompletedLots"), "0");
  EXPECT_EQ(group.Cell(1, "CompletedLots"), "1");
  EXPECT_EQ(group.Cell(1, "EquipmentGroup"), "EG3");
  EXPECT_EQ(files.Eqpt().Cell(1, "Equipment"), "EQ5");
}

// Without the reset every period covers the run: the completions of the
// group records are the recipe's, period after period, never added again.
TEST(RecipeStatTest, CompletionsWithoutResetAreNotAddedAgain) {
  Files files;
  for (int32_t lot = 1; lot <= 2; ++lot) Arrive(files.stat, lot, 25, 0);
  Start(files.stat);
  Unload(files.stat, 1, 25, 600);
  for (int32_t period = 0; period < 3; ++period)
    files.PeriodEnd(0, 3600 * (period + 1), false, period);
  EXPECT_EQ(files.printed, "");
  const Rows recipe = files.Recipe();
  ASSERT_EQ(recipe.Count(), 4u);
  for (size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(recipe.Cell(row, "CompletedLots"), "1") << row;
    EXPECT_EQ(recipe.Cell(row, "CompletedWafers"), "25") << row;
    EXPECT_EQ(recipe.Cell(row, "EndWIPLots"), "1") << row;
    EXPECT_EQ(recipe.Cell(row, "EndWIPWafers"), "25") << row;
    EXPECT_EQ(recipe.Cell(row, "ArrivalLots"), "2") << row;
  }
}

TEST(RecipeStatTest, CompletionsBeyondTheWipAreReportedAndCutToZero) {
  Files files;
  Start(files.stat);
  Unload(files.stat, 1, 25, 600);  // never arrived under the recipe
  files.PeriodEnd(0, 3600, true, 0);
  const std::string trace = "Trace Management [RecipeStat]: AddPeriodEndTime : ";
  EXPECT_EQ(files.printed, trace + "End WIP Lot is less than 0: RC7 + FAB1\n" + trace +
                               "End WIP Wafer is less than 0: RC7 + FAB1\n");
  EXPECT_EQ(files.Recipe().Cell(0, "EndWIPLots"), "0");
  EXPECT_EQ(files.Recipe().Cell(0, "CompletedLots"), "1");
}

// Fabs 1 and 2 under one recipe: one recipe row each, ascending; each takes
// the completions and samples of its own groups only.
TEST(RecipeStatTest, OneRecipeRowPerFab) {
  Files files;
  Arrive(files.stat, 1, 25, 0, 2);
  Arrive(files.stat, 2, 25, 0, 1);
  Start(files.stat, -1, 2, 6, 4);
  Start(files.stat, -1, 1, kEqpt, kGroup);
  Unload(files.stat, 1, 25, 100, -1, 2, 6, 4);
  files.stat.SetLotCompleteUnloadTime(kRecipe, kEqpt, kGroup, -1, 1, 600, 0, 0, 0, 25, 2,
                                      At(100));
  files.PeriodEnd(0, 3600, true, 0);
  const Rows recipe = files.Recipe();
  ASSERT_EQ(recipe.Count(), 3u);
  EXPECT_EQ(recipe.Cell(0, "Fab"), "FAB1");
  EXPECT_EQ(recipe.Cell(1, "Fab"), "FAB2");
  EXPECT_EQ(recipe.Cell(0, "TotalQueueTime"), "10.00");
  EXPECT_EQ(recipe.Cell(1, "TotalQueueTime"), "1.00");
  EXPECT_EQ(recipe.Cell(0, "CompletedLots"), "1");
  EXPECT_EQ(recipe.Cell(1, "CompletedLots"), "1");
  const Rows group = files.Group();
  ASSERT_EQ(group.Count(), 3u);
  EXPECT_EQ(group.Cell(0, "EquipmentGroup"), "EG3");
  EXPECT_EQ(group.Cell(0, "Fab"), "FAB1");
  EXPECT_EQ(group.Cell(1, "EquipmentGroup"), "EG4");
  EXPECT_EQ(group.Cell(1, "Fab"), "FAB2");
}

// Lots come and go in numbers that make the lot table grow and reuse the
// entries given back: each stay is booked from its own arrival, with its
// own wafers, and only the lots still in WIP are held.
TEST(RecipeStatTest, LotEntriesReusedAcrossStays) {
  Files files;
  Start(files.stat);
  for (int32_t lot = 1; lot <= 40; ++lot) Arrive(files.stat, lot, lot, 0);
  for (int32_t lot = 2; lot <= 40; lot += 2) Unload(files.stat, lot, lot, 100);
  for (int32_t lot = 41; lot <= 60; ++lot) Arrive(files.stat, lot, lot, 100);
  EXPECT_EQ(files.stat.GetEntriesInUse(), 40u);
  EXPECT_EQ(files.stat.GetFreeEntryCount(), 0u);
  struct Held {
    int32_t lot;
    bool held;
  };
  for (const Held& h : {Held{1, true}, Held{2, false}, Held{39, true}, Held{40, false},
                        Held{41, true}, Held{60, true}, Held{61, false}}) {
    EXPECT_EQ(files.stat.HoldsLot(kRecipe, h.lot), h.held) << h.lot;
  }
  files.PeriodEnd(0, 200, true, 0);
  const Rows recipe = files.Recipe();
  // Lots: 20 even x 100 s, 20 odd x 200 s, 20 new x 100 s over 200 s.
  // Wafers: 420 x 100, 400 x 200 and 1010 x 100 wafer-seconds.
  EXPECT_EQ(recipe.Cell(0, "AvgWIPLots"), "40.00");
  EXPECT_EQ(recipe.Cell(0, "AvgWIPWafers"), "1115.00");
  EXPECT_EQ(recipe.Cell(0, "EndWIPLots"), "40");
}

// Tools and groups met in any order and in several fabs: each unload
// reaches the record of its own tool and fab, and the rows come in
// ascending tool, then fab (groups: ascending group); a negative tool id,
// met last, comes first.
TEST(RecipeStatTest, RecordsOfToolsInSeveralFabs) {
  Files files;
  struct Tool {
    int32_t eqpt;
    int32_t fab;
    int32_t group;
    int32_t unloads;
  };
  const std::vector<Tool> tools = {{6, 2, 4, 1}, {5, 2, 4, 2}, {5, 1, 3, 3}, {5, 3, 4, 0},
                                   {-2, 2, 4, 1}};
  for (const Tool& t : tools) Start(files.stat, -1, t.fab, t.eqpt, t.group);
  int32_t lot = 0;
  testing::internal::CaptureStdout();
  for (const Tool& t : tools) {
    for (int32_t i = 0; i < t.unloads; ++i)
      Unload(files.stat, ++lot, 25, 100, -1, t.fab, t.eqpt, t.group);
  }
  Unload(files.stat, ++lot, 25, 100, -1, 1, 6, 4);  // tool 6 has no record in fab 1
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "RECIPE STAT: Set Lot Complete Unlaod Time: Fab ID cannot be found: 6\n");
  files.PeriodEnd(0, 3600, true, 0);

  const Rows eqpt = files.Eqpt();
  ASSERT_EQ(eqpt.Count(), 6u);
  const std::vector<std::string> eqptRows = {"EQ-2 FAB2 1", "EQ5 FAB1 3", "EQ5 FAB2 2",
                                             "EQ5 FAB3 0", "EQ6 FAB2 1"};
  for (size_t row = 0; row < eqptRows.size(); ++row) {
    EXPECT_EQ(eqpt.Cell(row, "Equipment") + ' ' + eqpt.Cell(row, "Fab") + ' ' +
                  eqpt.Cell(row, "CompletedLots"),
              eqptRows[row]);
  }
  // A group keeps the fab it first started in: group 4 takes the unloads
  // of fabs 1, 2 and 3.
  const Rows group = files.Group();
  ASSERT_EQ(group.Count(), 3u);
  EXPECT_EQ(group.Cell(0, "EquipmentGroup") + ' ' + group.Cell(0, "Fab") + ' ' +
                group.Cell(0, "CompletedLots"),
            "EG3 FAB1 3");
  EXPECT_EQ(group.Cell(1, "EquipmentGroup") + ' ' + group.Cell(1, "Fab") + ' ' +
                group.Cell(1, "CompletedLots"),
            "EG4 FAB2 5");
}

// A tool takes turns among recipes, some of whose ids fall on the same
// slot of its recent records (7 and 23), with unloads after later starts:
// each unload completes its own recipe's record of the tool.
TEST(RecipeStatTest, ToolTakingTurnsAmongRecipes) {
  Files files;
  RecipeStat& s = files.stat;
  auto start = [&s](int32_t recipe) {
    s.SetStartProcessInfo(recipe, kEqpt, kGroup, kFab, "RC" + std::to_string(recipe), "EQ5",
                          "EG3", "FAB1", -1);
  };
  auto unload = [&s](int32_t recipe, int32_t lot) {
    s.SetLotCompleteUnloadTime(recipe, kEqpt, kGroup, -1, kFab, 60, 120, 300, 90, 25, lot,
                               At(100));
  };
  testing::internal::CaptureStdout();
  start(7);
  start(23);
  unload(7, 1);
  start(8);
  unload(23, 2);
  unload(23, 3);
  start(7);
  unload(8, 4);
  unload(7, 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::vector<std::pair<int32_t, int32_t>> expected = {{7, 2}, {8, 1}, {23, 2}};
  for (const auto& [recipe, completed] : expected) {
    const RecipeStatInfo* info = s.GetRecipeStatInfo(recipe);
    ASSERT_NE(info, nullptr) << recipe;
    const RecipeEqptStatInfo* record = info->FindEqpt(kEqpt, kFab);
    ASSERT_NE(record, nullptr) << recipe;
    EXPECT_EQ(record->completed_lots_, completed) << recipe;
  }
}

// Every (recipe, tool, fab) keeps its own completions, however many recipes
// a tool runs and in whatever order it unloads them: many tools with forty
// recipes each, a tool in two fabs, and ids too large for the shared index
// (a tool id past the indexed range, a fab id past the packed one).
TEST(RecipeStatTest, EveryRecipeOfEveryToolCompletesItsOwnRecord) {
  struct Case {
    int32_t eqpt;
    int32_t fab;
  };
  std::vector<Case> cases = {{5, 2}, {int32_t{1} << 23, 1}, {6, int32_t{1} << 20}};
  for (int32_t eqpt = 5; eqpt < 25; ++eqpt) cases.push_back({eqpt, 1});
  constexpr int32_t kRecipes = 40;
  Files files;
  RecipeStat& s = files.stat;
  // Lots of recipe r finish r % 3 + 1 times at each tool; the starts of
  // all come first, the unloads after in the reverse order.
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    for (int32_t recipe = 0; recipe < kRecipes; ++recipe)
      s.SetStartProcessInfo(recipe, c.eqpt, kGroup, c.fab, "RC" + std::to_string(recipe),
                            "EQ" + std::to_string(c.eqpt), "EG3", "FAB" + std::to_string(c.fab),
                            -1);
  }
  for (size_t i = cases.size(); i-- > 0;) {
    for (int32_t recipe = kRecipes; recipe-- > 0;) {
      for (int32_t n = 0; n <= recipe % 3; ++n)
        s.SetLotCompleteUnloadTime(recipe, cases[i].eqpt, kGroup, -1, cases[i].fab, 60, 120,
                                   300, 90, 25, 1, At(100));
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int32_t recipe = 0; recipe < kRecipes; ++recipe) {
    const RecipeStatInfo* info = s.GetRecipeStatInfo(recipe);
    ASSERT_NE(info, nullptr) << recipe;
    EXPECT_EQ(info->EqptRecords().size(), cases.size()) << recipe;
    for (const Case& c : cases) {
      const RecipeEqptStatInfo* record = info->FindEqpt(c.eqpt, c.fab);
      ASSERT_NE(record, nullptr) << recipe << ' ' << c.eqpt << ' ' << c.fab;
      EXPECT_EQ(record->completed_lots_, recipe % 3 + 1) << recipe << ' ' << c.eqpt << ' ' << c.fab;
    }
  }
}

// A start repeated under the group its record last started under skips
// the recipe: every record a start makes is still made once its group
// changes, and a batch still counts its starts. Ids at the edges of the
// shared index's packing, past it, and groups too large to note.
TEST(RecipeStatTest, StartsUnderTheGroupLastStartedKeepEveryRecord) {
  struct Case {
    int32_t recipe, eqpt, fab, group, other_group;
  };
  constexpr int32_t kPacked = int32_t{1} << 20;
  const std::vector<Case> cases = {{7, 5, 1, 3, 4},
                                   {kPacked - 1, kPacked - 1, 127, 0, 0xFFFE},
                                   {kPacked, 5, 128, 3, 4},
                                   {7, 5, 1, 0xFFFF, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.recipe) + ' ' + std::to_string(c.eqpt) + ' ' +
                 std::to_string(c.fab) + ' ' + std::to_string(c.group));
    RecipeStat s("");
    auto start = [&s, &c](int32_t group, int32_t batch) {
      s.SetStartProcessInfo(c.recipe, c.eqpt, group, c.fab, "RC", "EQ",
                            "EG" + std::to_string(group), "FAB", batch);
    };
    auto unload = [&s, &c](int32_t group, int32_t batch, int32_t lot) {
      s.SetLotCompleteUnloadTime(c.recipe, c.eqpt, group, batch, c.fab, 60, 120, 300, 90, 25, lot,
                                 At(100));
    };
    testing::internal::CaptureStdout();
    start(c.group, -1);
    start(c.group, -1);
    start(c.other_group, -1);
    start(c.group, 9);
    start(c.group, 9);
    unload(c.group, 9, 1);
    unload(c.group, 9, 2);
    unload(c.other_group, -1, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const RecipeStatInfo* recipe = s.GetRecipeStatInfo(c.recipe);
    ASSERT_NE(recipe, nullptr);
    const RecipeEqptStatInfo* group = recipe->FindGroup(c.group);
    const RecipeEqptStatInfo* other = recipe->FindGroup(c.other_group);
    const RecipeEqptStatInfo* eqpt = recipe->FindEqpt(c.eqpt, c.fab);
    ASSERT_TRUE(group != nullptr && other != nullptr && eqpt != nullptr);
    EXPECT_EQ(Completions(*group), "2/50 q120 i2 b1:2");
    EXPECT_EQ(Completions(*other), "1/25 q60 i1 b0:0");
    EXPECT_EQ(Completions(*eqpt), "3/75 q180 i3 b1:2");
    EXPECT_EQ(group->fab_id_, c.fab);
  }
}

// The equipment file lists the records recipe by recipe (ascending ids; a
// recipe without any record has no row), each recipe's in ascending
// (equipment, fab), every period; each row names its own recipe. With that
// file off its records are still reset, and kept without the reset.
TEST(RecipeStatTest, EquipmentRowsRecipeByRecipe) {
  struct ToolRun {
    int32_t recipe, eqpt, fab;
  };
  const std::vector<ToolRun> starts = {{6, 5, 2}, {3, 9, 1}, {6, 5, 1}, {3, 5, 1}, {6, 11, 1}};
  auto feed = [&starts](RecipeStat& s) {
    s.InsertLot(4, kFab, "RC4", "FAB1", "WC1", 1, At(0), 25, false);
    int32_t lot = 10;
    for (const ToolRun& st : starts) {
      s.SetStartProcessInfo(st.recipe, st.eqpt, kGroup, st.fab, "RC" + std::to_string(st.recipe),
                            "EQ" + std::to_string(st.eqpt), "EG3",
                            "FAB" + std::to_string(st.fab), -1);
      s.SetLotCompleteUnloadTime(st.recipe, st.eqpt, kGroup, -1, st.fab, 60, 120, 300, 90, 25,
                                 ++lot, At(100));
    }
  };
  const std::vector<std::string> order = {"RC3 EQ5 FAB1", "RC3 EQ9 FAB1", "RC6 EQ5 FAB1",
                                          "RC6 EQ5 FAB2", "RC6 EQ11 FAB1"};
  {
    Files files;
    feed(files.stat);
    for (int32_t period = 0; period < 2; ++period)
      files.PeriodEnd(3600 * period, 3600 * (period + 1), false, period);
    const Rows eqpt = files.Eqpt();
    ASSERT_EQ(eqpt.Count(), 1 + 2 * order.size());
    for (size_t row = 0; row < 2 * order.size(); ++row) {
      EXPECT_EQ(eqpt.Cell(row, "PeriodNumber"), std::to_string(row / order.size()));
      EXPECT_EQ(eqpt.Cell(row, "RecipeName") + ' ' + eqpt.Cell(row, "Equipment") + ' ' +
                    eqpt.Cell(row, "Fab"),
                order[row % order.size()])
          << row;
      EXPECT_EQ(eqpt.Cell(row, "CompletedLots"), "1") << row;
    }
  }
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    Files files(true, false, true);
    feed(files.stat);
    files.PeriodEnd(0, 3600, reset, 0);
    for (const ToolRun& st : starts) {
      const RecipeEqptStatInfo* record =
          files.stat.GetRecipeStatInfo(st.recipe)->FindEqpt(st.eqpt, st.fab);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->completed_lots_, reset ? 0 : 1) << st.recipe << ' ' << st.eqpt;
    }
  }
}

// Rows of records that took no completion in a period repeat what they
// showed before; a completion or the reset must change them. One tool
// completes in periods 0 and 2, another never.
TEST(RecipeStatTest, RowsFollowCompletionsAndResets) {
  struct Case {
    bool reset;
    std::vector<std::string> busy;  // per period: CompletedLots TotalQueueTime UPH
  };
  const std::vector<Case> cases = {
      {false, {"1 1.00 1000.00", "1 1.00 1000.00", "2 2.00 1000.00", "2 2.00 1000.00"}},
      {true, {"1 1.00 1000.00", "0 0.00 0.00", "1 1.00 1000.00", "0 0.00 0.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset);
    Files files;
    Start(files.stat, -1, kFab, kEqpt);
    Start(files.stat, -1, kFab, 8);
    for (int32_t period = 0; period < 4; ++period) {
      if (period % 2 == 0) Unload(files.stat, period + 1, 25, 3600 * period + 600);
      files.PeriodEnd(3600 * period, 3600 * (period + 1), c.reset, period);
    }
    const Rows eqpt = files.Eqpt();
    ASSERT_EQ(eqpt.Count(), 9u);
    for (size_t period = 0; period < 4; ++period) {
      const size_t busy = 2 * period;
      const size_t idle = busy + 1;
      EXPECT_EQ(eqpt.Cell(busy, "PeriodNumber"), std::to_string(period));
      EXPECT_EQ(eqpt.Cell(idle, "PeriodNumber"), std::to_string(period));
      EXPECT_EQ(eqpt.Cell(busy, "PeriodEndTime"), eqpt.Cell(idle, "PeriodEndTime"));
      EXPECT_EQ(eqpt.Cell(busy, "Equipment"), "EQ5");
      EXPECT_EQ(eqpt.Cell(busy, "CompletedLots") + ' ' + eqpt.Cell(busy, "TotalQueueTime") +
                    ' ' + eqpt.Cell(busy, "UPH"),
                c.busy[period])
          << period;
      EXPECT_EQ(eqpt.Cell(idle, "Equipment"), "EQ8");
      EXPECT_EQ(eqpt.Cell(idle, "CompletedLots") + ' ' + eqpt.Cell(idle, "UPH") + ' ' +
                    eqpt.Cell(idle, "Fab"),
                "0 0.00 FAB1")
          << period;
    }
    EXPECT_NE(eqpt.Cell(0, "PeriodEndTime"), eqpt.Cell(2, "PeriodEndTime"));
  }
}

// Unloads may wait to be added to their records: every one must count in
// the rows of its period and only there, however many come before it
// ends, with the period reset and without.
TEST(RecipeStatTest, EveryUnloadCountsInItsPeriodsRows) {
  for (int32_t unloads : {1, 255, 256, 257, 1000}) {
    for (bool reset : {false, true}) {
      SCOPED_TRACE(std::to_string(unloads) + (reset ? " reset" : ""));
      Files files;
      Start(files.stat);
      for (int32_t lot = 0; lot < unloads; ++lot) Unload(files.stat, lot, 25, 600);
      files.PeriodEnd(0, 3600, reset, 0);
      Unload(files.stat, unloads, 25, 4000);
      files.PeriodEnd(3600, 7200, reset, 1);
      const std::vector<std::string> lots = {std::to_string(unloads),
                                             std::to_string(reset ? 1 : unloads + 1)};
      for (const Rows& rows : {files.Eqpt(), files.Group(), files.Recipe()}) {
        ASSERT_EQ(rows.Count(), 3u);
        EXPECT_EQ(rows.Cell(0, "CompletedLots"), lots[0]);
        EXPECT_EQ(rows.Cell(1, "CompletedLots"), lots[1]);
      }
    }
  }
}

// A record keeps sums in place of an aggregate per sample kind: what it
// gives back must read as the aggregates of the same completions, an
// interval only from a full lot, a batch size only when one came. Squares
// past 64 bits (samples of 2^32 s or more, negative ones, and runs whose
// sum carries out of the low word) must sum as exactly as one by one.
TEST(RecipeStatTest, RecordFiguresReadAsTheSamplesThemselves) {
  struct Completion {
    int32_t wafers;
    int64_t queue, process, cycle, interval;
    int32_t batch;
  };
  const std::vector<std::vector<Completion>> cases = {
      {},
      {{25, 60, 120, 300, 90, 0}},
      {{25, 60, 120, 300, 90, 3}, {24, 0, 7, 1700000000, 5, 0}, {30, 9, 9, 9, 86400 * 40, 5},
       {25, 1, 2, 1700000003, 1, 5}, {1, 3, 3, 3, 3, 2}},
      {{25, 4294967296, -4294967297, 3, 1, 0},
       {25, 4000000000, 4000000000, 5000000000000, 2, 0},
       {25, 4000000000, 1, 4000000000, 3, 0},
       {25, 4000000000, 4294967295, -4000000000, 4, 0},
       {25, 4000000000, 2, INT64_MAX / 4, 5, 0}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    RecipeEqptStatInfo record("EQ5", "FAB1", kEqpt, kFab);
    SampleAggregate<int64_t> queue, process, cycle, interval;
    SampleAggregate<int32_t> batch;
    int32_t wafers = 0;
    for (const Completion& c : cases[n]) {
      record.AddCompletion(c.wafers, c.queue, c.process, c.cycle, c.interval, c.batch);
      wafers += c.wafers;
      queue.Add(c.queue);
      process.Add(c.process);
      cycle.Add(c.cycle);
      if (c.wafers >= RecipeEqptStatInfo::FULL_LOT_WAFERS) interval.Add(c.interval);
      if (c.batch != 0) batch.Add(c.batch);
    }
    auto same = [](const auto& got, const auto& want) {
      return got.Count() == want.Count() && got.Total() == want.Total() &&
             got.SumOfSquares() == want.SumOfSquares() &&
             DoubleToString(got.Mean()) == DoubleToString(want.Mean()) &&
             DoubleToString(got.StdDev()) == DoubleToString(want.StdDev());
    };
    EXPECT_EQ(record.completed_lots_, static_cast<int32_t>(cases[n].size()));
    EXPECT_EQ(record.completed_wafers_, wafers);
    EXPECT_TRUE(same(record.QueueTimes(), queue));
    EXPECT_TRUE(same(record.ProcessTimes(), process));
    EXPECT_TRUE(same(record.CycleTimes(), cycle));
    EXPECT_EQ(record.IntervalTimes().Count(), interval.Count());
    EXPECT_EQ(DoubleToString(record.IntervalTimes().Mean()), DoubleToString(interval.Mean()));
    EXPECT_TRUE(same(record.BatchSizes(), batch));
    EXPECT_EQ(record.BatchSizes().Max(), batch.Max());
    record.Reset();
    EXPECT_EQ(record.completed_lots_ + record.completed_wafers_, 0);
    EXPECT_TRUE(same(record.CycleTimes(), SampleAggregate<int64_t>()));
    EXPECT_TRUE(same(record.IntervalTimes(), SampleAggregate<int64_t>()));
    EXPECT_TRUE(same(record.BatchSizes(), SampleAggregate<int32_t>()));
    EXPECT_EQ(record.BatchSizes().Max(), 0);
  }
}

}  // namespace recipe_stat_test
