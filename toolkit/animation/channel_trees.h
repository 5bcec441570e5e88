// Channel trees of animatable owners: the default trees of instances and
// cameras, the owner's chain by kind and name, the first three children of
// a channel, re-forming rotation and position channels, moving and
// repointing trees, and removing redundant keys or shifting all keys.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"

// One row of a default channel table; a row with a null name ends it.
struct LX_Default_Channel_Row {
  std::int16_t level;  // 0 top level, L a child of the last channel of level L-1
  const char* name;
  const LdToken* type;  // the token's global (tokens are set up at start)
  std::int16_t opened;
};

// Builds the table into *chain for the owner; the number of channels made,
// 0 when the chain already held channels.
int lx_anim_add_default_channels(void* owner, LdToken owner_kind, void* texture_layer, Comm_Type** chain,
                                 const LX_Default_Channel_Row* table);
int LX_Anim_AddDefaultInstanceAnimChannels(Comm_Type* instance);
int LX_Anim_AddDefaultCameraAnimChannels(Comm_Type* camera);

// The head of the named owner's top-level chain (the chain's address, so
// that it can be changed), or null: silently for a missing owner, after
// ERR_BAD_TOKEN for another kind.
Comm_Type** LX_Lookup_Animation_Channel_Chain(LdToken kind, const char* name);
Comm_Type* LX_Lookup_Animation_Channel_Ptr(LdToken kind, const char* name);

// The first three children of a channel, taken as X, Y and Z.
struct LX_Anim_XYZ_Set {
  Comm_Type* parent;
  Comm_Type* axis[3];
  LX_AnimController_Struct* controller[3];
  LX_AnimKeyframe_Node* first_key[3];
};
// True when all three children exist.
bool lx_anim_get_xyz_children(Comm_Type* parent, LX_Anim_XYZ_Set* set);

// Converts the rotation channel of the chain's transform channel to
// Lt_EULERROTATE or Lt_QUATROTATE form; 0, or 1 after a report.
int LX_Replace_Rotation_Channel(Comm_Type** chain, LdToken form);
// XYZ position (Lt_TRANSLATEPATH) or look-at (Lt_LOOKATPATH) channels to
// path form, the timing child keyed 0 and 100 over the path's time range;
// the timing channel's last key, or null when nothing changed.
LX_AnimKeyframe_Node* lx_replace_xyz_with_path_channels(Comm_Type** chain, LdToken path_type,
                                                        LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                                        LX_AnimController_Struct* z);
// Back from path form to X, Y, Z children (xyz_type Lt_TRANSLATE or
// Lt_LOOKAT); the path controller is required.
void lx_replace_path_with_xyz_channels(Comm_Type** chain, LdToken xyz_type, LX_AnimController_Struct* path);

// Points the surface-texture-layer channels of the chain at the surface or
// at the layer.
void LX_Fixup_SurfTxtrAnimChannel_Surface(Comm_Type* chain, void* surface);
void LX_Fixup_SurfTxtrAnimChannel_SubParentPtrs(Comm_Type* chain, void* layer);

// Removes redundant keys of the channel or of its axis children; 0, or 1
// after a report for a channel type it does not handle.
int LX_AnimOptimizeChannels(Comm_Type* channel);
// Adds (scale: multiplies) the deltas to every key of the X, Y and Z
// children; 0, or 1 after a report for a channel type it does not handle.
int LX_Anim_Apply_Global_Kf_Delta_Change(Comm_Type* channel, float dx, float dy, float dz);
