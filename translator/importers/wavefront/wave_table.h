// A growing table of plain records for the Wavefront importer's parsed
// data: storage comes a block at a time, so elements never move and a
// large file never pays for copying a table to a bigger one.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

template <class T, unsigned Shift = 14>
class Wave_Table {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << Shift;
  static constexpr std::size_t kMask = kBlock - 1;

  void push_back(const T& value) {
    if (size_ == capacity_) grow();
    blocks_[size_ >> Shift][size_ & kMask] = value;
    ++size_;
  }
  T& operator[](std::size_t i) { return blocks_[i >> Shift][i & kMask]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> Shift][i & kMask]; }
  T& back() { return (*this)[size_ - 1]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Forgets the elements from n on; their storage is reused.
  void truncate(std::size_t n) {
    if (n < size_) size_ = n;
  }
  // Gives back every block.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = capacity_ = 0;
  }
  // Gives back the blocks that lie wholly before element n, once a reader
  // walking the table in order has passed them; [] must not reach them again.
  void release_before(std::size_t n) {
    for (std::size_t b = 0; b < (n >> Shift) && b < blocks_.size(); ++b) blocks_[b].reset();
  }

 private:
  void grow() {
    blocks_.emplace_back(new T[kBlock]);
    capacity_ += kBlock;
  }
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
