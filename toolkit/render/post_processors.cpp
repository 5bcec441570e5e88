// The polygon post-processors a surface's render model asks for (polywire,
// extrude, fake shadow) and the wireframe displays of normals and tangents.
// Each stage takes a polygon and the slot of the next stage and passes
// polygons on through that slot; the geometric three also run in direct
// delivery, so exporters receive what they make.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_blocks.h"

// Rewrites polygons between pipeline steps: it builds new geometry from a polygon and calls the
// next slot directly, so a downstream stage has run to its end before the code here goes on. New
// polygons travel as short-lived records that point into static work arrays or stack locals, which
// downstream must finish with before it returns. Settings come from the current scene and its
// current surface's render model, and without a model the geometric stages hand a polygon of three
// or more vertices on unchanged. The normal and tangent displays instead start a separate
// process_poly_arrays run for each line, with this flag raised meanwhile. Because the arrays and
// flags are shared globals, the stages are not reentrant.
std::int16_t showing_tangents_or_normals = 0;

namespace {

// The four work arrays of one stage and their common capacity.
struct Work_Arrays {
  std::vector<LdHVector> a, b, c, d;
  std::int16_t capacity = 0;
  // Grows only, and drops old contents when it does, so pointers into the arrays must be taken
  // after this call. For n = 3 the need is max(10, 6, 9) = 10, for n = 8 it is max(10, 16, 14) =
  // 16.
  void ensure(int n) {
    const int need = std::max({10, 2 * n, n + 6});
    if (capacity >= need) return;
    for (auto* v : {&a, &b, &c, &d}) v->assign(static_cast<std::size_t>(need), LdHVector{0, 0, 0, 1});
    // The vectors get the full size even when the recorded capacity is capped; above 32767 the
    // check therefore fails and every call assigns them afresh.
    capacity = static_cast<std::int16_t>(std::min(need, 32767));
  }
  // Swapping with an empty vector gives the memory back, which clear() would not promise. Capacity
  // 0 makes the next ensure() allocate again.
  void release() {
    for (auto* v : {&a, &b, &c, &d}) std::vector<LdHVector>().swap(*v);
    capacity = 0;
  }
};
// One set per stage, because a stage's output is still being read downstream while the next stage
// fills its own arrays.
Work_Arrays polywire_arrays, extrude_arrays, fake_shadow_arrays;

// Returns 0 when the slot is out of range or empty, which ends the chain quietly. The called stage
// gets next + 1, so it knows its own successor.
int pass_on(LX_Poly_Pipeline_Info* polygon, int next) {
  if (next < 0 || next >= LX_PIPELINE_SLOTS || !post_processor[next]) return 0;
  return post_processor[next](polygon, next + 1);
}

// Null when there is no scene, no current surface or no model on it; callers must test for that.
LX_RenderModel_Params* render_model() {
  const Surface_Type* s = curr_scene ? curr_scene->curr_surface : nullptr;
  return s ? s->render_model : nullptr;
}


// The polygon's plane: N and d = -(v0 . N).
struct Plane {
  float n[3] = {0, 0, 1};
  float d = 0.0f;
  // Signed distance from the plane of p moved by q.
  float check_point(const float* p, const float* q) const {
    // With a polygon vertex as p and a direction as q, p itself contributes about 0, so the sign
    // tells which side of the plane q points to. For N = (0,0,1), d = -2, p.z = 2 and q.z = 1 the
    // result is 1.
    const float s[3] = {p[0] + q[0], p[1] + q[1], p[2] + q[2]};
    return dot3(s, n) + d;
  }
};

// Needs at least one vertex, since the first one fixes d.
Plane plane_of(const LX_Poly_Pipeline_Info* r) {
  Plane p;
  makenormal(r->vertices, r->num_vertices, p.n);
  p.d = -dot3(&r->vertices[0].x, p.n);
  return p;
}

// Carries over only flags and identity. Vertices, normals, colours, facet normal and textures stay
// as the initialiser leaves them, so each caller has to set what its polygon needs.
LX_Poly_Pipeline_Info output_record(const LX_Poly_Pipeline_Info* r) {
  LX_Poly_Pipeline_Info out{};
  init_poly_pipeline_info(&out, 0);
  out.closed = r->closed;
  out.surface_name = r->surface_name;
  out.selection = r->selection;
  out.picked = r->picked;
  out.interpolation_flags = r->interpolation_flags;
  out.shading_flags = r->shading_flags;
  return out;
}

}  // namespace

