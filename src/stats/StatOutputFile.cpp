#include "stats/StatOutputFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "kernel/LostOutput.h"
#include "platform/FilePath.h"

StatOutputFile::StatOutputFile(const std::string& folder, const std::string& fileName,
                               int32_t rowLimit)
    : path_(platform::joinPath(folder, fileName)), row_limit_(rowLimit) {}

StatOutputFile::~StatOutputFile() { Close(); }

void StatOutputFile::WriteHeader(std::string_view columns, bool headerCounts) {
  Close();  // the header starts the file anew
  size_ = 0;
  parts_bytes_ = 0;
  part_failed_ = false;
  pending_rows_ = headerCounts ? 1 : 0;
  row_open_ = false;
  if (!output_on_) return;
  std::string line;
  line.reserve(columns.size() + 1);
  line.append(columns).append(1, '\n');
  WriteText(path_, line, false);
  started_ = true;
  part_end_ = PartEnd(line.size());
}

void StatOutputFile::EndRow() {
  if (!output_on_) return;
  *Room(1) = '\n';
  ++size_;
  RowEnded();
}

void StatOutputFile::AppendRow(std::string_view cells) {
  if (!output_on_) return;
  char* at = Room(cells.size() + 2);
  if (row_open_) *at++ = ',';
  if (!cells.empty()) std::memcpy(at, cells.data(), cells.size());
  at[cells.size()] = '\n';
  size_ = static_cast<size_t>(at - data_.get()) + cells.size() + 1;
  RowEnded();
}

void StatOutputFile::Grow(size_t used, size_t bytes) {
  // A part, and room past it for the row that fills it and the next one.
  constexpr size_t kFirst = WRITE_BYTES + (size_t{8} << 10);
  size_t capacity = capacity_ == 0 ? kFirst : 2 * capacity_;
  if (capacity - used < bytes) capacity = used + bytes;
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (used != 0) std::memcpy(grown.get(), data_.get(), used);
  data_ = std::move(grown);
  capacity_ = capacity;
}

char* StatOutputFile::RoomPast(char* at, size_t bytes) {
  const auto used = static_cast<size_t>(at - data_.get());
  if (capacity_ - used < bytes) Grow(used, bytes);
  return data_.get() + used;
}

void StatOutputFile::WritePart() {
  // The file's size decides the cut; a file not yet open for appending is
  // opened first to learn it.
  if (!part_failed_ && !Open()) part_failed_ = true;
  // Up to the last multiple of WRITE_BYTES that the buffer reaches.
  const size_t cut = size_ - static_cast<size_t>((file_bytes_ + size_) % WRITE_BYTES);
  if (!part_failed_ && !Append(std::string_view(data_.get(), cut))) part_failed_ = true;
  parts_bytes_ += cut;
  size_ -= cut;
  if (size_ != 0) std::memmove(data_.get(), data_.get() + cut, size_);
  part_end_ = PartEnd(file_bytes_);
}

void StatOutputFile::Flush() {
  // The whole buffer, wherever it ends in the file.
  if (output_on_ && size_ != 0 && !part_failed_ && !Append(GetBuffer())) part_failed_ = true;
  part_end_ = PartEnd(file_bytes_);
  // The next write opens the file again.
  if (part_failed_) reportLostOutput("Trace Management: ", path_);
  size_ = 0;
  parts_bytes_ = 0;
  part_failed_ = false;
  pending_rows_ = 0;
}

void StatOutputFile::FlushCreating() {
  // A write with rows has tried the file already (and said so if it failed).
  const bool had_rows = size_ != 0;
  Flush();
  if (output_on_ && !had_rows && !started_ && !Open()) reportLostOutput("Trace Management: ", path_);
}

bool StatOutputFile::Open() {
  if (appending_ != nullptr) return true;
  appending_ = std::fopen(path_.c_str(), started_ ? "ab" : "wb");
  if (appending_ == nullptr) return false;
  started_ = true;
  // The buffer is this object's own: each part goes out whole at once.
  std::setvbuf(appending_, nullptr, _IONBF, 0);
  // An appending stream stands at the file's end once open.
  const long end = std::ftell(appending_);
  file_bytes_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  return true;
}

bool StatOutputFile::Append(std::string_view text) {
  if (Open() && std::fwrite(text.data(), 1, text.size(), appending_) == text.size()) {
    file_bytes_ += text.size();
    return true;
  }
  Close();
  return false;
}

void StatOutputFile::Close() {
  if (appending_ != nullptr) std::fclose(appending_);
  appending_ = nullptr;
}

bool StatOutputFile::WriteText(const std::string& path, std::string_view text, bool append) {
  bool written = false;
  if (std::FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb")) {
    written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fclose(file) == 0 && written;
  }
  if (!written) reportLostOutput("Trace Management: ", path);
  return written;
}
