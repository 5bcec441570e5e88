#include "toolkit/raytrace/rt_mailbox.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "toolkit/raytrace/rt_types.h"

namespace {

std::atomic<std::int64_t> next_number{0};

struct alignas(64) Mailbox {
  std::int32_t ray = 0;  // ray ids start at 1
  std::vector<std::uint64_t> bits;
  std::vector<std::size_t> touched;  // words with a bit set for this ray
};
Mailbox boxes[LX_RT_MAX_WORKERS];

Mailbox& box_for(int worker, std::int32_t ray) {
  Mailbox& b = boxes[worker >= 0 && worker < LX_RT_MAX_WORKERS ? worker : 0];
  if (b.ray != ray) {
    for (std::size_t w : b.touched) b.bits[w] = 0;
    b.touched.clear();
    b.ray = ray;
  }
  return b;
}

}  // namespace

std::int64_t LX_RT_Mailbox_Reserve(std::int32_t count) {
  return next_number.fetch_add(count > 0 ? count : 0, std::memory_order_relaxed);
}

bool LX_RT_Mailbox_Seen(int worker, std::int32_t ray, std::int64_t n) {
  if (n < 0) return false;
  Mailbox& b = box_for(worker, ray);
  const std::size_t w = static_cast<std::size_t>(n >> 6);
  return w < b.bits.size() && (b.bits[w] >> (n & 63) & 1u);
}

void LX_RT_Mailbox_Mark(int worker, std::int32_t ray, std::int64_t n) {
  if (n < 0) return;
  Mailbox& b = box_for(worker, ray);
  const std::size_t w = static_cast<std::size_t>(n >> 6);
  if (w >= b.bits.size()) {
    // Sized for every number handed out so far, so it grows rarely.
    const std::size_t all = static_cast<std::size_t>(next_number.load(std::memory_order_relaxed) >> 6) + 1;
    b.bits.resize(std::max(all, w + 1), 0);
  }
  if (!b.bits[w]) b.touched.push_back(w);
  b.bits[w] |= std::uint64_t(1) << (n & 63);
}

void LX_RT_Mailbox_Reset() {
  next_number = 0;
  for (Mailbox& b : boxes) {
    b.ray = 0;
    std::vector<std::uint64_t>().swap(b.bits);
    std::vector<std::size_t>().swap(b.touched);
  }
}
