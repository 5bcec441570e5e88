// Lumscript's cameras, eye moves, lights and shadow maps. A camera or light
// statement fills a working record; its checks run at the end, where the
// record becomes a new item or returns into the existing one.
#include "toolkit/files/lumscript_camera_statements.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

// Carries out parsed camera, eye, light and shadow-map statements on the current scene. Arguments
// arrive as floats or through the parser's shared registers, which have to be filled before an
// action runs. What lasts between calls sits in file-level variables, so one camera and one light
// statement can be open at a time, and setters belong between the matching begin and its end or
// abort. An existing camera is edited as a copy, while an existing light is changed in place.
// Shadow-map actions work on the light that ls_light_begin opened, so they run before that
// statement ends.
LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }
std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }

// --- cameras ----------------------------------------------------------------------

Camera_Type working{};
// Null while the statement defines a new camera; otherwise the scene's camera that ls_camera_end
// overwrites.
Camera_Type* existing_camera = nullptr;
// Copied out of the register at the start, because a new camera is allocated under this name only
// at the end.
std::string camera_name;
// Held until the end, since a new camera has no node to make active before it is allocated.
bool activate = false;

void set_vector(LdHVector& v, const float* p) {
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
}

// Sub-records the working copy made that its camera does not own.
void free_new_substructs(Camera_Type& w, const Camera_Type* owner) {
  // The working copy may share sub-records with its owner, so only pointers that differ are
  // gathered here for freeing. If just drtparams was replaced, viewport and inversion stay null in
  // this record and the owner keeps its own. Without an owner, all three are gathered.
  Camera_Type extra{};
  if (!owner || w.viewport != owner->viewport) extra.viewport = w.viewport;
  if (!owner || w.drtparams != owner->drtparams) extra.drtparams = w.drtparams;
  if (!owner || w.inversion != owner->inversion) extra.inversion = w.inversion;
  free_camera_substructs(&extra);
  // Going back to the owner's pointers keeps the working copy from holding freed ones.
  w.viewport = owner ? owner->viewport : nullptr;
  w.drtparams = owner ? owner->drtparams : nullptr;
  w.inversion = owner ? owner->inversion : nullptr;
}

}  // namespace

void ls_list_cameras() { list_cameras(nullptr); }

void ls_camera_begin() {
  camera_name = regs().second_name;
  Comm_Type* node = lookup_name(&curr_scene->cameras, camera_name.c_str());
  existing_camera = node ? LX_Camera_Of(node) : nullptr;
  if (existing_camera) {
    // This copies the sub-record pointers too; free_new_substructs later compares them to tell
    // shared from new.
    working = *existing_camera;
  } else {
    working = Camera_Type{};
    init_camera_to_default(&working);
  }
  activate = false;
  curr_scene->camera_definition = 1;
}

void ls_camera_active() { activate = true; }
void ls_camera_bdfoverwrite(float on) { working.bdf_overwrite = on != 0.0f ? 1 : 0; }

void ls_camera_camview() {
  const LumscriptParseRegisters& r = regs();
  // One or two numbers are accepted; with one, spare2 keeps its value.
  if (r.list_count < 1 || r.list_count > 2) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_CAMVIEW_ARGS", kLumscriptCaller, static_cast<int>(r.list_count));
    return;
  }
  working.spare1 = r.list[0];
  if (r.list_count == 2) working.spare2 = r.list[1];
}

void ls_camera_clipping(float hither, float yon) {
  // Written as a negation so that a NaN on either side is refused as well. Equal planes fail here;
  // 0 and 100 pass here but fail the next test. A refused pair leaves both old planes in place.
  if (!(yon > hither)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_HITH_YON", kLumscriptCaller, static_cast<double>(hither),
                    static_cast<double>(yon));
    return;
  }
  if (hither < 1e-05f) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_HITHER_TOOSMALL", kLumscriptCaller, static_cast<double>(hither));
    return;
  }
  working.hither = hither;
  working.yon = yon;
}

void ls_camera_focal_distance(float distance) {
  if (distance < 1e-05f) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_WIND_DIST", kLumscriptCaller, static_cast<double>(distance));
    return;
  }
  working.window_distance = distance;
}

void ls_camera_drtparams() { change_drt_values(&working, regs().list_count, regs().list); }
void ls_camera_form_aspect(float ratio) { working.form_aspect = ratio; }
void ls_camera_form_mapping(float type) { working.fit_type = code_of(type); }

