#pragma once
// Helpers of every statistics collector: time differences, the texts that go
// into the statistics files, composed keys, and the reductions of sample
// lists. They keep no state and run on whichever thread calls them.
//
// Times are signed seconds since 1970-01-01 00:00:00 UTC; 0 means "not set".
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// a - b (possibly negative), or 0 when either time is unset. An unset time
// prints one line "Trace Management: Invalid Time:<a as a date> <b>", so a
// duration against an unset time is never a huge number and the console
// shows which pair was bad.
// Nearly every lot event takes a difference or two: the subtraction is
// written into the caller, and only a pair with an unset time calls
// UnsetTimeDiff, which prints the line and gives 0.
int64_t UnsetTimeDiff(int64_t a, int64_t b);
// Inlined everywhere: out of line, the call cost more than the subtraction.
[[gnu::always_inline]] inline int64_t TimeDiff(int64_t a, int64_t b) {
  if (a != 0 && b != 0) [[likely]]
    return a - b;
  return UnsetTimeDiff(a, b);
}

// "dd/mm/yyyy hh:mm:ss" in UTC, no time zone or daylight saving; 0 gives
// "01/01/1970 00:00:00".
std::string TimeToString(int64_t time);
// The same text appended to out, which keeps its capacity from row to row.
void AppendTimeText(std::string& out, int64_t time);
// The same text written at out when it has its usual TIME_TEXT_SIZE
// characters (a four-digit year); returns the end of the text. Null, out
// untouched, for any other time: AppendTimeText writes those.
constexpr size_t TIME_TEXT_SIZE = 19;
char* WriteTimeText(char* out, int64_t time);

// "00" to "99", two characters each: clocks and numbers are written a pair
// of digits at a time.
extern const std::array<char, 200> DIGIT_PAIRS;
// The two digits of value (below 100) at out.
[[gnu::always_inline]] inline void WriteDigitPair(char* out, uint64_t value) {
  std::memcpy(out, &DIGIT_PAIRS[2 * value], 2);
}
// The characters of a date ("dd/mm/yyyy") at the start of a time's text.
constexpr size_t DATE_TEXT_SIZE = 10;

// WriteTimeText for a writer of several times at once (the cells of a row):
// the date of the last day written is kept, so a time on that day costs its
// clock alone. The same text as WriteTimeText, and null where it gives null.
//
// A held time's text goes out in three stores: the date's first eight
// characters, its last three with the space after them (overlapping the
// first by one), and the clock "hh:mm:ss" built in a register. A writer
// that prints the same time twice keeps the clock and stores it again,
// instead of reading back the text it wrote: a wide load of bytes just
// stored in pieces waits until the stores have landed.
class DayTimeText {
 public:
  char* Write(char* out, int64_t time) {
    if (!Holds(time) && !Keep(time)) return nullptr;
    WriteHeld(out, time);
    return out + TIME_TEXT_SIZE;
  }
  // Keeps the time's day, so that the day holds it; false, nothing kept,
  // for a time that only the general formatting writes.
  bool Keep(int64_t time);
  // The time falls on the day kept.
  [[gnu::always_inline]] bool Holds(int64_t time) const {
    // Unsigned, so that a time before the day wraps to a large number.
    return static_cast<uint64_t>(time) - static_cast<uint64_t>(day_start_) < day_span_;
  }
  // The clock "hh:mm:ss" of a time the day holds, as its eight characters
  // read from memory in one word; never 0.
  [[gnu::always_inline]] uint64_t Clock(int64_t time) const {
    const auto s = static_cast<uint32_t>(time - day_start_);
    const uint32_t minutes = s / 60;
    return DigitPairWord(minutes / 60) | uint64_t{':'} << 16 |
           DigitPairWord(minutes % 60) << 24 | uint64_t{':'} << 40 |
           DigitPairWord(s % 60) << 48;
  }
  // The TIME_TEXT_SIZE characters of a time the day holds, from its Clock.
  [[gnu::always_inline]] void WriteClock(char* out, uint64_t clock) const {
    std::memcpy(out, &date_head_, sizeof date_head_);
    std::memcpy(out + DATE_TEXT_SIZE - 3, &date_tail_, sizeof date_tail_);
    std::memcpy(out + DATE_TEXT_SIZE + 1, &clock, sizeof clock);
  }
  // The TIME_TEXT_SIZE characters of a time the day holds.
  [[gnu::always_inline]] void WriteHeld(char* out, int64_t time) const {
    WriteClock(out, Clock(time));
  }

