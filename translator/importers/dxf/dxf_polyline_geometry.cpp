// DXF polyline geometry: the counts that size the scene output's polygon
// record for the polylines the model keeps (polygon meshes, polyface
// meshes, closed polylines without width) and the converters that write
// their polygons into it, and the mitred wide-line segments an open or
// widened polyline becomes at once. A vertex with a bulge starts an arc.
#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

// The mesh keeps a polygon's corner count in 16 bits.
constexpr std::int64_t kMaxCorners = 32767;

bool is_arc(float bulge) { return std::fabs(bulge) > _vlengthtol; }

// One segment of a 2D/3D polyline: from vertex `from` to vertex `to`.
struct Segment {
  int from, to;
  bool arc, closing;
  DxfVector centre;
  double start = 0, end = 0, radius = 0;
  int k = 1;  // chords of an arc
};

DxfVector point_of(const PlineVertex& v) { return {v.x, v.y, v.z}; }

// Visits every segment in order, the closing one of a closed polyline last.
template <typename Visit>
void for_each_segment(const DxfPolyLine& r, Visit&& visit) {
  const int n = static_cast<int>(r.vertices.size());
  auto make = [&](int from, int to, bool closing) {
    Segment s{from, to, is_arc(r.vertices[static_cast<std::size_t>(from)].bulge), closing, {}};
    if (s.arc) {
      dxfCalcArc(r.vertices[static_cast<std::size_t>(from)].bulge, point_of(r.vertices[static_cast<std::size_t>(from)]),
                 point_of(r.vertices[static_cast<std::size_t>(to)]), &s.centre, &s.start, &s.end, &s.radius);
      double span;
      // A bulge too small to turn is a straight step to the vertex itself
      // (the same count as one chord), not to a point on the arc: with the
      // arc's approximate angles a large radius would move that point.
      s.arc = dxf_arc_span(s.start, s.end, &span, &s.k);
      s.k = s.arc ? s.k : 1;
    }
    visit(s);
  };
  for (int i = 1; i < n; ++i) make(i - 1, i, false);
  if ((r.flags & DXF_PLINE_CLOSED) && n >= 1) make(n - 1, 0, true);
}

// What a closed polyline without width becomes: P points on its outline
// (and as many on top when thick), its sides and end faces.
struct Line_Shape {
  std::int64_t segments = 0;
  std::int64_t points = 0;
  bool thick = false;
  bool end_faces = false;
  std::int64_t polygons = 0, vertices = 0, indices = 0;
};

Line_Shape line_shape(DxfPolyLine* r) {
  Line_Shape s;
  for_each_segment(*r, [&](const Segment& seg) {
    if (seg.closing)
      s.segments += seg.arc ? seg.k - 1 : 0;
    else
      s.segments += seg.arc ? seg.k : 1;
  });
  if (r->vertices.empty()) return s;
  s.points = s.segments + 1;
  s.thick = std::fabs(r->thickness) >= _vlengthtol;
  const bool too_many = s.points > kMaxCorners;
  if (!s.thick) {
    if (s.points < 3 || too_many) {
      if (too_many && !r->warned)
        DXF_Report(LX_WARNING, LX_Format("linePolyLine: A closed polyline of %lld points on layer '%s' has more than "
                                         "%lld and is not imported.\n",
                                         static_cast<long long>(s.points), r->layer.c_str(),
                                         static_cast<long long>(kMaxCorners)));
      r->warned = true;
      s.points = 0;
      return s;
    }
    s.vertices = s.indices = s.points;
    s.polygons = 1;
    return s;
  }
  s.end_faces = dxf_add_end_faces && s.points >= 3 && !too_many;
  s.vertices = 2 * s.points;
  s.polygons = s.points;
  s.indices = 4 * s.points;
  if (s.end_faces) {
    s.polygons += 2;
    s.indices += 2 * s.points;
  }
  return s;
}

std::vector<DxfVector> outline, outline_top;

