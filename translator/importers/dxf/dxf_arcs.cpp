// DXF circles, arcs and ellipses: a circle becomes a disc of triangles or,
// with a thickness, a tube with optional caps; a thick arc a curved wall, a
// flat arc a band as wide as the dummy line width. Also the point rings
// every arc builder shares and the one rule for an arc's segment count.
// An ELLIPSE is read and listed only.
#include <cmath>
#include <vector>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

// Segments in a full turn, so 30 means steps of 12 degrees. dxfArcAlloc replaces it, and both
// circles and arcs take their step from it.
int dxfArcSegmentCount = 30;

namespace {

// The rings: bottom (or inner and outer) points, and top points. Sized for
// the segment count at the start of a parse and grown for any arc that
// needs more.
std::vector<DxfVector> arc_points;
std::vector<DxfVector> arc_top_points;
// Set by dxfArcAlloc and cleared by dxfArcDealloc; dxfAddArc builds no ring while it is false.
bool rings_ready = false;

// A circle's own point arrays, kept between circles.
std::vector<DxfVector> circle_bottom, circle_top;

// Only grows a ring, so points of an earlier, larger arc may remain past the end of the current
// one. Growing can move the storage, so take data() after this call.
void ensure(std::vector<DxfVector>& ring, std::size_t n) {
  if (ring.size() < n) ring.resize(n);
}

// A null d makes a triangle of a, b and c; otherwise the four points form one face.
void add(const DxfVector& a, const DxfVector& b, const DxfVector& c, const DxfVector* d, const std::string& layer,
         const std::string& colour) {
  dxfAdd3Dface(&a, &b, &c, d, layer, colour, nullptr);
}

// The defaults stand for groups the entity leaves out; without groups 210 to 230 the extrusion is
// +z. The angles stay in degrees as read, and parse_arc converts them.
struct Arc_Record {
  std::string layer, linetype, colour;
  DxfVector centre, extrusion{0, 0, 1};
  double thickness = 0, radius = 0, start = 0, end = 0;
};

// Reads a CIRCLE or ARC; false when the data ended inside it.
bool read_arc(int token, Arc_Record* a, bool angles) {
  // The callback returns true once it has taken the value of a group and false for a group it does
  // not use.
  return read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&a->layer); return true;
      case DXF_GC_6: get_string(&a->linetype); return true;
      case DXF_GC_62: get_color_num(&a->colour); return true;
      case DXF_GC_10: a->centre.x = get_double(); return true;
      case DXF_GC_20: a->centre.y = get_double(); return true;
      // Groups 30 and 38 both set the height of the centre, so the later one in the data wins.
      case DXF_GC_30:
      case DXF_GC_38: a->centre.z = get_double(); return true;
      case DXF_GC_39: a->thickness = get_double(); return true;
      case DXF_GC_40: a->radius = get_double(); return true;
      case DXF_GC_210: a->extrusion.x = get_double(); return true;
      case DXF_GC_220: a->extrusion.y = get_double(); return true;
      case DXF_GC_230: a->extrusion.z = get_double(); return true;
      case DXF_GC_50:
        // A circle has no use for the angles and leaves groups 50 and 51 untaken.
        if (!angles) return false;
        a->start = get_double();
        return true;
      case DXF_GC_51:
        if (!angles) return false;
        a->end = get_double();
        return true;
      default: return false;
    }
  });
}

// For the listing only: rounding residue such as the cosine of 90 degrees, about 6e-17, is printed
// as 0.
double shown(double v) { return v > -1e-5 && v < 1e-5 ? 0.0 : v; }

}  // namespace

// Turns two angles in radians into a span and a segment count; false means the span is too small
// for an arc, and the count is then 1. From 350 to 10 degrees the difference of -340 becomes 20,
// and with 30 segments a turn 1.67 is cut to 1 and raised to 2.
bool dxf_arc_span(double start, double end, double* span, int* segments) {
  double s = end - start;
  // An infinite or NaN difference is taken as a whole turn, which keeps the conversion to int
  // below within range.
  if (!std::isfinite(s)) s = kDxfFullTurn;
  if (std::fabs(s) < _vangletol) {
    *span = s;
    *segments = 1;
    return false;
  }
  if (s < 0) s += kDxfFullTurn;
  // Spans beyond one turn (or still negative) come back into (0, one turn].
  if (s <= 0) s = std::fmod(s, kDxfFullTurn) + kDxfFullTurn;
  // Larger spans are cut to one turn, not wrapped: 0 to 450 degrees gives 360, not 90. A span
  // still negative after one added turn was wrapped on the line before, so -800 degrees becomes
  // -440 and then 280.
  if (s > kDxfFullTurn) s = kDxfFullTurn;
  *span = s;
  // A span of a whole number of steps (half a turn, from angles that
  // rounding left a hair short) counts as that many, not one fewer.
  *segments = static_cast<int>(std::trunc(std::fabs(s) * dxfArcSegmentCount / kDxfFullTurn + 1e-9)) + 1;
  return true;
}

