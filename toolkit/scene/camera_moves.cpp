// Camera moves in the camera's own frame: translation along its axes,
// turning about the eye or orbiting a pivot, dolly, orbit, pan, roll and a
// general rotation about the look-at point (Lx_Manipulate_Camera), with
// animation keys recorded for what moved when auto-record is on.
#include <cmath>
#include <cstdarg>

#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Smallest change on a single axis that counts as movement. It keeps rounding noise from producing
// animation keys.
constexpr float kMoved = 0.00001f;

// The camera-space basis of F, A, U: rows r, u, w of K, w pointing from
// the look-at point back to the eye; L the eye-to-look-at distance.
struct Basis {
  float r[3], u[3], w[3];
  float length;
  LdMatrix k;
};

// Crosses the up vector with w to get r, then w with r to get u. For the default camera at (10,
// 10, 10) looking at the origin, length is 17.32, w is (0.577, 0.577, 0.577), r is (0.707, 0,
// -0.707) and u is (-0.408, 0.816, -0.408).
Basis basis_of(const Camera_Type* c) {
  Basis b{};
  float w[3] = {c->look_from.x - c->look_at.x, c->look_from.y - c->look_at.y, c->look_from.z - c->look_at.z};
  // Taken before w is normalised, because aim() needs the true distance to put the look-at point
  // back.
  b.length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  LX_Normalize(w);
  float u0[3] = {c->up.x, c->up.y, c->up.z};
  LX_Normalize(u0);
  LdHVector r, u;
  cross_prod(u0, w, &r);
  LX_Normalize(&r.x);
  // The up vector need not be perpendicular to the view. This second product squares it off, and
  // aim() later stores the squared-off vector in the camera.
  cross_prod(w, &r.x, &u);
  LX_Normalize(&u.x);
  make_identity(&b.k);
  for (int i = 0; i < 3; ++i) {
    b.r[i] = b.k.m[0][i] = r[i];
    b.u[i] = b.k.m[1][i] = u[i];
    b.w[i] = b.k.m[2][i] = w[i];
  }
  return b;
}

// Turns a camera-space offset into a world-space one and adds it; the w component of the point
// stays as it is.
void add_offset(LdHVector* p, const Basis& b, float x, float y, float z) {
  for (int i = 0; i < 3; ++i) (*p)[i] += x * b.r[i] + y * b.u[i] + z * b.w[i];
}

// Compares axis by axis, not by distance, so one axis reaching the threshold is enough.
bool moved(const LdHVector& a, const LdHVector& b) {
  return std::fabs(a.x - b.x) >= kMoved || std::fabs(a.y - b.y) >= kMoved || std::fabs(a.z - b.z) >= kMoved;
}

const char* camera_name(const Camera_Type* c) { return c->node && c->node->name ? c->node->name : ""; }

// Keys of the channels that moved, with the notifications of the keys
// delivered once at the end.
void record_move_keys(const Camera_Type* c, bool position, bool look_at, bool roll) {
  // Leaves before the defer mode is opened, so its begin and end calls stay paired.
  if (!curr_scene->anim_auto_record || !(position || look_at || roll)) return;
  Lx_Begin_Notification_Defer_Mode();
  if (position) Lv_Scene_Animation_Seam.set_camera_key(camera_name(c), Lt_TRANSLATE);
  if (look_at) Lv_Scene_Animation_Seam.set_camera_key(camera_name(c), Lt_LOOKAT);
  if (roll) Lv_Scene_Animation_Seam.set_camera_key(camera_name(c), Lt_ROLL);
  Lx_EndAndFlush_Notification_Defer_Mode();
}

// T = K with row 3 set to (from - centre, 1), then T x K transposed: the
// eye's offset from the centre in camera space.
LdMatrix offset_frame(const Basis& b, const LdHVector& from, const LdHVector& centre) {
  LdMatrix t = b.k;
  t.m[3][0] = from.x - centre.x;
  t.m[3][1] = from.y - centre.y;
  t.m[3][2] = from.z - centre.z;
  t.m[3][3] = 1.0f;
  LdMatrix kt;
  // The rows of K are orthonormal, so its transpose is its inverse. The product leaves an identity
  // rotation and, in row 3, the offset measured along r, u and w; with the look-at point as centre
  // that is (0, 0, L).
  TransposeMatrix(&b.k, &kt);
  kt.m[0][3] = kt.m[1][3] = kt.m[2][3] = 0.0f;
  kt.m[3][0] = kt.m[3][1] = kt.m[3][2] = 0.0f;
  kt.m[3][3] = 1.0f;
  matrix_mult(&t, &kt);
  return t;
}

// A = F - L x (T row 2); U = T row 1.
void aim(Camera_Type* c, const LdMatrix& t, float length) {
  // Look-from must already hold its final value, since the look-at point is measured from it. With
  // the eye at (0, 0, 10), length 10 and row 2 equal to (0, 0, 1), the look-at point becomes the
  // origin.
  for (int i = 0; i < 3; ++i) {
    c->look_at[i] = c->look_from[i] - length * t.m[2][i];
    c->up[i] = t.m[1][i];
  }
  c->look_at.w = 1.0f;
  c->up.w = 1.0f;
}

}  // namespace

