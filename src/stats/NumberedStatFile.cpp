/*
 * Buffers CSV rows and writes them to numbered files, opening the next one when a row exceeds the
 * line limit. WriteHeader should come before the first row, because a roll-over repeats the header
 * it stored.
 */
#include "stats/NumberedStatFile.h"

#include "platform/FilePath.h"
#include "stats/StatOutputFile.h"

NumberedStatFile::NumberedStatFile(const std::string& folder, const std::string& stem)
    : folder_(folder), stem_(stem) {}

std::string NumberedStatFile::GetPath(int32_t number) const {
  return platform::joinPath(folder_, stem_ + "_" + std::to_string(number) + ".csv");
}

void NumberedStatFile::WriteHeader(std::string_view columns) {
  // Stored even while the output is off, so a later roll-over has it.
  header_.assign(columns).append(1, '\n');
  if (!output_on_) return;
  ++line_count_;
  buffer_ += header_;
  Write(buffer_, false);
  buffer_.clear();
  pending_rows_ = 0;
}

void NumberedStatFile::AppendRow(std::string_view cells) {
  if (!output_on_) return;
  if (++line_count_ > ROLL_LINES) {
    // The rows before this one end the current file; this one opens the
    // next, uncounted, after its header.
    Flush();
    ++file_number_;
    line_count_ = 0;
    Write(header_, false);
  }
  buffer_.append(cells).append(1, '\n');
  ++pending_rows_;
  if (pending_rows_ >= WRITE_ROWS || buffer_.size() >= StatOutputFile::FLUSH_BYTES) Flush();
}

void NumberedStatFile::Flush() {
  if (output_on_ && !buffer_.empty()) Write(buffer_, true);
  // Rows still waiting when the output was switched off are dropped here.
  buffer_.clear();
  pending_rows_ = 0;
}

void NumberedStatFile::Write(std::string_view text, bool append) {
  ++open_count_;
  StatOutputFile::WriteText(GetPath(file_number_), text, append);
}