void check_polywire_arrays(int n) { polywire_arrays.ensure(n); }
void check_extrude_arrays(int n) { extrude_arrays.ensure(n); }
void check_fake_shadow_arrays(int n) { fake_shadow_arrays.ensure(n); }

// Goes along edge i to j on the outside and back on the inside, which keeps the polygon's winding.
// Given the same array twice it yields i, j, j, i, so each inset corner takes the attribute of its
// outer vertex.
void fill_polywire_array(const LdHVector* a, const LdHVector* b, LdHVector* out, int i, int j) {
  out[0] = a[i];
  out[1] = a[j];
  out[2] = b[j];
  out[3] = b[i];
}

int polywire_processor(LX_Poly_Pipeline_Info* r, int next) {
  const int n = r->num_vertices;
  if (n <= 2) return 0;  // lines have no wire
  const LX_RenderModel_Params* rm = render_model();
  if (!rm) return pass_on(r, next);
  Work_Arrays& w = polywire_arrays;
  w.ensure(n);
  const float lw = rm->outline_width, min_area = rm->delta_area;
  const LdHVector* v = r->vertices;
  const float area = min_area != 0.0f ? std::fabs(compute_poly_area(v, static_cast<std::int16_t>(n))) : 0.0f;
  const Plane plane = plane_of(r);
  LdHVector* inset = w.a.data();
  // Moves each corner along the bisector of its two edges. The indices wrap round, so with n = 4
  // vertex 0 has neighbours 3 and 1.
  for (int i = 0; i < n; ++i) {
    const LdHVector& p = v[(i + n - 1) % n];
    const LdHVector& q = v[(i + 1) % n];
    float a[3] = {p.x - v[i].x, p.y - v[i].y, p.z - v[i].z};
    float b[3] = {q.x - v[i].x, q.y - v[i].y, q.z - v[i].z};
    LX_Normalize(a);
    LX_Normalize(b);
    float m[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
    // Rounding can push the dot product of two unit vectors just past 1, where acos would give
    // NaN, hence the clamp.
    const float angle = std::acos(std::clamp(dot3(a, b), -1.0f, 1.0f));
    LdHVector ba;
    cross_prod(b, a, &ba);
    // A cross product against the plane normal marks a corner that turns the other way from the
    // polygon's winding; there the bisector of the edges points outwards and is reversed.
    if (plane.check_point(&v[i].x, &ba.x) < 0.0f)
      for (float& c : m) c = -c;
    LX_Normalize(m);
    const float s = std::sin(angle * 0.5f);
    inset[i] = v[i];
    inset[i].w = 1.0f;
    // A corner folded back onto itself has no inset direction: the vertex stays.
    if (std::fabs(s) > 1e-6f) {
      // Dividing by the sine of the half angle keeps the border lw wide measured square to the
      // edges. At a right corner with lw = 0.1 the vertex moves 0.1 / 0.707 = 0.141, which is 0.1
      // away from each edge.
      const float k = lw / s;
      inset[i].x += m[0] * k;
      inset[i].y += m[1] * k;
      inset[i].z += m[2] * k;
    }
  }
  bool fill = false;
  // Decides whether too little interior would remain. A unit square with lw = 0.1 has four border
  // quads of 0.09, so border is 0.36: min_area 0.5 gives 1 < 0.86, false, while 0.7 gives 1 <
  // 1.06, true. A min_area of 0 turns the test off.
  if (min_area != 0.0f) {
    float border = 0.0f;
    LdHVector quad[4];
    for (int i = 0; i < n; ++i) {
      fill_polywire_array(v, inset, quad, i, (i + 1) % n);
      border += std::fabs(compute_poly_area(quad, 4));
    }
    fill = area < border + min_area;
  }
  const std::int16_t mode = rm->mode;
  const bool outline = mode == LX_CODE_OUTLINE || mode == LX_CODE_BOTH;
  const bool interior = mode == LX_CODE_INTERIOR || mode == LX_CODE_BOTH;
  LX_Poly_Pipeline_Info out = output_record(r);
  out.facet_normal = r->facet_normal;
  out.textures = r->textures;
  out.utangents = r->utangents;
  out.vtangents = r->vtangents;
  out.texture_kinds = 192;
  out.has_texture_coords = 0;
  int result = 0;
  // The closing edge from the last vertex to the first gets a quad as well, whatever the closed
  // flag says.
  if (outline && !fill) {
    LdHVector* quad = w.b.data();
    LdHVector* normals = w.c.data();
    LdHVector* colours = w.d.data();
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      fill_polywire_array(v, inset, quad, i, j);
      out.vertices = quad;
      out.num_vertices = 4;
      // The record is reused for each edge, so counts and pointers are reset before the attributes
      // present are filled in.
      out.num_normals = 0;
      out.normals = nullptr;
      if (r->num_normals >= n) {
        fill_polywire_array(r->normals, r->normals, normals, i, j);
        out.normals = normals, out.num_normals = 4;
      } else if (r->num_normals > 0) {
        // With fewer normals than vertices, the first one stands for the whole quad.
        std::fill(normals, normals + 4, r->normals[0]);
        out.normals = normals, out.num_normals = 4;
      }
      // Per-vertex colours follow their edge's two vertices.
      out.num_colours = 0;
      out.colours = nullptr;
      if (r->num_colours >= n) {
        fill_polywire_array(r->colours, r->colours, colours, i, j);
        out.colours = colours, out.num_colours = 4;
      } else if (r->num_colours > 0) {
        colours[0] = r->colours[0];
        out.colours = colours, out.num_colours = 1;
      }
      result |= pass_on(&out, next);
    }
  }
  // Reuses the normal and colour arrays of the edge quads, which is possible because those have
  // been delivered by now. When fill is set the interior is dropped, so interior mode alone then
  // draws nothing and returns 0.
  if (interior && !fill) {
    out.vertices = inset;
    out.num_vertices = static_cast<std::int16_t>(n);
    out.normals = r->num_normals > 0 ? w.c.data() : nullptr;
    out.num_normals = r->num_normals;
    std::copy(r->normals, r->normals + std::min<int>(r->num_normals, n), w.c.data());
    out.colours = r->num_colours > 0 ? w.d.data() : nullptr;
    out.num_colours = r->num_colours;
    std::copy(r->colours, r->colours + std::min<int>(r->num_colours, n), w.d.data());
    result |= pass_on(&out, next);
  }
  if (outline && fill) {
    // The whole polygon goes on in place of its border. The record belongs to the caller, so the
    // changed flag is put back afterwards.
    const std::int16_t flag = r->has_texture_coords;
    r->has_texture_coords = 0;
    result |= pass_on(r, next);
    r->has_texture_coords = flag;
  }
  return result ? 1 : 0;
}

