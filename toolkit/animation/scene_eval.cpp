// Scene evaluation: instance matrices p x axes^-1 x S x R x T from the
// transformation channels, and camera look-from, look-at, up vector and
// window from the camera's channels.
#include "toolkit/animation/scene_eval.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "toolkit/animation/channel_walk.h"
#include "toolkit/animation/controller_eval.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Turns animation channels into instance matrices and camera settings for one time. An owner's
// channels are first sorted by type into a fixed array of slots; the evaluators then read
// controllers by slot number, so the literal indices further down depend on the order tables in
// instance_slot and camera_slot. Values that would change nothing are skipped, which lets callers
// keep the static matrix or camera point. LX_Anim_EvaluateScene applies this to the current scene,
// and Lx_Anim_EvaluateSceneAtTime sets the scene's time first.
constexpr float kTiny = 1e-5f;

// The position in the table is the slot: 0-2 translation, 3 its path, 4 the timing path, 5-7
// rotation, 8 the quaternion, 9-11 scale. apply_keyed_parts uses these numbers directly. -1 means
// the type has no slot.
int instance_slot(LdToken type) {
  const LdToken order[LX_ANIM_SLOTS] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_TRANSLATEPATH,
                                        Lt_TIMINGPATH, Lt_XROTATE,    Lt_YROTATE,    Lt_ZROTATE,
                                        Lt_QUATROTATE, Lt_XSCALE,     Lt_YSCALE,     Lt_ZSCALE};
  for (int i = 0; i < LX_ANIM_SLOTS; ++i)
    if (type == order[i]) return i;
  return -1;
}

// Slots 0-3 drive the look-from point, 5 and 7-9 the look-at point, 10 the roll and 11 the field
// of view. Reordering the table breaks the camera evaluators, which index by number.
int camera_slot(LdToken type) {
  const LdToken order[LX_ANIM_SLOTS] = {Lt_XTRANSLATE, Lt_YTRANSLATE, Lt_ZTRANSLATE, Lt_TRANSLATEPATH,
                                        Lt_TIMINGPATH, Lt_LOOKATPATH, Lt_LOOKATTIMINGPATH, Lt_XLOOKAT,
                                        Lt_YLOOKAT,    Lt_ZLOOKAT,    Lt_ROLL,             Lt_FOV};
  for (int i = 0; i < LX_ANIM_SLOTS; ++i)
    if (type == order[i]) return i;
  return -1;
}

// Stores a channel in its slot: its record, its controller, the
// controller's first key.
template <typename Slots>
void collect_slot(Slots* slots, int slot, LX_AnimChannel_Struct* ch) {
  // A later channel of the same type takes over the slot, but one without a controller leaves the
  // earlier controller and key in place. The tests below therefore need slots that were zeroed at
  // the start.
  slots->channels[slot] = ch;
  if (ch->controller) slots->controllers[slot] = LX_Controller_Of(ch->controller);
  if (slots->controllers[slot]) slots->keys[slot] = slots->controllers[slot]->first_key;
}

// The X, Y and Z rotation matrix of angle a (radians).
LdMatrix axis_rotation(int axis, float a) {
  LdMatrix r;
  make_identity(&r);
  const float c = std::cos(a);
  const float s = std::sin(a);
  // i and j are the two other axes in cyclic order, so one sign rule serves all three rotations.
  // For Z they are 0 and 1, and a quarter turn gives row 0 as (0, 1, 0).
  const int i = axis == 0 ? 1 : (axis == 1 ? 2 : 0);
  const int j = axis == 0 ? 2 : (axis == 1 ? 0 : 1);
  // X: [1][2] = s; Y: [2][0] = s (so [0][2] = -s); Z: [0][1] = s.
  r.m[i][i] = c;
  r.m[j][j] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  return r;
}

bool any_beyond(const float* v, float limit) {
  return std::fabs(v[0]) > limit || std::fabs(v[1]) > limit || std::fabs(v[2]) > limit;
}

void post_multiply(LdMatrix* m, const LdMatrix& by) { Lx_Matrix_Multiply(1, m, &by, m); }

