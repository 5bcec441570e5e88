// The eye transformation: a camera's look-from, look-at and up vectors (an
// attached camera placed through its instance) turned into the scene's
// world-to-eye matrix, with the mirror plane of the 'invert' option, the
// twist and the sub-pixel, window and lens offsets of the drtparams, and
// the placement of the lights for the frame.
#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/walk.h"

namespace {

// Directions closer than about 10 degrees make no frame.
constexpr float kParallel = 0.9848f;

// Three unit vectors at right angles: r = v x up, u = r x v, and v from look-from to look-at.
// Looking down -z with up +y gives r = +x and u = +y, so eye z grows away from the viewer.
struct Frame {
  float r[3], u[3], v[3];
};

// The eye frame of F, A, U; 0, or the number of the failed test (1 up too
// short, 2 look-at too close to look-from, 3 up along the view). Values
// that are not finite fail as degenerate.
int eye_frame(const LdHVector& f, const LdHVector& a, const LdHVector& up, Frame* out) {
  float u0[3] = {up.x, up.y, up.z};
  // One test on the sum covers all three components, because an infinity or NaN in any of them
  // carries through the addition.
  if (!std::isfinite(u0[0] + u0[1] + u0[2]) || LX_Normalize(u0) < 0.0f) return 1;
  float v[3] = {a.x - f.x, a.y - f.y, a.z - f.z};
  if (!std::isfinite(v[0] + v[1] + v[2]) || !std::isfinite(f.x + f.y + f.z) || LX_Normalize(v) < 0.0f) return 2;
  // Both vectors are unit length here, so this is the cosine of their angle, and fabs also rejects
  // an up vector pointing backwards along the view. What passes leaves a cross product at least
  // about 0.17 long, enough to normalize below.
  if (std::fabs(v[0] * u0[0] + v[1] * u0[1] + v[2] * u0[2]) > kParallel) return 3;
  LdHVector r, u;
  cross_prod(v, u0, &r);
  LX_Normalize(&r.x);
  cross_prod(&r.x, v, &u);
  LX_Normalize(&u.x);
  for (int i = 0; i < 3; ++i) {
    out->r[i] = r[i];
    out->u[i] = u[i];
    out->v[i] = v[i];
  }
  return 0;
}

// Points are row vectors, so the frame's axes stand in the columns and the translation in row 3.
// It takes look-from to the origin: from (0,0,5) looking down -z, m[3][2] is 5, and the point's
// own eye z is 5 * -1 + 5 = 0.
void basic_matrix(const Frame& fr, const LdHVector& f, LdMatrix* b) {
  make_identity(b);
  for (int i = 0; i < 3; ++i) {
    b->m[i][0] = fr.r[i];
    b->m[i][1] = fr.u[i];
    b->m[i][2] = fr.v[i];
  }
  const auto dot = [&](const float* x) { return f.x * x[0] + f.y * x[1] + f.z * x[2]; };
  b->m[3][0] = -dot(fr.r);
  b->m[3][1] = -dot(fr.u);
  b->m[3][2] = -dot(fr.v);
}

// The world matrix of an instance in the hierarchy mode, else its own.
// false when the hierarchy mode could not reach it (own matrix used).
bool placement(Comm_Type* instance, std::int16_t mode, LdMatrix* m) {
  make_identity(m);
  // An instance without a matrix counts as unmoved, which is why m starts as identity.
  if (instance->matrix) *m = *instance->matrix;
  if (mode != LX_PLACE_HIERARCHY) return true;
  LX_Walk_State* state = nullptr;
  const LX_Walk_Finisher finisher{state};
  LdMatrix found;
  const bool reached = search_tree(&state, instance, &found, nullptr) != 0;
  if (reached) *m = found;
  finish_walk_tree(&state);
  return reached;
}

// Adds the drtparams to the eye matrix w. Values 0 and 1 are offsets in pixels, 2 and 3 in window
// units, 4 and 5 the position on the lens, 6 the focal distance and 7 the f-stop. The caller has
// to check that drtparams is there.
void drt_offsets(const Camera_Type* c, LdMatrix* w) {
  const float* d = c->drtparams->values;
  float lx = 0, ly = 0, ux = 1, uy = 1;
  if (const LX_Viewport_Struct* v = c->viewport) {
    lx = v->lower_left_x;
    ly = v->lower_left_y;
    ux = v->upper_right_x;
    uy = v->upper_right_y;
  }
  // Without a known image size, 640 by 480 stands in, so the pixel offsets still have a scale.
  const float width = Lv_Rodi && Lv_Rodi->image_width > 0 ? static_cast<float>(Lv_Rodi->image_width) : 640.0f;
  const float height = Lv_Rodi && Lv_Rodi->image_height > 0 ? static_cast<float>(Lv_Rodi->image_height) : 480.0f;
  float scale_x = 1, scale_y = 1;
  LX_Compute_Window_Scale_Values(c, width / height, &scale_x, &scale_y);
  const float sx = (ux - lx) / (c->window_width * scale_x);
  const float sy = (uy - ly) / (c->window_height * scale_y);
  // Pixels become window units: half a pixel of 640, with a full viewport and a window 2 wide at
  // scale 1, gives sx = 0.5 and 0.5 / 640 / 0.5 = 0.0015625.
  const float dx = d[0] / width / sx + d[2];
  const float dy = d[1] / height / sy + d[3];
  // A parallel view needs only a shift, the same at each depth, and takes no lens offset.
  if (c->projection == 307) {
    w->m[3][0] += dx;
    w->m[3][1] += dy;
    return;
  }
  // The f-stop divides here and the focal distance below, so neither may be 0 once this point is
  // reached. A window distance of 1 at f-stop 2 gives a radius of 0.25.
  const float radius = c->window_distance / (2.0f * d[7]);
  LdMatrix q;
  make_identity(&q);
  q.m[3][0] = -d[4] * radius;
  q.m[3][1] = -d[5] * radius;
  // The shear grows with eye z and works against the shift in row 3. At z = d[6] the two lens
  // parts cancel, so points at the focal distance stay put while nearer and farther ones move; the
  // dx part comes to exactly dx at the window distance.
  q.m[2][0] = d[4] * radius / d[6] + dx / c->window_distance;
  q.m[2][1] = d[5] * radius / d[6] + dy / c->window_distance;
  matrix_mult(w, &q);
}

bool uses_lights(std::int16_t method) {
  return method == 325 || method == 413 || method == 475 || method == 487 || method == 511 || method == 808;
}

}  // namespace

