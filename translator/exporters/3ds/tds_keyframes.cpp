// The key-frame section of a 3D Studio file (chunk 0xB000): its header,
// one object node per walked mesh or dummy record with the instance
// hierarchy, pivots and transform tracks, the active camera and its
// target, the lights and the ambient node. Animated instances and cameras
// get their keys from their animation channels: the key times of the X, Y
// and Z channels of one quantity are merged and the components evaluated
// at each merged time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/3ds/tds_export.h"

namespace {

// Written as the parent of a top-level node, and also as the node id of the lights and the ambient
// node.
constexpr std::uint16_t kNoParent = 0xFFFF;
constexpr float kMorphSmoothing = 24.0f;

enum class Track_Mode { rotation, scale, position, fov, roll };

// Ids are counted in 32 bits but stored in 16, so they are clamped instead of wrapped: -1 becomes
// 0 and 70000 becomes 65535.
std::uint16_t id16(std::int32_t id) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(id, 0, 0xFFFF)); }

// One whole-frame key of a track header of one key.
void one_key_head(std::uint16_t id, std::uint32_t length, std::uint16_t flags) {
  // The head and the fields below take 26 bytes: 6, then flags (2), two zero longs (8), the key
  // count (4), the key's frame (4) and its own flags (2). Callers add the value's size to get the
  // length: 38 for three floats, 30 for one, 42 for four.
  tds_file.Head(id, length);
  tds_file.Short(flags);
  tds_file.Long(0);
  tds_file.Long(0);
  tds_file.Long(1);
  tds_file.Long(0);
  tds_file.Short(0);
}

void one_vector_key(std::uint16_t id, const LdVector& v, std::uint16_t flags = 0x40) {
  one_key_head(id, 38, flags);
  tds_file.Vector(v);
}

void one_float_key(std::uint16_t id, float v, std::uint16_t flags) {
  one_key_head(id, 30, flags);
  tds_file.Float(v);
}

void one_colour_key(std::uint16_t id, const LX_RGBA& colour, float intensity) {
  one_key_head(id, 38, 0x40);
  for (float c : {colour.r, colour.g, colour.b}) {
    const float v = c * intensity;
    // std::min would let a NaN through, since comparing with it is false, so it is turned into 0
    // first. A component of 0.8 at intensity 2 gives 1.6 and is written as 1.
    tds_file.Float(std::isnan(v) ? 0.0f : std::min(v, 1.0f));
  }
}

// An angle-axis rotation key's value: angle, then the negated axis.
void rotation_value(LdVector axis, double angle) {
  // A rotation too small to have an axis becomes a zero turn about X, so the file does not get a
  // zero-length axis.
  if (std::fabs(axis.x) < 0.00001f && std::fabs(axis.y) < 0.00001f && std::fabs(axis.z) < 0.00001f) {
    tds_file.Float(0.0f);
    tds_file.Vector(LdVector{1, 0, 0});
    return;
  }
  tds_file.Float(static_cast<float>(angle));
  tds_file.Vector(LdVector{-axis.x, -axis.y, -axis.z});
}

// The parts of a toolkit matrix in the file's axes.
LdAffineParts file_parts(const LdMatrix& m) {
  LdAffineParts parts;
  LX_Node_Parts(m, &parts);
  // Turns (x, y, z) into (x, -z, y), so (1, 2, 3) becomes (1, -3, 2). The old y is saved because y
  // is overwritten first. The vector parts of both quaternions turn like the position.
  auto axes = [](double& y, double& z) {
    const double old_y = y;
    y = -z;
    z = old_y;
  };
  axes(parts.t.y, parts.t.z);
  axes(parts.q.y, parts.q.z);
  axes(parts.u.y, parts.u.z);
  // Scale factors carry no direction, so they trade places without the sign change.
  std::swap(parts.k.y, parts.k.z);
  return parts;
}

// Tells whether the scale runs along axes other than the node's own, meaning that the stretch
// quaternion u is not the identity. The sign of w is ignored because a quaternion and its negative
// are the same rotation.
bool has_stretch_rotation(const LdMatrix& m) {
  LdAffineParts parts;
  LX_Node_Parts(m, &parts);
  return std::fabs(parts.u.x) > 0.0001 || std::fabs(parts.u.y) > 0.0001 || std::fabs(parts.u.z) > 0.0001 ||
         std::fabs(parts.u.w) < 0.9999;
}

