// Raster memory of the z-buffer and painter's modes: depth and pixel
// buffers, the depth-tested pixel write, the flat-colour polygon scan
// converter with its outliner, the anti-aliasing down-filter at frame close
// and the optional depth-map text file.
#include "toolkit/render/zbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/staged_file.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/write_fence.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"

// Raster size in sub-pixels: the image size times the anti-aliasing factors. A 640 x 480 image
// with factors of 2 gives 1280 x 960. Buffer indexing and range checks use these numbers, not the
// image size.
int zbuf_x_rez = 0, zbuf_y_rez = 0;
// Counts polygons handed to ScanOutPoly in depth-tested mode, including two-vertex lines; reset
// when the buffer opens.
int num_zbuf_polys = 0;
// Span pixels written since the last check for a user abort; it carries over from one triangle to
// the next.
int zbuf_pixel_count = 0;

namespace {

// A raster buffer from the toolkit's allocator: cleared without touching
// the pages and advised for huge pages, so that a 1920 x 1080 frame's 40 MB
// cost tens of page faults, not ten thousand.
template <typename T>
struct RasterBlock {
  // There is no destructor, so the memory is held until release or the next take. A copy of the
  // struct would share the pointer and must not be released as well.
  T* data = nullptr;
  std::size_t size = 0;
  // Drops the old block first. A zero request or a failed allocation leaves size at 0, so a fill
  // over size elements then does nothing.
  void take(std::size_t n, const char* caller) {
    release();
    if (n == 0) return;
    data = static_cast<T*>(LX_Alloc_Mem(caller, 1, 0, static_cast<std::int64_t>(n * sizeof(T))));
    size = data ? n : 0;
  }
  void release() {
    std::free(data);
    data = nullptr;
    size = 0;
  }
  T& operator[](std::size_t k) { return data[k]; }
};

// Only one of the two depth buffers is taken for a frame, chosen by zbuf_sixteen_bit.
RasterBlock<std::uint16_t> z16_buf;
RasterBlock<float> zfloat_buf;
RasterBlock<float> pixel_buf;  // r, g, b, a per sub-pixel, row 0 at the bottom
// Set as the last step of open_zbuffer and cleared by close_zbuffer; ScanOutPoly and
// close_zbuffer_pixel_buf do nothing while it is false.
bool zbuf_open = false;
// Pixels go straight into the output frame (no anti-aliasing, and the frame
// is the only device): no float buffer to fill and composite at the end.
bool zbuf_devices_handle_pixels = false;

bool antialias_active() { return curr_scene->antialias && !curr_scene->fast_preview; }

// Widens before multiplying, so a large raster does not overflow int. The caller must have checked
// x and y against the raster size.
std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(zbuf_x_rez) + x; }

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
long round_half_away(double v) { return static_cast<long>(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5)); }

// Position in sub-pixels, whole numbers once ScanOutPoly has rounded them, with z scaled to the
// range of the depth buffer in use.
struct RasterVertex {
  double x, y, z;
};

// x of the line through a and b at height y.
double edge_x(const RasterVertex& a, const RasterVertex& b, double y) {
  const double dy = b.y - a.y;
  // A horizontal line has no single x at a height, so the first end is returned instead of
  // dividing by zero.
  return dy == 0.0 ? a.x : a.x + (y - a.y) * (b.x - a.x) / dy;
}

// Depth of the triangle's plane at (x, y); degenerate planes take the top's.
struct DepthPlane {
  // Solves for the two depth slopes from the edge vectors a-b and a-c. For a = (0, 0, 10), b = (4,
  // 0, 18) and c = (0, 2, 16), det is 8, dzdx is 2 and dzdy is 3, so the depth at (1, 1) is 15. A
  // zero det leaves both slopes at 0.
  double z0, dzdx, dzdy, x0, y0;
  DepthPlane(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) : z0(a.z), dzdx(0), dzdy(0), x0(a.x), y0(a.y) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    const double det = ux * vy - vx * uy;
    if (det != 0.0) {
      const double uz = b.z - a.z, vz = c.z - a.z;
      dzdx = (uz * vy - vz * uy) / det;
      dzdy = (vz * ux - uz * vx) / det;
    }
  }
  double at(double x, double y) const { return z0 + (x - x0) * dzdx + (y - y0) * dzdy; }
};

