// Lumscript's rendering statements: each option lands in its field of the
// scene record after its check; the renderer and the output devices read
// them from there.
#include "toolkit/files/lumscript_render_statements.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/lumscript_statements.h"
#include "toolkit/files/script_state.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_render.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/ewa_filter.h"

namespace {

// Keyword codes arrive from the grammar as floats; this turns one back into the integer that the
// switches below compare and the scene's 16-bit fields store. It makes no range check, so counts
// and sizes a script can choose go through short_value() instead.
std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }

// A value bound for a 16-bit field: finite and in range, else refused.
bool short_value(float value, std::int16_t lo, std::int16_t* out) {
  // The test is made on the float, before the cast, because converting an out-of-range or NaN
  // float to an integer is undefined. The cast then drops the fraction: with lo 0, 2.9 is stored
  // as 2, but -0.5 is refused rather than rounded to 0.
  if (std::isfinite(value) && value >= lo && value <= 32767.0f) {
    *out = static_cast<std::int16_t>(value);
    return true;
  }
  Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(value),
                  static_cast<long long>(lo), 32767LL);
  // *out is left untouched on refusal, so a caller must test the result before storing its
  // variable, or have a fallback of its own ready.
  return false;
}

// Zero is off and all else is on, so 0.5 and -1 both give 1.
std::int16_t on_of(float on) { return on != 0.0f ? 1 : 0; }

}  // namespace

void ls_show_options() {
  const LX_Script_State* state = LX_Script_Current_State();
  // The listing is suppressed just when a script state exists and has it switched off; with no
  // current state the options are shown.
  if (!(state && state->listing_off)) show_options();
}

void ls_close_device() { Lv_Scene_Render_Seam.close_output_device(); }

void ls_render_method(float code) {
  if (curr_scene) curr_scene->render_level = code_of(code);
}

// Three sorts of value meet here: keyword codes are stored as they come, counts must pass
// short_value(), and switches become 0 or 1. A refused count leaves its field as it was, since v
// is stored after a successful check alone.
void ls_option_code(Option_Code which, float value) {
  LX_Scene* s = curr_scene;
  if (!s) return;
  std::int16_t v = 0;
  switch (which) {
    case Option_Code::shading: s->shading = code_of(value); break;
    case Option_Code::culling: s->culling = code_of(value); break;
    case Option_Code::field: s->field_rendering = code_of(value); break;
    case Option_Code::processors:
      // Caps the ray tracer's workers (the thread services offer at most 8).
      if (short_value(value, 0, &v)) s->max_processors = v;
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
  // Either both sizes are at least 1 or both are below it. 640 by 0 is refused here, while -1 by
  // -1 passes and is stored as it stands; -2 by -2 also passes this test but falls below the -1
  // limit of the next one.
  if ((x < 1.0f) != (y < 1.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_XY_REZ", kLumscriptCaller, static_cast<double>(x), static_cast<double>(y));
    return;
  }
  std::int16_t rx = 0, ry = 0;
  // Both sizes are checked before anything changes, so a refused pair leaves the output device
  // open and the old resolution in force. When x fails, y is not looked at, which keeps it to one
  // report.
  if (!short_value(x, -1, &rx) || !short_value(y, -1, &ry)) return;
  // The device is closed while the scene still holds the old resolution; the new one is stored
  // after that, and the camera values are exported last, when both fields are set.
  Lv_Scene_Render_Seam.close_output_device();
  curr_scene->resolution_x = rx;
  curr_scene->resolution_y = ry;
  export_camera_values();
}

void ls_option_linestyle(bool dashed, float dash) {
  if (!dashed) {
    // Solid lines leave pixels_per_dash alone, so the last dash length stays in the scene.
    curr_scene->dashed_lines = 0;
    return;
  }
  std::int16_t n = 1;
  // A bad length still turns dashing on, with one pixel per dash. 0 and NaN fail the first test;
  // 0.5 passes it but is under the minimum of 1, and 40000 is over the 16-bit limit, so
  // short_value() refuses both.
  if (!(dash > 0.0f) || !short_value(dash, 1, &n)) {
    // The sign is tested again to tell the two failures apart: short_value() has already reported
    // its own, and a second message would be noise.
    if (!(dash > 0.0f)) Lx_Report_Error(LX_RECOVERABLE, "YACC_DASHES", kLumscriptCaller, static_cast<double>(dash));
    n = 1;
  }
  curr_scene->dashed_lines = 1;
  curr_scene->pixels_per_dash = n;
}

// The statements that are plain on/off switches share this function; the token picks the field. A
// token without a case is a mismatch with the grammar, not a script mistake, hence the fatal
// report.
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
    // Switching this on also closes the device at once; switching it off just stores the 0.
    case lx_code::CLOSEDEVICE:
      s->close_device = v;
      // Nothing is buffered in a device that this statement could lose:
      // closing writes what the device holds.
      if (v) Lv_Scene_Render_Seam.close_output_device();
      break;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "toggle_option()");
  }
}

// Unlike ls_toggle_option(), a kind without a case is ignored silently.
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
  // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through.
  if (!(x > 0.0f) || !(y > 0.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_AA_NZ", kLumscriptCaller);
    return;
  }
  // Values between 0 and 1 pass the test above and are refused here by the minimum of 1. Nothing
  // is stored until both pass, so a bad pair also leaves the on/off switch unchanged, even when
  // the statement said off.
  if (!short_value(x, 1, &ox) || !short_value(y, 1, &oy)) return;
  curr_scene->antialias = on_of(on);
  curr_scene->antialias_x = ox;
  curr_scene->antialias_y = oy;
}

