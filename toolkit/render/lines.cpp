// Lines of the wireframe renderer: polylines to the device or its drivers,
// Bresenham lines, segment clipping against the image, the world axes,
// bounding boxes drawn in place of objects and the local axes a driver asks
// for.
#include "toolkit/render/lines.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_list.h"

// Draws wireframe lines, either pixel by pixel or by handing polylines to user-defined output
// drivers. World axes and bounding boxes are built as small polygons and sent through the render
// pipeline, while local axes are projected and clipped here and go straight to the first driver.
// Pixel rows start at the bottom and are flipped in place for receivers that count from the top.
// The two values below hold the surviving part of the segment being clipped, as fractions from its
// start to its end; clip_line resets them before its clip_edge calls narrow them, so clipping is
// not reentrant.
float clip_t0 = 0.0f, clip_t1 = 1.0f;

// Corner numbers of the six box faces, each listed in order around its outline. They depend on the
// corner order get_bb_values produces, so the two must change together.
const int bb_warp[6][4] = {{0, 5, 6, 7}, {0, 3, 2, 5}, {4, 3, 0, 7}, {6, 5, 2, 1}, {1, 2, 3, 4}, {1, 4, 7, 6}};


// One boundary test of Liang-Barsky clipping, keeping the fractions t with p * t <= q. Negative p
// means the segment is entering, which raises the lower bound; positive p means it is leaving,
// which lowers the upper one. With p zero the segment runs parallel to the boundary and q alone
// decides. Returns 1 when nothing is left.
int clip_edge(float p, float q) {
  if (p == 0.0f) return q < 0.0f ? 1 : 0;
  const float r = q / p;
  if (p < 0.0f) {
    if (r > clip_t1) return 1;
    clip_t0 = std::max(clip_t0, r);
  } else {
    if (r < clip_t0) return 1;
    clip_t1 = std::min(clip_t1, r);
  }
  return 0;
}

// Clips in place against the unit square widened by one pixel on each side, and returns nonzero
// when the segment lies wholly outside. With width 100, a line from x = -0.5 to 0.5 gets clip_t0 =
// 0.49, so its start moves to -0.01 and is then raised to 0.
int clip_line(float* p0, float* p1, int width, int height) {
  const float mx = 1.0f / static_cast<float>(width > 0 ? width : 1);
  const float my = 1.0f / static_cast<float>(height > 0 ? height : 1);
  clip_t0 = 0.0f, clip_t1 = 1.0f;
  const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  int rejected = clip_edge(-dx, p0[0] + mx) || clip_edge(dx, 1.0f + mx - p0[0]) || clip_edge(-dy, p0[1] + my) ||
                 clip_edge(dy, 1.0f + my - p0[1]);
  if (!rejected) {
    // Both new ends are measured from the original start, so it is saved before either point is
    // overwritten.
    const float x0 = p0[0], y0 = p0[1];
    if (clip_t1 < 1.0f) p1[0] = x0 + clip_t1 * dx, p1[1] = y0 + clip_t1 * dy;
    if (clip_t0 > 0.0f) p0[0] = x0 + clip_t0 * dx, p0[1] = y0 + clip_t0 * dy;
  }
  // Removes the margin on the low side only, and also runs for rejected segments; the high side
  // may stay up to one pixel above 1.
  for (float* p : {p0, p1}) {
    if (p[0] < 0.0f) p[0] = 0.0f;
    if (p[1] < 0.0f) p[1] = 0.0f;
  }
  return rejected;
}

void bres_draw_line(int x0, int y0, int x1, int y1) {
  bres_line(x0, y0, x1, y1, [](int x, int y) { set_pixel(x, y, 1, 0); });
}

namespace {

const char* line_instance_name() {
  const Comm_Type* i = Lv_Render.current_instance;
  return i ? i->name : nullptr;
}

const char* line_object_name() {
  const Comm_Type* i = Lv_Render.current_instance;
  const Comm_Type* m = i ? LX_Master_Of(i) : nullptr;
  return m ? m->name : nullptr;
}

// Drivers without a DrawPolygon entry are skipped and do not become the active driver. The answer
// is cleared first because one info record serves several drivers in turn, and an earlier reply
// must not count for the next. A nonzero answer raises the request for local axes, which is not
// lowered here.
void call_driver(LX_Output_Driver_Struct* d, LX_OD_Polyline_Info* info) {
  if (!d->DrawPolygon) return;
  if (Lv_Rodi) Lv_Rodi->active_driver = d;
  info->answer = 0;
  d->DrawPolygon(Lv_Rodi, info);
  if (info->answer) driver_wants_localaxes_displayed = 1;
}

// Applying it twice with the same height restores the rows: with height 480, row 10 becomes 469
// and then 10 again.
void flip(std::int16_t (*pixels)[2], int count, int height) {
  for (int i = 0; i < count; ++i) pixels[i][1] = static_cast<std::int16_t>(height - 1 - pixels[i][1]);
}

// The record points at the caller's pixels instead of copying them, so a later flip is seen by
// every driver given the same record. The names are borrowed from the current instance and its
// master, and may be null.
LX_OD_Polyline_Info polyline_info(std::int16_t (*pixels)[2], int count, int closed, const LX_Poly_Pipeline_Info* record) {
  LX_OD_Polyline_Info info{};
  info.pixels = pixels;
  info.count = static_cast<std::int16_t>(count);
  info.closed = static_cast<std::int16_t>(closed);
  info.selection = record ? record->selection : 0;
  info.picked = record ? record->picked : 0;
  info.instance_name = line_instance_name();
  info.object_name = line_object_name();
  return info;
}

}  // namespace

