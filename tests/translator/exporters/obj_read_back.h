// An OBJ file that a reader of another format (assimp, osgconv, vx) wrote
// from one of our files, read back face by face: each face's corners with
// their texture coordinates, its material's diffuse colour and map from the
// MTL file it names, and the measures the tests hold them to (box, the
// volume a closed shell encloses).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace obj_read_back {

struct Corner {
  std::array<double, 3> at{};
  std::array<double, 2> uv{};
  bool has_uv = false;
};

struct Material {
  std::array<double, 3> diffuse{0.8, 0.8, 0.8};  // OBJ's default Kd
  std::string map;                                // map_Kd, without its options
};

struct Face {
  std::string object;  // the last "g" name
  std::string material;
  Material look;
  std::vector<Corner> corners;
};

inline std::map<std::string, Material> read_materials(const std::filesystem::path& mtl) {
  std::map<std::string, Material> out;
  std::ifstream in(mtl);
  std::string current;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "newmtl") {
      words >> current;
      out[current];
    } else if (word == "Kd") {
      words >> out[current].diffuse[0] >> out[current].diffuse[1] >> out[current].diffuse[2];
    } else if (word == "map_Kd") {
      for (std::string part; words >> part;) out[current].map = part;  // the file name comes last
    }
  }
  return out;
}

// The faces of an OBJ file, with the materials of the libraries it names
// (found beside it).
inline std::vector<Face> read_faces(const std::filesystem::path& obj) {
  std::map<std::string, Material> materials;
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<double, 2>> uvs;
  std::vector<Face> faces;
  std::string object, material;
  std::ifstream in(obj);
  for (std::string line, more; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\\' && std::getline(in, more)) line.back() = ' ', line += more;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "v") {
      std::array<double, 3> p{};
      words >> p[0] >> p[1] >> p[2];
      points.push_back(p);
    } else if (word == "vt") {
      std::array<double, 2> t{};
      words >> t[0] >> t[1];
      uvs.push_back(t);
    } else if (word == "mtllib") {
      for (std::string name; words >> name;)
        for (const auto& [key, value] : read_materials(obj.parent_path() / name)) materials[key] = value;
    } else if (word == "g") {
      words >> object;
    } else if (word == "usemtl") {
      words >> material;
    } else if (word == "f") {
      Face f{object, material, materials.count(material) ? materials.at(material) : Material{}, {}};
      for (std::string corner; words >> corner;) {
        const long v = std::stol(corner);
        Corner c;
        c.at = points.at(static_cast<std::size_t>(v < 0 ? static_cast<long>(points.size()) + v : v - 1));
        const std::size_t slash = corner.find('/');
        if (slash != std::string::npos && slash + 1 < corner.size() && corner[slash + 1] != '/') {
          const long t = std::stol(corner.substr(slash + 1));
          c.uv = uvs.at(static_cast<std::size_t>(t < 0 ? static_cast<long>(uvs.size()) + t : t - 1));
          c.has_uv = true;
        }
        f.corners.push_back(c);
      }
      faces.push_back(f);
    }
  }
  return faces;
}

// Each point (x, y, z) as (x, -z, y): a z-up reader's points in the scene's
// y-up axes.
inline void from_z_up(std::vector<Face>& faces) {
  for (Face& f : faces)
    for (Corner& c : f.corners) c.at = {c.at[0], c.at[2], -c.at[1]};
}

inline std::array<double, 3> centre(const Face& f) {
  std::array<double, 3> c{};
  for (const Corner& k : f.corners)
    for (int i = 0; i < 3; ++i) c[i] += k.at[i] / static_cast<double>(f.corners.size());
  return c;
}

// "x0 x1 y0 y1 z0 z1" of the faces (nothing when there are none).
inline std::vector<double> box_of(const std::vector<const Face*>& faces) {
  std::vector<double> box;
  for (const Face* f : faces)
    for (const Corner& c : f->corners) {
      if (box.empty()) box = {c.at[0], c.at[0], c.at[1], c.at[1], c.at[2], c.at[2]};
      for (int k = 0; k < 3; ++k)
        box[2 * k] = std::min(box[2 * k], c.at[k]), box[2 * k + 1] = std::max(box[2 * k + 1], c.at[k]);
    }
  return box;
}

inline double area_of(const Face& f) {
  double n[3] = {0, 0, 0};
  for (std::size_t i = 0; i < f.corners.size(); ++i) {
    const std::array<double, 3>& a = f.corners[i].at;
    const std::array<double, 3>& b = f.corners[(i + 1) % f.corners.size()].at;
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

// The volume the faces enclose: positive when they face outward, negative
// when every face is turned inside out.
inline double signed_volume(const std::vector<const Face*>& faces) {
  double volume = 0;
  for (const Face* f : faces) {
    const std::array<double, 3>& o = f->corners[0].at;
    for (std::size_t i = 1; i + 1 < f->corners.size(); ++i) {
      const std::array<double, 3>& a = f->corners[i].at;
      const std::array<double, 3>& b = f->corners[i + 1].at;
      volume += (o[0] * (a[1] * b[2] - a[2] * b[1]) - o[1] * (a[0] * b[2] - a[2] * b[0]) +
                 o[2] * (a[0] * b[1] - a[1] * b[0])) /
                6;
    }
  }
  return volume;
}

inline std::vector<const Face*> all_of(const std::vector<Face>& faces) {
  std::vector<const Face*> out;
  for (const Face& f : faces) out.push_back(&f);
  return out;
}

}  // namespace obj_read_back
