// LightWave motion envelopes: the keys of an instance's or the camera's
// animation channels (resampled where the scene's key resampling asks for
// it) placed on frame slots, evaluated and written as ObjectMotion,
// CameraMotion and ZoomFactor envelopes of the scene file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/lightwave/lw_export.h"

namespace {

// Takes evaluated rotations from radians to the degrees the scene file holds. The zoom code does
// not use it, because a field of view arrives in degrees already.
constexpr double kEnvelopeDegrees = 180.0 / 3.141592653589793;
// Width of a key count line, its two leading blanks included: "  12" is followed by nine blanks.
constexpr std::size_t kCountPlaces = 13;

// A null chain gives null, and so does a search that sets nothing, so callers can pass the result
// straight to controller_of.
Comm_Type* lw_find_channel(Comm_Type* chain, LdToken type) {
  Comm_Type* found = nullptr;
  if (chain) LX_FindAnimChannel(&found, chain, type);
  return found;
}

LX_AnimController_Struct* controller_of(Comm_Type* channel) {
  return channel ? LX_GetAnimControllerPtrFromAnimChanNode(channel) : nullptr;
}

// A key list with what evaluates it: the channel's own controller, or a
// resampled list through a controller record of this envelope.
struct Track {
  // Borrowed from the channel and never freed here.
  LX_AnimController_Struct* controller = nullptr;
  // Owned: freed on replacement and by the destructor. While it is set it hides the controller
  // from both keys() and value().
  LX_AnimKeyframe_Node* resampled = nullptr;
  LX_AnimController_Struct own{};
  // Passed to the evaluator by address and kept between calls. It belongs to one key list, so
  // use_resampled clears it.
  LX_AnimKeyframe_Node* hint = nullptr;