// Gives the count dxfAddArc would use for the same angles. The result of dxf_arc_span can be
// ignored, as it sets the count in both cases.
int dxfComputeNumArcSegments(double start, double end) {
  double span;
  int n;
  dxf_arc_span(start, end, &span, &n);
  return n;
}

// Sets the segment count for all later arcs and circles and makes both rings ready. n must be at
// least 1, because dxfAddCircle divides by it. For 30 segments each ring gets 62 points, enough
// for the two sides of a band of up to 30 segments.
void dxfArcAlloc(int n) {
  dxfArcSegmentCount = n;
  arc_points.assign(static_cast<std::size_t>(n + 1) * 2, DxfVector{});
  arc_top_points.assign(static_cast<std::size_t>(n + 1) * 2, DxfVector{});
  rings_ready = true;
}

// Empties all four rings but leaves the segment count as it is. Circles can still be built
// afterwards, since dxfAddCircle grows its own arrays; arcs need dxfArcAlloc again.
void dxfArcDealloc() {
  arc_points = {};
  arc_top_points = {};
  circle_bottom = {};
  circle_top = {};
  rings_ready = false;
}

bool dxfArcRingsReady() { return rings_ready; }

void dxfAddCircle(const DxfMatrix& m, const DxfVector& c, double r, double t, const std::string& layer,
                  const std::string& colour) {
  const int n = dxfArcSegmentCount;
  const double step = kDxfFullTurn / n;
  // A thickness within the tolerance counts as none and gives a flat disc. Its sign is kept,
  // because a negative one puts the top ring below the bottom ring.
  const bool thick = std::fabs(t) >= _vlengthtol;
  ensure(circle_bottom, static_cast<std::size_t>(n) + 1);
  ensure(circle_top, static_cast<std::size_t>(n) + 1);
  DxfVector* b = circle_bottom.data();
  DxfVector* top = circle_top.data();
  const DxfVector centre = v3_transformed(c, m);
  const DxfVector centre_top = v3_transformed(c + DxfVector{0, 0, t}, m);
  b[0] = v3_transformed({c.x + r, c.y, c.z}, m);
  if (thick) top[0] = v3_transformed({c.x + r, c.y, c.z + t}, m);
  double a = 0;
  for (int i = 0; i < n; ++i) {
    a += step;
    // The last point is copied from the first instead of computed, so that rounding in the summed
    // angle leaves no gap in the ring.
    if (i + 1 == n) {
      b[i + 1] = b[0];
      top[i + 1] = top[0];
    } else {
      b[i + 1] = v3_transformed({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}, m);
      if (thick) top[i + 1] = v3_transformed({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z + t}, m);
    }
    if (!thick) {
      add(b[i], b[i + 1], centre, nullptr, layer, colour);
    } else if (t > 0) {
      // The bottom cap runs against the ring and the top cap along it, so that both face out of
      // the tube.
      if (dxf_add_end_faces) {
        add(b[i + 1], b[i], centre, nullptr, layer, colour);
        add(top[i], top[i + 1], centre_top, nullptr, layer, colour);
      }
      add(b[i], b[i + 1], top[i + 1], &top[i], layer, colour);
    } else {
      if (dxf_add_end_faces) {
        add(b[i], b[i + 1], centre, nullptr, layer, colour);
        add(top[i + 1], top[i], centre_top, nullptr, layer, colour);
      }
      // With a negative thickness the top ring lies below, so the wall and both caps are wound the
      // other way to keep facing outwards.
      add(top[i], top[i + 1], b[i + 1], &b[i], layer, colour);
    }
  }
}