void span(int from, int to, int y, const DepthPlane& plane) {
  for (int x = from; x <= to; ++x) zbuf_write_pixel(x, y, plane.at(x, y), false);
}

// Fills the triangle i, i + 1, last row by row, from its highest vertex T downwards. With T.y =
// 10, P.y = 6 and Q.y = 2, rows 10 to 6 run between T-P and T-Q, and rows 5 to 2 between P-Q and
// T-Q.
void ScanOutTriangle(const RasterVertex* v, int i, int last, const LX_RGBA* colour) {
  const int order[3] = {i, i + 1, last};
  int t = 0;
  for (int k = 1; k < 3; ++k)
    if (v[order[k]].y > v[order[t]].y) t = k;
  const RasterVertex& T = v[order[t]];
  const RasterVertex& Q = v[order[(t + 1) % 3]];
  const RasterVertex& P = v[order[(t + 2) % 3]];
  const int middle = static_cast<int>(std::max(P.y, Q.y) + 0.5);
  const int bottom = static_cast<int>(std::min(P.y, Q.y) + 0.5);
  const int start = static_cast<int>(T.y);
  if (start < bottom) return;
  const DepthPlane plane(T, P, Q);
  // Edge one T-P, edge two T-Q; past the middle level the one that ended
  // continues from its end to the other lower vertex.
  const bool p_higher = P.y >= Q.y;
  for (int y = start; y >= bottom; --y) {
    double x1, x2;
    const bool upper = y >= middle;
    // If T and P share a row, edge T-P is flat and gives no x per row, so the walk starts on P-Q
    // at once. The second edge is treated likewise.
    if (upper || !p_higher) x1 = static_cast<int>(T.y) == static_cast<int>(P.y) ? edge_x(P, Q, y) : edge_x(T, P, y);
    else x1 = edge_x(P, Q, y);
    if (upper || p_higher) x2 = static_cast<int>(T.y) == static_cast<int>(Q.y) ? edge_x(Q, P, y) : edge_x(T, Q, y);
    else x2 = edge_x(Q, P, y);
    // zbuf_write_pixel takes its colour from this global, not from an argument, so it must be set
    // before the row is written.
    pixel_colour = *colour;
    const int a = static_cast<int>(x1), b = static_cast<int>(x2);
    int from, to;
    if (a == b) {
      zbuf_write_pixel(a, y, plane.at(b, y), false);
      continue;
    }
    // When the second edge lies on the left its x is rounded to nearest, not truncated: x2 = 3.6
    // and x1 = 7.2 fill columns 4 to 7. As b is less than a, from cannot pass to.
    if (b < a) from = static_cast<int>(x2 + 0.5), to = a;
    else from = a, to = b;
    span(from, to, y, plane);
    zbuf_pixel_count += to - from + 1;
    // Asking the interrupt handler for each row would be costly, so it is asked once more than
    // 1000 pixels have gathered.
    if (zbuf_pixel_count > 1000) {
      Zbuf_Check_For_User_Abort();
      zbuf_pixel_count = 0;
    }
  }
}

void outline_polygon(const RasterVertex* v, int count, const LX_RGBA& colour) {
  pixel_colour = colour;
  // Two vertices make one edge; going round as for a polygon would draw the same line a second
  // time, backwards.
  const int edges = count < 3 ? 1 : count;
  for (int e = 0; e < edges; ++e) {
    const RasterVertex& a = v[e];
    const RasterVertex& b = v[(e + 1) % count];
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    // An edge within a single pixel is written once, at the nearer of its two depths. This also
    // keeps s below from being zero.
    if (static_cast<int>(a.x) == static_cast<int>(b.x) && static_cast<int>(a.y) == static_cast<int>(b.y)) {
      zbuf_write_pixel(static_cast<int>(a.x), static_cast<int>(a.y), std::min(a.z, b.z), false);
      continue;
    }
    // Steps one pixel along the longer axis. From (0, 0) to (6, 3) s is 6, y grows by 0.5 a step,
    // and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2), (5,2). The end point is left out; in a
    // closed outline the next edge starts there.
    const double s = std::max(std::fabs(dx), std::fabs(dy));
    double x = a.x, y = a.y, z = a.z;
    for (int j = 0; j < s; ++j) {
      // One depth unit nearer than the edge itself, so that the outline wins over the face it
      // borders.
      zbuf_write_pixel(static_cast<int>(x), static_cast<int>(y), z - 1.0, false);
      x += dx / s, y += dy / s, z += dz / s;
    }
  }
}

