// The intake of the scanline renderers: opening a frame, taking each
// projected polygon as a record, a vertex array and its edges, deferring
// whole primitives to the row where their box begins, and closing the
// frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>

#include "toolkit/render/display.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/texture_mapping.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/block_pool.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/surfaces/solid_noise.h"

// Polygons arrive in normalised device coordinates and become vertex arrays with edges on one
// list, which do_yenter_sort() drains into row buckets. StartZScanline() fixes the raster size and
// raises zscanline_started; while it is down PolyZScanline() takes nothing and
// Add_Primitive_To_Yenter_List() draws at once. Primitives deferred in an open frame are sorted
// once by Hidden() and rendered as the rows reach them, so polygons can still come in halfway down
// the raster. The calls run StartZScanline(), polygons and primitives, EndZScanline(),
// Finish_ZScanline().
int wat_x_rez = 0, wat_y_rez = 0;
std::int16_t zscanline_started = 0;
// The edge and point counters start at 1, so get_zscanline_statistics() takes one off them;
// polynum starts at 0 and is read as it stands.
int polynum = 0, edgenum = 1, pointnum = 1;
// Both name the newest edge: make_edge() pushes at the head, and do_yenter_sort() sets both to
// null once it has been through the list.
Wat_Edge *edge_list_start = nullptr, *last_edge_ptr = nullptr;
Wat_Edge** yenter = nullptr;
Primitive_Yenter_Entry* Primitive_Yenter_List_Head = nullptr;
Block_Array Wat_Polygon_List = nullptr, Wat_Edge_List = nullptr, Texture_Params_List = nullptr,
            Primitive_Yenter_List = nullptr, Segment_List = nullptr;
int num_segments_in_use = 0, max_segments_used = 0;
Segment* xsorted_1st_segment_ptr = nullptr;
// Needs one slot more than there are spans, because Sort_Segments_Array() ends it with a null.
Segment** segment_ptrs_array = nullptr;
float* scanline = nullptr;
float* wat_outline = nullptr;
Wat_Polygon** polyline = nullptr;

namespace {

// Rows and columns are counted in 16 bits further on.
constexpr int kLargestRaster = 32767;

// The last outer polygon taken in; a hole that follows adds its edges to this record.
Wat_Polygon* current_polygon = nullptr;

// Eye-to-primitive matrices of primitives whose own matrix differs from the
// one their instance cached first; a deque keeps the polygons' pointers.
std::deque<LdMatrix> other_eye_to_primitive;

bool keeps_shading_values(std::int16_t mode) { return mode == LX_RENDER_ZSCANLINE || mode == LX_RENDER_SHADOWMAP; }

// The nudge puts 5.0 into band 4, while 5.5 stays in band 5. do_yenter_sort() and
// Enter_Row_Edges() round in the same way and must go on doing so, or an edge found here to cross
// a row could span none there.
short row_band(float y) { return static_cast<short>(std::trunc(y - 1e-6f)); }

// The first float of a vertex record holds an integer, so its bytes are copied rather than read
// through a pointer of the wrong type.
void put_word(float* record, std::int32_t value) { std::memcpy(record, &value, sizeof value); }

// The array's count rises by two, one for each end of the edge, and release_vertex() takes them
// off again, so the array lasts until its last edge has entered the raster. The polygon's
// edge_count keeps the polygon record alive in the same way.
void make_edge(float* first, float* second, float* array) {
  auto* e = static_cast<Wat_Edge*>(Get_Block_Element(&Wat_Edge_List, sizeof(Wat_Edge), 4000));
  e->polygon = current_polygon;
  e->first = first;
  e->second = second;
  e->next = last_edge_ptr;
  last_edge_ptr = edge_list_start = e;
  std::int32_t count;
  std::memcpy(&count, array, sizeof count);
  put_word(array, count + 2);
  ++current_polygon->edge_count;
  ++edgenum;
}

}  // namespace

