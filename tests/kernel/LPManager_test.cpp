#include "kernel/LPManager.h"

#include <vector>

#include "KernelTestSupport.h"
#include "kernel/PriorityQ.h"
#include "kernel/SimObj.h"

namespace lpmanager_test {

struct Log {
  std::vector<std::string> lines;
};

// A small object that logs what it handles, and can chain work: an event
// with value 1 asks for the end of the instant; its endOfStep can schedule
// one more event at the current time.
class Probe : public SimObj {
 public:
  Probe(Log* log, const char* name) : log_(log), name_(name) {}
  void handleEvent(SimEvent* ev) override {
    const ValueData& p = ev->as<ValueData>();
    if (ev->isCancelled()) {
      log_->lines.push_back(std::string(name_) + " dropped@" + std::to_string(getSimTime()));
    } else {
      log_->lines.push_back(std::string(name_) + " ev@" + std::to_string(getSimTime()));
      if (p.value == 1) requestEndOfStep();
    }
    free_event(ev, static_cast<int>(ev->type));
  }
  void endOfStep() override {
    setEndOfStepFlag(false);
    log_->lines.push_back(std::string(name_) + " eos@" + std::to_string(getSimTime()));
    if (chainAtEndOfStep_) {
      chainAtEndOfStep_ = false;
      send(getSimTime(), getId(), 1);
    }
  }
  SimEvent* send(int64_t t, int target, int64_t value) {
    SimEvent* ev = createEvent("Probe", SIGNAL_SIMOBJ_EVENT, t, target);
    ev->as<ValueData>().value = value;
    ev->key = 0;
    ev->cancelled = 0;
    schedule(ev);
    return ev;
  }
  bool chainAtEndOfStep_ = false;

 private:
  Log* log_;
  const char* name_;
};

class LPManagerTest : public KernelTest {
 protected:
  // Registers n probes; objects_[i] has id i.
  void build(int n, int maxObj = 16) {
    LPManager::setMaxSimObj(maxObj);
    for (int i = 0; i < n; ++i) {
      probes_.push_back(std::make_unique<Probe>(&log_, names_[i]));
      LPManager::add_simObj(probes_.back().get());
    }
  }
  std::string runCaptured() {
    testing::internal::CaptureStdout();
    LPManager::run();
    return testing::internal::GetCapturedStdout();
  }
  Log log_;
  std::vector<std::unique_ptr<Probe>> probes_;
  const char* names_[10] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"};
};

TEST_F(LPManagerTest, EndOfInstantRunsSmallestIdFirstAfterTheInstant) {
  build(8);
  LPManager::setEndTime(1000);
  probes_[0]->send(10, 7, 1);
  probes_[0]->send(10, 3, 1);
  probes_[0]->send(20, 5, 0);
  runCaptured();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"p3 ev@10", "p7 ev@10", "p3 eos@10", "p7 eos@10",
                                                  "p5 ev@20"}));
}

TEST_F(LPManagerTest, EndOfStepMayScheduleWorkInTheSameInstant) {
  build(3);
  LPManager::setEndTime(1000);
  probes_[2]->chainAtEndOfStep_ = true;
  probes_[0]->send(10, 2, 1);
  probes_[0]->send(11, 1, 0);
  runCaptured();
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{"p2 ev@10", "p2 eos@10", "p2 ev@10", "p2 eos@10", "p1 ev@11"}));
}

TEST_F(LPManagerTest, EventAtEndTimeIsHandledOneLaterIsNot) {
  build(2);
  LPManager::setEndTime(100);
  probes_[0]->send(100, 1, 0);
  probes_[0]->send(101, 1, 0);
  std::string out = runCaptured();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"p1 ev@100"}));
  EXPECT_EQ(LPManager::getEventCount(), 1);
  EXPECT_EQ(LPManager::getCurrentTime(), 101);
  EXPECT_EQ(out.substr(out.find("\n\n") + 2),
            "simulation end time = 100\nnumber of simulation object = 2\n\nnumber of events = 1\n");
  EXPECT_EQ(out.rfind("execution time = ", 0), 0u);
}