void ls_camera_invert(float enabled, bool points, float node_kind) {
  const float* p = regs().point[0];
  const float* x = regs().point[1];
  const float* y = regs().point[2];
  const std::int16_t kind = code_of(node_kind);
  // A node kind of 0 means no node, so the name register, which may hold an older name, is not
  // passed on. The three points are always handed over, and the second argument says whether the
  // statement gave them.
  change_camera_invert_params(&working, points ? 1 : 0, enabled != 0.0f ? 1 : 0, kind,
                              kind ? regs().node_name.c_str() : nullptr, p[0], p[1], p[2], x[0], x[1], x[2], y[0],
                              y[1], y[2]);
}

// The index picks both the vector and the point register it comes from; keep leaves the vector as
// it was.
void ls_camera_vector(int which, bool keep) {
  if (keep) return;
  if (which == 0) set_vector(working.look_from, regs().point[0]);
  if (which == 1) set_vector(working.look_at, regs().point[1]);
  if (which == 2) {
    const float* p = regs().point[2];
    // A zero up vector is reported but still stored; check_eye in ls_camera_end then judges the
    // three vectors together.
    if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) Lx_Report_Error(LX_RECOVERABLE, "YACC_EYEUP_NZ", kLumscriptCaller);
    set_vector(working.up, p);
  }
}

void ls_camera_par_override(float ratio) { working.pixel_aspect = ratio; }
void ls_camera_projection(float type) { working.projection = code_of(type); }

void ls_camera_resolution(float x, float y) {
  // Both sizes must be at least 1 or both below 1, and each must fit 16 bits, as the casts below
  // need. So 640 by 0.5 and 40000 by 480 are refused, while 640.7 by 480 is stored as 640 by 480.
  if ((x < 1.0f) != (y < 1.0f) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 32767.0f ||
      std::fabs(y) > 32767.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_XY_REZ", kLumscriptCaller, static_cast<double>(x), static_cast<double>(y));
    return;
  }
  working.resolution_x = static_cast<std::int16_t>(x);
  working.resolution_y = static_cast<std::int16_t>(y);
}

void ls_camera_twist(float angle) { working.twist = angle; }
void ls_camera_viewport(float a, float b, float c, float d) { set_camera_viewport(&working, a, b, c, d); }

void ls_camera_window(float form) {
  float values[LX_LUMSCRIPT_LIST_LENGTH];
  // The call works on a copy, so the register's list stays unchanged whatever is done to the
  // array.
  std::memcpy(values, regs().list, sizeof values);
  change_window_values(&working, code_of(form), regs().list_count, values);
}

void ls_camera_end() {
  // If the vectors fail the check, all three are replaced as a set, from the stored camera or the
  // defaults; the statement's other settings are still kept.
  if (!check_eye(&working)) {
    if (existing_camera) {
      working.look_from = existing_camera->look_from;
      working.look_at = existing_camera->look_at;
      working.up = existing_camera->up;
    } else {
      default_eye_vectors(&working);
    }
  }
  Camera_Type* camera = existing_camera;
  if (camera) {
    *camera = working;
  } else {
    camera = alloc_camera(camera_name.c_str(), &working, 0);
    if (!camera) {
      // No stored camera took the record, so every sub-record it holds is freed.
      free_new_substructs(working, nullptr);
      curr_scene->camera_definition = 0;
      Lx_Report_Error(LX_FATAL, "YACC_CAM_ABRT", kLumscriptCaller, camera_name.c_str());
      return;
    }
  }
  // Cleared without freeing, because an existing camera now holds these same sub-record pointers.
  working = Camera_Type{};
  if (activate) curr_scene->active_camera = camera->node;
  // Covers both a camera just made active and an edit to the one that already was.
  if (curr_scene->active_camera == camera->node) export_camera_values();
  curr_scene->camera_definition = 0;
}

// The stored camera was never touched, so dropping the working copy undoes the statement;
// sub-records shared with that camera are kept.
void ls_camera_abort() {
  free_new_substructs(working, existing_camera);
  working = Camera_Type{};
  existing_camera = nullptr;
}

// --- eye moves on the active camera ------------------------------------------------

namespace {
// Null without a scene or an active camera, in which case the eye actions do nothing.
Camera_Type* active_camera() {
  return curr_scene && curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
}
Camera_Type eye_working{};
}  // namespace

void ls_eye_show() {
  if (Camera_Type* c = active_camera()) display_eye_vectors(c);
}