// Gives the offset of each value in a vertex record, or -1 for one that is not stored. Attributes
// 0x07 in scanline mode with render flag 0x02 clear give colour 4, normal 7, eye 10, texture 13
// and a stride of 16. PolyZScanline() writes by this layout and fill_edge() reads by it, so both
// must pass the same flags and mode.
Vertex_Layout LX_Vertex_Layout(std::uint8_t render_flags, std::uint8_t attributes, std::int16_t mode) {
  Vertex_Layout l{};
  l.colour = l.alpha = l.normal = l.utangent = l.vtangent = l.texture = -1;
  int at = 4;  // word, x, y, depth
  const bool shading = keeps_shading_values(mode);
  if (shading && (attributes & 0x01) && !(render_flags & 0x02)) l.colour = at, at += 3;
  if (shading && (attributes & 0x40)) l.alpha = at, at += 1;
  if (shading && (attributes & 0x04)) l.normal = at, at += 3;
  if (shading && (attributes & 0x10)) l.utangent = at, at += 3;
  if (shading && (attributes & 0x20)) l.vtangent = at, at += 3;
  l.eye = at, at += 3;
  if (attributes & 0x02) l.texture = at, at += 3;
  l.stride = at;
  return l;
}

void StartZScanline() {
  LX_Scene* s = curr_scene;
  if (zscanline_started) Lx_Report_Error(LX_FATAL, "FATAL_ZSCAN_START", "StartZScanline()");
  LX_Make_Rodi("StartZScanline()");
  wat_x_rez = Lv_Rodi->image_width;
  wat_y_rez = Lv_Rodi->image_height;
  // A width of 640 becomes 1920 with antialias_x of 3, and 213 in a fast preview, which ignores
  // antialiasing. The other render modes keep the image size.
  if (s->render_level == LX_RENDER_ZSCANLINE) {
    if (!s->fast_preview && s->antialias) {
      wat_x_rez *= std::max<int>(1, s->antialias_x);
      wat_y_rez *= std::max<int>(1, s->antialias_y);
    } else if (s->fast_preview) {
      wat_x_rez /= 3;
      wat_y_rez /= 3;
    }
  }
  // Leaving here keeps zscanline_started at 0, so the polygons that follow are ignored instead of
  // being written to arrays of an unusable size.
  if (wat_x_rez < 1 || wat_y_rez < 1 || wat_x_rez > kLargestRaster || wat_y_rez > kLargestRaster) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ZSCAN_RASTER_SIZE", "StartZScanline()", wat_x_rez, wat_y_rez,
                    kLargestRaster);
    return;
  }
  LX_T_Init_Locks();
  // The pool fails to start only for want of memory.
  if (!LX_BLM_InitMemoryAllocator()) LX_Report_Memory_Shortage(LX_FATAL, "StartZScanline()", 0);
  alloc_arrays();
  // Runs before the counters are set, so that the frame starts from the values given below.
  ResetGlobals();
  edgenum = pointnum = 1;
  polynum = 0;
  current_polygon = nullptr;
  zscanline_started = 1;
  if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_ZSCAN_ACCUM", "StartZScanline()");
}

// Projects the vertex back onto the polygon's plane. In perspective it yields x/z, y/z and 1/z,
// which change linearly across the raster and so can be stepped by constant differences: the plane
// z = 4 (c = 1, d = -4) gives -(1)/-4 = 0.25. An orthographic view gives plain x, y and z. Without
// a valid plane, or with a divisor of zero or nearly so, the eye point is stored unchanged.
void make_eyevert_rational(float nx, float ny, const LdHVector* eye, float* x, float* y, float* z, const float* plane,
                           int valid) {
  const LdMatrix& m = curr_scene->ndc_to_eye;
  const float xv = m.m[3][0] + m.m[0][0] * nx, yv = m.m[3][1] + m.m[1][1] * ny;
  const float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
  if (valid) {
    if (Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC) {
      if (d != 0.0f) {
        *x = xv, *y = yv, *z = -(b * yv + a * xv + c) / d;
        return;
      }
    } else if (std::fabs(c) > 1e-4f) {
      *x = xv, *y = yv, *z = -(b * yv + d + a * xv) / c;
      return;
    }
  }
  *x = eye->x, *y = eye->y, *z = eye->z;
}

