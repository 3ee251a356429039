#pragma once
// Shared helpers of the kernel tests: a fresh kernel per test and a way to
// observe a stop (its exit code and what it printed).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "kernel/SimEventType.h"

struct StopResult {
  bool stopped = false;
  int code = -1;
  std::string output;
};

inline StopResult runExpectingStop(const std::function<void()>& fn) {
  StopResult r;
  testing::internal::CaptureStdout();
  try {
    fn();
  } catch (const RunStop& stop) {
    r.stopped = true;
    r.code = stop.code();
  }
  r.output = testing::internal::GetCapturedStdout();
  return r;
}

class KernelTest : public testing::Test {
 protected:
  void SetUp() override {
    LPManager::init();
    registerSimEventTypes();
  }
  void TearDown() override { LPManager::init(); }
};