void ls_option_axes(float on, float scale) {
  curr_scene->axes_display = on_of(on);
  curr_scene->axes_scale = scale;
}

// Takes its one or two counts from the list register and stores them for the primitive kind named
// by the token. All checks come before the first change, so a statement that returns early leaves
// the scene's counts as they were.
void ls_option_subdivisions(float type) {
  const LumscriptParseRegisters& r = Lv_Lumscript_Registers;
  const std::int16_t kind = code_of(type);
  const char* word = token_to_word(kind);
  if (r.list_count > 2) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_2MNY_SUBDIV", kLumscriptCaller, word ? word : "");
    return;
  }
  // These two kinds need both counts; for the others the second is optional, and when it is
  // missing the field for it keeps its value.
  const bool two = kind == lx_code::REVOLVE || kind == lx_code::GENCYL;
  if (two && r.list_count != 2) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_2FEW_SUBDIV", kLumscriptCaller, word ? word : "");
    return;
  }
  std::int16_t first = 0, second = 0;
  // A first count below 1, or NaN, gets the subdivision message; one over 32767 has been reported
  // by short_value() already. So 0.5 and 50000 give one report each, with different texts.
  if (!(r.list[0] >= 1.0f) || !short_value(r.list[0], 1, &first)) {
    if (!(r.list[0] >= 1.0f)) Lx_Report_Error(LX_RECOVERABLE, "YACC_SUBDIV_GT0", kLumscriptCaller, word ? word : "");
    return;
  }
  // For kinds with an optional second count, one below 1 is passed over without a report: a sphere
  // given 8 and 0 sets u to 8 and keeps v. One over 32767 is reported by short_value(), but the
  // first count is still applied.
  const bool second_given = r.list_count == 2 && r.list[1] >= 1.0f && short_value(r.list[1], 1, &second);
  if (two && !second_given) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_SUBDIV_GT0", kLumscriptCaller, word ? word : "");
    return;
  }
  // Reached once the counts have been accepted, so a refused statement does not throw away the
  // primitives' temporary meshes.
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
      // The list order matters: rotation comes first, then spline. Both values are valid here,
      // because the check above returned if the second was not.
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
    // From here on a kind has one field, so a second value in the list is accepted but not stored.
    case lx_code::DISC: s->subdiv_disc = first; break;
    case lx_code::SWEPTCYL: s->subdiv_sweptcyl = first; break;
    case lx_code::CONE: s->subdiv_cone = first; break;
    case lx_code::CYLINDER: s->subdiv_cylinder = first; break;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "set_subdivisions()");
  }
}

// --- atmosphere -------------------------------------------------------------------------

namespace {

// A working copy of the scene's fog settings. ls_atmosphere_begin() fills it, ls_fog_value()
// changes single values, and ls_atmosphere_end() writes it back, so the scene does not see a
// half-read statement.
struct Fog_Values {
  std::int16_t enabled, type, use_bg, bg_fogged;
  LX_RGBA colour;
  float near_distance, far_distance, near_blend, far_blend;
};
// The mist's working copy, used in the same way. It carries the reciprocals of distance and scale
// beside the values themselves, and ls_mist_value() sets both halves of a pair together.
struct Mist_Values {
  std::int16_t enabled, up_axis, use_bg, bg_misted;
  LX_RGBA colour;
  float distance, distance_recip, offset, scale, scale_recip;
};
// One copy of each for the whole program: values set before a begin call are lost, and an end call
// writes whatever the last begin and the values after it left here.
Fog_Values fog;
Mist_Values mist;

}  // namespace

// Seeds both copies from the scene, so that whatever the statement does not mention is written
// back unchanged at the end.
void ls_atmosphere_begin() {
  const LX_Scene* s = curr_scene;
  // The fields are filled by position. A member added to or moved in Fog_Values or Mist_Values
  // needs the same change in these lists, or neighbouring values of like type would be swapped
  // without a compile error.
  fog = {s->fog, s->fog_type, s->fog_use_background, s->fog_background, s->fog_colour,
         s->fog_near, s->fog_far, s->fog_near_blend, s->fog_far_blend};
  mist = {s->mist, s->mist_up_axis, s->mist_use_background, s->mist_background, s->mist_colour,
          s->mist_density_distance, s->mist_density_recip, s->mist_base_altitude, s->mist_thickness,
          s->mist_thickness_recip};
}

// 0 bgfogged, 1 enabled, 2 usebgcolour, 3 colour, 4 far distance, 5 near
// distance, 6 far blend, 7 near blend, 8 type.
void ls_fog_value(int which, float value) {
  switch (which) {
    case 0: fog.bg_fogged = on_of(value); break;
    case 1: fog.enabled = on_of(value); break;
    case 2: fog.use_bg = on_of(value); break;
    // The colour comes from the colour register, not from value, so this must be called before
    // another colour is parsed over it.
    case 3: fog.colour = Lv_Lumscript_Registers.colour; break;
    case 4: fog.far_distance = value; break;
    case 5: fog.near_distance = value; break;
    case 6: fog.far_blend = value; break;
    case 7: fog.near_blend = value; break;
    case 8: fog.type = code_of(value); break;
    default: break;
  }
}

