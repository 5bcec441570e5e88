// Lumscript's rendering statements: each option lands in its field of the
// scene record after its check; the renderer and the output devices read
// them from there.
#include "toolkit/files/lumscript_render_statements.h"

#include <cmath>
#include <cstdint>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/script_state.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"

namespace {

std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }

// A value bound for a 16-bit field: finite and in range, else refused.
bool short_value(float value, std::int16_t lo, std::int16_t* out) {
  if (std::isfinite(value) && value >= lo && value <= 32767.0f) {
    *out = static_cast<std::int16_t>(value);
    return true;
  }
  Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(value),
                  static_cast<long long>(lo), 32767LL);
  return false;
}

std::int16_t on_of(float on) { return on != 0.0f ? 1 : 0; }

}  // namespace

void ls_show_options() {
  const LX_Script_State* state = LX_Script_Current_State();
  if (!(state && state->listing_off)) show_options();
}

void ls_close_device() { Lv_Scene_Render_Seam.close_output_device(); }

void ls_render_method(float code) {
  if (curr_scene) curr_scene->render_level = code_of(code);
}

void ls_option_code(Option_Code which, float value) {
  LX_Scene* s = curr_scene;
  if (!s) return;
  std::int16_t v = 0;
  switch (which) {
    case Option_Code::shading: s->shading = code_of(value); break;
    case Option_Code::culling: s->culling = code_of(value); break;
    case Option_Code::field: s->field_rendering = code_of(value); break;
    case Option_Code::processors:
      // One processor renders in this system; the setting is checked only.
      short_value(value, 0, &v);
      break;
    case Option_Code::autoreflect_count:
      if (short_value(value, 0, &v)) s->autoreflect_render_count = v;
      break;
    case Option_Code::compute_autoreflect: s->compute_autoreflect_maps = on_of(value); break;
    case Option_Code::processing_mode: s->processing_mode = code_of(value); break;
    case Option_Code::max_polygons:
      if (short_value(value, 0, &v)) s->pipeline_polygon_limit = v;
      break;
    case Option_Code::triangles: s->triangulate_patches = on_of(value); break;
  }
}

void ls_option_resolution(float x, float y) {
  if ((x < 1.0f) != (y < 1.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_XY_REZ", kLumscriptCaller, static_cast<double>(x), static_cast<double>(y));
    return;
  }
  std::int16_t rx = 0, ry = 0;
  if (!short_value(x, -1, &rx) || !short_value(y, -1, &ry)) return;
  Lv_Scene_Render_Seam.close_output_device();
  curr_scene->resolution_x = rx;
  curr_scene->resolution_y = ry;
  export_camera_values();
}

void ls_option_linestyle(bool dashed, float dash) {
  if (!dashed) {
    curr_scene->dashed_lines = 0;
    return;
  }
  std::int16_t n = 1;
  if (!(dash > 0.0f) || !short_value(dash, 1, &n)) {
    if (!(dash > 0.0f)) Lx_Report_Error(LX_RECOVERABLE, "YACC_DASHES", kLumscriptCaller, static_cast<double>(dash));
    n = 1;
  }
  curr_scene->dashed_lines = 1;
  curr_scene->pixels_per_dash = n;
}

void ls_toggle_option(float token, float on) {
  LX_Scene* s = curr_scene;
  const std::int16_t v = on_of(on);
  switch (code_of(token)) {
    case lx_code::BUMPMAPPING: s->bump_mapping = v; break;
    case lx_code::CLIPPING: s->view_volume_clipping = v; break;
    case lx_code::LINECLIPPING: s->line_clipping = v; break;
    case lx_code::ERASEDISPLAY: s->erase_display = v; break;
    case lx_code::QUIET: s->quiet = v; break;
    case lx_code::SHADOWS: s->shadows = v; break;
    case lx_code::BOUNDINGBOX: s->bbox_clipping = v; break;
    case lx_code::SHOWPOLYGONS: s->show_polygons = v; break;
    case lx_code::SHOWBOUNDINGBOXES: s->show_bboxes = v; break;
    case lx_code::TRANSPARENCY: s->transparency = v; break;
    case lx_code::PREVIEWMODE: s->fast_preview = v; break;
    case lx_code::SINGLESTEP: s->single_stepping = v; break;
    case lx_code::FASTWIREFRAME: s->fast_wireframe = v; break;
    case lx_code::CLOSEDEVICE:
      s->close_device = v;
      // Nothing is buffered in a device that this statement could lose:
      // closing writes what the device holds.
      if (v) Lv_Scene_Render_Seam.close_output_device();
      break;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "toggle_option()");
  }
}

