// The per-instance and per-polygon moves into eye space, the perspective and orthographic projection to NDC and the
// conversion to pixels.
#include "toolkit/render/render_transforms.h"

#include <cmath>

#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

// Takes geometry from primitive or world space to eye space, on to NDC and finally to pixels.
// setup_scaling derives the projection values and the NDC matrices from a camera, combine_ctm_eye
// prepares the matrices of one instance, and ToEyeSpace and ToNdcSpace then use both for each
// polygon. The scene's world_to_eye and eye_to_world must be current before either set-up function
// runs, since the results are products of them.
LX_Projection_State Lv_Projection = {0, 1, 1, 1, 0.5f, 0.5f, 1, 1, {0, 1, 0, 1}, LX_PROJ_PERSPECTIVE, 0.1f, 100000.0f,
                                     10.0f};

void combine_ctm_eye(LdMatrix* ctm, LdMatrix* inverse_ctm) {
  LX_Scene* s = curr_scene;
  // The scene keeps these pointers, not copies, so the matrices must outlive their use. A null ctm
  // means the primitive is already in world space.
  s->point_xform = ctm;
  s->normal_xform = inverse_ctm;
  const std::int16_t mode = LX_Render_Mode();
  if (ctm) matrix_mult_2(ctm, &s->world_to_eye, &s->prim_to_eye);
  else s->prim_to_eye = s->world_to_eye;
  // In unshaded wireframe eye_to_prim is skipped and still holds what an earlier call left.
  if ((shaded_render_mode || mode != LX_RENDER_WIREFRAME)) {
    // The factors stand in the reverse order of prim_to_eye, because the inverse of a product is
    // the product of the inverses reversed.
    if (inverse_ctm) matrix_mult_2(&s->eye_to_world, inverse_ctm, &s->eye_to_prim);
    else s->eye_to_prim = s->eye_to_world;
  }
  if (mode != LX_RENDER_WIREFRAME) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    // norm_xform_tuple takes the inverse of the matrix that points go through, hence eye_to_world
    // for a direction going from world to eye.
    norm_xform_tuple(up, &Lv_Projection.world_up_in_eye.x, &s->eye_to_world);
    Lv_Projection.world_up_in_eye.w = 1.0f;
  }
}

void ToEyeSpace(LdHVector* points, LdHVector* normals, LdHVector* utangents, LdHVector* vtangents, int count,
                int normal_count, int tangent_flag) {
  LX_Scene* s = curr_scene;
  // Points and normals must switch together: data already in world space would otherwise get the
  // instance's transform a second time.
  const LdMatrix* point_matrix = Lv_Render.world_space_data ? &s->world_to_eye : &s->prim_to_eye;
  const LdMatrix* normal_matrix = Lv_Render.world_space_data ? &s->eye_to_world : &s->eye_to_prim;
  transform_tuples(points, count, point_matrix);
  for (int i = 0; normals && i < normal_count; ++i) {
    norm_xform_tuple(&normals[i].x, &normals[i].x, normal_matrix);
    // A matrix with scaling changes the length of a normal, so unit length is restored after the
    // transform.
    LX_Normalize(&normals[i].x);
  }
  if (!tangent_flag) return;
  for (int i = 0; i < count; ++i) {
    if (utangents) {
      norm_xform_tuple(&utangents[i].x, &utangents[i].x, normal_matrix);
      LX_Normalize(&utangents[i].x);
    }
    if (vtangents) {
      norm_xform_tuple(&vtangents[i].x, &vtangents[i].x, normal_matrix);
      LX_Normalize(&vtangents[i].x);
    }
  }
}

void ToNdcSpace(const LdHVector* eye_points, LdHVector* ndc_points, int count, int depth_flag) {
  const LX_Projection_State& p = Lv_Projection;
  for (int i = 0; i < count; ++i) {
    const float x = eye_points[i].x, y = eye_points[i].y, z = eye_points[i].z;
    float depth;
    if (p.projection == LX_PROJ_ORTHOGRAPHIC) {
      ndc_points[i].x = x * p.ndc_scale_x + p.ndc_centre_x;
      ndc_points[i].y = y * p.ndc_scale_y + p.ndc_centre_y;
      depth = (z - p.hither) / (p.yon - p.hither);
    } else {
      if (std::fabs(z) < 0.001f) {
        // The device is closed before the fatal report because that report may not return. If it
        // does, this point's entry in ndc_points stays unwritten.
        if (Lv_Device_Open) close_output_device();
        const Comm_Type* inst = Lv_Render.current_instance;
        Lx_Report_Error(LX_FATAL, "FATAL_PERS_BLOWUP", "ToNdcSpace()", inst && inst->name ? inst->name : "");
        continue;  // only reached under a handler that does not abort
      }
      const float k = p.distance / z;
      ndc_points[i].x = x * p.ndc_scale_x * k + p.ndc_centre_x;
      ndc_points[i].y = y * p.ndc_scale_y * k + p.ndc_centre_y;
      // Depth runs from 0 at hither to 1 at yon, but not linearly. With hither 1 and yon 100 the
      // scale is about -1.0101 and the offset 1.0101, so z = 2 already gives about 0.505.
      depth = p.persp_depth_scale / z + p.persp_depth_offset;
    }
    // Only the far end is clamped; a point between the eye and hither keeps a negative depth.
    if (depth > 1.0f) depth = 1.0f;
    if (depth_flag) ndc_points[i].z = depth;
  }
}

