// Which triangles the current ray of a worker has tested (or leaves from):
// every triangle of a frame's records gets a number, and each worker keeps
// the numbers its current ray marked, forgotten when the worker goes on to
// another ray. A ray's tests are never interleaved with another ray's on
// the same worker (a child ray is marked and traced after its parent's
// walk), so this answers as a per-record table of ray ids would.
//
// The marks are 64-bit words of bits (64 numbers each) in a small
// open-addressed table keyed by word number; each slot carries the
// generation of the ray that made it, so going on to another ray clears
// nothing but a counter, and a ray touches a few lines, not a bit per
// triangle of the frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "toolkit/raytrace/rt_types.h"

// Storage of whole cache lines of its own: a worker writes its table at
// every test of its ray, and a block of another's on the table's first or
// last line would be taken from whoever reads it.
template <class T>
struct LX_RT_Line_Allocator {
  using value_type = T;
  LX_RT_Line_Allocator() = default;
  template <class U>
  LX_RT_Line_Allocator(const LX_RT_Line_Allocator<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new((n * sizeof(T) + 63) & ~std::size_t(63), std::align_val_t{64}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  friend bool operator==(const LX_RT_Line_Allocator&, const LX_RT_Line_Allocator&) { return true; }
};

class LX_RT_Mailbox {
 public:
  // Whether number n (>= 0) is marked.
  bool seen(std::int64_t n) const {
    const std::uint64_t want = tag(n);
    for (std::size_t s = slot_of(n);; s = (s + 1) & mask_) {
      const Slot& at = slots_[s];
      if (at.tag == want) return at.bits >> (n & 63) & 1u;
      if ((at.tag & 0xFF) != gen_) return false;
    }
  }
  // The word holding n's bit (bit n & 63), made empty for this ray when it
  // had none: marking sets the bit, so one look-up serves a test and its mark.
  std::uint64_t& word(std::int64_t n) {
    const std::uint64_t want = tag(n);
    for (std::size_t s = slot_of(n);; s = (s + 1) & mask_) {
      Slot& at = slots_[s];
      if (at.tag == want) return at.bits;
      if ((at.tag & 0xFF) != gen_) {
        if (2 * (used_ + 1) > slots_.size()) {
          grow();
          return word(n);
        }
        ++used_;
        at = {want, 0};
        return at.bits;
      }
    }
  }
  void mark(std::int64_t n) { word(n) |= std::uint64_t(1) << (n & 63); }
  // Starts ray `ray`'s marks unless it is the ray the box holds.
  void hold(std::int32_t ray) {
    if (ray != ray_ || slots_.empty()) next_ray(ray);
  }
  void reset();

 private:
  struct Slot {
    // word number << 8 | generation (0: never used); numbers stay far
    // below 2^56, being counts of a frame's triangles.
    std::uint64_t tag;
    std::uint64_t bits;
  };
  std::uint64_t tag(std::int64_t n) const { return static_cast<std::uint64_t>(n) >> 6 << 8 | gen_; }
  std::size_t slot_of(std::int64_t n) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(n >> 6) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void next_ray(std::int32_t ray);
  void grow();

  std::int32_t ray_ = 0;  // ray ids start at 1
  std::uint32_t gen_ = 1;
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 64;
  std::vector<Slot, LX_RT_Line_Allocator<Slot>> slots_;
};

// Each worker's box on lines of its own.
struct alignas(64) LX_RT_Worker_Mailbox {
  LX_RT_Mailbox box;
};
extern LX_RT_Worker_Mailbox lx_rt_mailboxes[LX_RT_MAX_WORKERS];

// Numbers for `count` triangles; returns the first.
std::int64_t LX_RT_Mailbox_Reserve(std::int32_t count);
// The worker's mailbox holding ray `ray`'s marks.
inline LX_RT_Mailbox& LX_RT_Mailbox_For(int worker, std::int32_t ray) {
  LX_RT_Mailbox& b = lx_rt_mailboxes[worker >= 0 && worker < LX_RT_MAX_WORKERS ? worker : 0].box;
  b.hold(ray);
  return b;
}
// Whether the worker's ray has tested triangle `n` already.
bool LX_RT_Mailbox_Seen(int worker, std::int32_t ray, std::int64_t n);
void LX_RT_Mailbox_Mark(int worker, std::int32_t ray, std::int64_t n);
// Forgets every number and frees the marks (between frames).
void LX_RT_Mailbox_Reset();
