// The scene database's animation seam and its defaults for a program
// without the animation library, where no channel exists.
#include "toolkit/scene/animation_services.h"

#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/seam.h"

namespace {

void no_channels(Comm_Type**) {}
void no_channel(Comm_Type*, Comm_Type**) {}
int no_channels_to_copy(Comm_Type*, Comm_Type**, Comm_Type*, void*) { return 0; }
void channel_not_found(Comm_Type**, Comm_Type*, LdToken) {}
void none_active(std::int16_t*, std::int16_t, Comm_Type*) {}
void none_counted(std::int32_t*, std::int16_t, Comm_Type*) {}
void no_scene_animation() {}

int replace_not_in_build(Comm_Type*, LdToken) {
  LX_Report_Not_In_Build("LX_ReplaceAnimationChannels()", "the animation library");
  return 1;
}

int move_not_in_build(Comm_Type*, Comm_Type*) {
  LX_Report_Not_In_Build("LX_MoveAllAnimationChannels()", "the animation library");
  return 1;
}

void keys_not_in_build(const char*, LdToken) {
  LX_Report_Not_In_Build("Lx_AnimSetKey()", "recording animation keys");
}

int no_channels_to_write(LX_BDF_Writer*, const char*, Comm_Type*) { return 0; }

// The skip's own status is returned, so a failed read still stops the caller.
int skip_channel_block(LX_BDF_Reader* file, const char* path, Comm_Type**) {
  // The channel block's own header is open: the skip runs to its end.
  return LX_Read_BDF_SkipPacket(file, path, 1114, -1, 0);
}

}  // namespace

extern constexpr LX_Scene_Animation_Seam Lv_Scene_Animation_Seam_Defaults = {
    .delete_channel_nodes = no_channels,
    .delete_channel_node = no_channel,
    .copy_local_channels = no_channels_to_copy,
    .find_channel = channel_not_found,
    .has_active_channels = none_active,
    .count_active_channels = none_counted,
    .delete_scene_animation = no_scene_animation,
    .replace_channels = replace_not_in_build,
    .move_channels = move_not_in_build,
    .set_instance_key = keys_not_in_build,
    .set_camera_key = keys_not_in_build,
    .write_bdf_channels = no_channels_to_write,
    .read_bdf_channel = skip_channel_block,
};

// Copied from a constant expression, so the table is filled before any dynamic initialiser runs.
// It is not const, as its slots can be replaced at run time.
LX_Scene_Animation_Seam Lv_Scene_Animation_Seam = Lv_Scene_Animation_Seam_Defaults;