// Prepares coordinates that can be interpolated linearly and divided by w afterwards. With
// perspective interpolation u = 0.6 at depth 2 is stored as 0.3 with w = 0.5, and 0.3 / 0.5 gives
// 0.6 back. A depth of 1e-5 or less is not divided by, and w is then 1.
void make_texture_rational(float nx, float ny, float depth, float* u, float* v, float* w, const LdVector* t,
                           std::int16_t mode) {
  if (mode == LX_PMAP_PERSPECTIVE_INTERPOLATION) {
    if (depth > 1e-5f) *u = t->x / depth, *v = t->y / depth, *w = 1.0f / depth;
    else *u = t->x, *v = t->y, *w = 1.0f;
  } else if (mode == LX_PMAP_NONE) {
    *u = t->x, *v = t->y, *w = 1.0f;
  } else {
    const LdMatrix& m = ndc_to_texture;
    *u = nx * m.m[0][0] + ny * m.m[1][0] + m.m[2][0];
    *v = nx * m.m[0][1] + ny * m.m[1][1] + m.m[2][1];
    *w = nx * m.m[0][2] + ny * m.m[1][2] + m.m[2][2];
  }
}

// PolyZScanline() asks this before it takes a parameter block and setup_texture_params() asks it
// again before filling one; sharing the test keeps a block from being attached to a polygon
// unfilled.
bool texture_params_wanted(const Surface_Type* surface, std::int16_t mode) {
  const LX_Scene* s = curr_scene;
  // Linear and perspective-interpolated coordinates have no texture matrix
  // to take derivatives from: those polygons sample the MIP pyramid.
  return surface && (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) &&
         (s->ewa_in_use || s->texture_filter_override == LX_FILTER_EWA) && mode != LX_PMAP_NONE &&
         mode != LX_PMAP_PERSPECTIVE_INTERPOLATION;
}

// Fills params with the change of the homogeneous texture coordinates per sample, which is a
// matrix row divided by the resolution along that axis. The result is a separate matter: the
// eye-to-primitive matrix, returned for procedural textures if the caller allows it.
LdMatrix* setup_texture_params(Texture_Params* params, Surface_Type* surface, std::int16_t mode, int x_res,
                               int y_res, int allow_matrix) {
  if (!surface) return nullptr;
  if (params && texture_params_wanted(surface, mode) && x_res > 0 && y_res > 0) {
    const LdMatrix& m = ndc_to_texture;
    *params = {m.m[0][0] / x_res, m.m[0][1] / x_res, m.m[0][2] / x_res,
               m.m[1][0] / y_res, m.m[1][1] / y_res, m.m[1][2] / y_res};
  }
  if (!(surface->flags & LX_SURF_HAS_PROC_TEXTURE)) return nullptr;
  Init3DTextureTables();
  return allow_matrix ? eye_to_primitive_matrix() : nullptr;
}

// Returns a matrix that the caller must not free and that holds until
// free_eye_to_primitive_matrices(). The instance caches the first one it meets; a differing one
// goes into the deque, where only the newest entry is compared, so a run of polygons with the same
// matrix shares one copy.
LdMatrix* eye_to_primitive_matrix() {
  Comm_Type* instance = Lv_Render.current_instance;
  if (!instance || !instance->payload) return nullptr;
  const LdMatrix& now = curr_scene->eye_to_prim;
  LdMatrix*& cached = LX_Instance_Of(instance)->eye_to_prim;
  if (!cached) {
    cached = static_cast<LdMatrix*>(LX_Alloc_Mem("setup_texture_params()", 0, 0, sizeof(LdMatrix)));
    *cached = now;
    return cached;
  }
  if (std::memcmp(cached, &now, sizeof now) == 0) return cached;
  // A primitive of the instance with its own matrix: its solid textures
  // stay in its own space, as the ray tracer takes them.
  if (other_eye_to_primitive.empty() || std::memcmp(&other_eye_to_primitive.back(), &now, sizeof now) != 0)
    other_eye_to_primitive.push_back(now);
  return &other_eye_to_primitive.back();
}

