// A growing array in the C allocator's memory, which the toolkit frees: an
// importer can then give its filled arrays to a mesh (LX_IP_Offer_Arrays)
// instead of having them copied. Reserving touches no page until it is
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "toolkit/runtime/memory.h"

template <typename T>
class Import_Malloc_Array {
 public:
  Import_Malloc_Array() = default;
  ~Import_Malloc_Array() { std::free(data_); }
  Import_Malloc_Array(const Import_Malloc_Array&) = delete;
  Import_Malloc_Array& operator=(const Import_Malloc_Array&) = delete;
  Import_Malloc_Array(Import_Malloc_Array&& other) noexcept { swap(other); }
  Import_Malloc_Array& operator=(Import_Malloc_Array&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  void reserve(std::size_t n) {
    if (n > capacity_) move_to(n);
  }
  void push_back(const T& value) {
    if (size_ == capacity_) move_to(capacity_ ? capacity_ * 2 : 1024);
    data_[size_++] = value;
  }
  // Shrinks, or grows with copies of `value`.
  void resize(std::size_t n, const T& value = T{}) {
    reserve(n);
    for (std::size_t i = size_; i < n; ++i) data_[i] = value;
    size_ = n;
  }
  // Grows without writing (the caller fills the new elements, perhaps on
  // other threads, before any is read), or shrinks.
  void resize_for_overwrite(std::size_t n) {
    reserve(n);
    size_ = n;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  // Gives up the block (to be freed with free) and empties the array.
  T* release() {
    T* block = data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return block;
  }

 private:
  void move_to(std::size_t capacity) {
    void* moved = std::realloc(data_, (capacity ? capacity : 1) * sizeof(T));
    if (!moved) throw std::bad_alloc();
    data_ = static_cast<T*>(moved);
    capacity_ = capacity;
    // A large array's first writes then fault 2 MB at a time.
    LX_Advise_Huge_Pages(moved, capacity * sizeof(T));
  }
  void swap(Import_Malloc_Array& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
