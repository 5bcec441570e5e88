// DXF lines with width and thickness: LINE and 3DLINE, and the builders
// every line-like thing of a drawing becomes faces through. A line with a
// thickness becomes a wall, a line with widths a flat strip, a line with
// both a closed prism; segments of wide polylines are mitred to their
// neighbours and may carry curbs.
#include <algorithm>
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

// Edges closer to parallel than this (the sine of 1.8 degrees) end square
// at a corner, where they would meet far away or nowhere.
constexpr double kDxfParallelEdges = 0.0314;

enum class Axis { X, Y, Z };

// The axis normal to the plane of a line's strip.
Axis strip_axis(const DxfVector& d, const DxfVector* e, int use_e) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  const bool with_e = use_e && e;
  double m = 0, ex = 0, ey = 0, ez = 0;
  if (with_e) {
    ex = std::fabs(e->x), ey = std::fabs(e->y), ez = std::fabs(e->z);
    m = (ez >= ex && ez >= ey) ? ez : (ex > ey ? ex : ey);
  }
  if (az <= ax && az <= ay) {
    if (!with_e) return Axis::Z;
    return m == ey ? Axis::Y : (m == ex ? Axis::X : Axis::Z);
  }
  if (ay <= ax && ay <= az) {
    if (!with_e) return Axis::Y;
    return m == ez ? Axis::Z : (m == ex ? Axis::X : Axis::Y);
  }
  if (!with_e) return Axis::X;
  return m == ez ? Axis::Z : (m == ey ? Axis::Y : Axis::X);
}

// Twice the length of d in the plane of its strip: below the tolerance a
// line has no strip.
double strip_length(const DxfVector& d, Axis axis) {
  switch (axis) {
    case Axis::Z: return 2.0 * std::sqrt(d.x * d.x + d.y * d.y);
    case Axis::Y: return 2.0 * std::sqrt(d.x * d.x + d.z * d.z);
    case Axis::X: return 2.0 * std::sqrt(d.y * d.y + d.z * d.z);
  }
  return 0.0;
}

bool plain_offsets(const DxfVector& d, const DxfVector& o, Axis axis, double w, DxfVector* out1, DxfVector* out2) {
  const double length = strip_length(d, axis);
  if (!(length >= _vlengthtol)) return false;
  switch (axis) {
    case Axis::Z:
      *out1 = {o.x - w * d.y / length, o.y + w * d.x / length, o.z};
      *out2 = {o.x + w * d.y / length, o.y - w * d.x / length, o.z};
      return true;
    case Axis::Y:
      *out1 = {o.x - w * d.z / length, o.y, o.z + w * d.x / length};
      *out2 = {o.x + w * d.z / length, o.y, o.z - w * d.x / length};
      return true;
    case Axis::X:
      *out1 = {o.x, o.y + w * d.z / length, o.z - w * d.y / length};
      *out2 = {o.x, o.y - w * d.z / length, o.z + w * d.y / length};
      return true;
  }
  return false;
}

void face(const DxfMatrix& m, const DxfVector& a, const DxfVector& b, const DxfVector& c, const DxfVector* d,
          const std::string& layer, const std::string& colour) {
  const DxfVector ta = v3_transformed(a, m), tb = v3_transformed(b, m), tc = v3_transformed(c, m);
  if (d) {
    const DxfVector td = v3_transformed(*d, m);
    dxfAdd3Dface(&ta, &tb, &tc, &td, layer, colour, nullptr);
  } else {
    dxfAdd3Dface(&ta, &tb, &tc, nullptr, layer, colour, nullptr);
  }
}

