// A worker's current ray carried into the space of the primitive records it
// meets, so that a ray walking several cells of one instance's triangles is
// transformed once. Each thread keeps a small table of its own: a slot per
// worker inside the shared records put every worker's slot on the same few
// cache lines, and each ray's first test of a record wrote there.
#pragma once
#include <atomic>
#include <cstdint>

#include "toolkit/raytrace/rt_lifecycle.h"

struct LX_RT_Ray_In_Record {
  const void* record = nullptr;
  std::int32_t ray = 0;
  std::uint32_t epoch = 0;
  double scale = 0;
  float origin[3] = {};
  float direction[3] = {};
};

// The entry of `record` for this thread; whether it holds ray `ray` is for
// the caller to check with LX_RT_Ray_Cached (a miss is transformed again, to
// the same values).
inline LX_RT_Ray_In_Record& LX_RT_Ray_Cache_Entry(const void* record) {
  thread_local LX_RT_Ray_In_Record table[256];
  const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record));
  return table[(h * 0x9E3779B97F4A7C15ull) >> 56];
}

inline bool LX_RT_Ray_Cached(const LX_RT_Ray_In_Record& e, const void* record, std::int32_t ray) {
  return e.record == record && e.ray == ray && e.epoch == Lv_RT_Ray_Id_Epoch.load(std::memory_order_relaxed);
}