  const LX_AnimKeyframe_Node* keys() const {
    if (resampled) return resampled;
    return controller ? controller->first_key : nullptr;
  }
  // Takes ownership of the list. A null list leaves the track on its controller, or empty when it
  // has none.
  void use_resampled(LX_AnimKeyframe_Node* list) {
    if (resampled) LX_Delete_All_AnimKeyframe_Nodes(&resampled);
    resampled = list;
    own = {};
    own.references = 1;
    own.type = Lt_KFTCB;
    // Tracks are evaluated at the key times of every other track too, so times before the first or
    // after the last key of this list do occur; constant extrapolation covers them.
    own.pre_extrapolation = Lt_CONSTANT;
    own.post_extrapolation = Lt_CONSTANT;
    own.first_key = list;
    own.derived_current = 0;
    hint = nullptr;
  }
  // One value at t, or false.
  bool value(std::int32_t t, float* out) {
    // All three floats of `out` are written even for a one-value channel, so callers pass an array
    // of three. On false `out` is untouched, which lets callers keep the value of the key before.
    LX_AnimController_Struct* c = resampled ? &own : controller;
    if (!c || !c->first_key) return false;
    float values[3] = {0, 0, 0};
    if (!lx_anim_evaluate_single_from(0.0f, c, &hint, t, values)) return false;
    out[0] = values[0];
    out[1] = values[1];
    out[2] = values[2];
    return true;
  }
  // Tracks are handed around by pointer, since a copy would share the resampled list and both
  // destructors would free it.
  ~Track() {
    if (resampled) LX_Delete_All_AnimKeyframe_Nodes(&resampled);
  }
};

// `order` counts keys track by track. It decides ties within a slot, because std::sort does not
// keep equal elements in their original order.
struct Mark {
  std::int64_t slot;
  std::int32_t order;
  std::int32_t time;
};

// The key times of the tracks on their frame slots, in slot order; where
// two keys share a slot, the one marked later.
std::vector<std::int32_t> slot_times(const std::vector<Track*>& tracks, std::int32_t rate) {
  // Starting from the smallest time keeps each offset from going negative, so the integer division
  // below rounds down throughout. The keys are scanned as well because a resampled list may begin
  // before the scene's statistics do.
  std::int64_t earliest = lw_export_state.animation.earliest;
  for (const Track* t : tracks)
    for (const LX_AnimKeyframe_Node* k = t->keys(); k; k = k->next) earliest = std::min<std::int64_t>(earliest, k->time);
  // Whole ticks per frame, at 4800 ticks a second: rate 30 gives 160, rate 7 gives 685. With 160
  // and an earliest time of 0, keys at 0, 100 and 170 fall in slots 0, 0 and 1, and the times
  // returned are 100 and 170.
  const auto step = static_cast<std::int64_t>(std::max(1.0f, std::trunc(4800.0f / static_cast<float>(rate))));
  std::vector<Mark> marks;
  std::int32_t order = 0;
  for (const Track* t : tracks)
    for (const LX_AnimKeyframe_Node* k = t->keys(); k; k = k->next)
      marks.push_back({(k->time - earliest) / step, order++, k->time});
  std::sort(marks.begin(), marks.end(),
            [](const Mark& a, const Mark& b) { return a.slot != b.slot ? a.slot < b.slot : a.order < b.order; });
  std::vector<std::int32_t> times;
  // A mark is kept only when the next one lies in another slot. "Later" means later in track
  // order, not in time: a rotation key at 40 displaces a translation key at 100 in the same slot.
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (i + 1 == marks.size() || marks[i + 1].slot != marks[i].slot) times.push_back(marks[i].time);
  return times;
}

// The tolerance around zero also keeps "-0.000000" out of the file. Other values get six decimals,
// so 0.5 becomes "0.500000 ", and each number brings its own trailing blank.
void append_short_f(std::string& out, double v) {
  if (std::fabs(v) < 1e-6) {
    out += "0.0 ";
  } else if (v == 1.0) {
    out += "1.0 ";
  } else if (v == -1.0) {
    out += "-1.0 ";
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f ", v);
    out += buffer;
  }
}

void append_vector(std::string& out, const char* prefix, double x, double y, double z) {
  out += prefix;
  out += ' ';
  append_short_f(out, x);
  append_short_f(out, y);
  append_short_f(out, z);
}

void append_frame(std::string& out, std::int32_t t, std::int32_t rate) {
  out += "  " + std::to_string(LX_LW_Frame_Of(t, rate)) + " 0 0 0 0\n";
}

// Header, the key count in its places, the keys (one only when every key
// repeats the one before) and the end behaviour, into the scene file.
void put_envelope(const char* header, const char* channels, const std::vector<std::string>& keys,
                  const std::vector<std::vector<float>>& values) {
  // `values` runs parallel to `keys`, one row per key. Rows are compared with their predecessor,
  // not with the first row, and angles are compared in radians.
  bool changing = false;
  for (std::size_t i = 1; i < values.size() && !changing; ++i)
    for (std::size_t j = 0; j < values[i].size() && !changing; ++j)
      changing = std::fabs(values[i][j] - values[i - 1][j]) > 1e-4f;
  // At least one key is needed, because keys[0] is read even when nothing changes; callers return
  // earlier when they have no times.
  const std::size_t count = changing ? keys.size() : 1;
  std::string count_line = "  " + std::to_string(count);
  if (count_line.size() < kCountPlaces) count_line.resize(kCountPlaces, ' ');
  std::string text = std::string(header) + channels + count_line + "\n";
  for (std::size_t i = 0; i < count; ++i) text += keys[i];
  text += "EndBehavior 1\n";
  LX_LW_Scene_Put(text);
}

}  // namespace

// Text is dropped without a message when no scene file is open.
void LX_LW_Scene_Put(const std::string& text) {
  if (lw_export_state.scene) lw_export_state.scene->Put(text);
}

std::int32_t LX_LW_Frame_Rate() {
  const std::int32_t rate = curr_scene->anim_frame_rate;
  if (rate >= 1 && rate <= 4800) return rate;
  // Every envelope asks for the rate, so the warning is held to one per scene until the state's
  // flag is cleared.
  static const LX_Scene* reported_for = nullptr;
  if (reported_for != curr_scene || !lw_export_state.rate_reported) {
    Lx_Report_Error(LX_WARNING, "WARN_EXPORT_LW_FRAME_RATE", "LX_LW_Output_Instance_Animation_Data()", rate);
    reported_for = curr_scene;
    lw_export_state.rate_reported = true;
  }
  return 30;
}