void ls_eye_begin() {
  if (Camera_Type* c = active_camera()) eye_working = *c;
}

void ls_eye_vector(int which, bool keep) {
  if (keep) return;
  if (which == 0) set_vector(eye_working.look_from, regs().point[0]);
  if (which == 1) set_vector(eye_working.look_at, regs().point[1]);
  if (which == 2) set_vector(eye_working.up, regs().point[2]);
}

// Only the three eye vectors go back, and only together: if the check fails, the camera keeps its
// old view.
void ls_eye_end() {
  Camera_Type* c = active_camera();
  if (!c || !check_eye(&eye_working)) return;
  c->look_from = eye_working.look_from;
  c->look_at = eye_working.look_at;
  c->up = eye_working.up;
}

void ls_eyerot(float direction, float angle, bool origin_given) {
  if (Camera_Type* c = active_camera()) {
    const float* o = regs().point[0];
    // An omitted origin goes in as zeros with a flag of 0, so an older point in the register is
    // not used.
    eyerot(c, angle, 285, code_of(direction), origin_given ? o[0] : 0.0f, origin_given ? o[1] : 0.0f,
           origin_given ? o[2] : 0.0f, origin_given ? 1 : 0);
  }
}

void ls_eyetrans(float direction, float distance) {
  if (Camera_Type* c = active_camera()) eyetrans(c, distance, 285, code_of(direction));
}

// --- lights and shadow maps ----------------------------------------------------------------

namespace {

LX_Light_Struct light_working{};
LX_Light_Struct* light = nullptr;  // the working record or the existing light
bool light_exists = false;
// Set when the statement names a distance, and handed to alloc_light or check_light_params at the
// end.
std::int16_t distance_given = 0;
std::string light_name;

// The starting values stand for "not given": -1 for numbers, the keep codes for switches, false
// flags for the file and camera. LX_Change_Shadowmap receives them all at the end.
struct Map_Values {
  std::string name, file, camera;
  bool file_given = false, camera_given = false, remove = false;
  float values[7] = {-1, -1, -1, -1, -1, -1, -1};  // attenuation, samples, resfactor, bias0, bias1, minsamples, minsize
  std::int16_t enabled = LX_SM_KEEP_ENABLED;
  std::int32_t size = -1;
  std::int16_t culling = LX_SM_KEEP, use_global = LX_SM_KEEP;
};
Map_Values map;

}  // namespace

// A new light is built in light_working from defaults; for an existing one the pointer goes
// straight to the scene's record, so setters take effect at once.
void ls_light_begin() {
  light_name = regs().second_name;
  Comm_Type* node = lookup_name(&curr_scene->lights, light_name.c_str());
  light_exists = node != nullptr;
  if (node) {
    light = LX_Light_Of(node);
  } else {
    light_working = LX_Light_Struct{};
    init_light_to_default(&light_working);
    light = &light_working;
  }
  distance_given = 0;
  curr_scene->light_definition = 1;
}

void ls_light_colour() { light->colour = regs().colour; }

// 0 intensity, 1 enabled, 2 diffuse, 3 specular, 4 cutoff, 5 delta,
// 6 dropoff, 7 decay, 8 decay distance divisor, 9 distance.
void ls_light_value(int which, float value) {
  // Drops the fraction, so 2.9 gives 2. Anything outside 0 to 32767, or not finite, is reported
  // and returns -1, which the callers test so that the old value stays.
  auto whole = [](float v) -> std::int16_t {
    if (std::isfinite(v) && v >= 0.0f && v <= 32767.0f) return static_cast<std::int16_t>(v);
    Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(v), 0LL, 32767LL);
    return -1;
  };
  switch (which) {
    case 0: light->intensity = value; break;
    case 1: light->enabled = value != 0.0f; break;
    case 2: light->diffuse = value != 0.0f; break;
    case 3: light->specular = value != 0.0f; break;
    case 4: light->cutoff = value; break;
    case 5: light->delta = value; break;
    case 6:
      if (const std::int16_t v = whole(value); v >= 0) light->dropoff = v;
      break;
    case 7:
      if (const std::int16_t v = whole(value); v >= 0) light->decay = v;
      break;
    case 8: light->decay_divisor = value; break;
    case 9:
      light->unity_distance = value;
      distance_given = 1;
      break;
    default: break;
  }
}

void ls_light_point(bool location) {
  LdHVector& v = location ? light->location : light->shine_at;
  set_vector(v, regs().point[0]);
}

