// The scene database's surfaces seam and its defaults for a program without
// the surfaces library, where a scene has no surfaces, textures or colour
// names.
#include "toolkit/scene/surfaces_services.h"

#include <cstring>

#include "toolkit/runtime/seam.h"
#include "toolkit/scene/enumerate.h"

namespace {

// Supplies the function table through which the scene database asks for surface work, filled with
// answers for a program that has no surfaces. Making, freeing and preparing do nothing,
// enumerations return zero, and copying, comparing, deleting or listing reports that the service
// is absent. The constant table keeps these answers for restoring; calls go through the mutable
// copy made from it.
constexpr const char* kSurfaces = "the surfaces library";

void no_surfaces_work() {}
void no_colour_names(LX_Scene*) {}

// Returns 1 because 0 would tell the caller that the surface was removed.
int delete_not_in_build(Surface_Type*) {
  LX_Report_Not_In_Build("delete_surface()", kSurfaces);
  return 1;
}

void no_texture(Comm_Type*) { LX_Report_Not_In_Build("delete_texture_node()", kSurfaces); }

int copy_not_in_build(const char*, const char*) {
  LX_Report_Not_In_Build("Lx_Copy()", kSurfaces);
  return 1;
}

// Here 0 means "not equal", whereas the copy entries signal failure with 1.
int compare_not_in_build(const char*, const char*) {
  LX_Report_Not_In_Build("Lx_Compare()", kSurfaces);
  return 0;
}

// An enumeration that finds no_surfaces_work still calls the callback once, as every
// empty enumeration does.
int no_surface_entries(LX_Enum_Callback callback, std::int32_t client_param, void* client_data) {
  // Without a callback there is nobody to tell, so the info record is not even set up.
  if (!callback) return 0;
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  callback(&info);
  return 0;
}

// Differs from no_names only by the trailing hide argument, which the surface entry's signature
// demands.
int no_surfaces(const char*, std::int16_t, LX_Enum_Callback callback, std::int32_t param, void* data, int) {
  return no_surface_entries(callback, param, data);
}

int no_names(const char*, std::int16_t, LX_Enum_Callback callback, std::int32_t param, void* data) {
  return no_surface_entries(callback, param, data);
}

// A null file name or exactly "none" yields null silently; "ramp.map" would be reported under the
// caller's name and also yield null. The current map is ignored, since this default never binds
// one.
void* no_colormaps(const char* caller, const char* file_name, void*) {
  if (file_name && std::strcmp(file_name, "none") != 0) LX_Report_Not_In_Build(caller, "colour maps");
  return nullptr;
}

const char* no_colormap_name(const void*) { return nullptr; }

void textures_not_listed(const char*) { LX_Report_Not_In_Build("list_textures()", "the texture listing"); }
void surfaces_not_listed(const char*) { LX_Report_Not_In_Build("list_surfaces()", "the surface listing"); }
void colour_names_not_listed() { LX_Report_Not_In_Build("list_colours()", "the colour-name listing"); }
void nothing_to_prepare() {}
void no_map_image(LdTextureImageInfo*) {}

}  // namespace

// The explicit extern keeps the table visible to other files, as constexpr alone implies internal
// linkage. Designated initialisers must follow the member order of the struct, and an entry left
// out would become a null pointer.
extern constexpr LX_Scene_Surfaces_Seam Lv_Scene_Surfaces_Seam_Defaults = {
    .add_default_surface = no_surfaces_work,
    .remove_surfaces = no_surfaces_work,
    .delete_surface = delete_not_in_build,
    .add_default_texture = no_surfaces_work,
    .free_textures = no_surfaces_work,
    .init_texture_code = no_surfaces_work,
    .default_ewa_filter = no_surfaces_work,
    .print_ewa_filter_options = no_surfaces_work,
    .delete_texture_node = no_texture,
    .remove_colour_list = no_colour_names,
    .copy_colour = copy_not_in_build,
    .copy_surface = copy_not_in_build,
    .copy_texture = copy_not_in_build,
    .compare_surfaces = compare_not_in_build,
    .compare_textures = compare_not_in_build,
    .enumerate_surfaces = no_surfaces,
    .enumerate_colour_names = no_names,
    .enumerate_surface_textures = no_names,
    .init_colormap = no_colormaps,
    .colormap_file_name = no_colormap_name,
    .list_textures = textures_not_listed,
    .list_surfaces = surfaces_not_listed,
    .list_colour_names = colour_names_not_listed,
    .setup_env_map_matrices = nothing_to_prepare,
    .free_map_image = no_map_image,
};

// Copied from a constant expression, so the entries are in place before any dynamic initialiser
// runs.
LX_Scene_Surfaces_Seam Lv_Scene_Surfaces_Seam = Lv_Scene_Surfaces_Seam_Defaults;