// A line is reported and dropped here, not passed on, unlike in the fake shadow stage.
int extrude_processor(LX_Poly_Pipeline_Info* r, int next) {
  const int n = r->num_vertices;
  if (n <= 2) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXTRUSION_LINES", "extrude_processor()");
    return 0;
  }
  const LX_RenderModel_Params* rm = render_model();
  if (!rm) return pass_on(r, next);
  Work_Arrays& w = extrude_arrays;
  w.ensure(n);
  const float e = rm->extrude_depth;
  const LdHVector* v = r->vertices;
  const Plane plane = plane_of(r);
  LdHVector* ext = w.a.data();
  for (int i = 0; i < n; ++i) {
    float dir[3];
    if (rm->vanishing_point_enabled) {
      const float* vp = rm->vanishing_point;
      for (int k = 0; k < 3; ++k) dir[k] = vp[k] - (&v[i].x)[k];
      LX_Normalize(dir);
      const float zero[3] = {0, 0, 0};
      // Adding the zero vector tests the vanishing point itself. If it lies on the normal's side
      // the directions are reversed, so a positive depth still extends behind the front face: for
      // a polygon in z = 0 with normal +z, point (0,0,5) and depth 2, a vertex at the origin goes
      // to z = -2.
      if (plane.check_point(zero, vp) > 0.0f)
        for (float& c : dir) c = -c;
    } else {
      const LdHVector& p = v[(i + n - 1) % n];
      const LdHVector& q = v[(i + 1) % n];
      const float a[3] = {p.x - v[i].x, p.y - v[i].y, p.z - v[i].z};
      const float b[3] = {q.x - v[i].x, q.y - v[i].y, q.z - v[i].z};
      LdHVector c;
      // The direction comes from the corner's own two edges, so on a polygon that is not flat the
      // corners may be pushed different ways.
      cross_prod(a, b, &c);
      const float side = plane.check_point(&v[i].x, &c.x);
      dir[0] = c.x, dir[1] = c.y, dir[2] = c.z;
      // Collinear edges give no usable cross product, so the reversed plane normal serves instead.
      // The product is not normalised yet, so very short edges end up here too: a right corner
      // with edges of 0.001 gives only 1e-6.
      if (std::fabs(side) < 1e-5f) {
        for (int k = 0; k < 3; ++k) dir[k] = -plane.n[k];
      } else if (side > 0.0f) {
        for (float& x : dir) x = -x;
      }
      LX_Normalize(dir);
    }
    ext[i] = {v[i].x + dir[0] * e, v[i].y + dir[1] * e, v[i].z + dir[2] * e, 1.0f};
  }
  LX_Poly_Pipeline_Info out = output_record(r);
  out.texture_kinds = LX_TXTR_KIND_3D;
  out.has_texture_coords = 0;
  int result = 0;
  if (rm->back_face_enabled) {
    LdHVector* back = w.b.data();
    LdHVector* normals = w.c.data();
    // Reversing the order turns the winding round so that the back faces away from the front; the
    // normals below are reversed and negated to match.
    for (int i = 0; i < n; ++i) back[i] = ext[n - 1 - i];
    const int nn = std::min<int>(r->num_normals, n);
    for (int i = 0; i < nn; ++i) {
      const LdHVector& s = r->normals[nn - 1 - i];
      normals[i] = {-s.x, -s.y, -s.z, s.w};
    }
    float facet[3];
    if (r->facet_normal) {
      for (int k = 0; k < 3; ++k) facet[k] = -r->facet_normal[k];
      out.facet_normal = facet;
    }
    const LX_RGBA& c = rm->back_colour;
    w.d[0] = {c.r, c.g, c.b, c.a};
    out.vertices = back;
    out.num_vertices = static_cast<std::int16_t>(n);
    out.normals = nn > 0 ? normals : nullptr;
    out.num_normals = static_cast<std::int16_t>(nn);
    out.colours = w.d.data();
    out.num_colours = 1;
    result |= pass_on(&out, next);
    // The facet array dies with this block while the record lives on, so the pointer must not stay
    // in it.
    out.facet_normal = nullptr;
  }
  if (rm->side_face_enabled) {
    // Shares its array with the back face, which has already been delivered.
    LdHVector* side = w.b.data();
    const LX_RGBA& c = rm->side_colour;
    w.d[0] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      int k = 0;
      // Where two extruded corners meet, as they can at a vanishing point, a quad would have a
      // zero-length edge. One copy is left out and the side becomes a triangle with k = 3.
      const bool same = std::fabs(ext[i].x - ext[j].x) < 1e-5f && std::fabs(ext[i].y - ext[j].y) < 1e-5f &&
                        std::fabs(ext[i].z - ext[j].z) < 1e-5f;
      if (!same) side[k++] = ext[i];
      side[k++] = ext[j];
      // The front edge is walked from j to i, against its direction in the front face, so both
      // faces have consistent winding.
      side[k++] = v[j];
      side[k++] = v[i];
      float facet[3];
      makenormal(side, static_cast<std::int16_t>(k), facet);
      out.vertices = side;
      out.num_vertices = static_cast<std::int16_t>(k);
      out.facet_normal = facet;
      out.normals = nullptr;
      out.num_normals = 0;
      out.colours = w.d.data();
      out.num_colours = 1;
      result |= pass_on(&out, next);
    }
  }
  // The front is the incoming record itself, unchanged, with its own colours and texture data.
  if (rm->front_face_enabled) result |= pass_on(r, next);
  return result ? 1 : 0;
}

