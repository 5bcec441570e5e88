// vx's OBJ output of a DXF drawing read back in the drawing's own axes
// (Z up: a scene point (x, y, z) is the drawing's (x, -z, y)), face by
// face with its object and material, and the measures the DXF program
// tests hold against CAD programs' figures: a layer's box, its points, the
// area its faces cover and the volume they enclose.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/translator/exporters/obj_read_back.h"

namespace dxf_obj {

struct Point {
  double x = 0, y = 0, z = 0;
};

struct Face {
  std::string object, material;
  std::array<double, 3> diffuse{};  // the material's Kd
  std::vector<Point> corners;
};

// The faces of name.obj and the diffuse colours of name.mtl beside it.
inline std::vector<Face> read_faces(const std::filesystem::path& obj) {
  std::vector<Face> faces;
  for (const obj_read_back::Face& read : obj_read_back::read_faces(obj)) {
    Face f{read.object, read.material, read.look.diffuse, {}};
    for (const obj_read_back::Corner& c : read.corners) f.corners.push_back({c.at[0], -c.at[2], c.at[1]});
    faces.push_back(f);
  }
  return faces;
}

inline std::vector<const Face*> faces_of(const std::vector<Face>& faces, const std::string& object) {
  std::vector<const Face*> out;
  for (const Face& f : faces)
    if (f.object == object) out.push_back(&f);
  return out;
}

inline std::array<double, 6> box_of(const std::vector<const Face*>& faces) {
  std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (const Face* f : faces)
    for (const Point& p : f->corners) {
      const double c[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) box[k] = std::min(box[k], c[k]), box[3 + k] = std::max(box[3 + k], c[k]);
    }
  return box;
}

inline bool near(const std::array<double, 6>& a, const std::array<double, 6>& b, double tolerance) {
  for (int k = 0; k < 6; ++k)
    if (!(std::fabs(a[k] - b[k]) <= tolerance)) return false;
  return true;
}

inline std::string text(const std::array<double, 6>& box) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << box[0] << ", " << box[1] << ", " << box[2] << ") to (" << box[3] << ", " << box[4] << ", " << box[5]
      << ")";
  return out.str();
}

inline bool has_point(const std::vector<const Face*>& faces, const Point& want, double tolerance) {
  for (const Face* f : faces)
    for (const Point& p : f->corners)
      if (std::fabs(p.x - want.x) <= tolerance && std::fabs(p.y - want.y) <= tolerance &&
          std::fabs(p.z - want.z) <= tolerance)
        return true;
  return false;
}

// Twice the area vector of a face (Newell).
inline Point area_vector(const Face& f) {
  Point n;
  const std::size_t count = f.corners.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Point& a = f.corners[i];
    const Point& b = f.corners[(i + 1) % count];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// The area the faces of one plane cover, where faces overlap counted once
// (the sum of their areas counts an overlap twice and misses nothing of a
// notch elsewhere). The faces are cut into triangles, seen along the axis
// the plane faces most, and the plane into slabs at every corner and every
// crossing of two edges: inside a slab no edges cross, so the length the
// triangles cover on a line across it runs linearly, and its value halfway
// across times the slab's width is the slab's covered area.
inline double covered_area(const std::vector<const Face*>& faces) {
  struct P {
    double x, y;
  };
  struct Triangle {
    P c[3];
  };
  Point normal;
  for (const Face* f : faces) {
    const Point n = area_vector(*f);
    normal.x += std::fabs(n.x), normal.y += std::fabs(n.y), normal.z += std::fabs(n.z);
  }
  const int drop = normal.z >= normal.x && normal.z >= normal.y ? 2 : (normal.y >= normal.x ? 1 : 0);
  const double along[3] = {normal.x, normal.y, normal.z};
  if (!(along[drop] > 0)) return 0;
  const double scale = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z) / along[drop];
  auto flat = [&](const Point& p) {
    return drop == 2 ? P{p.x, p.y} : drop == 1 ? P{p.z, p.x} : P{p.y, p.z};
  };
  std::vector<Triangle> triangles;
  for (const Face* f : faces)
    for (std::size_t k = 1; k + 1 < f->corners.size(); ++k) {
      const Triangle t{{flat(f->corners[0]), flat(f->corners[k]), flat(f->corners[k + 1])}};
      const double twice =
          (t.c[1].x - t.c[0].x) * (t.c[2].y - t.c[0].y) - (t.c[2].x - t.c[0].x) * (t.c[1].y - t.c[0].y);
      if (std::fabs(twice) > 1e-15) triangles.push_back(t);
    }
  std::vector<double> cuts;
  for (const Triangle& t : triangles)
    for (const P& c : t.c) cuts.push_back(c.x);
  for (std::size_t i = 0; i < triangles.size(); ++i)
    for (std::size_t j = i + 1; j < triangles.size(); ++j)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const P p = triangles[i].c[a], r{triangles[i].c[(a + 1) % 3].x - p.x, triangles[i].c[(a + 1) % 3].y - p.y};
          const P q = triangles[j].c[b], s{triangles[j].c[(b + 1) % 3].x - q.x, triangles[j].c[(b + 1) % 3].y - q.y};
          const double denominator = r.x * s.y - r.y * s.x;
          if (denominator == 0) continue;
          const double t = ((q.x - p.x) * s.y - (q.y - p.y) * s.x) / denominator;
          const double u = ((q.x - p.x) * r.y - (q.y - p.y) * r.x) / denominator;
          if (t > 0 && t < 1 && u > 0 && u < 1) cuts.push_back(p.x + t * r.x);
        }
  std::sort(cuts.begin(), cuts.end());
  double area = 0;
  std::vector<std::pair<double, double>> spans;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const double width = cuts[k + 1] - cuts[k];
    if (!(width > 0)) continue;
    const double x = cuts[k] + width / 2;
    spans.clear();
    for (const Triangle& t : triangles) {
      double low = 1e300, high = -1e300;
      for (int e = 0; e < 3; ++e) {
        const P& a = t.c[e];
        const P& b = t.c[(e + 1) % 3];
        if ((a.x < x) == (b.x < x)) continue;
        const double y = a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
        low = std::min(low, y), high = std::max(high, y);
      }
      if (low < high) spans.emplace_back(low, high);
    }
    std::sort(spans.begin(), spans.end());
    double covered = 0, end = -1e300;
    for (const auto& [low, high] : spans) {
      if (high <= end) continue;
      covered += high - std::max(low, end);
      end = high;
    }
    area += width * covered;
  }
  return area * scale;
}

// The volume the faces enclose, positive when they face outward.
inline double signed_volume(const std::vector<const Face*>& faces) {
  double volume = 0;
  for (const Face* f : faces) {
    const Point& o = f->corners[0];
    for (std::size_t i = 1; i + 1 < f->corners.size(); ++i) {
      const Point& a = f->corners[i];
      const Point& b = f->corners[i + 1];
      volume += (o.x * (a.y * b.z - a.z * b.y) - o.y * (a.x * b.z - a.z * b.x) + o.z * (a.x * b.y - a.y * b.x)) / 6;
    }
  }
  return volume;
}

// The face whose corners centre on (x, y), or null.
inline const Face* face_centred_at(const std::vector<Face>& faces, double x, double y) {
  for (const Face& f : faces) {
    Point c;
    for (const Point& p : f.corners) c.x += p.x, c.y += p.y;
    const double n = static_cast<double>(f.corners.size());
    if (std::fabs(c.x / n - x) < 1e-3 && std::fabs(c.y / n - y) < 1e-3) return &f;
  }
  return nullptr;
}

}  // namespace dxf_obj
