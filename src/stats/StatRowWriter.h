#pragma once
// Builds one row of a StatOutputFile in a small buffer of its own and hands
// it to the file in one piece, so that a row of thirty-odd cells costs one
// copy into the file's buffer instead of an append or more per cell, and
// numbers and times are formatted straight into place.
//
// The buffer is the writer's own array, not the room past the end of the
// file's buffer: every cell's bytes stored through a pointer into the
// file's block might, for the compiler, land on the writer's own fields,
// which it then reads back from memory after each cell. The copy at the
// end costs less than those reloads. A row built from start to end in one
// function can avoid both with StatRowCursor.
//
//   StatRowWriter row(file);          // the file's output is on, no row open
//   row.Int(id); row.Text(name); row.TimeIfSet(arrival); row.Fixed2(minutes);
//   row.Name(pooledName); row.End();
//
// The bytes are those AddCell and EndRow would give with the same texts. A
// row longer than the buffer goes to the file in pieces, which the file
// joins back together. A writer writes one row; End must close it.
//
// The usual cell (a short name, a time of a day already written, a small
// number) is written inline where the row is built, a few instructions
// each: a row of the largest files has thirty-odd cells and there are
// hundreds of thousands of rows. Anything else takes a call.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stats/StatOutputFile.h"
#include "stats/StatTextPool.h"
#include "stats/StatUtil.h"

#define ZELMORIA_ROW_INLINE [[gnu::always_inline]] inline

class StatRowWriter {
 public:
  explicit StatRowWriter(StatOutputFile& file) : file_(file) {}
  // A writer whose day carries over from the rows before it: the writer of
  // a file whose rows print the current time takes a new day seldom, where
  // a writer of its own would take one in every row. End hands the day back.
  StatRowWriter(StatOutputFile& file, DayTimeText& days)
      : file_(file), kept_days_(&days), days_(days) {}
  StatRowWriter(const StatRowWriter&) = delete;
  StatRowWriter& operator=(const StatRowWriter&) = delete;

  ZELMORIA_ROW_INLINE void Text(std::string_view text) {
    if (!Fits(text.size())) [[unlikely]] {
      LongText(text);
      return;
    }
    // An empty view may carry no address at all.
    if (!text.empty()) std::memcpy(At(), text.data(), text.size());
    Close(text.size());
  }
  // A text kept in a std::string, the usual case of a name: a short one is
  // moved in one copy of a fixed size. The string's own buffer holds at
  // least 16 characters (its capacity and the terminator), so the bytes
  // past the text are readable, and land where the separator and the next
  // cell overwrite them.
  // (A template, so that literals and {} keep to the view.)
  template <class String>
    requires std::same_as<String, std::string>
  ZELMORIA_ROW_INLINE void Text(const String& text) {
    if (text.size() <= SHORT_TEXT && text.capacity() + 1 >= SHORT_TEXT && Fits(SHORT_TEXT))
        [[likely]] {
      std::memcpy(At(), text.data(), SHORT_TEXT);
      Close(text.size());
      return;
    }
    OtherText(text);
  }
  // A pooled name as it reads, "NULL" included; from its short copy, which
  // lies on the line that holds its length.
  ZELMORIA_ROW_INLINE void Name(const StatText& name) {
    const PooledText& pooled = name.Pooled();
    if (pooled.is_short && Fits(PooledText::SHORT_SIZE)) [[likely]] {
      std::memcpy(At(), pooled.bytes, PooledText::SHORT_SIZE);
      Close(pooled.size);
      return;
    }
    OtherText(*pooled.text);
  }
  // The same, with a name that reads "NULL" (never filled in) left blank.
  ZELMORIA_ROW_INLINE void NameOrBlank(const StatText& name) {
    const PooledText& pooled = name.Pooled();
    if (pooled.is_short && Fits(PooledText::SHORT_SIZE)) [[likely]] {
      std::memcpy(At(), pooled.bytes, PooledText::SHORT_SIZE);
      Close(pooled.blank_size);
      return;
    }
    OtherText(pooled.is_null ? std::string_view() : std::string_view(*pooled.text));
  }
  ZELMORIA_ROW_INLINE void Int(int64_t value) {
    if (Fits(INT_TEXT_SIZE)) [[likely]] {
      char* at = At();
      Close(static_cast<size_t>(WriteIntText(at, value) - at));
      return;
    }
    SpilledInt(value);
  }
  // TimeToString's text, 0 included. The times of a row often repeat the
  // one before them (an arrival that is the load start as well): such a
  // time stores the clock of the last one again.
  ZELMORIA_ROW_INLINE void Time(int64_t time) {
    if (time == last_time_ && last_clock_ != 0 && Fits(TIME_TEXT_SIZE)) {
      days_.WriteClock(At(), last_clock_);
      Close(TIME_TEXT_SIZE);
      return;
    }
    if (days_.Holds(time) && Fits(TIME_TEXT_SIZE)) [[likely]] {
      WriteHeldTime(time);
      return;
    }
    OtherTime(time);
  }
  // The same text, copied from kept when it holds the time, and kept there
  // for the next row otherwise.
  ZELMORIA_ROW_INLINE void Time(int64_t time, KeptTimeText& kept) {
    if (kept.Holds(time) && Fits(TIME_TEXT_SIZE)) [[likely]] {
      std::memcpy(At(), kept.text, TIME_TEXT_SIZE);
      Close(TIME_TEXT_SIZE);
      return;
    }
    KeepTime(time, kept);
  }
  // An empty cell while the time is unset (0).
  ZELMORIA_ROW_INLINE void TimeIfSet(int64_t time) {
    if (time == 0)
      Text(std::string_view());
    else
      Time(time);
  }
  // DoubleToString's text.
  ZELMORIA_ROW_INLINE void Fixed2(double value) {
    if (Fits(DOUBLE_TEXT_SIZE)) [[likely]] {
      char* at = At();
      if (const char* end = WriteDoubleText(at, value)) [[likely]] {
        Close(static_cast<size_t>(end - at));
        return;
      }
    }
    OtherFixed2(value);
  }
  void End();