// 0 bgmisted, 1 enabled, 2 usebgcolour, 3 colour, 4 distance, 5 offset,
// 6 scale, 7 up axis.
void ls_mist_value(int which, float value) {
  switch (which) {
    case 0: mist.bg_misted = on_of(value); break;
    case 1: mist.enabled = on_of(value); break;
    case 2: mist.use_bg = on_of(value); break;
    case 3: mist.colour = Lv_Lumscript_Registers.colour; break;
    case 4:
      // The reciprocal needs a divisor above zero. On refusal the old distance and its reciprocal
      // both stay, so they still match, and the statement's other values are applied as usual. A
      // distance of 50 stores 50 and 0.02.
      if (!(value > 0.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "YACC_MIST_DIST", kLumscriptCaller, static_cast<double>(value));
        break;
      }
      mist.distance = value;
      mist.distance_recip = 1.0f / value;
      break;
    case 5: mist.offset = value; break;
    case 6:
      // Unlike the distance, the scale may be negative: -4 stores -4 and -0.25. Zero, infinity and
      // NaN are refused, and the old pair is kept.
      if (value == 0.0f || !std::isfinite(value)) {
        Lx_Report_Error(LX_RECOVERABLE, "YACC_MIST_NZ", kLumscriptCaller);
        break;
      }
      mist.scale = value;
      mist.scale_recip = 1.0f / value;
      break;
    case 7: mist.up_axis = code_of(value); break;
    default: break;
  }
}

// Copies both sets back whole, fog and mist alike, even if the statement named values of just one.
// The scene keeps its old atmosphere until this call.
void ls_atmosphere_end() {
  LX_Scene* s = curr_scene;
  s->fog = fog.enabled;
  s->fog_type = fog.type;
  s->fog_use_background = fog.use_bg;
  s->fog_background = fog.bg_fogged;
  s->fog_colour = fog.colour;
  s->fog_near = fog.near_distance;
  s->fog_far = fog.far_distance;
  s->fog_near_blend = fog.near_blend;
  s->fog_far_blend = fog.far_blend;
  s->mist = mist.enabled;
  s->mist_up_axis = mist.up_axis;
  s->mist_use_background = mist.use_bg;
  s->mist_background = mist.bg_misted;
  s->mist_colour = mist.colour;
  s->mist_density_distance = mist.distance;
  s->mist_density_recip = mist.distance_recip;
  s->mist_base_altitude = mist.offset;
  s->mist_thickness = mist.scale;
  s->mist_thickness_recip = mist.scale_recip;
}

// --- background ---------------------------------------------------------------------------

namespace {

// The kinds that background.type can be given here. release_background() reads the type to know
// what the background holds, so the type must change after the release, not before.
constexpr std::int16_t kBgColour = 327, kBgColourMap = 313, kBgGradient = 793, kBgPattern = 623, kBgSurface = 433;

// Gives back what the previous kind held (a surface's use, a colour map).
void release_background(std::int16_t next_kind) {
  LX_Background_Settings& b = curr_scene->background;
  // Gives back the use that ls_background_surface() took. The pointer is cleared so that a second
  // release cannot give back the same use twice.
  if (b.type == kBgSurface && b.surface) {
    LX_Surface_Unref(b.surface);
    b.surface = nullptr;
  }
  // When the next kind is a colour map as well, the old map is kept, because
  // ls_background_colourmap() hands it to init_colormap() together with the new name.
  if (b.type == kBgColourMap && next_kind != kBgColourMap && b.colormap)
    b.colormap = init_colormap("none", static_cast<LdColorMap*>(b.colormap));
}

}  // namespace

void ls_background_colour() {
  release_background(kBgColour);
  curr_scene->background.constant_colour = Lv_Lumscript_Registers.colour;
  curr_scene->background.type = kBgColour;
}

void ls_background_colourmap() {
  release_background(kBgColourMap);
  LX_Background_Settings& b = curr_scene->background;
  // The old map goes in and the returned pointer replaces it, so the old pointer must not be used
  // after this call. The script's folder is passed along with the name.
  b.colormap = init_colormap(Lv_Lumscript_Registers.path.c_str(), static_cast<LdColorMap*>(b.colormap),
                             LX_Script_Folder());
  // Without a map the background falls back to the constant colour, using whatever colour the
  // scene already holds.
  b.type = b.colormap ? kBgColourMap : kBgColour;
}

void ls_background_enabled(float on) { curr_scene->background.enabled = on_of(on); }

// 0..3 colour1..colour4, 4 horizbot, 5 horiztop, 6 horizpos.
void ls_background_gradient(int which, float value) {
  LX_Background_Settings& b = curr_scene->background;
  // The colours come from the colour register; value is read for the two switches and the
  // position.
  if (which < 4) b.gradient_colour[which] = Lv_Lumscript_Registers.colour;
  if (which == 4) b.horizon_switch[0] = on_of(value);
  if (which == 5) b.horizon_switch[1] = on_of(value);
  if (which == 6) b.horizon_position = value;
  // This runs once for each gradient value given, so the earlier kind is released on the first
  // call and later calls find the type already changed.
  if (b.type != kBgGradient) release_background(kBgGradient);
  b.type = kBgGradient;
}

// 0 type, 1..2 colour1..colour2, 3 xrepeat, 4 yrepeat.
void ls_background_pattern(int which, float value) {
  LX_Background_Settings& b = curr_scene->background;
  if (which == 0) b.pattern_type = code_of(value);
  // which counts colours from 1 and the array from 0: colour2 arrives as 2 and goes to index 1.
  if (which == 1 || which == 2) b.pattern_colour[which - 1] = Lv_Lumscript_Registers.colour;
  if (which == 3) b.pattern_repeat[0] = value;
  if (which == 4) b.pattern_repeat[1] = value;
  if (b.type != kBgPattern) release_background(kBgPattern);
  b.type = kBgPattern;
}