long LX_LW_Frame_Of(std::int64_t ticks, std::int32_t rate) {
  // Frames are truncated toward zero: at rate 30, 330 ticks give 2.06 and so frame 2. The limits
  // are tested before the cast because converting a float outside the integer's range is
  // undefined.
  const float frame = static_cast<float>(ticks) * static_cast<float>(rate) / 4800.0f;
  if (!(frame > -2147483648.0f)) return -2147483647L;
  if (!(frame < 2147483648.0f)) return 2147483647L;
  return static_cast<long>(frame);
}

// Builds up to ten tracks, samples all of them at one shared list of times and writes nine values
// per key. True means the motion has been written; each false return comes before any text is put.
bool LX_LW_Output_Instance_Animation_Data(Comm_Type* instance) {
  if (!lw_out.enable_animation || !instance || instance->state == -1) return false;
  if (lw_export_state.animation.total == 0) return false;
  Comm_Type* chain = LX_Instance_Of(instance)->anim_channels;
  if (!chain) return false;

  Track path, translate[3], scale[3], rotate[3];
  path.controller = controller_of(lw_find_channel(chain, Lt_TRANSLATEPATH));
  const LdToken translate_kinds[3] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE};
  const LdToken scale_kinds[3] = {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE};
  const LdToken rotate_kinds[3] = {Lt_XROTATE, Lt_YROTATE, Lt_ZROTATE};
  for (int i = 0; i < 3; ++i) {
    // A translation path takes the place of the three separate translation channels, which then
    // stay empty.
    if (!path.controller) translate[i].controller = controller_of(lw_find_channel(chain, translate_kinds[i]));
    scale[i].controller = controller_of(lw_find_channel(chain, scale_kinds[i]));
  }
  // A quaternion channel likewise outranks the X, Y and Z rotations. Its resampled lists pass to
  // the tracks on success; on failure they are freed here and the angles stay 0.
  if (LX_AnimController_Struct* q = controller_of(lw_find_channel(chain, Lt_QUATROTATE))) {
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", "LX_LW_Output_Instance_Animation_Data()");
    LX_AnimKeyframe_Node* lists[3] = {nullptr, nullptr, nullptr};
    if (LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(q, 6, &lists[0], &lists[1], &lists[2])) {
      for (int i = 0; i < 3; ++i) rotate[i].use_resampled(lists[i]);
    } else {
      for (LX_AnimKeyframe_Node*& l : lists)
        if (l) LX_Delete_All_AnimKeyframe_Nodes(&l);
    }
  } else {
    for (int i = 0; i < 3; ++i) rotate[i].controller = controller_of(lw_find_channel(chain, rotate_kinds[i]));
  }
  // Reports once per group, however many of its channels have keys. If a channel cannot be
  // resampled, the partial list is freed and the track goes on using its original keys.
  auto resample = [](Track* tracks, const char* key) {
    bool reported = false;
    for (int i = 0; i < 3; ++i) {
      if (!tracks[i].controller || !tracks[i].controller->first_key) continue;
      if (!reported) Lx_Report_Error(LX_INFO, key, "LX_LW_Output_Instance_Animation_Data()");
      reported = true;
      LX_AnimKeyframe_Node* list = nullptr;
      if (LX_ResampleSingleFloatKeyframes(tracks[i].controller, &list))
        tracks[i].use_resampled(list);
      else if (list)
        LX_Delete_All_AnimKeyframe_Nodes(&list);
    }
  };
  // Bit 1 of the mask selects translation and bit 2 scale. A path is not resampled, since
  // `translate` is empty when one is in use.
  if (curr_scene->export_resample && (curr_scene->export_channel_mask & 1))
    resample(translate, "ERR_ANIM_RESAMPLING_TRANSLATE");
  if (curr_scene->export_resample && (curr_scene->export_channel_mask & 2)) resample(scale, "ERR_ANIM_RESAMPLING_SCALE");

  std::vector<Track*> tracks{&path};
  for (Track* group : {translate, scale, rotate})
    for (int i = 0; i < 3; ++i) tracks.push_back(&group[i]);
  bool any = false;
  for (const Track* t : tracks) any = any || t->keys();
  if (!any) return false;
  const std::int32_t rate = LX_LW_Frame_Rate();
  const std::vector<std::int32_t> times = slot_times(tracks, rate);
  if (times.empty()) return false;

  // Values for channels that are absent. They live outside the loop, so a failed evaluation
  // repeats the key before.
  float position[3] = {0, 0, 0}, size[3] = {1, 1, 1}, angle[3] = {0, 0, 0};
  std::vector<std::string> keys;
  std::vector<std::vector<float>> values;
  keys.reserve(times.size());
  values.reserve(times.size());
  for (std::int32_t t : times) {
    float v[3];
    if (path.keys() && path.value(t, v)) {
      position[0] = v[0], position[1] = v[1], position[2] = v[2];
    }
    for (int i = 0; i < 3; ++i) {
      if (translate[i].value(t, v)) position[i] = v[0];
      if (scale[i].value(t, v)) size[i] = v[0];
      if (rotate[i].value(t, v)) angle[i] = v[0];
    }
    std::string line;
    // Z is negated on output only; `position` keeps the scene's sign, which makes no difference to
    // the test for change.
    append_vector(line, " ", position[0], position[1], -position[2]);
    // Written as heading from Y, pitch from X and bank from Z, the first two negated. Angles of
    // (0.5, 0, 0) radians come out as "0.0 -28.647890 0.0".
    append_vector(line, "   ", -angle[1] * kEnvelopeDegrees, -angle[0] * kEnvelopeDegrees, angle[2] * kEnvelopeDegrees);
    append_vector(line, "   ", size[0], size[1], size[2]);
    line += '\n';
    append_frame(line, t, rate);
    keys.push_back(std::move(line));
    values.push_back({position[0], position[1], position[2], angle[0], angle[1], angle[2], size[0], size[1], size[2]});
  }
  put_envelope("ObjectMotion (unnamed)\n", "  9\n", keys, values);
  return true;
}

