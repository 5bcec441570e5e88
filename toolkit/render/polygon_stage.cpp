// The last stage of the polygon pipeline: one polygon in primitive space
// made fit for the rasteriser of the render mode, the fast-wireframe
// variant, face culling, the outline drawer and the debug trace.
//
// The stage works on the caller's record but never writes past the counts
// the caller gave: completed attributes and projected points live in the
// stage's own buffers, a clipped polygon in the clipper's, and the record's
// array pointers are given back before the stage returns.
#include "toolkit/render/polygon_stage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/render/clipper.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/polyfile.h"
#include "toolkit/render/postscript_device.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/render/texture_mapping.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/surfaces/texture_projection.h"

// Carries a polygon from primitive space through eye space, clipping and projection to the scan
// converter or line drawer of the render mode. process_poly_arrays is the full route: it completes
// attributes, may leave early for the custom renderer or the polygon dump, and otherwise finds the
// plane, clips, shades, projects and culls before drawing. LX_Fast_Wireframe_Polygon is the short
// route, without shading or textures, which draws through a function its caller passes in. Both
// return 0 for a polygon handed on and 1 for a refused one, and share static buffers and the scene
// and render globals, so one polygon must be finished before the next begins.
float Lv_Debug_Device_Selector = 0.0f;

namespace {

// Buffers of the stage, reused from polygon to polygon.
struct Stage_Buffers {
  // The record's pointers may aim into these vectors while a polygon is in work, so resizing one
  // makes pointers taken from it earlier stale.
  std::vector<LdHVector> ndc, normals, colours;
  std::vector<std::int16_t> pixels;  // x, y pairs
};
Stage_Buffers buffers;

// Gives the record its own arrays back whatever way the stage leaves.
class Record_Arrays {
 public:
  // Saves pointers and counts, not contents: transforms done in place stay visible to the caller.
  // Other fields, such as the interpolation and shading flags, are not put back either.
  explicit Record_Arrays(LX_Poly_Pipeline_Info* r)
      : r_(r), v_(r->vertices), n_(r->normals), c_(r->colours), u_(r->utangents), w_(r->vtangents),
        t_(r->textures), counts_{r->num_vertices, r->num_normals, r->num_colours} {}
  // Without this the record would leave the stage pointing into buffers that the next polygon
  // overwrites.
  ~Record_Arrays() {
    r_->num_vertices = counts_[0], r_->num_normals = counts_[1], r_->num_colours = counts_[2];
    r_->vertices = v_, r_->normals = n_, r_->colours = c_;
    r_->utangents = u_, r_->vtangents = w_, r_->textures = t_;
  }
  Record_Arrays(const Record_Arrays&) = delete;
  Record_Arrays& operator=(const Record_Arrays&) = delete;