// Gaussian weights over a block of 3 x 3 output pixels, sampled at sub-pixel centres. With ox = 2
// the six column offsets are -1.25, -0.75, -0.25, 0.25, 0.75 and 1.25 pixels. The weights do not
// add up to one; emit_antialiased divides by their sum.
std::vector<float> aa_table() {
  const int ox = zbuf_ox(), oy = zbuf_oy();
  std::vector<float> t(static_cast<std::size_t>(9 * ox * oy));
  for (int i = 0; i < 3 * oy; ++i)
    for (int j = 0; j < 3 * ox; ++j) {
      const double dx = -1.5 + 0.5 / ox + static_cast<double>(j) / ox;
      const double dy = -1.5 + 0.5 / oy + static_cast<double>(i) / oy;
      t[static_cast<std::size_t>(i * 3 * ox + j)] = static_cast<float>(std::exp(-(dx * dx + dy * dy) / 0.5));
    }
  return t;
}

// Reduces the sub-pixel raster to image rows, from the highest row number down as the path without
// anti-aliasing does. Each output pixel is a weighted mean of up to 3 * ox by 3 * oy sub-pixels,
// so neighbouring pixels share samples.
void emit_antialiased() {
  Lx_Report_Error(LX_INFO, "INFO_ZBUF_ANTIA", "close_zbuffer_pixel_buf()");
  const int ox = zbuf_ox(), oy = zbuf_oy();
  const std::vector<float> table = aa_table();
  const int width = Lv_Rodi->image_width, height = Lv_Rodi->image_height;
  std::vector<float> row(static_cast<std::size_t>(std::max(width, 1)) * 4);
  for (int c = height - 1; c >= 0; --c) {
    const int e = c * oy;
    for (int o = 0; o < width; ++o) {
      const int t0 = o * ox;
      double sum[4] = {0, 0, 0, 0}, weights = 0;
      std::size_t index = 0;
      for (double m = e + 0.5 - 1.5 * oy; m < e + 1.5 * oy; m += 1.0) {
        // Truncated, so the half sub-row below the image reads row 0.
        const int sy = static_cast<int>(m);
        if (sy < 0 || sy >= zbuf_y_rez) {
          // A row outside the raster still uses up its 3 * ox weights; otherwise the rows after it
          // would read the wrong part of the table.
          index += static_cast<std::size_t>(3 * ox);
          continue;
        }
        for (double t = t0 + 0.5 - 1.5 * ox; t < t0 + 1.5 * ox; t += 1.0, ++index) {
          const int sx = static_cast<int>(t);
          if (sx < 0 || sx >= zbuf_x_rez) continue;
          const float w = table[index];
          const float* p = &pixel_buf[at(sx, sy) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += p[k] * w;
          // Only weights of sub-pixels inside the raster are summed, so dividing by them keeps
          // border pixels from darkening.
          weights += w;
        }
      }
      for (int k = 0; k < 4; ++k)
        row[static_cast<std::size_t>(o) * 4 + k] = weights > 0 ? static_cast<float>(sum[k] / weights) : 0.0f;
    }
    DrawScanLine(c, c, row.data());
  }
}

// Written whole under a temporary name, as every output file is; the name
// comes from the scene and stays in the working folder, so a link there is
// replaced, not followed.
void write_depth_map() {
  const char* caller = "close_zbuffer_pixel_buf()";
  const char* name = curr_scene->depth_map_file;
  std::printf("\n\nWriting out depth map to file '%s'\n", name);
  if (!zbuf_safe_output_name(name)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, name ? name : "", "the depth map is not written");
    return;
  }
  LX_Staged_File out;
  if (!out.open(name, caller, false)) return;
  FILE* f = out.stream();
  REMOTE_FPRINTF(f, "Zbuffer depth map output from Lumora\n");
  REMOTE_FPRINTF(f, "Depth map resolution = %d by %d.\n", zbuf_x_rez, zbuf_y_rez);
  // The Infinity line states the value that open_zbuffer fills the buffer with, so a reader can
  // tell untouched pixels apart; the two places must agree.
  const bool sixteen = zbuf_sixteen_bit();
  if (sixteen) REMOTE_FPRINTF(f, "Infinity = %d\n\n", 65535);
  else REMOTE_FPRINTF(f, "Infinity = %.10g\n\n", 1.0e7);
  const std::size_t n = static_cast<std::size_t>(zbuf_x_rez) * zbuf_y_rez;
  // One depth per line at sub-pixel resolution, row 0 first and each row from x = 0 upwards.
  for (std::size_t k = 0; k < n; ++k) {
    if (sixteen) REMOTE_FPRINTF(f, "%d\n", z16_buf[k]);
    else REMOTE_FPRINTF(f, "%.10g\n", static_cast<double>(zfloat_buf[k]));
  }
  out.commit();
}

}  // namespace