// Polygons keep bare pointers to these matrices in solid_matrix, so this must wait until no
// polygon of the frame is still to be shaded.
void free_eye_to_primitive_matrices() {
  if (curr_scene) Free_Instance_Eye2Primitive_Matrices();
  other_eye_to_primitive.clear();  // which frees without taking memory
}

// Takes one ring of vertices. An outer ring gets a new polygon record, while a hole reuses the
// current one and adds only vertices and edges.
void PolyZScanline(LX_Poly_Pipeline_Info* poly, const LdHVector* ndc, int count, std::int16_t kinds,
                   Surface_Type* surface, std::int16_t code, const Poly_Plane* plane) {
  LX_Scene* s = curr_scene;
  if (!zscanline_started || count < 1) return;
  // Clamping does not repair a NaN, so one bad vertex rejects the ring, before any record or array
  // has been taken for it.
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(ndc[i].x) || !std::isfinite(ndc[i].y) || !std::isfinite(ndc[i].z)) {
      Lx_Report_Error(LX_WARNING, "ERR_NDC_NOT_FINITE", "PolyZScanline()",
                      Lv_Render.current_instance && Lv_Render.current_instance->name ? Lv_Render.current_instance->name
                                                                                     : "");
      return;
    }
  const std::int16_t mode = s->render_level;
  // A hole with no polygon before it is taken as a polygon of its own.
  const bool hole = poly->hole && current_polygon;
  if (!hole) {
    auto* w = static_cast<Wat_Polygon*>(Get_Block_Element(&Wat_Polygon_List, sizeof(Wat_Polygon), 1000));
    // The row loop relies on spans, pending and edge_count starting at zero to tell when the
    // record can be freed.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    current_polygon = w;
    ++polynum;
    w->attribute_flags = poly->interpolation_flags;
    // Bits from three sources share one byte: 0x06 from the shading flags, 0xC0 from kinds and
    // 0x30 from code. Bit 0x08 is added further down once the plane is known to be valid.
    w->render_flags = static_cast<std::uint8_t>((poly->shading_flags & 0x06) | (kinds & 0xC0) | (code & 0x30));
    if ((w->render_flags & 0x02) && (w->attribute_flags & 0x01) && poly->colours && poly->num_colours > 0)
      w->colour[0] = poly->colours[0].x, w->colour[1] = poly->colours[0].y, w->colour[2] = poly->colours[0].z;
    if (mode == LX_RENDER_ZSCANLINE && s->rt_params && s->rt_params->scan_plus_rt) {
      float n[3] = {plane->a, plane->b, plane->c};
      // The plane's own normal serves only for smooth shading with a valid plane; otherwise one is
      // computed from the vertices.
      if (!(plane->valid && s->shading == LX_CODE_SMOOTH)) {
        makenormal(poly->vertices, static_cast<std::int16_t>(count), n);
        reflect_point(n);
      }
      std::copy(n, n + 3, w->plane_normal);
      w->plane_point[0] = poly->vertices[0].x, w->plane_point[1] = poly->vertices[0].y;
      w->plane_point[2] = poly->vertices[0].z;
    }
  }
  Wat_Polygon* w = current_polygon;
  // A hole is laid out by the flags of its outer polygon, since fill_edge() sees only the polygon
  // record when it reads the array.
  const Vertex_Layout l = LX_Vertex_Layout(w->render_flags, w->attribute_flags, mode);
  auto* array = static_cast<float*>(
      LX_BLM_NewMemoryPtr("PolyZScanline()", 0, 0, static_cast<std::int64_t>(count) * l.stride * sizeof(float)));
  const float plane_values[4] = {plane->a, plane->b, plane->c, plane->d};
  // A short value array repeats its last entry, so a single colour serves all the vertices.
  const auto pick = [](const LdHVector* values, int n, int i) -> const LdHVector& { return values[std::min(i, n - 1)]; };
  for (int i = 0; i < count; ++i) {
    float* v = array + static_cast<std::ptrdiff_t>(i) * l.stride;
    // The first record starts the reference count at 0; later ones hold the negative distance back
    // to it, so with a stride of 16 the third holds -32. The sign is how array_of() tells them
    // apart.
    put_word(v, i == 0 ? 0 : -(i * l.stride));
    const float nx = std::clamp(ndc[i].x, 0.0f, 1.0f), ny = std::clamp(ndc[i].y, 0.0f, 1.0f);
    v[3] = std::clamp(ndc[i].z, 0.0f, 1.0f);
    if (l.colour >= 0 || l.alpha >= 0) {
      const LdHVector c = poly->colours && poly->num_colours > 0 ? pick(poly->colours, poly->num_colours, i)
                                                                 : LdHVector{1, 1, 1, 1};
      if (l.colour >= 0) v[l.colour] = c.x, v[l.colour + 1] = c.y, v[l.colour + 2] = c.z;
      if (l.alpha >= 0) v[l.alpha] = c.w;
    }
    const auto put3 = [&](int at, const LdHVector* values, int n) {
      const LdHVector q = values && n > 0 ? pick(values, n, i) : LdHVector{0, 0, 1, 0};
      v[at] = q.x, v[at + 1] = q.y, v[at + 2] = q.z;
    };
    if (l.normal >= 0) put3(l.normal, poly->normals, poly->num_normals);
    if (l.utangent >= 0) put3(l.utangent, poly->utangents, count);
    if (l.vtangent >= 0) put3(l.vtangent, poly->vtangents, count);
    if (w->attribute_flags & 0x08)
      make_eyevert_rational(nx, ny, &poly->vertices[i], &v[l.eye], &v[l.eye + 1], &v[l.eye + 2], plane_values,
                            plane->valid);
    else
      v[l.eye] = poly->vertices[i].x, v[l.eye + 1] = poly->vertices[i].y, v[l.eye + 2] = poly->vertices[i].z;
    if (l.texture >= 0) {
      const LdVector t = poly->textures ? poly->textures[i] : LdVector{0, 0, 0};
      make_texture_rational(nx, ny, poly->vertices[i].z, &v[l.texture], &v[l.texture + 1], &v[l.texture + 2], &t,
                            code);
    }
    // Raster y counts from 1, so ny = 1 on 100 rows becomes 99.999 and then 100.999, which is row
    // 100. The small step back keeps the far border inside the last column or row.
    float x = nx * wat_x_rez, yy = ny * wat_y_rez;
    if (x >= wat_x_rez) x = wat_x_rez - 0.001f;
    if (yy >= wat_y_rez) yy = wat_y_rez - 0.001f;
    yy += 1.0f;
    // Anything within a hundredth of a row of the lower border is put exactly on it.
    if (yy < 1.01f) yy = 1.0f;
    v[1] = x, v[2] = yy;
    // An edge is kept only if it crosses into another band: 5.2 to 5.9 makes none, 5.9 to 6.1
    // makes one. The ring is closed, so the edges crossing a row come in pairs, which the spans
    // depend on.
    if (i > 0 && row_band(v[2 - l.stride]) != row_band(yy)) make_edge(v, v - l.stride, array);
    ++pointnum;
  }
  float* last = array + static_cast<std::ptrdiff_t>(count - 1) * l.stride;
  // For two vertices this repeats the first edge in reverse, so that even a line yields a pair.
  if (count > 1 && row_band(last[2]) != row_band(array[2])) make_edge(last, array, array);
  // An array no edge points into is never reached again.
  std::int32_t references;
  std::memcpy(&references, array, sizeof references);
  if (references == 0) LX_BLM_FreeMemoryPtr(array);
  if (hole) return;
  w->surface = surface;
  w->instance = Lv_Render.current_instance;
  // Can be set after the layout was worked out, because the layout tests only render flag 0x02.
  if (plane->valid) w->render_flags |= 0x08;
  if (kinds) {
    Texture_Params* params = nullptr;
    if (texture_params_wanted(surface, code)) {
      params = static_cast<Texture_Params*>(Get_Block_Element(&Texture_Params_List, sizeof(Texture_Params), 500));
      w->texture = params;
    }
    // Derivatives per sample of this raster, in x as in y.
    w->solid_matrix = setup_texture_params(params, surface, code, wat_x_rez, wat_y_rez, 1);
  }
}

