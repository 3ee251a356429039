#include "kernel/LostOutput.h"

#include <atomic>

#include "kernel/Console.h"

namespace {
std::atomic<bool> g_lost{false};
}  // namespace

void reportLostOutput(const char* prefix, const std::string& path) {
  markLostOutput();
  consolePrintf("%sCannot write file: %s\n", prefix, path.c_str());
}

void markLostOutput() { g_lost.store(true, std::memory_order_relaxed); }

bool outputWasLost() { return g_lost.load(std::memory_order_relaxed); }

void clearLostOutput() { g_lost.store(false, std::memory_order_relaxed); }
