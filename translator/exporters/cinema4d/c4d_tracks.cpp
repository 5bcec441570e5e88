// Animation tracks of a Cinema 4D file: the keys of an instance's or the
// camera's channels (quaternion rotations resampled to Euler angles, other
// channels when the scene's resampling options ask for it) gathered on a
// grid of frames, evaluated at every used frame, and written as position,
// rotation, scale and lens keys wherever a track's values change.
#include <cmath>
#include <map>
#include <vector>

#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/cinema4d/c4d_export.h"

namespace {

// Both entry points follow the same path: look up the channel controllers, turn them into a list
// of value sources, collect the key times of those sources as frame slots, then hand write_track a
// lambda that evaluates three values at a time. The time range has to be final before slots are
// marked, because slot numbers count from the earliest time. The tracks of one node share one slot
// set, so a key in one channel makes the others be evaluated at that frame too. Animation
// statistics and options come from the global c4d state, which also receives the stopped flag.
constexpr char kInstanceCaller[] = "LX_C4D_Output_Instance_Animation_Data()";
constexpr char kCameraCaller[] = "LX_C4D_Output_Camera_Animation_Data()";
// Compared per component against the last written key, in the units of the track, so one threshold
// serves positions, degrees and scale factors.
constexpr float kChange = 1e-4f;

// One value source: a resampled list (owned) or a channel's controller.
struct Source {
  // Not owned: it belongs to the node's channel and stays set after resampling, so a failed
  // resampling still has it to fall back on.
  LX_AnimController_Struct* controller = nullptr;
  // Takes precedence over the controller in both keys() and evaluate(), so the frames marked and
  // the values read come from the same list.
  LX_AnimKeyframe_Node* resampled = nullptr;
  LX_AnimKeyframe_Node* keys() const {
    return resampled ? resampled : controller ? controller->first_key : nullptr;
  }
};

// Owns the resampled lists of its sources and frees them on every return path, early exits
// included. Copying is disabled because two copies would free the same lists twice.
struct Sources {
  std::vector<Source> list;
  Sources() = default;
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;
  ~Sources() {
    for (Source& s : list)
      if (s.resampled) LX_Delete_All_AnimKeyframe_Nodes(&s.resampled);
  }
};

// The value of a source at t into out[0..2]; false when it gives none.
bool evaluate(const Source& s, std::int32_t t, float out[3]) {
  // A resampled list is bare keys without a controller, so a temporary one is built around it on
  // each call. It borrows the list and takes the scene's extrapolation settings for times outside
  // the keys.
  if (s.resampled) {
    LX_AnimController_Struct work{};
    work.references = 1;
    work.type = Lt_KFTCB;
    work.pre_extrapolation = curr_scene->anim_extrapolate_before;
    work.post_extrapolation = curr_scene->anim_extrapolate_after;
    work.fractal = 1;
    work.intensity = 50.0f;
    work.first_key = s.resampled;
    return LX_AnimEvaluateSingleValueController(0.0f, &work, t, out) != 0;
  }
  // A source with neither list nor controller gives false, and the caller then keeps its own
  // default for that value.
  return s.controller && LX_AnimEvaluateSingleValueController(0.0f, s.controller, t, out) != 0;
}

// Gives null for a missing chain as well as a missing channel, so callers can pass the chain of a
// node without animation unchecked.
LX_AnimController_Struct* controller_of(Comm_Type* chain, LdToken type) {
  Comm_Type* channel = nullptr;
  if (chain) LX_FindAnimChannel(&channel, chain, type);
  return channel ? LX_GetAnimControllerPtrFromAnimChanNode(channel) : nullptr;
}

// The mask bit counts only while the scene's general resampling switch is on; the callers use bit
// 1 for translation and bit 2 for scale.
bool resampling(std::int32_t bit) { return curr_scene->export_resample && (curr_scene->export_channel_mask & bit); }

// Used frames: slot -> key time (a later key in a slot replaces an earlier).
using Slots = std::map<std::int64_t, std::int32_t>;

// The division drops the remainder, so keys within one frame share a slot. With a step of 160
// ticks and earliest 0, keys at 320 and 400 both fall in slot 2, and 400 is kept as the time to
// evaluate. Null lists add nothing.
void mark(Slots& slots, const LX_AnimKeyframe_Node* k, std::int32_t earliest) {
  const std::int64_t step = lx_c4d_ticks_per_frame();
  for (; k; k = k->next) slots[(static_cast<std::int64_t>(k->time) - earliest) / step] = k->time;
}

// Writes the opening of a track with zeros at byte offsets 4 and 20, which write_track later
// patches by position. Adding or removing a word here therefore shifts those offsets.
void track_header(std::uint32_t kind, float start, float end) {
  C4D_Writer& w = c4d.out;
  w.u32(5500);
  w.u32(0);
  w.u32(kind);
  w.u32(0);
  w.u32(5501);
  w.u32(0);
  w.u32(kind + 100);
  // Matches the bytes written after it: four floats, a word, one byte and another word, 16 + 4 + 1
  // + 4 = 25.
  w.u32(25);
  // Times are written as a value and a divisor of 1000, so 2 seconds becomes 2000 and 1000.
  w.f32(start * 1000.0f);
  w.f32(1000.0f);
  w.f32(end * 1000.0f);
  w.f32(1000.0f);
  w.u32(0);
  w.u8(0);
  w.u32(0);
}

void key(std::uint32_t id, float seconds, const float v[3]) {
  C4D_Writer& w = c4d.out;
  w.u32(id);
  // The size of the rest of the key: two time floats, three values and six zero floats, 8 + 12 +
  // 24 = 44 bytes.
  w.u32(44);
  w.f32(seconds * 1000.0f);
  w.f32(1000.0f);
  w.f3(v[0], v[1], v[2]);
  for (int i = 0; i < 6; ++i) w.f32(0.0f);
}

// Turns a field of view in degrees into a lens length. Its record is laid out differently from
// key() and takes 48 bytes after the size word.
void lens_key(float seconds, float fov) {
  C4D_Writer& w = c4d.out;
  w.u32(5411);
  w.u32(48);
  w.f32(seconds * 1000.0f);
  w.f32(1000.0f);
  const double half = static_cast<double>(fov) * 3.141592653589793 / 180.0 / 2.0;
  const double t = std::tan(half);
  // 25 is half the width the lens length is based on: 90 degrees gives 25 / tan(45) = 25, and 60
  // degrees gives about 43.3. A zero angle would divide by zero, so it writes 0 instead.
  w.f32(t != 0.0 && std::isfinite(t) ? static_cast<float>(25.0 / t) : 0.0f);
  w.f32(0.0f);
  w.f3(0, 0, 0);
  w.u32(0);
  w.f32(0.0f);
  w.f32(2000.0f);
  w.f32(1000.0f);
  w.f32(0.0f);
}

// One track over the used slots: values(t, out) evaluates the track's
// three values; a key where any changed by more than 1e-4. False after an
// interrupt (the export then fails).
template <typename Values>
bool write_track(std::uint32_t kind, std::uint32_t key_id, const Slots& slots, float start, float end,
                 Values values, bool lens = false) {
  C4D_Writer& w = c4d.out;
  // The track's start is remembered because both of its sizes are known only after the last key is
  // written.
  const std::uint32_t at = w.offset();
  track_header(kind, start, end);
  float previous[3] = {0, 0, 0};
  bool first = true;
  std::int64_t done = 0;
  const auto total = static_cast<std::int64_t>(slots.size());
  const float rate = static_cast<float>(lx_c4d_frame_rate());
  for (const auto& [slot, time] : slots) {
    // Checked on the first slot and then every 1024th. Returning here leaves the sizes unpatched,
    // so the output is unusable and the caller has to stop the export.
    if (done++ % 1024 == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(done), static_cast<int>(total)))
      return false;
    float v[3];
    // Evaluated at the slot's recorded key time, while the key itself is written at the slot's
    // frame time.
    values(time, v);
    // A lens track carries only v[0], so the other two are left out of the comparison.
    const int n = lens ? 1 : 3;
    bool changed = first;
    for (int i = 0; i < n; ++i)
      if (std::fabs(v[i] - previous[i]) > kChange) changed = true;
    if (changed) {
      // Slot 45 at 30 frames per second gives 1.5 seconds.
      const float seconds = static_cast<float>(slot) / rate;
      if (lens)
        lens_key(seconds, v[0]);
      else
        key(key_id, seconds, v);
      // Updated only when a key is written, so slow drift still adds up: steps of 0.00006 give no
      // key on the first frame but one on the second, at 0.00012.
      for (int i = 0; i < 3; ++i) previous[i] = v[i];
    }
    first = false;
  }
  // The end markers come before the patches because both sizes include them.
  w.end_marker();
  w.end_marker();
  w.patch_u32(at + 4, w.offset() - at - 8);
  w.patch_u32(at + 20, w.offset() - at - 32);
  return true;
}

}  // namespace