void ls_option_confirm(float kind, float on) {
  switch (code_of(kind)) {
    case lx_code::AUTOREFLECTMAPS: curr_scene->confirm_autoreflect_maps = on_of(on); break;
    case lx_code::OVERWRITES: curr_scene->confirm_overwrites = on_of(on); break;
    case lx_code::SHADOWMAPS: curr_scene->confirm_shadowmaps = on_of(on); break;
    default: break;
  }
}

void ls_option_antialias(float on, float x, float y) {
  std::int16_t ox = 0, oy = 0;
  if (!(x > 0.0f) || !(y > 0.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_AA_NZ", kLumscriptCaller);
    return;
  }
  if (!short_value(x, 1, &ox) || !short_value(y, 1, &oy)) return;
  curr_scene->antialias = on_of(on);
  curr_scene->antialias_x = ox;
  curr_scene->antialias_y = oy;
}

void ls_option_axes(float on, float scale) {
  curr_scene->axes_display = on_of(on);
  curr_scene->axes_scale = scale;
}

void ls_option_subdivisions(float type) {
  const LumscriptParseRegisters& r = Lv_Lumscript_Registers;
  const std::int16_t kind = code_of(type);
  const char* word = token_to_word(kind);
  if (r.list_count > 2) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_2MNY_SUBDIV", kLumscriptCaller, word ? word : "");
    return;
  }
  const bool two = kind == lx_code::REVOLVE || kind == lx_code::GENCYL;
  if (two && r.list_count != 2) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_2FEW_SUBDIV", kLumscriptCaller, word ? word : "");
    return;
  }
  std::int16_t first = 0, second = 0;
  if (!(r.list[0] >= 1.0f) || !short_value(r.list[0], 1, &first)) {
    if (!(r.list[0] >= 1.0f)) Lx_Report_Error(LX_RECOVERABLE, "YACC_SUBDIV_GT0", kLumscriptCaller, word ? word : "");
    return;
  }
  const bool second_given = r.list_count == 2 && r.list[1] >= 1.0f && short_value(r.list[1], 1, &second);
  if (two && !second_given) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_SUBDIV_GT0", kLumscriptCaller, word ? word : "");
    return;
  }
  LX_DeleteAllPrimitiveTempMeshes();
  LX_Scene* s = curr_scene;
  switch (kind) {
    case lx_code::SPHERE:
      s->subdiv_sphere_u = first;
      if (second_given) s->subdiv_sphere_v = second;
      break;
    case lx_code::PATCH:
      s->subdiv_patch_u = first;
      if (second_given) s->subdiv_patch_v = second;
      break;
    case lx_code::REVOLVE:
      s->subdiv_revolve_rotation = first;
      s->subdiv_revolve_spline = second;
      break;
    case lx_code::GENCYL:
      s->subdiv_gencyl_path = first;
      s->subdiv_gencyl_contour = second;
      break;
    case lx_code::SUPERQUADRIC:
      s->subdiv_superq_u = first;
      if (second_given) s->subdiv_superq_v = second;
      break;
    case lx_code::NURBPATCH:
      s->subdiv_nurb_u = first;
      if (second_given) s->subdiv_nurb_v = second;
      break;
    case lx_code::DISC: s->subdiv_disc = first; break;
    case lx_code::SWEPTCYL: s->subdiv_sweptcyl = first; break;
    case lx_code::CONE: s->subdiv_cone = first; break;
    case lx_code::CYLINDER: s->subdiv_cylinder = first; break;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "set_subdivisions()");
  }
}