void ls_light_model(float model) {
  LdToken type = Lt_POINT;
  switch (code_of(model)) {
    case lx_code::AMBIENT_COMP: type = Lt_AMBIENT; break;
    case lx_code::LIGHT_DIRECTION: type = Lt_DIRECTION; break;
    case lx_code::LIGHT_SPOT: type = Lt_SPOT; break;
    default: type = Lt_POINT; break;
  }
  // Has to come before the assignment below, as it compares with the old type. Turning an existing
  // spot into a directional light flushes its shadow maps; setting the same type again, or
  // ambient, does not.
  if (light_exists && type != Lt_AMBIENT && type != light->type) LX_Flush_Shadowmaps(light_name.c_str(), nullptr);
  light->type = type;
}

void ls_light_shadowtype(float type) { light->shadow_type = code_of(type); }

void ls_light_end() {
  if (!light_exists) {
    if (alloc_light(light_name.c_str(), &light_working, distance_given) != 0)
      Lx_Report_Error(LX_RECOVERABLE, "YACC_LITE_ABRT", kLumscriptCaller, light_name.c_str());
    light_working = LX_Light_Struct{};
  } else {
    // An existing light already holds the new values, so only its parameter check remains.
    check_light_params(light, distance_given);
  }
  light = nullptr;
  curr_scene->light_definition = 0;
}

void ls_light_abort() {
  // Only a new light's maps are removed here; an existing light keeps its own.
  if (!light_exists) {
    while (light_working.shadow_maps) remove_shadowmap_node(light_working.shadow_maps, &light_working);
    light_working = LX_Light_Struct{};
  }
  light = nullptr;
}

// Assigning a fresh record resets every setting, so nothing carries over from the previous map.
void ls_shadowmap_begin() { map = Map_Values{regs().node_name}; }

// 0..6 the float values, 7 map size, 8 culling override, 9 enabled, 10
// use global values.
void ls_shadowmap_value(int which, float value) {
  if (which < 7) {
    map.values[which] = value;
    return;
  }
  if (which == 7) {
    // A refused size becomes -1, the same as no size given. 1024.5 is stored as 1024.
    map.size = std::isfinite(value) && value >= 0.0f && value <= 65536.0f ? static_cast<std::int32_t>(value) : -1;
    if (map.size < 0)
      Lx_Report_Error(LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(value), 0LL, 65536LL);
  }
  if (which == 8) map.culling = code_of(value);
  if (which == 9) map.enabled = value != 0.0f ? 1 : 0;
  if (which == 10) map.use_global = value != 0.0f ? 1 : 0;
}

// Written when the scene renders: taken from the folder the name stands
// for now.
void ls_shadowmap_file() {
  std::string path;
  // If no path results, file_given stays false and the map's file counts as not given.
  if (!LX_Lumscript_Write_Path(regs().path, path)) return;
  map.file = path;
  map.file_given = true;
}

void ls_shadowmap_camera() {
  map.camera = regs().second_name;
  map.camera_given = true;
}

// Only noted here; ls_shadowmap_end then removes the map and ignores the statement's other
// settings.
void ls_shadowmap_remove() { map.remove = true; }

void ls_shadowmap_rename() {
  // The rename happens at once, and the local name follows only if it succeeded, so the lookup in
  // ls_shadowmap_end uses the name the map then has.
  if (rename_shadowmap_node(light, map.name.c_str(), regs().second_name.c_str())) map.name = regs().second_name;
}

void ls_shadowmap_end() {
  LX_Shadowmap_Node* node = lookup_shadowmap_node(map.name.c_str(), light);
  if (map.remove) {
    if (node)
      remove_shadowmap_node(node, light);
    else
      Lx_Report_Error(LX_WARNING, "YACC_LIGHT_SM_DEL", kLumscriptCaller, map.name.c_str(), light_name.c_str());
    return;
  }
  // The node is null when the light has no map of this name; the flags tell an omitted file or
  // camera from an empty one.
  LX_Change_Shadowmap(map.name.c_str(), node, map.file.c_str(), map.file_given ? 1 : 0, map.camera.c_str(),
                      map.camera_given ? 1 : 0, light, map.enabled, map.size, map.use_global, map.culling, map.values);
}

// Finds its light by the name register, so it needs no open light statement.
void ls_move_light() {
  const float* p = regs().point[0];
  change_lite_location(regs().light_name.c_str(), p[0], p[1], p[2]);
}
