// A growing table of plain records for the Wavefront importer's parsed
// data: storage comes a block at a time, so elements never move and a
// large file never pays for copying a table to a bigger one. Blocks are
// about 2 MB; from the second block on (from the first in a large import)
// they ask for huge pages, which spares a large import most of its page
// faults while a small file only touches the pages it fills.
#pragma once
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace wave_table {

inline constexpr std::size_t kHugePage = std::size_t{1} << 21;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz builds use blocks of a few elements, so that the small inputs of a
// fuzzer cross block boundaries as a large file does.
inline constexpr std::size_t kBlockBytes = 256;
#else
inline constexpr std::size_t kBlockBytes = kHugePage;
#endif

// Blocks of a large import made ready ahead of the tables' growth: a
// worker allocates them and touches their pages, so that the thread that
// fills the tables (the one all the others wait for) does not stop at each
// first touch of new memory, which costs far more than the work on it.
// Only whole blocks of a huge page serve; a table takes one only where it
// asks for huge pages: from its second block on, or from its first in a
// large import.
void* Take_Ready_Block();
// Whether the file being read is a large one, and whether workers ready
// its blocks (set before its tables grow; with one thread that would only
// touch the same pages sooner).
void Set_Large_Import(bool large, bool ready);
bool Large_Import();
// Tops the ready blocks up to a few (any thread) during a large import
// read by several workers.
void Ready_Blocks();
// Frees the blocks no table took.
void Free_Ready_Blocks();

}  // namespace wave_table

// A block holds as many elements as fill it (not a power of two for 12-byte
// records, whose blocks would otherwise leave a quarter of each huge page
// touched and unused); the constant divisions compile to multiplications.
template <class T>
class Wave_Table {
 public:
  static constexpr std::size_t kBlock =
      wave_table::kBlockBytes / sizeof(T) > 0 ? wave_table::kBlockBytes / sizeof(T) : 1;

  void push_back(const T& value) {
    if (size_ == capacity_) grow();
    blocks_[size_ / kBlock][size_ % kBlock] = value;
    ++size_;
  }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  T& back() { return (*this)[size_ - 1]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Forgets the elements from n on; their storage is reused.
  void truncate(std::size_t n) {
    if (n < size_) size_ = n;
  }
  // Gives back the blocks that hold only elements before n (those elements
  // are not read again); how many went.
  std::size_t release_before(std::size_t n) {
    std::size_t released = 0;
    for (std::size_t b = 0; b < blocks_.size() && (b + 1) * kBlock <= n; ++b)
      if (blocks_[b]) {
        blocks_[b].reset();
        ++released;
      }
    return released;
  }
  // Gives back every block.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = capacity_ = 0;
  }
  // Calls f(pointer, count) for the contiguous pieces of elements
  // [first, first + count).
  template <class F>
  void each_span(std::size_t first, std::size_t count, F&& f) const {
    while (count > 0) {
      const std::size_t in_block = std::min(count, kBlock - first % kBlock);
      f(static_cast<const T*>(&blocks_[first / kBlock][first % kBlock]), in_block);
      first += in_block;
      count -= in_block;
    }
  }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  void grow() {
    constexpr std::size_t align = wave_table::kBlockBytes;
    const std::size_t bytes = (kBlock * sizeof(T) + align - 1) & ~(align - 1);
    const bool huge = (!blocks_.empty() || wave_table::Large_Import()) && align == wave_table::kHugePage;
    void* p = huge && bytes == wave_table::kHugePage ? wave_table::Take_Ready_Block() : nullptr;
    if (!p) {
      p = std::aligned_alloc(align, bytes);
      if (!p) throw std::bad_alloc();
      if (huge) madvise(p, bytes, MADV_HUGEPAGE);
    }
    // Held before the list of blocks grows: a shortage there frees it.
    std::unique_ptr<T[], Free> block(static_cast<T*>(p));
    blocks_.push_back(std::move(block));
    capacity_ += kBlock;
  }
  std::vector<std::unique_ptr<T[], Free>> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// An index table that holds nothing while each of its entries equals the
// entry at the same place of another table (the texture and normal indices
// of "f 1/1/1 2/2/2 ..." repeat the vertex indices), nor while every entry
// is one value (the normal index of "f 1//1 2//1 3//1 ...", a flat mesh
// with one normal): the first entry that breaks both gives it storage of
// its own, the entries before it copied there. The other table only grows
// or drops entries past this one's end while this one follows it.
template <class T>
class Wave_Shadow_Table {
 public:
  explicit Wave_Shadow_Table(const Wave_Table<T>* base) : base_(base) {}
  Wave_Shadow_Table(const Wave_Shadow_Table&) = delete;
  Wave_Shadow_Table& operator=(const Wave_Shadow_Table&) = delete;

  void push_back(const T& value) {
    if (mode_ == Mode::following) {
      if (size_ < base_->size() && (*base_)[size_] == value) {
        ++size_;
        return;
      }
      bool same = true;
      base_->each_span(0, size_, [&](const T* p, std::size_t n) {
        for (std::size_t i = 0; i < n && same; ++i) same = p[i] == value;
      });
      if (same) {
        mode_ = Mode::one_value;
        value_ = value;
        ++size_;
        return;
      }
      base_->each_span(0, size_, [&](const T* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) own_.push_back(p[i]);
      });
      mode_ = Mode::own;
    } else if (mode_ == Mode::one_value) {
      if (value == value_) {
        ++size_;
        return;
      }
      for (std::size_t i = 0; i < size_; ++i) own_.push_back(value_);
      mode_ = Mode::own;
      block_.reset();
      block_size_ = 0;
    }
    own_.push_back(value);
  }
  const T& operator[](std::size_t i) const {
    return mode_ == Mode::following ? (*base_)[i] : mode_ == Mode::one_value ? value_ : own_[i];
  }
  std::size_t size() const { return mode_ == Mode::own ? own_.size() : size_; }
  bool empty() const { return size() == 0; }
  // True while every entry is the other table's.
  bool following() const { return mode_ == Mode::following; }
  void truncate(std::size_t n) {
    if (mode_ == Mode::own) own_.truncate(n);
    else if (n < size_) size_ = n;
  }
  void clear() {
    own_.clear();
    size_ = 0;
    mode_ = Mode::following;
    block_.reset();
    block_size_ = 0;
  }
  // Gives back its own blocks before n (the other table keeps its own).
  std::size_t release_before(std::size_t n) { return mode_ == Mode::own ? own_.release_before(n) : 0; }
  template <class F>
  void each_span(std::size_t first, std::size_t count, F&& f) const {
    if (mode_ == Mode::following) {
      base_->each_span(first, count, f);
    } else if (mode_ == Mode::one_value) {
      // Pieces of a block that holds the value over and over.
      if (count == 0) return;
      const std::size_t piece = std::min(count, Wave_Table<T>::kBlock);
      if (block_size_ < piece) {
        block_.reset(new T[piece]);
        std::fill(block_.get(), block_.get() + piece, value_);
        block_size_ = piece;
      }
      while (count > 0) {
        const std::size_t n = std::min(count, block_size_);
        f(static_cast<const T*>(block_.get()), n);
        count -= n;
      }
    } else {
      own_.each_span(first, count, f);
    }
  }

 private:
  enum class Mode { following, one_value, own };
  const Wave_Table<T>* base_;
  Wave_Table<T> own_;
  std::size_t size_ = 0;  // entries while following or holding one value
  Mode mode_ = Mode::following;
  T value_{};
  mutable std::unique_ptr<T[]> block_;
  mutable std::size_t block_size_ = 0;
};