// Position, rotation and scale tracks of one key each. The parts are
// already in the file's axes, so the values are written as they are.
void write_static_tracks(const LdMatrix& m, bool fold_stretch, bool stretch_only) {
  const LdAffineParts p = file_parts(m);
  one_key_head(0xB020, 38, 0x40);
  for (double v : {p.t.x, p.t.y, p.t.z}) tds_file.Float(stretch_only ? 0.0f : static_cast<float>(v));
  LdQuaternion q = stretch_only ? p.u : p.q;
  if (fold_stretch && !stretch_only) {
    LdQuaternion a = p.q, b = p.u;
    Lx_QMultiply(&a, &b, &q);
  }
  LdVector axis{};
  double angle = 0.0;
  Lx_Q2AngleAxis(&q, &axis, &angle);
  // The same axis with the opposite angle is the inverse rotation.
  if (stretch_only) angle = -angle;
  one_key_head(0xB021, 42, 0x40);
  if (std::fabs(axis.x) < 0.00001f && std::fabs(axis.y) < 0.00001f && std::fabs(axis.z) < 0.00001f) {
    for (float v : {0.0f, 1.0f, 0.0f, 0.0f}) tds_file.Float(v);
  } else {
    Lx_ClampAngleAxisTo180(&axis, &angle);
    for (float v : {static_cast<float>(angle), -axis.x, -axis.y, -axis.z}) tds_file.Float(v);
  }
  one_key_head(0xB022, 38, 0x40);
  for (double v : {p.k.x, p.k.y, p.k.z}) tds_file.Float(stretch_only ? 1.0f : static_cast<float>(v));
}

// --- keys from animation channels ----------------------------------------------

std::int32_t frame_of(std::int32_t ticks) {
  // 4800 ticks span anim_frame_rate frames: at a rate of 30, 2400 ticks give frame 15, and 1000
  // ticks give 6.25, which the cast cuts to 6.
  const float frame = static_cast<float>(ticks) * static_cast<float>(curr_scene->anim_frame_rate) / 4800.0f;
  // Converting an out-of-range float to an integer is undefined, so both ends are clamped first.
  // The negated tests also catch NaN, which ends up as INT32_MIN.
  if (!(frame > -2147483648.0f)) return INT32_MIN;
  if (!(frame < 2147483648.0f)) return INT32_MAX;
  return static_cast<std::int32_t>(frame);
}

// Returns null for an empty chain, so callers can pass an object's channels without testing them.
Comm_Type* find_channel(Comm_Type* chain, LdToken type) {
  Comm_Type* found = nullptr;
  if (chain) LX_FindAnimChannel(&found, chain, type);
  return found;
}

LX_AnimKeyframe_Node* keys_of(Comm_Type* channel) {
  return channel ? LX_GetKeyFramePtrFromAnimChanNode(channel) : nullptr;
}

// A channel can exist without holding a key, so animation is judged by keys and not by the
// presence of a channel.
bool any_keys(Comm_Type* a, Comm_Type* b = nullptr, Comm_Type* c = nullptr) {
  return keys_of(a) || keys_of(b) || keys_of(c);
}

// Bits 0 to 4 mark which of the five values follow, and only non-zero ones are written. Tension
// 0.5 with ease_from 1 gives flags 1 + 8 = 9 and two floats. The order of the array fixes both the
// bits and the order in the file.
void key_flags_and_tcb(const LX_AnimKeyframe_Node* k) {
  const float values[5] = {k->tension, k->continuity, k->bias, k->ease_from, k->ease_to};
  std::uint16_t flags = 0;
  for (int i = 0; i < 5; ++i)
    if (values[i] != 0.0f) flags |= static_cast<std::uint16_t>(1u << i);
  tds_file.Short(flags);
  for (int i = 0; i < 5; ++i)
    if (values[i] != 0.0f) tds_file.Float(values[i]);
}

// Resampled key lists of one track, freed with it.
struct Resampled_Lists {
  LX_AnimKeyframe_Node* list[3] = {nullptr, nullptr, nullptr};
  Resampled_Lists() = default;
  // Copying is ruled out because two holders of one list would both free it.
  Resampled_Lists(const Resampled_Lists&) = delete;
  Resampled_Lists& operator=(const Resampled_Lists&) = delete;
  ~Resampled_Lists() {
    for (LX_AnimKeyframe_Node*& l : list)
      if (l) LX_Delete_All_AnimKeyframe_Nodes(&l);
  }
};

// The scene must have resampling switched on and the quantity's bit set in its mask: 1 for
// position, 2 for scale, 4 for rotation.
bool resampling(std::int32_t bit) { return curr_scene->export_resample && (curr_scene->export_channel_mask & bit); }

LX_AnimController_Struct* controller_of(Comm_Type* channel) {
  return channel ? LX_GetAnimControllerPtrFromAnimChanNode(channel) : nullptr;
}

