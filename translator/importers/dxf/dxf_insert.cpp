// DXF INSERT and MINSERT: one model entity per copy, each bound to an
// instance that holds the copy's matrix (scale, then the move to its place
// in the grid, then rotation about z, then the move to the insertion
// point, then the entity coordinate system) and the block. The block's
// geometry is expanded later, by the scene output. An INSERT of a focus
// block ("FOC_") records a focus point instead.
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

struct DxfInsertRecord {
  std::string name, linetype, layer, colour;
  double elevation = 0, thickness = 0;
  DxfVector point;
  DxfVector scale{1, 1, 1};
  double rotation = 0;
  DxfVector extrusion{0, 0, 1};
  double column_spacing = 0, row_spacing = 0;
  std::int16_t attributes_follow = 0;
  std::int16_t columns = 0, rows = 0;
};

DxfInsertRecord insert_record;

void dxfInitInsert() { insert_record = DxfInsertRecord{}; }

void dxfAddInsert() {
  DxfInsertRecord& r = insert_record;
  if (dxf_paper_space_entity) return;  // a layout's, not the model's
  DxfMatrix m;
  if (!ecs2wcs(&m, r.extrusion)) {
    DXF_Report(LX_RECOVERABLE, "dxfAddInsert: Unable to add insert - improper ecs.");
    return;
  }
  if (dxfBlockIsSpecial(r.name)) {
    dxfHandleSpecialBlock(r.name, r.layer, v3_transformed(r.point, m));
    return;
  }
  DxfBlock* block = dxfAddBlock(r.name);
  if (!block) {
    DXF_Report(LX_RECOVERABLE, LX_Format("dxfAddInsert: Unable to add block %s.", r.name.c_str()));
    return;
  }
  if (DXF_In_Focus_Block()) return;  // inside a focus block nothing is kept
  r.point = r.point * dxfConversionFactor;
  const double cs = r.column_spacing * dxfConversionFactor;
  const double rs = r.row_spacing * dxfConversionFactor;
  const long long rows = r.rows > 1 ? r.rows : 1;
  const long long columns = r.columns > 1 ? r.columns : 1;
  DxfModel* model = dxfGetModel();
  if (rows * columns > dxf_limits.instances - model->instance_count) {
    DXF_Report(LX_FATAL, LX_Format("dxfAddInsert: The insert of block '%s' at line %ld makes %lld x %lld copies; with "
                                   "the %lld made before it this is more than the %lld block instances one drawing "
                                   "may hold.",
                                   r.name.c_str(), dxfLine, rows, columns, model->instance_count, dxf_limits.instances));
  }
  const double angle = -(r.rotation * kDxfDegreesToRadians);
  for (long long j = 0; j < rows; ++j) {
    for (long long i = 0; i < columns; ++i) {
      DxfEntity* entity = dxfAddEntity(r.layer, r.colour);
      if (!entity) {
        if (!DXF_Keeping_Nothing()) DXF_Report(LX_RECOVERABLE, "dxfAddInsert: Unable to create entity structure.");
        return;
      }
      // The grid turns with the block, unscaled: a copy is scaled, moved to
      // its grid place, turned, then moved to the insertion point.
      DxfMatrix t = m;
      m4_translate(&t, r.point);
      m4_rotate_z(&t, angle);
      m4_translate(&t, {static_cast<double>(i) * cs, static_cast<double>(j) * rs, 0});
      m4_scale(&t, r.scale);
      instanceBindEntity(entity, instanceCreate(model, block, t));
    }
  }
}

}  // namespace

int parse_insert(int token) {
  dxfInitInsert();
  DxfInsertRecord& r = insert_record;
  const bool complete = read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_2:
      case DXF_GC_3: get_string(&r.name); return true;
      case DXF_GC_6: get_string(&r.linetype); return true;
      case DXF_GC_8: get_string(&r.layer); return true;
      case DXF_GC_62: get_color_num(&r.colour); return true;
      case DXF_GC_38: r.elevation = r.point.z = get_double(); return true;
      case DXF_GC_39: r.thickness = get_double(); return true;
      case DXF_GC_10: r.point.x = get_double(); return true;
      case DXF_GC_20: r.point.y = get_double(); return true;
      case DXF_GC_30: r.point.z = get_double(); return true;
      case DXF_GC_41: r.scale.x = get_double(); return true;
      case DXF_GC_42: r.scale.y = get_double(); return true;
      case DXF_GC_43: r.scale.z = get_double(); return true;
      case DXF_GC_50: r.rotation = get_double(); return true;
      case DXF_GC_210: r.extrusion.x = get_double(); return true;
      case DXF_GC_220: r.extrusion.y = get_double(); return true;
      case DXF_GC_230: r.extrusion.z = get_double(); return true;
      case DXF_GC_44: r.column_spacing = get_double(); return true;
      case DXF_GC_45: r.row_spacing = get_double(); return true;
      case DXF_GC_66: r.attributes_follow = get_int(); return true;
      case DXF_GC_70: r.columns = get_int(); return true;
      case DXF_GC_71: r.rows = get_int(); return true;
      default: return false;
    }
  });
  if (!complete) return 1;
  if (std::fabs(r.scale.x) < 1e-4 && std::fabs(r.scale.y) < 1e-4 && std::fabs(r.scale.z) < 1e-4) r.scale = {1, 1, 1};
  if (printInput) {
    set_layer(r.layer);
    const bool minsert = r.columns != 0 || r.rows != 0;
    DXF_Debug("%s block:%s  insert pt: %g %g %g  ", minsert ? "MINSERT" : "INSERT", r.name.c_str(), r.point.x,
              r.point.y, r.point.z);
    DXF_Debug("scale: %g %g %g  rotation: %g\n", r.scale.x, r.scale.y, r.scale.z, r.rotation);
    if (minsert) {
      DXF_Debug(" rows, columns %d %d", r.rows, r.columns);
      if (r.rows > 1) DXF_Debug(" row spacing: %g", r.row_spacing);
      if (r.columns > 1) DXF_Debug(" column spacing: %g", r.column_spacing);
      DXF_Debug("\n");
    }
  }
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&r.layer, &r.colour, nullptr);
    return 1;
  }
  dxfAddInsert();
  if (printInput) {
    set_linetype(r.linetype);
    set_color(r.colour);
    set_elevation(r.elevation);
    set_thickness(r.thickness);
  }
  return 1;
}
