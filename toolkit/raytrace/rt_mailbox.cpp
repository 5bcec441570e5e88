/*
 * Hands out triangle numbers from one shared counter and does the rarer work of each worker's mark
 * table. Look-ups reach next_ray when the ray changes and grow when a table would pass half full.
 * Numbers and marks are reset together between frames.
 */
#include "toolkit/raytrace/rt_mailbox.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<std::int64_t> next_number{0};

// A ray marks a few dozen words: 256 slots rarely grow.
constexpr std::size_t kFirstSlots = 256;

}  // namespace

LX_RT_Worker_Mailbox lx_rt_mailboxes[LX_RT_MAX_WORKERS];

void LX_RT_Mailbox::next_ray(std::int32_t ray) {
  ray_ = ray;
  used_ = 0;
  if (slots_.empty()) {
    slots_.assign(kFirstSlots, Slot{0, 0});
    mask_ = kFirstSlots - 1;
    // The top 8 bits of the hash pick one of 256 slots, so this must agree with kFirstSlots.
    shift_ = 64 - 8;
    gen_ = 1;
    return;
  }
  // Generations run 1..255; at the wrap every slot is emptied once.
  if (++gen_ > 0xFF) {
    // Otherwise marks 255 rays old would carry the current generation again.
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    gen_ = 1;
  }
}

void LX_RT_Mailbox::grow() {
  decltype(slots_) old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{0, 0});
  mask_ = slots_.size() - 1;
  --shift_;
  used_ = 0;
  for (const Slot& s : old) {
    if ((s.tag & 0xFF) != gen_) continue;
    // Back from word number to its first triangle: word 3 gives 192.
    const std::int64_t n = static_cast<std::int64_t>(s.tag >> 8 << 6);
    word(n) = s.bits;
  }
}

void LX_RT_Mailbox::reset() {
  decltype(slots_)().swap(slots_);
  ray_ = 0;
  used_ = 0;
  mask_ = 0;
  shift_ = 64;
  gen_ = 1;
}

std::int64_t LX_RT_Mailbox_Reserve(std::int32_t count) {
  return next_number.fetch_add(count > 0 ? count : 0, std::memory_order_relaxed);
}

bool LX_RT_Mailbox_Seen(int worker, std::int32_t ray, std::int64_t n) {
  return n >= 0 && LX_RT_Mailbox_For(worker, ray).seen(n);
}

void LX_RT_Mailbox_Mark(int worker, std::int32_t ray, std::int64_t n) {
  if (n >= 0) LX_RT_Mailbox_For(worker, ray).mark(n);
}

void LX_RT_Mailbox_Reset() {
  next_number = 0;
  for (LX_RT_Worker_Mailbox& b : lx_rt_mailboxes) b.box.reset();
}