// The outline points of a closed polyline (and its top ring), through m.
void outline_points(const DxfPolyLine& r, const Line_Shape& shape, const DxfMatrix& m) {
  outline.assign(static_cast<std::size_t>(shape.points), DxfVector{});
  if (shape.thick) outline_top.assign(static_cast<std::size_t>(shape.points), DxfVector{});
  const DxfVector lift{0, 0, r.thickness};
  const float zoff = dxf_to_float(r.thickness);
  int at = 0;
  auto store = [&](const DxfVector& p) {
    outline[static_cast<std::size_t>(at)] = v3_transformed(p, m);
    if (shape.thick) outline_top[static_cast<std::size_t>(at)] = v3_transformed(p + lift, m);
    ++at;
  };
  store(point_of(r.vertices[0]));
  for_each_segment(r, [&](const Segment& seg) {
    if (!seg.arc) {
      if (!seg.closing) store(point_of(r.vertices[static_cast<std::size_t>(seg.to)]));
      return;
    }
    const float direction = r.vertices[static_cast<std::size_t>(seg.from)].bulge;
    const int skip = seg.closing ? 1 : 0;
    const int written = dxfAddIndexedPolygonArc(outline.data(), at, 0.0f, m, seg.centre, seg.radius, seg.start, seg.end,
                                                skip, direction);
    if (shape.thick)
      dxfAddIndexedPolygonArc(outline_top.data(), at, zoff, m, seg.centre, seg.radius, seg.start, seg.end, skip,
                              direction);
    at += written;
  });
}

// Whether the outline runs anticlockwise about the way its top ring rises.
bool outline_rises(const Line_Shape& shape) {
  // Twice the outline's area vector (Newell), taken about its first point.
  DxfVector area;
  const std::size_t count = static_cast<std::size_t>(shape.points);
  for (std::size_t i = 1; i + 1 < count; ++i) {
    DxfVector n;
    v3_cross_prod(outline[i] - outline[0], outline[i + 1] - outline[0], &n);
    area = area + n;
  }
  const DxfVector lift = outline_top[0] - outline[0];
  return v3_dot(area, lift) > 0;
}

void put_polygon(std::int64_t polygon, std::int64_t index, std::initializer_list<std::int64_t> corners) {
  IPI->vertices_per_polygon[polygon] = static_cast<std::uint32_t>(corners.size());
  std::int32_t* out = IPI->vertex_indices + index;
  for (std::int64_t c : corners) *out++ = static_cast<std::int32_t>(c);
}

}  // namespace

void linePolyLineCount(DxfPolyLine* r, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices,
                       std::int64_t* segments) {
  const Line_Shape s = line_shape(r);
  r->vertex_count = s.vertices;
  r->polygon_count = s.polygons;
  r->index_count = s.indices;
  if (vertices) *vertices = s.vertices;
  if (polygons) *polygons = s.polygons;
  if (indices) *indices = s.indices;
  if (segments) *segments = s.segments;
}

void facePolyLineCount(DxfPolyLine* r, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices) {
  std::int64_t corners = 0;
  for (const PlineFace& f : r->faces) corners += f.numbers[3] ? 4 : 3;
  r->vertex_count = static_cast<std::int64_t>(r->face_points.size());
  r->polygon_count = static_cast<std::int64_t>(r->faces.size());
  r->index_count = corners;
  if (r->polygon_count == 0) r->vertex_count = r->index_count = 0;
  if (vertices) *vertices = r->vertex_count;
  if (polygons) *polygons = r->polygon_count;
  if (indices) *indices = r->index_count;
}

void meshPolyLineCount(DxfPolyLine* r, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices) {
  const std::int64_t m = r->m_count, n = r->n_count;
  std::int64_t p = (m - 1) * (n - 1);
  if (r->flags & DXF_PLINE_CLOSED) p += n - 1;
  if (r->flags & DXF_PLINE_CLOSED_N) p += m - 1;
  if ((r->flags & DXF_PLINE_CLOSED) && (r->flags & DXF_PLINE_CLOSED_N)) p += 1;
  const bool usable = m >= 1 && n >= 1 && p > 0 && static_cast<std::int64_t>(r->mesh_vertices.size()) >= m * n;
  r->vertex_count = usable ? m * n : 0;
  r->polygon_count = usable ? p : 0;
  r->index_count = usable ? 4 * p : 0;
  if (vertices) *vertices = r->vertex_count;
  if (polygons) *polygons = r->polygon_count;
  if (indices) *indices = r->index_count;
}

