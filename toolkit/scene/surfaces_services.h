// The scene database's seam into the surfaces library, which sits above it:
// the built-in surfaces and texture of a new scene, emptying a scene of its
// surfaces, textures and colour names, deleting one surface or texture, and
// the copies, comparisons and enumerations that the scene commands
// (Lx_Copy, Lx_Compare, Lx_Enumerate, Lx_Handle_Name_Exists) hand to it.
// Filled by LX_Register_Surfaces_Seams (toolkit/runtime/seam.h). Defaults:
// without the surfaces library a scene has no surfaces, textures or colour
// names, so there is nothing to make or free and enumerations find
// nothing; copying, comparing or deleting reports that surfaces are not
// available in this build.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"

struct Comm_Type;
struct LdTextureImageInfo;
struct LX_Scene;
struct Surface_Type;

struct LX_Scene_Surfaces_Seam {
  // Creates "default" (head of the list) and the inherited-surface marker.
  void (*add_default_surface)();
  // Frees every surface of the current scene and its name table.
  void (*remove_surfaces)();
  // Removes one surface unless it is built in or in use; 0 when removed.
  int (*delete_surface)(Surface_Type* surface);
  void (*add_default_texture)();
  // Removes every texture node of the current scene.
  void (*free_textures)();
  void (*init_texture_code)();
  void (*default_ewa_filter)();
  // The EWA filter's setting inside the option listing; default: nothing
  // to list.
  void (*print_ewa_filter_options)();
  // Removes a texture node unless surfaces still use it.
  void (*delete_texture_node)(Comm_Type* node);
  // Frees every colour name of the scene.
  void (*remove_colour_list)(LX_Scene* scene);
  // Copies under another name (overwriting an existing target); 0 when done.
  int (*copy_colour)(const char* source, const char* target);
  int (*copy_surface)(const char* source, const char* target);
  int (*copy_texture)(const char* source, const char* target);
  // 1 when the two are equal in every stored value, else 0.
  int (*compare_surfaces)(const char* name1, const char* name2);
  int (*compare_textures)(const char* name1, const char* name2);
  // Enumerations; each returns the count.
  int (*enumerate_surfaces)(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                            std::int32_t client_param, void* client_data, int hide);
  int (*enumerate_colour_names)(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data);
  int (*enumerate_surface_textures)(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                    std::int32_t client_param, void* client_data);
  // Binds the colour map read from the named file in place of current
  // (released; "none" binds nothing) and returns the map now bound, or
  // null. Default: binding "none" releases nothing; any other file reports
  // that colour maps are not available in this build.
  void* (*init_colormap)(const char* caller, const char* file_name, void* current);
  // The file name a bound colour map was read from; default null.
  const char* (*colormap_file_name)(const void* map);
  // The texture, surface and colour-name listings of the scene listings
  // (null name: all), printed with more_printf. Default: reports that the
  // listing is not available in this build.
  void (*list_textures)(const char* name);
  void (*list_surfaces)(const char* name);
  void (*list_colour_names)();
  // Prepares the surfaces' environment and reflection maps for the frame
  // whose eye was just set up. Default: nothing to prepare.
  void (*setup_env_map_matrices)();
  // Frees the image of an automatic map an instance holds and clears the
  // info. Default: without images there is nothing to free.
  void (*free_map_image)(LdTextureImageInfo* info);
};
extern LX_Scene_Surfaces_Seam Lv_Scene_Surfaces_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Surfaces_Seam Lv_Scene_Surfaces_Seam_Defaults;