// Position and scale keys are first resampled once a frame when the
// scene's resampling options ask for it; field of view and roll never are.
void resample_value_track(Track_Mode mode, Comm_Type* const channels[3], Resampled_Lists& out) {
  const bool position = mode == Track_Mode::position;
  if ((!position && mode != Track_Mode::scale) || !resampling(position ? 1 : 2)) return;
  Lx_Report_Error(LX_INFO, position ? "ERR_ANIM_RESAMPLING_TRANSLATE" : "ERR_ANIM_RESAMPLING_SCALE",
                  "LX_3DS_Output_PositionRotationScaleKeys()");
  for (int i = 0; i < 3; ++i) {
    if (!keys_of(channels[i])) continue;
    // A failed resampling may leave a partial list behind, which is deleted here so that its keys
    // are not written.
    if (!LX_ResampleSingleFloatKeyframes(controller_of(channels[i]), &out.list[i]) && out.list[i])
      LX_Delete_All_AnimKeyframe_Nodes(&out.list[i]);
  }
}

// The value of one component at t: a resampled list is evaluated through a
// work controller of the channel's own settings holding it as its keys.
float component_value(Comm_Type* channel, LX_AnimKeyframe_Node* resampled, std::int32_t t) {
  LX_AnimController_Struct* own = controller_of(channel);
  float out[3] = {0, 0, 0};
  if (resampled) {
    LX_AnimController_Struct work{};
    work.references = 1;
    work.type = Lt_KFTCB;
    // A channel without a controller takes the scene's extrapolation, which decides the value at
    // times outside the list's own keys.
    work.pre_extrapolation = own ? own->pre_extrapolation : curr_scene->anim_extrapolate_before;
    work.post_extrapolation = own ? own->post_extrapolation : curr_scene->anim_extrapolate_after;
    work.fractal = 1;
    work.intensity = 50.0f;
    // The list is only lent to the work controller. Resampled_Lists still owns and frees it.
    work.first_key = resampled;
    return LX_AnimEvaluateSingleValueController(0.0f, &work, t, out) ? out[0] : 0.0f;
  }
  // A component with no controller, or one whose evaluation fails, counts as 0.
  return own && LX_AnimEvaluateSingleValueController(0.0f, own, t, out) ? out[0] : 0.0f;
}

// The keys of a track whose header (flags, two zero longs) is written: the
// key count, then the keys. Each of the lists keeps its own place and end,
// so every list is walked to its end whatever its times.
void write_value_keys(Track_Mode mode, Comm_Type* const channels[3]) {
  Resampled_Lists resampled;
  resample_value_track(mode, channels, resampled);
  // The number of merged keys is known only after the loop, so a zero holds its place and is
  // patched at the end.
  const std::uint64_t count_at = tds_file.Position();
  tds_file.Long(0);
  LX_AnimKeyframe_Node* at[3];
  for (int i = 0; i < 3; ++i) at[i] = resampled.list[i] ? resampled.list[i] : keys_of(channels[i]);
  std::uint32_t written = 0;
  for (;;) {
    bool any = false;
    std::int32_t t = 0;
    // Finds the earliest time still waiting in the lists. The flag is needed because times may be
    // zero or negative, so no value of t can mean that none was found.
    for (LX_AnimKeyframe_Node* k : at)
      if (k && (!any || k->time < t)) t = k->time, any = true;
    if (!any) break;
    float value[3];
    for (int i = 0; i < 3; ++i) value[i] = component_value(channels[i], resampled.list[i], t);
    const LX_AnimKeyframe_Node* lead = nullptr;
    // The first list with a key at this time, in the order X, Y, Z, supplies the tension,
    // continuity, bias and ease values for the merged key.
    for (LX_AnimKeyframe_Node* k : at)
      if (k && k->time == t && !lead) lead = k;
    tds_file.Long(static_cast<std::uint32_t>(frame_of(t)));
    key_flags_and_tcb(lead);
    switch (mode) {
      case Track_Mode::scale:
        // Y and Z trade places, as in file_parts: a scale of (1, 2, 3) is written as 1, 3, 2.
        tds_file.Float(value[0]);
        tds_file.Float(value[2]);
        tds_file.Float(value[1]);
        break;
      case Track_Mode::position:
        tds_file.Vector(LdVector{value[0], value[1], value[2]});
        break;
      case Track_Mode::fov:
        tds_file.Float(value[0]);
        break;
      case Track_Mode::roll:
        // Negated to match the still camera's default, which writes the negated twist.
        tds_file.Float(-value[0]);
        break;
      // Rotation keys go through write_rotation_keys, so this case has no value to write.
      case Track_Mode::rotation:
        break;
    }
    ++written;
    // Each list with a key at t moves on by one. At least one always does, because t came from one
    // of them, so the loop ends even if times repeat or run backwards.
    for (LX_AnimKeyframe_Node*& k : at)
      if (k && k->time == t) k = k->next;
    // With key-frame data switched off, the first key alone stands for the track.
    if (!tds_out.enable_keyframe_data) break;
  }
  tds_file.Patch_Long(count_at, written);
}

