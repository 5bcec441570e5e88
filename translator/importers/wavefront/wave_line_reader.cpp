// The Wavefront readers' line source (see wave_line_reader.h).
#include "translator/importers/wavefront/wave_line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

void Wave_Line_Reader::Read_Text(char* text, std::size_t size) {
  file_ = nullptr;
  file_done_ = true;
  ended_ = false;
  data_ = text;
  begin_ = scan_ = 0;
  end_ = capacity_ = size;
  continued_ = 0;
  bytes_read_ += static_cast<long long>(size);
}

bool Wave_Line_Reader::refill() {
  if (file_done_) return false;
  // The unfinished line moves to the front; a buffer it fills doubles.
  if (begin_ > 0) {
    std::memmove(data_, data_ + begin_, end_ - begin_);
    end_ -= begin_;
    scan_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    const std::size_t capacity = capacity_ ? capacity_ * 2 : block_;
    std::unique_ptr<char[]> bigger(new char[capacity + 1]);
    if (end_) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    data_ = buffer_.get();
    capacity_ = capacity;
  }
  errno = 0;
  const std::size_t got = file_ ? REMOTE_FREAD(data_ + end_, 1, capacity_ - end_, file_) : 0;
  const int error = errno;
  if (file_ && REMOTE_FERROR(file_)) LX_Read_Failed(kind_, name_, error);
  if (got == 0) {
    file_done_ = true;
    return false;
  }
  end_ += got;
  bytes_read_ += static_cast<long long>(got);
  return true;
}

std::string_view Wave_Line_Reader::Head(std::size_t n) {
  while (end_ - begin_ < n && refill()) {
  }
  return {data_ + begin_, std::min(n, end_ - begin_)};
}

char* Wave_Line_Reader::Next_Line() {
  for (;;) {
    if (ended_) return nullptr;
    char* data = data_;
    std::size_t i = scan_;
    // Eight bytes at a time until a word holds a CR or an LF.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (i + 8 <= end_) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      const std::uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
      if (((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs)) break;
      i += 8;
    }
    while (i < end_ && data[i] != '\n' && data[i] != '\r') ++i;
    if (i < end_) {
      char* line = data + begin_;
      const bool empty = i == begin_;
      data[i] = '\0';
      begin_ = scan_ = i + 1;
      if (empty) continue;
      line_end_ = data + i;
      return line;
    }
    scan_ = end_;
    if (refill()) continue;
    // The end of the file: a last line without a line end still counts.
    if (begin_ == end_) {
      ended_ = true;
      return nullptr;
    }
    char* line = data_ + begin_;
    data_[end_] = '\0';
    line_end_ = data_ + end_;
    begin_ = scan_ = end_;
    return line;
  }
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The end of the text before a trailing backslash and the blanks before
// it, or null when the line does not end in a backslash.
const char* continued_text_end(const char* begin, const char* end) {
  while (end > begin && blank(end[-1])) --end;
  if (end == begin || end[-1] != '\\') return nullptr;
  --end;
  while (end > begin && blank(end[-1])) --end;
  return end;
}

}  // namespace

char* Wave_Line_Reader::Next_Joined_Line() {
  continued_ = 0;
  char* line = Next_Line();
  if (!line) return nullptr;
  const char* first = line;
  while (blank(*first)) ++first;
  const char* text_end = *first == '#' ? nullptr : continued_text_end(line, line_end_);
  if (!text_end) return line;
  joined_.assign(static_cast<const char*>(line), text_end);
  while (text_end) {
    char* more = Next_Line();
    if (!more) break;
    ++continued_;
    while (blank(*more)) ++more;
    text_end = continued_text_end(more, line_end_);
    joined_ += ' ';
    joined_.append(static_cast<const char*>(more), text_end ? text_end : line_end_);
  }
  line_end_ = joined_.data() + joined_.size();
  return joined_.data();
}