// Finds the highest row the box can reach and queues the primitive for it. The matrices are
// copied, but instance, primitive and surface are kept as pointers and must live until the entry
// is processed.
void Add_Primitive_To_Yenter_List(Comm_Type* instance, LX_Prim_Node* primitive, Surface_Type* surface,
                                  const float* box, std::int16_t inside_view, std::int16_t surface_override,
                                  void (*render)(LX_Prim_Node*), const void* ctm, const void* inverse_ctm) {
  if (!box) return;
  if (!zscanline_started) {
    // No frame to defer to: the primitive is drawn at once.
    if (render) render(primitive);
    return;
  }
  LdHVector corners[8];
  get_bb_values(box, corners);
  for (LdHVector& c : corners) c.w = 1.0f;
  transform_tuples(corners, 8, &curr_scene->prim_to_eye);
  int low = 9999, high = -9999;
  for (const auto& face : bb_warp) {
    // Clipping a convex face against six planes can add one vertex for each plane, hence the room
    // for six more.
    LdHVector points[4 + 6], ndc[4 + 6];
    for (int i = 0; i < 4; ++i) points[i] = corners[face[i]];
    int whole = 0;
    const int n = ClipSinglePolygonVertices(points, 4, &whole);
    ToNdcSpace(points, ndc, n, 0);
    for (int i = 0; i < n; ++i) {
      const float r = ndc[i].y * static_cast<float>(wat_y_rez - 1);
      if (!std::isfinite(r)) continue;
      // The clamp comes before the conversion because turning a float beyond the range of int into
      // an int is undefined.
      low = std::min(low, static_cast<int>(std::clamp(std::trunc(r), -1e6f, 1e6f)));
      high = std::max(high, static_cast<int>(std::clamp(std::trunc(r + 0.9999f), -1e6f, 1e6f)));
    }
  }
  // A box clipped away entirely leaves high at -9999 and is dropped here as well.
  if (low >= wat_y_rez || high < 0) return;
  auto* e = static_cast<Primitive_Yenter_Entry*>(
      Get_Block_Element(&Primitive_Yenter_List, sizeof(Primitive_Yenter_Entry), 10));
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  e->next = Primitive_Yenter_List_Head;
  if (Primitive_Yenter_List_Head) Primitive_Yenter_List_Head->prev = e;
  Primitive_Yenter_List_Head = e;
  // One row is added as a margin and one because raster rows count from 1. On 100 rows, high = 40
  // gives 42, and high = 99 is held to 100, the first row processed.
  e->entry_row = static_cast<std::int16_t>(std::min(high + 1, wat_y_rez - 1) + 1);
  e->instance = instance;
  e->primitive = primitive;
  e->surface = surface;
  e->render = render;
  e->inside_view = inside_view;
  e->surface_override = surface_override;
  if (ctm) e->ctm = *static_cast<const LdMatrix*>(ctm), e->has_ctm = true;
  if (inverse_ctm) e->inverse_ctm = *static_cast<const LdMatrix*>(inverse_ctm), e->has_inverse = true;
}

