// The shader's environment lookups: reflection vectors at a sample's
// footprint corners looked up in a chrome gradient, a spherical or a
// cubical environment map, and planar reflection maps read at the pixel.
#include <algorithm>
#include <cmath>

#include "toolkit/render/display.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/shade_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_sampling.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

// Turns a shading sample into an environment colour. For chrome, spherical and cubical maps the
// view ray is mirrored about the surface normal, and the mirrored direction chooses a gradient
// height, a map position or a cube direction. Planar reflection maps skip the mirroring and are
// addressed by screen pixel. Images are loaded on first use, then filtered by footprint size. The
// two samplers that read a single image return 1 with a colour, 0 when there is none at that place
// and -1 when the map cannot be read, so out is meaningful only after a 1.
void normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// A direction through the 3x3 part of a row-vector matrix.
void direction_through(const float* in, float* out, const LdMatrix& m) {
  // The input is copied first because callers may pass one array as both in and out, as the
  // spherical lookup does. The translation row is left out, so only direction changes.
  const float x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 3; ++i) out[i] = x * m.m[0][i] + y * m.m[1][i] + z * m.m[2][i];
}

// A scene override replaces the image's own filter unless it holds 489, which leaves the image's
// choice in force.
std::int16_t filter_of(const LdTextureImageInfo* info) {
  const LX_Scene* s = curr_scene;
  return s && s->texture_filter_override != 489 ? s->texture_filter_override : info->filter;
}

// Loads the image on demand. A node already marked with an error is not tried again, so a bad file
// costs one attempt rather than one per sample.
bool image_usable(LdTextureImageInfo* info) {
  LX_Image_Node* node = info->image;
  if (!node) return false;
  if (!node->loaded && !node->error) Load_Texture_Image(info, 0);
  return node->loaded && info->usable;
}

// Images with fewer than three channels carry their value in the first one; copying it gives an
// even grey.
void grey_if_needed(const LX_Image_Node* node, float* out) {
  if (node->channels < 3) out[1] = out[2] = out[0];
}

}  // namespace

// Tells whether any lookup applies, without loading an image. A true result can therefore still be
// followed by a lookup that returns -1.
bool LX_Surface_Has_Environment(const Surface_Type* surf) {
  return surf && !(surf->flags & LX_SURF_SHADOW_CATCHER) &&
         ((surf->cubical_map && surf->cubical_map->in_use) || (surf->spherical_map && surf->spherical_map->in_use) ||
          (surf->reflection_map && surf->reflection_map->in_use) || (surf->chrome && surf->chrome->enabled));
}

// Without a ray the viewer is taken to sit at the origin, so the point itself is the incoming
// direction. The perturbation is added before the normal is normalised, because the mirror formula
// I - 2(N.I)N holds only for a unit N.
void lx_reflect_corner(const LX_Ray* ray, const float* point, const float* normal, float* out,
                       const float* perturbation) {
  float I[3];
  for (int i = 0; i < 3; ++i) I[i] = point[i] - (ray ? ray->origin[i] : 0.0f);
  normalise(I);
  float N[3];
  for (int i = 0; i < 3; ++i) N[i] = normal[i] + (perturbation ? perturbation[i] : 0.0f);
  normalise(N);
  const float d = N[0] * I[0] + N[1] * I[1] + N[2] * I[2];
  for (int i = 0; i < 3; ++i) out[i] = I[i] - 2.0f * d * N[i];
}

// Uses one mirrored direction for the whole footprint, from the average of the four corner points
// and normals, since a smooth gradient needs no filtering. Unlike the image lookups it also writes
// out[3].
int lx_sample_chrome(Surface_Type* surface, LX_Txtr_Sample_Info* sample, float* out, const float* perturbation,
                     const LX_Ray* ray) {
  const LX_Chrome_Params* chrome = surface->chrome;
  float P[3] = {0, 0, 0}, M[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) {
      P[i] += sample->corner_points[k][i] * 0.25f;
      M[i] += sample->corner_normals[k][i] * 0.25f;
    }
  float R[4] = {0, 0, 0, 0};
  lx_reflect_corner(ray, P, M, R, perturbation);
  norm_xform_tuple(R, R, &curr_scene->world_to_eye);
  if (chrome->rotation) norm_xform_tuple(R, R, chrome->rotation);
  // The matrices may scale the vector; unit length keeps h within 0 to 1.
  normalise(R);
  const float h = (R[1] + 1.0f) * 0.5f;
  LX_RGBA c;
  // Each half of the height range is stretched to a full blend factor. R[1] = -0.5 gives h = 0.25
  // and factor 0.5 between ground and horizon; R[1] = 0.5 gives h = 0.75 and factor 0.5 between
  // sky and zenith.
  if (h < 0.5f) LX_Blend_Color(&chrome->ground, &chrome->horizon, 2.0f * h, &c);
  else LX_Blend_Color(&chrome->sky, &chrome->zenith, 2.0f * (h - 0.5f), &c);
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 1.0f;
  return 1;
}