DXF_Record_Position linePolyLineConvertToLumora(DxfPolyLine* r, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at) {
  const Line_Shape shape = line_shape(r);
  if (shape.polygons == 0) return {};
  DxfMatrix m = m4_identity_matrix();
  if (!(r->flags & DXF_PLINE_3D) && !ecs2wcs(&m, r->extrusion)) {
    DXF_Report(LX_WARNING, "linePolyLine: Unable to process polyline - improper ecs.\n");
    return {};
  }
  outline_points(*r, shape, m);
  const std::int64_t p = shape.points;
  const std::int64_t v = at.vertex;
  for (std::int64_t j = 0; j < p; ++j) {
    CopyVertexToLumoraArray(outline[static_cast<std::size_t>(j)], place, v + j);
    if (shape.thick) CopyVertexToLumoraArray(outline_top[static_cast<std::size_t>(j)], place, v + p + j);
  }
  std::int64_t polygon = at.polygon, index = at.index;
  // A ring of p points from the vertex position `first`, forwards or back.
  auto put_ring = [&](std::int64_t first, bool backwards) {
    IPI->vertices_per_polygon[polygon++] = static_cast<std::uint32_t>(p);
    for (std::int64_t j = 0; j < p; ++j)
      IPI->vertex_indices[index++] = static_cast<std::int32_t>(first + (backwards ? p - j : j + 1));
  };
  if (!shape.thick) put_ring(v, false);
  if (shape.thick) {
    // The prism faces out whichever way round its outline runs: an outline
    // anticlockwise about the way the prism rises is its top's order.
    const bool rising = outline_rises(shape);
    const std::int64_t half = p;
    if (shape.end_faces) {
      put_ring(v, rising);
      put_ring(v + half, !rising);
    }
    for (std::int64_t i = 0; i < p; ++i) {
      const std::int64_t j = i + 1 == p ? 0 : i + 1;
      if (rising)
        put_polygon(polygon++, index, {v + i + 1, v + j + 1, v + half + j + 1, v + half + i + 1});
      else
        put_polygon(polygon++, index, {v + i + 1, v + half + i + 1, v + half + j + 1, v + j + 1});
      index += 4;
    }
  }
  return {polygon - at.polygon, shape.vertices, index - at.index};
}

DXF_Record_Position facePolyLineConvertToLumora(DxfPolyLine* r, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at) {
  if (r->faces.empty()) return {};
  const std::int64_t v = at.vertex;
  std::int64_t j = 0;
  for (const PlineFaceVertex& point : r->face_points) CopyVertexToLumoraArray({point.x, point.y, point.z}, place, v + j++);
  std::int64_t polygon = at.polygon, index = at.index;
  for (const PlineFace& f : r->faces) {
    const int corners = f.numbers[3] ? 4 : 3;
    IPI->vertices_per_polygon[polygon++] = static_cast<std::uint32_t>(corners);
    for (int c = 0; c < corners; ++c) IPI->vertex_indices[index++] = static_cast<std::int32_t>(v + f.numbers[c]);
  }
  return {polygon - at.polygon, j, index - at.index};
}

DXF_Record_Position meshPolyLineConvertToLumora(DxfPolyLine* r, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at) {
  meshPolyLineCount(r, nullptr, nullptr, nullptr);
  if (r->polygon_count == 0) return {};
  const std::int64_t m = r->m_count, n = r->n_count, v = at.vertex;
  for (std::int64_t j = 0; j < m * n; ++j) {
    const PlineMeshVertex& p = r->mesh_vertices[static_cast<std::size_t>(j)];
    CopyVertexToLumoraArray({p.x, p.y, p.z}, place, v + j);
  }
  std::int64_t polygon = at.polygon, index = at.index;
  auto quad = [&](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    put_polygon(polygon++, index, {a, b, c, d});
    index += 4;
  };
  for (std::int64_t row = 0; row + 1 < m; ++row)
    for (std::int64_t col = 0; col + 1 < n; ++col) {
      const std::int64_t h = row * n + col;
      quad(v + h + 1, v + h + n + 1, v + h + n + 2, v + h + 2);
    }
  if (r->flags & DXF_PLINE_CLOSED)
    for (std::int64_t col = 0; col + 1 < n; ++col) {
      const std::int64_t h = col + n * (m - 1);
      quad(v + h + 1, v + col + 1, v + col + 2, v + h + 2);
    }
  if (r->flags & DXF_PLINE_CLOSED_N)
    for (std::int64_t row = 0; row + 1 < m; ++row) {
      const std::int64_t h = n * (row + 1) - 1;
      quad(v + h + 1, v + h + n + 1, v + h + 2, v + n * row + 1);
    }
  if ((r->flags & DXF_PLINE_CLOSED) && (r->flags & DXF_PLINE_CLOSED_N)) quad(v + m * n, v + n, v + 1, v + n * (m - 1) + 1);
  return {polygon - at.polygon, m * n, index - at.index};
}