 private:
  LX_Poly_Pipeline_Info* r_;
  LdHVector *v_, *n_, *c_, *u_, *w_;
  LdVector* t_;
  std::int16_t counts_[3];
};

// The trace of the debug device: standard output or "debug.log".
class Trace {
 public:
  // Built once per polygon, so the log is opened for appending and closed again each time. With
  // any selector other than the two tested values the stream stays null and the trace is silent.
  Trace() {
    const LX_Scene* s = curr_scene;
    if (!s || s->output_device != LX_DEVICE_DEBUG) return;
    if (Lv_Debug_Device_Selector == -999.0f) {
      stream_ = stdout;
    } else if (Lv_Debug_Device_Selector == -888.0f) {
      // A link planted under the name is not followed.
      const int fd = ::open("debug.log", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        stream_ = LX_Open_Descriptor_Stream(fd, "a");
        owned_ = stream_ != nullptr;
      }
    }
  }
  ~Trace() {
    // Standard output is borrowed, not owned, and must stay open for the rest of the program.
    if (owned_) std::fclose(stream_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  FILE* stream() const { return stream_; }
  void text(const char* t) const {
    if (stream_) std::fputs(t, stream_);
  }

 private:
  FILE* stream_ = nullptr;
  bool owned_ = false;
};

// Gives an empty string in place of a missing instance or name, so the reports below never receive
// a null.
const char* stage_instance_name() {
  const Comm_Type* i = Lv_Render.current_instance;
  return i && i->name ? i->name : "";
}

// Repeats the last of count values up to n in the stage's buffer.
void complete(LdHVector*& values, std::int16_t& count, int n, std::vector<LdHVector>& own) {
  // An empty list has no last value to repeat and a full one needs nothing; both stay as they are.
  // With two values a, b and n = 4 the result is a, b, b, b.
  if (count < 1 || count >= n || !values) return;
  // A list completed earlier may already live in this buffer, and a vector must not be assigned
  // from its own elements.
  if (values != own.data()) own.assign(values, values + count);
  own.resize(static_cast<std::size_t>(n));
  std::fill(own.begin() + count, own.end(), own[count - 1]);
  values = own.data();
  count = static_cast<std::int16_t>(n);
}

// Grows but never shrinks, and keeps old contents, so only the first n entries written for the
// current polygon mean anything.
LdHVector* ndc_room(int n) {
  if (buffers.ndc.size() < static_cast<std::size_t>(n)) buffers.ndc.resize(static_cast<std::size_t>(n));
  return buffers.ndc.data();
}

// Unclipped points may lie far outside the image: kept within 16 bits.
std::int16_t to_pixel(float v) {
  // The negated comparisons also catch a NaN, which becomes -32768; converting a value outside the
  // range to 16 bits would be undefined. 40000 gives 32767, and 12.9 gives 12.
  if (!(v > -32768.0f)) return -32768;
  if (!(v < 32767.0f)) return 32767;
  return static_cast<std::int16_t>(v);
}

bool ndc_finite(const LdHVector* ndc, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(ndc[i].x) || !std::isfinite(ndc[i].y) || !std::isfinite(ndc[i].z)) return false;
  return true;
}

}  // namespace

// The first source that decides wins: bounding boxes, then an override on the current instance,
// then the scene. An override outside the three known tokens falls through to the scene's setting.
std::int16_t LX_Culling_Mode() {
  if (drawing_bounding_box) return LX_CULL_BACK;
  if (const Comm_Type* i = Lv_Render.current_instance; i && i->state != -1) {
    const LX_Instance_Attributes* a = LX_Instance_Of(i)->attributes;
    if (a && (a->culling_override == LX_CULL_FRONT || a->culling_override == LX_CULL_BACK ||
              a->culling_override == LX_CULL_OFF))
      return a->culling_override;
  }
  return curr_scene->culling;
}

namespace {

// A negative red component marks the current colour as not set, and opaque white takes its place.
LX_RGBA current_colour() {
  const LX_RGBA c = Lv_Render.current_colour;
  return c.r >= 0.0f ? c : LX_RGBA{1, 1, 1, 1};
}

// A closed outline has as many edges as vertices, an open one has one fewer: four vertices give 4
// or 3.
int16_t lines_of(int n, int closed) { return static_cast<std::int16_t>(closed ? n : n - 1); }

// The device's foreground becomes the polygon's first colour, unless the
// fast-wireframe option keeps the white it set.
void set_wireframe_colour(const LX_Poly_Pipeline_Info* r, int nc) {
  if (curr_scene->fast_wireframe) return;
  const LX_RGBA c = nc > 0 && r->colours ? LX_RGBA{r->colours[0].x, r->colours[0].y, r->colours[0].z,
                                                   r->colours[0].w}
                                         : current_colour();
  LX_Set_Device_Color(&c, 1);
}

void draw_wireframe(const LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, int nc) {
  set_wireframe_colour(r, nc);
  draw_ndc_outline(ndc, n, r->closed, r);
  // Counted from the vertices, so edges that the outline drawer later drops at the image border
  // are included.
  num_lines_drawn += lines_of(n, r->closed);
}

// Single step waits for a key only where someone can press one.
void single_step() {
  if (curr_scene->single_stepping && ::isatty(STDIN_FILENO)) Lx_Get_Key();
}

// Hands the polygon over after the scene's point and normal matrices only; the steps to eye space,
// clipping, projection and culling are left out on this route.
int custom_path(LX_Poly_Pipeline_Info* r, int n, std::int16_t nn, std::int16_t nc, std::int16_t kinds,
                std::int16_t tflag) {
  LX_Scene* s = curr_scene;
  LdHVector normal{0, 0, 1, 1};
  // Has to run before the vertices are moved: the normal made here goes through normal_xform in
  // the loop below with any others, so one taken from moved points would be transformed twice.
  if (Lv_Render.attributes_needed && nn == 0) {
    if (r->facet_normal) normal = {r->facet_normal[0], r->facet_normal[1], r->facet_normal[2], 1};
    else makenormal(r->vertices, static_cast<std::int16_t>(n), &normal.x);
    buffers.normals.assign(1, normal);
    r->normals = buffers.normals.data();
    nn = 1;
  }
  if (s->point_xform) transform_tuples(r->vertices, n, s->point_xform);
  for (int i = 0; i < nn && r->normals; ++i) {
    if (s->normal_xform) norm_xform_tuple(&r->normals[i].x, &r->normals[i].x, s->normal_xform);
    LX_Normalize(&r->normals[i].x);
  }
  // Tangents are moved only for a renderer that asks for them; otherwise they stay in primitive
  // space.
  if (r->has_tangents && udr_cbi.wants_tangents && r->utangents && r->vtangents) {
    for (int i = 0; i < n; ++i) {
      for (LdHVector* t : {&r->utangents[i], &r->vtangents[i]}) {
        if (s->normal_xform) norm_xform_tuple(&t->x, &t->x, s->normal_xform);
        LX_Normalize(&t->x);
      }
    }
  }
  udr_cbi.polygon = r;
  udr_cbi.inside_view = static_cast<std::uint8_t>(Lv_Render.inside_view && udr_cbi.wants_box_clipping);
  r->surface_name = s->curr_surface ? s->curr_surface->name : nullptr;
  // The stage works on local counts and flags, so they must be stored in the record before the
  // request reads it. The caller's Record_Arrays puts the three counts back afterwards.
  r->num_normals = nn, r->num_colours = nc, r->texture_kinds = kinds, r->has_texture_coords = tflag;
  if (Send_CustomRenderer_Request(&udr_cbi, LX_UDR_POLYGON) != 0)
    Lx_Report_Error(LX_FATAL, "ERR_UDR_POLYDATA", "process_poly_arrays()");
  return 0;
}

}  // namespace

int LX_Cull_Polygon(const LdHVector* ndc, int n) { return LX_Cull_Polygon(ndc, n, LX_Culling_Mode()); }

int LX_Cull_Polygon(const LdHVector* ndc, int n, std::int16_t mode) {
  // Any mode other than front or back keeps the polygon, and so does a projected area of exactly
  // zero, since both tests below are strict.
  if (mode != LX_CULL_FRONT && mode != LX_CULL_BACK) return 0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const LdHVector &a = ndc[i], &b = ndc[(i + 1) % n];
    // Sums to twice the signed area, with the modulo closing the last edge. For (0,0), (1,0),
    // (1,1), (0,1) the terms are 0, 0, 2 and 0, so s becomes -2: front culling drops this polygon
    // and back culling keeps it.
    sum += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  double s = -sum;
  // A mirror turns the winding over: the reflection map's mirrored world,
  // or else the camera's own mirror plane.
  const Camera_Type* camera = LX_Active_Camera();
  // The two mirror cases are joined into one flip; when both hold, the sign still turns only once.
  if (Lv_Rendering_Reflect_Map || (camera && camera->inversion && camera->inversion->enabled)) s = -s;
  if (mode == LX_CULL_FRONT) return s < 0.0 ? 1 : 0;
  if (mode == LX_CULL_BACK) return s > 0.0 ? 1 : 0;
  return 0;
}

// Wireframe and unshaded painters mode return a fixed value at once; the other modes collect bits
// and add a base set at the end. For example, z-buffer mode with transparency and smooth shading,
// an override of LX_SHADE_DISABLED, no image texture and no tangents gives 0x40 | 0x04 | 0x09 =
// 0x4D.
std::uint8_t compute_interpolation_flags(const LX_Poly_Pipeline_Info* r, const Surface_Type* surface,
                                         std::int16_t kinds) {
  const LX_Scene* s = curr_scene;
  const std::int16_t mode = s->render_level;
  if (mode == LX_RENDER_WIREFRAME) return 0x08;
  if (mode == LX_RENDER_PAINTERS && s->shading == LX_SHADE_OFF) return 0x01;
  std::uint8_t f = 0;
  if (Lv_Render.txtr_coords_needed && surface && (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) &&
      (kinds == LX_TXTR_KIND_2D || kinds == (LX_TXTR_KIND_2D | LX_TXTR_KIND_3D)))
    f = 0x02;
  if (mode == LX_RENDER_SHADOWMAP) f |= 0x08;
  if (s->transparency) f |= 0x40;
  if (s->shading == LX_SHADE_SMOOTH && surface &&
      (surface->shading_override == LX_SHADE_DISABLED || surface->shading_override == LX_SHADE_SMOOTH))
    f |= 0x04;
  return static_cast<std::uint8_t>(Lv_Render.tangents_needed && r->has_tangents ? f | 0x39 : f | 0x09);
}

// Takes its counts as arguments because process_poly_arrays keeps the current ones in locals, not
// in the record. An attribute is printed only on vertices that have an entry, so a single normal
// shows up on the first line alone.
void print_pipeline_data(FILE* out, const LX_Poly_Pipeline_Info* r, int n, int normals, int colours, int texture) {
  if (!out || !r) return;
  const bool tangents = r->has_tangents && r->utangents && r->vtangents;
  std::fprintf(out, "\t(Vertices)");
  if (normals) std::fprintf(out, " (Normals)");
  if (colours) std::fprintf(out, " (Colours)");
  if (texture) std::fprintf(out, " (Texture)");
  if (tangents) std::fprintf(out, " (Tangent U) (Tangent V)");
  std::fprintf(out, "\n");
  for (int i = 0; i < n; ++i) {
    const LdHVector& v = r->vertices[i];
    std::fprintf(out, "\tV:(%.2g,%.2g,%.2g,%.2g)", v.x, v.y, v.z, v.w);
    if (i < normals && r->normals) std::fprintf(out, " N:(%.2g,%.2g,%.2g)", r->normals[i].x, r->normals[i].y, r->normals[i].z);
    if (i < colours && r->colours)
      std::fprintf(out, " C:(%.2g,%.2g,%.2g,%.2g)", r->colours[i].x, r->colours[i].y, r->colours[i].z, r->colours[i].w);
    if (texture && r->textures) std::fprintf(out, " T:(%.2g,%.2g)", r->textures[i].x, r->textures[i].y);
    if (tangents) {
      std::fprintf(out, " TU:(%.2g,%.2g,%.2g)", r->utangents[i].x, r->utangents[i].y, r->utangents[i].z);
      std::fprintf(out, " TV:(%.2g,%.2g,%.2g)", r->vtangents[i].x, r->vtangents[i].y, r->vtangents[i].z);
    }
    std::fprintf(out, "\n");
  }
}

// PostScript receives the normalised coordinates as one path; raster output goes to pixels, either
// clipped edge by edge or as the whole outline.
void draw_ndc_outline(const LdHVector* ndc, int count, int closed, const LX_Poly_Pipeline_Info* record) {
  const LX_Scene* s = curr_scene;
  if (!ndc || count < 1 || !s) return;
  const std::int16_t device = s->output_device;
  if (device == LX_DEVICE_POSTSCRIPT) {
    FILE* ps = output_device_stream;
    ps_newpath(ps, 0, record);
    ps_moveto(ps, ndc[0].x, ndc[0].y, ndc[0].z);
    for (int i = 1; i < count; ++i) ps_lineto(ps, ndc[i].x, ndc[i].y, ndc[i].z);
    if (closed) ps_closepath(ps);
    ps_stroke(ps);
    return;
  }
  if (device == LX_DEVICE_DXFLINES) return;  // the DXF-lines device writes nothing
  // Without render data the size falls back to 1, which puts every finite point on pixel 0.
  const int w = Lv_Rodi ? Lv_Rodi->render_width : 1, h = Lv_Rodi ? Lv_Rodi->render_height : 1;
  const bool clip = s->show_normals || s->show_tangents || LX_Lines_Clipped_To_Image();
  if (clip) {
    // Scales by w - 1 so that 1.0 lands on the last pixel: at width 640, x = 1 gives 639 and x =
    // 0.5 gives 319.
    const auto pixel_x = [&](float x) { return to_pixel((w - 1) * x); };
    const auto pixel_y = [&](float y) { return to_pixel((h - 1) * y); };
    std::vector<std::int16_t>& px = buffers.pixels;
    px.clear();
    const int edges = closed ? count : count - 1;
    for (int i = 0; i < edges; ++i) {
      // The edge is copied because clip_line shortens its end points in place, and the
      // neighbouring edge still needs the unclipped vertex.
      float p0[2] = {ndc[i].x, ndc[i].y}, p1[2] = {ndc[(i + 1) % count].x, ndc[(i + 1) % count].y};
      if (clip_line(p0, p1, w, h)) continue;
      const std::int16_t a[2] = {pixel_x(p0[0]), pixel_y(p0[1])}, b[2] = {pixel_x(p1[0]), pixel_y(p1[1])};
      const std::size_t k = px.size();
      // Edges that meet share a point, stored once: A-B followed by B-C gives A, B, C. An edge
      // that starts elsewhere, as after a clipped one, adds its own start.
      if (k < 2 || px[k - 2] != a[0] || px[k - 1] != a[1]) px.insert(px.end(), {a[0], a[1]});
      px.insert(px.end(), {b[0], b[1]});
    }
    if (px.empty()) return;
    // Edges were clipped one by one: the stored run is an open polyline.
    draw_polylines(reinterpret_cast<std::int16_t(*)[2]>(px.data()), static_cast<int>(px.size() / 2), 0, record);
    return;
  }
  draw_polylines(LX_Ndc_To_Pixels(ndc, count), count, closed, record);
}

// Lines need the two-dimensional clip only when the scene asks for it, the object is not known to
// lie inside the view, and view volume clipping is off.
bool LX_Lines_Clipped_To_Image() {
  const LX_Scene* s = curr_scene;
  return s && s->line_clipping && !Lv_Render.inside_view && !s->view_volume_clipping;
}

// The result points into the shared pixel buffer and holds only until the next call here or the
// next clipped outline. A negative count is treated as zero.
std::int16_t (*LX_Ndc_To_Pixels(const LdHVector* ndc, int count))[2] {
  const int w = Lv_Rodi ? Lv_Rodi->render_width : 1, h = Lv_Rodi ? Lv_Rodi->render_height : 1;
  std::vector<std::int16_t>& px = buffers.pixels;
  px.resize(2 * static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    px[2 * i] = to_pixel((w - 1) * ndc[i].x);
    px[2 * i + 1] = to_pixel((h - 1) * ndc[i].y);
  }
  return reinterpret_cast<std::int16_t(*)[2]>(px.data());
}

void draw_polygon_outline(int count, int closed, const LX_Poly_Pipeline_Info* record) {
  if (!temp_ndc_array) return;
  // The count is limited to the size of the shared array, so a larger one draws only the points
  // that exist.
  draw_ndc_outline(temp_ndc_array, std::min(count, static_cast<int>(temp_array_size)), closed, record);
}

// Works on local copies of the counts, which clipping and completion change, and stores them in
// the record just before a consumer reads them. The slot argument is unused.
int process_poly_arrays(LX_Poly_Pipeline_Info* r, int) {
  LX_Scene* s = curr_scene;
  // Must come before any step that swaps an array pointer, since it saves what the record holds at
  // this moment.
  const Record_Arrays restore(r);
  const Trace trace;
  const std::int16_t mode = s->render_level;
  int n = r->num_vertices;
  std::int16_t nn = r->num_normals, nc = r->num_colours, kinds = r->texture_kinds, tflag = r->has_texture_coords;
  const auto reject = [&]() {
    trace.text("*** The polgyon was culled or clipped out of the scene. ***\n\n");
    return 1;
  };
  if (n < 2) {
    Lx_Report_Error(LX_WARNING, "ERR_2FEWVERT", "process_poly_arrays()", n, stage_instance_name());
    return reject();
  }
  // Surplus normals or colours are cut to the vertex count after a warning, and the polygon goes
  // on: 5 normals on 4 vertices become 4.
  if (nn > n || nc > n) {
    Lx_Report_Error(LX_WARNING, "ERR_NORMCOLVERT", "process_poly_arrays()", static_cast<int>(nn),
                    static_cast<int>(nc), n, stage_instance_name());
    nn = std::min<std::int16_t>(nn, static_cast<std::int16_t>(n));
    nc = std::min<std::int16_t>(nc, static_cast<std::int16_t>(n));
  }
  if (Lv_Render.attributes_needed) {
    // Only partial lists of two or more are filled up here. A single value stands for the whole
    // polygon and must stay single until the shading flags are set from the counts.
    if (nc >= 2) complete(r->colours, nc, n, buffers.colours);
    if (nn >= 2) complete(r->normals, nn, n, buffers.normals);
  } else {
    nn = 0;
  }
  // Wireframe is left out because set_wireframe_colour falls back to the current colour by itself.
  if (nc == 0 && mode != LX_RENDER_WIREFRAME) {
    const LX_RGBA c = current_colour();
    buffers.colours.assign(1, LdHVector{c.r, c.g, c.b, c.a});
    r->colours = buffers.colours.data();
    nc = 1;
  }
  Surface_Type* surface = s->curr_surface;
  // Settles which texture kinds and coordinates the rasteriser may rely on. A surface without
  // layers, or a render without active textures, clears both.
  if (Lv_Render.active_textures && surface && surface->layers) {
    if (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) {
      const Comm_Type* instance = Lv_Render.current_instance;
      if (const LdTxtrParam* projection = instance ? LX_DetermineIfTxtrProjEnabled(instance) : nullptr;
          projection && r->textures) {
        project_texture_coords(r, n, projection, instance, s->point_xform, s->normal_xform,
                               Lv_Render.tangents_needed != 0);
        tflag = 1;
      }
      // With an image texture but no coordinates, the polygon falls back to the procedural kind if
      // the surface has such a texture, and to none otherwise.
      if (!tflag && (kinds == 192 || kinds == LX_TXTR_KIND_2D))
        kinds = (surface->flags & LX_SURF_HAS_PROC_TEXTURE) ? LX_TXTR_KIND_3D : 0;
    } else if (surface->flags & LX_SURF_HAS_PROC_TEXTURE) {
      if (kinds) kinds = LX_TXTR_KIND_3D;
      tflag = 0;
    } else {
      kinds = 0, tflag = 0;
    }
  } else {
    kinds = 0, tflag = 0;
  }
  max_polygon_vertices = static_cast<std::int16_t>(std::max<int>({max_polygon_vertices, n, nn}));
  // Counted before the custom and dump branches leave, so their polygons are included; the edge-on
  // test and face culling below take one off again.
  ++num_polygons_processed;
  if (mode == LX_RENDER_CUSTOM) return custom_path(r, n, nn, nc, kinds, tflag);

  r->interpolation_flags = compute_interpolation_flags(r, surface, kinds);
  // Records whether fewer than two colours (0x02) or normals (0x04) came in, before later steps
  // spread single values over all vertices. One colour with four normals gives 0x02.
  r->shading_flags = static_cast<std::uint8_t>((nc < 2 ? 0x02 : 0) | (nn < 2 ? 0x04 : 0));
  if (trace.stream()) {
    trace.text("Pipeline data in primitive-space coordinates:\n");
    print_pipeline_data(trace.stream(), r, n, nn, nc, tflag);
  }
  // Has to leave before ToEyeSpace, because append_to_polyfile applies the object-to-world
  // matrices itself and expects primitive-space points.
  if (s->output_device == LX_DEVICE_POLYFILE) {
    r->num_vertices = static_cast<std::int16_t>(n);
    if (output_device_stream) append_to_polyfile(output_device_stream, r, n, nn, nc, tflag);
    return 0;
  }
  const Camera_Type* camera = LX_Active_Camera();
  const bool perspective = Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC;
  std::int16_t code = 32;
  bool second_stage = false;
  if (s->ewa_in_use && (kinds == 192 || kinds == LX_TXTR_KIND_2D) && Lv_Render.active_textures && surface &&
      (surface->flags & LX_SURF_HAS_IMAGE_TEXTURE) && tflag && r->textures && s->point_xform) {
    // Needs the vertices still in primitive space, so it runs before ToEyeSpace; second_stage
    // remembers that the result may be finished after projection.
    code = make_ndc2texture_matrix(r->vertices, n, r->textures, s->point_xform);
    second_stage = true;
  }
  if (code == 32 && perspective) code = 48;

  const int tangent_flag = r->has_tangents && Lv_Render.tangents_needed;
  // Changes the record's arrays in place; from here on points, normals and needed tangents are in
  // eye space.
  ToEyeSpace(r->vertices, r->normals, r->utangents, r->vtangents, n, nn, tangent_flag);
  if (trace.stream()) {
    trace.text("Pipeline data in eye coordinates:\n");
    print_pipeline_data(trace.stream(), r, n, nn, nc, tflag);
  }
  Poly_Plane plane{0, 0, 1, 0, 0};
  if (mode != LX_RENDER_WIREFRAME && n >= 3) {
    float normal[3] = {0, 0, 1};
    if (r->facet_normal) {
      const LdMatrix* m = Lv_Render.world_space_data ? &s->eye_to_world : &s->eye_to_prim;
      // The matrix runs from eye space back to the facet's own space, against the direction of the
      // points, because normals transform by the inverse transpose.
      norm_xform_tuple(r->facet_normal, normal, m);
      plane.valid = LX_Normalize(normal) != -1.0f;
    }
    // Fallback for a missing or zero-length facet normal. The vertices are already in eye space,
    // so this normal needs no matrix.
    if (!plane.valid && makenormal(r->vertices, static_cast<std::int16_t>(n), normal)) {
      reflect_point(normal);
      plane.valid = 1;
    }
    if (plane.valid) {
      plane.a = normal[0], plane.b = normal[1], plane.c = normal[2];
      // Chosen so that a*x + b*y + c*z + d is zero at the first vertex: normal (0, 0, 1) through
      // (1, 2, 5) gives d = -5.
      plane.d = -(r->vertices[0].x * normal[0] + r->vertices[0].y * normal[1] + r->vertices[0].z * normal[2]);
      // Drops polygons seen edge-on. In an orthographic view that means a normal at right angles
      // to the viewing axis; in perspective it means a plane through the eye, whose distance from
      // the origin is |d|.
      if ((!perspective && std::fabs(normal[2]) < 0.001f) || (perspective && std::fabs(plane.d) < 0.0001f)) {
        --num_polygons_processed;
        return reject();
      }
    }
  }
  if (!Lv_Render.inside_view && pipeline_clipping_on) {
    const int original = n;
    std::int16_t count = static_cast<std::int16_t>(n);
    const int single = n < 3 || !Lv_Render.attributes_needed;
    // Updates all three counts. The vertex count can also rise: a triangle with one corner cut off
    // leaves four vertices.
    ClipPolygon(single, r, &count, &nn, &nc, tflag);
    n = count;
    if (n < 2) return reject();
    max_polygon_vertices = static_cast<std::int16_t>(std::max<int>(max_polygon_vertices, n));
    if (n != original && trace.stream()) {
      std::fprintf(trace.stream(), "--> Polygon was clipped to %d vertices (original = %d)\n", n, original);
      trace.text("_Clipped_ pipeline data in eye coordinates:\n");
      print_pipeline_data(trace.stream(), r, n, nn, nc, tflag);
    }
  }
  if (Lv_Render.attributes_needed && mode != LX_RENDER_WIREFRAME) {
    // The facet's plane normal serves the whole polygon. If no plane was found, this is the
    // initial (0, 0, 1).
    if (nn == 0) {
      buffers.normals.assign(1, LdHVector{plane.a, plane.b, plane.c, 1});
      r->normals = buffers.normals.data();
      nn = 1;
    }
    // Runs after clipping because n may have changed. Smooth and Gouraud shading need a normal at
    // each vertex, while flat shading can keep one.
    if (s->shading == LX_SHADE_SMOOTH || s->shading == LX_SHADE_GOURAUD) complete(r->normals, nn, n, buffers.normals);
    complete(r->colours, nc, n, buffers.colours);
  }
  const std::int16_t surface_shading = surface ? surface->shading_override : LX_SHADE_DISABLED;
  if (shaded_render_mode && surface_shading != LX_SHADE_OFF) {
    const auto flat_or_gouraud = [](std::int16_t v) { return v == LX_SHADE_FLAT || v == LX_SHADE_GOURAUD; };
    // Flat and Gouraud lighting is worked out here while the vertices are in eye space, if either
    // the scene or the surface asks for it. With Gouraud the bit for fewer than two colours is
    // cleared, so the rasteriser does not take the polygon as single-coloured.
    if (flat_or_gouraud(s->shading) || flat_or_gouraud(surface_shading)) {
      const float plane_normal[3] = {plane.a, plane.b, plane.c};
      ShadePolygon(r->vertices, r->normals, r->colours, n, surface, plane_normal);
      if (s->shading == LX_SHADE_GOURAUD || surface_shading == LX_SHADE_GOURAUD) r->shading_flags &= ~0x02;
    }
  }
  if (shaded_render_mode && (surface_shading == LX_SHADE_OFF || s->shading == LX_SHADE_OFF) && s->transparency &&
      nc > 0 && r->colours && r->colours[0].w < 1.0f) {
    LdHVector& c = r->colours[0];
    // Unlit transparent polygons get their colour weighted by opacity: (1, 0.5, 0) with alpha 0.5
    // becomes (0.5, 0.25, 0).
    c.x *= c.w, c.y *= c.w, c.z *= c.w;
  }
  // Projected points go to a separate buffer because the rasterisers receive the eye-space
  // vertices in the record as well.
  LdHVector* ndc = ndc_room(n);
  ToNdcSpace(r->vertices, ndc, n, 1);
  // A point that projects to no number cannot be scanned or drawn.
  if (!ndc_finite(ndc, n)) {
    Lx_Report_Error(LX_WARNING, "ERR_NDC_NOT_FINITE", "process_poly_arrays()", stage_instance_name());
    return reject();
  }
  if (trace.stream()) {
    trace.text("Pipeline vertices in NDC coordinates:\n");
    for (int i = 0; i < n; ++i) std::fprintf(trace.stream(), "\t%d : (%g,%g)\n", i, ndc[i].x, ndc[i].y);
    trace.text("\n");
  }
  // Lines have no facing, and holes are exempt from the test whatever their winding.
  if (n >= 3 && !r->hole && LX_Cull_Polygon(ndc, n)) {
    --num_polygons_processed;
    return reject();
  }
  // The second step needs both eye-space and projected points as well as a valid plane, and is
  // taken only for orthographic views.
  if (second_stage && n >= 3 && !perspective && plane.valid && camera) {
    const float p[4] = {plane.a, plane.b, plane.c, 1.0f};
    code = part2_make_ndc2texture_matrix(r->vertices, ndc, r->textures, code, p);
  }
  // The drawers read the record, so it must show the clipped and completed counts; Record_Arrays
  // restores the caller's on return.
  r->num_vertices = static_cast<std::int16_t>(n);
  r->num_normals = nn, r->num_colours = nc;
  switch (mode) {
    case LX_RENDER_ZBUFFER:
      if (n < 3) break;
      // Unlit polygons are filled with their first colour alone; the others go to the full
      // z-buffer routine with plane and texture data.
      if (s->shading == LX_SHADE_OFF || surface_shading == LX_SHADE_OFF) {
        const LX_RGBA c = nc > 0 ? LX_RGBA{r->colours[0].x, r->colours[0].y, r->colours[0].z, r->colours[0].w}
                                 : current_colour();
        ScanOutPoly(ndc, &c, n);
      } else {
        PolyZBuffer(r, ndc, n, surface, kinds, code, &plane);
      }
      break;
    case LX_RENDER_WIREFRAME: draw_wireframe(r, ndc, n, nc); break;
    case LX_RENDER_HIDDENRAS:
    case LX_RENDER_ZSCANLINE:
    case LX_RENDER_SHADOWMAP:
      if (n >= 3) PolyZScanline(r, ndc, n, kinds, surface, code, &plane);
      break;
    case LX_RENDER_PAINTERS:
      if (n >= 3) Poly_Painters_Zbuffer(r, ndc, n, surface, kinds, code, &plane);
      break;
    default: break;
  }
  single_step();
  return 0;
}

// Expects n of at least 2 and a caller that restores the record, since colours and vertices may be
// redirected to other buffers. The colour none is used only for the custom renderer, when the
// record brings no colours.
int LX_Fast_Wireframe_Polygon(LX_Poly_Pipeline_Info* r, int n, const LdMatrix* to_eye, const LX_RGBA& none,
                              std::int16_t culling, const char* caller, LX_Fast_Wire_Draw draw, const void* context) {
  LX_Scene* s = curr_scene;
  max_polygon_vertices = static_cast<std::int16_t>(std::max<int>(max_polygon_vertices, n));
  ++num_polygons_processed;
  // Leaves before the eye transform, as custom_path does, so the renderer receives points moved by
  // point_xform only.
  if (s->render_level == LX_RENDER_CUSTOM) {
    if (r->num_colours == 0) {
      buffers.colours.assign(1, LdHVector{none.r, none.g, none.b, none.a});
      r->colours = buffers.colours.data();
      r->num_colours = 1;
    }
    if (s->point_xform) transform_tuples(r->vertices, n, s->point_xform);
    udr_cbi.polygon = r;
    udr_cbi.inside_view = static_cast<std::uint8_t>(Lv_Render.inside_view && udr_cbi.wants_box_clipping);
    r->surface_name = s->curr_surface ? s->curr_surface->name : nullptr;
    Send_CustomRenderer_Request(&udr_cbi, LX_UDR_POLYGON);
    num_lines_drawn += lines_of(n, r->closed);
    return 0;
  }
  transform_tuples(r->vertices, n, to_eye);
  if (!Lv_Render.inside_view && pipeline_clipping_on) {
    std::int16_t count = static_cast<std::int16_t>(n);
    // Null attribute counts go with the single flag: only the vertices matter for an outline.
    ClipPolygon(1, r, &count, nullptr, nullptr, 0);
    n = count;
    if (n < 2) return 1;
    max_polygon_vertices = static_cast<std::int16_t>(std::max<int>(max_polygon_vertices, n));
  }
  LdHVector* ndc = ndc_room(n);
  ToNdcSpace(r->vertices, ndc, n, 1);
  if (!ndc_finite(ndc, n)) {
    Lx_Report_Error(LX_WARNING, "ERR_NDC_NOT_FINITE", caller, stage_instance_name());
    return 1;
  }
  // The culling mode comes from the caller, so this route does not look it up itself.
  if (n >= 3 && !r->hole && LX_Cull_Polygon(ndc, n, culling)) {
    --num_polygons_processed;
    return 1;
  }
  // The context is passed through untouched; the drawing function gets the clipped count n, not
  // the one in the record.
  draw(r, ndc, n, context);
  num_lines_drawn += lines_of(n, r->closed);
  return 0;
}

int fast_wireframe_process_poly_arrays(LX_Poly_Pipeline_Info* r, int) {
  const Record_Arrays restore(r);
  const int n = r->num_vertices;
  if (n < 2) {
    Lx_Report_Error(LX_WARNING, "ERR_2FEWVERT", "fast_wireframe_process_poly_arrays()", n, stage_instance_name());
    return 1;
  }
  // Data already in world space must skip the primitive's own placement, so the matrix is chosen
  // by the space of the points.
  const LdMatrix* to_eye = Lv_Render.world_space_data ? &curr_scene->world_to_eye : &curr_scene->prim_to_eye;
  const auto draw = [](const LX_Poly_Pipeline_Info* p, const LdHVector* ndc, int count, const void*) {
    set_wireframe_colour(p, p->num_colours);
    draw_ndc_outline(ndc, count, p->closed, p);
  };
  return LX_Fast_Wireframe_Polygon(r, n, to_eye, current_colour(), LX_Culling_Mode(),
                                   "fast_wireframe_process_poly_arrays()", draw, nullptr);
}
