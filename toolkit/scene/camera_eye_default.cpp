// The camera's eye set-up and window scales are not written yet. Until
// they are: the eye frame comes from the camera's look-from, look-at and up
// vectors (an attached camera placed through its instance) with its twist,
// without inversion plane, sub-pixel or lens offsets; the window scale
// factors are 1; the area render's camera record is a cleared block. The
// eye transformation code replaces this file.
#include <cmath>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

namespace {

LdVector v3(const LdHVector& a) { return {a.x, a.y, a.z}; }
LdVector sub(const LdVector& a, const LdVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const LdVector& a, const LdVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LdVector cross(const LdVector& a, const LdVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// Returns 1 for no camera or a degenerate eye, else 0. The last two arguments are ignored. The
// camera's world_ vectors are stored before the tests, so they change even when the call fails,
// while the scene's matrices do not.
int setup_eye(Camera_Type* camera, std::int16_t mode, std::int16_t inverse, std::int16_t, std::int16_t) {
  if (!camera) return 1;
  LdHVector from = camera->look_from, at = camera->look_at, up = camera->up;
  from.w = at.w = 1.0f;
  // With w = 0 the translation of the instance leaves the up direction alone.
  up.w = 0.0f;
  if (camera->attached && camera->attached_instance) {
    Comm_Type* instance = camera->attached_instance;
    LdMatrix place;
    make_identity(&place);
    if (instance->matrix) place = *instance->matrix;
    // In this mode the matrix found by the tree search takes the place of the instance's own; if
    // the search fails, that is reported and the own matrix stays in use.
    if (mode == 396) {
      LX_Walk_State* state = nullptr;
      LdMatrix found;
      if (search_tree(&state, instance, &found, nullptr)) {
        place = found;
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_INST_CAM_UNACCESS", "setup_eye()",
                        camera->node && camera->node->name ? camera->node->name : "",
                        instance->name ? instance->name : "");
      }
      finish_walk_tree(&state);
    }
    xform_tuple(&from, &from, &place);
    xform_tuple(&at, &at, &place);
    xform_tuple(&up, &up, &place);
  }
  camera->world_look_from = from;
  camera->world_look_at = at;
  camera->world_up = up;

  LdVector f = sub(v3(at), v3(from));
  // Squared length, so the limit is a distance of 1e-6 between the two points.
  if (dot(f, f) < 1e-12f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EYEVECTOOSHORT", "setup_eye()");
    return 1;
  }
  LX_Normalize(&f.x);
  LdVector x = cross(f, v3(up));
  // As f is unit length, this is small both when up runs along the view and when up itself is
  // nearly zero.
  if (dot(x, x) < 1e-12f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EYEUP2CLOSE2SV", "setup_eye()");
    return 1;
  }
  LX_Normalize(&x.x);
  // Unit length already, being the product of two unit vectors at right angles.
  LdVector y = cross(x, f);
  if (camera->twist != 0.0f) {
    // The twist is in degrees. At 90, c is 0 and s is 1, so the new x is the old y and the new y
    // is the old -x.
    const double a = camera->twist * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const LdVector xr{c * x.x + s * y.x, c * x.y + s * y.y, c * x.z + s * y.z};
    const LdVector yr{c * y.x - s * x.x, c * y.y - s * x.y, c * y.z - s * x.z};
    x = xr, y = yr;
  }
  const LdVector o = v3(from);
  LdMatrix& e = curr_scene->world_to_eye;
  make_identity(&e);
  for (int i = 0; i < 3; ++i) {
    e.m[i][0] = x[i];
    e.m[i][1] = y[i];
    e.m[i][2] = f[i];
  }
  // These make look-from the origin of eye space.
  e.m[3][0] = -dot(o, x);
  e.m[3][1] = -dot(o, y);
  e.m[3][2] = -dot(o, f);
  // The axes are orthonormal, so the inverse needs no general inversion: the axes become rows and
  // look-from the translation.
  if (inverse) {
    LdMatrix& w = curr_scene->eye_to_world;
    make_identity(&w);
    for (int i = 0; i < 3; ++i) {
      w.m[0][i] = x[i];
      w.m[1][i] = y[i];
      w.m[2][i] = f[i];
      w.m[3][i] = o[i];
    }
  }
  return 0;
}

// Does nothing for a null camera or one that already has the block, so callers may call it again
// without losing values.
void LX_Alloc_DRT_Struct(Camera_Type* camera) {
  if (camera && !camera->drtparams)
    camera->drtparams = static_cast<LX_DRT_Struct*>(LX_Alloc_Mem("LX_Alloc_DRT_Struct()", 1, 0, sizeof(LX_DRT_Struct)));
}

void LX_Compute_Window_Scale_Values(const Camera_Type*, float, float* sx, float* sy) {
  *sx = 1.0f;
  *sy = 1.0f;
}
