// The records of the animation system: reference-counted controllers (keys
// and the rules that give a value at any time) and keyframes, with the
// channel record (one animated parameter of one owner) that the scene
// database holds (toolkit/scene/channel_record.h); and the creation and
// deletion of channel and controller nodes of the current scene.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/nodes.h"

// Key flag bits.
inline constexpr std::uint32_t LX_KF_FRAME_LOCKED = 1;
inline constexpr std::uint32_t LX_KF_VALUE_LOCKED = 2;
inline constexpr std::uint32_t LX_KF_DELETE_LOCKED = 4;
inline constexpr std::uint32_t LX_KF_TANGENTS_LOCKED = 16;
inline constexpr std::uint32_t LX_KF_CONSTANT_VELOCITY = 32;

// Rotation-form bits of a key.
inline constexpr std::int16_t LX_KF_QUAT_SET = 1;
inline constexpr std::int16_t LX_KF_ANGLEAXIS_SET = 2;

// One key, owned by its controller's list.
struct LX_AnimKeyframe_Node {
  std::int32_t time;   // ticks
  LdToken value_kind;  // Lt_VALUE, Lt_VECTORVALUE, Lt_QUATVALUE, Lt_ANGLEAXISVALUE
  float value[3];
  LdQuaternion rotation;           // relative to the previous key
  LdQuaternion absolute_rotation;  // derived: product of the relative rotations so far
  LdVector axis;                   // the relative rotation in angle-axis form
  double angle;                    // radians
  std::int16_t rotation_forms;     // LX_KF_QUAT_SET, LX_KF_ANGLEAXIS_SET
  // Value keys: per component, Bezier in value units per tick (the in
  // tangent negated), TCB per segment. Rotation keys: the control
  // quaternions A (in) and B (out), x y z w.
  double in_tangent[4];
  double out_tangent[4];
  LdToken in_tangent_type;
  LdToken out_tangent_type;
  float tension;
  float continuity;
  float bias;
  float ease_from;
  float ease_to;
  std::uint32_t flags;  // LX_KF_ bits
  LX_AnimKeyframe_Node* previous;
  LX_AnimKeyframe_Node* next;
};

// The payload of a controller node.
struct LX_AnimController_Struct {
  std::int16_t references;  // holders sharing the controller
  LdToken type;             // Lt_KFCONSTANT, Lt_KFLINEAR, Lt_KFBEZIER, Lt_KFTCB, Lt_TRANSLATEPATH, Lt_NOISE
  LdToken pre_extrapolation;
  LdToken post_extrapolation;
  float bumpiness;
  std::int16_t fractal;
  std::int16_t clamp_positive;
  std::int32_t random_seed;
  float intensity;
  std::int32_t ramp_in;   // ticks
  std::int32_t ramp_out;  // ticks
  LX_AnimKeyframe_Node* first_key;
  LX_AnimKeyframe_Node* last_key;  // trusted only while tail_valid is set
  std::int16_t tail_valid;
  std::int16_t derived_current;  // tangents and rotation forms match the keys
  // 1 until a channel takes over the reference the controller was made
  // with; every later channel adds one, so references count the channels.
  std::int16_t creator_reference;
};

inline LX_AnimController_Struct* LX_Controller_Of(const Comm_Type* node) {
  return static_cast<LX_AnimController_Struct*>(node->payload);
}

// --- channels and controllers -------------------------------------------

// A channel node of the scene's channel list, appended to *chain when chain
// is given; null after ERR_EXISTS_GENERIC when the name is taken.
Comm_Type* LX_Alloc_AnimChannel_Node(const char* name, Comm_Type** chain);
// A controller node with reference count 1; null after ERR_EXISTS_GENERIC.
Comm_Type* LX_Alloc_AnimController_Node(const char* name);
// Deletes one channel (unlinked from *chain, its controller released); its
// children stay in the channel list, without parent.
void LX_Delete_Single_AnimChannel_Node(Comm_Type* node, Comm_Type** chain);
// Deletes every channel of the chain with its descendants; *chain ends null.
void LX_Delete_AnimChannel_Nodes(Comm_Type** chain);
// Releases one reference; the last frees the controller and its keys.
void LX_Delete_AnimController_Node(Comm_Type* node);
// Makes controller (or none) the channel's controller, releasing the one it
// had. The channel holds one reference, so a controller's references equal
// the channels that name it.
void LX_Anim_Assign_Controller(Comm_Type* channel, Comm_Type* controller);

