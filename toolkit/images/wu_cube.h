// The colour cube shared by the Wu quantiser's process-wide state and the
// image quantiser: a 33 x 33 x 33 histogram of 5-bit colour cells (index 0
// of each axis a zero border) with count, channel and square moments, the
// cut of the cube into boxes and the tagging of cells with palette indices.
// Sums are 64-bit (and the squares double), so frames of any size add up.
#pragma once
#include <cstdint>

namespace wu_cube {

inline constexpr int kCells = 33 * 33 * 33;

// Cell of 8-bit channel values: axes 1..32 are used.
inline int cell_of(unsigned r, unsigned g, unsigned b) {
  return static_cast<int>((r / 8 + 1) * 1089 + (g / 8 + 1) * 33 + (b / 8 + 1));
}

struct Box {
  int r0, r1, g0, g1, b0, b1;
  std::int64_t vol;
};

class Moments {
 public:
  Moments() = default;
  ~Moments() { release(); }
  Moments(const Moments&) = delete;
  Moments& operator=(const Moments&) = delete;

  // Cleared tables; false when memory is short (nothing is reported).
  bool allocate();
  void release();
  bool present() const { return count_ != nullptr; }

  void add(int cell, unsigned r, unsigned g, unsigned b) {
    count_[cell] += 1;
    red_[cell] += r;
    green_[cell] += g;
    blue_[cell] += b;
    squares_[cell] += static_cast<double>(r * r + g * g + b * b);
  }

  // Turns the histogram into cumulative moments (once, after the pixels).
  void accumulate();

  // Cuts the cumulative cube into at most `wanted` boxes (boxes has room for
  // that many); the number made.
  int partition(Box* boxes, double* variances, int wanted) const;

  // Writes index into tags for every cell of the box.
  static void mark(const Box& box, std::int16_t index, std::int16_t* tags);

  // Pixel count and channel sums over a box.
  std::int64_t weight(const Box& box) const;
  void sums(const Box& box, std::int64_t* rgb) const;

 private:
  bool cut(Box* box, Box* other) const;
  double variance(const Box& box) const;
  double maximize(const Box& box, int axis, int first, int last, int* cut, const std::int64_t* whole) const;

  std::int64_t* count_ = nullptr;
  std::int64_t* red_ = nullptr;
  std::int64_t* green_ = nullptr;
  std::int64_t* blue_ = nullptr;
  double* squares_ = nullptr;
};

}  // namespace wu_cube
