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
  LongText(text, false);
}

void StatRowWriter::Fixed2(double value) {
  char* at = Cell(DOUBLE_TEXT_SIZE);
  if (const char* end = WriteDoubleText(at, value)) {
    size_ = static_cast<size_t>(end - text_);
    return;
  }
  std::string text;
  AppendDoubleText(text, value);
  LongText(text, false);
}

void StatRowWriter::End() {
  if (size_ == CAPACITY) Spill();
  text_[size_++] = '\n';
  file_.AppendRowText(std::string_view(text_, size_), true);
  size_ = 0;
  open_ = false;
  spilled_ = false;
  has_last_time_ = false;
}

void StatRowWriter::Spill() {
  file_.AppendRowText(std::string_view(text_, size_), false);
  size_ = 0;
  spilled_ = true;
  has_last_time_ = false;  // its text has left the buffer
}

void StatRowWriter::LongText(std::string_view text, bool newCell) {
  if (newCell) Cell(0);
  if (CAPACITY - size_ >= text.size()) {
    std::memcpy(text_ + size_, text.data(), text.size());
    size_ += text.size();
    return;
  }
  Spill();
  file_.AppendRowText(text, false);
}
