// The texture images a 3D Studio export names: each registered once with
// the short name written into the file, converted into the export's
// directory after the scene is written; and the reading of surfaces'
// texture layers and spherical maps as the material writer needs them.
#include <cstring>

#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/surface_record.h"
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

// The image conversion service of the export framework is not in this
// build yet: the pass says so once and converts nothing; the export itself
// does not depend on the conversions.
void lx_3ds_convert_texture_bitmaps(const std::string&) {
  if (entries.empty()) return;
  Lx_Report_Error(LX_WARNING, "ERR_NOT_IN_BUILD", "lx_3ds_convert_texture_bitmaps()",
                  "converting texture images (LX_Convert_Image_File_Format)");
}

// Texture layers of surfaces are not in this build yet (a surface has
// none), and a texture does not yet name its image: until they are, the
// layers come from the reader installed here (none by default), and a
// spherical map has no image to name.
LX_3DS_Layer_Reader lx_3ds_layer_reader = nullptr;

void LX_3DS_Surface_Map_Layers(const Surface_Type* surface, std::vector<LX_3DS_Map_Layer>& layers) {
  layers.clear();
  if (lx_3ds_layer_reader && surface) lx_3ds_layer_reader(surface, layers);
}

const char* LX_3DS_Spherical_Map_Image(const Surface_Type*) { return nullptr; }
