#include "stats/StatRowWriter.h"

#include <string>

#include "stats/StatUtil.h"

void StatRowWriter::SpilledInt(int64_t value) {
  char digits[INT_TEXT_SIZE];
  Text(std::string_view(digits, static_cast<size_t>(WriteIntText(digits, value) - digits)));
}

void StatRowWriter::OtherTime(int64_t time) {
  if (days_.Holds(time) || days_.Keep(time)) {
    if (!Fits(TIME_TEXT_SIZE)) Spill();
    WriteHeldTime(time);
    return;
  }
  std::string text;
  AppendTimeText(text, time);
  Text(text);
}

void StatRowWriter::KeepTime(int64_t time, KeptTimeText& kept) {
  // Not through the row's day, which the next times of the row are likely on.
  char text[TIME_TEXT_SIZE];
  if (WriteTimeText(text, time) != nullptr) {
    kept.time = time;
    std::memcpy(kept.text, text, TIME_TEXT_SIZE);
    if (!Fits(TIME_TEXT_SIZE)) Spill();
    std::memcpy(At(), text, TIME_TEXT_SIZE);
    Close(TIME_TEXT_SIZE);
    return;
  }
  Time(time);
}

void StatRowWriter::OtherFixed2(double value) {
  if (!Fits(DOUBLE_TEXT_SIZE)) Spill();
  char* at = At();
  if (const char* end = WriteDoubleText(at, value)) {
    Close(static_cast<size_t>(end - at));
    return;
  }
  std::string text;
  AppendDoubleText(text, value);
  Text(std::string_view(text));
}

void StatRowWriter::End() {
  // The last cell's separator becomes the line end; a row of no cells is
  // the line end alone.
  if (size_ == 0)
    text_[size_++] = '\n';
  else
    text_[size_ - 1] = '\n';
  file_.AppendRowText(std::string_view(text_, size_), true);
  size_ = 0;
  spilled_ = false;
  if (kept_days_ != nullptr) *kept_days_ = days_;
}

void StatRowWriter::Spill() {
  if (size_ == 0) return;
  file_.AppendRowText(std::string_view(text_, size_ - 1), false);
  text_[0] = ',';
  size_ = 1;
  spilled_ = true;
}

void StatRowWriter::LongText(std::string_view text) {
  Spill();
  if (Fits(text.size())) {
    std::memcpy(At(), text.data(), text.size());
    Close(text.size());
    return;
  }
  // Too long for the buffer: the separator held and the text go to the
  // file as they are, and the text's own separator waits in the buffer.
  file_.AppendRowText(std::string_view(text_, size_), false);
  file_.AppendRowText(text, false);
  text_[0] = ',';
  size_ = 1;
  spilled_ = true;
}
