// Key setting and deleting on instances and cameras. The node's channels
// are gathered into a table by type; the tree is re-formed first when the
// scene keys translations or rotations in another form than the node's
// channels have, and each re-forming is announced.
#include "toolkit/animation/key_setting.h"

#include <cmath>
#include <numbers>
#include <string>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/animation/channel_walk.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Table slots, as the scene evaluation orders them.
enum Instance_Slot { kX, kY, kZ, kPath, kTiming, kRotX, kRotY, kRotZ, kQuat, kScaleX, kScaleY, kScaleZ };
// The camera slots share numbers 0 to 4 with the instance slots (X, Y, Z, path, timing), and
// delete_keys relies on that when it uses kX, kPath and kTiming for both kinds. The X, Y, Z groups
// must stay consecutive, since callers add an axis index of 0 to 2 to the first of a group.
enum Camera_Slot { kCamX, kCamY, kCamZ, kCamPath, kCamTiming, kLookPath, kLookTiming, kLookX, kLookY, kLookZ,
                   kRoll, kFov };
// Both slot enums and both type tables in gather() have this many entries; a new channel type has
// to be added to an enum and its table at the same position.
constexpr int kSlots = 12;

// A snapshot of the channel tree by slot; a null node means the tree has no such channel. It goes
// stale when the tree is re-formed, so every rebuild below is followed by a new gather().
struct Channel_Table {
  Comm_Type* node[kSlots] = {};
  std::int32_t euler_order = 0;

  // Null both for a missing channel and for a channel that has no controller yet.
  LX_AnimController_Struct* controller(int slot) const {
    return node[slot] ? LX_GetAnimControllerPtrFromAnimChanNode(node[slot]) : nullptr;
  }
};

// Walks the whole tree once and files each channel node under the slot of its type. Types outside
// the table are passed over, and if a type occurs twice the node visited later wins.
Channel_Table gather(Comm_Type* chain, bool camera) {
  const LdToken instance_types[kSlots] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_TRANSLATEPATH,
                                          Lt_TIMINGPATH, Lt_XROTATE,    Lt_YROTATE,    Lt_ZROTATE,
                                          Lt_QUATROTATE, Lt_XSCALE,     Lt_YSCALE,     Lt_ZSCALE};
  const LdToken camera_types[kSlots] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_TRANSLATEPATH,
                                        Lt_TIMINGPATH, Lt_LOOKATPATH, Lt_LOOKATTIMINGPATH, Lt_XLOOKAT,
                                        Lt_YLOOKAT,    Lt_ZLOOKAT,    Lt_ROLL,             Lt_FOV};
  const LdToken* types = camera ? camera_types : instance_types;
  Channel_Table table;
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) return false;
    // The Euler parent has no slot of its own, but its order decides how a rotation is split into
    // X, Y and Z angles. Without such a channel the order stays 0.
    if (ch->type == Lt_EULERROTATE) table.euler_order = ch->euler_order;
    for (int i = 0; i < kSlots; ++i)
      if (ch->type == types[i]) table.node[i] = node;
    return false;
  });
  return table;
}

LX_Key_Value single(float v) {
  LX_Key_Value value{};
  value.kind = Lt_VALUE;
  value.value[0] = v;
  return value;
}

void announce(int key, LdToken kind, const char* name) { Lx_Broadcast_Notification_Message(key, kind, name); }

// Sends at most one message for a whole call, the weightiest first: a controller's first key
// outranks added keys, and added keys outrank changed ones. If nothing was touched nothing is
// sent.
void finish(const LX_Key_Counters& counters, LdToken kind, const char* name) {
  if (counters.controller_flag)
    Lx_Broadcast_Notification_Message(LX_NOTIFY_CONTROLLER_KEYS, nullptr, nullptr);
  else if (counters.added)
    announce(LX_NOTIFY_KEYS_CREATED, kind, name);
  else if (counters.changed)
    announce(LX_NOTIFY_KEYS_CHANGED, kind, name);
}