void ls_background_surface() {
  Surface_Type* surface = lookup_surface(Lv_Lumscript_Registers.path.c_str());
  // The surface is looked up before the old background is released, so an unknown name costs a
  // warning and leaves the present background in place.
  if (!surface) {
    Lx_Report_Error(LX_WARNING, "ERR_BG_SURF", kLumscriptCaller, Lv_Lumscript_Registers.path.c_str());
    return;
  }
  release_background(kBgSurface);
  LX_Background_Settings& b = curr_scene->background;
  b.surface = surface;
  // The background counts as a user of the surface; release_background() takes this use away when
  // the kind changes or another surface is chosen.
  LX_Surface_Ref(surface);
  b.type = kBgSurface;
}

// --- output drivers ---------------------------------------------------------------------------

namespace {
// The driver the current statement is about. The option functions below pass it with each setting,
// so ls_outputdriver_begin() must have run first; the copy also keeps them independent of later
// changes to the name register.
std::string driver_name;
}  // namespace

void ls_outputdriver_begin() {
  driver_name = Lv_Lumscript_Registers.node_name;
  // The device is closed before any of the statement's settings are passed on.
  Lv_Scene_Render_Seam.close_output_device();
}

void ls_outputdriver_file(float type) {
  std::string path;
  // A refused name ends the statement here, before the frame buffer switch, the device or the
  // driver is touched.
  if (!LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path)) return;
  if (LX_Script_State* state = LX_Script_Current_State()) state->frame_buffer_output = 0;
  LdToken token = nullptr;
  // Formats with a writer set a token and go on to the driver call below; the remaining cases
  // return from inside the switch, so a null token does not reach that call. A new format needs
  // one or the other.
  switch (code_of(type)) {
    case lx_code::BMP: token = Lt_BMP; break;
    case lx_code::SGI_IMG: token = Lt_SGIIMG; break;
    case lx_code::PSD_IMG: token = Lt_PSD; break;
    case lx_code::DGPRLE: token = Lt_DGPRLE; break;
    case lx_code::GIF: token = Lt_GIF; break;
    case lx_code::JPEG: token = Lt_JPEG; break;
    case lx_code::TARGA: token = Lt_TARGA; break;
    case lx_code::TIFFIMG: token = Lt_TIFF; break;
    case lx_code::IFFIMG: token = Lt_IFF; break;
    case lx_code::EI_IMG: token = Lt_EIIMG; break;
    case lx_code::RASTER:
    case lx_code::SUNRASTER:
    case lx_code::IRISIMG:
      // No writer of these older raster formats is built: said now, as for
      // a file type without a writer, rather than frames that write nothing.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", kLumscriptCaller, token_to_word(code_of(type)),
                      "output driver");
      return;
    default: {
      // Devices kept in the scene's output settings (line drawings,
      // PostScript).
      curr_scene->output_device = code_of(type);
      // snprintf cuts the path to the size of the field and ends it with a zero, whatever its
      // length.
      std::snprintf(curr_scene->output_file_name, sizeof curr_scene->output_file_name, "%s", path.c_str());
      return;
    }
  }
  // A registered file driver makes the driver list the scene's device.
  if (Lx_Output_Driver(driver_name.c_str(), Lt_FILE, token, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDEND) == 0)
    curr_scene->output_device = lx_code::USERDEFINED;
}

void ls_outputdriver_polyfile() {
  std::string path;
  if (!LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path)) return;
  // Polygon files bypass the named driver: device, format and file name are set in the scene
  // directly, after the path has been accepted.
  curr_scene->output_device = lx_code::POLYFILE;
  curr_scene->polyfile_format = lx_code::LUMORA;
  std::snprintf(curr_scene->output_file_name, sizeof curr_scene->output_file_name, "%s", path.c_str());
}

void ls_outputdriver_framebuffer(float which) {
  switch (code_of(which)) {
    case lx_code::MS_WINDOWS:
      Lx_Report_Error(LX_FATAL, "YACC_NO_SUPPORT", kLumscriptCaller, "Microsoft Windows");
      break;
    case lx_code::IBM: LX_Lumscript_Not_Available("the VGA frame buffer"); break;
    default:
      // The X11 and GL displays have nothing to set up in a translator.
      if (LX_Script_State* state = LX_Script_Current_State()) state->frame_buffer_output = 0;
      break;
  }
}

void ls_outputdriver_devicefilename() {
  std::string path;
  // The name is made whole by the same rule as an output file's, and a refused one is not passed
  // to the driver.
  if (LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path))
    Lx_Output_Driver(driver_name.c_str(), Lt_FILENAME, path.c_str(), Lt_CMDEND);
}

void ls_outputdriver_gamma(float gamma) {
  Lx_Output_Driver(driver_name.c_str(), Lt_DISPLAYGAMMA, &gamma, Lt_CMDEND);
}

void ls_outputdriver_switch(float item, float on) {
  const LdToken value = on != 0.0f ? Lt_ON : Lt_OFF;
  switch (code_of(item)) {
    case lx_code::DITHER: Lx_Output_Driver(driver_name.c_str(), Lt_DITHER, Lt_ENABLED, value, Lt_CMDEND); break;
    case lx_code::GRAYSCALE:
      Lx_Output_Driver(driver_name.c_str(), Lt_GRAYSCALE, Lt_ENABLED, value, Lt_CMDEND);
      break;
    case lx_code::IMAGEQUANTIZE:
      Lx_Output_Driver(driver_name.c_str(), Lt_IMAGEQUANTIZE, Lt_ENABLED, value, Lt_CMDEND);
      break;
    // An item that is not one of the three above switches the driver itself on or off.
    default: Lx_Output_Driver(driver_name.c_str(), Lt_ENABLED, value, Lt_CMDEND); break;
  }
}

