/*
 * Formats printf-style text into strings and writes them to standard output under one lock.
 * Formatting is done before the lock is taken, so it is held only for the write and the flush.
 */
#include "kernel/Console.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex& consoleMutex() {
  // Created on first use, so printing works even during static initialisation.
  static std::mutex m;
  return m;
}
}  // namespace

std::string formatTextV(const char* fmt, va_list args) {
  char small[512];
  va_list copy;
  // Formatting uses up a va_list; the copy keeps args fresh for the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // Up to 511 characters fit beside the terminator; from 512 on, the text is formatted again at
  // its exact size.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string formatText(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = formatTextV(fmt, args);
  va_end(args);
  return s;
}

void consoleWrite(const std::string& text) {
  std::lock_guard<std::mutex> lock(consoleMutex());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void consolePrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = formatTextV(fmt, args);
  va_end(args);
  consoleWrite(s);
}
