// Debugging pictures of a shadow map: each face present as a grey TIFF
// "shadmap<i>.tif" in the working directory, one byte a texel (10 where the
// tile was never written, 50 for an empty texel, else the depth scaled to
// the face's largest as 0..255), rows from the top of the depth image down.
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/images/image_writer.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

constexpr const char* kTiffCaller = "Output_TIFF_Shadow_Map()";

unsigned char texel_byte(const LX_Shadowmap_Face& f, int x, int y) {
  const float* tile = f.fine[static_cast<std::size_t>(f.tile_index(x / LX_SM_TILE_W, y / LX_SM_TILE_H))].get();
  if (!tile) return 10;
  const float d = tile[(y % LX_SM_TILE_H) * LX_SM_TILE_W + x % LX_SM_TILE_W];
  if (d >= LX_SM_EMPTY) return 50;
  const float v = f.max_depth > 0.0f ? d * 255.99f / f.max_depth : 0.0f;
  return static_cast<unsigned char>(v <= 0.0f ? 0.0f : v >= 255.0f ? 255.0f : v);
}

}  // namespace

int Output_TIFF_Shadow_Map(LX_Shadowmap_Node* node) {
  if (!node) return 1;
  int failed = 0;
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) {
    const LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, i);
    if (!f || f->tile_cols < 1 || f->tile_rows < 1) continue;
    const std::string name = "shadmap" + std::to_string(i) + ".tif";
    Lx_Report_Error(LX_INFO, "INFO_SM_TIFF", kTiffCaller, name.c_str());
    if (curr_scene && curr_scene->confirm_overwrites &&
        LX_Confirm_File_Overwrite(name.c_str(), name.c_str(), "w", nullptr)) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kTiffCaller, "shadow map TIFF image", name.c_str());
      failed = 1;
      continue;
    }
    LX_Image_Writer_Settings settings;
    settings.path = name;
    settings.width = f->tile_cols * LX_SM_TILE_W;
    settings.height = f->tile_rows * LX_SM_TILE_H;
    settings.grey = true;
    settings.options = "compression = lzw";
    settings.caller = kTiffCaller;
    // The writer makes a temporary file beside the name and renames it
    // over the name: a link there is replaced, not followed.
    std::unique_ptr<LX_Image_Writer> writer = LX_Open_Image_Writer(Lt_TIFF, settings);
    if (!writer) {
      failed = 1;
      continue;
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(settings.width) * 4, 255);
    bool ok = true;
    for (int k = 0; k < settings.height && ok; ++k) {
      const int y = settings.height - 1 - k;
      for (int x = 0; x < settings.width; ++x) row[static_cast<std::size_t>(x) * 4] = texel_byte(*f, x, y);
      ok = writer->Row(row.data());
    }
    if (!ok || !writer->Finish()) failed = 1;
  }
  return failed;
}