// Returns 1 for a usable eye, the reverse of Make_Eye_Matrix. It tests the camera's own vectors,
// before any placement through an instance.
int check_eye(const Camera_Type* c) {
  static const char* const keys[] = {"", "ERR_EYEVECTOOSHORT_2", "ERR_EYE2CLOSE2COE_2", "ERR_EYEUP2CLOSE2SV_2"};
  Frame fr;
  const int bad = eye_frame(c->look_from, c->look_at, c->up, &fr);
  if (!bad) return 1;
  Lx_Report_Error(LX_RECOVERABLE, keys[bad], "check_eye()");
  return 0;
}

// Returns 1 on success; on 0 nothing is reported and out is left untouched.
int LX_Create_Basic_World2Eye_Matrix(LdMatrix* out, const LdHVector* from, const LdHVector* at, const LdHVector* up,
                                     float twist) {
  Frame fr;
  if (eye_frame(*from, *at, *up, &fr)) return 0;
  basic_matrix(fr, *from, out);
  if (twist != 0.0f) rot_matrix(out, LX_CODE_ZAXIS, -twist, 0);
  return 1;
}

// Gives the matrix that mirrors world points, or identity when there is no plane to use. The plane
// of a reflection map in progress goes before the camera's own.
void reflect_world(LdMatrix* out, std::int16_t mode) {
  static const char* const caller = "reflect_world()";
  make_identity(out);
  float plane_point[4], plane_normal[4];
  if (Lv_Scene_Render_Seam.reflect_map_plane(plane_point, plane_normal)) {
    // Points reflected through the mirror of the reflection map being made.
    const float* n = plane_normal;
    // The normal has to be unit length. For the plane y = 1 with normal +y, k is 2, so a point at
    // y = 3 goes to -3 + 2 = -1.
    const float k = 2.0f * (plane_point[0] * n[0] + plane_point[1] * n[1] + plane_point[2] * n[2]);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) out->m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
      out->m[3][i] = k * n[i];
    }
    return;
  }
  Comm_Type* camera_node = curr_scene->active_camera;
  const Camera_Type* c = camera_node ? LX_Camera_Of(camera_node) : nullptr;
  // The plane is that of the scene's active camera, as no camera is passed in. Its enabled flag is
  // not looked at here; Make_Eye_Matrix tests that flag before calling.
  if (!c || !c->inversion) return;
  const LX_Invert_Struct* inv = c->inversion;
  LdHVector o = inv->origin, x = inv->x_point, y = inv->y_point;
  o.w = x.w = y.w = 1.0f;
  // With a node, the three points are in its coordinates and must be moved to world space before
  // the plane is built. An instance that cannot be reached is reported, but its own matrix is
  // still used.
  if ((inv->node_kind == 280 || inv->node_kind == 281) && inv->node) {
    LdMatrix m;
    if (inv->node_kind == 281) {
      if (!placement(inv->node, mode, &m))
        Lx_Report_Error(LX_RECOVERABLE, "ERR_INVERT_ACCESS", caller, inv->node->name, camera_node->name);
    } else {
      make_identity(&m);
      if (inv->node->matrix) m = *inv->node->matrix;
    }
    xform_tuple(&o, &o, &m);
    xform_tuple(&x, &x, &m);
    xform_tuple(&y, &y, &m);
  }
  float a[3], b[3];
  const float la = direction(&x.x, &o.x, a), lb = direction(&y.x, &o.x, b);
  // Written as !(x >= 0) so that NaN fails too. The result stays identity, meaning no mirroring.
  if (!(la >= 0.0f) || !(lb >= 0.0f) || !std::isfinite(la + lb)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INVERT_CAM_ORIGIN", caller);
    return;
  }
  LdHVector n;
  cross_prod(a, b, &n);
  const float s = std::sqrt(n.y * n.y + n.z * n.z);
  float cc = 1.0f, e = 0.0f;
  // With the normal along x, s is about 0 and the divisions would fail; cc = 1 and e = 0 then give
  // a valid frame.
  if (!(std::fabs(s) < 0.00001f) && n.x != 1.0f) {
    cc = n.y / s;
    e = n.z / s;
  }
  const float k = cc * o.y + e * o.z;
  // t moves the plane's origin to 0 and turns the normal onto +y, so mirroring becomes a change of
  // sign in y, and the inverse leads back to world space. For the plane z = 0, t takes (x, y, z)
  // to (x, z, -y), and the whole chain returns (x, y, -z).
  LdMatrix t;
  make_identity(&t);
  t.m[0][0] = s;
  t.m[0][1] = n.x;
  t.m[1][0] = -n.x * cc;
  t.m[1][1] = cc * s;
  t.m[1][2] = -e;
  t.m[2][0] = -n.x * e;
  t.m[2][1] = e * s;
  t.m[2][2] = cc;
  t.m[3][0] = -s * o.x + n.x * k;
  t.m[3][1] = -n.x * o.x - s * k;
  t.m[3][2] = e * o.y - cc * o.z;
  LdMatrix t_inverse;
  InvertMatrix(&t, &t_inverse);
  LdMatrix mirror;
  make_identity(&mirror);
  mirror.m[1][1] = -1.0f;
  matrix_mult_2(&t, &mirror, out);
  matrix_mult(out, &t_inverse);
}