// A controller for a channel that has none, so that a path can be
// re-formed even before it was keyed.
LX_AnimController_Struct* controller_of(Comm_Type* channel) {
  if (LX_AnimController_Struct* c = LX_GetAnimControllerPtrFromAnimChanNode(channel)) return c;
  const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCTRLR, "controller");
  Comm_Type* node = LX_Alloc_AnimController_Node(name.c_str());
  if (!node) return nullptr;
  LX_Anim_Assign_Controller(channel, node);
  LX_Controller_Of(node)->type = curr_scene->anim_controller_kind;
  return LX_Controller_Of(node);
}

// Position (or look-at) keys in the form the scene asks for. xyz: the
// table slots of X, Y, Z; path: the path slot.
void set_point_keys(Comm_Type** chain, Channel_Table* table, bool camera, LdToken form, const int* xyz, int path,
                    LdToken xyz_type, LdToken path_type, LdToken channel, const std::int16_t* axes, const float* p,
                    std::int32_t time, LdToken kind, const char* name, LX_Key_Counters* counters) {
  // A path key holds all three components at once, so in this form the axis flags are not looked
  // at and the whole point is stored.
  if (form == Lt_MOTIONPATH) {
    // One single-axis channel is enough to trigger the merge. Components without a channel or
    // controller go in as null.
    if (table->node[xyz[0]] || table->node[xyz[1]] || table->node[xyz[2]]) {
      lx_replace_xyz_with_path_channels(chain, path_type, table->controller(xyz[0]), table->controller(xyz[1]),
                                        table->controller(xyz[2]));
      announce(LX_NOTIFY_CHANNELS_REBUILT, kind, name);
      *table = gather(*chain, camera);
    }
    if (!table->node[path]) return;
    LX_Key_Value value{};
    value.kind = Lt_VECTORVALUE;
    for (int i = 0; i < 3; ++i) value.value[i] = p[i];
    lx_anim_set_channel_key(table->node[path], time, value, counters);
    return;
  }
  // With no axis chosen there is nothing to key, and leaving here also keeps an existing path from
  // being split for no purpose.
  if (channel != Lt_ALL && !axes[0] && !axes[1] && !axes[2]) return;
  // Splitting needs a controller even if the path was never keyed, which is why controller_of is
  // used here and not the table's own lookup.
  if (table->node[path]) {
    if (LX_AnimController_Struct* c = controller_of(table->node[path])) {
      lx_replace_path_with_xyz_channels(chain, xyz_type, c);
      announce(LX_NOTIFY_CHANNELS_REBUILT, kind, name);
      *table = gather(*chain, camera);
    }
  }
  // Only chosen axes that have a channel get a key, each in its own controller; the other axes
  // keep their keys as they are.
  for (int i = 0; i < 3; ++i)
    if ((channel == Lt_ALL || axes[i]) && table->node[xyz[i]])
      lx_anim_set_channel_key(table->node[xyz[i]], time, single(p[i]), counters);
}