void setup_scaling(const Camera_Type* camera) {
  LX_Projection_State& p = Lv_Projection;
  LX_Scene* s = curr_scene;
  const float h = camera->hither, f = camera->yon, d = camera->window_distance;
  p.projection = camera->projection;
  p.hither = h, p.yon = f, p.distance = d;
  // hither and yon must differ, or 1 - ratio becomes zero in the two divisions below.
  const float ratio = h / f;
  p.persp_depth_scale = static_cast<float>(-static_cast<double>(h) / (1.0 - ratio));
  p.persp_depth_offset = static_cast<float>(1.0 / (1.0 - ratio));

  float vy0 = 0, vx0 = 0, vy1 = 1, vx1 = 1;
  if (const LX_Viewport_Struct* v = camera->viewport) {
    vy0 = v->lower_left_y, vx0 = v->lower_left_x, vy1 = v->upper_right_y, vx1 = v->upper_right_x;
  }
  // With a window 2 wide, no viewport and a fit of 1, the scale and the centre are both 0.5, so x
  // = 1 at the window distance lands on 1, the right edge.
  p.ndc_scale_x = (vx1 - vx0) / (camera->window_width * p.window_fit_x);
  p.ndc_scale_y = (vy1 - vy0) / (camera->window_height * p.window_fit_y);
  p.ndc_centre_x = (vx0 + vx1) / 2;
  p.ndc_centre_y = (vy0 + vy1) / 2;

  LdMatrix& n = s->eye_to_ndc;
  make_identity(&n);
  n.m[0][0] = p.ndc_scale_x;
  n.m[1][1] = p.ndc_scale_y;
  if (camera->projection == LX_PROJ_ORTHOGRAPHIC) {
    n.m[3][0] = p.ndc_centre_x;
    n.m[3][1] = p.ndc_centre_y;
    n.m[3][2] = 1.0f;
    n.m[2][2] = 0.0f;
    n.m[3][3] = 0.0f;
  } else {
    // The divisor is the third component, which comes out as z / d, and not w, which comes out 0.
    // Dividing x by it gives x * scale * d / z + centre, as in ToNdcSpace. The orthographic branch
    // makes the same component a constant 1.
    n.m[2][0] = p.ndc_centre_x / d;
    n.m[2][1] = p.ndc_centre_y / d;
    n.m[2][2] = 1.0f / d;
    n.m[3][3] = 0.0f;
  }
  matrix_mult_2(&s->world_to_eye, &s->eye_to_ndc, &s->world_to_ndc);

  LdMatrix& b = s->ndc_to_eye;
  make_identity(&b);
  const float scale_d = camera->projection == LX_PROJ_ORTHOGRAPHIC ? 1.0f : d;
  // For perspective this inverts the projection at eye depth 1. With scale 0.5, distance 2 and
  // centre 0.5, NDC x = 1 maps back to 0.5, which has to be multiplied by z for other depths.
  b.m[0][0] = 1.0f / (p.ndc_scale_x * scale_d);
  b.m[3][0] = -b.m[0][0] * p.ndc_centre_x;
  b.m[1][1] = 1.0f / (p.ndc_scale_y * scale_d);
  b.m[3][1] = -b.m[1][1] * p.ndc_centre_y;
}

// NDC 1 maps to the last pixel, not one past it: at width 640, x = 1 gives 639 and x = 0.5 gives
// 319. Without an output device record the size counts as 1, so coordinates from 0 to 1 give pixel
// 0.
void ToScreenSpace(float x, float y, float, float, std::int16_t* px, std::int16_t* py) {
  const float w = Lv_Rodi ? static_cast<float>(Lv_Rodi->render_width) : 1.0f;
  const float h = Lv_Rodi ? static_cast<float>(Lv_Rodi->render_height) : 1.0f;
  *px = static_cast<std::int16_t>(std::trunc((w - 1) * x));
  *py = static_cast<std::int16_t>(std::trunc((h - 1) * y));
}
