// Text made in blocks on every worker (toolkit/runtime/work_crew.h) and
// written in order on the calling thread, so that a large mesh is
// formatted on all cores and the file is the one a single thread writes,
// byte for byte. A writer gives the maker of a block (the lines of items
// first to last - 1, from the scene alone: it runs on any thread, and
// formats with export_number_format.h) and its poll.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/runtime/work_crew.h"
#include "translator/frontend/export_io_file.h"

// One block's text (line feeds as they are: the file converts them), grown
// as it is made.
class Export_IO_Block {
 public:
  // Where up to n bytes may go; Advance keeps what was written up to `end`.
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void Advance(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void Put(char c) { *Room(1) = c, ++size_; }
  void Clear() { size_ = 0; }
  std::string_view Text() const { return {data_.get(), size_}; }

 private:
  void grow(std::size_t n) {
    const std::size_t capacity = size_ + n > 2 * capacity_ ? size_ + n : 2 * capacity_;
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes items 0 to count - 1 in blocks of `per_block`: make(first, last,
// block) puts the text of items [first, last) into the block on any
// worker; the blocks go to the file in their order, each after
// stop(first), asked on the calling thread, answered false. True when
// every block was written; false when stop answered true (what follows is
// then neither made nor written). `bytes`: the blocks are binary and go
// out as they are; else their line feeds become the file's line ending.
template <class Make, class Stop>
bool Export_IO_Write_Blocks(Export_IO_File& file, std::int64_t count, std::int64_t per_block, Make&& make,
                            Stop&& stop, bool bytes = false) {
  if (count <= 0) return true;
  if (per_block < 1) per_block = 1;
  const std::uint64_t jobs = static_cast<std::uint64_t>((count + per_block - 1) / per_block);
  // One block is made where it is written, without workers.
  const std::size_t window = jobs > 1 ? LX_Work_Window(LX_Work_Crew_Size()) : 1;
  std::vector<Export_IO_Block> blocks(window);
  bool stopped = false;
  auto first_of = [per_block](std::uint64_t job) { return static_cast<std::int64_t>(job) * per_block; };
  LX_Run_Ordered(
      window, [&](std::uint64_t job, std::size_t) { return !stopped && job < jobs; },
      [&](std::uint64_t job, std::size_t slot) {
        Export_IO_Block& block = blocks[slot];
        block.Clear();
        const std::int64_t first = first_of(job);
        make(first, first + per_block < count ? first + per_block : count, block);
      },
      [&](std::uint64_t job, std::size_t slot) {
        if (!stopped) stopped = stop(first_of(job));
        if (stopped) return;
        const std::string_view text = blocks[slot].Text();
        if (bytes)
          file.Put_Bytes(text.data(), text.size());
        else
          file.Put(text);
      });
  return !stopped;
}