// At least 1, because aa_table divides by the factor and the raster size is multiplied by it.
int zbuf_ox() { return antialias_active() ? std::max<int>(1, curr_scene->antialias_x) : 1; }
int zbuf_oy() { return antialias_active() ? std::max<int>(1, curr_scene->antialias_y) : 1; }
bool zbuf_depth_tested() { return curr_scene->render_level == LX_RENDER_ZBUFFER; }
bool zbuf_sixteen_bit() { return curr_scene->zbuffer_short[0] != 0; }

bool zbuf_safe_output_name(const char* name) {
  // While a script runs, the opening judges where a name leads.
  return name && *name && name[std::strlen(name) - 1] != '/' && (LX_Write_Fence_Set() || LX_Is_Confined_Name(name));
}

// Makes the same decision as zbuf_write_pixel without storing anything; a change to the depth test
// must be made in both.
bool zbuf_pixel_passes(int x, int y, double depth, bool strict) {
  if (x < 0 || y < 0 || x >= zbuf_x_rez || y >= zbuf_y_rez) return false;
  if (!zbuf_depth_tested()) return true;
  const std::size_t k = at(x, y);
  if (zbuf_sixteen_bit()) {
    const std::uint16_t d = depth < 0 ? 65535 : static_cast<std::uint16_t>(static_cast<std::uint64_t>(depth) & 0xFFFF);
    return strict ? d < z16_buf[k] : d <= z16_buf[k];
  }
  const float d = static_cast<float>(depth);
  return strict ? d < zfloat_buf[k] : d <= zfloat_buf[k];
}

// With strict false an equal depth passes, so of two surfaces at the same depth the later one
// shows. Without depth testing each write inside the raster lands, and drawing order alone
// decides.
void zbuf_write_pixel(int x, int y, double depth, bool strict) {
  if (x < 0 || y < 0 || x >= zbuf_x_rez || y >= zbuf_y_rez) return;
  if (zbuf_depth_tested()) {
    const std::size_t k = at(x, y);
    if (zbuf_sixteen_bit()) {
      // The sign is tested before the cast, since converting a negative double to an unsigned type
      // is undefined.
      const std::uint16_t d = depth < 0 ? 65535 : static_cast<std::uint16_t>(static_cast<std::uint64_t>(depth) & 0xFFFF);
      if (strict ? !(d < z16_buf[k]) : !(d <= z16_buf[k])) return;
      z16_buf[k] = d;
    } else {
      const float d = static_cast<float>(depth);
      // Written as a negated comparison so that a NaN depth is rejected too.
      if (strict ? !(d < zfloat_buf[k]) : !(d <= zfloat_buf[k])) return;
      zfloat_buf[k] = d;
    }
  }
  if (zbuf_devices_handle_pixels) output_frame_pixel(x, y, &pixel_colour.r);
  else std::memcpy(&pixel_buf[at(x, y) * 4], &pixel_colour, sizeof(float) * 4);
}

void Zbuf_Check_For_User_Abort() {
  if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, -1, -1, nullptr))
    Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", "Zbuf_Check_For_User_Abort()");
}