// One point of the camera from its X, Y, Z controllers or else its path
// controller; the point changes only when a value came out and some
// component is not about zero.
void evaluate_point(std::int32_t time, LX_AnimController_Struct* const* xyz, LX_AnimController_Struct* path,
                    float* point) {
  // Starting from the present point keeps the components that have no controller: (0, 0, 5) with
  // only an X controller giving 2 becomes (2, 0, 5).
  float v[3] = {point[0], point[1], point[2]};
  int produced = 0;
  // A single X, Y or Z controller is enough to make the path controller ignored.
  if (xyz[0] || xyz[1] || xyz[2]) {
    for (int i = 0; i < 3; ++i) {
      float value[3] = {v[i], 0.0f, 0.0f};
      if (xyz[i] && LX_AnimEvaluateSingleValueController(v[i], xyz[i], time, value)) {
        v[i] = value[0];
        produced = 1;
      }
    }
  } else if (path) {
    produced = LX_AnimEvaluateSingleValueController(0.0f, path, time, v);
  }
  if (produced && any_beyond(v, kTiny)) std::memcpy(point, v, sizeof v);
}

}  // namespace

void lx_anim_collect_instance_channels(int level, Comm_Type* chain, LX_Instance_Channel_Slots* slots) {
  // Only level 0 clears the slots; a call with another level adds to what earlier calls collected.
  if (level == 0) std::memset(slots, 0, sizeof *slots);
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) return false;
    // This type only sets the order of the rotations; it has no slot, so the lookup below gives -1
    // for it.
    if (ch->type == Lt_EULERROTATE) slots->euler_order = ch->euler_order;
    const int slot = instance_slot(ch->type);
    if (slot >= 0) collect_slot(slots, slot, ch);
    return false;
  });
}

void lx_anim_collect_camera_channels(int level, Comm_Type* chain, LX_Camera_Channel_Slots* slots) {
  if (level == 0) std::memset(slots, 0, sizeof *slots);
  lx_anim_visit_channels(chain, [&](Comm_Type* node, int) {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node);
    if (!ch) return false;
    const int slot = camera_slot(ch->type);
    if (slot >= 0) collect_slot(slots, slot, ch);
    return false;
  });
}

int lx_anim_evaluate_rotation(std::int32_t time, LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                              LX_AnimController_Struct* z, LX_AnimController_Struct* quaternion,
                              std::int32_t euler_order, LdMatrix* out) {
  return lx_anim_evaluate_rotation_from(time, x, y, z, quaternion, euler_order, nullptr, out);
}

