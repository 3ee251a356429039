#pragma once
// Asks the cache for the lines of an object the statistics thread will read
// soon. The records come one after another, and each of them looks its lot
// up in several collectors' tables, each lookup a likely miss: asked for
// while the record before it is handled, the lines arrive together instead
// of one after the other. A hint only: nothing is read, so a null or stale
// address does no harm.
#include <cstddef>
#include <cstdint>

constexpr size_t PREFETCH_LINE = 64;

inline void PrefetchLines(const void* object, size_t bytes) {
  if (object == nullptr) return;
  const char* from = static_cast<const char*>(object);
  const auto first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t{PREFETCH_LINE - 1};
  const auto last = reinterpret_cast<uintptr_t>(from) + (bytes == 0 ? 0 : bytes - 1);
  for (uintptr_t line = first; line <= last; line += PREFETCH_LINE)
    __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

// The whole object, up to maxLines lines from its start.
template <typename T>
inline void PrefetchObject(const T* object, size_t maxLines = 8) {
  const size_t bytes = sizeof(T) < maxLines * PREFETCH_LINE ? sizeof(T) : maxLines * PREFETCH_LINE;
  PrefetchLines(object, bytes);
}