// Works from the world_ vectors, which setup_eye must have filled first. Returns 1 for a
// degenerate eye, with the scene's matrices left as they were.
int Make_Eye_Matrix(Camera_Type* c, std::int16_t mode, std::int16_t inverse, std::int16_t light,
                    std::int16_t environment) {
  static const char* const keys[] = {"", "ERR_EYEVECTOOSHORT", "ERR_EYE2CLOSE2COE", "ERR_EYEUP2CLOSE2SV"};
  Frame fr;
  const int bad = eye_frame(c->world_look_from, c->world_look_at, c->world_up, &fr);
  if (bad) {
    Lx_Report_Error(LX_RECOVERABLE, keys[bad], "Make_Eye_Matrix()");
    return 1;
  }
  LdMatrix w;
  basic_matrix(fr, c->world_look_from, &w);
  float plane[2][4];
  // The two plane arrays only satisfy the call; reflect_world asks for the plane again itself.
  if ((c->inversion && c->inversion->enabled) || Lv_Scene_Render_Seam.reflect_map_plane(plane[0], plane[1])) {
    LdMatrix mirror;
    reflect_world(&mirror, mode);
    // The mirror acts on world points, so it comes ahead of the eye matrix. The copy keeps an
    // operand from being overwritten by the result.
    LdMatrix b = w;
    matrix_mult_2(&mirror, &b, &w);
  }
  if (c->twist != 0.0f) rot_matrix(&w, LX_CODE_ZAXIS, -c->twist, 0);
  if (curr_scene->render_level != 487 && c->drtparams) {
    const float* d = c->drtparams->values;
    bool any = false;
    // Only the six offsets are tested: a focal distance and f-stop with all offsets 0 would leave
    // the matrix unchanged.
    for (int i = 0; i < 6; ++i) any = any || d[i] != 0.0f;
    if (any) drt_offsets(c, &w);
  }
  // Stored before the lights and environment maps are handled, since those calls are given no
  // matrix. Without the inverse flag, eye_to_world keeps its earlier value.
  curr_scene->world_to_eye = w;
  if (inverse) InvertMatrix(&curr_scene->world_to_eye, &curr_scene->eye_to_world);
  if (light && uses_lights(curr_scene->render_level)) xform_lights_to_eye_space(mode);
  const std::int16_t method = curr_scene->render_level;
  if (environment && (method == 325 || method == 413 || method == 511 || method == 808))
    Lv_Scene_Surfaces_Seam.setup_env_map_matrices();
  return 0;
}