// Angles about X, Y and Z that the scene evaluation turns back into the
// rotation r (row vectors) for the Euler order: it composes the axis
// rotations of the order's three axes, and for three different axes the
// angles follow in closed form. An order that turns about one axis twice
// cannot hold every rotation; there the generic decomposition is used.
void euler_angles(const LdMatrix& r, std::int32_t order, double* about) {
  static constexpr int kOrders[12][3] = {{0, 1, 2}, {0, 1, 0}, {0, 2, 1}, {0, 2, 0}, {1, 2, 0}, {1, 2, 1},
                                         {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {2, 1, 0}, {2, 1, 2}};
  // An order outside 0 to 11 is treated as order 0, that is X, then Y, then Z, so the table is
  // never read out of bounds.
  const int* axes = kOrders[order >= 0 && order < 12 ? order : 0];
  const int a = axes[0], b = axes[1], c = axes[2];
  if (a == c) {
    LdEulerAngles ea{};
    Lx_Matrix2Euler(&r, order, &ea);
    about[0] = ea.a1;
    about[1] = ea.a2;
    about[2] = ea.a3;
    return;
  }
  // Column form R = Rc Rb Ra (R[i][j] = r[j][i]); e is the order's parity.
  auto R = [&](int i, int j) { return static_cast<double>(r.m[j][i]); };
  // The parity is 1 when the second axis follows the first cyclically, otherwise -1. For order 0
  // the axes are 0, 1, 2 and (0 + 1) % 3 is 1, so e is 1; for order 2 they are 0, 2, 1 and e is
  // -1.
  const double e = (b == (a + 1) % 3) ? 1.0 : -1.0;
  // The middle angle's sine stands alone in one matrix element. Rounding can push it slightly past
  // 1 in size, for which asin would give NaN, hence the clamping.
  double s = -e * R(c, a);
  if (s > 1.0) s = 1.0;
  if (s < -1.0) s = -1.0;
  about[b] = std::asin(s);
  if (std::fabs(s) < 0.9999995) {
    // Both arguments carry the same factor, the cosine of the middle angle, which cancels in
    // atan2. Near a quarter turn that cosine goes to zero and the quotient loses its meaning, so
    // the other branch takes over.
    about[a] = std::atan2(e * R(c, b), R(c, c));
    about[c] = std::atan2(e * R(b, a), R(a, a));
  } else {
    // Gimbal lock: the first angle takes the whole turn about the shared
    // axis.
    about[c] = 0.0;
    about[a] = std::atan2(-e * R(b, c), R(b, b));
  }
}

// The instance's matrix in the frame its local axes set.
LdMatrix placement(const Comm_Type* instance) {
  // Starts from identity, so an instance without a matrix is keyed at the origin, unrotated and at
  // scale 1.
  LdMatrix m;
  make_identity(&m);
  if (instance->matrix) m = *instance->matrix;
  const LdAxes* axes = LX_Instance_Of(instance)->axes;
  if (axes && axes->axes_valid) {
    Lx_Matrix_Multiply(1, &axes->axes, &m, &m);
  } else if (axes && axes->origin_valid) {
    // Only the origin is set, so the axes' translation is taken off and the rotation stays. A
    // matrix at (5, 0, 0) with an origin at (2, 0, 0) gives a key position of (3, 0, 0).
    for (int i = 0; i < 3; ++i) m.m[3][i] -= axes->axes.m[3][i];
  }
  return m;
}

}  // namespace

// Writes the value in the form its kind names and keeps the derived forms of a rotation in step
// with it. A null or value-locked key is left alone, and a kind not listed here changes nothing.
// The controller's derived data is not marked stale here; lx_anim_set_channel_key does that.
void lx_anim_set_key_value(LX_AnimController_Struct* controller, LX_AnimKeyframe_Node* key, const LX_Key_Value& v) {
  (void)controller;
  if (!key || (key->flags & LX_KF_VALUE_LOCKED)) return;
  if (v.kind == Lt_VALUE) {
    key->value_kind = Lt_VALUE;
    key->value[0] = v.value[0];
  } else if (v.kind == Lt_VECTORVALUE) {
    key->value_kind = Lt_VECTORVALUE;
    for (int i = 0; i < 3; ++i) key->value[i] = v.value[i];
  } else if (v.kind == Lt_QUATVALUE) {
    key->value_kind = Lt_QUATVALUE;
    // The normalized copy goes into the key, so the caller's value need not be of unit length and
    // is not altered.
    Lx_QNormalize(&v.rotation, &key->absolute_rotation);
    Lx_QClampAngleAxisTo180(&key->absolute_rotation);
    // Relative rotations link the key to its neighbours' absolute ones.
    auto relate = [](LX_AnimKeyframe_Node* k) {
      // A key's own rotation is the turn from the key before it, and the first key's is its
      // absolute rotation. With absolute turns about one axis of 30 and then 90 degrees, the
      // second key stores 60 degrees.
      if (k->previous) {
        LdQuaternion before;
        Lx_QNormalize(&k->previous->absolute_rotation, &before);
        Lx_QDivide(&before, &k->absolute_rotation, &k->rotation);
        Lx_QNormalize(&k->rotation, &k->rotation);
      } else {
        k->rotation = k->absolute_rotation;
      }
      LdQuaternion q = k->rotation;
      Lx_Q2AngleAxis(&q, &k->axis, &k->angle);
      k->rotation_forms = LX_KF_QUAT_SET | LX_KF_ANGLEAXIS_SET;
    };
    relate(key);
    // The following key keeps its absolute rotation, but its predecessor has just changed, so its
    // relative turn has to be worked out again. Keys further on depend on neither and stay as they
    // are.
    if (key->next) relate(key->next);
  } else if (v.kind == Lt_ANGLEAXISVALUE) {
    key->value_kind = Lt_ANGLEAXISVALUE;
    // This kind is stored as the key's relative rotation directly, without looking at the
    // neighbours; the quaternion is derived from it so that both forms are marked as set.
    key->axis = v.axis;
    key->angle = v.angle;
    Lx_MakeAngleAxisPositive(&key->axis, &key->angle);
    Lx_AngleAxis2Q(&key->axis, key->angle, &key->rotation, 0);
    key->rotation_forms = LX_KF_QUAT_SET | LX_KF_ANGLEAXIS_SET;
  }
}