// Sizes come first because the allocations depend on them, and zbuf_open is set last, once the
// buffers are in place.
void open_zbuffer() {
  LX_Scene* s = curr_scene;
  zbuf_x_rez = (Lv_Rodi ? Lv_Rodi->image_width : 0) * zbuf_ox();
  zbuf_y_rez = (Lv_Rodi ? Lv_Rodi->image_height : 0) * zbuf_oy();
  // A negative size would turn into a huge element count in the unsigned product below. A raster
  // of 0 x 0, as without Lv_Rodi, makes the pixel writes fall out of range and return.
  zbuf_x_rez = std::max(zbuf_x_rez, 0), zbuf_y_rez = std::max(zbuf_y_rez, 0);
  const std::size_t n = static_cast<std::size_t>(zbuf_x_rez) * zbuf_y_rez;
  if (s->render_level == LX_RENDER_ZBUFFER) {
    Lx_Report_Error(LX_INFO, "INFO_ZBUF_ALLOC", "open_zbuffer()");
    if (zbuf_sixteen_bit()) {
      z16_buf.take(n, "open_zbuffer()");
      // Starts at the farthest value, so the first surface to reach a pixel passes the test.
      std::fill_n(z16_buf.data, z16_buf.size, std::uint16_t{65535});
    } else {
      zfloat_buf.take(n, "open_zbuffer()");
      std::fill_n(zfloat_buf.data, zfloat_buf.size, 1.0e7f);
    }
  }
  num_zbuf_polys = 0;
  if (s->render_level == LX_RENDER_PAINTERS) {
    free_painters_list();
    if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_PAINTERS_ACCUM", "open_zbuffer()");
  }
  // Otherwise every pixel is kept until the frame closes, and the finished
  // rows are composited over the background once.
  zbuf_devices_handle_pixels = !antialias_active() && output_frame_takes_pixels();
  if (!zbuf_devices_handle_pixels) {
    pixel_buf.take(n * 4, "open_zbuffer()");
    if (!s->quiet) Lx_Report_Error(LX_INFO, "INFO_ZBUF_PATIENT", "open_zbuffer()");
  }
  init_polyzbuffer();
  zbuf_pixel_count = 0;
  zbuf_open = true;
}

// Must run before close_zbuffer, which frees the buffers read here and clears zbuf_open. If pixels
// went directly to the frame there is nothing left to send, but the depth map may still be
// written.
void close_zbuffer_pixel_buf() {
  if (!zbuf_open || !Lv_Rodi) return;
  if (antialias_active()) {
    emit_antialiased();
  } else if (!zbuf_devices_handle_pixels) {
    for (int r = zbuf_y_rez - 1; r >= 0; --r) DrawScanLine(r, r, &pixel_buf[at(0, r) * 4]);
  }
  if (zbuf_depth_tested() && curr_scene->depth_map) write_depth_map();
}

void close_zbuffer() {
  z16_buf.release();
  zfloat_buf.release();
  pixel_buf.release();
  free_painters_list();
  free_eye_to_primitive_matrices();
  // Worked out before zbuf_open is cleared, so a second close prints no message.
  const bool said = zbuf_open && curr_scene && curr_scene->render_level == LX_RENDER_ZBUFFER && !Lv_Doing_Abort;
  zbuf_open = false;
  if (said) Lx_Report_Error(LX_INFO, "INFO_ZBUF_CLOSED", "close_zbuffer()");
}

int LX_Zbuffer_Is_Open() { return zbuf_open ? 1 : 0; }

void ScanOutPoly(const LdHVector* ndc, const LX_RGBA* colour, int count) {
  if (!zbuf_open || count < 2) return;
  if (zbuf_depth_tested()) ++num_zbuf_polys;
  // A z of 1 scales to the value the buffer was cleared with.
  const double scale = zbuf_sixteen_bit() ? 65535.0 : 1.0e7;
  std::vector<RasterVertex> v(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    v[k] = {static_cast<double>(round_half_away(ndc[k].x * (zbuf_x_rez - 1))),
            static_cast<double>(round_half_away(ndc[k].y * (zbuf_y_rez - 1))), ndc[k].z * scale};
  if (count == 2) {
    outline_polygon(v.data(), 2, *colour);
    return;
  }
  const int n = count - 1;
  // A fan around the last vertex, which matches the outline only for convex polygons. Five
  // vertices give the triangles 0-1-4, 1-2-4 and 2-3-4.
  for (int i = 0; i + 1 < n; ++i) {
    const RasterVertex &a = v[i], &b = v[i + 1], &c = v[n];
    const auto same = [](double p, double q, double r) {
      return static_cast<int>(p) == static_cast<int>(q) && static_cast<int>(q) == static_cast<int>(r);
    };
    // Triangles squeezed into a single column or row are not filled, though the polygon's outline
    // below still covers their edges.
    if (same(a.x, b.x, c.x) || same(a.y, b.y, c.y)) continue;
    ScanOutTriangle(v.data(), i, n, colour);
  }
  if (Lv_Render.outline) outline_polygon(v.data(), count, Lv_Render.outline_colour);
}
