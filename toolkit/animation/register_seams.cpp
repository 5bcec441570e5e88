// The animation library's start-up registration: what the runtime's
// argument parsers and the scene database ask of channels, and the answers
// to the parsers' channel questions.
#include "toolkit/animation/register_seams.h"

#include "toolkit/animation/anim_bdf.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/key_setting.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/animation_services.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/register_seams.h"

// Connects the animation library to the argument parsers and the scene database, which reach it
// only through two tables of function pointers. The small functions answer the parsers' questions
// about channel nodes or turn a scene request into an Lx_AnimSetKey call.
// LX_Register_Animation_Seams puts them, with the library's own functions, into the tables, so it
// has to run before anything calls through those.
bool LX_AnimChannel_Is_Known(const Comm_Type* node) { return LX_Anim_Is_Channel_Node(node); }

void LX_AnimChannel_Set_Owner(Comm_Type* channel, LdToken type, void* owner, LdToken owner_kind,
                              const void* extra) {
  // A node without a channel record is left alone. Otherwise the record keeps the bare addresses
  // of owner and extra; nothing is copied here.
  if (!channel || !LX_Channel_Of(channel)) return;
  LX_AnimChannel_Struct* ch = LX_Channel_Of(channel);
  ch->type = type;
  ch->parent = owner;
  ch->parent_kind = owner_kind;
  ch->texture_layer = const_cast<void*>(extra);
}

const char* LX_AnimChannel_Name(const Comm_Type* channel) { return channel ? channel->name : nullptr; }

void LX_Anim_Record_Instance_Key(const char* instance, LdToken channel) {
  // Lt_CMDSEP parts the commands and Lt_CMDEND closes the variable argument list, so the order of
  // the arguments matters.
  Lx_AnimSetKey(nullptr, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, instance, Lt_CMDSEP, channel, Lt_CMDEND);
}

void LX_Anim_Record_Camera_Key(const char* camera, LdToken channel) {
  Lx_AnimSetKey(nullptr, Lt_CAMERA, Lt_CMDSEP, Lt_NAME, camera, Lt_CMDSEP, channel, Lt_CMDEND);
}

void LX_Register_Animation_Seams() {
  LX_Register_Scene_Seams();
  // The assignment replaces the whole table: a member not named here is reset to its default, not
  // kept.
  Lv_Runtime_Animation_Seam = {
      .find_channel = LX_FindAnimChannel,
      .alloc_channel_node = LX_Alloc_AnimChannel_Node,
      .is_channel = LX_AnimChannel_Is_Known,
      .set_owner = LX_AnimChannel_Set_Owner,
      .channel_name = LX_AnimChannel_Name,
  };
  Lv_Scene_Animation_Seam = {
      .delete_channel_nodes = LX_Delete_AnimChannel_Nodes,
      .delete_channel_node = LX_Delete_Single_AnimChannel_Node,
      .copy_local_channels = LX_Copy_Local_Animation_Channels,
      .find_channel = LX_FindAnimChannel,
      .has_active_channels = LX_HasActiveChannels,
      .count_active_channels = LX_CountNumActiveChannels,
      .delete_scene_animation = LX_Anim_Delete_Scene_Animation,
      .replace_channels = LX_ReplaceAnimationChannels,
      .move_channels = LX_MoveAllAnimationChannels,
      .set_instance_key = LX_Anim_Record_Instance_Key,
      .set_camera_key = LX_Anim_Record_Camera_Key,
      .write_bdf_channels = LX_Write_BDF_Local_Animation_Channels,
      .read_bdf_channel = LX_Read_BDF_Animation_Channel,
  };
}