void ls_outputdriver_quantize_count(float count) {
  std::int32_t n = -1;
  // Has its own check because the limit of 65536 does not fit short_value()'s 16 bits. Zero is
  // allowed, and a fraction is dropped, so 256.9 becomes 256. A refused count is reported and the
  // driver is not called.
  if (std::isfinite(count) && count >= 0.0f && count <= 65536.0f) {
    n = static_cast<std::int32_t>(count);
  } else {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(count), 0LL, 65536LL);
    return;
  }
  Lx_Output_Driver(driver_name.c_str(), Lt_IMAGEQUANTIZE, Lt_NUMCOLORS, &n, Lt_CMDEND);
}

void ls_outputdriver_mode(float mode) {
  LdToken token = Lt_RGB;
  switch (code_of(mode)) {
    case lx_code::MODE_RGBA: token = Lt_RGBA; break;
    case lx_code::MODE_RGBZ: token = Lt_RGBZ; break;
    case lx_code::MODE_RGBAZ: token = Lt_RGBAZ; break;
    case lx_code::MODE_A: token = Lt_A; break;
    case lx_code::MODE_Z: token = Lt_Z; break;
    case lx_code::MODE_AZ: token = Lt_AZ; break;
    // A mode without a case is sent as plain RGB, without a report.
    default: token = Lt_RGB; break;
  }
  Lx_Output_Driver(driver_name.c_str(), Lt_MODE, token, Lt_CMDEND);
}

void ls_outputdriver_optionstring() {
  Lx_Output_Driver(driver_name.c_str(), Lt_OPTIONSTRING, Lv_Lumscript_Registers.second_name.c_str(), Lt_CMDEND);
}

void ls_outputdriver_rgbshades() {
  std::int32_t shades[3];
  for (int i = 0; i < 3; ++i) {
    const float v = Lv_Lumscript_Registers.point[0][i];
    // The three shade counts come from the first point register. One that is negative, over 65536
    // or not finite becomes 0 without a report, and the others still count: 8, 8, -4 is sent as 8,
    // 8, 0.
    shades[i] = std::isfinite(v) && v >= 0.0f && v <= 65536.0f ? static_cast<std::int32_t>(v) : 0;
  }
  Lx_Output_Driver(driver_name.c_str(), Lt_RGBSHADES, shades, Lt_CMDEND);
}

void ls_outputdriver_debug(bool with_list) {
  // The scene's five debug values: the list's first five, 0 for the rest.
  if (!curr_scene) return;
  const LumscriptParseRegisters& r = Lv_Lumscript_Registers;
  // All five values are written each time, so nothing is left from an earlier statement: a list of
  // 3 and 1 gives 3, 1, 0, 0, 0, and no list clears them all.
  for (int i = 0; i < 5; ++i) curr_scene->debug_values[i] = with_list && i < r.list_count ? r.list[i] : 0.0f;
}

void ls_savewindow() {
  std::string path;
  // The path is checked first, so a refused name gets the path error and a good one the message
  // that the feature is not available.
  if (LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path)) LX_Lumscript_Not_Available("save_window()");
}

void ls_make_envmap(bool cubical, float recompute) {
  std::string path;
  // The map's file must pass the path rule before the renderer is asked for anything.
  if (!LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path)) return;
  const char* instance = Lv_Lumscript_Registers.instance_name.c_str();
  const int force = on_of(recompute) ? 1 : 0;
  int saved = 0;
  if (cubical) Lx_Make_CubicalEnvMap(instance, path.c_str(), force, &saved, 0);
  else Lx_Make_PlanarReflectMap(instance, path.c_str(), force, &saved, 0);
}

// form 0: the keyword alone; 1: instance_name; 2: texture (node_name);
// 3: light (light_name); 4: light and shadow map (node_name).
void ls_flush(float what, int form) {
  const LumscriptParseRegisters& r = Lv_Lumscript_Registers;
  LdToken token = nullptr;
  switch (code_of(what)) {
    case lx_code::AUTOCUBENVMAPS: token = Lt_AUTOCUBENVMAPS; break;
    case lx_code::AUTOREFLECTMAPS: token = Lt_AUTOREFLECTMAPS; break;
    case lx_code::IMAGES: token = Lt_IMAGES; break;
    case lx_code::MIPMAPS: token = Lt_MIPMAPS; break;
    case lx_code::POSTAGESTAMP: token = Lt_POSTAGESTAMP; break;
    case lx_code::SHADOWMAPS: token = Lt_SHADOWMAPS; break;
    case lx_code::STRUCTURES: token = Lt_STRUCTURES; break;
    // Returns after the report, so that a null token is not passed to Lx_Flush() below.
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "ls_flush()"); return;
  }
  switch (form) {
    case 1: Lx_Flush(token, Lt_INSTANCE, r.instance_name.c_str(), Lt_CMDEND); break;
    case 2: Lx_Flush(token, Lt_TEXTURE, r.node_name.c_str(), Lt_CMDEND); break;
    case 3: Lx_Flush(token, Lt_LIGHT, r.light_name.c_str(), Lt_CMDEND); break;
    case 4:
      Lx_Flush(token, Lt_LIGHT, r.light_name.c_str(), Lt_SHADOWMAP, r.node_name.c_str(), Lt_CMDEND);
      break;
    default: Lx_Flush(token, Lt_CMDEND); break;
  }
}