// Descending by entry row, entries of one row in the order the list held
// them: a merge sort of the list in place, bottom up, so that a frame of
// many instances costs n log n and asks for no memory.
void Sort_Primitive_Yenter_List() {
  Primitive_Yenter_Entry* list = Primitive_Yenter_List_Head;
  if (!list || !list->next) return;
  // Each pass merges neighbouring runs of this length, and a pass with a single merge has sorted
  // the list. Rows 3, 7, 7, 5 become 7, 3, 7, 5 and then 7, 7, 5, 3.
  for (std::size_t run = 1;; run *= 2) {
    Primitive_Yenter_Entry* head = nullptr;
    // Points at the link to be written next, so the first entry needs no special case.
    Primitive_Yenter_Entry** tail = &head;
    std::size_t merges = 0;
    for (Primitive_Yenter_Entry* left = list; left;) {
      ++merges;
      Primitive_Yenter_Entry* right = left;
      std::size_t left_size = 0;
      while (right && left_size < run) right = right->next, ++left_size;
      std::size_t right_size = run;
      // On equal rows the left run's entry, which came first, goes first.
      while (left_size > 0 || (right_size > 0 && right)) {
        Primitive_Yenter_Entry* taken;
        if (left_size == 0 || (right_size > 0 && right && right->entry_row > left->entry_row)) {
          taken = right, right = right->next, --right_size;
        } else {
          taken = left, left = left->next, --left_size;
        }
        *tail = taken;
        tail = &taken->next;
      }
      left = right;
    }
    *tail = nullptr;
    list = head;
    if (merges <= 1) break;
  }
  // The merges follow and rewrite only next, so the back links are rebuilt in one pass at the end.
  Primitive_Yenter_Entry* previous = nullptr;
  for (Primitive_Yenter_Entry* e = list; e; e = e->next) e->prev = previous, previous = e;
  Primitive_Yenter_List_Head = list;
}

