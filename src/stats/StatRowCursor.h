#pragma once
// Writes one row of a StatOutputFile in place, past the file's pending
// rows, through a cursor that lives in a register: for a row built in one
// function from start to end (the lot event row, hundreds of thousands of
// them a run).
//
//   StatRowCursor row(file, days);    // the file's output is on, no row open
//   row.Int(id); row.Name(pooledName); row.TimeIfSet(arrival); row.End();
//
// The bytes are those StatRowWriter gives with the same cells. StatRowWriter
// builds the row in its own array and copies it out, and can be handed
// from function to function; this one copies nothing, but keeps its
// speed only while the object stays where the row is built. Every char
// stored may, for the compiler, land on any object whose address has
// escaped, which it must then read back from memory after each cell: so
// the object's address never leaves the inlined cells. The ways out of
// line take the cursor and the file and hand back where the cursor is
// now; one that takes a new day for the row's times changes the caller's
// day, which the cursor then copies again.
//
// The room: the row starts with ROW_ROOM characters reserved, and a cell
// the inline ways write reaches at most CELL_ROOM characters past its
// start, its separator included; the ways out of line reserve ROW_ROOM
// again past the cell they write. So a row of at most MAX_CELLS cells
// never checks its room in between.
#include <bit>
#include <cassert>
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

class StatRowCursor {
 public:
  // The longest cell the inline ways write (a two-decimal figure; a short
  // pooled name's fixed copy is shorter) and its separator.
  static constexpr size_t CELL_ROOM = DOUBLE_TEXT_SIZE + 1;
  static constexpr size_t MAX_CELLS = 40;
  static constexpr size_t ROW_ROOM = MAX_CELLS * CELL_ROOM;
  static_assert(INT_TEXT_SIZE < CELL_ROOM && TIME_TEXT_SIZE < CELL_ROOM &&
                PooledText::SHORT_SIZE < CELL_ROOM);

  // The row's times that fall on the day days holds cost their clock
  // alone; a time of another day becomes days' day, for the next rows.
  StatRowCursor(StatOutputFile& file, DayTimeText& days)
      : file_(&file), days_(&days), day_(days), at_(file.OpenRow(ROW_ROOM)) {
#ifndef NDEBUG
    start_ = at_;
#endif
  }
  StatRowCursor(const StatRowCursor&) = delete;
  StatRowCursor& operator=(const StatRowCursor&) = delete;