TEST_F(LPManagerTest, EmptyListPrintsZeroEvents) {
  build(1);
  LPManager::setEndTime(5);
  std::string out = runCaptured();
  EXPECT_NE(out.find("number of events = 0\n"), std::string::npos);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(LPManagerTest, CancelledEventFiresCountsAndIsDropped) {
  build(2);
  LPManager::setEndTime(100);
  SimEvent* ev = probes_[0]->send(10, 1, 0);
  EventRef ref(ev);
  EXPECT_TRUE(ref.cancel());
  runCaptured();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"p1 dropped@10"}));
  EXPECT_EQ(LPManager::getEventCount(), 1);
  // The record went back to its pool: the old reference cannot cancel the
  // event that reuses it.
  SimEvent* reused = probes_[0]->send(20, 1, 0);
  ASSERT_EQ(reused, ev);
  EXPECT_FALSE(ref.cancel());
  EXPECT_FALSE(reused->isCancelled());
}

TEST_F(LPManagerTest, ObjectTableRules) {
  build(2, 3);
  EXPECT_EQ(LPManager::add_simObj(probes_[1].get()), 1);
  EXPECT_EQ(LPManager::getNumSimObj(), 2);
  EXPECT_EQ(LPManager::connect_simObj(0, 1), 1);
  Probe third(&log_, "t");
  EXPECT_EQ(LPManager::add_simObj(&third), 2);
  Probe extra(&log_, "x");
  struct Case {
    const char* name;
    std::function<void()> fn;
    int code;
    std::string output;
  } cases[] = {
      {"too many", [&] { LPManager::add_simObj(&extra); }, EXIT_CODE_FAILURE,
       "Attempting to add more simObj than maxSimObj, numSimObj=3, maxSimObj=3\n"},
      {"null object", [&] { LPManager::add_simObj(nullptr); }, EXIT_CODE_KERNEL,
       "ERROR: LPManager::add_simObj : Invalid simulation object\n"},
      {"bad connect", [&] { LPManager::connect_simObj(0, 3); }, EXIT_CODE_FAILURE,
       "Error : Invalid SimObj index in method connect_simObj, srcObj=0, destObj=3\n"},
      {"bad max", [&] { LPManager::setMaxSimObj(0); }, EXIT_CODE_FAILURE,
       "Invaild maxSimObj=0 detected !!!\n"},
  };
  for (const Case& c : cases) {
    StopResult r = runExpectingStop(c.fn);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
  }
}