void dxfAddArc(const DxfMatrix& m, const DxfVector* e, int use_e, const DxfVector& c, double r, double s, double end,
               double t, const std::string& layer, const std::string& colour) {
  const double tol = _vlengthtol;
  const bool thick = std::fabs(t) >= tol;
  const double w = thick ? 0.0 : dxf_line_arc_dummy_width;
  // The dummy width applies to flat arcs only; when it is 0, a flat arc has no area and makes
  // nothing.
  if (!thick && w == 0.0) return;
  double span;
  int n;
  // Start and end nearly coincide, so a straight line between them replaces the arc. It needs no
  // rings and is therefore handled before the check for them.
  if (!dxf_arc_span(s, end, &span, &n)) {
    const DxfVector ps{c.x + r * std::cos(s), c.y + r * std::sin(s), c.z};
    const DxfVector pe{c.x + r * std::cos(end), c.y + r * std::sin(end), c.z};
    dxfAddLine(m, e, use_e, ps, pe, t, w, w, layer, colour);
    return;
  }
  if (!rings_ready) {
    DXF_Report(LX_RECOVERABLE, "dxfAddArc: Required memory is not allocated.");
    return;
  }
  // Reached by a thick arc or one of negligible width. A flat arc with a real width stays a band,
  // even over a whole turn.
  if (std::fabs(kDxfFullTurn - span) < _vangletol && std::fabs(w) < tol) {
    DXF_Report(LX_RECOVERABLE, "dxfAddArc: Circle substituted for arc with 360 degree range.\n");
    dxfAddCircle(m, c, r, t, layer, colour);
    return;
  }
  const double step = span / n;
  // From here the arc is a curved wall or, when its width is below the tolerance, a flat sector
  // that is drawn only with end faces on.
  if (std::fabs(w) < tol) {
    ensure(arc_points, static_cast<std::size_t>(n) + 1);
    ensure(arc_top_points, static_cast<std::size_t>(n) + 1);
    DxfVector* b = arc_points.data();
    DxfVector* top = arc_top_points.data();
    const DxfVector centre = v3_transformed(c, m);
    const DxfVector centre_top = v3_transformed(c + DxfVector{0, 0, t}, m);
    double a = s;
    for (int k = 0; k <= n; ++k, a += step) {
      b[k] = v3_transformed({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}, m);
      if (thick) top[k] = v3_transformed({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z + t}, m);
      // Each face joins the previous point to this one, so the first pass only stores its point.
      if (k == 0) continue;
      const int i = k - 1;
      if (!thick) {
        if (dxf_add_end_faces) add(b[i], b[i + 1], centre, nullptr, layer, colour);
      } else if (t > 0) {
        if (dxf_add_end_faces) {
          add(b[i + 1], b[i], centre, nullptr, layer, colour);
          add(top[i], top[i + 1], centre_top, nullptr, layer, colour);
        }
        add(b[i], b[i + 1], top[i + 1], &top[i], layer, colour);
      } else {
        if (dxf_add_end_faces) {
          add(b[i], b[i + 1], centre, nullptr, layer, colour);
          add(top[i + 1], top[i], centre_top, nullptr, layer, colour);
        }
        add(top[i], top[i + 1], b[i + 1], &b[i], layer, colour);
      }
    }
    // Closes the slice with two flat faces, from the centre line to the first and to the last ring
    // point. Their winding follows the sign of the thickness, as for the caps.
    if (thick && dxf_add_end_faces) {
      if (t > 0) {
        add(centre_top, centre, b[0], &top[0], layer, colour);
        add(top[n], b[n], centre, &centre_top, layer, colour);
      } else {
        add(centre, centre_top, top[0], &b[0], layer, colour);
        add(b[n], top[n], centre_top, &centre, layer, colour);
      }
    }
    return;
  }
  // A band from r - w/2 to r + w/2: inner points first, then outer ones.
  const double h = w / 2 > 0 ? w / 2 : 0.0;
  // Both sides of the band share one ring. A whole turn at 30 segments gives n = 31, so 64 points
  // are needed, two more than dxfArcAlloc provides.
  ensure(arc_points, 2 * (static_cast<std::size_t>(n) + 1));
  DxfVector* inner = arc_points.data();
  // The inner side takes places 0 to n and the outer side n + 1 to 2n + 1.
  DxfVector* outer = inner + n + 1;
  double a = s;
  for (int k = 0; k <= n; ++k, a += step) {
    const DxfVector u{std::cos(a), std::sin(a), 0};
    inner[k] = v3_transformed(c + u * (r - h), m);
    outer[k] = v3_transformed(c + u * (r + h), m);
    if (k > 0) add(inner[k], inner[k - 1], outer[k - 1], &outer[k], layer, colour);
  }
}