// Returns 1 once all three tracks are written. A 0 means either nothing to animate or an
// interrupt; only the interrupt also sets c4d.stopped.
int LX_C4D_Output_Instance_Animation_Data(Comm_Type* node) {
  if (!c4d.options.enable_animation || !node) return 0;
  const LX_AnimStatistics& stats = c4d.animation;
  if (stats.total <= 0) return 0;
  std::int32_t earliest = stats.earliest, latest = stats.latest;
  const LX_Instance_Struct* instance = LX_Instance_Of(node);
  Comm_Type* chain = instance ? instance->anim_channels : nullptr;
  const char* name = node->name ? node->name : "";

  // Nine values: translation x, y, z; rotation x, y, z; scale x, y, z.
  Sources sources;
  sources.list.resize(9);
  // Kept outside the list because one path controller yields all three coordinates, while a list
  // entry yields one value. It is never resampled, so it owns nothing.
  Source path;
  path.controller = controller_of(chain, Lt_TRANSLATEPATH);
  const LdToken translate[3] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE};
  const LdToken rotate[3] = {Lt_XROTATE, Lt_YROTATE, Lt_ZROTATE};
  const LdToken scale[3] = {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE};
  for (int i = 0; i < 3; ++i) {
    // A path replaces the separate x, y and z channels, which then add no frames either.
    if (!path.controller) sources.list[i].controller = controller_of(chain, translate[i]);
    sources.list[6 + i].controller = controller_of(chain, scale[i]);
  }
  LX_AnimController_Struct* quaternion = controller_of(chain, Lt_QUATROTATE);
  // A quaternion channel likewise takes the place of the x, y and z rotation channels.
  if (quaternion) {
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", kInstanceCaller);
    LX_AnimKeyframe_Node* lists[3] = {nullptr, nullptr, nullptr};
    if (LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(quaternion, 6, &lists[0], &lists[1],
                                                                       &lists[2])) {
      for (int i = 0; i < 3; ++i) {
        sources.list[3 + i].resampled = lists[i];
        // Resampled keys may lie outside the recorded range, so the extents are updated before any
        // slot is computed from earliest.
        LX_FindKeyframeListTimeExtents(lists[i], 0, &earliest, &latest);
      }
    } else {
      // A failed call may have filled some of the lists, and no Sources entry owns them yet. The
      // rotation sources stay empty, so rotation evaluates to 0.
      for (LX_AnimKeyframe_Node*& l : lists)
        if (l) LX_Delete_All_AnimKeyframe_Nodes(&l);
    }
  } else {
    for (int i = 0; i < 3; ++i) sources.list[3 + i].controller = controller_of(chain, rotate[i]);
  }
  const struct {
    int first;
    std::int32_t bit;
    const char* key;
  } kResampled[] = {{0, 1, "ERR_ANIM_RESAMPLING_TRANSLATE"}, {6, 2, "ERR_ANIM_RESAMPLING_SCALE"}};
  for (const auto& r : kResampled) {
    if (!resampling(r.bit)) continue;
    Lx_Report_Error(LX_INFO, r.key, kInstanceCaller);
    for (int i = r.first; i < r.first + 3; ++i) {
      Source& s = sources.list[static_cast<std::size_t>(i)];
      if (!s.controller || !s.controller->first_key) continue;
      LX_AnimKeyframe_Node* list = nullptr;
      // On failure the source keeps its controller and is evaluated from the original keys.
      if (LX_ResampleSingleFloatKeyframes(s.controller, &list) && list)
        s.resampled = list;
      else if (list)
        LX_Delete_All_AnimKeyframe_Nodes(&list);
    }
  }

  Slots slots;
  mark(slots, path.keys(), earliest);
  for (const Source& s : sources.list) mark(slots, s.keys(), earliest);
  // Leaves before anything is written, so a node without keys gets no empty tracks.
  if (slots.empty()) return 0;
  // Key times run at 4800 ticks per second, so 9600 becomes 2 seconds.
  const float start = static_cast<float>(earliest) / 4800.0f, end = static_cast<float>(latest) / 4800.0f;

  // Position from a path when there is one (three values at once).
  auto position = [&](std::int32_t t, float v[3]) {
    v[0] = v[1] = v[2] = 0;
    float out[3];
    if (path.controller && evaluate(path, t, out)) {
      // Z is negated to switch between left-handed and right-handed axes; a path point (1, 2, 3)
      // is written as (1, 2, -3).
      v[0] = out[0], v[1] = out[1], v[2] = -out[2];
      return;
    }
    for (int i = 0; i < 3; ++i)
      if (evaluate(sources.list[static_cast<std::size_t>(i)], t, out)) v[i] = out[0];
    v[2] = -v[2];
  };
  auto rotation = [&](std::int32_t t, float v[3]) {
    float r[3] = {0, 0, 0}, out[3];
    for (int i = 0; i < 3; ++i)
      if (evaluate(sources.list[static_cast<std::size_t>(3 + i)], t, out)) r[i] = out[0];
    // The file's order puts the y rotation first: x 10, y 20, z 30 is written as 20, 10, -30.
    v[0] = r[1], v[1] = r[0], v[2] = -r[2];
  };
  auto scaling = [&](std::int32_t t, float v[3]) {
    float out[3];
    for (int i = 0; i < 3; ++i) {
      // A missing scale channel has to mean 1, since 0 would collapse the object.
      v[i] = 1;
      if (evaluate(sources.list[static_cast<std::size_t>(6 + i)], t, out)) v[i] = out[0];
    }
  };
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_TRANSLATE", kInstanceCaller, name);
  // The comma expression sets the stopped flag and then returns 0.
  if (!write_track(5202, 5402, slots, start, end, position)) return c4d.stopped = true, 0;
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", kInstanceCaller, name);
  if (!write_track(5204, 5404, slots, start, end, rotation)) return c4d.stopped = true, 0;
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_SCALE", kInstanceCaller, name);
  if (!write_track(5203, 5403, slots, start, end, scaling)) return c4d.stopped = true, 0;
  return 1;
}

