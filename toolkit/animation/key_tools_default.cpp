// Key reduction, resampling, statistics and the adjacent-key search are not
// written yet: until they are, each reports that it is not available in
// this build and leaves its results empty. Their code replaces this file.
#include "toolkit/animation/key_tools.h"
#include "toolkit/runtime/seam.h"

namespace {
// The subject named in the reports of the extents, reduction and resampling functions; the
// statistics and adjacent-key functions pass their own.
constexpr const char* kWhat = "key reduction and resampling";
}

void LX_FindKeyframeListTimeExtents(const LX_AnimKeyframe_Node*, std::int16_t reset, std::int32_t* earliest,
                                    std::int32_t* latest) {
  LX_Report_Not_In_Build("LX_FindKeyframeListTimeExtents()", kWhat);
  // Without reset the two values stay as the caller had them, so extents can be gathered over
  // several lists. With reset they become the markers for no time found.
  if (reset) {
    *earliest = LX_ANIM_NO_EARLIEST;
    *latest = LX_ANIM_NO_LATEST;
  }
}

// The list and its head are left as they are, so a caller goes on with all of its keys.
void LX_ReduceKeys(LX_AnimKeyframe_Node**, std::int32_t, std::int32_t, std::int32_t, std::int16_t) {
  LX_Report_Not_In_Build("LX_ReduceKeys()", kWhat);
}

int LX_ResampleXYZKeyframesToMotionPath(LX_AnimController_Struct*, LX_AnimController_Struct*,
                                        LX_AnimController_Struct*, LX_AnimKeyframe_Node** path) {
  *path = nullptr;
  LX_Report_Not_In_Build("LX_ResampleXYZKeyframesToMotionPath()", kWhat);
  // Answering 0 together with the null head follows the resamplers' contract that the lists hold
  // no keys; the caller has nothing to free.
  return 0;
}

int LX_ResampleMotionChannelToXYZKeyframes(LX_AnimController_Struct*, LX_AnimKeyframe_Node** x,
                                           LX_AnimKeyframe_Node** y, LX_AnimKeyframe_Node** z) {
  *x = *y = *z = nullptr;
  LX_Report_Not_In_Build("LX_ResampleMotionChannelToXYZKeyframes()", kWhat);
  return 0;
}

int LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(LX_AnimController_Struct*,
                                                                        LX_AnimKeyframe_Node** out) {
  *out = nullptr;
  LX_Report_Not_In_Build("LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes()", kWhat);
  return 0;
}

int LX_ResampleSingleFloatKeyframes(LX_AnimController_Struct*, LX_AnimKeyframe_Node** out) {
  *out = nullptr;
  LX_Report_Not_In_Build("LX_ResampleSingleFloatKeyframes()", kWhat);
  return 0;
}

void LX_AnimRetrieveStatistics(LX_AnimStatistics* statistics) {
  *statistics = {};
  // Clearing alone would leave both extents at 0, which is a real key time, so the markers are set
  // after it.
  statistics->earliest = LX_ANIM_NO_EARLIEST;
  statistics->latest = LX_ANIM_NO_LATEST;
  LX_Report_Not_In_Build("LX_AnimRetrieveStatistics()", "animation statistics");
}

std::int32_t LX_Anim_Find_Adjacent_Key(LdToken, std::int32_t*, std::int32_t) {
  LX_Report_Not_In_Build("LX_Anim_Find_Adjacent_Key()", "the adjacent-key search");
  // The marker stands for no key found; the time argument passed by pointer is not written.
  return LX_ANIM_NO_EARLIEST;
}