// The counterpart of write_value_keys for a single list that holds whole rotations, so nothing is
// merged. The caller keeps ownership of the list.
void write_rotation_keys(const LX_AnimKeyframe_Node* first) {
  const std::uint64_t count_at = tds_file.Position();
  tds_file.Long(0);
  std::uint32_t written = 0;
  for (const LX_AnimKeyframe_Node* k = first; k; k = k->next) {
    tds_file.Long(static_cast<std::uint32_t>(frame_of(k->time)));
    key_flags_and_tcb(k);
    LdVector axis = k->axis;
    double angle = k->angle;
    // A key may hold only its quaternion form. The angle and axis are then worked out here, since
    // the file stores rotations that way.
    if (!(k->rotation_forms & LX_KF_ANGLEAXIS_SET)) {
      LdQuaternion q = k->rotation;
      Lx_Q2AngleAxis(&q, &axis, &angle);
    }
    rotation_value(axis, angle);
    ++written;
    if (!tds_out.enable_keyframe_data) break;
  }
  tds_file.Patch_Long(count_at, written);
}

// A track chunk of the node whose keys come from the channels, or one
// default key when they have none.
template <typename Default>
void channel_track(std::uint16_t id, std::uint16_t flags, Track_Mode mode, Comm_Type* const channels[3],
                   Default write_default) {
  // The number of keys varies, so the length is filled in by Close and not computed ahead as for
  // the still tracks.
  const std::uint64_t mark = tds_file.Open(id);
  tds_file.Short(flags);
  tds_file.Long(0);
  tds_file.Long(0);
  if (any_keys(channels[0], channels[1], channels[2])) {
    write_value_keys(mode, channels);
  } else {
    // One key at frame 0 without key flags. The callback adds only the value, in the layout that
    // the mode's keys use.
    tds_file.Long(1);
    tds_file.Long(0);
    tds_file.Short(0);
    write_default();
  }
  tds_file.Close(mark);
}

struct Instance_Channels {
  Comm_Type* path = nullptr;
  Comm_Type* translate[3] = {};
  Comm_Type* quaternion = nullptr;
  Comm_Type* euler[3] = {};
  Comm_Type* scale[3] = {};
  Comm_Type* euler_parent = nullptr;
  bool animated = false;
};

// Collects the channels that drive an instance. A null instance, or one without channels, gives an
// empty and unanimated result.
Instance_Channels instance_channels(Comm_Type* instance) {
  Instance_Channels ch;
  Comm_Type* chain = instance ? LX_Instance_Of(instance)->anim_channels : nullptr;
  if (!chain) return ch;
  ch.path = find_channel(chain, Lt_TRANSLATEPATH);
  ch.quaternion = find_channel(chain, Lt_QUATROTATE);
  ch.euler_parent = find_channel(chain, Lt_EULERROTATE);
  const LdToken translate[3] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE};
  const LdToken euler[3] = {Lt_XROTATE, Lt_YROTATE, Lt_ZROTATE};
  const LdToken scale[3] = {Lt_XSCALE, Lt_YSCALE, Lt_ZSCALE};
  for (int i = 0; i < 3; ++i) {
    // A path with keys takes the place of the separate X, Y and Z channels, and a quaternion
    // channel with keys that of the Euler angles. If it has no keys, the separate channels are
    // still looked up.
    if (!keys_of(ch.path)) ch.translate[i] = find_channel(chain, translate[i]);
    if (!keys_of(ch.quaternion)) ch.euler[i] = find_channel(chain, euler[i]);
    ch.scale[i] = find_channel(chain, scale[i]);
  }
  ch.animated = any_keys(ch.path) || any_keys(ch.translate[0], ch.translate[1], ch.translate[2]) ||
                any_keys(ch.quaternion) || any_keys(ch.euler[0], ch.euler[1], ch.euler[2]) ||
                any_keys(ch.scale[0], ch.scale[1], ch.scale[2]);
  return ch;
}

}  // namespace

bool lx_3ds_instance_animated(Comm_Type* instance) { return instance_channels(instance).animated; }