// On false the vectors are still filled, using the instance's own matrix, so the caller can report
// and go on.
bool LX_Camera_World_Vectors(const Camera_Type* c, std::int16_t mode, LdHVector* from, LdHVector* at,
                             LdHVector* up) {
  *from = c->look_from, *at = c->look_at, *up = c->up;
  from->w = at->w = 1.0f;
  if (!(c->attached && c->attached_instance)) return true;
  LdMatrix m;
  const bool reached = placement(c->attached_instance, mode, &m);
  xform_tuple(from, from, &m);
  xform_tuple(at, at, &m);
  LdMatrix m_inverse;
  // The two points take the matrix itself, with w = 1 so that its translation counts; the up
  // direction goes through the normal transform, which is given the inverse.
  InvertMatrix(&m, &m_inverse);
  norm_xform_tuple(&up->x, &up->x, &m_inverse);
  return reached;
}

int setup_eye(Camera_Type* c, std::int16_t mode, std::int16_t inverse, std::int16_t light, std::int16_t environment) {
  if (!c) return 1;
  LdHVector from, at, up;
  // An instance that cannot be reached is only reported; the eye is still set up from the fallback
  // placement.
  if (!LX_Camera_World_Vectors(c, mode, &from, &at, &up))
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INST_CAM_UNACCESS", "setup_eye()", c->attached_instance->name);
  c->world_look_from = from;
  c->world_look_at = at;
  c->world_up = up;
  return Make_Eye_Matrix(c, mode, inverse, light, environment);
}
