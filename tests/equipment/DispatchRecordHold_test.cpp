// The dispatch decisions an equipment folds into its queue-end records must
// give the equipment statistics the tallies that a record per decision
// gives: each case runs one sequence of scopes, rankings, queue ends and
// period ends through the hold and through two collectors, one told of
// every decision as it is made and one only of what the records carry.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "equipment/DispatchRecordHold.h"
#include "stats/EqptStat.h"

namespace dispatch_record_hold_test {

namespace {

constexpr int32_t kEqpt = 3;

struct Step {
  // 'O' a scope opens, 'C' the innermost closes, 'R' a ranking, 'Q' a queue
  // end of the equipment, 'P' a period end (never inside a scope)
  char kind;
  int64_t time = 0;
  int32_t queue_length = 0;  // of a ranking
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string written;  // the records, in order: D<length> a decision's own,
                        // Q<length> a queue end carrying one, Q one without
};

struct Tallies {
  int32_t count;
  int64_t queue_sum;
  bool operator==(const Tallies&) const = default;
};

Tallies TalliesOf(const EqptStat& stat) {
  const EqptStatInfo& eqpt = *stat.GetEqptStatInfo(kEqpt);
  return {eqpt.dispatch_count_, eqpt.dispatch_queue_sum_};
}

TEST(DispatchRecordHoldTest, CarriedDecisionsGiveTheTalliesOfOneRecordEach) {
  const Case cases[] = {
      {"a ranking and the queue end of the lot it starts",
       {{'O'}, {'R', 10, 3}, {'Q', 10}, {'C'}}, "Q3"},
      {"a ranking that starts no lot", {{'O'}, {'R', 10, 3}, {'C'}}, "D3"},
      {"a batch: the first queue end carries it",
       {{'O'}, {'R', 10, 4}, {'Q', 10}, {'Q', 10}, {'C'}}, "Q4 Q"},
      {"a second ranking writes the first",
       {{'O'}, {'R', 10, 3}, {'R', 10, 2}, {'Q', 10}, {'C'}}, "D3 Q2"},
      {"a queue end at another instant does not take it",
       {{'O'}, {'R', 10, 3}, {'Q', 11}, {'C'}}, "Q D3"},
      {"outside a scope every decision is written",
       {{'R', 10, 3}, {'Q', 10}}, "D3 Q"},
      {"a nested scope's end writes what is held",
       {{'O'}, {'R', 5, 1}, {'O'}, {'C'}, {'Q', 5}, {'C'}}, "D1 Q"},
      {"a queue length of 0 is a decision too",
       {{'O'}, {'R', 5, 0}, {'Q', 5}, {'C'}, {'O'}, {'R', 6, 0}, {'C'}}, "Q0 D0"},
      {"decisions on both sides of period ends",
       {{'O'}, {'R', 10, 3}, {'Q', 10}, {'C'}, {'P'}, {'O'}, {'R', 20, 5}, {'C'},
        {'O'}, {'R', 20, 7}, {'Q', 20}, {'C'}, {'P'}, {'R', 30, 2}, {'P'}},
       "Q3 D5 Q7 D2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchRecordHold hold;
    EqptStat every("");
    EqptStat carried("");
    for (EqptStat* stat : {&every, &carried}) stat->AddEquipment(kEqpt, "E3", "F", {}, 0);
    std::string written;
    auto note = [&](const std::string& record) {
      written += (written.empty() ? "" : " ") + record;
    };
    auto write = [&](const DispatchRecordHold::Decision& decision) {
      note("D" + std::to_string(decision.queue_length));
      carried.AddDispatch(kEqpt, decision.queue_length);
    };
    using Scope = DispatchRecordHold::Scope<std::function<void(const DispatchRecordHold::Decision&)>>;
    std::deque<Scope> scopes;
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case 'O':
          scopes.emplace_back(hold, write);
          break;
        case 'C':
          scopes.pop_back();
          break;
        case 'R': {
          every.AddDispatch(kEqpt, step.queue_length);
          const DispatchRecordHold::Decision decision{step.queue_length, step.time};
          if (!hold.OnRanking(decision, write)) write(decision);
          break;
        }
        case 'Q': {
          const int32_t length = hold.TakeForQueueEnd(step.time);
          note(length >= 0 ? "Q" + std::to_string(length) : "Q");
          if (length >= 0) carried.AddDispatch(kEqpt, length);
          break;
        }
        case 'P':
          ASSERT_TRUE(scopes.empty());
          EXPECT_EQ(TalliesOf(carried), TalliesOf(every));
          for (EqptStat* stat : {&every, &carried}) stat->GetEqptStatInfo(kEqpt)->ResetPeriod();
          break;
      }
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(TalliesOf(carried), TalliesOf(every));
    EXPECT_FALSE(hold.IsHolding());
  }
}

}  // namespace

}  // namespace dispatch_record_hold_test