TEST_F(LPManagerTest, AddBeforeSizingIsKernelError) {
  Probe p(&log_, "p");
  StopResult r = runExpectingStop([&] { LPManager::add_simObj(&p); });
  EXPECT_EQ(r.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(r.output, "ERROR: LPManager::maxSimObj not initialized but method add_simObj() invoked\n");
}

TEST_F(LPManagerTest, NegativeTimes) {
  build(2);
  LPManager::setEndTime(100);
  StopResult create = runExpectingStop([&] { probes_[0]->send(-5, 1, 0); });
  EXPECT_EQ(create.code, EXIT_CODE_NEGATIVE_TIME);
  EXPECT_EQ(create.output, "Probe::createEvent -> Invalid timestamp: -5.00 for eventType: 80\n");

  SimEvent* ev = probes_[0]->send(5, 1, 0);
  ev->time = -1;  // a time that only a broken creator could leave
  StopResult loop = runExpectingStop([] { LPManager::run(); });
  EXPECT_EQ(loop.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(loop.output, "ERROR: SimObj::Invalid simultime\n");
}

// A handler that schedules into the past breaks the order every handler
// relies on: the run ends as a kernel error, also in the optimised build.
class PastScheduler : public SimObj {
 public:
  void handleEvent(SimEvent* ev) override {
    free_event(ev, static_cast<int>(ev->type));
    if (getSimTime() == 10) {
      SimEvent* back = createEvent("PastScheduler", SIGNAL_SIMOBJ_EVENT, 9, getId());
      back->key = 0;
      back->cancelled = 0;
      schedule(back);
    }
  }
};

TEST_F(LPManagerTest, EventScheduledIntoThePastIsKernelError) {
  LPManager::setMaxSimObj(1);
  PastScheduler object;
  LPManager::add_simObj(&object);
  LPManager::setEndTime(100);
  SimEvent* first = object.createEvent("PastScheduler", SIGNAL_SIMOBJ_EVENT, 10, 0);
  first->key = 0;
  first->cancelled = 0;
  object.schedule(first);
  StopResult r = runExpectingStop([] { LPManager::run(); });
  EXPECT_EQ(r.code, EXIT_CODE_KERNEL);
  EXPECT_EQ(r.output, "ERROR: SimObj::Event before the current time\n");
}

TEST_F(LPManagerTest, ManyObjectsInOneInstantDrainInIdOrder) {
  LPManager::setMaxSimObj(300);
  std::vector<std::unique_ptr<Probe>> many;
  std::vector<std::string> expected;
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < 300; ++i) names.push_back("o" + std::to_string(i));
  for (int i = 0; i < 300; ++i) {
    many.push_back(std::make_unique<Probe>(&log_, names[i].c_str()));
    LPManager::add_simObj(many.back().get());
  }
  LPManager::setEndTime(10);
  // Register in a scrambled order.
  for (int i = 0; i < 300; ++i) many[0]->send(1, (i * 7) % 300, 1);
  runCaptured();
  std::vector<std::string> eos;
  for (const std::string& l : log_.lines)
    if (l.find(" eos@") != std::string::npos) eos.push_back(l);
  ASSERT_EQ(eos.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(eos[i], names[i] + " eos@1");
}

// Handles `perInstant` events at each instant from time 1 on, each event
// scheduling the next, then moves the clock one second on; stops at 3.
class InstantRepeater : public SimObj {
 public:
  explicit InstantRepeater(int64_t perInstant) : per_instant_(perInstant) {}
  void handleEvent(SimEvent* ev) override {
    free_event(ev, static_cast<int>(ev->type));
    ++handled_;
    int64_t next = getSimTime();
    if (++at_instant_ == per_instant_) {
      at_instant_ = 0;
      ++next;
    }
    if (next <= 3) Send(next);
  }
  void Send(int64_t t) {
    SimEvent* ev = createEvent("InstantRepeater", SIGNAL_SIMOBJ_EVENT, t, getId());
    ev->key = 0;
    ev->cancelled = 0;
    schedule(ev);
  }
  int64_t handled_ = 0;

 private:
  int64_t per_instant_;
  int64_t at_instant_ = 0;
};

// A clock that stands still while events go on (data whose times of zero
// length call each other forever) stops the run as a data error; as many
// events as the limit at each of several instants are a run like any other.
// The clock is looked at every third event here (a limit of 100): the stop
// comes at the look that proves the limit passed.
TEST_F(LPManagerTest, ClockStandingStillStopsTheRunPastTheInstantLimit) {
  struct Case {
    int64_t per_instant;
    bool stops;
    int64_t handled;
  };
  const Case cases[] = {
      {100, false, 300},  // the limit at each instant: the count starts again
      {150, true, 105},
      {1'000'000, true, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per_instant);
    LPManager::init();
    registerSimEventTypes();
    LPManager::setInstantEventLimit(100);
    LPManager::setMaxSimObj(1);
    InstantRepeater object(c.per_instant);
    LPManager::add_simObj(&object);
    LPManager::setEndTime(10);
    object.Send(1);
    StopResult r = runExpectingStop([] { LPManager::run(); });
    LPManager::setInstantEventLimit(LPManager::kInstantEventLimit);
    EXPECT_EQ(r.stopped, c.stops);
    EXPECT_EQ(object.handled_, c.handled);
    if (c.stops) {
      EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
      EXPECT_EQ(r.output,
                "The simulation stands still at 1970-01-01 00:00:01: over 102 events without "
                "the clock moving; of 35 looked at, 35 to SimObj 0. Look for times of zero "
                "length in the model (downs, usage counters, transport).\n");
    }
  }
}

// An object that registers itself again at every end of instant holds the
// clock without an event: the run stops past the limit as well.
class EndOfInstantRepeater : public SimObj {
 public:
  void handleEvent(SimEvent* ev) override {
    free_event(ev, static_cast<int>(ev->type));
    requestEndOfStep();
  }
  void endOfStep() override {
    ++calls_;
    setEndOfStepFlag(false);
    requestEndOfStep();
  }
  int64_t calls_ = 0;
};

TEST_F(LPManagerTest, EndOfInstantCallsWithoutEndStopTheRun) {
  LPManager::init();
  registerSimEventTypes();
  LPManager::setInstantEventLimit(100);
  LPManager::setMaxSimObj(1);
  EndOfInstantRepeater object;
  LPManager::add_simObj(&object);
  LPManager::setEndTime(10);
  SimEvent* ev = object.createEvent("EndOfInstantRepeater", SIGNAL_SIMOBJ_EVENT, 1, object.getId());
  ev->key = 0;
  ev->cancelled = 0;
  object.schedule(ev);
  StopResult r = runExpectingStop([] { LPManager::run(); });
  LPManager::setInstantEventLimit(LPManager::kInstantEventLimit);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(object.calls_, 100);
  EXPECT_EQ(r.output,
            "The simulation stands still at 1970-01-01 00:00:01: over 100 end-of-instant calls "
            "without the clock moving, the last to SimObj 0.\n");
}

}  // namespace lpmanager_test
