// Key reduction: thinning a time-ordered key list to the keys that keep the
// curve within the scene's distance and angle tolerances of the curve
// through all keys, and the time extents of a key list.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// Time extents when no key was seen.
inline constexpr std::int32_t LX_ANIM_NO_EARLIEST = 268435455;
inline constexpr std::int32_t LX_ANIM_NO_LATEST = -999999;

// Removes from *head every key the curve can do without, judged as a TCB
// curve sampled from start to end every step ticks. angle_flag: single
// values are angles in radians. The first and the last key always stay, so
// *head never changes.
void LX_ReduceKeys(LX_AnimKeyframe_Node** head, std::int32_t start, std::int32_t end, std::int32_t step,
                   std::int16_t angle_flag);

// A list whose keys all hold one value (resampled from a track that cannot
// change) reduces the same way whatever its length: of n keys the first and
// the last three stay, or, when the first key turns by half a revolution,
// the first two and the last two; and they end with the same rotations and
// tangents. True when the list is such a list (its keys alike but for their
// times and the first key's own rotation) and the rounding of its curve
// lies far inside the scene's tolerances, so that no trial removal fails:
// then the first two and the last four of the n keys, reduced by
// lx_anim_reduce_flat_keys, end as the whole list would.
bool lx_anim_flat_keys_reduce_alike(const LX_AnimKeyframe_Node* first, std::int16_t angle_flag);
// LX_ReduceKeys of such a list, every trial removal taken as holding: no
// samples, no window evaluations, and no interrupt checks (nothing long
// runs).
void lx_anim_reduce_flat_keys(LX_AnimKeyframe_Node** head, std::int16_t angle_flag);

// Widens [*earliest, *latest] by the key times of the list; with reset set
// the pair starts as LX_ANIM_NO_EARLIEST, LX_ANIM_NO_LATEST.
void LX_FindKeyframeListTimeExtents(const LX_AnimKeyframe_Node* first, std::int16_t reset, std::int32_t* earliest,
                                    std::int32_t* latest);

// The number of samples start, start + step, ... not past end; 0 for a
// step below 1 or an end before start.
std::int64_t lx_anim_sample_count(std::int32_t start, std::int32_t end, std::int32_t step);
