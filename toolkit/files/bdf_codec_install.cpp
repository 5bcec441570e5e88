// The codecs and resolvers of binary scene files that this build has, bound
// once before the container first uses its table. An owner whose codec
// lands adds its line here (see bdf_codecs.h and toolkit/scene/bdf_names.h):
//
//   1110 animation controllers   1022 lights     1050 textures
//   1004 surfaces                1000 objects    1052 instances
//   1026 cameras                 1030 options    1084 user data
//   resolvers 2-4 cameras, 5 lights, 6 shadow-map cameras
#include "toolkit/animation/anim_bdf.h"
#include "toolkit/files/bdf_codecs.h"
#include "toolkit/files/bdf_resolvers.h"
#include "toolkit/files/bdf_scene_options.h"
#include "toolkit/geometry/instance_bdf.h"
#include "toolkit/geometry/object_bdf.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/lights_cameras_bdf.h"
#include "toolkit/scene/user_data_bdf.h"
#include "toolkit/surfaces/surface_bdf.h"
#include "toolkit/surfaces/texture_bdf.h"

void LX_BDF_Install_Codecs() {
  LX_BDF_Register_Codec(LX_BDF_SURFACE_BLOCK, LX_Read_BDF_Surface, LX_Write_BDF_Surfaces);
  LX_BDF_Register_Codec(LX_BDF_ANIM_CONTROLLER_BLOCK, LX_Read_BDF_Animation_Controller,
                        LX_Write_BDF_Animation_Controllers);
  LX_BDF_Register_Codec(LX_BDF_LIGHT_BLOCK, LX_Read_BDF_Light, LX_Write_BDF_Lights);
  LX_BDF_Register_Codec(LX_BDF_CAMERA_BLOCK, LX_Read_BDF_Camera, LX_Write_BDF_Cameras);
  LX_BDF_Register_Codec(LX_BDF_OBJECT_BLOCK, LX_Read_BDF_Object, LX_Write_BDF_Objects);
  LX_BDF_Register_Codec(LX_BDF_TEXTURE_BLOCK, LX_Read_BDF_Texture, LX_Write_BDF_Textures);
  LX_BDF_Register_Codec(LX_BDF_INSTANCE_BLOCK, LX_Read_BDF_Instance, LX_Write_BDF_Instances);
  LX_BDF_Register_Codec(LX_BDF_OPTIONS_BLOCK, LX_Read_BDF_Options, LX_Write_BDF_Options);
  LX_BDF_Register_Codec(LX_BDF_USERDATA_BLOCK, LX_Read_BDF_UserData, LX_Write_BDF_UserData);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_CAMERA_INSTANCE, LX_BDF_Resolve_Camera_Attach);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_CAMERA_REFERENCE_INSTANCE, LX_BDF_Resolve_Camera_Attach);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_CAMERA_REFERENCE_OBJECT, LX_BDF_Resolve_Camera_Attach);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_LIGHT_INSTANCE, LX_BDF_Resolve_Light_Attach);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_SHADOWMAP_CAMERA, LX_BDF_Resolve_Shadowmap_Camera_Name);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_REFLECTMAP_DISABLED, LX_BDF_Resolve_DisabledInstance);
  LX_BDF_Set_Resolver(LX_BDF_RESOLVE_CUBENVMAP_DISABLED, LX_BDF_Resolve_DisabledInstance);
}