namespace {

void render_fake_shadow(const LX_RGBA& colour, int count, float colour_scale, std::int16_t closed, int next,
                        float* normal, LdHVector* vertices) {
  LX_RGBA c = colour;
  // Wireframe keeps the plain plane colour. Otherwise the scaled channels are held within 0 to 1,
  // so 0.8 times 1.5 becomes 1; alpha is not scaled.
  if (curr_scene->render_level != LX_RENDER_WIREFRAME) {
    c.r = std::clamp(c.r * colour_scale, 0.0f, 1.0f);
    c.g = std::clamp(c.g * colour_scale, 0.0f, 1.0f);
    c.b = std::clamp(c.b * colour_scale, 0.0f, 1.0f);
  }
  for (int i = 0; i < count; ++i) vertices[i].w = 1.0f;
  LdHVector shade{c.r, c.g, c.b, c.a};
  LX_Poly_Pipeline_Info out{};
  init_poly_pipeline_info(&out, 0);
  out.vertices = vertices;
  out.num_vertices = static_cast<std::int16_t>(count);
  out.colours = &shade;
  out.num_colours = 1;
  out.facet_normal = normal;
  out.closed = closed;
  // The vertices were already transformed by the caller, so the flag marks them as world space for
  // the stages downstream. It must drop to 0 again before the original polygon, which is not in
  // that space, goes on.
  Lv_Render.world_space_data = 1;
  pass_on(&out, next);
  Lv_Render.world_space_data = 0;
}

}  // namespace

