#include "kernel/PriorityQ.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kernel/RunStop.h"

namespace {
constexpr size_t kCacheLine = 64;
static_assert(PriorityQ::kArity * sizeof(uint64_t) == kCacheLine);

// The keys' block starts on a cache line and slot 0 sits this far into it,
// so that slot 2, the first child of the root, starts the next line, and
// with it every group of children starts a line.
constexpr size_t kKeysOffset = kCacheLine - 2 * sizeof(uint64_t);

void* zeroed(size_t bytes) {
  bytes = (bytes + kCacheLine - 1) / kCacheLine * kCacheLine;
  void* p = std::aligned_alloc(kCacheLine, bytes);
  if (!p) kernelError("Out of memory");
  std::memset(p, 0, bytes);
  return p;
}

uint64_t* newKeys(int32_t n) {
  auto* block = static_cast<char*>(zeroed(kKeysOffset + static_cast<size_t>(n) * sizeof(uint64_t)));
  return reinterpret_cast<uint64_t*>(block + kKeysOffset);
}
void freeKeys(uint64_t* keys) { std::free(reinterpret_cast<char*>(keys) - kKeysOffset); }
SimEvent** newEvents(int32_t n) {
  return static_cast<SimEvent**>(zeroed(static_cast<size_t>(n) * sizeof(SimEvent*)));
}
}  // namespace

uint64_t* PriorityQ::keys_ = newKeys(2);
SimEvent** PriorityQ::evs_ = newEvents(2);
int32_t PriorityQ::capacity_ = 2;
int32_t PriorityQ::count_ = 0;
int32_t PriorityQ::unpacked_ = 0;
std::vector<PriorityQ::Entry>* PriorityQ::mid_ = new std::vector<PriorityQ::Entry>();
std::vector<PriorityQ::Entry>* PriorityQ::far_ = new std::vector<PriorityQ::Entry>();
int64_t PriorityQ::horizon_ = INT64_MIN;
int64_t PriorityQ::midHorizon_ = INT64_MIN;
int64_t PriorityQ::base_ = 0;
int64_t PriorityQ::floor_ = 0;
PriorityQ::NowEntry PriorityQ::now_[PriorityQ::kNowCapacity];
int32_t PriorityQ::nowCount_ = 0;
int64_t PriorityQ::nowTime_ = 0;

namespace {
// Without a limit given: ids below 4,095, offsets below 2^32 seconds.
constexpr int kDefaultIdBits = 12;
// Keeps at least 16 bits (18 hours) for the time offset.
constexpr int kMaxIdBits = 20;
constexpr int rankBitsFor(int idBits) { return 8 + 2 * idBits; }
}  // namespace

int PriorityQ::idBits_ = kDefaultIdBits;
int PriorityQ::rankBits_ = rankBitsFor(kDefaultIdBits);

namespace {
// Events further ahead than this wait outside the heap.
constexpr int64_t kNearWindow = 4 * 3600;
constexpr int64_t kMidWindow = 48 * 3600;

int64_t after(int64_t t, int64_t span) { return t > INT64_MAX - span ? INT64_MAX : t + span; }

int64_t earliestOf(const std::vector<PriorityQ::Entry>& list) {
  int64_t earliest = INT64_MAX;
  for (const PriorityQ::Entry& e : list) earliest = std::min(earliest, e.time);
  return earliest;
}

// Hands each entry before limit to take, in list order, and keeps the rest.
// A limit that saturated at the largest time takes everything, so that an
// event scheduled at that time still reaches the heap.
template <class Take>
void takeBefore(std::vector<PriorityQ::Entry>& list, int64_t limit, Take&& take) {
  size_t kept = 0;
  for (const PriorityQ::Entry& e : list) {
    if (e.time < limit || limit == INT64_MAX) {
      take(e);
    } else {
      list[kept++] = e;
    }
  }
  list.resize(kept);
}
}  // namespace

void PriorityQ::init() {
  freeKeys(keys_);
  std::free(evs_);
  keys_ = newKeys(2);
  evs_ = newEvents(2);
  capacity_ = 2;
  count_ = 0;
  unpacked_ = 0;
  mid_->clear();
  far_->clear();
  horizon_ = INT64_MIN;
  midHorizon_ = INT64_MIN;
  base_ = 0;
  floor_ = 0;
  nowCount_ = 0;
  nowTime_ = 0;
  idBits_ = kDefaultIdBits;
  rankBits_ = rankBitsFor(kDefaultIdBits);
}