// Closes a prism between the bottom (a, b, c, d) and the top (e, f, g, h);
// d and h are null for a triangular one.
void dxfAddLinePrism(const DxfMatrix& m, const DxfVector* q, const DxfVector* top, bool four, const std::string& layer,
                     const std::string& colour) {
  DxfVector a = v3_transformed(q[0], m), b = v3_transformed(q[1], m), c = v3_transformed(q[2], m);
  DxfVector e = v3_transformed(top[0], m), f = v3_transformed(top[1], m), g = v3_transformed(top[2], m);
  dxfAdd3Dface(&a, &b, &f, &e, layer, colour, nullptr);
  dxfAdd3Dface(&b, &c, &g, &f, layer, colour, nullptr);
  if (!four) {
    dxfAdd3Dface(&e, &f, &g, nullptr, layer, colour, nullptr);
    dxfAdd3Dface(&c, &b, &a, nullptr, layer, colour, nullptr);
    dxfAdd3Dface(&c, &a, &e, &g, layer, colour, nullptr);
    return;
  }
  DxfVector d = v3_transformed(q[3], m), h = v3_transformed(top[3], m);
  dxfAdd3Dface(&e, &f, &g, &h, layer, colour, nullptr);
  dxfAdd3Dface(&d, &c, &b, &a, layer, colour, nullptr);
  dxfAdd3Dface(&c, &d, &h, &g, layer, colour, nullptr);
  dxfAdd3Dface(&d, &a, &e, &h, layer, colour, nullptr);
}

// The widths and thickness a line is drawn with: a line with neither
// takes the dummy width (when set); widths within the tolerance are none.
struct Line_Size {
  double sw, ew, t;
  bool dummy = false;
  bool start_wide() const { return sw != 0; }
  bool end_wide() const { return ew != 0; }
};

Line_Size line_size(double sw, double ew, double t) {
  const double tol = _vlengthtol;
  Line_Size s{sw, ew, t};
  if (dxf_line_arc_dummy_width != 0.0f && std::fabs(sw) <= tol && std::fabs(ew) <= tol && std::fabs(t) < tol) {
    s.sw = s.ew = dxf_line_arc_dummy_width;
    s.t = 0;
    s.dummy = true;
  }
  if (!(std::fabs(s.sw) > tol)) s.sw = 0;
  if (!(std::fabs(s.ew) > tol)) s.ew = 0;
  return s;
}

// A prism of the thickness t standing on the polygon q (its corners
// anticlockwise about the entity's z), closed all round and facing out.
void add_prism(const DxfMatrix& m, const DxfVector* q, bool four, double t, const std::string& layer,
               const std::string& colour) {
  DxfVector lifted[4];
  for (int i = 0; i < (four ? 4 : 3); ++i) lifted[i] = q[i] + DxfVector{0, 0, t};
  if (t > 0)
    dxfAddLinePrism(m, q, lifted, four, layer, colour);
  else
    dxfAddLinePrism(m, lifted, q, four, layer, colour);
}

// The unit normal of the direction d in the plane of its strip, about the
// strip's axis a (a x d), or false when d runs along a.
bool strip_normal(const DxfVector& a, const DxfVector& d, DxfVector* n) {
  v3_cross_prod(a, d, n);
  const double length = std::sqrt(v3_dot(*n, *n));
  if (!(length > 1e-12)) return false;
  *n = *n * (1.0 / length);
  return true;
}

DxfVector axis_vector(Axis axis) {
  return axis == Axis::X ? DxfVector{1, 0, 0} : axis == Axis::Y ? DxfVector{0, 1, 0} : DxfVector{0, 0, 1};
}

struct Line_Request {
  const DxfMatrix* m;
  const DxfVector* e;
  int use_e;
  DxfVector p0, p1;
  double t, sw, ew;
  const std::string* layer;
  const std::string* colour;
  const DetailedLineStruct* mitre;  // null for a plain line
  bool curbs_allowed;
};

void add_curbs(const DxfVector& a1, const DxfVector& b1, const DxfVector& a2, const DxfVector& b2,
               const DetailedLineStruct& record, const DxfMatrix& m, const DxfVector* e, int use_e);