namespace {

void write_animated_tracks(Comm_Type* instance, const Instance_Channels& ch, bool dummy) {
  Comm_Type* const translate[3] = {ch.translate[0], ch.translate[1], ch.translate[2]};
  channel_track(0xB020, 0x40, Track_Mode::position, translate, [&] {
    LdVector t{0, 0, 0};
    // A dummy without position keys stays at the origin. Any other node takes its position from
    // the instance's matrix evaluated at time 0.
    if (!dummy) {
      LdMatrix m;
      LX_Anim_EvaluateInstanceCTM(0, instance, &m);
      const LdAffineParts p = file_parts(m);
      t = {static_cast<float>(p.t.x), static_cast<float>(p.t.y), static_cast<float>(p.t.z)};
      // Written as single floats because file_parts has already put them in the file's axes.
      for (float v : {t.x, t.y, t.z}) tds_file.Float(v);
      return;
    }
    tds_file.Vector(t);
  });

  const std::uint64_t rotation = tds_file.Open(0xB021);
  tds_file.Short(0x40);
  tds_file.Long(0);
  tds_file.Long(0);
  LX_AnimKeyframe_Node* resampled = nullptr;
  const LX_AnimKeyframe_Node* keys = keys_of(ch.quaternion);
  // Euler angles are converted whether or not resampling was asked for, since the track holds
  // whole rotations and not one angle per axis. If the conversion fails, keys stays null and the
  // zero rotation below is written.
  if (!keys && any_keys(ch.euler[0], ch.euler[1], ch.euler[2])) {
    const std::int32_t order = ch.euler_parent ? LX_Channel_Of(ch.euler_parent)->euler_order : 8;
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", "LX_3DS_Output_PositionRotationScaleKeys()");
    auto controller = [](Comm_Type* c) { return controller_of(c); };
    if (LX_ResampleEulerKeyframeRotationsToQuaternionRotationKeyframes(
            controller(ch.euler[0]), controller(ch.euler[1]), controller(ch.euler[2]), order, &resampled))
      keys = resampled;
  } else if (keys && resampling(4)) {
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", "LX_3DS_Output_PositionRotationScaleKeys()");
    if (LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(controller_of(ch.quaternion), &resampled))
      keys = resampled;
  }
  if (keys) {
    write_rotation_keys(keys);
  } else {
    tds_file.Long(1);
    tds_file.Long(0);
    tds_file.Short(0);
    tds_file.Float(0.0f);
    tds_file.Vector(LdVector{1, 0, 0});
  }
  // keys may point into this list, so it is freed only after the keys are written.
  if (resampled) LX_Delete_All_AnimKeyframe_Nodes(&resampled);
  tds_file.Close(rotation);

  Comm_Type* const scale[3] = {ch.scale[0], ch.scale[1], ch.scale[2]};
  channel_track(0xB022, 0x40, Track_Mode::scale, scale, [] {
    for (int i = 0; i < 3; ++i) tds_file.Float(1.0f);
  });
}

// --- object nodes ----------------------------------------------------------------

void node_header(const std::string& name, std::uint16_t flags, std::uint16_t parent) {
  // 13 is the head (6), the zero that ends the name (1) and three shorts (6).
  tds_file.Head(0xB010, static_cast<std::uint32_t>(name.size() + 13));
  tds_file.String(name.c_str());
  tds_file.Short(flags);
  tds_file.Short(0);
  tds_file.Short(parent);
}

void node_id_chunk(std::int32_t id) {
  tds_file.Head(0xB030, 8);
  tds_file.Short(id16(id));
}

void instance_name_chunk(const char* base) {
  // The base goes through the unique-name maker because many dummies share one, such as "Scale
  // Axis" or "Pivot".
  const std::string name = lx_3ds_make_unique_name(base, 10, TDS_KIND_INSTANCE);
  tds_file.Head(0xB011, static_cast<std::uint32_t>(name.size() + 7));
  tds_file.String(name.c_str());
}

void box_chunk(const LX_3DS_Instance_Record& r) {
  tds_file.Head(0xB014, 30);
  tds_file.Vector(LdVector{r.box_min[0], r.box_min[1], r.box_min[2]});
  tds_file.Vector(LdVector{r.box_max[0], r.box_max[1], r.box_max[2]});
}

void morph_smoothing() {
  tds_file.Head(0xB015, 10);
  tds_file.Float(kMorphSmoothing);
}

// Node ids run in the order the nodes are written: readers such as assimp
// place a node by its parent's position among the nodes before it, so an
// extra node (a pivot, a scale axis) takes the next id where it is written.
std::int32_t next_id = 0;

// The id children of a record name as their parent: its node's, its first
// piece's, or that of the node written below it for its pivot. Looked up
// once a node, so a table: a chain of N nodes would otherwise search N
// entries for each.
std::unordered_map<const LX_3DS_Instance_Record*, std::int32_t> parent_ids;

// A record not in the table has no node written so far, and its child is put at the top level.
std::int32_t id_as_parent(const LX_3DS_Instance_Record* r) {
  const auto found = parent_ids.find(r);
  return found == parent_ids.end() ? kNoParent : found->second;
}

// Writes one or two nodes for a record. The second is a scale-axis dummy above a still, sheared
// node, or a node below an animated one that holds its axes. They cannot both occur, as one needs
// animation and the other its absence.
void write_object_node(const LX_3DS_Instance_Record& r, const LX_3DS_Instance_Record* parent, bool dummy,
                       const std::string& given_name, Comm_Type* instance) {
  // Dummies exist only to carry the hierarchy, so without it they are dropped.
  if (dummy && !tds_out.enable_hierarchy) return;
  std::string name = dummy ? "$$$DUMMY" : given_name;
  std::int32_t parent_id = (!parent || !tds_out.enable_hierarchy) ? kNoParent : id_as_parent(parent);
  // Without the hierarchy the channels stay empty. The node then counts as still and gets identity
  // tracks further down.
  const Instance_Channels ch = tds_out.enable_hierarchy ? instance_channels(instance) : Instance_Channels{};
  const LdAxes* axes = instance ? LX_Instance_Of(instance)->axes : nullptr;
  // What the still tracks hold: the instance's matrix, or what the parent's
  // placement leaves of it (tds_placement.cpp).
  const LdMatrix& own = r.local;

  // An animated instance whose local axes scale, turn or shear: a dummy
  // carries the keys and the node itself hangs under it holding the
  // inverse axes.
  bool extra = false;
  bool extra_dummy = false;
  std::string extra_name;
  LdMatrix carried;
  Lx_Matrix_Identity(&carried);
  if (ch.animated) {
    const TDS_Carried_Axes axes_node = lx_3ds_carried_axes(instance, dummy);
    if (axes_node.extra) {
      extra = true;
      carried = axes_node.carried;
      if (dummy) {
        extra_dummy = true;
        extra_name = "$$$DUMMY";
      } else {
        // The real name moves to the lower node and the upper one becomes a dummy. Setting the
        // flag also changes what is written for the upper node below: its header flags, an
        // instance name, a box and a zero pivot.
        extra_name = given_name;
        name = "$$$DUMMY";
        dummy = true;
      }
    }
  }

  // A still node whose matrix scales along turned axes (a shear): 3D Studio
  // scales only along a node's own axes, so a dummy above holds the
  // transform with the stretch rotation folded in and the node turns back
  // by it. Its children hang below the node itself.
  const bool scale_axis = !ch.animated && tds_out.enable_hierarchy && has_stretch_rotation(own);
  if (scale_axis) {
    // The dummy takes its id first because it is written first. If next_id is 4, the dummy is 4,
    // the node is 5 with parent 4, and children name 5.
    const std::int32_t axis_id = next_id++;
    const std::uint64_t axis_node = tds_file.Open(0xB002);
    node_id_chunk(axis_id);
    node_header("$$$DUMMY", 0x0070, id16(parent_id));
    tds_file.Head(0xB013, 18);
    tds_file.Vector(LdVector{0, 0, 0});
    instance_name_chunk("Scale Axis");
    write_static_tracks(own, true, false);
    morph_smoothing();
    tds_file.Close(axis_node);
    parent_id = axis_id;
  }
  const std::int32_t id = next_id++;
  // The lower node follows directly, so it takes the next id. Children hang from it, not from the
  // animated node, so that they also get the carried axes.
  const std::int32_t extra_id = extra ? next_id++ : id;
  parent_ids.try_emplace(&r, extra_id);  // a split mesh's first piece

  const std::uint64_t mark = tds_file.Open(0xB002);
  node_id_chunk(id);
  node_header(name, dummy ? 0x0070 : 0x4070, id16(parent_id));
  tds_file.Head(0xB013, 18);
  // The pivot is the origin of the local axes, the fourth row of their matrix. A node turned into
  // a dummy above does not get it, because its axes are in the lower node's matrix.
  if (ch.animated && !dummy && axes && axes->origin_valid)
    tds_file.Vector(LdVector{axes->axes.m[3][0], axes->axes.m[3][1], axes->axes.m[3][2]});
  else
    tds_file.Vector(LdVector{0, 0, 0});
  if (dummy) instance_name_chunk(instance && instance->name ? instance->name : "Instance");
  if (!ch.animated) {
    if (tds_out.enable_hierarchy) {
      // Under a scale-axis dummy this writes just the inverse stretch rotation, as the dummy
      // already holds position, rotation and scale.
      write_static_tracks(own, false, scale_axis);
    } else {
      LdMatrix identity;
      Lx_Matrix_Identity(&identity);
      write_static_tracks(identity, false, false);
    }
  } else {
    write_animated_tracks(instance, ch, dummy);
  }
  if (dummy) box_chunk(r);
  morph_smoothing();
  tds_file.Close(mark);

  if (!extra) return;
  // Hangs below the node just written and holds the carried matrix as still tracks, so the keys
  // above move it as a whole.
  const std::uint64_t second = tds_file.Open(0xB002);
  node_id_chunk(extra_id);
  node_header(extra_name, extra_dummy ? 0x0070 : 0x4070, id16(id));
  tds_file.Head(0xB013, 18);
  tds_file.Vector(LdVector{0, 0, 0});
  if (extra_dummy) instance_name_chunk("Pivot");
  write_static_tracks(carried, false, false);
  if (extra_dummy) box_chunk(r);
  morph_smoothing();
  tds_file.Close(second);
}

// Ids start again at 0 for each export. The records must not move while this runs, since
// parent_ids is keyed by their addresses, and a parent has to come before its children to be found
// there.
void write_object_nodes() {
  next_id = 0;
  parent_ids.clear();
  parent_ids.reserve(tds_instances.size());
  for (const LX_3DS_Instance_Record& r : tds_instances) {
    Comm_Type* instance = lookup_name(&curr_scene->instances, r.instance_name.c_str());
    const LX_3DS_Instance_Record* parent = r.parent;
    const bool dummy = r.output_name == "$$$DUMMY";
    if (dummy) {
      write_object_node(r, parent, true, r.output_name, instance);
    } else if (!r.pieces.empty()) {
      // A split mesh gets one node per piece under the same parent, and its children hang from the
      // first.
      for (const LX_3DS_Instance_Record::Piece& p : r.pieces) write_object_node(r, parent, false, p.name, instance);
    } else {
      write_object_node(r, parent, false, r.output_name, instance);
    }
  }
  // Swapping with an empty table also gives its memory back, which clear need not do. The
  // addresses in it lose their meaning once the records are freed.
  decltype(parent_ids)().swap(parent_ids);
}

// --- camera, lights, ambient ---------------------------------------------------------

void write_camera_nodes(const std::string& camera_output) {
  Comm_Type* node = curr_scene->active_camera;
  const Camera_Type* c = node ? LX_Camera_Of(node) : nullptr;
  if (!tds_out.enable_cameras || !c || c->projection == 307) return;
  std::string name;
  // The name is chosen in order: a fixed one for "default", then the translated name, then the one
  // handed in by the caller, and last the camera's own.
  if (node->name && std::strcmp(node->name, "default") == 0) {
    name = "default#1";
  } else if (const char* out = LX_3DS_Translate_Name(TDS_KIND_CAMERA, node->name)) {
    name = out;
  } else {
    name = camera_output.empty() ? (node->name ? node->name : "") : camera_output;
  }
  Comm_Type* chain = c->anim_channels;
  Comm_Type* const from[3] = {find_channel(chain, Lt_XTRANSLATE), find_channel(chain, Lt_YTRANSLATE),
                              find_channel(chain, Lt_ZTRANSLATE)};
  Comm_Type* const at[3] = {find_channel(chain, Lt_XLOOKAT), find_channel(chain, Lt_YLOOKAT),
                            find_channel(chain, Lt_ZLOOKAT)};
  Comm_Type* const fov[3] = {find_channel(chain, Lt_FOV), nullptr, nullptr};
  Comm_Type* const roll[3] = {find_channel(chain, Lt_ROLL), nullptr, nullptr};
  const float f = lx_3ds_camera_fov(c);
  LdVector placed_from, placed_at;
  lx_3ds_camera_placement(c, &placed_from, &placed_at);

  std::uint64_t mark = tds_file.Open(0xB003);
  // Camera ids go on from the last object node, so write_object_nodes must have run first.
  node_id_chunk(next_id++);
  node_header(name, 0x4000, kNoParent);
  channel_track(0xB020, 0, Track_Mode::position, from,
                [&] { tds_file.Vector(placed_from); });
  channel_track(0xB023, 0, Track_Mode::fov, fov, [&] { tds_file.Float(f); });
  channel_track(0xB024, 0, Track_Mode::roll, roll, [&] { tds_file.Float(-c->twist); });
  tds_file.Close(mark);

  // The target is a node of its own. The shared name ties it to the camera, as neither has a
  // parent.
  mark = tds_file.Open(0xB004);
  node_id_chunk(next_id++);
  node_header(name, 0x4000, kNoParent);
  channel_track(0xB020, 0, Track_Mode::position, at,
                [&] { tds_file.Vector(placed_at); });
  tds_file.Close(mark);
}

bool reserved_light(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }

std::string light_name(const Comm_Type* node) {
  const char* out = LX_3DS_Translate_Name(TDS_KIND_LIGHT, node->name);
  return out ? out : (node->name ? node->name : "");
}

void light_node(std::uint16_t id, const std::string& name) {
  node_id_chunk(kNoParent);
  node_header(name, 0x0010, kNoParent);
  (void)id;
}

// Point and directional lights come first. Spot lights are then gone through twice, so that all
// their 0xB007 nodes stand before the first 0xB006 node. The same tests run in both passes, so
// each spot gets one node of both kinds.
void write_light_nodes() {
  if (!tds_out.enable_lights) return;
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || reserved_light(node->name) || (l->type != Lt_POINT && l->type != Lt_DIRECTION)) continue;
    LdVector position, target;
    if (!lx_3ds_light_placement(node, &position, &target)) continue;
    const std::uint64_t mark = tds_file.Open(0xB005);
    light_node(0xB005, light_name(node));
    one_vector_key(0xB020, position);
    one_colour_key(0xB025, l->colour, l->intensity);
    tds_file.Close(mark);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
      const LX_Light_Struct* l = LX_Light_Of(node);
      if (!l || reserved_light(node->name) || l->type != Lt_SPOT) continue;
      const std::uint64_t mark = tds_file.Open(pass == 0 ? 0xB007 : 0xB006);
      light_node(0, light_name(node));
      LdVector position, target;
      lx_3ds_light_placement(node, &position, &target);
      if (pass == 0) {
        one_vector_key(0xB020, position);
        one_colour_key(0xB025, l->colour, l->intensity);
        // The scene keeps half angles and the file wants full ones: a cutoff of 30 with a delta of
        // 5 gives 50 and 60. Both are capped at 160, so a cutoff of 90 is written as 160 and not
        // 180.
        const float hotspot = 2.0f * (l->cutoff - l->delta), falloff = 2.0f * l->cutoff;
        one_float_key(0xB027, std::isnan(hotspot) ? 0.0f : std::min(hotspot, 160.0f), 0x40);
        one_float_key(0xB028, std::isnan(falloff) ? 0.0f : std::min(falloff, 160.0f), 0x40);
      } else {
        one_vector_key(0xB020, target);
      }
      tds_file.Close(mark);
    }
  }
}