// Finds or makes the key at the time and stores the value, adding the outcome to the counters. The
// counters run on across several channels, so one command can report a single total.
void lx_anim_set_channel_key(Comm_Type* channel, std::int32_t time, const LX_Key_Value& value,
                             LX_Key_Counters* counters) {
  LX_AnimController_Struct* c = controller_of(channel);
  if (!c) return;
  // Has to be read before any key is made, since the lines below fill the list.
  if (!c->first_key) counters->controller_flag = 1;
  // Rotation keys are set against their neighbours' absolute rotations,
  // which must be current before a new key joins the list.
  if (value.kind == Lt_QUATVALUE && c->first_key) LX_ComputeKeyFrameDerivatives(c, 4);
  int added = 0;
  // A track always gets a key at time 0, with the same value as the requested one if it is new.
  // Keying an empty channel at time 4800 therefore adds two keys, while keying time 0 adds one.
  if (time != 0 && !LX_Anim_Find_Keyframe(c, Lt_TIME, 0, 0)) {
    LX_AnimKeyframe_Node* zero = LX_Alloc_AnimKeyframe_Node(c, 0, &c->first_key);
    ++added;
    lx_anim_set_key_value(c, zero, value);
  }
  LX_AnimKeyframe_Node* key = LX_Anim_Find_Keyframe(c, Lt_TIME, time, 0);
  if (!key) {
    key = LX_Alloc_AnimKeyframe_Node(c, time, &c->first_key);
    ++added;
  }
  bool changed = false;
  if (!(key->flags & LX_KF_VALUE_LOCKED)) {
    lx_anim_set_key_value(c, key, value);
    // Overwriting counts as a change only if this call added no key. If a key at 4800 exists but
    // none at 0, keying 4800 again adds the zero key and overwrites the other, and counts as one
    // added and none changed.
    changed = added == 0;
  }
  counters->added = static_cast<std::int16_t>(counters->added + added);
  if (changed) ++counters->changed;
  // Insertion clears this mark by itself, but overwriting a value in place does not pass through
  // insertion, so the mark is cleared here for that case.
  if (added || changed) c->derived_current = 0;
}

