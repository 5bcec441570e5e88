// DXF polyline bulge arcs: the centre, radius and angles of the arc a
// bulge makes between two vertices, and its points written into a point
// array (polylines that become polygons) or its chords as wide-line
// records (polylines drawn as mitred strips). Angles run from 0 to a full
// turn.
#include <cmath>

#include "translator/importers/dxf/dxf_import.h"

namespace {

constexpr double kQuarter = std::numbers::pi / 2.0;

DxfVector arc_point(const DxfVector& c, double r, double a, double z) {
  return {c.x + r * std::cos(a), c.y + r * std::sin(a), z};
}

}  // namespace

double dxfArcNormalizeAngle(double x) {
  if (!std::isfinite(x)) return 0.0;
  const double c = x < 0 ? 1.0 : 0.0;
  double r = x - std::trunc(x / kDxfFullTurn - c) * kDxfFullTurn;
  // Very large angles lose the fraction above; bring them back in range.
  if (!(r >= 0.0 && r < kDxfFullTurn)) {
    r = std::fmod(x, kDxfFullTurn);
    if (r < 0) r += kDxfFullTurn;
    if (!(r >= 0.0 && r < kDxfFullTurn)) r = 0.0;
  }
  return r;
}

double dxfArcPointAngle(const DxfVector& centre, const DxfVector& q) {
  const double dx = q.x - centre.x, dy = q.y - centre.y;
  if (std::fabs(dy) < 1e-20 && std::fabs(dx) < 1e-20) return kQuarter;
  return std::atan2(dy, dx);
}

double dxfCalcArc(double b, const DxfVector& p, const DxfVector& q, DxfVector* centre, double* start, double* end,
                  double* radius) {
  const double a = (1.0 / b - b) * 0.5;
  *centre = {(p.x + q.x - (q.y - p.y) * a) * 0.5, (p.y + q.y + (q.x - p.x) * a) * 0.5, p.z};
  double g = dxfArcNormalizeAngle((b > 0 ? kQuarter : -kQuarter) + dxfArcPointAngle(*centre, q));
  if (b > 0) {
    g -= kQuarter;
    *end = dxfArcNormalizeAngle(g);
    *start = dxfArcNormalizeAngle(g - 4.0 * std::atan(b));
  } else {
    g += kQuarter;
    *start = dxfArcNormalizeAngle(g);
    *end = dxfArcNormalizeAngle(g - 4.0 * std::atan(b));
  }
  const DxfVector d = *centre - p;
  *radius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return *radius;
}

int dxfAddIndexedPolygonArc(DxfVector* points, int base, float zoff, const DxfMatrix& m, const DxfVector& c, double r,
                            double start, double end, int skip_last, float direction) {
  const double z = c.z + (std::fabs(zoff) >= _vlengthtol ? zoff : 0.0f);
  double span;
  int n;
  if (!dxf_arc_span(start, end, &span, &n)) {
    if (skip_last) return 0;
    points[base] = v3_transformed(arc_point(c, r, direction > 0 ? end : start, z), m);
    return 1;
  }
  if (!dxfArcRingsReady()) DXF_Report(LX_FATAL, "dxfAddArc: Required memory is not allocated.");
  const int count = skip_last ? n - 1 : n;
  const double step = span / n;
  // Angles by repeated addition, as the other arc builders take them.
  double a = start;
  for (int k = 0; k <= n; ++k, a += step) {
    if (direction > 0) {
      if (k >= 1 && k <= count) points[base + k - 1] = v3_transformed(arc_point(c, r, a, z), m);
    } else {
      if (k <= n - 1 && k >= n - count) points[base + n - 1 - k] = v3_transformed(arc_point(c, r, a, z), m);
    }
  }
  return count;
}

int dxfAddArc_ToDetailedLineStruct(DetailedLineStruct* records, int base, float t, const DxfVector& c, double r,
                                   double start, double end, int, float direction, double sw, double ew,
                                   const std::string& layer, const std::string& colour) {
  auto fill = [&](DetailedLineStruct& rec, const DxfVector& p0, const DxfVector& p1, double w0, double w1) {
    rec.layer = &layer;
    rec.colour = &colour;
    rec.p0 = p0;
    rec.p1 = p1;
    rec.start_width = w0;
    rec.end_width = w1;
    rec.thickness = t;
    rec.arc = true;
  };
  double span;
  int n;
  if (!dxf_arc_span(start, end, &span, &n)) {
    // Too short an arc to bend: one straight step.
    const DxfVector ps = arc_point(c, r, start, c.z), pe = arc_point(c, r, end, c.z);
    if (direction > 0)
      fill(records[base], ps, pe, sw, ew);
    else
      fill(records[base], pe, ps, sw, ew);
    records[base].arc = false;
    return 1;
  }
  if (!dxfArcRingsReady()) DXF_Report(LX_FATAL, "dxfAddArc: Required memory is not allocated.");
  const double step = span / n;
  // The width runs from sw to ew along the arc as the polyline travels it
  // (from the end angle back when the bulge is negative).
  auto width = [&](int k) { return sw + (ew - sw) * k / n; };
  double a = start;
  DxfVector previous = arc_point(c, r, a, c.z);
  for (int i = 0; i < n; ++i) {
    a += step;
    const DxfVector next = arc_point(c, r, a, c.z);
    if (direction > 0) {
      fill(records[base + i], previous, next, width(i), width(i + 1));
    } else {
      const int k = n - 1 - i;
      fill(records[base + k], next, previous, width(k), width(k + 1));
    }
    previous = next;
  }
  return n;
}
