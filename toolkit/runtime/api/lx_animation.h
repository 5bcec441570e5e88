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

// The scene-wide animation settings: range, current time, frame rate,
// auto-record and the defaults of new keys, controllers and channels.
// Keyword lists up to Lt_CMDEND; 0 when the whole list was processed.
int Lx_Animation(LdToken keyword, ...);
int Lx_Inquire_Animation(LdToken keyword, ...);

// One channel, named by the head (Lt_CHANNELID and the channel node, or
// Lt_CHANNELNAME and its name), then keywords up to Lt_CMDEND. *found is 1,
// or 0 when the head names no channel. 0 when the whole list was processed.
int Lx_AnimChannel(LdInt* found, LdToken selector, ...);
int Lx_Inquire_AnimChannel(LdInt* found, LdToken selector, ...);

// One controller and its keys, named by the head (Lt_CTRLRID and the
// controller node, or Lt_CTRLRNAME and its name). *found is 1, or 0 when
// the head names no controller or the selected key does not exist.
int Lx_AnimController(LdInt* found, LdToken selector, ...);
int Lx_Inquire_AnimController(LdInt* found, LdToken selector, ...);

// The default channel tree of an instance or camera (kind, name, Lt_ALL
// entries, Lt_CMDEND): instances get "Transform" with position, rotation
// and scale; cameras also look-at, roll and field of view.
int Lx_AddDefaultAnimationChannels(const void* kind, const char* name, ...);

struct LX_AnimChan_Walk_Info;
// Called for each channel visited; *action 1 stops the walk, 2 skips the
// channel's children.
using LX_AnimChan_Walk_Callback = void (*)(LX_AnimChan_Walk_Info* info, LdInt* action);

// What a walk tells its callback about one channel; one record per level.
struct LX_AnimChan_Walk_Info {
  const char* name;
  void* client_data1;
  void* client_data2;
  LdToken type;
  const char* parent_name;  // null without parent
  LdToken parent_kind;      // null without parent
  std::int16_t texture_layer;
  std::int16_t has_controller;
  std::int16_t has_keys;  // a controller other than noise, with keys
  std::int16_t children_have_controller;
  std::int16_t children_have_keys;
  std::int16_t followers_have_controller;
  std::int16_t followers_have_keys;
  std::int16_t opened;
  std::int16_t level;  // 0 for the owner's own chain
  std::uint8_t has_next;
  std::uint8_t has_children;
  LX_AnimChan_Walk_Callback callback;
  LX_AnimChan_Walk_Info* array;  // the first of the level records
  void* channel;                 // LX_AnimChannel_Struct
  void* controller;              // LX_AnimController_Struct, or null
  void* first_key;               // null for a noise controller
};
inline constexpr int LX_ANIMCHAN_WALK_LEVELS = 20;

// Visits the owner's channels depth first (levels 0 to 19); *count (when
// given) receives the number visited. end must be 0 (Lt_CMDEND).
int Lx_AnimChan_Walk_Tree(LdInt* count, const void* kind, const char* name, void* client_data1,
                          void* client_data2, LX_AnimChan_Walk_Callback callback, const void* end);
// *result 1 when the owner has an active channel; noise controllers count
// unless exclude_noise is set. end must be 0 (Lt_CMDEND).
int Lx_NodeHasActiveChannels(const void* kind, const char* name, std::int16_t exclude_noise,
                             std::int16_t* result, const void* end);

// Keys from the present state of an item (kind Lt_INSTANCE, Lt_CAMERA,
// Lt_LIGHT, Lt_SURFACE or Lt_TEXTURE; Lt_CMDSEP, Lt_NAME, name, Lt_CMDSEP,
// then options such as Lt_TIME &ticks, Lt_SETKEYSALL, or a channel keyword
// with optional Lt_XAXIS, Lt_YAXIS, Lt_ZAXIS, up to Lt_CMDEND). *count (when
// given) receives the keys set or deleted. 0 when the whole list was
// processed.
int Lx_AnimSetKey(LdInt* count, const void* kind, ...);
int Lx_AnimDeleteKeys(LdInt* count, const void* kind, ...);