// Takes the instance's matrix apart into translation, rotation and scale, and keys each chosen
// part in its own channels. Missing standard channels are added first. The result counts keys, not
// channels, so it includes keys made at time 0.
std::int16_t LX_Anim_SetInstanceKeyframes(LdToken channel, std::int16_t x, std::int16_t y, std::int16_t z,
                                          std::int32_t time, Comm_Type* instance) {
  if (!instance || !LX_Instance_Of(instance)) return 0;
  if (channel != Lt_ALL && channel != Lt_TRANSLATE && channel != Lt_ROTATE && channel != Lt_SCALE) return 0;
  LX_Instance_Struct* record = LX_Instance_Of(instance);
  LX_Anim_AddDefaultInstanceAnimChannels(instance);
  if (!record->anim_channels) return 0;
  // The address of the chain's head is kept and not its value, because re-forming the tree may put
  // another node at the head.
  Comm_Type** chain = &record->anim_channels;
  Channel_Table table = gather(*chain, false);
  const std::int16_t axes[3] = {x, y, z};
  LX_Key_Counters counters;

  const LdMatrix m = placement(instance);
  LdAffineParts parts{};
  Lx_Matrix_DecomposeAffine(&m, &parts);

  if (channel == Lt_ALL || channel == Lt_TRANSLATE) {
    static constexpr int kXyz[3] = {kX, kY, kZ};
    const float p[3] = {static_cast<float>(parts.t.x), static_cast<float>(parts.t.y), static_cast<float>(parts.t.z)};
    set_point_keys(chain, &table, false, curr_scene->anim_instance_key_translation, kXyz, kPath, Lt_TRANSLATE,
                   Lt_TRANSLATEPATH, channel, axes, p, time, Lt_INSTANCE, instance->name, &counters);
  }
  if (channel == Lt_ALL || channel == Lt_ROTATE) {
    const bool quaternion = curr_scene->anim_rotation_kind == Lt_QUATROTATE;
    const bool euler_channels = table.node[kRotX] || table.node[kRotY] || table.node[kRotZ];
    // The tree is rebuilt only if it holds the form the scene does not ask for. The rebuild
    // happens before any rotation key is set, so the new key lands in channels of the right kind.
    if ((quaternion && euler_channels) || (!quaternion && table.node[kQuat])) {
      LX_ReplaceAnimationChannels(instance, quaternion ? Lt_QUATROTATE : Lt_EULERROTATE);
      announce(LX_NOTIFY_CHANNELS_REBUILT, Lt_INSTANCE, instance->name);
      table = gather(*chain, false);
    }
    if (quaternion) {
      if (table.node[kQuat]) {
        LX_Key_Value value{};
        value.kind = Lt_QUATVALUE;
        value.rotation = parts.q;
        lx_anim_set_channel_key(table.node[kQuat], time, value, &counters);
      }
    } else {
      // The quaternion goes through a matrix because euler_angles works on matrix elements. The
      // order comes from the table, which was gathered again if the tree was rebuilt just now.
      LdMatrix r;
      Lx_Matrix_Q2RotationMatrix(&parts.q, &r);
      double about[3] = {0.0, 0.0, 0.0};
      euler_angles(r, table.euler_order, about);
      for (int i = 0; i < 3; ++i)
        if ((channel == Lt_ALL || axes[i]) && table.node[kRotX + i])
          lx_anim_set_channel_key(table.node[kRotX + i], time, single(static_cast<float>(about[i])), &counters);
    }
  }
  if (channel == Lt_ALL || channel == Lt_SCALE) {
    // A negative f marks a mirrored matrix, and the mirroring is carried by turning all three
    // factors negative: factors of 1, 2 and 1 with f at -1 are keyed as -1, -2 and -1.
    const double k[3] = {parts.k.x, parts.k.y, parts.k.z};
    for (int i = 0; i < 3; ++i)
      if ((channel == Lt_ALL || axes[i]) && table.node[kScaleX + i])
        lx_anim_set_channel_key(table.node[kScaleX + i], time,
                                single(static_cast<float>(parts.f < 0.0f ? -k[i] : k[i])), &counters);
  }
  finish(counters, Lt_INSTANCE, instance->name);
  return static_cast<std::int16_t>(counters.added + counters.changed);
}

