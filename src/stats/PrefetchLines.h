#pragma once
// Asks the cache for the lines of an object the statistics thread will read
// soon. The records come one after another, and each of them looks its lot
// up in several collectors' tables, each lookup a likely miss: asked for
// while the records before it are handled, the lines arrive together instead
// of one after the other. A hint only: nothing is read, so a stale address
// does no harm.
#include <cstddef>
#include <cstdint>

constexpr size_t PREFETCH_LINE = 64;

// One line. On x86 an instruction the compiler must keep: it treats its own
// prefetch as free of effects and drops a run of them as dead code.
inline void PrefetchLine(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address, 1);
#endif
}

// Every line that the bytes from object on touch, the last one included
// when the object does not start on a line; nothing for null. Each address
// asked for lies inside the bytes.
inline void PrefetchLines(const void* object, size_t bytes) {
  if (object == nullptr || bytes == 0) return;
  const auto from = reinterpret_cast<uintptr_t>(object);
  const uintptr_t last = from + bytes - 1;
  PrefetchLine(object);
  for (uintptr_t line = (from & ~uintptr_t{PREFETCH_LINE - 1}) + PREFETCH_LINE; line <= last;
       line += PREFETCH_LINE)
    PrefetchLine(reinterpret_cast<const void*>(line));
}

// The lines of the bytes from a line's start on: they lie at fixed
// offsets, so a byte count known when compiling (the usual case) is one
// instruction per line, with no loop or line arithmetic left. The hints run
// for every record the statistics thread drains, a dozen lines each.
inline void PrefetchLinesFromLine(const void* lineStart, size_t bytes) {
  const char* const from = static_cast<const char*>(lineStart);
#pragma GCC unroll 16
  for (size_t offset = 0; offset < bytes; offset += PREFETCH_LINE) PrefetchLine(from + offset);
}

// The same for an object of a type that starts on a line; nothing for null.
template <typename T>
  requires(alignof(T) >= PREFETCH_LINE)
inline void PrefetchLines(const T* object, size_t bytes) {
  if (object != nullptr) PrefetchLinesFromLine(object, bytes);
}

// The whole object, up to maxLines lines from its start.
template <typename T>
inline void PrefetchObject(const T* object, size_t maxLines = 8) {
  const size_t bytes = sizeof(T) < maxLines * PREFETCH_LINE ? sizeof(T) : maxLines * PREFETCH_LINE;
  PrefetchLines(object, bytes);
}