int fake_shadow_processor(LX_Poly_Pipeline_Info* r, int next) {
  LX_Scene* s = curr_scene;
  const LX_RenderModel_Params* rm = render_model();
  const std::int16_t mode = s->render_level;
  // Projected shadows are left out when shading is off, without lights, in the shadow map pass,
  // and when the scene's own shadows are on, except in wireframe.
  if (!rm || s->shading == LX_CODE_OFF || !s->lights.head || mode == LX_RENDER_SHADOWMAP ||
      (s->shadows && mode != LX_RENDER_WIREFRAME))
    return pass_on(r, next);
  const int n = r->num_vertices;
  if (n <= 2) {
    more_printf("Fake shadow generator cannot handle lines\n");
    return pass_on(r, next);
  }
  Work_Arrays& w = fake_shadow_arrays;
  w.ensure(n);
  LdHVector* world = w.a.data();
  LdHVector* projected = w.b.data();
  // Works on a copy, because the untouched original is passed on at the end. Without a point
  // transform the coordinates are used as they are.
  for (int i = 0; i < n; ++i) {
    world[i] = r->vertices[i];
    world[i].w = 1.0f;
    if (s->point_xform) xform_tuple(&world[i], &world[i], s->point_xform);
  }
  for (Comm_Type* node = s->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || !l->enabled || l->type == Lt_AMBIENT) continue;
    const float L[3] = {l->location.x, l->location.y, l->location.z};
    float d[3] = {l->shine_at.x - L[0], l->shine_at.y - L[1], l->shine_at.z - L[2]};
    LX_Normalize(d);
    const bool directional = l->type == Lt_DIRECTION;
    if (!directional && l->type == Lt_SPOT && l->cutoff > 0.0f) {
      bool outside = false;
      // One vertex outside the cone is enough to drop this light's shadow of the whole polygon;
      // nothing is clipped to the cone. With cos_cutoff 0.866 a vertex 45 degrees off the axis has
      // 0.707 and is outside, and so is one exactly at the light.
      for (int i = 0; i < n && !outside; ++i) {
        float to[3] = {world[i].x - L[0], world[i].y - L[1], world[i].z - L[2]};
        if (to[0] == 0.0f && to[1] == 0.0f && to[2] == 0.0f) outside = true;
        else if (LX_Normalize(to), dot3(to, d) < l->cos_cutoff) outside = true;
      }
      if (outside) continue;
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (rm->shadow_plane_mask[axis] == 0.0f) continue;
      const float p0 = rm->shadow_plane_position[axis];
      float normal[3] = {0, 0, 0};
      bool skip = false;
      if (directional) {
        // Light running parallel to the plane never meets it, and the division below would blow
        // up.
        if (std::fabs(d[axis]) < 1e-5f) continue;
        for (int i = 0; i < n; ++i) {
          const float* v = &world[i].x;
          // Steps along the light until the axis coordinate reaches p0. For a plane at y = 0,
          // vertex (1,4,0) and direction (0.6,-0.8,0), t is 5 and the shadow point (4,0,0).
          const float t = (p0 - v[axis]) / d[axis];
          projected[i] = {v[0] + t * d[0], v[1] + t * d[1], v[2] + t * d[2], 1.0f};
          (&projected[i].x)[axis] = p0;
        }
        normal[axis] = d[axis] > 0.0f ? 1.0f : -1.0f;
      } else {
        for (int i = 0; i < n && !skip; ++i) {
          const float* v = &world[i].x;
          const float den = v[axis] - L[axis];
          // A vertex level with the light has a ray parallel to the plane, so this plane gets no
          // shadow of the polygon at all.
          if (std::fabs(den) < 1e-5f) {
            skip = true;
            break;
          }
          float* o = &projected[i].x;
          // Intersects the line from the light through the vertex with the plane. Light (0,10,0),
          // vertex (1,5,0) and p0 = 0 give den = -5 and x = (1 * -10 + 5 * 0) / -5 = 2.
          for (int k = 0; k < 3; ++k) o[k] = (v[k] * (p0 - L[axis]) + (v[axis] - p0) * L[k]) / den;
          // Writes the plane's coordinate exactly, so rounding cannot lift points off it.
          o[axis] = p0;
        }
        if (skip) continue;
        normal[axis] = p0 < L[axis] ? 1.0f : -1.0f;
      }
      // The projected array is overwritten for the next plane or light, so each shadow is
      // delivered at once. Its result is not used: the return value comes from the original
      // polygon alone.
      render_fake_shadow(rm->plane_colour[axis], n, rm->colour_scale, r->closed, next, normal, projected);
    }
  }
  Lv_Render.world_space_data = 0;
  return pass_on(r, next);
}