// Works like the instance version, but reads the view straight from the camera record. The path
// channel types are not accepted as a choice: whether a point goes to a path or to single axes
// follows from the scene's setting.
std::int16_t LX_Anim_SetCameraKeyframes(LdToken channel, std::int16_t x, std::int16_t y, std::int16_t z,
                                        std::int32_t time, Comm_Type* camera) {
  Camera_Type* record = camera ? LX_Camera_Of(camera) : nullptr;
  if (!record) return 0;
  if (channel != Lt_ALL && channel != Lt_TRANSLATE && channel != Lt_LOOKAT && channel != Lt_ROLL &&
      channel != Lt_FOV)
    return 0;
  LX_Anim_AddDefaultCameraAnimChannels(camera);
  if (!record->anim_channels) return 0;
  Comm_Type** chain = &record->anim_channels;
  Channel_Table table = gather(*chain, true);
  const std::int16_t axes[3] = {x, y, z};
  LX_Key_Counters counters;
  const LdToken form = curr_scene->anim_camera_key_translation;

  if (channel == Lt_ALL || channel == Lt_TRANSLATE) {
    static constexpr int kXyz[3] = {kCamX, kCamY, kCamZ};
    // The point is handed on as the address of its x and read as three floats in a row, so
    // look_from and look_at must keep x, y and z adjacent.
    set_point_keys(chain, &table, true, form, kXyz, kCamPath, Lt_TRANSLATE, Lt_TRANSLATEPATH, channel, axes,
                   &record->look_from.x, time, Lt_CAMERA, camera->name, &counters);
  }
  if (channel == Lt_ALL || channel == Lt_LOOKAT) {
    static constexpr int kXyz[3] = {kLookX, kLookY, kLookZ};
    set_point_keys(chain, &table, true, form, kXyz, kLookPath, Lt_LOOKAT, Lt_LOOKATPATH, channel, axes,
                   &record->look_at.x, time, Lt_CAMERA, camera->name, &counters);
  }
  if ((channel == Lt_ALL || channel == Lt_ROLL) && table.node[kRoll]) {
    // Brings the scene's eye matrices up to date for this camera before eye_to_world is read;
    // otherwise the roll would come from whichever view was set up before.
    setup_eye(record, LX_PLACE_HIERARCHY, 1, 0, 0);
    LdMatrix m = curr_scene->eye_to_world;
    // Only the orientation matters for the roll, so the eye's position is cleared from the copy.
    for (int i = 0; i < 3; ++i) m.m[3][i] = 0.0f;
    LdEulerAngles ea{};
    Lx_Matrix2Euler(&m, 12, &ea);
    // The roll is keyed in degrees with its sign turned over; 0.3183098 is 1 / pi. An angle of 0.5
    // radians becomes about -28.65. Instance rotation keys, by contrast, stay in radians.
    lx_anim_set_channel_key(table.node[kRoll], time, single(static_cast<float>(-ea.a3 * 180.0 * 0.3183098)),
                            &counters);
  }
  if ((channel == Lt_ALL || channel == Lt_FOV) && table.node[kFov]) {
    // The full angle across the window, in degrees: a width of 2 at distance 1 gives 2 * 45 = 90.
    // Because atan2 takes both lengths, a distance of 0 does not divide by zero.
    const double fov = 2.0 * std::atan2(0.5 * record->window_width, record->window_distance) * 180.0 /
                       std::numbers::pi;
    lx_anim_set_channel_key(table.node[kFov], time, single(static_cast<float>(fov)), &counters);
  }
  finish(counters, Lt_CAMERA, camera->name);
  return static_cast<std::int16_t>(counters.added + counters.changed);
}

// Deletes from one channel only. The count rises by one for the channel, however many keys went,
// and a channel without a controller is passed over.
void lx_anim_delete_channel_keys(std::int16_t all_times, Comm_Type* channel, std::int32_t time,
                                 std::int16_t* count, LX_Key_Counters* counters) {
  LX_AnimController_Struct* c = channel ? LX_GetAnimControllerPtrFromAnimChanNode(channel) : nullptr;
  if (!c) return;
  if (all_times) {
    while (c->first_key) LX_Delete_AnimKeyframe_Node(c, c->first_key, &c->first_key);
    ++*count;
    counters->controller_flag = 1;
    // Covers the list as a whole once it is empty, including a list that had no key to unlink.
    c->derived_current = 0;
    return;
  }
  LX_AnimKeyframe_Node* key = LX_Anim_Find_Keyframe(c, Lt_TIME, time, 0);
  // A missing key is no error here, since a command over several channels may find the time in
  // only some of them; a delete-locked key stays.
  if (!key || (key->flags & LX_KF_DELETE_LOCKED)) return;
  LX_Delete_AnimKeyframe_Node(c, key, &c->first_key);
  ++*count;
  if (!c->first_key) counters->controller_flag = 1;
}