bool LX_LW_Output_Camera_Animation_Data(Comm_Type* camera, bool* zoom_written) {
  *zoom_written = false;
  if (!lw_out.enable_animation || !camera) return false;
  if (lw_export_state.animation.total == 0) return false;
  const Camera_Type* c = LX_Camera_Of(camera);
  Comm_Type* chain = c ? c->anim_channels : nullptr;
  if (!chain) return false;
  // Camera-slot order of the resampler's arguments.
  const LdToken kinds[11] = {Lt_XTRANSLATE, Lt_YTRANSLATE,    Lt_ZTRANSLATE, Lt_TRANSLATEPATH,
                             Lt_TIMINGPATH, Lt_XLOOKAT,       Lt_YLOOKAT,    Lt_ZLOOKAT,
                             Lt_LOOKATPATH, Lt_LOOKATTIMINGPATH, Lt_ROLL};
  Comm_Type* channels[11];
  bool any_channel = false;
  // The assignment must stay left of the `||`: the other way round, the first channel found would
  // short-circuit the rest and leave their entries unset. The controller loop below depends on the
  // same order.
  for (int i = 0; i < 11; ++i) any_channel = (channels[i] = lw_find_channel(chain, kinds[i])) != nullptr || any_channel;
  Comm_Type* fov = lw_find_channel(chain, Lt_FOV);
  if (!any_channel && !fov) return false;
  Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_CAMERA", "LX_LW_Output_Camera_Animation_Data()");
  LX_AnimController_Struct* controllers[11];
  bool any_controller = false;
  for (int i = 0; i < 11; ++i) any_controller = (controllers[i] = controller_of(channels[i])) != nullptr || any_controller;
  if (!any_controller) return false;
  // Null at the start, so that after the call a list can be tested whether or not the resampler
  // filled it.
  LX_AnimKeyframe_Node* lists[6] = {};
  LX_AnimKeyframe_Node** heads[6] = {&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]};
  const int resampled = LX_ResampleCameraMovementKeyframesToEulerKeyframes(1, c, controllers, heads);
  Track tracks[6];
  // The tracks take the lists before the result is tested, so an early return frees them through
  // the destructors.
  for (int i = 0; i < 6; ++i)
    if (lists[i]) tracks[i].use_resampled(lists[i]);
  if (!resampled) return false;
  std::vector<Track*> marked;
  for (Track& t : tracks) marked.push_back(&t);
  const std::int32_t rate = LX_LW_Frame_Rate();
  const std::vector<std::int32_t> times = slot_times(marked, rate);
  if (times.empty()) return false;
  float state[6] = {0, 0, 0, 0, 0, 0};
  std::vector<std::string> keys;
  std::vector<std::vector<float>> values;
  for (std::int32_t t : times) {
    float v[3];
    for (int i = 0; i < 6; ++i)
      if (tracks[i].value(t, v)) state[i] = v[0];
    std::string line;
    // Position and angles go out with the signs the resampled lists give them, without the
    // negations the instance writer applies.
    append_vector(line, " ", state[0], state[1], state[2]);
    // The lists hold pitch, heading and bank; the line heading, pitch, bank.
    append_vector(line, "   ", state[4] * kEnvelopeDegrees, state[3] * kEnvelopeDegrees, state[5] * kEnvelopeDegrees);
    line += "  1 1 1\n";
    append_frame(line, t, rate);
    keys.push_back(std::move(line));
    values.push_back(std::vector<float>(state, state + 6));
  }
  put_envelope("CameraMotion (unnamed)\n", "  9\n", keys, values);
  // The zoom envelope is attempted only once the camera motion has been put, so it follows it in
  // the scene file.
  if (fov && LX_LW_Output_Zoom_Envelope(fov, c) > 0) *zoom_written = true;
  return true;
}