int lx_anim_evaluate_rotation_from(std::int32_t time, LX_AnimController_Struct* x, LX_AnimController_Struct* y,
                                   LX_AnimController_Struct* z, LX_AnimController_Struct* quaternion,
                                   std::int32_t euler_order, LX_AnimKeyframe_Node** hints, LdMatrix* out) {
  // A quaternion controller takes precedence, and X, Y and Z are then not consulted. When it
  // yields nothing or about no rotation, the result is 0 and out is not written, so callers must
  // test the result before using the matrix.
  if (quaternion) {
    LdQuaternion q;
    // hints holds four entries: 0 to 2 belong to the X, Y and Z controllers, 3 to the quaternion.
    if (lx_anim_evaluate_quaternion_from(quaternion, hints ? &hints[3] : nullptr, time, &q) &&
        (std::fabs(q.x) > kTiny || std::fabs(q.y) > kTiny || std::fabs(q.z) > kTiny)) {
      Lx_Matrix_Q2RotationMatrix(&q, out);
      return 1;
    }
    return 0;
  }
  // Axes of the twelve Euler orders (0 X, 1 Y, 2 Z); other codes take the
  // first.
  static constexpr int kOrders[12][3] = {{0, 1, 2}, {0, 1, 0}, {0, 2, 1}, {0, 2, 0}, {1, 2, 0}, {1, 2, 1},
                                         {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {2, 1, 0}, {2, 1, 2}};
  // Code 2, for example, applies X, then Z, then Y. In the orders that name an axis twice, such as
  // code 1 (X, Y, X), the same controller supplies both angles.
  const int* axes = kOrders[euler_order >= 0 && euler_order < 12 ? euler_order : 0];
  LX_AnimController_Struct* const controllers[3] = {x, y, z};
  make_identity(out);
  int result = 0;
  for (int k = 0; k < 3; ++k) {
    LX_AnimController_Struct* c = controllers[axes[k]];
    float a[3] = {0.0f, 0.0f, 0.0f};
    if (c && lx_anim_evaluate_single_from(0.0f, c, hints ? &hints[axes[k]] : nullptr, time, a) &&
        std::fabs(a[0]) > kTiny) {
      // The controller's value is used as radians, unlike the camera's roll and field of view,
      // which are in degrees.
      post_multiply(out, axis_rotation(axes[k], a[0]));
      result = 1;
    }
  }
  return result;
}

namespace {

// The instance's channels in their slots; null when none of them can move
// it.
const LX_Instance_Channel_Slots* moving_slots(Comm_Type* instance, LX_Instance_Channel_Slots* slots) {
  LX_Instance_Struct* record = LX_Instance_Of(instance);
  if (!record || !record->anim_channels) return nullptr;
  lx_anim_collect_instance_channels(0, record->anim_channels, slots);
  // Slot 4, the timing path, does not move an instance by itself, so it does not count.
  for (int i = 0; i < LX_ANIM_SLOTS; ++i)
    if (i != 4 && slots->controllers[i]) return slots;
  return nullptr;
}

// Multiplies onto m the scale, rotation and translation the channels give
// at the time, each only where it changes something; true when any did.
bool apply_keyed_parts(std::int32_t time, const LX_Instance_Channel_Slots& slots, LdMatrix* m) {
  // The order of the three steps is part of the result: scale comes before rotation and rotation
  // before translation, so the offset is neither scaled nor turned by the other keyed parts.
  LX_AnimController_Struct* const* c = slots.controllers;
  bool changed = false;

  // An axis without a controller keeps the factor 1.
  float scale[3] = {1.0f, 1.0f, 1.0f};
  int produced = 0;
  for (int i = 0; i < 3; ++i) {
    float v[3] = {1.0f, 0.0f, 0.0f};
    if (c[9 + i] && LX_AnimEvaluateSingleValueController(1.0f, c[9 + i], time, v)) {
      scale[i] = v[0];
      produced = 1;
    }
  }
  if (produced && (scale[0] != 1.0f || scale[1] != 1.0f || scale[2] != 1.0f)) {
    LdMatrix s;
    make_identity(&s);
    for (int i = 0; i < 3; ++i) s.m[i][i] = scale[i];
    post_multiply(m, s);
    changed = true;
  }

  LdMatrix r;
  // r is uninitialised until this call succeeds and may be read only inside the branch.
  if (lx_anim_evaluate_rotation(time, c[5], c[6], c[7], c[8], slots.euler_order, &r)) {
    post_multiply(m, r);
    changed = true;
  }

  float t[3] = {0.0f, 0.0f, 0.0f};
  produced = 0;
  if (c[0] || c[1] || c[2]) {
    for (int i = 0; i < 3; ++i) {
      float v[3] = {0.0f, 0.0f, 0.0f};
      if (c[i] && LX_AnimEvaluateSingleValueController(0.0f, c[i], time, v)) {
        t[i] = v[0];
        produced = 1;
      }
    }
  } else if (c[3]) {
    produced = LX_AnimEvaluateSingleValueController(0.0f, c[3], time, t);
  }
  if (produced && any_beyond(t, kTiny)) {
    LdMatrix tm;
    make_identity(&tm);
    // Translation sits in row 3, the layout for row vectors, so t = (1, 2, 3) fills the first
    // three entries of that row.
    for (int i = 0; i < 3; ++i) tm.m[3][i] = t[i];
    post_multiply(m, tm);
    changed = true;
  }
  return changed;
}

}  // namespace

void LX_Anim_EvaluateInstanceCTM(std::int32_t time, Comm_Type* instance, LdMatrix* out) {
  // The static matrix goes out first and stays there when no channel changes anything. An instance
  // with neither a matrix nor an effective channel leaves out as the caller passed it.
  if (instance->matrix) copy_ctm(instance->matrix, out);
  LX_Instance_Channel_Slots slots;
  if (!moving_slots(instance, &slots)) return;

  LdMatrix m;
  const LdAxes* axes = LX_Instance_Of(instance)->axes;
  // Without valid axes or origin, or when the inversion reports failure, the keyed parts start
  // from the identity.
  if (!(axes && (axes->axes_valid || axes->origin_valid) && Lx_Matrix_Invert(&axes->axes, &m))) make_identity(&m);
  // The animated matrix replaces the static one.
  if (apply_keyed_parts(time, slots, &m)) LX_Matrix_Convert(&m, out);
}

// Gives the keyed parts alone, without the axes or the static matrix. The result 1 means that a
// controller was found, even if its values left out at the identity.
int LX_Anim_EvaluateInstanceKeys(std::int32_t time, Comm_Type* instance, LdMatrix* out) {
  make_identity(out);
  LX_Instance_Channel_Slots slots;
  if (!moving_slots(instance, &slots)) return 0;
  apply_keyed_parts(time, slots, out);
  return 1;
}

int lx_anim_evaluate_camera_vectors(std::int32_t time, LX_AnimController_Struct* const* controllers,
                                    float* look_from, float* look_at, float* up) {
  evaluate_point(time, &controllers[0], controllers[3], look_from);
  // The pointer to slot 7 makes slots 7 to 9 the X, Y and Z of the look-at point; slot 5 is its
  // path.
  evaluate_point(time, &controllers[7], controllers[5], look_at);

  // The up vector of the view direction with zero roll.
  float d[3];
  direction(look_from, look_at, d);
  const float dx = -d[0], dy = -d[1], dz = -d[2];
  // For a vertical view both components are zero, possibly negative zero after the negation above,
  // and atan2 could then return pi and flip the up vector. The fixed yaw of 0 avoids this. A level
  // view has pitch 0 and gives up = (0, 1, 0).
  const float yaw = dx == 0.0f && dz == 0.0f ? 0.0f : std::atan2(dx, dz);
  const float pitch = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
  up[0] = std::sin(pitch) * std::sin(yaw);
  up[1] = std::cos(pitch);
  up[2] = std::sin(pitch) * std::cos(yaw);

  float roll[3] = {0.0f, 0.0f, 0.0f};
  if (controllers[10] && LX_AnimEvaluateSingleValueController(0.0f, controllers[10], time, roll) &&
      std::fabs(roll[0]) > 1e-4f) {
    float v[3] = {look_from[0] - look_at[0], look_from[1] - look_at[1], look_from[2] - look_at[2]};
    float u[3] = {up[0], up[1], up[2]};
    LX_Normalize(v);
    LX_Normalize(u);
    LdHVector c, w;
    cross_prod(u, v, &c);
    LX_Normalize(&c.x);
    // c is square to the view axis and to the old up vector; w is the up vector made square to the
    // view axis. Together they span the plane in which the roll turns.
    cross_prod(v, &c.x, &w);
    LX_Normalize(&w.x);
    const float r = roll[0] * std::numbers::pi_v<float> / 180.0f;
    // Zero roll would give w, and a roll of 90 degrees gives -c.
    for (int i = 0; i < 3; ++i) up[i] = std::cos(r) * w[i] - std::sin(r) * c[i];
  }
  return 1;
}

int lx_anim_evaluate_camera_fov(std::int32_t time, LX_AnimController_Struct* fov, float distance, float* width,
                                float* height) {
  float f[3] = {0.0f, 0.0f, 0.0f};
  if (!fov || !LX_AnimEvaluateSingleValueController(0.0f, fov, time, f) || std::fabs(f[0]) <= kTiny) return 0;
  // The angle is in degrees and the window is square: 90 degrees at distance 10 gives 2 x tan(45)
  // x 10 = 20 for both sides. On the early return above, width and height keep their values.
  const float size = 2.0f * std::tan(f[0] * std::numbers::pi_v<float> / 180.0f / 2.0f) * distance;
  *width = size;
  *height = size;
  return 1;
}

void LX_Anim_EvaluateCamera(std::int32_t time, Comm_Type* camera) {
  Camera_Type* record = LX_Camera_Of(camera);
  if (!record || !record->anim_channels) return;
  LX_Camera_Channel_Slots slots;
  lx_anim_collect_camera_channels(0, record->anim_channels, &slots);
  LX_AnimController_Struct* const* c = slots.controllers;
  bool animated = false;
  // Slots 4 and 6, the two timing paths, do not make a camera animated by themselves.
  for (int i = 0; i < LX_ANIM_SLOTS; ++i) animated = animated || (i != 4 && i != 6 && c[i]);
  if (!animated) return;
  // Each pointer to x is used as an array of three floats, so x, y and z must lie next to each
  // other in the record. The up vector is recomputed for every animated camera, even one with only
  // a field-of-view controller.
  lx_anim_evaluate_camera_vectors(time, c, &record->look_from.x, &record->look_at.x, &record->up.x);
  lx_anim_evaluate_camera_fov(time, c[11], record->window_distance, &record->window_width,
                              &record->window_height);
}

void LX_Anim_EvaluateScene() {
  const std::int32_t time = curr_scene->anim_current;
  for (Comm_Type* node = curr_scene->instances.head; node; node = node->next)
    if (node->matrix) LX_Anim_EvaluateInstanceCTM(time, node, node->matrix);
  for (Comm_Type* node = curr_scene->cameras.head; node; node = node->next) LX_Anim_EvaluateCamera(time, node);
}

int Lx_Anim_EvaluateSceneAtTime(LdInt time) {
  LX_Init_Lx_Function("Lx_Anim_EvaluateSceneAtTime()");
  if (curr_scene->anim_current != time) {
    // The time is stored before the broadcast, so a listener that reads it sees the new one; the
    // matrices and cameras follow only afterwards.
    curr_scene->anim_current = time;
    Lx_Broadcast_Notification_Message(LX_NOTIFY_CURRENT_TIME, nullptr, nullptr);
  }
  // Runs even when the time is unchanged, so edits to keys take effect at the current time.
  LX_Anim_EvaluateScene();
  return 0;
}