// Makes the four u values continuous when the footprint straddles the seam where u jumps from 1 to
// 0. For example {0.9, 0.95, 0.05, 0.1} becomes {0.9, 0.95, 1.05, 1.1}, so its width is 0.2 and
// not 0.9.
void lx_unwrap_spherical_u(float* u) {
  const auto crosses = [&](int a, int b) { return (u[a] < 0.5f) != (u[b] < 0.5f); };
  int mark = -1;
  for (int k = 1; k <= 3 && mark < 0; ++k) {
    if (crosses(k - 1, k)) mark = k - 1;
    if (k == 3 && crosses(3, 0)) mark = 3;
  }
  if (mark < 0) return;
  float carry = 0.0f;
  // The walk starts at a corner whose successor lies in the other half, so carry is settled from
  // the first step. Falling across the seam sets carry to 1 for the corners that follow; rising
  // back across it lifts the last low corner and clears carry. Crossings at 0.5 are not seam
  // crossings and leave it unchanged.
  for (int step = 0; step < 4; ++step) {
    const int i = (mark + step) % 4, n = (i + 1) % 4;
    const float ui = u[i], un = u[n];
    if (ui < 0.5f && un >= 0.5f && 1.0f - std::min(un, 1.0f) + ui < 0.5f) {
      u[i] = ui + 1.0f;
      carry = 0.0f;
    } else if (ui >= 0.5f && un < 0.5f && 1.0f - std::min(ui, 1.0f) + un < 0.5f) {
      carry = 1.0f;
    } else {
      u[i] = ui + carry;
    }
  }
}

int lx_sample_spherical_env_map(Surface_Type* surface, LX_Txtr_Sample_Info* sample, float* out,
                                const float* perturbation, const LX_Ray* ray) {
  const LX_SphEnvMap_Params* sp = surface->spherical_map;
  if (!sp || !sp->texture) return -1;
  float u[4], v[4];
  for (int k = 0; k < 4; ++k) {
    float R[3];
    lx_reflect_corner(ray, sample->corner_points[k], sample->corner_normals[k], R, perturbation);
    if (sp->view) direction_through(R, R, *sp->view);
    // The factor is 1/(2 pi), so the angle becomes -0.5 to 0.5 and negatives move up by one turn.
    // R = (0, 0, -1) gives -0.25, then u = 0.75, with v = 0.5.
    u[k] = std::atan2(R[2], R[0]) * 0.1591549f;
    if (u[k] < 0.0f) u[k] += 1.0f;
    v[k] = (R[1] + 1.0f) * 0.5f;
  }
  lx_unwrap_spherical_u(u);
  float uv[4][2];
  float* corners[4];
  for (int k = 0; k < 4; ++k) {
    float a = u[k], b = v[k];
    // Offset and scale must follow the unwrapping, which relies on u having a period of exactly 1.
    if (sp->u_offset != 0.0f || sp->u_scale != 1.0f) a = (a - sp->u_offset) * sp->u_scale;
    if (sp->v_offset != 0.0f || sp->v_scale != 1.0f) b = (b - sp->v_offset) * sp->v_scale;
    uv[k][0] = a, uv[k][1] = b;
    corners[k] = uv[k];
  }
  return Sample_Environment_Map(sp->texture, corners, out);
}

int lx_sample_cubical_env_map(LdTextureImageInfo* faces, LX_Txtr_Sample_Info* sample, float* out,
                              const float* perturbation, const LX_Ray* ray) {
  // The last two corners change places in the list of directions handed to the cube sampler.
  static constexpr int kOrder[4] = {0, 1, 3, 2};
  float directions[4][3];
  for (int k = 0; k < 4; ++k) {
    const int c = kOrder[k];
    float R[3];
    lx_reflect_corner(ray, sample->corner_points[c], sample->corner_normals[c], R, perturbation);
    direction_through(R, directions[k], curr_scene->eye_to_world);
  }
  return Sample_Cubical_Environment_Map(faces, 4, directions, out);
}