// --- texture projection ---------------------------------------------------------------------

namespace {

// Collects the values of one texture projection statement until ls_txtrparam_end(). A null token
// or a false point_given means the script did not give that value.
struct Projection {
  bool instance = false;
  std::string name;
  bool valid = false;
  LdToken enabled = nullptr, model = nullptr, coordsystem = nullptr;
  LdVector points[4]{};
  // A separate flag is needed because a point at 0, 0, 0 is a valid value and cannot stand for
  // "not given".
  bool point_given[4] = {};
};
Projection projection;

// One table serves both the projection model and the coordinate system. A code it does not know
// gives null, which ls_txtrparam_end() treats as not given.
LdToken projection_token(std::int16_t code) {
  switch (code) {
    case lx_code::ORTHOGRAPHIC: return Lt_ORTHOGRAPHIC;
    case lx_code::SPHERICAL: return Lt_SPHERICAL;
    case lx_code::CYLINDRICAL: return Lt_CYLINDRICAL;
    case lx_code::BOX: return Lt_BOX;
    case lx_code::PRIMITIVE: return Lt_PRIMITIVE;
    case lx_code::INSTANCE: return Lt_INSTANCE;
    case lx_code::OBJECT: return Lt_OBJECT;
    case lx_code::WORLD: return Lt_WORLD;
    default: return nullptr;
  }
}

}  // namespace

void ls_txtrparam_begin(bool instance) {
  // Starting afresh drops the previous statement's values and leaves valid false. It turns true
  // when the object or instance is found, so after a failed lookup ls_txtrparam_end() changes
  // nothing.
  projection = Projection{};
  projection.instance = instance;
  projection.name = Lv_Lumscript_Registers.node_name;
  Comm_Type* node = instance ? find_instance(projection.name.c_str()) : find_object(projection.name.c_str());
  if (!node) {
    Lx_Report_Error(LX_FATAL, instance ? "YACC_NO_INSTANCE_DEF" : "YACC_NO_OBJECT_DEF", kLumscriptCaller,
                    projection.name.c_str());
    return;
  }
  projection.valid = true;
}

// 0 enabled, 1 model, 2 coordinate system.
void ls_txtrparam_value(int which, float value) {
  // Off is stored as its own token, not as null, so "off" stays distinct from a switch that was
  // not given.
  if (which == 0) projection.enabled = value != 0.0f ? Lt_ON : Lt_OFF;
  if (which == 1) projection.model = projection_token(code_of(value));
  if (which == 2) projection.coordsystem = projection_token(code_of(value));
}

void ls_txtrparam_point(int which) {
  const float* p = Lv_Lumscript_Registers.point[0];
  // The point arrives in the first point register whichever of the four it is, so it must be
  // copied out before the next one is parsed.
  projection.points[which] = LdVector{p[0], p[1], p[2]};
  projection.point_given[which] = true;
}

// The projection changes only when the whole list is accepted (the API
// checks and completes it).
void ls_txtrparam_end() {
  if (!projection.valid) return;
  const LdToken kind = projection.instance ? Lt_INSTANCE : Lt_OBJECT;
  const char* name = projection.name.c_str();
  LdToken enabled = nullptr, model = nullptr, space = nullptr;
  LdVector p[4]{};
  // Reads the present projection first, so that what the script left out can be sent back
  // unchanged. With just a model given, the enabled switch, the coordinate system and the four
  // points go back as they were read.
  Lx_Inquire_TxtrParam(kind, name, Lt_ENABLED, &enabled, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP, Lt_COORDSYSTEM,
                       &space, Lt_CMDSEP, Lt_ORIGIN, &p[0], Lt_CMDSEP, Lt_UPOINT, &p[1], Lt_CMDSEP, Lt_VPOINT, &p[2],
                       Lt_CMDSEP, Lt_WPOINT, &p[3], Lt_CMDEND);
  if (projection.enabled) enabled = projection.enabled;
  if (projection.model) model = projection.model;
  if (projection.coordsystem) space = projection.coordsystem;
  for (int i = 0; i < 4; ++i)
    if (projection.point_given[i]) p[i] = projection.points[i];
  Lx_TxtrParam(kind, name, Lt_ENABLED, enabled, Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP, Lt_COORDSYSTEM, space,
               Lt_CMDSEP, Lt_ORIGIN, &p[0], Lt_CMDSEP, Lt_UPOINT, &p[1], Lt_CMDSEP, Lt_VPOINT, &p[2], Lt_CMDSEP,
               Lt_WPOINT, &p[3], Lt_CMDEND);
}

// --- automatic maps, shadow maps, display and texture options ----------------------------------

namespace {

// Where ls_automap_value() writes. The three pointers are set by ls_automap_target() and own
// nothing. Null means no target, and then the value, offset and disabled-list calls do nothing.
LX_AutoEnvMap_Common_Params* automap = nullptr;
LX_AutoCubEnvMap_Attributes* instance_cubical = nullptr;
LX_AutoReflectMap_Attributes* instance_planar = nullptr;

Comm_Type* current_instance() {
  return curr_scene ? lookup_name(&curr_scene->instances, Lv_Lumscript_Registers.instance_name.c_str()) : nullptr;
}

}  // namespace