namespace {

void draw_line(const LdHVector& from, const float* delta, float scale, const LX_RGBA& colour) {
  LdHVector points[2] = {from, {from.x + delta[0] * scale, from.y + delta[1] * scale, from.z + delta[2] * scale, 1}};
  points[0].w = 1.0f;
  LdHVector shade{colour.r, colour.g, colour.b, colour.a};
  LX_Poly_Pipeline_Info line{};
  init_poly_pipeline_info(&line, 0);
  line.vertices = points;
  line.num_vertices = 2;
  line.colours = &shade;
  line.num_colours = 1;
  line.closed = 0;
  // Raised only around this call, so code running inside it can tell these helper lines from model
  // geometry.
  showing_tangents_or_normals = 1;
  process_poly_arrays(&line, 0);
  showing_tangents_or_normals = 0;
}

}  // namespace

int show_tangents_processor(LX_Poly_Pipeline_Info* r, int next) {
  const LX_Scene* s = curr_scene;
  if (s->render_level == LX_RENDER_WIREFRAME && r->has_tangents) {
    for (int pass = 0; pass < 2; ++pass) {
      const LdHVector* t = pass == 0 ? r->utangents : r->vtangents;
      if (!t) continue;
      // The u lines are drawn shorter so the two directions can be told apart: a scale of 2 gives
      // factors 1.5 for u and 2 for v.
      const float k = s->tangents_scale * (pass == 0 ? 0.75f : 1.0f);
      for (int i = 0; i < r->num_vertices; ++i) draw_line(r->vertices[i], &t[i].x, k, s->tangents_colour);
    }
  }
  return pass_on(r, next);
}

int show_normals_processor(LX_Poly_Pipeline_Info* r, int next) {
  const LX_Scene* s = curr_scene;
  if (s->render_level == LX_RENDER_WIREFRAME && (r->num_normals > 0 || r->facet_normal)) {
    // Takes the smaller count so neither array is overrun. A polygon with a single normal gets one
    // line, at its first vertex.
    const int count = std::min<int>(r->num_normals, r->num_vertices);
    for (int i = 0; i < count; ++i) draw_line(r->vertices[i], &r->normals[i].x, s->normals_scale, s->normals_colour);
    if (r->facet_normal && r->num_vertices > 0) {
      // The facet normal starts from the average of the vertices, so it stands apart from the
      // vertex normals.
      LdHVector centre{0, 0, 0, 1};
      for (int i = 0; i < r->num_vertices; ++i) {
        centre.x += r->vertices[i].x, centre.y += r->vertices[i].y, centre.z += r->vertices[i].z;
      }
      const float inv = 1.0f / static_cast<float>(r->num_vertices);
      centre.x *= inv, centre.y *= inv, centre.z *= inv;
      draw_line(centre, r->facet_normal, s->normals_scale, s->normals_colour);
    }
  }
  return pass_on(r, next);
}

// The stages remain usable afterwards, since each one sizes its arrays again when it next runs.
void shutdown_post_processors() {
  Lv_Render.world_space_data = 0;
  polywire_arrays.release();
  extrude_arrays.release();
  fake_shadow_arrays.release();
}
