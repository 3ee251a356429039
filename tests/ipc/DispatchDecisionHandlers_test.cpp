// The agent's dispatch decisions and lot scores against a small factory:
// the queue's order, the lots' places and batch keys, the machine's
// decision interval, the scores per step, and the log lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "AgentQueueFixture.h"
#include "ipc/RequestHandlers.h"

namespace dispatch_decision_handlers_test {

namespace {

using agent_queue_fixture::AgentHandlerTest;
using agent_queue_fixture::kNow;

// A batch of -1 means the lot stands alone. The handler finds lots by name, so most tests leave
// the id at 0; it matters for ordering rows of equal sequence and appears in the log line of a lot
// that is not found.
DispatchDecision Row(const std::string& lot, int32_t sequence, int32_t batch = -1,
                     int32_t lot_id = 0) {
  DispatchDecision row;
  row.lot_name_ = lot;
  row.lot_id_ = lot_id;
  row.sequence_ = sequence;
  row.batch_no_ = batch;
  return row;
}

// Here `step` is the name of the head step (H2) and `sub_step` that of the route step under it
// (S2). Both left empty make the score count at every step. The lot id is not set.
DispatchDecision ScoreRow(const std::string& lot, const std::string& step,
                          const std::string& sub_step, double score) {
  DispatchDecision row;
  row.lot_name_ = lot;
  row.step_ = step;
  row.sub_step_ = sub_step;
  row.score_ = score;
  return row;
}

class DispatchDecisionHandlersTest : public AgentHandlerTest {
 protected:
  // The result is empty when the command is accepted, which is why the tests wrap accepted calls
  // in ASSERT_FALSE.
  CommandRefusal Decide(std::vector<DispatchDecision> rows, double seconds = 60,
                        const std::string& equipment = "E0") {
    set_eq_dispatch_decision_request_Schema request;
    request.eq_name_ = equipment;
    request.decision_list_ = std::move(rows);
    request.max_callback_time_ = seconds;
    return set_eq_dispatch_decision_request(channel_, std::move(request));
  }
  // Returns void because ASSERT_FALSE needs it; a refusal ends this helper but not the test that
  // called it.
  void Score(std::vector<DispatchDecision> rows) {
    set_lot_dispatching_score_request_Schema request;
    request.decision_list_ = std::move(rows);
    ASSERT_FALSE(set_lot_dispatching_score_request(channel_, std::move(request)));
  }
  // The lot's score at each step of R1.
  std::vector<double> Scores(Lot* lot) {
    // The factory gives the score for the step the lot is at, so the lot is moved through S1, S2
    // and S3 in turn and then put back. Only its step id changes; it stays in the queue
    // throughout.
    const int at = lot->GetStepId();
    std::vector<double> scores;
    for (Step* step : steps_) {
      lot->SetStepId(step->GetId());
      scores.push_back(state_.GetLotDispatchScore(lot));
    }
    lot->SetStepId(at);
    return scores;
  }
  int Id() const { return e0_->GetId(); }
  // kNow as the log lines write it.
  std::string Now() const { return "2024-01-02T00:00:00"; }
};

TEST_F(DispatchDecisionHandlersTest, DecidedLotsComeFirstInTheirPlacesAndTheRestArePassedOver) {
  Lot* a = QueuedLot("A");
  Lot* b = QueuedLot("B");
  Lot* c = QueuedLot("C");
  // Sequences only order the rows: 2 and 5 become places 1 and 2. B is not named and gets INT_MAX,
  // which sorts it last.
  ASSERT_FALSE(Decide({Row("C", 5), Row("A", 2)}, 90.9));

  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(a->GetAgentSequence(), 1);
  EXPECT_EQ(c->GetAgentSequence(), 2);
  EXPECT_EQ(b->GetAgentSequence(), INT_MAX);
  EXPECT_TRUE(a->HasDecisionFor(Id()) && c->HasDecisionFor(Id()));
  EXPECT_FALSE(b->HasDecisionFor(Id()));
  EXPECT_EQ(machines_.deadline[Id()], kNow + 90);
  EXPECT_FALSE(machines_.empty[Id()]);
  EXPECT_TRUE(channel_.lines.empty());

  // The next decision replaces this one whole.
  ASSERT_FALSE(Decide({Row("B", 1)}));
  // A and C have both fallen back to INT_MAX, so they follow B in the order they already had.
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_FALSE(a->HasDecisionFor(Id()));
  EXPECT_EQ(a->GetAgentSequence(), INT_MAX);
}

// A tool on a built-in rule can be sent a decision too; its next ranking
// sorts the whole queue again rather than trusting the order it left.
TEST_F(DispatchDecisionHandlersTest, TheNextBuiltInRankingSortsTheDecidedQueueWhole) {
  for (const int rule : {RULE_FIFO_DISPATCH, RULE_RANK_DUE_DATE}) {
    SCOPED_TRACE(rule);
    FactoryState::LotList queue;
    state_.GetLotQueue(e0_, queue);
    // The second rule starts with the first one's lots still queued, so they are taken out first.
    // The loop walks a copy, so dequeuing cannot disturb it.
    for (Lot* lot : std::vector<Lot*>(queue.begin(), queue.end())) state_.DequeueLot(lot);
    for (const char* name : {"A", "B", "C"}) QueuedLot(name);
    state_.SetCurrentLotQueue(e0_);
    state_.RankLotQueue(e0_, rule);
    ASSERT_EQ(QueueNames(), (std::vector<std::string>{"A", "B", "C"}));
    // The exact reverse of the ranked order, so no part of the queue is left where the built-in
    // rule would keep it.
    ASSERT_FALSE(Decide({Row("C", 1), Row("B", 2), Row("A", 3)}));
    ASSERT_EQ(QueueNames(), (std::vector<std::string>{"C", "B", "A"}));
    state_.RankLotQueue(e0_, rule);
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "B", "C"}));
  }
}