  // The row's text so far, separators included, for a caller that keeps a
  // part of it; complete only while Whole (no piece of the row has gone to
  // the file yet).
  std::string_view Held() const { return std::string_view(text_, size_ == 0 ? 0 : size_ - 1); }
  bool Whole() const { return !spilled_; }

 private:
  static constexpr size_t CAPACITY = 1024;
  static constexpr size_t SHORT_TEXT = 16;

  // Every cell is followed by its separator as soon as it is written, so
  // that no cell asks whether one came before it: End turns the last one
  // into the line end. The buffer holds the cells not yet handed to the
  // file, each with its separator.
  // Whether a cell of up to room characters and its separator fit.
  ZELMORIA_ROW_INLINE bool Fits(size_t room) const { return CAPACITY - size_ >= room + 1; }
  ZELMORIA_ROW_INLINE char* At() { return text_ + size_; }
  // Ends the cell of size characters written at At().
  ZELMORIA_ROW_INLINE void Close(size_t size) {
    text_[size_ + size] = ',';
    size_ += size + 1;
  }
  // A time cell of the day held, its clock kept for a later cell of the
  // same time.
  ZELMORIA_ROW_INLINE void WriteHeldTime(int64_t time) {
    last_time_ = time;
    last_clock_ = days_.Clock(time);
    days_.WriteClock(At(), last_clock_);
    Close(TIME_TEXT_SIZE);
  }
  // Hands the cells held to the file, all but the last separator, which
  // stays: it may turn into the line end.
  void Spill();
  // A text that may not fit, going to the file directly when the buffer
  // cannot hold it.
  void LongText(std::string_view text);
  // The cells the inline ways leave.
  [[gnu::noinline]] void OtherText(std::string_view text) { Text(text); }
  [[gnu::noinline]] void SpilledInt(int64_t value);
  [[gnu::noinline]] void OtherTime(int64_t time);
  [[gnu::noinline]] void OtherFixed2(double value);
  [[gnu::noinline]] void KeepTime(int64_t time, KeptTimeText& kept);

  StatOutputFile& file_;
  DayTimeText* kept_days_ = nullptr;  // where End hands the day back, if anywhere
  size_t size_ = 0;
  bool spilled_ = false;  // a piece of the row went to the file
  // The last time cell written through days_, by its time and clock (0:
  // none); days_ has held its day since.
  int64_t last_time_ = 0;
  uint64_t last_clock_ = 0;
  // A row's times fall on few days (the lot's start, today, its due date).
  DayTimeText days_;
  char text_[CAPACITY];
};

#undef ZELMORIA_ROW_INLINE
