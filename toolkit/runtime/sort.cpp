// Quicksort and Shell sort over fixed-size elements, exchanged byte by byte.
#include "toolkit/runtime/sort.h"

#include <utility>

namespace {

using Byte = unsigned char;

void swap_elements(Byte* a, Byte* b, std::size_t size) {
  if (a == b) return;
  for (std::size_t i = 0; i < size; ++i) std::swap(a[i], b[i]);
}

// Selection sort of lo..hi: the greatest goes last, again and again.
void short_sort(Byte* lo, Byte* hi, std::size_t size, LX_Compare_Function compare) {
  while (hi > lo) {
    Byte* max = lo;
    for (Byte* p = lo + size; p <= hi; p += size)
      if (compare(p, max) > 0) max = p;
    swap_elements(max, hi, size);
    hi -= size;
  }
}

constexpr std::size_t kCutoff = 8;  // ranges of up to this many are selection sorted

}  // namespace

void LX_QSort(void* base, std::size_t count, std::size_t size, LX_Compare_Function compare) {
  if (count < 2 || size == 0) return;
  // Pending ranges. The smaller part is always sorted first, so the stack
  // never holds more than log2(count) ranges.
  struct Range {
    Byte* lo;
    Byte* hi;
  } stack[64];
  int depth = 0;
  Byte* lo = static_cast<Byte*>(base);
  Byte* hi = lo + (count - 1) * size;
  for (;;) {
    const std::size_t n = static_cast<std::size_t>(hi - lo) / size + 1;
    if (n <= kCutoff) {
      short_sort(lo, hi, size, compare);
    } else {
      swap_elements(lo + (n / 2) * size, lo, size);  // the middle is the pivot
      Byte* low = lo;
      Byte* high = hi + size;
      for (;;) {
        do low += size;
        while (low <= hi && compare(low, lo) <= 0);
        do high -= size;
        while (high > lo && compare(high, lo) >= 0);
        if (high < low) break;
        swap_elements(low, high, size);
      }
      swap_elements(lo, high, size);
      // Left part lo .. high-1, right part low .. hi.
      const std::size_t left = static_cast<std::size_t>(high - lo) / size;
      const std::size_t right = low <= hi ? static_cast<std::size_t>(hi - low) / size + 1 : 0;
      if (left >= right) {
        if (left > 1) stack[depth++] = {lo, high - size};
        if (right > 1) {
          lo = low;
          continue;
        }
      } else {
        if (right > 1) stack[depth++] = {low, hi};
        if (left > 1) {
          hi = high - size;
          continue;
        }
      }
    }
    if (depth == 0) return;
    --depth;
    lo = stack[depth].lo;
    hi = stack[depth].hi;
  }
}

void LX_ShellSort(void* base, std::size_t count, std::size_t size, LX_Compare_Function compare) {
  if (count < 2 || size == 0) return;
  Byte* a = static_cast<Byte*>(base);
  for (std::size_t gap = count / 2; gap > 0; gap /= 2) {
    for (std::size_t i = gap; i < count; ++i) {
      for (std::size_t j = i - gap;; j -= gap) {
        Byte* x = a + j * size;
        Byte* y = a + (j + gap) * size;
        if (compare(x, y) <= 0) break;
        swap_elements(x, y, size);
        if (j < gap) break;
      }
    }
  }
}