  ZELMORIA_ROW_INLINE void Text(std::string_view text) {
    Count();
    if (text.size() >= CELL_ROOM) [[unlikely]] {
      at_ = LongText(*file_, at_, text);
      return;
    }
    // An empty view may carry no address at all.
    if (!text.empty()) std::memcpy(at_, text.data(), text.size());
    Close(text.size());
  }
  // A text kept in a std::string: a short one moves in one copy of a
  // fixed size. The string's own buffer holds at least SHORT_TEXT
  // characters (its capacity and the terminator), so the bytes past the
  // text are readable, and land where the separator and the next cell
  // overwrite them. (A template, so that literals and {} keep to the view.)
  template <class String>
    requires std::same_as<String, std::string>
  ZELMORIA_ROW_INLINE void Text(const String& text) {
    if (text.size() <= SHORT_TEXT && text.capacity() + 1 >= SHORT_TEXT) [[likely]] {
      Count();
      std::memcpy(at_, text.data(), SHORT_TEXT);
      Close(text.size());
      return;
    }
    Text(std::string_view(text));
  }
  // "Y" or "N".
  ZELMORIA_ROW_INLINE void YesNo(bool yes) {
    Count();
    at_[0] = yes ? 'Y' : 'N';
    at_[1] = ',';
    at_ += 2;
  }
  // A pooled name as it reads, "NULL" included, from its short copy.
  ZELMORIA_ROW_INLINE void Name(const StatText& name) {
    const PooledText& pooled = name.Pooled();
    Count();
    if (pooled.is_short) [[likely]] {
      std::memcpy(at_, pooled.bytes, PooledText::SHORT_SIZE);
      Close(pooled.size);
      return;
    }
    at_ = LongText(*file_, at_, *pooled.text);
  }
  // The same, with a name that reads "NULL" (never filled in) left blank.
  ZELMORIA_ROW_INLINE void NameOrBlank(const StatText& name) {
    const PooledText& pooled = name.Pooled();
    Count();
    if (pooled.is_short) [[likely]] {
      std::memcpy(at_, pooled.bytes, PooledText::SHORT_SIZE);
      Close(pooled.blank_size);
      return;
    }
    at_ = LongText(*file_, at_, *pooled.text);  // "NULL" is short
  }
  ZELMORIA_ROW_INLINE void Int(int64_t value) {
    Count();
    at_ = WriteIntText(at_, value);
    *at_++ = ',';
  }
  // TimeToString's text, 0 included. A time equal to the last one of the
  // row's day stores that one's clock again.
  ZELMORIA_ROW_INLINE void Time(int64_t time) {
    Count();
    if (time == last_time_ && last_clock_ != 0) {
      day_.WriteClock(at_, last_clock_);
    } else if (day_.Holds(time)) [[likely]] {
      last_time_ = time;
      last_clock_ = day_.Clock(time);
      day_.WriteClock(at_, last_clock_);
    } else {
      at_ = OtherTime(*file_, at_, *days_, time);
      day_ = *days_;
      last_clock_ = 0;
      return;
    }
    Close(TIME_TEXT_SIZE);
  }
  // The same text, copied from kept when it holds the time, and kept there
  // for the next rows otherwise.
  ZELMORIA_ROW_INLINE void Time(int64_t time, KeptTimeText& kept) {
    Count();
    if (kept.Holds(time)) [[likely]] {
      std::memcpy(at_, kept.text, TIME_TEXT_SIZE);
      Close(TIME_TEXT_SIZE);
      return;
    }
    at_ = KeepTime(*file_, at_, time, kept);
  }
  // An empty cell while the time is unset (0).
  ZELMORIA_ROW_INLINE void TimeIfSet(int64_t time) {
    if (time == 0)
      Text(std::string_view());
    else
      Time(time);
  }
  // DoubleToString's text; zero, the commonest figure, without a call.
  ZELMORIA_ROW_INLINE void Fixed2(double value) {
    Count();
    if (std::bit_cast<uint64_t>(value) == 0) {
      std::memcpy(at_, "0.00,", 5);
      at_ += 5;
      return;
    }
    if (char* end = WriteDoubleText(at_, value)) [[likely]] {
      at_ = end;
      *at_++ = ',';
      return;
    }
    at_ = OtherFixed2(*file_, at_, value);
  }
  // Ends the row: the last cell's separator becomes the line end.
  ZELMORIA_ROW_INLINE void End() {
    assert(at_ != start_);
    at_[-1] = '\n';
    file_->RowWritten(at_);
  }

 private:
  static constexpr size_t SHORT_TEXT = 16;

  ZELMORIA_ROW_INLINE void Close(size_t size) {
    at_[size] = ',';
    at_ += size + 1;
  }
  // Counts a cell against MAX_CELLS where that is checked.
  ZELMORIA_ROW_INLINE void Count() {
#ifndef NDEBUG
    ++cells_;
    assert(cells_ <= MAX_CELLS);
#endif
  }
  // The cells the inline ways leave, each with its separator, each
  // reserving ROW_ROOM past it; they return the cursor's new place.
  [[gnu::noinline]] static char* LongText(StatOutputFile& file, char* at,
                                          std::string_view text);
  [[gnu::noinline]] static char* OtherTime(StatOutputFile& file, char* at, DayTimeText& days,
                                           int64_t time);
  [[gnu::noinline]] static char* KeepTime(StatOutputFile& file, char* at, int64_t time,
                                          KeptTimeText& kept);
  [[gnu::noinline]] static char* OtherFixed2(StatOutputFile& file, char* at, double value);

  StatOutputFile* file_;
  DayTimeText* days_;  // the caller's, which the ways out of line change
  // A copy of it: no store of the row's characters can land on this one,
  // so its fields stay in registers from cell to cell.
  DayTimeText day_;
  char* at_;
  // The last time cell written through day_, by its time and clock (0: none).
  int64_t last_time_ = 0;
  uint64_t last_clock_ = 0;
#ifndef NDEBUG
  const char* start_ = nullptr;
  size_t cells_ = 0;
#endif
};

#undef ZELMORIA_ROW_INLINE
