// vx's OBJ output of a DXF drawing read back in the drawing's own axes
// (Z up: a scene point (x, y, z) is the drawing's (x, -z, y)), face by
// face with its object and material, and the measures the DXF program
// tests hold against CAD programs' figures: a layer's box, its points, the
// area its faces cover and the volume they enclose.
#pragma once
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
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

inline double area_of(const std::vector<const Face*>& faces) {
  double area = 0;
  for (const Face* f : faces) {
    const Point n = area_vector(*f);
    area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
  }
  return area;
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