// Returns 0 only when the extrusion gives no usable coordinate system. A circle cut off by the end
// of the data is dropped, and the result is still 1.
int parse_circle(int token) {
  Arc_Record a;
  if (!read_arc(token, &a, false)) return 1;
  if (printInput) {
    set_layer(a.layer);
    DXF_Debug("%s %.6g,%.6g %.6g\n", "CIRCLE", a.centre.x, a.centre.y, a.radius);
    set_linetype(a.linetype);
    set_color(a.colour);
    set_elevation(a.centre.z);
    set_thickness(a.thickness);
  }
  // A scan only gathers layers and colours, so it stops before any geometry is made. The listing
  // above is printed in a scan as well.
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&a.layer, &a.colour, nullptr);
    return 1;
  }
  DxfMatrix m;
  if (!ecs2wcs(&m, a.extrusion)) {
    DXF_Report(LX_RECOVERABLE, "parse_circle: Unable to add circle - improper ecs.");
    return 0;
  }
  dxfAddCircle(m, a.centre, a.radius, a.thickness, a.layer, a.colour);
  return 1;
}

int parse_arc(int token) {
  Arc_Record a;
  if (!read_arc(token, &a, true)) return 1;
  // The file gives degrees, while the arc builder and the cosines of the listing work in radians.
  const double s = a.start * kDxfDegreesToRadians;
  const double e = a.end * kDxfDegreesToRadians;
  if (printInput) {
    const DxfVector& c = a.centre;
    set_layer(a.layer);
    // Lists the start point, the centre and the end point, all in the entity's own coordinates
    // before the matrix is applied.
    DXF_Debug("%s %.6g,%.6g %s %.6g,%.6g %.6g,%.6g\n", "ARC", shown(c.x + a.radius * std::cos(s)),
              shown(c.y + a.radius * std::sin(s)), "C", c.x, c.y, shown(c.x + a.radius * std::cos(e)),
              shown(c.y + a.radius * std::sin(e)));
    DXF_Debug("\tECS = %g %g %g\n", a.extrusion.x, a.extrusion.y, a.extrusion.z);
    if (dxf_debug_fp) std::fflush(dxf_debug_fp);
    set_linetype(a.linetype);
    set_color(a.colour);
    set_elevation(a.centre.z);
    set_thickness(a.thickness);
  }
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&a.layer, &a.colour, nullptr);
    return 1;
  }
  DxfMatrix m;
  if (!ecs2wcs(&m, a.extrusion)) {
    DXF_Report(LX_RECOVERABLE, "parse_arc: Unable to add arc - improper ecs.");
    return 0;
  }
  // The matrix already holds the extrusion; the vector itself goes along for dxfAddLine, which
  // stands in for an arc of almost no span.
  dxfAddArc(m, &a.extrusion, 1, a.centre, a.radius, s, e, a.thickness, a.layer, a.colour);
  return 1;
}

int parse_ellipse(int token) {
  std::string layer, linetype, colour;
  DxfVector extrusion{0, 0, 1};
  // The result is not looked at, so unlike a circle, an ellipse cut off by the end of the data is
  // still listed and scanned with what was read.
  read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&layer); return true;
      case DXF_GC_6: get_string(&linetype); return true;
      case DXF_GC_62: get_color_num(&colour); return true;
      case DXF_GC_210: extrusion.x = get_double(); return true;
      case DXF_GC_220: extrusion.y = get_double(); return true;
      case DXF_GC_230: extrusion.z = get_double(); return true;
      default: return false;  // centre, axis, ratio and parameters make nothing
    }
  });
  if (printInput) {
    set_layer(layer);
    DXF_Debug("ELLIPSE\n");
    DXF_Debug("\tECS = %g %g %g\n", extrusion.x, extrusion.y, extrusion.z);
    if (dxf_debug_fp) std::fflush(dxf_debug_fp);
    set_linetype(linetype);
    set_color(colour);
  }
  if (dxf_scan_mode()) update_dxf_scanfile_info(&layer, &colour, nullptr);
  return 1;
}
