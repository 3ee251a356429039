/*
 * Holds a text either in its own malloc'ed copy or, when empty, in one shared static buffer. The
 * pointer is therefore never null, and comparing it with the shared buffer tells whether there is
 * memory to free.
 */
#include "kernel/ATString.h"

#include <cstdlib>
#include <cstring>

#include "kernel/Console.h"
#include "kernel/RunStop.h"

namespace {
char g_emptyBuffer[1] = {'\0'};
}

ATString::ATString() : length_(1), chars_(g_emptyBuffer) {}

ATString::ATString(const char* text) : length_(1), chars_(g_emptyBuffer) { assign(text); }

ATString::ATString(const ATString& other) : length_(1), chars_(g_emptyBuffer) {
  assign(other.chars_);
}

ATString& ATString::operator=(const ATString& other) {
  // Without this test, self-assignment would free the text before copying it.
  if (this != &other) {
    release();
    assign(other.chars_);
  }
  return *this;
}

ATString::~ATString() { release(); }

// Expects the object to be in the empty state, since the old pointer is overwritten without being
// freed. Null and "" leave that state as it is.
void ATString::assign(const char* text) {
  if (!text || !*text) return;
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) kernelError("Out of memory");
  std::memcpy(copy, text, n + 1);
  chars_ = copy;
  length_ = static_cast<int>(n + 1);
}

void ATString::release() {
  if (chars_ != g_emptyBuffer) std::free(chars_);
  chars_ = g_emptyBuffer;
  length_ = 1;
}

char ATString::operator[](int i) const {
  // The terminator is a valid index: "abc" has length 4, so 0 to 3 pass.
  if (i < 0 || i >= length_) {
    consoleWrite("ERROR : ATString::operator[] Array index out of range\n");
    stopRun(EXIT_CODE_KERNEL);
  }
  return chars_[i];
}

bool ATString::operator==(const ATString& other) const {
  if (length_ != other.length_) return false;
  return std::memcmp(chars_, other.chars_, static_cast<size_t>(length_)) == 0;
}

// Runs from the last character to the first, wrapping modulo 2^32. "a" gives 97 + 532415 = 532512,
// and an empty string gives 0. The unsigned char casts keep bytes above 127 from turning negative.
uint32_t ATString::hash() const {
  const int n = length_ - 1;
  if (n <= 0) return 0;
  uint32_t h = static_cast<uint32_t>(static_cast<unsigned char>(chars_[n - 1])) + 532415u;
  for (int i = n - 2; i >= 0; --i)
    h = h * 1664525u + static_cast<unsigned char>(chars_[i]) + 1013904223u;
  return h;
}
