// The optional blocks of a surface: creation with their defaults, deep
// copies, comparison, release, and reading a cubical map's ".cub" file.
#include "toolkit/surfaces/surface_blocks.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"

namespace {

// No constructor runs on the memory, so T has to stay a plain record. Blocks made here are later
// released with std::free.
template <typename T>
T* alloc_block(const char* caller) {
  return static_cast<T*>(LX_Alloc_Mem(caller, 1, 0, sizeof(T)));
}

// The wrap settings are cleared after the general initialisation so that these values are the ones
// that stay.
void init_map_image(LdTextureImageInfo* info) {
  init_texture_image_info(info);
  info->wrap_u = 0;
  info->wrap_v = 0;
}

// Null gives null, so an absent matrix stays absent in the copy. Otherwise the caller owns the new
// matrix and must free it with its block.
LdMatrix* copy_matrix(const LdMatrix* m) {
  if (!m) return nullptr;
  auto* copy = static_cast<LdMatrix*>(LX_Alloc_Mem("LX_Copy_Surface()", 0, 0, sizeof(LdMatrix)));
  *copy = *m;
  return copy;
}

// Components are compared exactly, without a tolerance, as are the other floats in these
// comparisons.
bool same_colour(const LX_RGBA& a, const LX_RGBA& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Two absent matrices are equal, and an absent one never equals a present one, not even an
// identity matrix.
bool same_matrix(const LdMatrix* a, const LdMatrix* b) {
  if (!a || !b) return !a && !b;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a->m[i][j] != b->m[i][j]) return false;
  return true;
}

bool same_floats(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool equal(const LX_Chrome_Params& a, const LX_Chrome_Params& b) {
  return a.enabled == b.enabled && a.reflect_coeff == b.reflect_coeff && same_colour(a.ground, b.ground) &&
         same_colour(a.horizon, b.horizon) && same_colour(a.sky, b.sky) && same_colour(a.zenith, b.zenith) &&
         same_matrix(a.rotation, b.rotation);
}

// Textures are compared by address, so two different texture records with the same content count
// as different. The in-use flag is left out because it is only per-frame state.
bool equal(const LX_SphEnvMap_Params& a, const LX_SphEnvMap_Params& b) {
  return a.enabled == b.enabled && a.reflect_coeff == b.reflect_coeff && a.dimming == b.dimming &&
         a.rotated == b.rotated && a.u_scale == b.u_scale && a.v_scale == b.v_scale && a.u_offset == b.u_offset &&
         a.v_offset == b.v_offset && a.texture == b.texture && same_matrix(a.rotation, b.rotation) &&
         same_matrix(a.view, b.view);
}

// Faces are compared position by position, so the same images placed on other faces make the maps
// differ.
bool equal(const LX_CubicalEnvMap_Params& a, const LX_CubicalEnvMap_Params& b) {
  if (a.enabled != b.enabled || a.automatic != b.automatic || a.reflect_coeff != b.reflect_coeff ||
      a.dimming != b.dimming)
    return false;
  for (int i = 0; i < 6; ++i)
    if (!LX_Compare_Texture_Info(&a.faces[i], &b.faces[i])) return false;
  return true;
}

bool equal(const LX_ReflectMap_Params& a, const LX_ReflectMap_Params& b) {
  return a.enabled == b.enabled && a.inverse_width == b.inverse_width && a.inverse_height == b.inverse_height &&
         a.automatic == b.automatic && a.reflect_coeff == b.reflect_coeff && a.dimming == b.dimming &&
         LX_Compare_Texture_Info(&a.image, &b.image);
}

bool equal(const LX_RenderModel_Params& a, const LX_RenderModel_Params& b) {
  return a.outliner == b.outliner && same_colour(a.outliner_colour, b.outliner_colour) &&
         a.outline_fill == b.outline_fill && a.outline_width == b.outline_width && a.mode == b.mode &&
         a.delta_area == b.delta_area && same_colour(a.outline_fill_colour, b.outline_fill_colour) &&
         a.extrude == b.extrude && a.extrude_depth == b.extrude_depth &&
         a.front_face_enabled == b.front_face_enabled && a.side_face_enabled == b.side_face_enabled &&
         a.back_face_enabled == b.back_face_enabled && a.vanishing_point_enabled == b.vanishing_point_enabled &&
         same_colour(a.side_colour, b.side_colour) && same_colour(a.back_colour, b.back_colour) &&
         // The point's w is no setting: files store x, y and z only.
         same_floats(a.vanishing_point, b.vanishing_point, 3) && a.fake_shadow == b.fake_shadow &&
         a.colour_scale == b.colour_scale && same_colour(a.plane_colour[0], b.plane_colour[0]) &&
         same_colour(a.plane_colour[1], b.plane_colour[1]) && same_colour(a.plane_colour[2], b.plane_colour[2]) &&
         same_floats(a.shadow_plane_mask, b.shadow_plane_mask, 4) &&
         same_floats(a.shadow_plane_position, b.shadow_plane_position, 4);
}

// Settles the null cases before dereferencing, then overload resolution picks the equal() for the
// block's type. A new kind of block needs its own overload.
template <typename T>
bool equal_block(const T* a, const T* b) {
  if (!a || !b) return !a && !b;
  return equal(*a, *b);
}

}  // namespace

// Returns at once when the block exists, so repeated calls keep the settings already made. The
// other init functions keep the same rule, and each links its block to the surface only after
// filling it.
void init_cubicalenvmap_params(Surface_Type* s) {
  if (s->cubical_map) return;
  auto* m = alloc_block<LX_CubicalEnvMap_Params>("init_cubicalenvmap_params()");
  m->reflect_coeff = 1.0f;
  for (LdTextureImageInfo& face : m->faces) init_map_image(&face);
  s->cubical_map = m;
}

// The scales are held as reciprocals, so 1.0 stands for a scale of 1, and a zero here would not
// mean "unscaled".
void init_sphenvmap_params(Surface_Type* s) {
  if (s->spherical_map) return;
  auto* m = alloc_block<LX_SphEnvMap_Params>("init_sphenvmap_params()");
  m->reflect_coeff = 1.0f;
  m->u_scale = 1.0f;
  m->v_scale = 1.0f;
  s->spherical_map = m;
}

void init_reflectmap_params(Surface_Type* s) {
  if (s->reflection_map) return;
  auto* m = alloc_block<LX_ReflectMap_Params>("init_reflectmap_params()");
  m->reflect_coeff = 1.0f;
  init_map_image(&m->image);
  s->reflection_map = m;
}

// A new chrome block gets a bluish ground, a black horizon, a light grey sky and a slightly blue
// zenith, each with alpha 1.
void init_chrome_params(Surface_Type* s) {
  if (s->chrome) return;
  auto* c = alloc_block<LX_Chrome_Params>("init_chrome_params()");
  c->reflect_coeff = 1.0f;
  c->ground = {0.39f, 0.39f, 0.98f, 1.0f};
  c->horizon = {0.0f, 0.0f, 0.0f, 1.0f};
  c->sky = {0.78f, 0.78f, 0.78f, 1.0f};
  c->zenith = {0.59f, 0.59f, 0.78f, 1.0f};
  s->chrome = c;
}

void init_rendermodel_params(Surface_Type* s) {
  if (s->render_model) return;
  auto* r = alloc_block<LX_RenderModel_Params>("init_rendermodel_params()");
  r->outline_width = 0.01f;
  r->mode = LX_CODE_OUTLINE;
  r->delta_area = 1e-5f;
  s->render_model = r;
}

// What a block refers to must be given back before the block itself is freed, since the pointers
// are read from it. The surface's links dangle afterwards, so the caller must clear them or
// discard the surface before anything follows them.
void LX_Free_Surface_Blocks(Surface_Type* s) {
  if (LX_Chrome_Params* c = s->chrome) {
    std::free(c->rotation);
    std::free(c);
  }
  if (LX_CubicalEnvMap_Params* m = s->cubical_map) {
    // A reference is given back per face, matching the one taken per face when copying; an image
    // used on two faces is released twice.
    for (LdTextureImageInfo& face : m->faces) LX_Release_Image_Reference(face.image);
    std::free(m);
  }
  if (LX_SphEnvMap_Params* m = s->spherical_map) {
    // The texture is shared and only loses a user, while the two matrices belong to this block and
    // are freed. std::free accepts null, so they need no test.
    if (m->texture) m->texture->user_count -= 1;
    std::free(m->rotation);
    std::free(m->view);
    std::free(m);
  }
  if (LX_ReflectMap_Params* m = s->reflection_map) {
    LX_Release_Image_Reference(m->image.image);
    std::free(m);
  }
  std::free(s->render_model);
}

// Each block is first copied member by member, which leaves the new block pointing at the source's
// matrices and images. The lines after each assignment then replace owned pointers with copies and
// count the shared ones. A new pointer member needs the same treatment.
void LX_Copy_Surface_Blocks(const Surface_Type* source, Surface_Type* target) {
  static const char* const caller = "LX_Copy_Surface()";
  if (source->chrome) {
    target->chrome = alloc_block<LX_Chrome_Params>(caller);
    *target->chrome = *source->chrome;
    // Without its own copy, both surfaces would free the same matrix in LX_Free_Surface_Blocks.
    target->chrome->rotation = copy_matrix(source->chrome->rotation);
  }
  if (source->cubical_map) {
    target->cubical_map = alloc_block<LX_CubicalEnvMap_Params>(caller);
    *target->cubical_map = *source->cubical_map;
    for (LdTextureImageInfo& face : target->cubical_map->faces) LX_Add_Image_Reference(face.image);
  }
  if (source->spherical_map) {
    target->spherical_map = alloc_block<LX_SphEnvMap_Params>(caller);
    *target->spherical_map = *source->spherical_map;
    // The copy is a further user of the same texture: a count of 1 becomes 2, and releasing either
    // surface brings it back to 1.
    if (target->spherical_map->texture) target->spherical_map->texture->user_count += 1;
    target->spherical_map->rotation = copy_matrix(source->spherical_map->rotation);
    target->spherical_map->view = copy_matrix(source->spherical_map->view);
  }
  if (source->reflection_map) {
    target->reflection_map = alloc_block<LX_ReflectMap_Params>(caller);
    *target->reflection_map = *source->reflection_map;
    LX_Add_Image_Reference(target->reflection_map->image.image);
  }
  // The render model holds only plain values, so the assignment alone is a full copy.
  if (source->render_model) {
    target->render_model = alloc_block<LX_RenderModel_Params>(caller);
    *target->render_model = *source->render_model;
  }
}

int LX_Compare_Surface_Blocks(const Surface_Type* a, const Surface_Type* b) {
  return equal_block(a->chrome, b->chrome) && equal_block(a->spherical_map, b->spherical_map) &&
         equal_block(a->cubical_map, b->cubical_map) && equal_block(a->reflection_map, b->reflection_map) &&
         equal_block(a->render_model, b->render_model);
}

namespace {

// The position in this list is the index into the map's faces, so the order must match
// LX_Cube_Face.
constexpr const char* kFaceNames[6] = {"front", "back", "left", "right", "top", "bottom"};

// The face-list line split at its first "=": face index, file name (may be
// empty); false for a bad line.
bool parse_cub_line(const std::string& line, int* face, std::string* file) {
  // Only the first "=" splits the line, so "Left=a=b.tif" gives face 2 and the file name
  // "a=b.tif". The face name is matched without regard to case. On false, the file name is left
  // untouched and the face may have been set to -1.
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string face_name(LX_Trim_Name(std::string_view(line).substr(0, eq)));
  if (face_name.empty()) return false;
  *face = -1;
  for (int i = 0; i < 6; ++i)
    if (case_insensitive_strcmp(face_name.c_str(), kFaceNames[i]) == 0) *face = i;
  if (*face < 0) return false;
  *file = LX_Trim_Name(std::string_view(line).substr(eq + 1));
  return true;
}

}  // namespace

void LoadFilenamesFromCUBFile(Surface_Type* surface, const char* name, const std::string& folder) {
  static const char* const caller = "LoadFilenamesFromCUBFile()";
  LX_CubicalEnvMap_Params* map = surface->cubical_map;
  // The map must already exist, for instance from init_cubicalenvmap_params; otherwise the call
  // does nothing and reports nothing.
  if (!map || !name) return;
  std::string file_name(name);
  string_to_lower(file_name.data(), file_name.data());
  // "Sky" becomes "sky.cub", while "sky.CUB" only changes case. The length test must come first,
  // because size() - 4 would wrap round for a shorter name.
  if (file_name.size() < 4 || file_name.compare(file_name.size() - 4, 4, ".cub") != 0) file_name += ".cub";

  std::string path;
  FILE* file = folder.empty() ? LX_Search_Open_File(file_name.c_str(), "r", 0, "LM_SEARCHPATH_MAPS", &path)
                              : LX_Search_Open_File_From(folder, file_name.c_str(), "r", "LM_SEARCHPATH_MAPS", &path);
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ENVMAP_NOCUB", caller, file_name.c_str());
    return;
  }
  // Old faces are cleared only when the first usable line turns up, so a file without one leaves
  // the map as it was.
  bool first_assignment = true;
  int line_number = 0;
  std::string line;
  char chunk[256];
  for (;;) {
    line.clear();
    bool any = false;
    // Each read brings at most 255 characters, so longer lines are joined until a newline or the
    // end of the file. The any flag tells a last line without a newline from the true end.
    while (REMOTE_FGETS(chunk, sizeof chunk, file)) {
      any = true;
      line += chunk;
      if (line.back() == '\n') break;
    }
    if (!any) break;
    // Skipped lines are counted too, so a reported number matches the line in the file. A byte
    // order mark is removed before the "#" test, which looks only at the first character.
    if (++line_number == 1) line.erase(0, LX_Byte_Order_Mark_Length(line));
    if (line.size() < 2 || line[0] == '#') continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    int face = -1;
    std::string image;
    // A bad line is reported and skipped, and reading goes on with the next one.
    if (!parse_cub_line(line, &face, &image)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ENVMAP_CUBERR1", caller, path.c_str(), line_number, line.c_str());
      continue;
    }
    std::int16_t type = 0;
    // A name whose file type cannot be determined is skipped and leaves its face alone. An empty
    // name passes with type 0 and is assigned as null.
    if (!image.empty() && LX_Determine_File_Type(image.c_str(), &type) != 0) continue;
    if (first_assignment) {
      for (LdTextureImageInfo& f : map->faces) Update_Image_Assignment(nullptr, {}, 0, &f);
      first_assignment = false;
    }
    // The faces' names are found from the .cub file's folder.
    Update_Image_Assignment(image.empty() ? nullptr : image.c_str(), LX_Folder_Of_File(path), type, &map->faces[face]);
  }
  // The loop is left only by its break at the end of the file, so this one close serves every path
  // on which the file was opened.
  REMOTE_FCLOSE(file);
}