void LX_Delete_All_AnimKeyframe_Nodes(LX_AnimKeyframe_Node** head);
LX_AnimController_Struct* LX_GetAnimControllerPtrFromAnimChanNode(const Comm_Type* node);
// Null for a noise controller.
LX_AnimKeyframe_Node* LX_GetKeyFramePtrFromAnimChanNode(const Comm_Type* node);
// 4 for rotation keys, 3 for vector keys, else 1.
int LX_KeyframeGetNumValueComponents(const LX_AnimKeyframe_Node* key);
void LX_UpdateLastKeyframePointer(LX_AnimController_Struct* controller);
LX_AnimKeyframe_Node* lx_anim_last_keyframe(LX_AnimKeyframe_Node* first);
int lx_anim_count_keyframes(const LX_AnimKeyframe_Node* first);
// Frees the keys of a controller that is not a noise controller.
void lx_anim_release_controller_keys(LX_AnimController_Struct* controller);

// True when node is a live channel (controller) node of the current scene.
// The address is looked up, never read, so any value may be asked about.
bool LX_Anim_Is_Channel_Node(const void* node);
bool LX_Anim_Is_Controller_Node(const void* node);

// Frees every channel and controller left in the current scene's lists;
// for emptying a scene after its owners have gone.
void LX_Anim_Delete_Scene_Animation();

// --- channel trees ----------------------------------------------------------

// Depth first over the chain: a channel of the type, else its children,
// else the next channel. *result is left alone when nothing matches.
void LX_FindAnimChannel(Comm_Type** result, Comm_Type* chain, LdToken type);
// A channel is active when it has a controller with keys, or a noise
// controller of intensity above 0 while noise is not excluded.
bool LX_Anim_Channel_Is_Active(const Comm_Type* channel, std::int16_t exclude_noise);
void LX_HasActiveChannels(std::int16_t* flag, std::int16_t exclude_noise, Comm_Type* chain);
void LX_CountNumActiveChannels(std::int32_t* count, std::int16_t exclude_noise, Comm_Type* chain);

// --- copies and moves of channel trees ----------------------------------------

// Copies the chain from first into *target_head for a new owner (and
// sub-owner, a surface-texture layer); 0 on success.
int LX_Copy_Local_Animation_Channels(Comm_Type* first, Comm_Type** target_head, Comm_Type* owner, void* sub_owner);
// A new controller node (uniquely named after the source) with the source's
// settings and a copy of every key, referenced by no channel yet; null for
// none.
Comm_Type* lx_copy_anim_controller(const Comm_Type* source);
// Converts the instance's rotation channel to the form (Lt_EULERROTATE or
// Lt_QUATROTATE); 0, or 1 after a report.
int LX_ReplaceAnimationChannels(Comm_Type* instance, LdToken form);
// Moves the source instance's channel tree to the target, whose own
// channels are deleted first; 0, or 1 after a report.
int LX_MoveAllAnimationChannels(Comm_Type* source, Comm_Type* target);
// Points the owner link of each channel of the chain at owner.
void LX_Fixup_AnimChannel_ParentPtrs(Comm_Type* channels, void* owner);

// --- what the runtime's argument parsers ask of channels ----------------------

// True when node is an animation channel node of the current scene.
bool LX_AnimChannel_Is_Known(const Comm_Type* node);
// Records in a new channel its type, its owner, the owner's kind token and
// the caller's extra word.
void LX_AnimChannel_Set_Owner(Comm_Type* channel, LdToken type, void* owner, LdToken owner_kind,
                              const void* extra);
// The channel node's name.
const char* LX_AnimChannel_Name(const Comm_Type* channel);