void add_line(const Line_Request& r) {
  const Line_Size size = line_size(r.sw, r.ew, r.t);
  const double sw = size.sw, ew = size.ew, t = size.t;
  const bool dummy = size.dummy;
  const bool start_wide = size.start_wide();
  const bool end_wide = size.end_wide();
  const bool thick = std::fabs(t) >= _vlengthtol;
  const DxfMatrix& m = *r.m;

  if (thick && !start_wide && !end_wide) {
    const DxfVector a = v3_transformed(r.p0, m), b = v3_transformed(r.p1, m);
    const DxfVector c = v3_transformed(r.p0 + DxfVector{0, 0, t}, m), d = v3_transformed(r.p1 + DxfVector{0, 0, t}, m);
    if (t > 0)
      dxfAdd3Dface(&a, &b, &d, &c, *r.layer, *r.colour, nullptr);
    else
      dxfAdd3Dface(&a, &c, &d, &b, *r.layer, *r.colour, nullptr);
    return;
  }
  if (!start_wide && !end_wide) return;
  if (sw * ew < 0) {
    DXF_Report(LX_WARNING, LX_Format("dxfAddLine: Width of endpoints have opposite signs (%g vs. %g).", sw, ew));
    return;
  }
  DxfVector s1, s2, e1, e2;
  auto offsets = [&](double w, int end, DxfVector* o1, DxfVector* o2) {
    return r.mitre ? dxfMitredLineOffsets(*r.mitre, r.p0, r.p1, o1, o2, w, end, r.e, r.use_e)
                   : dxfLineOffsets(r.p0, r.p1, o1, o2, w, end, r.e, r.use_e);
  };
  if (start_wide && !offsets(sw, 0, &s1, &s2)) return;
  if (end_wide && !offsets(ew, 1, &e1, &e2)) return;
  const DxfVector a = start_wide ? s1 : r.p0;
  const DxfVector b = end_wide ? e1 : r.p1;
  const DxfVector c = start_wide ? s2 : e2;
  const bool four = start_wide && end_wide;
  const double w = start_wide ? sw : ew;
  DxfVector q[4] = {w > 0 ? b : c, a, w > 0 ? c : b, e2};
  if (!thick) {
    face(m, q[0], q[1], q[2], four ? &q[3] : nullptr, *r.layer, *r.colour);
    if (r.mitre && r.curbs_allowed && dxf_curbs_enabled && dummy && dxf_curbs_width > 0 && dxf_curbs_height > 0)
      add_curbs(s1, e1, s2, e2, *r.mitre, m, r.e, r.use_e);
    return;
  }
  add_prism(m, q, four, t, *r.layer, *r.colour);
}

void mitred(const DetailedLineStruct& record, const DxfMatrix& m, const DxfVector* e, int use_e, bool curbs_allowed) {
  Line_Request r{&m,
                 e,
                 use_e,
                 record.p0,
                 record.p1,
                 record.thickness,
                 record.start_width,
                 record.end_width,
                 record.layer,
                 record.colour,
                 &record,
                 curbs_allowed};
  add_line(r);
}

// Where an edge of the segment `first` meets the same edge of the segment
// `second` that follows it: side 1 is the edge on the strip's normal side
// (axis x direction), -1 the other; each edge runs between the segment's
// offset ends, so a tapered segment's edge is not parallel to it. False
// when the two are not strips of one plane, when their edges run (near)
// parallel, which then end square at the corner, or when they meet beyond
// the mitre limit.
bool edges_meet(const DetailedLineStruct& first, const DetailedLineStruct& second, const DxfVector* e, int use_e,
                double side, DxfVector* corner) {
  const DxfVector d1 = first.p1 - first.p0, d2 = second.p1 - second.p0;
  const Axis axis = strip_axis(d1, e, use_e);
  if (strip_axis(d2, e, use_e) != axis) return false;
  const DxfVector a = axis_vector(axis);
  DxfVector n1, n2;
  if (!strip_normal(a, d1, &n1) || !strip_normal(a, d2, &n2)) return false;
  const Line_Size s1 = line_size(first.start_width, first.end_width, first.thickness);
  const Line_Size s2 = line_size(second.start_width, second.end_width, second.thickness);
  // Widths of one sign, both strips: the sides are the same sides.
  const double w1 = s1.sw + s1.ew, w2 = s2.sw + s2.ew;
  if (s1.sw * s1.ew < 0 || s2.sw * s2.ew < 0 || !(w1 * w2 > 0)) return false;
  const DxfVector from1 = first.p0 + n1 * (side * s1.sw / 2), along1 = first.p1 + n1 * (side * s1.ew / 2) - from1;
  const DxfVector from2 = second.p0 + n2 * (side * s2.sw / 2), along2 = second.p1 + n2 * (side * s2.ew / 2) - from2;
  DxfVector c;
  v3_cross_prod(along1, along2, &c);
  const double cross = v3_dot(c, a);
  const double lengths = std::sqrt(v3_dot(along1, along1) * v3_dot(along2, along2));
  if (!(std::fabs(cross) > kDxfParallelEdges * lengths)) return false;
  v3_cross_prod(from2 - from1, along2, &c);
  *corner = from1 + along1 * (v3_dot(c, a) / cross);
  const DxfVector reach = *corner - first.p1;
  const double limit = kDxfMitreLimit * std::max(std::fabs(s1.ew), std::fabs(s2.sw)) / 2;
  return std::sqrt(v3_dot(reach, reach)) <= limit;
}