TEST_F(DispatchDecisionHandlersTest, RowsTakePlacesBySequenceThenLotIdAndMissingLotsTakeNone) {
  for (const char* name : {"L4", "L5", "L9"}) QueuedLot(name);
  // Sorted by sequence and then by the row's id, the rows run L4 (1,4), GONE (1,7), L9 (1,9), L5
  // (2,5). GONE is not queued and uses up no place, so the places are 1, 2 and 3 without a gap.
  ASSERT_FALSE(Decide({Row("L5", 2, -1, 5), Row("GONE", 1, -1, 7), Row("L9", 1, -1, 9),
                       Row("L4", 1, -1, 4)}));
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"L4", "L9", "L5"}));
  FactoryState::LotList queue;
  state_.GetLotQueue(e0_, queue);
  std::vector<int> places;
  for (const Lot* lot : queue) places.push_back(lot->GetAgentSequence());
  EXPECT_EQ(places, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(channel_.lines,
            std::vector<std::string>{"WARNING:Dispatch decision, Lot Not Found in queue, lot:GONE,7"
                                     ",SIM NOW:" + Now() + ",eqname:E0"});
}

TEST_F(DispatchDecisionHandlersTest, ABatchTakesTheSequenceOfItsFirstRowAsKey) {
  Lot* a = QueuedLot("A");
  Lot* b = QueuedLot("B");
  Lot* c = QueuedLot("C");
  Lot* d = QueuedLot("D");
  // Batch 3 is keyed by its lowest sequence, A's 10, although B's row with 20 comes earlier in the
  // request. Batch 4 has only D and takes 30; C has no batch and keeps -1.
  ASSERT_FALSE(Decide({Row("B", 20, 3), Row("A", 10, 3), Row("C", 15, -1), Row("D", 30, 4)}));
  EXPECT_EQ(a->GetDecisionBatch(Id()), 10);
  EXPECT_EQ(b->GetDecisionBatch(Id()), 10);
  EXPECT_EQ(c->GetDecisionBatch(Id()), -1);
  EXPECT_TRUE(c->HasDecisionFor(Id()));
  EXPECT_EQ(d->GetDecisionBatch(Id()), 30);
}

TEST_F(DispatchDecisionHandlersTest, AnEmptyDecisionIsLoggedAndMarkedOnlyWhenLotsWait) {
  // With nothing queued the warning is still logged, with a count of 0, but the machine is not
  // marked.
  ASSERT_FALSE(Decide({}));
  EXPECT_FALSE(machines_.empty[Id()]);
  for (const char* name : {"A", "B", "C"}) QueuedLot(name);
  ASSERT_FALSE(Decide({}));
  EXPECT_TRUE(machines_.empty[Id()]);
  const std::string tail = ",DecisionLotCount:0,SIM NOW:" + Now() + ",eqname:E0";
  EXPECT_EQ(channel_.lines,
            (std::vector<std::string>{"WARNING:Empty dispatch decision,QueueLotCount:0" + tail,
                                      "WARNING:Empty dispatch decision,QueueLotCount:3" + tail}));
  // A decision that names a waiting lot clears the mark again.
  ASSERT_FALSE(Decide({Row("A", 1)}));
  EXPECT_FALSE(machines_.empty[Id()]);
}

TEST_F(DispatchDecisionHandlersTest, FinishedAndExemptLotsStandFirst) {
  auto* exempt_recipe = new Recipe("ETCH,,,,,,X");
  Model().AddRecipe(exempt_recipe);
  // The recipe has to be on S2 before the lot is queued there. NewLot still creates the lot with
  // RA, so only its step ties it to this recipe.
  steps_[1]->SetRecipe(exempt_recipe);
  Lot* a = QueuedLot("A");
  Lot* exempt = QueuedLot("EXEMPT", steps_[1]);
  Lot* finished = QueuedLot("FIN");
  finished->SetFinished(true);
  ASSERT_FALSE(Decide({Row("A", 1), Row("FIN", 2)}));
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"EXEMPT", "FIN", "A"}));
  // An exempt lot that no row names gets -1, ahead of place 1, and counts as decided for the
  // equipment.
  EXPECT_EQ(exempt->GetAgentSequence(), -1);
  EXPECT_TRUE(exempt->HasDecisionFor(Id()));
  EXPECT_EQ(a->GetAgentSequence(), 1);
  // A finished lot cannot be named: the row finds no lot.
  EXPECT_EQ(channel_.lines.size(), 1u);
  EXPECT_FALSE(finished->HasDecisionFor(Id()));

  // Named, the exempt lot takes the row's place and batch.
  ASSERT_FALSE(Decide({Row("A", 1), Row("EXEMPT", 2, 7)}));
  // The batch key is the row's sequence, 2, not the batch number 7 that was sent.
  EXPECT_EQ(exempt->GetAgentSequence(), 2);
  EXPECT_EQ(exempt->GetDecisionBatch(Id()), 2);
}