int LX_C4D_Output_Camera_Animation_Data(Comm_Type* node) {
  if (!c4d.options.enable_animation || !node) return 0;
  const LX_AnimStatistics& stats = c4d.animation;
  if (stats.total <= 0) return 0;
  const Camera_Type* camera = LX_Camera_Of(node);
  Comm_Type* chain = camera ? camera->anim_channels : nullptr;
  // The order is fixed: the resampler receives the controllers by position, and the test below
  // relies on indices 4 and 9 being the timing paths.
  const LdToken tokens[11] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_TRANSLATEPATH, Lt_TIMINGPATH,
                              Lt_XLOOKAT,    Lt_YLOOKAT,    Lt_ZLOOKAT,    Lt_LOOKATPATH,    Lt_LOOKATTIMINGPATH,
                              Lt_ROLL};
  LX_AnimController_Struct* controllers[11];
  bool any = false;
  for (int i = 0; i < 11; ++i) {
    controllers[i] = controller_of(chain, tokens[i]);
    // A timing path only paces another path, so by itself it does not count as camera movement.
    if (controllers[i] && i != 4 && i != 9) any = true;
  }
  LX_AnimController_Struct* fov = controller_of(chain, Lt_FOV);
  if (!any && !fov) return 0;
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_CAMERA", kCameraCaller);
  Sources sources;
  sources.list.resize(7);  // P1, P2, P3, R1, R2, R3, F
  LX_AnimKeyframe_Node* heads[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  LX_AnimKeyframe_Node** results[6] = {&heads[0], &heads[1], &heads[2], &heads[3], &heads[4], &heads[5]};
  // Fills heads 0 to 2 with position and 3 to 5 with rotation. Without movement channels the heads
  // stay null, and those tracks evaluate to 0.
  if (any) LX_ResampleCameraMovementKeyframesToEulerKeyframes(1, camera, controllers, results);
  for (int i = 0; i < 6; ++i) sources.list[static_cast<std::size_t>(i)].resampled = heads[i];
  if (fov) {
    LX_AnimKeyframe_Node* list = nullptr;
    if (LX_ResampleSingleFloatKeyframes(fov, &list) && list)
      sources.list[6].resampled = list;
    else if (list)
      LX_Delete_All_AnimKeyframe_Nodes(&list);
  }
  std::int32_t earliest = stats.earliest, latest = stats.latest;
  // Has to follow both resampling calls and precede mark(), which measures slots from earliest.
  for (const Source& s : sources.list) LX_FindKeyframeListTimeExtents(s.resampled, 0, &earliest, &latest);
  Slots slots;
  for (const Source& s : sources.list) mark(slots, s.resampled, earliest);
  if (slots.empty()) return 0;
  const float start = static_cast<float>(earliest) / 4800.0f, end = static_cast<float>(latest) / 4800.0f;
  auto values = [&](int first, std::int32_t t, float v[3]) {
    float out[3];
    for (int i = 0; i < 3; ++i) {
      v[i] = 0;
      if (first + i < 7 && evaluate(sources.list[static_cast<std::size_t>(first + i)], t, out)) v[i] = out[0];
    }
  };
  auto position = [&](std::int32_t t, float v[3]) { values(0, t, v); };
  auto rotation = [&](std::int32_t t, float v[3]) {
    float r[3];
    values(3, t, r);
    // All three angles are negated here, unlike an instance's: x 10, y 20, z 30 is written as -20,
    // -10, -30.
    v[0] = -r[1], v[1] = -r[0], v[2] = -r[2];
  };
  // Without a field-of-view channel the lens keeps the camera's own.
  const float own_fov = camera && camera->window_distance != 0.0f
                            ? static_cast<float>(2.0 * std::atan2(0.5 * camera->window_width, camera->window_distance) *
                                                 180.0 / 3.141592653589793)
                            : 45.0f;
  // Also falls back to the camera's own angle when evaluation fails. That angle is twice the
  // arctangent of half the window width over its distance: width 2 at distance 1 gives 90 degrees.
  auto lens = [&](std::int32_t t, float v[3]) {
    float out[3];
    v[0] = sources.list[6].resampled && evaluate(sources.list[6], t, out) ? out[0] : own_fov;
    v[1] = v[2] = 0;
  };
  if (!write_track(5202, 5402, slots, start, end, position)) return c4d.stopped = true, 0;
  if (!write_track(5204, 5404, slots, start, end, rotation)) return c4d.stopped = true, 0;
  // The lens flag selects lens_key, which writes the id 5411 itself.
  if (!write_track(5211, 5411, slots, start, end, lens, true)) return c4d.stopped = true, 0;
  return 1;
}