// Curbs stand on the two long edges of a strip; they make no curbs of
// their own.
void add_curbs(const DxfVector& a1, const DxfVector& b1, const DxfVector& a2, const DxfVector& b2,
               const DetailedLineStruct& record, const DxfMatrix& m, const DxfVector* e, int use_e) {
  for (int k = 0; k < 2; ++k) {
    DetailedLineStruct curb = record;
    curb.before = curb.after = nullptr;  // a curb's corners follow the joints
    curb.p0 = k == 0 ? a1 : a2;
    curb.p1 = k == 0 ? b1 : b2;
    curb.start_width = std::fabs(record.start_width) >= _vlengthtol ? dxf_curbs_width : 0.0;
    curb.end_width = std::fabs(record.end_width) >= _vlengthtol ? dxf_curbs_width : 0.0;
    curb.thickness = dxf_curbs_height;
    mitred(curb, m, e, use_e, false);
  }
}

}  // namespace

bool dxfLineHasLength(const DxfVector& p0, const DxfVector& p1, const DxfVector* e, int use_e) {
  const DxfVector d = p1 - p0;
  return strip_length(d, strip_axis(d, e, use_e)) >= _vlengthtol;
}

int dxfLineOffsets(const DxfVector& p0, const DxfVector& p1, DxfVector* out1, DxfVector* out2, double w, int end,
                   const DxfVector* e, int use_e) {
  const DxfVector d = p1 - p0;
  return plain_offsets(d, end ? p1 : p0, strip_axis(d, e, use_e), w, out1, out2) ? 1 : 0;
}

int dxfMitredLineOffsets(const DetailedLineStruct& record, const DxfVector& p0, const DxfVector& p1, DxfVector* out1,
                         DxfVector* out2, double w, int end, const DxfVector* e, int use_e) {
  const DxfVector d = p1 - p0;
  const DxfVector o = end ? p1 : p0;
  const Axis axis = strip_axis(d, e, use_e);
  DxfVector plain1, plain2;
  if (!plain_offsets(d, o, axis, w, &plain1, &plain2)) return 0;
  // Where the neighbour's edges meet this segment's, tapered or not.
  if (const DetailedLineStruct* other = end ? record.after : record.before) {
    const DetailedLineStruct& first = end ? record : *other;
    const DetailedLineStruct& second = end ? *other : record;
    if (edges_meet(first, second, e, use_e, 1.0, out1) && edges_meet(first, second, e, use_e, -1.0, out2)) return 1;
  }
  const DxfVector a = axis_vector(axis);
  DxfVector v, n;
  v3_cross_prod(a, end ? record.end_joint : record.start_joint, &v);
  // The corner lies on the joint's line where the strip's edge, half the
  // width off the segment, meets it: (w/2)/cos of the half turn along it.
  const double along = v3_normalize(&v) && strip_normal(a, d, &n) ? v3_dot(v, n) : 0.0;
  if (!(along > 0.0)) {
    *out1 = plain1;
    *out2 = plain2;
    return 1;
  }
  // Never beyond the limit: the polyline ends sharper corners square.
  const double reach = w / 2 / std::max(along, 1.0 / kDxfMitreLimit);
  *out1 = o + v * reach;
  *out2 = o - v * reach;
  return 1;
}

void dxfAddLine(const DxfMatrix& m, const DxfVector* e, int use_e, const DxfVector& p0, const DxfVector& p1, double t,
                double sw, double ew, const std::string& layer, const std::string& colour) {
  add_line({&m, e, use_e, p0, p1, t, sw, ew, &layer, &colour, nullptr, false});
}

void dxfAddMitredLine(const DetailedLineStruct& record, const DxfMatrix& m, const DxfVector* e, int use_e) {
  mitred(record, m, e, use_e, true);
}