 private:
  static_assert(std::endian::native == std::endian::little,
                "a clock's characters are built as a little-endian word");
  // The two digits of value (below 100) as they read from memory.
  [[gnu::always_inline]] static uint64_t DigitPairWord(uint32_t value) {
    uint16_t pair;
    std::memcpy(&pair, &DIGIT_PAIRS[2 * value], sizeof pair);
    return pair;
  }

  int64_t day_start_ = 0;
  uint64_t day_span_ = 0;  // no day kept yet: every time is a new day
  uint64_t date_head_ = 0;  // the date's characters 0 to 7
  uint32_t date_tail_ = 0;  // its characters 7 to 9 and the space after them
};

// The text of one time kept beside the time it was made for, for a writer
// that prints the same time in many rows (a lot's start and due dates in
// each of its lot event rows): such a row copies the text instead of
// formatting it. Empty until a time of the usual TIME_TEXT_SIZE characters
// is kept. Packed (27 bytes), so that two of them share a cache line with
// a few other fields of their owner.
struct __attribute__((packed)) KeptTimeText {
  int64_t time = 0;
  char text[TIME_TEXT_SIZE] = {};  // text[0] is 0 while nothing is kept
  bool Holds(int64_t t) const { return time == t && text[0] != '\0'; }
};

// The decimal text of value at out, as std::to_chars writes it; returns its
// end. At most INT_TEXT_SIZE characters. Counts below 10,000 (most numbers
// in a row) are written by pairs of digits without a call.
constexpr size_t INT_TEXT_SIZE = 20;  // the sign and 19 digits of any int64_t
char* WriteLongIntText(char* out, int64_t value);
[[gnu::always_inline]] inline char* WriteIntText(char* out, int64_t value) {
  const auto v = static_cast<uint64_t>(value);
  if (v < 10) {
    *out = static_cast<char>('0' + v);
    return out + 1;
  }
  if (v < 100) {
    WriteDigitPair(out, v);
    return out + 2;
  }
  if (v < 1000) {
    *out = static_cast<char>('0' + v / 100);
    WriteDigitPair(out + 1, v % 100);
    return out + 3;
  }
  if (v < 10000) {
    WriteDigitPair(out, v / 100);
    WriteDigitPair(out + 2, v % 100);
    return out + 4;
  }
  return WriteLongIntText(out, value);
}

std::string IntToString(int32_t value);
std::string Int64ToString(int64_t value);
// Fixed point with exactly two decimals ("2.00", "-0.50"), no exponent, no
// grouping, independent of the locale.
std::string DoubleToString(double value);
// The same text appended to out.
void AppendDoubleText(std::string& out, double value);
// The same text written at out for a finite value of ordinary magnitude;
// returns its end. Null, out untouched, where AppendDoubleText must format
// the value the general way (NaN, infinities, |value| of 2^46 and more, and
// exact ties between two hundredths).
constexpr size_t DOUBLE_TEXT_SIZE = 24;
char* WriteDoubleText(char* out, double value);
// Seconds as minutes, with DoubleToString's two decimals.
std::string MinutesText(double seconds);

// The pieces between '@' separators: "3@12" gives 3 and 12, "@5" an empty
// piece and 5, "3@" only 3, "" nothing. Keys are built as id '@' id.
std::vector<std::string> SplitString(const std::string& text);

// Reductions of sample lists, scanned once in list order; the list is left
// as it is. An empty list gives 0. Sums of 32-bit samples are held in 64 bits,
// so a long list of large samples cannot wrap around.
int64_t CalcSumInt(const std::vector<int32_t>& samples);
int64_t CalcSumInt64(const std::vector<int64_t>& samples);
double CalcSumDouble(const std::vector<double>& samples);

// The count divides as a double: the mean of 1 and 2 is 1.5.
double CalcMeanInt(const std::vector<int32_t>& samples);
double CalcMeanInt64(const std::vector<int64_t>& samples);
double CalcMeanDouble(const std::vector<double>& samples);

// Sample standard deviation (divided by n - 1); 0.0 for fewer than two
// samples. The mean comes from the list's sum as above.
double CalcStdDevInt(const std::vector<int32_t>& samples);
double CalcStdDevInt64(const std::vector<int64_t>& samples);
double CalcStdDevDouble(const std::vector<double>& samples);

// The first sample is kept until a strictly greater (smaller) one comes, so a
// NaN sample never replaces a number.
int32_t CalcMaxInt(const std::vector<int32_t>& samples);
int64_t CalcMaxInt64(const std::vector<int64_t>& samples);
double CalcMaxDouble(const std::vector<double>& samples);
double CalcMinDouble(const std::vector<double>& samples);
