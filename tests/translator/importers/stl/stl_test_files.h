// STL files for the tests, made in memory: the unit cube's twelve
// triangles, binary solids (with any facet count written) and ASCII solids
// in any line ending.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"

namespace stl_test_files {

struct Tri {
  LdVector a, b, c;
};

// The twelve triangles of the unit cube, counter-clockwise from outside.
inline std::vector<Tri> cube() {
  const LdVector p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Tri> t;
  for (const auto& i : f) t.push_back({p[i[0]], p[i[1]], p[i[2]]});
  return t;
}

inline void put_u32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_f32(std::string& s, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_u32(s, bits);
}

// One binary solid; `count` overrides the facet count written.
inline std::string binary_solid(const std::vector<Tri>& tris, long long count = -1) {
  std::string s(80, '\0');
  std::memcpy(s.data(), "binary header", 13);
  put_u32(s, static_cast<std::uint32_t>(count < 0 ? static_cast<long long>(tris.size()) : count));
  for (const Tri& t : tris) {
    for (int i = 0; i < 3; ++i) put_f32(s, 0.0f);
    for (const LdVector& v : {t.a, t.b, t.c}) {
      put_f32(s, v.x);
      put_f32(s, v.y);
      put_f32(s, v.z);
    }
    s += std::string(2, '\0');
  }
  return s;
}

inline std::string ascii_solid(const std::string& name, const std::vector<Tri>& tris, const char* eol = "\n") {
  std::string s = "solid " + name + eol;
  for (const Tri& t : tris) {
    s += std::string("  facet normal 0 0 1") + eol + "    outer loop" + eol;
    for (const LdVector& v : {t.a, t.b, t.c})
      s += "      vertex " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + eol;
    s += std::string("    endloop") + eol + "  endfacet" + eol;
  }
  return s + "endsolid " + name + eol;
}

}  // namespace stl_test_files