void linePolyLine(DxfPolyLine* r) {
  DxfMatrix m = m4_identity_matrix();
  DxfVector e{0, 0, 1};
  if (!(r->flags & DXF_PLINE_3D)) {
    if (!ecs2wcs(&m, r->extrusion)) {
      DXF_Report(LX_WARNING, "linePolyLine: Unable to process polyline - improper ecs.\n");
      return;
    }
    e = r->extrusion;
  }
  std::int64_t segments = 0;
  for_each_segment(*r, [&](const Segment& seg) { segments += seg.arc ? seg.k : 1; });
  std::vector<DetailedLineStruct> records(static_cast<std::size_t>(segments) + 2, DetailedLineStruct{});
  int count = 0;
  const float t = dxf_to_float(r->thickness);
  for_each_segment(*r, [&](const Segment& seg) {
    const PlineVertex& from = r->vertices[static_cast<std::size_t>(seg.from)];
    if (seg.arc) {
      count += dxfAddArc_ToDetailedLineStruct(records.data(), count, t, seg.centre, seg.radius, seg.start, seg.end, 0,
                                              from.bulge, from.start_width, from.end_width, r->layer, r->colour);
      return;
    }
    DetailedLineStruct& rec = records[static_cast<std::size_t>(count++)];
    rec.layer = &r->layer;
    rec.colour = &r->colour;
    rec.p0 = point_of(from);
    rec.p1 = point_of(r->vertices[static_cast<std::size_t>(seg.to)]);
    rec.start_width = from.start_width;
    rec.end_width = from.end_width;
    rec.thickness = r->thickness;
  });
  // A segment without length (a repeated vertex, or the closing segment of
  // an outline whose last vertex repeats its first) draws nothing and turns
  // nowhere: its neighbours meet as if it were not there.
  const auto drawn = std::remove_if(records.begin(), records.begin() + count, [&](const DetailedLineStruct& rec) {
    return !dxfLineHasLength(rec.p0, rec.p1, &e, 1);
  });
  count = static_cast<int>(drawn - records.begin());
  if (count == 0) return;  // a single vertex draws nothing
  if (count < 2) {
    const DetailedLineStruct& rec = records[0];
    dxfAddLine(m, &e, 1, rec.p0, rec.p1, r->thickness, rec.start_width, rec.end_width, r->layer, r->colour);
    return;
  }
  const int last = count - 1;
  for (int i = 0; i < count; ++i) {
    DetailedLineStruct& rec = records[static_cast<std::size_t>(i)];
    DxfVector d = rec.p1 - rec.p0;
    if (!v3_normalize(&d)) d = i == 0 ? DxfVector{1, 0, 0} : records[static_cast<std::size_t>(i - 1)].direction;
    rec.direction = d;
  }
  const bool closed = (r->flags & DXF_PLINE_CLOSED) && !r->vertices.empty();
  auto joint = [&](int a, int b) {
    DxfVector j = (records[static_cast<std::size_t>(a)].direction + records[static_cast<std::size_t>(b)].direction) * 0.5;
    if (!v3_normalize(&j)) j = {1, 0, 0};
    return j;
  };
  for (int i = 0; i < count; ++i) {
    int a = i - 1, b = i, c = i, d = i + 1;
    if (i == 0) {
      a = closed ? last : 0, b = 0, c = 0, d = 1;
    } else if (i == last) {
      a = last - 1, b = last, c = last, d = closed ? 0 : last;
    }
    DetailedLineStruct& rec = records[static_cast<std::size_t>(i)];
    rec.start_joint = joint(a, b);
    rec.end_joint = joint(c, d);
    // Straight segments meet where their edges do.
    const auto straight = [&](int k) { return !records[static_cast<std::size_t>(k)].arc; };
    if (a != b && straight(a) && straight(b)) rec.before = &records[static_cast<std::size_t>(a)];
    if (c != d && straight(c) && straight(d)) rec.after = &records[static_cast<std::size_t>(d)];
  }
  // A corner too sharp for the mitre limit: both segments end square there
  // and a bevel closes its outer side.
  std::vector<int> bevelled;  // the segment before each such corner
  for (int i = 0; i < (closed ? count : last); ++i) {
    DetailedLineStruct& before = records[static_cast<std::size_t>(i)];
    DetailedLineStruct& after = records[static_cast<std::size_t>(i == last ? 0 : i + 1)];
    const DxfVector half = (before.direction + after.direction) * 0.5;
    if (std::sqrt(v3_dot(half, half)) >= 1.0 / kDxfMitreLimit) continue;
    before.end_joint = before.direction;
    after.start_joint = after.direction;
    before.after = after.before = nullptr;
    bevelled.push_back(i);
  }
  for (int i = 0; i < count; ++i) dxfAddMitredLine(records[static_cast<std::size_t>(i)], m, &e, 1);
  for (int i : bevelled)
    dxfAddLineBevel(records[static_cast<std::size_t>(i)], records[static_cast<std::size_t>(i == last ? 0 : i + 1)], m,
                    &e, 1);
}
