// The coordinate spaces of the renderer (primitive, world, eye, NDC,
// screen) and the transforms between them: the per-instance and
// per-polygon transforms, the projection set-up and the pixel conversion.
//
// The matrices live in the current scene: world_to_eye, eye_to_world,
// world_to_ndc, eye_to_ndc, ndc_to_eye, prim_to_eye (object to eye),
// eye_to_prim (its normal matrix), point_xform (current_ctm) and
// normal_xform (current_inverse_ctm). The projection values live here.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/matrix.h"

struct Camera_Type;

struct LX_Projection_State {
  float persp_depth_scale;   // -hither / (1 - hither/yon)
  float persp_depth_offset;  // 1 / (1 - hither/yon)
  float ndc_scale_x, ndc_scale_y;
  float ndc_centre_x, ndc_centre_y;
  float window_fit_x, window_fit_y;  // 1 unless the camera's fit mode stretches
  LdHVector world_up_in_eye;
  // The camera set up last.
  std::int16_t projection;  // 304 perspective, 307 orthographic
  float hither, yon, distance;
};
extern LX_Projection_State Lv_Projection;

inline constexpr std::int16_t LX_PROJ_PERSPECTIVE = 304;
inline constexpr std::int16_t LX_PROJ_ORTHOGRAPHIC = 307;

// The homogeneous point and normal transforms (transform_tuples,
// xform_tuple, opt_xform_tuple, norm_xform_tuple) are the runtime's:
// toolkit/runtime/matrix.h.

// object_to_eye = ctm x world_to_eye; eye_to_object = eye_to_world x inverse
// when the mode shades or is not wireframe; the world up axis in eye space
// unless wireframe. Also makes the two matrices the scene's current ones.
void combine_ctm_eye(LdMatrix* ctm, LdMatrix* inverse_ctm);
// Points and directions of one polygon to eye space, in place.
void ToEyeSpace(LdHVector* points, LdHVector* normals, LdHVector* utangents, LdHVector* vtangents,
                int count, int normal_count, int tangent_flag);
// Projects eye points to NDC (x, y, and z when depth_flag); w untouched.
void ToNdcSpace(const LdHVector* eye_points, LdHVector* ndc_points, int count, int depth_flag);
void setup_scaling(const Camera_Type* camera);
void ToScreenSpace(float x, float y, float unused1, float unused2, std::int16_t* px, std::int16_t* py);