// Shifts both points by the same offset, so view direction and distance hold. Moving in is
// negative z because w points from the target back to the eye.
void eyetrans(Camera_Type* c, float d, std::int16_t mode, std::int16_t dir) {
  float x = 0, y = 0, z = 0;
  switch (dir) {
    case LX_DIR_LEFT: x = -d; break;
    case LX_DIR_RIGHT: x = d; break;
    case LX_DIR_UP: y = d; break;
    case LX_DIR_DOWN: y = -d; break;
    case LX_DIR_IN: z = -d; break;
    case LX_DIR_OUT: z = d; break;
    default: LX_Default_Reached("eyetrans()"); return;
  }
  const Basis b = basis_of(c);
  // The trial copy shares its sub-records with c, so only its vectors may be changed and nothing
  // in it may be freed. If check_eye refuses the result, c keeps its old position.
  Camera_Type moved_camera = *c;
  add_offset(&moved_camera.look_from, b, x, y, z);
  add_offset(&moved_camera.look_at, b, x, y, z);
  if (!check_eye(&moved_camera)) return;
  c->look_from = moved_camera.look_from;
  c->look_at = moved_camera.look_at;
  setup_eye(c, mode, 1, 1, 1);
}

// Without a pivot the eye stays and the look-at point swings around it. With one, eye and look-at
// point turn together about (px, py, pz), which need not be the look-at point. The distance
// between them is kept in both cases.
void eyerot(Camera_Type* c, float angle, std::int16_t mode, std::int16_t dir, float px, float py, float pz,
            std::int16_t pivot) {
  std::int16_t axis = 0;
  float sign = 1.0f;
  switch (dir) {
    // Turning the view left and carrying the eye left around a pivot need opposite rotations, so
    // the four side directions change sign with pivot. The two roll directions do not.
    case LX_DIR_LEFT: axis = LX_CODE_YAXIS; sign = pivot ? -1.0f : 1.0f; break;
    case LX_DIR_RIGHT: axis = LX_CODE_YAXIS; sign = pivot ? 1.0f : -1.0f; break;
    case LX_DIR_UP: axis = LX_CODE_XAXIS; sign = pivot ? -1.0f : 1.0f; break;
    case LX_DIR_DOWN: axis = LX_CODE_XAXIS; sign = pivot ? 1.0f : -1.0f; break;
    case LX_DIR_CCW: axis = LX_CODE_ZAXIS; sign = 1.0f; break;
    case LX_DIR_CW: axis = LX_CODE_ZAXIS; sign = -1.0f; break;
    default: LX_Default_Reached("eyerot()"); return;
  }
  const Basis b = basis_of(c);
  LdMatrix rotation;
  make_identity(&rotation);
  rot_matrix(&rotation, axis, sign * angle, 0);
  LdMatrix t;
  if (!pivot) {
    matrix_mult_2(&rotation, &b.k, &t);
  } else {
    const LdHVector centre{px, py, pz, 1.0f};
    t = offset_frame(b, c->look_from, centre);
    // The order matters: the offset is in camera space here, is rotated there, and the product
    // with K then takes it back to world space. Row 3 is still relative to the pivot, which is why
    // the pivot is added afterwards.
    matrix_mult(&t, &rotation);
    matrix_mult(&t, &b.k);
    c->look_from = {t.m[3][0] + px, t.m[3][1] + py, t.m[3][2] + pz, 1.0f};
  }
  aim(c, t, b.length);
  setup_eye(c, mode, 1, 1, 1);
}

// Returns 0 even when a move is refused. Positive dz points away from the look-at point, so it
// lengthens the distance when the eye moves and shortens it when the look-at point moves.
int LX_Dolly_Camera(Camera_Type* c, LdToken which, float dx, float dy, float dz) {
  const Basis b = basis_of(c);
  const bool coincide = !moved(c->look_from, c->look_at);
  // Keeps the eye from reaching or passing its target: at length 10, a dz of -9.995 would leave
  // 0.005 and is refused. Moving both points keeps the distance, so Lt_BOTH has no such test.
  if (which == Lt_LOOKFROM && (coincide || b.length + dz < 0.01f)) return 0;
  if (which == Lt_LOOKAT && (coincide || b.length - dz < 0.01f)) return 0;
  float t[3];
  for (int i = 0; i < 3; ++i) t[i] = dx * b.r[i] + dy * b.u[i] + dz * b.w[i];
  // Decides only whether keys are recorded; a smaller offset is still added to the points.
  const bool any = std::fabs(t[0]) > kMoved || std::fabs(t[1]) > kMoved || std::fabs(t[2]) > kMoved;
  const bool from = which == Lt_LOOKFROM || which == Lt_BOTH;
  const bool at = which == Lt_LOOKAT || which == Lt_BOTH;
  for (int i = 0; i < 3; ++i) {
    if (from) c->look_from[i] += t[i];
    if (at) c->look_at[i] += t[i];
  }
  record_move_keys(c, from && any, at && any, false);
  return 0;
}