// Expects rows counted from the bottom. For a driver whose origin is not 1 the caller's array is
// flipped and stays that way on return.
void draw_polyline_to_driver(LX_Output_Driver_Struct* driver, std::int16_t (*pixels)[2], int count, int closed,
                             const LX_Poly_Pipeline_Info* record) {
  if (!driver || !pixels || count < 1) return;
  if (driver->origin != 1) flip(pixels, count, Lv_Rodi ? Lv_Rodi->render_height : 1);
  LX_OD_Polyline_Info info = polyline_info(pixels, count, closed, record);
  call_driver(driver, &info);
}

// Sends one polyline to the scene's output device. The pixels may come back flipped, so callers
// must not reuse them as if they were unchanged.
void draw_polylines(std::int16_t (*pixels)[2], int count, int closed, const LX_Poly_Pipeline_Info* record) {
  if (!pixels || count < 1 || !curr_scene) return;
  const std::int16_t device = curr_scene->output_device;
  const int height = Lv_Rodi ? Lv_Rodi->render_height : 1;
  LX_OD_Polyline_Info info = polyline_info(pixels, count, closed, record);
  const int drivers = LX_Device_Driver_Count();
  if (device == LX_DEVICE_USERDEFINED) {
    bool all_bottom = drivers > 0;
    for (int i = 0; i < drivers; ++i) all_bottom = all_bottom && LX_Device_Driver(i)->origin == 1;
    // When every driver counts from the bottom the pixels are already right, and returning here
    // spares both flips.
    if (all_bottom) {
      for (int i = 0; i < drivers; ++i) call_driver(LX_Device_Driver(i), &info);
      return;
    }
  }
  flip(pixels, count, height);
  if (device == LX_DEVICE_USERDEFINED) {
    bool some_bottom = false;
    for (int i = 0; i < drivers; ++i) {
      // Drivers counting from the top are served while the rows are flipped; the others wait until
      // the rows have been turned back.
      LX_Output_Driver_Struct* d = LX_Device_Driver(i);
      if (d->origin == 1) some_bottom = true;
      else call_driver(d, &info);
    }
    if (some_bottom) {
      const LX_Output_Driver_Struct* active = Lv_Rodi ? static_cast<LX_Output_Driver_Struct*>(Lv_Rodi->active_driver)
                                                      : nullptr;
      flip(pixels, count, active && active->y_resolution >= 2 ? active->y_resolution : height);
      for (int i = 0; i < drivers; ++i)
        if (LX_Device_Driver(i)->origin == 1) call_driver(LX_Device_Driver(i), &info);
    }
    return;
  }
  if (device == LX_DEVICE_DEBUG) {
    std::printf("PolyLine, %d vertices \n", count);
    return;
  }
  for (int i = 0; i + 1 < count; ++i) bres_draw_line(pixels[i][0], pixels[i][1], pixels[i + 1][0], pixels[i + 1][1]);
  if (closed && count > 1) bres_draw_line(pixels[count - 1][0], pixels[count - 1][1], pixels[0][0], pixels[0][1]);
  // A single point has no segment to draw, so a line from the point to itself marks its pixel.
  if (count == 1) bres_draw_line(pixels[0][0], pixels[0][1], pixels[0][0], pixels[0][1]);
}

