#include "stats/StatRecord.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Clock.h"

namespace {
// Set once by the entry routine on the simulation thread; atomic only so that
// a record stamped on another thread (a test's producer) reads it safely.
std::atomic<int64_t> g_programStartTime{0};

// The kept texts and chamber sets. They only grow and are never destroyed:
// a record may still be read on the statistics thread while the process
// ends, and a model has few distinct ones.
struct KeptTexts {
  std::mutex mutex;
  std::deque<std::string> texts;
  std::unordered_map<std::string_view, const std::string*> index;
};
KeptTexts& Texts() {
  static KeptTexts* kept = new KeptTexts();
  return *kept;
}

template <class Entry>
struct KeptChamberSets {
  std::mutex mutex;
  std::map<StatChamberSlots::Slots, Entry> sets;
};
}  // namespace

const StatRecord StatRecord::kDefaults;

void StatRecord::SetProgramStartTime(int64_t epochSeconds) {
  g_programStartTime.store(epochSeconds, std::memory_order_relaxed);
}

int64_t StatRecord::GetProgramStartTime() { return g_programStartTime.load(std::memory_order_relaxed); }

void StatRecord::StampSystemTime() {
  system_time_ = platform::wallClockSeconds() - g_programStartTime.load(std::memory_order_relaxed);
}

void StatChamberSlots::Set(size_t slot, int32_t id) {
  Slots slots = set_->slots;
  slots[slot] = id;
  Assign(slots);
}

void StatChamberSlots::Assign(const Slots& slots) {
  if (slots == kNone.slots) {
    set_ = &kNone;
    return;
  }
  static auto* kept = new KeptChamberSets<Entry>();
  std::lock_guard<std::mutex> lock(kept->mutex);
  auto [it, added] = kept->sets.try_emplace(slots);
  if (added) {
    it->second.slots = slots;
    for (int32_t id : slots) {
      if (id != -1) it->second.packed.Add(id);
    }
  }
  set_ = &it->second;
}

StatRecordText& StatRecordText::operator=(std::string_view text) {
  if (text.empty()) {
    text_ = &kEmpty;
    return *this;
  }
  KeptTexts& kept = Texts();
  std::lock_guard<std::mutex> lock(kept.mutex);
  auto found = kept.index.find(text);
  if (found == kept.index.end()) {
    const std::string& copy = kept.texts.emplace_back(text);
    found = kept.index.emplace(std::string_view(copy), &copy).first;
  }
  text_ = found->second;
  return *this;
}