int Sample_Environment_Map(LdTexture* texture, float* const corners[4], float* out) {
  LdTextureImageInfo* info = &texture->image_info;
  LX_Image_Node* node = info->image;
  if (!node) return -1;
  bool stamp = false;
  // A complete postage stamp stands in for the full image and avoids loading it. Without one the
  // warning is given and the full image is loaded after all.
  if (curr_scene->use_postage_stamps && !node->error) {
    if (node->postage_stamp && node->postage_stamp->complete) {
      stamp = true;
    } else if (!node->loaded) {
      Lx_Report_Error(LX_WARNING, "ERR_NO_STAMP", "Sample_Environment_Map()", node->file_name ? node->file_name : "");
    }
  }
  if (!stamp && !image_usable(info)) return -1;
  float umin = corners[0][0], umax = umin, vmin = corners[0][1], vmax = vmin, cu = 0.0f, cv = 0.0f;
  for (int k = 0; k < 4; ++k) {
    umin = std::min(umin, corners[k][0]), umax = std::max(umax, corners[k][0]);
    vmin = std::min(vmin, corners[k][1]), vmax = std::max(vmax, corners[k][1]);
    cu += corners[k][0] * 0.25f, cv += corners[k][1] * 0.25f;
  }
  // Outside a map that does not wrap (NaN counts as outside).
  if (!info->wrap_u && !(cu >= 0.0f && cu < 1.0f)) return 0;
  if (!info->wrap_v && !(cv >= 0.0f && cv < 1.0f)) return 0;
  // The larger extent of the corners sets the filter width, which is why seam-crossing u values
  // have to be unwrapped beforehand.
  const float size = std::max(umax - umin, vmax - vmin);
  float c[4] = {0, 0, 0, 1};
  if (!Sample_MIPmap(info, cu, cv, size, c, stamp)) return 0;
  if (!stamp) grey_if_needed(node, c);
  for (int i = 0; i < 3; ++i) out[i] = c[i];
  return 1;
}

int Sample_Reflection_Map(Surface_Type*, int x, int row, LdTextureImageInfo* info, float size_u, float size_v,
                          float* out) {
  if (!info || !image_usable(info) || !Lv_Rodi) return -1;
  const LX_Scene* s = curr_scene;
  LX_Image_Node* node = info->image;
  const bool area = doing_area_render && display_area_info;
  int rows = area ? display_area_info->y_resolution : Lv_Rodi->image_height;
  // With fields each pass covers half the lines, so 480 rows become 240. A single row becomes 0
  // and is refused below.
  if (s->field_rendering != 271 && !s->fast_preview) rows /= 2;
  const int xres = Lv_Rodi->image_width;
  if (rows < 1 || xres < 1) return -1;
  const std::int16_t filter = filter_of(info);
  const int top = node->top_level;
  // The map was rendered at this frame's size: the pixel itself, when it
  // lies on the image; anything else is read filtered.
  if (!area && (filter == LX_FILTER_POINTSAMPLE || s->fast_preview) && node->width == xres && node->height == rows &&
      x >= 0 && x < node->width && row >= 0 && row < node->height && top >= 0 && top < LX_MIP_LEVELS) {
    // PyramidRows gives the distance between rows in the stored plane, which need not equal the
    // image width.
    const std::size_t at = static_cast<std::size_t>(row) * PyramidRows[top] + x;
    for (int c = 0; c < 3; ++c) {
      const unsigned char* plane = node->level[top][node->channels >= 3 ? c : 0];
      if (!plane) return -1;
      out[c] = plane[at] / 255.0f;
    }
    return 1;
  }
  float u, v;
  if (area) {
    const float step = s->fast_preview ? 3.0f : 1.0f;
    const LX_Display_Area_Info* a = display_area_info;
    // Maps a pixel centre of the area into the full frame. With x0 = 0.25, x_scale = 0.5,
    // x_resolution = 200, step 1 and x = 100, u is 0.25 + 100.5 / 200 * 0.5 = 0.50125.
    u = a->x0 + (x * step + 0.5f) / std::max<int>(1, a->x_resolution) * a->x_scale;
    v = a->y0 + (row * step + 0.5f) / rows * a->y_scale;
  } else {
    u = (x + 0.5f) / xres;
    v = (row + 0.5f) / rows;
  }
  float c[4] = {0, 0, 0, 1};
  if (!Sample_MIPmap(info, u, v, std::max(size_u, size_v), c, 0)) return 0;
  grey_if_needed(node, c);
  for (int i = 0; i < 3; ++i) out[i] = c[i];
  return 1;
}