void write_ambient_node() {
  // 74 is the head (6), the id chunk (8), the node header with its nine-character name (22) and
  // the colour key (38). A different name would change it.
  tds_file.Head(0xB001, 74);
  node_id_chunk(kNoParent);
  node_header("$AMBIENT$", 0x0010, kNoParent);
  // This grey is used only when the scene has no default ambient light.
  LX_RGBA grey{0.3f, 0.3f, 0.3f, 1.0f};
  float intensity = 1.0f;
  if (Comm_Type* node = lookup_name(&curr_scene->lights, "defaultambient")) {
    if (const LX_Light_Struct* l = LX_Light_Of(node)) {
      grey = l->colour;
      intensity = l->intensity;
    }
  }
  one_colour_key(0xB025, grey, intensity);
}

}  // namespace

std::int32_t lx_3ds_animation_frames() { return frame_of(curr_scene->anim_length); }

// Must run before the instance records and name tables are freed, since the nodes are built from
// them. The object nodes come before the camera because they restart the id count that it
// continues.
void LX_3DS_Write_Keyframes(const std::string& camera_output) {
  const std::uint64_t section = tds_file.Open(0xB000);
  const std::int32_t frames = lx_3ds_animation_frames();
  tds_file.Head(0xB00A, 13);
  tds_file.Short(5);
  tds_file.Byte(0);
  tds_file.Long(static_cast<std::uint32_t>(frames));
  // The section carries its own copy of the viewport layout, under the same option as the one
  // written with the scene.
  if (tds_out.enable_viewprot_info) lx_3ds_write_viewport_layout(camera_output);
  // The frame range, from 0 to the animation's length.
  tds_file.Head(0xB008, 14);
  tds_file.Long(0);
  tds_file.Long(static_cast<std::uint32_t>(frames));
  tds_file.Head(0xB009, 10);
  tds_file.Long(0);
  write_object_nodes();
  write_camera_nodes(camera_output);
  write_light_nodes();
  write_ambient_node();
  tds_file.Close(section);
}