// Returns the number of keys written, or 0 when nothing was put and the caller still has the zoom
// to write.
int LX_LW_Output_Zoom_Envelope(Comm_Type* fov_channel, const Camera_Type* camera) {
  float sx = 1.0f, sy = 1.0f;
  LX_LW_Window_Scales(camera, &sx, &sy);
  Track track;
  track.controller = controller_of(fov_channel);
  if (!track.keys()) return 0;
  // Here the resampling switch alone decides; the channel mask is not consulted.
  if (curr_scene->export_resample) {
    LX_AnimKeyframe_Node* list = nullptr;
    if (LX_ResampleSingleFloatKeyframes(track.controller, &list))
      track.use_resampled(list);
    else if (list)
      LX_Delete_All_AnimKeyframe_Nodes(&list);
  }
  const std::int32_t rate = LX_LW_Frame_Rate();
  std::vector<std::string> keys;
  std::vector<std::vector<float>> values;
  float field = 0.0f;
  for (const LX_AnimKeyframe_Node* k = track.keys(); k; k = k->next) {
    float v[3];
    if (track.value(k->time, v)) field = v[0];
    // The smaller of the two window extents sets the zoom. A field of 90 degrees gives f = 2; with
    // scales 1 and 0.75 the extents are 2 and 1.5, and the zoom is 1 / (0.5 * 1.5) = 1.333333. A
    // zero extent gives 0 instead of a division by zero.
    const float f = 2.0f * std::tan(field * 3.14159265f / 180.0f * 0.5f);
    const float across = f * sx, up = f * sy;
    const float s = up < across ? up : across;
    const double zoom = s != 0.0f ? 1.0 / (0.5 * s) : 0.0;
    char line[96];
    std::snprintf(line, sizeof line, "  %f\n", zoom);
    std::string text = line;
    append_frame(text, k->time, rate);
    keys.push_back(std::move(text));
    values.push_back({static_cast<float>(k->time)});
  }
  // A single key is no envelope, so nothing is written for it.
  if (keys.size() < 2) return 0;
  std::string count_line = "  " + std::to_string(keys.size());
  // Taking the larger size means a count line is padded but never cut short.
  count_line.resize(std::max(count_line.size(), kCountPlaces), ' ');
  std::string text = "ZoomFactor (envelope)\n  1\n" + count_line + "\n";
  for (const std::string& k : keys) text += k;
  text += "EndBehavior 1\n";
  LX_LW_Scene_Put(text);
  return static_cast<int>(keys.size());
}