// Takes eye-space ends back to world space, where the start of a world axis is the origin, so
// multiplying the end alone sets the length. With axes_scale 5, the x axis end (1, 0, 0) becomes
// (5, 0, 0). The shared temporary arrays must exist and hold at least two entries.
void render_axis_line(const LdHVector* from, const LdHVector* to) {
  if (!temp_vertex_array || !temp_colour_array || temp_array_size < 2) return;
  temp_vertex_array[0] = *from;
  temp_vertex_array[1] = *to;
  temp_vertex_array[0].w = temp_vertex_array[1].w = 1.0f;
  transform_tuples(temp_vertex_array, 2, &curr_scene->eye_to_world);
  const float k = curr_scene->axes_scale;
  temp_vertex_array[1].x *= k, temp_vertex_array[1].y *= k, temp_vertex_array[1].z *= k;
  temp_colour_array[0] = {1, 1, 1, 1};
  LX_Poly_Pipeline_Info line;
  init_poly_pipeline_info(&line, 1);
  line.num_vertices = 2;
  line.num_colours = 1;
  line.closed = 0;
  render_polygon(&line);
}

void display_axes() {
  LX_Scene* s = curr_scene;
  if (!s || s->render_level != LX_RENDER_WIREFRAME) return;
  static Surface_Type axes_surface;
  init_surface_to_default(&axes_surface);
  setup_surface_variables(&axes_surface);
  // Identity object matrices make the pipeline treat the axis points as world coordinates.
  static LdMatrix identity, inverse;
  make_identity(&identity);
  make_identity(&inverse);
  combine_ctm_eye(&identity, &inverse);
  const LdMatrix& w = s->world_to_eye;
  // With row vectors, the last row of world_to_eye is the world origin seen from the eye, and
  // adding row 0, 1 or 2 gives the tip of that unit axis.
  const LdHVector origin{w.m[3][0], w.m[3][1], w.m[3][2], 1.0f};
  for (int axis = 0; axis < 3; ++axis) {
    const LdHVector to{origin.x + w.m[axis][0], origin.y + w.m[axis][1], origin.z + w.m[axis][2], 1.0f};
    render_axis_line(&origin, &to);
  }
  // Detaches the axes' surface, so that later drawing does not pick it up as the current one.
  setup_surface_variables(nullptr);
  s->curr_surface = nullptr;
}

void show_boundingbox(const float* box) {
  LX_Scene* s = curr_scene;
  if (!s || !box || s->render_level != LX_RENDER_WIREFRAME) return;
  LdHVector corners[8];
  get_bb_values(box, corners);
  // The flag is up only while the faces are processed, so code they pass through can tell a box
  // from real geometry.
  drawing_bounding_box = 1;
  for (const auto& face : bb_warp) {
    // Each face works on its own copies, so changes made to the vertices downstream cannot reach
    // the shared corners.
    LdHVector vertices[4], colours[4], normals[4];
    for (int i = 0; i < 4; ++i) vertices[i] = corners[face[i]];
    const LX_RGBA c = Lv_Render.current_colour;
    colours[0] = {c.r, c.g, c.b, c.a};
    LX_Poly_Pipeline_Info r;
    init_poly_pipeline_info(&r, 0);
    r.vertices = vertices;
    r.colours = colours;
    r.normals = normals;
    r.num_vertices = 4;
    r.num_colours = s->fast_wireframe ? 0 : 1;
    r.closed = 1;
    if (s->fast_wireframe) fast_wireframe_process_poly_arrays(&r, 0);
    else process_poly_arrays(&r, 0);
  }
  drawing_bounding_box = 0;
}

namespace {

// Segments of the local-axes glyphs (letters and arrowheads) in the axes'
// unit frame, with the axis each belongs to.
struct Glyph_Segment {
  float from[3], to[3];
  int axis;
};
// Coordinates are fractions of the axis length. For x, the first two segments cross as a letter in
// the xy plane, the next two repeat it in the xz plane, and the last two run back from the tip as
// an arrowhead.
constexpr Glyph_Segment kGlyphs[22] = {
    {{0.75f, 0.05f, 0}, {0.85f, 0.15f, 0}, 0},   {{0.75f, 0.15f, 0}, {0.85f, 0.05f, 0}, 0},
    {{0.75f, 0, 0.05f}, {0.85f, 0, 0.15f}, 0},   {{0.75f, 0, 0.15f}, {0.85f, 0, 0.05f}, 0},
    {{1, 0, 0}, {0.9f, 0.075f, 0}, 0},           {{1, 0, 0}, {0.9f, -0.075f, 0}, 0},
    {{0.1f, 0.75f, 0}, {0.1f, 0.8f, 0}, 1},      {{0.1f, 0.8f, 0}, {0.15f, 0.85f, 0}, 1},
    {{0.1f, 0.8f, 0}, {0.05f, 0.85f, 0}, 1},     {{0, 0.75f, 0.1f}, {0, 0.8f, 0.1f}, 1},
    {{0, 0.8f, 0.1f}, {0, 0.85f, 0.15f}, 1},     {{0, 0.8f, 0.1f}, {0, 0.85f, 0.05f}, 1},
    {{0, 1, 0}, {0.075f, 0.9f, 0}, 1},           {{0, 1, 0}, {-0.075f, 0.9f, 0}, 1},
    {{0, 0.05f, 0.75f}, {0, 0.05f, 0.85f}, 2},   {{0, 0.05f, 0.85f}, {0, 0.15f, 0.75f}, 2},
    {{0, 0.15f, 0.75f}, {0, 0.15f, 0.85f}, 2},   {{0.05f, 0, 0.75f}, {0.15f, 0, 0.75f}, 2},
    {{0.15f, 0, 0.75f}, {0.05f, 0, 0.85f}, 2},   {{0.05f, 0, 0.85f}, {0.15f, 0, 0.85f}, 2},
    {{0, 0, 1}, {0, 0.075f, 0.9f}, 2},           {{0, 0, 1}, {0, -0.075f, 0.9f}, 2},
};

}  // namespace

