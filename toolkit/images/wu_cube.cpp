// Histogram moments, box sums and the variance-minimising cuts of the Wu
// colour cube.
#include "toolkit/images/wu_cube.h"

#include "toolkit/runtime/api/lx_memory.h"

namespace wu_cube {

namespace {

// Turns a colour histogram into running sums, then splits the colour cube greedily into boxes of
// low colour variance. accumulate must come after the pixels and before partition, weight or sums,
// which read a box's total from its corner cells. partition keeps cutting the box of largest
// variance; cut compares the three axes through maximize. A box excludes its lower bounds and
// includes its upper ones, so 0 and 32 cover cells 1 to 32.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

inline int at(int r, int g, int b) { return r * 1089 + g * 33 + b; }

// A table cell holds the sum of everything at or below it, so the eight signed terms cancel what
// lies outside the box; in one dimension, cells 3 to 5 are m[5] - m[2].
template <typename T>
T box_sum(const Box& x, const T* m) {
  return m[at(x.r1, x.g1, x.b1)] - m[at(x.r1, x.g1, x.b0)] - m[at(x.r1, x.g0, x.b1)] + m[at(x.r1, x.g0, x.b0)] -
         m[at(x.r0, x.g1, x.b1)] + m[at(x.r0, x.g1, x.b0)] + m[at(x.r0, x.g0, x.b1)] - m[at(x.r0, x.g0, x.b0)];
}

// The part of a half-box sum that does not depend on the cut position.
template <typename T>
T bottom(const Box& x, int axis, const T* m) {
  // The box_sum terms on the axis's lower face, signs kept: adding top at p gives the sum of the
  // cells above the lower bound up to and including p.
  switch (axis) {
    case kRed:
      return -m[at(x.r0, x.g1, x.b1)] + m[at(x.r0, x.g1, x.b0)] + m[at(x.r0, x.g0, x.b1)] - m[at(x.r0, x.g0, x.b0)];
    case kGreen:
      return -m[at(x.r1, x.g0, x.b1)] + m[at(x.r1, x.g0, x.b0)] + m[at(x.r0, x.g0, x.b1)] - m[at(x.r0, x.g0, x.b0)];
    default:
      return -m[at(x.r1, x.g1, x.b0)] + m[at(x.r1, x.g0, x.b0)] + m[at(x.r0, x.g1, x.b0)] - m[at(x.r0, x.g0, x.b0)];
  }
}

template <typename T>
T top(const Box& x, int axis, int p, const T* m) {
  switch (axis) {
    case kRed:
      return m[at(p, x.g1, x.b1)] - m[at(p, x.g1, x.b0)] - m[at(p, x.g0, x.b1)] + m[at(p, x.g0, x.b0)];
    case kGreen:
      return m[at(x.r1, p, x.b1)] - m[at(x.r1, p, x.b0)] - m[at(x.r0, p, x.b1)] + m[at(x.r0, p, x.b0)];
    default:
      return m[at(x.r1, x.g1, p)] - m[at(x.r1, x.g0, p)] - m[at(x.r0, x.g1, p)] + m[at(x.r0, x.g0, p)];
  }
}

// Works in place: area[b] sums the current red plane up to (g, b), and m[cell - 1089] is the
// finished plane before it. With 1 in every used cell, cell (2, 2, 2) gets 4 + 4 = 8.
template <typename T>
void accumulate_table(T* m) {
  for (int r = 1; r <= 32; ++r) {
    T area[33] = {};
    for (int g = 1; g <= 32; ++g) {
      T line = 0;
      for (int b = 1; b <= 32; ++b) {
        const int cell = at(r, g, b);
        line += m[cell];
        area[b] += line;
        m[cell] = m[cell - 1089] + area[b];
      }
    }
  }
}

// Converted before multiplying, as the square of a 64-bit sum above about 3.04e9 would overflow;
// 12 million pixels at 255 reach that.
inline double squared(std::int64_t v) { return static_cast<double>(v) * static_cast<double>(v); }

inline std::int64_t volume(const Box& b) {
  return static_cast<std::int64_t>(b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
}

}  // namespace

bool Moments::allocate() {
  release();
  const std::int64_t ints = std::int64_t{kCells} * static_cast<std::int64_t>(sizeof(std::int64_t));
  count_ = static_cast<std::int64_t*>(Lx_Alloc_Memory(0, 1, ints));
  red_ = static_cast<std::int64_t*>(Lx_Alloc_Memory(0, 1, ints));
  green_ = static_cast<std::int64_t*>(Lx_Alloc_Memory(0, 1, ints));
  blue_ = static_cast<std::int64_t*>(Lx_Alloc_Memory(0, 1, ints));
  squares_ = static_cast<double*>(Lx_Alloc_Memory(0, 1, std::int64_t{kCells} * static_cast<std::int64_t>(sizeof(double))));
  // All five tables or none, since present tests count_ alone.
  if (count_ && red_ && green_ && blue_ && squares_) return true;
  release();
  return false;
}

void Moments::release() {
  for (void* p : {static_cast<void*>(count_), static_cast<void*>(red_), static_cast<void*>(green_),
                  static_cast<void*>(blue_), static_cast<void*>(squares_)})
    if (p) Lx_Free_Memory(p);
  count_ = red_ = green_ = blue_ = nullptr;
  squares_ = nullptr;
}

void Moments::accumulate() {
  accumulate_table(count_);
  accumulate_table(red_);
  accumulate_table(green_);
  accumulate_table(blue_);
  accumulate_table(squares_);
}

std::int64_t Moments::weight(const Box& box) const { return box_sum(box, count_); }

void Moments::sums(const Box& box, std::int64_t* rgb) const {
  rgb[0] = box_sum(box, red_);
  rgb[1] = box_sum(box, green_);
  rgb[2] = box_sum(box, blue_);
}

// The sum of squared distances from the box's mean: reds 10 and 20 give 500 - 900 / 2 = 50, which
// is 25 + 25.
double Moments::variance(const Box& box) const {
  const std::int64_t w = box_sum(box, count_);
  if (w == 0) return 0;
  const double spread = squared(box_sum(box, red_)) + squared(box_sum(box, green_)) + squared(box_sum(box, blue_));
  return box_sum(box, squares_) - spread / static_cast<double>(w);
}

// whole: the box's red, green, blue and count sums.
double Moments::maximize(const Box& box, int axis, int first, int last, int* cut, const std::int64_t* whole) const {
  const std::int64_t base[4] = {bottom(box, axis, red_), bottom(box, axis, green_), bottom(box, axis, blue_),
                                bottom(box, axis, count_)};
  double best = 0;
  *cut = -1;
  // The box's total of squares is the same for every cut, so the largest value leaves the least
  // variance in the two halves. p stops before last, which would leave the other half no cells.
  for (int p = first; p < last; ++p) {
    const std::int64_t hr = base[0] + top(box, axis, p, red_);
    const std::int64_t hg = base[1] + top(box, axis, p, green_);
    const std::int64_t hb = base[2] + top(box, axis, p, blue_);
    const std::int64_t hw = base[3] + top(box, axis, p, count_);
    if (hw == 0) continue;
    double value = (squared(hr) + squared(hg) + squared(hb)) / static_cast<double>(hw);
    const std::int64_t ow = whole[3] - hw;
    if (ow == 0) continue;
    value += (squared(whole[0] - hr) + squared(whole[1] - hg) + squared(whole[2] - hb)) / static_cast<double>(ow);
    if (value > best) {
      best = value;
      *cut = p;
    }
  }
  return best;
}

bool Moments::cut(Box* box, Box* other) const {
  const std::int64_t whole[4] = {box_sum(*box, red_), box_sum(*box, green_), box_sum(*box, blue_),
                                 box_sum(*box, count_)};
  int cut_r = -1, cut_g = -1, cut_b = -1;
  const double max_r = maximize(*box, kRed, box->r0 + 1, box->r1, &cut_r, whole);
  const double max_g = maximize(*box, kGreen, box->g0 + 1, box->g1, &cut_g, whole);
  const double max_b = maximize(*box, kBlue, box->b0 + 1, box->b1, &cut_b, whole);
  other->r1 = box->r1;
  other->g1 = box->g1;
  other->b1 = box->b1;
  if (max_r >= max_g && max_r >= max_b) {
    // All three maxima are 0 here, so no plane parts the pixels. In the later branches the winner
    // beats max_r, so it is above 0 and has a cut.
    if (cut_r < 0) return false;
    box->r1 = other->r0 = cut_r;
    other->g0 = box->g0;
    other->b0 = box->b0;
  } else if (max_g >= max_r && max_g >= max_b) {
    box->g1 = other->g0 = cut_g;
    other->r0 = box->r0;
    other->b0 = box->b0;
  } else {
    box->b1 = other->b0 = cut_b;
    other->r0 = box->r0;
    other->g0 = box->g0;
  }
  box->vol = volume(*box);
  other->vol = volume(*other);
  return true;
}

int Moments::partition(Box* boxes, double* variances, int wanted) const {
  boxes[0] = Box{0, 32, 0, 32, 0, 32, 32 * 32 * 32};
  for (int k = 0; k < wanted; ++k) variances[k] = 0;
  int next = 0;
  for (int i = 1; i < wanted; ++i) {
    if (cut(&boxes[next], &boxes[i])) {
      // A single cell cannot be cut, so it counts as 0 even when its pixels differ.
      variances[next] = boxes[next].vol > 1 ? variance(boxes[next]) : 0;
      variances[i] = boxes[i].vol > 1 ? variance(boxes[i]) : 0;
    } else {
      // The pixels may all share one cell of a larger box. Zero keeps it from being picked again,
      // and --i frees the unused slot for the next cut.
      variances[next] = 0;
      --i;
    }
    next = 0;
    double largest = variances[0];
    for (int k = 1; k <= i; ++k)
      if (variances[k] > largest) {
        largest = variances[k];
        next = k;
      }
    // Nothing is left to split: an image within one cell fails its first cut, i falls back to 0,
    // and 1 box is returned.
    if (largest <= 0) return i + 1;
  }
  return wanted;
}

void Moments::mark(const Box& box, std::int16_t index, std::int16_t* tags) {
  for (int r = box.r0 + 1; r <= box.r1; ++r)
    for (int g = box.g0 + 1; g <= box.g1; ++g)
      for (int b = box.b0 + 1; b <= box.b1; ++b) tags[at(r, g, b)] = index;
}

}  // namespace wu_cube
