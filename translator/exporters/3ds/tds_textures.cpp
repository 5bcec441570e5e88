// The texture images a 3D Studio export names: each registered once with
// the short name written into the file, and made under that name in the
// export's directory after the scene is written (converted, or copied); and
// the reading of surfaces' texture layers and spherical maps as the
// material writer needs them.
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
#include "translator/frontend/export_texture_references.h"

namespace {

std::vector<LX_3DS_Texture_Entry> entries;

}  // namespace

void lx_3ds_add_texture_conversion(const char* source, const std::string& target, LdToken type,
                                   const std::string& found, LX_3DS_Image_Action action) {
  if (lx_3ds_find_texture_source(source)) return;
  const std::string name = source ? source : "";
  entries.push_back({name, target, type, found, action, Export_IO_Image_Key(name)});
}

const LX_3DS_Texture_Entry* lx_3ds_find_texture_source(const char* source) {
  if (!source) return nullptr;
  // One image however the scene spells it: by its file.
  const Export_Image_Key key = Export_IO_Image_Key(source);
  for (const LX_3DS_Texture_Entry& e : entries)
    if (e.key == key) return &e;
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

// Makes every listed image exist beside the export under the name written
// (upper case, as the file names it): converted, or copied when only its
// name changes. A failure is reported by the conversion or the copy and
// the pass goes on; it fails the export all the same.
bool lx_3ds_convert_texture_bitmaps(const std::string& output) {
  std::string directory;
  Lx_ExtractBaseFilePath(output.c_str(), directory);
  if (directory.empty()) directory = ".";
  // The size and depth options belong to automatic conversion; a changed
  // extension alone keeps the image's own.
  const bool automatic = tds_out.auto_convert_bitmaps && tds_out.has_autoconvert_format;
  const int depth = automatic ? tds_out.texture_bitmap_depth : 24;
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const LX_3DS_Texture_Entry& e : entries) {
    const std::string written = lx_3ds_written_map_name(e.target);
    if (e.action == LX_3DS_Image_Action::Copy) {
      if (!Export_IO_Copy_Texture_Image(e.found, directory + "/" + written, "lx_3ds_convert_texture_bitmaps()"))
        written_all = false;
    } else if (e.action == LX_3DS_Image_Action::Convert) {
      const std::size_t dot = written.rfind('.');
      const std::string extension = dot == std::string::npos ? std::string() : written.substr(dot);
      const std::string options = LX_Texture_Palette_Option(depth, e.type, true);
      if (LX_Convert_Image_File_Format(e.found.c_str(), written.c_str(), directory.c_str(), e.type, extension.c_str(),
                                       options.c_str(), 1, automatic ? tds_out.texture_x_res : 1,
                                       automatic ? tds_out.texture_y_res : 1, mapped ? 1 : 0) == 0)
        written_all = false;
    }
  }
  return written_all;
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
    m.image = LX_Image_Source(t->image_info.image);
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
  return LX_Image_Source(map->texture->image_info.image);
}