// The interval sent, and the absolute time the machine should then be given.
struct IntervalCase {
  double seconds;
  int64_t deadline;
};

TEST_F(DispatchDecisionHandlersTest, TheIntervalIsCutToWholeSecondsAndMustStayWithinTime) {
  // The cut is towards zero: -5.5 gives five seconds before now, not six.
  const std::vector<IntervalCase> cases = {
      {0, kNow}, {1.9, kNow + 1}, {90.9, kNow + 90}, {-5.5, kNow - 5}};
  for (const IntervalCase& c : cases) {
    ASSERT_FALSE(Decide({}, c.seconds));
    EXPECT_EQ(machines_.deadline[Id()], c.deadline) << c.seconds;
  }
  // Past the end of 64-bit time: refused, and nothing changes.
  Lot* a = QueuedLot("A");
  ASSERT_FALSE(Decide({Row("A", 1)}));
  // This value still fits in 64 bits by itself; adding it to kNow is what overflows. The deadline
  // and A's decision from the accepted command before it must both survive the refusal.
  EXPECT_TRUE(Decide({}, 9223372036854774784.0).has_value());  // the largest double below 2^63
  EXPECT_EQ(machines_.deadline[Id()], kNow + 60);
  EXPECT_TRUE(a->HasDecisionFor(Id()));
}

TEST_F(DispatchDecisionHandlersTest, AnUnknownEquipmentChangesAndLogsNothing) {
  Lot* a = QueuedLot("A");
  // An unknown equipment is not a refusal: the command is accepted and has no effect.
  ASSERT_FALSE(Decide({Row("A", 1)}, 60, "NOPE"));
  EXPECT_FALSE(a->HasDecisionFor(Id()));
  // Checks the whole map, since looking up an id with [] would itself add an entry.
  EXPECT_TRUE(machines_.deadline.empty());
  EXPECT_TRUE(channel_.lines.empty());
}

TEST_F(DispatchDecisionHandlersTest, ScoresNameStepsAndLaterStepsInheritTheFurthest) {
  Lot* a = QueuedLot("A");
  Lot* b = QueuedLot("B");
  Lot* c = QueuedLot("C");
  // A's score names no step and holds everywhere. For B the first of two rows for the same step
  // wins, 7 over 9. C's last row pairs H2 with S1, which lies under H1, so its 8 is not used.
  Score({ScoreRow("A", "", "", 4.5), ScoreRow("B", "H2", "S2", 7), ScoreRow("B", "H2", "S2", 9),
         ScoreRow("C", "H1", "S1", 1), ScoreRow("C", "H2", "S2", 2), ScoreRow("C", "H2", "S1", 8),
         ScoreRow("GONE", "", "", 1)});
  EXPECT_EQ(Scores(a), (std::vector<double>{4.5, 4.5, 4.5}));
  // S1 comes before B's scored step and stays at 0; S3 has no score of its own and takes the 7 of
  // S2.
  EXPECT_EQ(Scores(b), (std::vector<double>{0, 7, 7}));
  EXPECT_EQ(Scores(c), (std::vector<double>{1, 2, 2}));
  EXPECT_EQ(channel_.lines, std::vector<std::string>{
                                "WARNING:Dispatch decision, Lot Not Found in factory, lot:GONE,0"
                                ",SIM NOW:" + Now()});

  // A later command replaces every score of the lots it names.
  Score({ScoreRow("A", "H3", "S3", 1)});
  // The 4.5 that held at every step is gone, not merged with the new score; B was not named and
  // keeps its scores.
  EXPECT_EQ(Scores(a), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(Scores(b), (std::vector<double>{0, 7, 7}));
}

// The lot created first has the lower id. Its twin is left at 0, the value of a lot without a
// score.
TEST_F(DispatchDecisionHandlersTest, OfLotsSharingANameTheLowestIdIsScored) {
  Lot* first = QueuedLot("TWIN");
  Lot* second = QueuedLot("TWIN");
  Score({ScoreRow("TWIN", "", "", 3)});
  EXPECT_EQ(state_.GetLotDispatchScore(first), 3.0);
  EXPECT_EQ(state_.GetLotDispatchScore(second), 0.0);
}

}  // namespace

}  // namespace dispatch_decision_handlers_test
