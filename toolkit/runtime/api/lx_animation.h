// Animation calls of the toolkit API: evaluating a controller at a time and
// posing the whole scene at a time, with the key statistics record.
// Animation time is an integer count of ticks, 4800 to the second.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

inline constexpr LdInt LX_TICKS_PER_SECOND = 4800;

// Key statistics of a scene. Without keys, earliest holds 268435455 and
// latest -999999.
struct LX_AnimStatistics {
  std::int32_t earliest;
  std::int32_t latest;
  std::int16_t noise;  // 1 when some channel has a noise controller
  std::int32_t total;  // keys of all channels that have an owner
  std::int32_t instances;
  std::int32_t surfaces;
  std::int32_t texture_layers;
  std::int32_t textures;
  std::int32_t cameras;
  std::int32_t lights;
};

// The value of a controller at a time, into out (three floats; the first is
// set to 0 before anything else). selector is Lt_CTRLRID with the controller
// node, or Lt_CTRLRNAME with its name. 1 when a value was produced, else 0.
int Lx_AnimEvaluateSingleValueController(LdToken selector, const void* controller,
                                         float default_value, LdInt time, float* out);

// Makes time the scene's current time and poses every animated instance and
// camera at it; the front end calls it with 0 after each import. 0 on
// success.
int Lx_Anim_EvaluateSceneAtTime(LdInt time);

// Animation channels by identifier (Lt_CHANNELID, id, items..., Lt_CMDEND).
int Lx_AnimChannel(LdToken selector, ...);
int Lx_Inquire_AnimChannel(LdToken selector, ...);