// Picks the target: 0 the scene's cubical maps, 1 the scene's planar maps, 2 the named instance's
// cubical map, and a higher number its planar map. It must come before the statement's values.
void ls_automap_target(int which) {
  // Cleared first, so that an early return below leaves no target, rather than the previous
  // statement's.
  automap = nullptr;
  instance_cubical = nullptr;
  instance_planar = nullptr;
  if (which == 0) automap = &curr_scene->auto_cubenvmap;
  if (which == 1) automap = &curr_scene->auto_reflectmap;
  if (which >= 2) {
    Comm_Type* node = current_instance();
    if (!node || node->state == -1) return;
    LX_Instance_Attributes* attributes = LX_Instance_Of(node)->attributes;
    if (!attributes) return;
    if (which == 2) {
      // The instance's own settings are made the first time a script asks for them. The pointer is
      // read again afterwards and may still be null, which the next lines allow for.
      if (!attributes->cubenvmap) Init_AutoCubEnvMap_Attributes(node);
      instance_cubical = attributes->cubenvmap;
      automap = instance_cubical ? &instance_cubical->params : nullptr;
    } else {
      if (!attributes->reflectmap) Init_AutoReflectMap_Attributes(node);
      instance_planar = attributes->reflectmap;
      automap = instance_planar ? &instance_planar->params : nullptr;
    }
  }
}

// 0 antialias override, 1 antialias with its x and y, 2 culling override, 3 frame count, 4
// resolution, 5 shadows, 6 shadows override, 7 texture, 8 texture override, 9 use of the global
// values. x and y are read for 1 alone.
void ls_automap_value(int which, float value, float x, float y) {
  if (!automap) return;
  std::int16_t v = 0;
  switch (which) {
    case 0: automap->antialias_override = on_of(value); break;
    case 1: {
      std::int16_t ox = 0, oy = 0;
      // The same rule as ls_option_antialias(): both factors must be at least 1, or neither they
      // nor the switch change.
      if (!(x > 0.0f) || !(y > 0.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "YACC_AA_NZ", kLumscriptCaller);
        break;
      }
      if (!short_value(x, 1, &ox) || !short_value(y, 1, &oy)) break;
      automap->antialias = on_of(value);
      automap->oversample_x = ox;
      automap->oversample_y = oy;
      break;
    }
    case 2: automap->culling_override = code_of(value); break;
    case 3:
      if (short_value(value, 0, &v)) automap->frame_count = v;
      break;
    case 4:
      if (short_value(value, 0, &v)) automap->resolution = v;
      break;
    case 5: automap->shadows = on_of(value); break;
    case 6: automap->shadows_override = on_of(value); break;
    case 7: automap->texture = on_of(value); break;
    case 8: automap->texture_override = on_of(value); break;
    case 9:
      // Belongs to an instance's settings; for the scene's own targets both pointers are null and
      // the value is ignored.
      if (instance_cubical) instance_cubical->use_global_values = on_of(value);
      if (instance_planar) instance_planar->use_global_values = on_of(value);
      break;
    default: break;
  }
}

void ls_automap_origin_offset() {
  // Cubical maps of an instance are the ones with an origin offset; for other targets the point is
  // ignored.
  if (!instance_cubical) return;
  const float* p = Lv_Lumscript_Registers.point[0];
  instance_cubical->origin_offset = LdVector{p[0], p[1], p[2]};
}

void ls_automap_disabled(bool remove) {
  // The address of the list's head is taken, so that change_disabled_instance() can replace the
  // head itself. The scene-wide targets have no such list.
  LX_Disabled_Instance** list = instance_cubical   ? &instance_cubical->disabled
                                : instance_planar ? &instance_planar->disabled
                                                  : nullptr;
  if (!list) return;
  const std::string& name = Lv_Lumscript_Registers.second_name;
  // An instance may not be entered in, or removed from, its own list; the flag picks the message
  // that fits the request.
  if (name == Lv_Lumscript_Registers.instance_name) {
    Lx_Report_Error(LX_RECOVERABLE, remove ? "ERR_ENVMAP_EQINST" : "ERR_ENVMAP_EQINSTADD", kLumscriptCaller,
                    name.c_str());
    return;
  }
  change_disabled_instance(list, name.c_str(), remove ? 1 : 0);
}

// 0 attenuation, 1 samples, 2 resolution factor, 3 and 4 the two biases, 5 minimum samples, 6
// minimum size, 7 resolution, 8 culling override. The integer counts are range-checked and keep
// their old value if refused; the floating-point ones are stored as given.
void ls_option_shadowmap(int which, float value) {
  LX_Shadowmap_Common_Params& p = curr_scene->shadowmap;
  std::int16_t v = 0;
  switch (which) {
    case 0: p.attenuation = value; break;
    case 1:
      if (short_value(value, 0, &v)) p.num_samples = v;
      break;
    case 2: p.res_factor = value; break;
    case 3: p.bias0 = value; break;
    case 4: p.bias1 = value; break;
    case 5:
      if (short_value(value, 0, &v)) p.min_samples = v;
      break;
    case 6: p.min_size = value; break;
    case 7:
      if (short_value(value, 0, &v)) p.resolution = v;
      break;
    case 8: p.culling_override = code_of(value); break;
    default: break;
  }
}

// Tangents and normals have the same three settings, and the flag picks which field is assigned: 0
// colour, 1 switch, 2 scale.
void ls_option_show(bool tangents, int which, float value) {
  LX_Scene* s = curr_scene;
  if (which == 0) (tangents ? s->tangents_colour : s->normals_colour) = Lv_Lumscript_Registers.colour;
  if (which == 1) (tangents ? s->show_tangents : s->show_normals) = on_of(value);
  // A scale that is zero, negative or NaN becomes 1 without a report.
  if (which == 2) (tangents ? s->tangents_scale : s->normals_scale) = value > 0.0f ? value : 1.0f;
}