// Pan turns the axes with the eye fixed. The other operations rotate the eye's offset from the
// look-at point and rebuild the position from it. Lt_MATRIX with a null matrix applies no turn.
int lx_manipulate_camera(Camera_Type* c, LdToken op, float a1, float a2, const LdMatrix* matrix) {
  const LdHVector old_from = c->look_from, old_at = c->look_at, old_up = c->up;
  const Basis b = basis_of(c);
  LdMatrix t;
  if (op == Lt_PAN) {
    make_identity(&t);
    if (a1 != 0.0f) rot_matrix(&t, LX_CODE_YAXIS, a1, 0);
    if (a2 != 0.0f) rot_matrix(&t, LX_CODE_XAXIS, a2, 0);
    matrix_mult(&t, &b.k);
  } else {
    t = offset_frame(b, c->look_from, c->look_at);
    if (op == Lt_ORBIT) {
      // Y is applied before X, and rotations do not commute, so swapping the two calls changes the
      // result when both angles are nonzero.
      if (a1 != 0.0f) rot_matrix(&t, LX_CODE_YAXIS, a1, 0);
      if (a2 != 0.0f) rot_matrix(&t, LX_CODE_XAXIS, a2, 0);
    } else if (op == Lt_ROLL) {
      // The offset lies along the camera's z axis, so this turn leaves the eye in place and
      // changes only the up vector.
      if (a1 != 0.0f) rot_matrix(&t, LX_CODE_ZAXIS, a1, 0);
    } else if (op == Lt_MATRIX && matrix) {
      LdMatrix transposed;
      TransposeMatrix(matrix, &transposed);
      matrix_mult(&t, &transposed);
    }
    matrix_mult(&t, &b.k);
    c->look_from = {t.m[3][0] + old_at.x, t.m[3][1] + old_at.y, t.m[3][2] + old_at.z, 1.0f};
  }
  aim(c, t, b.length);
  // Look-at is recomputed even in an orbit, so the tolerance matters here. An up vector that was
  // not perpendicular to the view counts as changed once aim() has squared it off.
  record_move_keys(c, moved(c->look_from, old_from), moved(c->look_at, old_at), moved(c->up, old_up));
  return 0;
}

namespace {

constexpr const char* kManipulate = "Lx_Manipulate_Camera()";

class Camera_Manipulation : public LX_Option_Loop {
 public:
  Camera_Manipulation(Camera_Type* camera, LX_Arg_List& list) : LX_Option_Loop(kManipulate, list), camera_(camera) {}

 private:
  Camera_Type* camera_;

  // Each keyword must take exactly its own arguments from the list, in order; one too few or too
  // many would make the next keyword be read from the wrong place.
  int option(LdToken item) override {
    if (item == Lt_DOLLY) {
      LdToken which = nullptr;
      if (LX_Parse_Token_List(kManipulate, list_.next(), item, &which, {Lt_LOOKFROM, Lt_LOOKAT, Lt_BOTH}))
        return kFailed;
      LdVector offset{};
      if (LX_Parse_Vector(kManipulate, list_.next(), &offset, item)) return kFailed;
      LX_Dolly_Camera(camera_, which, offset.x, offset.y, offset.z);
      return after(item);
    }
    if (item == Lt_ORBIT || item == Lt_PAN) {
      float a1 = 0, a2 = 0;
      // The || runs left to right, so the first angle is read before the second, and a failed
      // first one leaves the second unread.
      if (LX_Parse_Float(kManipulate, list_.next(), &a1, item) || LX_Parse_Float(kManipulate, list_.next(), &a2, item))
        return kFailed;
      lx_manipulate_camera(camera_, item, a1, a2, nullptr);
      return after(item);
    }
    if (item == Lt_ROLL) {
      float a1 = 0;
      if (LX_Parse_Float(kManipulate, list_.next(), &a1, item)) return kFailed;
      lx_manipulate_camera(camera_, item, a1, 0.0f, nullptr);
      return after(item);
    }
    if (item == Lt_MATRIX) {
      const void* value = list_.next();
      if (!LX_Is_Real_Pointer(value)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", kManipulate, LX_Token_Text(item));
        return kFailed;
      }
      LdMatrix m;
      // The converted matrix is a local, which is enough because lx_manipulate_camera uses it only
      // during the call.
      LX_Matrix_Convert(static_cast<const LdMatrix*>(value), &m);
      lx_manipulate_camera(camera_, item, 0.0f, 0.0f, &m);
      return after(item);
    }
    return LX_ShowError_And_SkiptoNext(kManipulate, item, list_) ? kFailed : kMore;
  }
};

}  // namespace

// A bad name or unknown camera returns 1 before va_start. After that there is a single way out, so
// va_end is reached once run() has finished with the list.
int Lx_Manipulate_Camera(const char* name, ...) {
  LX_Init_Lx_Function(kManipulate);
  if (!LX_Check_Name(kManipulate, name, 0)) return 1;
  Comm_Type* node = find_camera(name);
  if (!node) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Camera_Manipulation(LX_Camera_Of(node), list).run();
  va_end(ap);
  return status;
}