// Restores the state the primitive was queued with, then renders it. Polygons taken in meanwhile
// leave their edges on edge_list_start, and Hidden() puts those into buckets before it works on
// the row.
void Process_Next_Primitive_in_Yenter_List(Primitive_Yenter_Entry* e) {
  if (!e) return;
  LX_Scene* s = curr_scene;
  if (!s->quiet)
    Lx_Report_Error(LX_INFO, "INFO_PREPROCESS_INST", "Render_Primitive()",
                    e->instance && e->instance->name ? e->instance->name : "", static_cast<long>(polynum));
  Lv_Render.inside_view = e->inside_view;
  Lv_Render.current_instance = e->instance;
  // Held at zero while the entry's surface is set up; the entry's own override takes effect only
  // afterwards.
  Lv_Render.surface_override = 0;
  setup_surface_variables(e->surface);
  Lv_Render.surface_override = e->surface_override;
  // The scene keeps pointers to the matrices: copies that outlive the entry.
  static LdMatrix ctm, inverse;
  ctm = e->ctm, inverse = e->inverse_ctm;
  // A matrix that was not given when the primitive was queued is passed as null, not as the zeros
  // left in the entry.
  combine_ctm_eye(e->has_ctm ? &ctm : nullptr, e->has_inverse ? &inverse : nullptr);
  if (e->render) e->render(e->primitive);
}

void EndZScanline() {
  if (zscanline_started) Hidden();
}

// Does nothing without an open frame, so a second call is harmless. The flag must drop here before
// StartZScanline() can open another frame, as it treats a raised flag as fatal.
void Finish_ZScanline() {
  if (!zscanline_started) return;
  dealloc_arrays();
  current_polygon = nullptr;
  zscanline_started = 0;
}

// Any pointer may be null if that figure is not wanted. Vertices and edges include those of holes,
// whereas polygons count outer rings alone.
void get_zscanline_statistics(int* polygons, int* max_spans, int* edges, int* vertices) {
  if (polygons) *polygons = polynum;
  if (max_spans) *max_spans = max_segments_used;
  if (edges) *edges = edgenum - 1;
  if (vertices) *vertices = pointnum - 1;
}