// 0 aa threshold, 1 min ray contribution, 2 min ray intersection distance,
// 3 trace shadows, 4 reflections, 5 refraction, 6 object sub-grids, 7
// hierarchical boxes, 8 max sub-grid depth, 9 triangles per voxel, 10 max
// spawned rays.
void ls_option_raytrace(int which, float value) {
  LX_RT_Params* p = curr_scene->rt_params;
  if (!p) return;
  auto count = [](float v, std::int32_t* out) {
    // 2147483520 is the largest float below 2 to the 31st; the next one up is 2147483648, which no
    // longer fits a 32-bit integer. Comparing with 2147483647 would round up to that value and let
    // it through.
    if (std::isfinite(v) && v >= 0.0f && v <= 2147483520.0f) {
      *out = static_cast<std::int32_t>(v);
      return;
    }
    Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(v), 0LL, 2147483520LL);
  };
  switch (which) {
    case 0:
      p->aa_threshold = value;
      // The square is kept beside the threshold and must change with it: 0.25 stores 0.0625.
      p->aa_threshold_squared = value * value;
      break;
    case 1: p->min_ray_contrib = value; break;
    case 2: p->min_ray_int_dist = value; break;
    case 3: p->trace_shadows = on_of(value); break;
    case 4: p->trace_reflections = on_of(value); break;
    case 5: p->trace_refraction = on_of(value); break;
    case 6: p->obj_sub_grids = on_of(value); break;
    case 7: p->hier_bboxes = on_of(value); break;
    case 8: count(value, &p->max_obj_sub_grid_depth); break;
    case 9: count(value, &p->triangles_per_voxel); break;
    case 10: count(value, &p->max_spawned_rays); break;
    default: break;
  }
}

void ls_option_texture(int which, float value) {
  LX_Scene* s = curr_scene;
  switch (which) {
    case 0: s->texturing = on_of(value); break;
    case 1: s->texture_filter_override = code_of(value); break;
    case 2: s->compress_mipmaps = on_of(value); break;
    case 3: s->preload_textures = on_of(value); break;
    // The default case is the save-mipmaps switch, so a new option number needs its own case above
    // it.
    default: s->save_mipmaps = on_of(value); break;
  }
}

// The cheap z-buffer is the 16-bit one; the scene starts with floating-point
// depths, which tell an object's foot from the ground it stands on.
void ls_option_zbuffer_cheap(float on) { curr_scene->zbuffer_short[0] = on != 0.0f ? 1 : 0; }

void ls_option_depthmap(float on) {
  std::string path;
  // A refused name leaves the depth map switch as it was as well, whether the statement said on or
  // off.
  if (!LX_Lumscript_Write_Path(Lv_Lumscript_Registers.path, path)) return;
  curr_scene->depth_map = on_of(on);
  std::snprintf(curr_scene->depth_map_file, sizeof curr_scene->depth_map_file, "%s", path.c_str());
}

namespace {

// The values of the last sampling method read.
struct Sampling_Support {
  // Zero means that no support values are waiting to be used.
  int count = 0;
  float support = 0.0f, parameter = 0.0f;
} sampling_support;

}  // namespace

// Holds the values until ls_option_texture_ewa_support() takes them, so it must be called before
// that.
void ls_sampling_support(int count, float support, float parameter) { sampling_support = {count, support, parameter}; }

void ls_option_texture_ewa_support() {
  const Sampling_Support given = sampling_support;
  // The values are taken out and cleared before the test, so they are used once at most and cannot
  // leak into a later statement, even when the filter turns out not to be EWA.
  sampling_support = {};
  // The texture filter override must already be set to EWA by then, or the values are dropped. The
  // kernel stays the one in ewa_settings.
  if (given.count == 0 || curr_scene->texture_filter_override != lx_code::EWA) return;
  change_ewa_filter(lx_code::EWA, ewa_settings.code, static_cast<std::int16_t>(given.count), given.support,
                    given.parameter, 0.0f, 0.0f);
}

void ls_option_ewa_filter(float kernel, float support, bool with_list) {
  // The support counts as the first of the (at most four) filter values.
  const LumscriptParseRegisters& r = Lv_Lumscript_Registers;
  float values[3] = {0.0f, 0.0f, 0.0f};
  int count = 1;
  if (with_list) {
    for (int i = 0; i < r.list_count && i < 3; ++i) values[i] = r.list[i];
    // The count includes the support itself. A list of two gives 3; a list of five gives 4, with
    // its last two values unused.
    count += r.list_count < 3 ? r.list_count : 3;
  }
  change_ewa_filter(lx_code::EWA, code_of(kernel), static_cast<std::int16_t>(count), support, values[0], values[1],
                    values[2]);
}

void ls_option_solarize(float on, bool named) {
  LX_Scene* s = curr_scene;
  // The scene keeps the switch as its keyword's code, as the renderer and
  // the option listing read it.
  s->solarize = on != 0.0f ? lx_code::ON : lx_code::OFF;
  // The map is replaced on each call, also when solarizing is switched off: without a name, "none"
  // is asked for in place of the earlier map.
  s->solarize_colormap = init_colormap(named ? Lv_Lumscript_Registers.path.c_str() : "none",
                                       static_cast<LdColorMap*>(s->solarize_colormap), LX_Script_Folder());
}
