// The scene database's seam into the animation library, which sits above
// it: deleting, copying, finding and moving the channels that instances,
// cameras and lights own, asking whether any is active, and emptying a
// scene's animation. Filled by LX_Register_Animation_Seams
// (toolkit/runtime/seam.h). Defaults: without the animation library no
// channel exists, so there is nothing to delete, copy or find and none is
// active; replacing or moving channels and recording keys report that
// animation is not available in this build.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
class LX_BDF_Reader;
class LX_BDF_Writer;

struct LX_Scene_Animation_Seam {
  // Deletes every channel of the chain with its descendants; *head ends null.
  void (*delete_channel_nodes)(Comm_Type** head);
  // Deletes one channel (and its descendants) from the chain.
  void (*delete_channel_node)(Comm_Type* node, Comm_Type** chain);
  // Copies the chain from first into *target_head for a new owner (and
  // sub-owner, a surface-texture layer); 0 on success.
  int (*copy_local_channels)(Comm_Type* first, Comm_Type** target_head, Comm_Type* owner, void* sub_owner);
  // Stores in *result the first channel of the type in the chain (depth
  // first); leaves *result unchanged when there is none.
  void (*find_channel)(Comm_Type** result, Comm_Type* chain, LdToken type);
  // Sets *flag to 1 when a channel of the chain or its descendants is active.
  void (*has_active_channels)(std::int16_t* flag, std::int16_t exclude_noise, Comm_Type* chain);
  // Adds the active channels of the chain and its descendants to *count.
  void (*count_active_channels)(std::int32_t* count, std::int16_t exclude_noise, Comm_Type* chain);
  // Frees every channel and controller left in the current scene's lists,
  // for emptying a scene once its owners are gone.
  void (*delete_scene_animation)();
  // Converts the instance's rotation channel to the form (Lt_EULERROTATE or
  // Lt_QUATROTATE); 0, or 1 after a report.
  int (*replace_channels)(Comm_Type* instance, LdToken form);
  // Moves the source instance's channel tree to the target, whose own
  // channels are deleted first; 0, or 1 after a report.
  int (*move_channels)(Comm_Type* source, Comm_Type* target);
  // Records a key of the channel (Lt_TRANSLATE, Lt_ROTATE, Lt_SCALE or
  // Lt_SHEAR) at the current time from the named instance's matrix: the
  // call Lx_AnimSetKey(null, Lt_INSTANCE, Lt_CMDSEP, Lt_NAME, instance,
  // Lt_CMDSEP, channel, Lt_CMDEND). Reports its own failures.
  void (*set_instance_key)(const char* instance, LdToken channel);
  // The same for a camera's channel (Lt_TRANSLATE, Lt_LOOKAT, Lt_ROLL or
  // Lt_FOV), with Lt_CAMERA in place of Lt_INSTANCE.
  void (*set_camera_key)(const char* camera, LdToken channel);
  // Binary scene files: writes a channel block for each channel of the
  // chain and its descendants; 0, or 1 at the first failed write.
  int (*write_bdf_channels)(LX_BDF_Writer* file, const char* path, Comm_Type* first);
  // Reads one channel block after its opening header into *chain; 0, or 1
  // on a failed read. Without the animation library the block is skipped.
  int (*read_bdf_channel)(LX_BDF_Reader* file, const char* path, Comm_Type** chain);
};
extern LX_Scene_Animation_Seam Lv_Scene_Animation_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Animation_Seam Lv_Scene_Animation_Seam_Defaults;