void PriorityQ::setIdLimit(int64_t limit) {
  const int bits = static_cast<int>(std::bit_width(static_cast<uint64_t>(std::max<int64_t>(limit, 1))));
  idBits_ = std::min(bits, kMaxIdBits);
  rankBits_ = rankBitsFor(idBits_);
  for (std::vector<Entry>* list : {mid_, far_}) {
    for (Entry& e : *list) e.rank = rankOf(e.ev);
  }
  for (int32_t i = 0; i < nowCount_; ++i) now_[i].rank = rankOf(now_[i].ev);
  // The new keys order as the old ones did, records read where either is
  // unpacked, so the heap's arrangement stands.
  unpacked_ = 0;
  for (int32_t i = 1; i <= count_; ++i) {
    keys_[i] = keyOf(Entry{evs_[i]->time, rankOf(evs_[i]), evs_[i]});
    if (keys_[i] == kUnpacked) ++unpacked_;
  }
}

// Walks from the earliest end past the events the new one comes after (and
// those it ties with both ways, so that those leave in the order they came).
void PriorityQ::addNow(const Entry& e) {
  int32_t j = nowCount_;
  while (j > 0) {
    const NowEntry& n = now_[j - 1];
    const bool later = (e.rank == kUnpacked || n.rank == kUnpacked)
                           ? SimEvent::isLaterByPayloadOrHeader(e.ev, n.ev)
                       : e.rank != n.rank ? e.rank > n.rank
                                          : SimEvent::isLaterByPayload(e.ev, n.ev);
    if (!later) break;
    now_[j] = n;
    --j;
  }
  now_[j] = NowEntry{e.rank, e.ev};
  ++nowCount_;
}

void PriorityQ::addFar(const Entry& e) {
  (e.time < midHorizon_ ? mid_ : far_)->push_back(e);
  if (count_ == 0) bringNear();
}

void PriorityQ::bringNear() {
  if (mid_->empty()) {
    midHorizon_ = after(earliestOf(*far_), kMidWindow);
    takeBefore(*far_, midHorizon_, [](const Entry& e) { mid_->push_back(e); });
  }
  horizon_ = std::min(after(earliestOf(*mid_), kNearWindow), midHorizon_);
  takeBefore(*mid_, horizon_, [](const Entry& e) { push(e); });
}

void PriorityQ::grow() {
  uint64_t* keys = newKeys(capacity_ * 2);
  SimEvent** evs = newEvents(capacity_ * 2);
  std::memcpy(keys, keys_, static_cast<size_t>(capacity_) * sizeof(uint64_t));
  std::memcpy(static_cast<void*>(evs), evs_, static_cast<size_t>(capacity_) * sizeof(SimEvent*));
  freeKeys(keys_);
  std::free(evs_);
  keys_ = keys;
  evs_ = evs;
  capacity_ *= 2;
}

namespace {
// key, at = otherKey, otherAt when otherKey < key, by conditional moves: the
// compiler turns the plain form into a jump, and which way it goes is a
// coin toss for the branch predictor.
inline void takeIfLess(uint64_t& key, uint32_t& at, uint64_t otherKey, uint32_t otherAt) {
#if defined(__x86_64__)
  asm("cmpq %[otherKey], %[key]\n\t"
      "cmova %[otherKey], %[key]\n\t"
      "cmoval %[otherAt], %[at]"
      : [key] "+r"(key), [at] "+r"(at)
      : [otherKey] "r"(otherKey), [otherAt] "r"(otherAt)
      : "cc");
#else
  const uint64_t take = uint64_t{0} - static_cast<uint64_t>(otherKey < key);
  key ^= (key ^ otherKey) & take;
  at ^= (at ^ otherAt) & static_cast<uint32_t>(take);
#endif
}

// Whether the event in slot i must come after the one in slot j: by the
// keys while every key in the heap is packed, equal keys by the records'
// payloads (their times and header keys are equal too).
struct ByKeys {
  const uint64_t* keys;
  SimEvent* const* evs;
  bool operator()(int32_t i, int32_t j) const {
    if (keys[i] == keys[j]) [[unlikely]]
      return SimEvent::isLaterByPayload(evs[i], evs[j]);
    return keys[i] > keys[j];
  }
};
// The same from the records alone, while some key is not packed.
struct ByRecords {
  SimEvent* const* evs;
  bool operator()(int32_t i, int32_t j) const { return SimEvent::isLater(evs[i], evs[j]); }
};
}  // namespace