// Draws only through the first driver, and only if it is open and the instance has valid axes with
// a valid origin. The steps must run in order: place the points, move them to eye space, check
// their depth, project, then clip and send each segment.
void display_local_axes(Comm_Type* instance) {
  if (!curr_scene || curr_scene->output_device != LX_DEVICE_USERDEFINED || !instance || instance->state == -1) return;
  const LdAxes* axes = LX_Instance_Of(instance)->axes;
  LX_Output_Driver_Struct* driver = LX_Device_Driver(0);
  if (!axes || !axes->axes_valid || !axes->origin_valid || !driver || !driver->opened) return;
  const float k = axes->scale;
  const float* o = axes->axes.m[3];
  // Scales a glyph point and sets it at the axes' origin, along the world directions or along the
  // instance's own axis rows. With origin (1, 0, 0), scale 2 and global alignment, the x tip (1,
  // 0, 0) lands at (3, 0, 0).
  const auto place = [&](const float* p) {
    LdHVector q{o[0], o[1], o[2], 1.0f};
    for (int a = 0; a < 3; ++a) {
      const float v = p[a] * k;
      if (axes->aligned_to_global) (&q.x)[a] += v;
      else q.x += v * axes->axes.m[a][0], q.y += v * axes->axes.m[a][1], q.z += v * axes->axes.m[a][2];
    }
    return q;
  };
  // Three axis lines from the origin, then the 22 glyph segments.
  std::vector<LdHVector> points;
  const float zero[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    float unit[3] = {0, 0, 0};
    unit[a] = 1.0f;
    points.push_back(place(zero));
    points.push_back(place(unit));
  }
  for (const Glyph_Segment& g : kGlyphs) {
    points.push_back(place(g.from));
    points.push_back(place(g.to));
  }
  const int n = static_cast<int>(points.size());
  ToEyeSpace(points.data(), nullptr, nullptr, nullptr, n, 0, 0);
  // A point on the eye plane cannot be projected; leave the axes out then.
  for (const LdHVector& p : points)
    if (Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC && !(p.z > 0.001f || p.z < -0.001f)) return;
  std::vector<LdHVector> ndc(points.size());
  ToNdcSpace(points.data(), ndc.data(), n, 0);
  const int w = Lv_Rodi ? Lv_Rodi->render_width : 1, h = Lv_Rodi ? Lv_Rodi->render_height : 1;
  // Points lie in pairs, so segment s owns entries 2s and 2s + 1.
  for (int s = 0; s < n / 2; ++s) {
    float p0[2] = {ndc[2 * s].x, ndc[2 * s].y}, p1[2] = {ndc[2 * s + 1].x, ndc[2 * s + 1].y};
    if (clip_line(p0, p1, w, h)) continue;
    // Clipping may leave a coordinate as high as 1 + 1/w, yet truncation still keeps it on the
    // image: with w = 100, 99 * 1.01 = 99.99 becomes pixel 99.
    std::int16_t pixels[2][2] = {{static_cast<std::int16_t>((w - 1) * p0[0]), static_cast<std::int16_t>((h - 1) * p0[1])},
                                 {static_cast<std::int16_t>((w - 1) * p1[0]), static_cast<std::int16_t>((h - 1) * p1[1])}};
    if (driver->origin != 1) flip(pixels, 2, h);
    LX_OD_Polyline_Info info{};
    info.pixels = pixels;
    info.count = 2;
    info.instance_name = instance->name;
    const Comm_Type* master = LX_Master_Of(instance);
    info.object_name = master ? master->name : nullptr;
    // The first three segments are the axes themselves and later ones take their axis from the
    // glyph table; s = 5 reads kGlyphs[2], which belongs to x. This lets the driver treat the
    // three axes differently.
    const int axis = s < 3 ? s : kGlyphs[s - 3].axis;
    info.x_axis = axis == 0, info.y_axis = axis == 1, info.z_axis = axis == 2;
    call_driver(driver, &info);
  }
}