void dxfAddLineBevel(const DetailedLineStruct& before, const DetailedLineStruct& after, const DxfMatrix& m,
                     const DxfVector* e, int use_e) {
  const Line_Size first = line_size(before.start_width, before.end_width, before.thickness);
  const Line_Size second = line_size(after.start_width, after.end_width, after.thickness);
  // Only where both strips reach the corner with a width, and are drawn.
  if (!first.end_wide() || !second.start_wide() || first.sw * first.ew < 0 || second.sw * second.ew < 0) return;
  const DxfVector d1 = before.p1 - before.p0, d2 = after.p1 - after.p0;
  const DxfVector a1 = axis_vector(strip_axis(d1, e, use_e)), a2 = axis_vector(strip_axis(d2, e, use_e));
  DxfVector n1, n2;
  if (!strip_normal(a1, d1, &n1) || !strip_normal(a2, d2, &n2)) return;
  // Each strip's square end has its corners half its width off the corner;
  // the outer ones lie away from the other segment.
  const DxfVector& corner = before.p1;
  const DxfVector outer1 = corner + n1 * ((v3_dot(n1, d2) > 0 ? -1 : 1) * std::fabs(first.ew) / 2);
  const DxfVector outer2 = corner + n2 * ((v3_dot(n2, d1) > 0 ? 1 : -1) * std::fabs(second.sw) / 2);
  // Anticlockwise about the axis, as the strips are; a path that turns
  // straight back leaves no gap to close.
  DxfVector turn;
  v3_cross_prod(outer1 - corner, outer2 - corner, &turn);
  if (!(std::sqrt(v3_dot(turn, turn)) > _vlengthtol * _vlengthtol)) return;
  const bool anticlockwise = v3_dot(turn, a1) > 0;
  const DxfVector q[3] = {corner, anticlockwise ? outer1 : outer2, anticlockwise ? outer2 : outer1};
  const double t = first.t;
  if (std::fabs(t) >= _vlengthtol)
    add_prism(m, q, false, t, *before.layer, *before.colour);
  else
    face(m, q[0], q[1], q[2], nullptr, *before.layer, *before.colour);
}

int parse_line(int token) {
  std::string layer, linetype, colour;
  DxfVector p0, p1, extrusion{0, 0, 1};
  double thickness = 0;
  int extrusion_given = 0;
  const bool complete = read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&layer); return true;
      case DXF_GC_6: get_string(&linetype); return true;
      case DXF_GC_62: get_color_num(&colour); return true;
      case DXF_GC_10: p0.x = get_double(); return true;
      case DXF_GC_20: p0.y = get_double(); return true;
      case DXF_GC_30: p0.z = get_double(); return true;
      case DXF_GC_11: p1.x = get_double(); return true;
      case DXF_GC_21: p1.y = get_double(); return true;
      case DXF_GC_31: p1.z = get_double(); return true;
      case DXF_GC_38: p0.z = p1.z = get_double(); return true;
      case DXF_GC_39: thickness = get_double(); return true;
      case DXF_GC_210: extrusion.x = get_double(); extrusion_given = 1; return true;
      case DXF_GC_220: extrusion.y = get_double(); return true;
      case DXF_GC_230: extrusion.z = get_double(); return true;
      default: return false;
    }
  });
  if (!complete) return 1;
  if (printInput) {
    set_layer(layer);
    DXF_Debug("%s %.6g,%.6g,%.6g %.6g,%.6g,%.6g\n", "LINE", p0.x, p0.y, p0.z, p1.x, p1.y, p1.z);
    if (dxf_debug_fp) std::fflush(dxf_debug_fp);
    set_linetype(linetype);
    set_color(colour);
    set_elevation(p0.z);
    set_thickness(thickness);
  }
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&layer, &colour, nullptr);
    return 1;
  }
  if (std::fabs(thickness) > _vlengthtol) {
    DxfVector n = extrusion;
    if (!v3_normalize(&n)) {
      DXF_Report(LX_WARNING, "parse_line: Unable to add line - improper ecs.");
      return 0;
    }
    const DxfVector q0 = p0 + n * thickness, q1 = p1 + n * thickness;
    if (thickness > 0)
      dxfAdd3Dface(&p0, &p1, &q1, &q0, layer, colour, &extrusion);
    else
      dxfAdd3Dface(&p0, &q0, &q1, &p1, layer, colour, &extrusion);
    return 1;
  }
  if (dxf_line_arc_dummy_width != 0.0f)
    dxfAddLine(m4_identity_matrix(), &extrusion, extrusion_given, p0, p1, 0, 0, 0, layer, colour);
  return 1;
}
