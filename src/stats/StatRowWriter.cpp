#include "stats/StatRowWriter.h"

#include <charconv>
#include <string>

#include "stats/StatUtil.h"

void StatRowWriter::Int(int64_t value) {
  constexpr size_t kDigits = 20;  // the sign and 19 digits of any int64_t
  char* at = Cell(kDigits);
  size_ = static_cast<size_t>(std::to_chars(at, at + kDigits, value).ptr - text_);
}

void StatRowWriter::Time(int64_t time) {
  char* at = Cell(TIME_TEXT_SIZE);
  if (time == last_time_ && has_last_time_) {
    std::memcpy(at, text_ + last_time_at_, TIME_TEXT_SIZE);
    size_ += TIME_TEXT_SIZE;
    return;
  }
  if (const char* end = WriteTimeText(at, time)) {
    has_last_time_ = true;
    last_time_ = time;
    last_time_at_ = size_;
    size_ = static_cast<size_t>(end - text_);
    return;
  }
  std::string text;
  AppendTimeText(text, time);
  Finish(text);
}

void StatRowWriter::Fixed2(double value) {
  char* at = Cell(DOUBLE_TEXT_SIZE);
  if (const char* end = WriteDoubleText(at, value)) {
    size_ = static_cast<size_t>(end - text_);
    return;
  }
  std::string text;
  AppendDoubleText(text, value);
  Finish(text);
}

void StatRowWriter::End() {
  if (room_ == size_) Grow(1);
  text_[size_++] = '\n';
  file_.RowWritten(size_);
  // The file may have written its buffer out: a next row starts afresh.
  text_ = file_.RowSpace(0, ROOM);
  room_ = ROOM;
  size_ = 0;
  open_ = false;
  has_last_time_ = false;
}

void StatRowWriter::Grow(size_t room) {
  room_ = size_ + room + ROOM;
  text_ = file_.RowSpace(size_, room_ - size_);
}

void StatRowWriter::Finish(std::string_view text) {
  if (room_ - size_ < text.size()) Grow(text.size());
  std::memcpy(text_ + size_, text.data(), text.size());
  size_ += text.size();
}
