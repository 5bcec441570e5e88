// The texture images a 3D Studio export names: each registered once with
// the short name written into the file, converted into the export's
// directory after the scene is written; and the reading of surfaces'
// texture layers and spherical maps as the material writer needs them.
#include <cstdio>
#include <cstring>

#include "toolkit/images/lx_image.h"

#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

std::vector<LX_3DS_Texture_Entry> entries;

}  // namespace

void lx_3ds_add_texture_conversion(const char* source, const std::string& target, LdToken type) {
  if (lx_3ds_find_texture_source(source)) return;
  entries.push_back({source ? source : "", target, type});
}

const LX_3DS_Texture_Entry* lx_3ds_find_texture_source(const char* source) {
  if (!source) return nullptr;
  for (const LX_3DS_Texture_Entry& e : entries)
    if (e.source == source) return &e;
  return nullptr;
}

bool lx_3ds_texture_target_taken(const std::string& target) {
  for (const LX_3DS_Texture_Entry& e : entries)
    if (e.target == target) return true;
  return false;
}

const std::vector<LX_3DS_Texture_Entry>& lx_3ds_texture_list() { return entries; }

void lx_3ds_free_texture_list() {
  entries.clear();
  entries.shrink_to_fit();
}

// Converts every listed image into the export's directory under its
// short name; a failed conversion is reported by the conversion itself
// and the pass goes on.
void lx_3ds_convert_texture_bitmaps(const std::string& output) {
  std::string directory;
  Lx_ExtractBaseFilePath(output.c_str(), directory);
  if (directory.empty()) directory = ".";
  const int depth = tds_out.texture_bitmap_depth;
  const bool mapped = depth >= 1 && depth <= 8;
  for (const LX_3DS_Texture_Entry& e : entries) {
    const std::string options = LX_Texture_Palette_Option(depth, e.type, true);
    LX_Convert_Image_File_Format(e.source.c_str(), e.target.c_str(), directory.c_str(), e.type,
                                 tds_out.autoconvert_bitmap_format_string.c_str(), options.c_str(), 1,
                                 tds_out.texture_x_res, tds_out.texture_y_res, mapped ? 1 : 0);
  }
}

namespace {

bool usable(const LdSurfTxtr* l) {
  const LdTexture* t = l->texture;
  return l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE && t->image_info.image &&
         t->image_info.image->file_name;
}

}  // namespace

void LX_3DS_Surface_Map_Layers(const Surface_Type* surface, std::vector<LX_3DS_Map_Layer>& layers) {
  layers.clear();
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next) {
    if (!usable(l)) continue;
    const LdTexture* t = l->texture;
    LX_3DS_Map_Layer m;
    m.image = t->image_info.image->file_name;
    m.wrap_u = t->image_info.wrap_u;
    m.wrap_v = t->image_info.wrap_v;
    m.u_scale = l->u_scale;
    m.v_scale = l->v_scale;
    m.u_offset = l->u_offset;
    m.v_offset = l->v_offset;
    m.modulate = l->modulate;
    m.diffuse = l->multiplier[LX_LS_DIFFUSE];
    m.luminous = l->multiplier[LX_LS_LUMINOUS];
    m.bump = l->multiplier[LX_LS_BUMPU];
    m.face_opacity = l->multiplier[LX_LS_FACE_OPACITY];
    m.reflect_opacity = l->multiplier[LX_LS_REFLECT_OPACITY];
    m.diffuse_blend = l->blend[0];
    m.specular_blend = l->blend[2];
    layers.push_back(m);
  }
}

const char* LX_3DS_Spherical_Map_Image(const Surface_Type* surface) {
  const LX_SphEnvMap_Params* map = surface ? surface->spherical_map : nullptr;
  if (!map || !map->texture || !map->texture->image_info.image) return nullptr;
  return map->texture->image_info.image->file_name;
}
