// The surfaces library's start-up registration: the colour names and
// colour models the runtime's argument parsers use, and the surfaces,
// textures, colour names and colour maps the scene database makes, frees,
// copies, compares, enumerates and lists.
#include "toolkit/surfaces/register_seams.h"

#include "toolkit/animation/register_seams.h"
#include "toolkit/runtime/surfaces_services.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/colour_names.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/surface_listing.h"
#include "toolkit/surfaces/texture_listing.h"
#include "toolkit/surfaces/textures.h"

namespace {

// The scene's background and solarize setting hold colour maps as plain
// pointers through the seam.
void* bind_colormap(const char*, const char* file_name, void* current) {
  return init_colormap(file_name, static_cast<LdColorMap*>(current));
}

const char* colormap_name(const void* map) { return LX_Colormap_Name(static_cast<const LdColorMap*>(map)); }

}  // namespace

void LX_Register_Surfaces_Seams() {
  LX_Register_Animation_Seams();
  Lv_Runtime_Surfaces_Seam.lookup_colour = lookup_colour;
  Lv_Runtime_Surfaces_Seam.convert_colour = convert_colour;

  LX_Scene_Surfaces_Seam& seam = Lv_Scene_Surfaces_Seam;
  seam.add_default_surface = add_default_surface;
  seam.remove_surfaces = remove_surfaces;
  seam.delete_surface = delete_surface;
  seam.add_default_texture = add_default_texture;
  seam.free_textures = FreeTextures;
  seam.init_texture_code = init_texture_code;
  seam.default_ewa_filter = default_ewa_filter;
  seam.print_ewa_filter_options = print_ewa_filter_options;
  seam.delete_texture_node = delete_texture_node;
  seam.remove_colour_list = remove_colour_list;
  seam.init_colormap = bind_colormap;
  seam.colormap_file_name = colormap_name;
  seam.copy_colour = LX_Copy_Color;
  seam.copy_surface = LX_Copy_Surface;
  seam.copy_texture = LX_Copy_Texture;
  seam.compare_surfaces = LX_Compare_Surfaces;
  seam.compare_textures = LX_Compare_Textures;
  seam.enumerate_surfaces = LX_Enumerate_Surface_List;
  seam.enumerate_colour_names = LX_Enumerate_Colorname_List;
  seam.enumerate_surface_textures = LX_Enumerate_SurfTxtr_List;
  seam.list_textures = list_textures;
  seam.list_surfaces = list_surfaces;
  seam.setup_env_map_matrices = setup_env_map_matrices;
  seam.free_map_image = LX_Free_Map_Image;
}