namespace {

// Shared by instances and cameras. Nothing is re-formed here: keys are taken from the channels as
// they stand, and a node without a tree returns 0 at once.
std::int16_t delete_keys(LdToken kind, Comm_Type* node, Comm_Type* chain, LdToken channel, std::int16_t all_times,
                         const std::int16_t* axes, std::int32_t time) {
  if (!chain) return 0;
  const bool camera = kind == Lt_CAMERA;
  const Channel_Table table = gather(chain, camera);
  std::int16_t count = 0;
  LX_Key_Counters counters;
  auto take = [&](int slot, bool chosen) {
    if (chosen && table.node[slot]) lx_anim_delete_channel_keys(all_times, table.node[slot], time, &count, &counters);
  };
  const bool all = channel == Lt_ALL;
  // The axis flags count here even for Lt_ALL, unlike in key setting, so a caller that wants every
  // axis has to set all three. Lt_TRANSLATE reaches only the single-axis channels; a path needs
  // its own type or Lt_ALL.
  for (int i = 0; i < 3; ++i) take(kX + i, (all || channel == Lt_TRANSLATE) && axes[i]);
  take(kPath, all || channel == Lt_TRANSLATEPATH);
  take(kTiming, all || channel == Lt_TIMINGPATH);
  if (!camera) {
    // Any Euler channel selects the Euler branch with its axis flags. The quaternion channel holds
    // the whole rotation in one key, so the flags do not apply to it.
    const bool euler = table.node[kRotX] || table.node[kRotY] || table.node[kRotZ];
    const bool rotate = all || channel == Lt_ROTATE;
    if (euler)
      for (int i = 0; i < 3; ++i) take(kRotX + i, rotate && axes[i]);
    else
      take(kQuat, rotate);
    for (int i = 0; i < 3; ++i) take(kScaleX + i, (all || channel == Lt_SCALE) && axes[i]);
  } else {
    take(kLookPath, all || channel == Lt_LOOKATPATH);
    for (int i = 0; i < 3; ++i) take(kLookX + i, (all || channel == Lt_LOOKAT) && axes[i]);
    take(kLookTiming, all || channel == Lt_LOOKATTIMINGPATH);
    take(kRoll, all || channel == Lt_ROLL);
    take(kFov, all || channel == Lt_FOV);
  }
  // As with setting, one message covers the call, and a controller left without keys outranks the
  // plain deletion message.
  if (counters.controller_flag)
    Lx_Broadcast_Notification_Message(LX_NOTIFY_CONTROLLER_KEYS, nullptr, nullptr);
  else if (count)
    announce(LX_NOTIFY_KEYS_DELETED, kind, node->name);
  return count;
}

}  // namespace

std::int16_t LX_Anim_DeleteInstanceKeyframes(LdToken channel, std::int16_t all_times, std::int16_t x,
                                             std::int16_t y, std::int16_t z, std::int32_t time, Comm_Type* instance) {
  if (!instance || !LX_Instance_Of(instance)) return 0;
  const std::int16_t axes[3] = {x, y, z};
  return delete_keys(Lt_INSTANCE, instance, LX_Instance_Of(instance)->anim_channels, channel, all_times, axes, time);
}

std::int16_t LX_Anim_DeleteCameraKeyframes(LdToken channel, std::int16_t all_times, std::int16_t x, std::int16_t y,
                                           std::int16_t z, std::int32_t time, Comm_Type* camera) {
  if (!camera || !LX_Camera_Of(camera)) return 0;
  const std::int16_t axes[3] = {x, y, z};
  return delete_keys(Lt_CAMERA, camera, LX_Camera_Of(camera)->anim_channels, channel, all_times, axes, time);
}