// The earliest of the children first .. min(first + kArity - 1, n): a full
// group as a tournament, pairs first, the last, partial group in order.
// The fast sift's selection without jumps follows the same tournament.
template <class Later>
int32_t PriorityQ::earliestChild(int32_t first, int32_t n, Later later) {
  if (first + kArity - 1 <= n) {
    int32_t w[kArity];
    for (int32_t i = 0; i < kArity; ++i) w[i] = first + i;
    for (int32_t step = 1; step < kArity; step *= 2) {
      for (int32_t i = 0; i + step < kArity; i += 2 * step) {
        if (later(w[i], w[i + step])) w[i] = w[i + step];
      }
    }
    return w[0];
  }
  int32_t c = first;
  for (int32_t i = first + 1; i <= n; ++i) {
    if (later(c, i)) c = i;
  }
  return c;
}

// Both sifts move a hole instead of swapping: the event being placed waits
// in the free slot beyond the last event and is compared from there, so
// the resulting arrangement is the one a chain of swaps would give.
template <class Later>
void PriorityQ::siftUpWith(int32_t u, Later later) {
  const int32_t m = count_ + 1;
  keys_[m] = keys_[u];
  evs_[m] = evs_[u];
  while (u > 1) {
    const int32_t p = (u - 2) / kArity + 1;
    if (later(m, p)) break;
    keys_[u] = keys_[p];
    evs_[u] = evs_[p];
    u = p;
  }
  keys_[u] = keys_[m];
  evs_[u] = evs_[m];
  evs_[m] = nullptr;
}

template <class Later>
void PriorityQ::siftDownWith(int32_t n, Later later) {
  const int32_t m = n + 1;
  int32_t k = 1;
  for (;;) {
    const int32_t first = kArity * (k - 1) + 2;
    if (first > n) break;
    const int32_t c = earliestChild(first, n, later);
    if (!later(m, c)) break;
    keys_[k] = keys_[c];
    evs_[k] = evs_[c];
    k = c;
  }
  keys_[k] = keys_[m];
  evs_[k] = evs_[m];
}

// siftDownWith(n, ByKeys) with the full groups of eight decided without a
// jump on each comparison (which one wins is a coin toss for the branch
// predictor); the same tournament as earliestChild's.
void PriorityQ::siftDownByKeys(int32_t n) {
  const ByKeys byKeys{keys_, evs_};
  uint64_t* const keys = keys_;
  const int32_t m = n + 1;
  const uint64_t movingKey = keys[m];
  int32_t k = 1;
  for (;;) {
    const int32_t first = kArity * (k - 1) + 2;
    if (first > n) break;
    int32_t c;
    uint64_t childKey;
    if (first + kArity - 1 <= n) {
      const uint64_t* g = keys + first;
      // The later of a pair gives way to the earlier one; equal keys ask
      // the records.
      auto duel = [&](uint64_t& key, uint32_t& at, uint64_t otherKey, uint32_t otherAt) {
        if (key == otherKey) [[unlikely]] {
          if (byKeys(first + static_cast<int32_t>(at), first + static_cast<int32_t>(otherAt))) {
            at = otherAt;
          }
          return;
        }
        takeIfLess(key, at, otherKey, otherAt);
      };
      uint64_t k0 = g[0], k2 = g[2], k4 = g[4], k6 = g[6];
      uint32_t a0 = 0, a2 = 2, a4 = 4, a6 = 6;
      duel(k0, a0, g[1], 1);
      duel(k2, a2, g[3], 3);
      duel(k4, a4, g[5], 5);
      duel(k6, a6, g[7], 7);
      duel(k0, a0, k2, a2);
      duel(k4, a4, k6, a6);
      duel(k0, a0, k4, a4);
      c = first + static_cast<int32_t>(a0);
      childKey = k0;
    } else {
      c = earliestChild(first, n, byKeys);
      childKey = keys[c];
    }
    if (movingKey == childKey ? !byKeys(m, c) : movingKey < childKey) break;
    keys[k] = childKey;
    evs_[k] = evs_[c];
    k = c;
  }
  keys[k] = movingKey;
  evs_[k] = evs_[m];
}

void PriorityQ::siftUp(int32_t u) {
  if (u < 1) kernelError("PriorityQ::siftUp(int l, int u) : u < 1\n");
  if (unpacked_ == 0) {
    siftUpWith(u, ByKeys{keys_, evs_});
  } else {
    siftUpWith(u, ByRecords{evs_});
  }
}

// The event to place waits in slot n + 1, just beyond the shrunk heap.
void PriorityQ::siftDown(int32_t n) {
  if (n < 1) return;
  if (unpacked_ == 0) {
    siftDownByKeys(n);
  } else {
    siftDownWith(n, ByRecords{evs_});
  }
}
