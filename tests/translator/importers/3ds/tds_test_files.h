// 3D Studio files for the importer's tests, written here from the chunk
// layout (16-bit id, 32-bit length with the 6-byte head, little-endian
// fields) by a writer that shares nothing with the importer.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace tds_test_files {

inline std::string u16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string u32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}
inline std::string f32(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return u32(bits);
}
inline std::string str(const std::string& s) { return s + std::string(1, '\0'); }
inline std::string floats(std::initializer_list<float> values) {
  std::string s;
  for (float v : values) s += f32(v);
  return s;
}

// A chunk: body bytes (payload, then sub-chunks already written).
inline std::string chunk(unsigned id, const std::string& body) { return u16(id) + u32(std::uint32_t(6 + body.size())) + body; }
// A chunk whose length field says `length` whatever the body.
inline std::string chunk_claiming(unsigned id, std::uint32_t length, const std::string& body) {
  return u16(id) + u32(length) + body;
}
inline std::string chunks(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

inline std::string color_f(float r, float g, float b) { return chunk(0x0010, floats({r, g, b})); }
inline std::string color_24(int r, int g, int b) { return chunk(0x0011, std::string{char(r), char(g), char(b)}); }
inline std::string percent(int v) { return chunk(0x0030, u16(unsigned(std::int16_t(v)) & 0xFFFF)); }
inline std::string percent_f(float v) { return chunk(0x0031, f32(v)); }

struct Tri {
  unsigned a, b, c;
};

inline std::string vertices(const std::vector<std::vector<float>>& points) {
  std::string body = u16(unsigned(points.size()));
  for (const auto& p : points) body += floats({p[0], p[1], p[2]});
  return chunk(0x4110, body);
}
inline std::string uvs(const std::vector<std::vector<float>>& coords) {
  std::string body = u16(unsigned(coords.size()));
  for (const auto& c : coords) body += floats({c[0], c[1]});
  return chunk(0x4140, body);
}
// Faces with their group sub-chunks.
inline std::string faces(const std::vector<Tri>& tris, const std::string& groups = "") {
  std::string body = u16(unsigned(tris.size()));
  for (const Tri& t : tris) body += u16(t.a) + u16(t.b) + u16(t.c) + u16(7);
  return chunk(0x4120, body + groups);
}
inline std::string face_material(const std::string& name, const std::vector<unsigned>& faces) {
  std::string body = str(name) + u16(unsigned(faces.size()));
  for (unsigned f : faces) body += u16(f);
  return chunk(0x4130, body);
}
inline std::string smoothing(const std::vector<std::uint32_t>& masks) {
  std::string body;
  for (std::uint32_t m : masks) body += u32(m);
  return chunk(0x4150, body);
}
inline std::string mesh(const std::string& body) { return chunk(0x4100, body); }
inline std::string named_object(const std::string& name, const std::string& body) {
  return chunk(0x4000, str(name) + body);
}
inline std::string material(const std::string& name, const std::string& body) {
  return chunk(0xAFFF, chunk(0xA000, str(name)) + body);
}
// A map chunk: percentage, then map parameters.
inline std::string map(unsigned id, int percentage, const std::string& file, const std::string& params = "") {
  return chunk(id, percent(percentage) + chunk(0xA300, str(file)) + params);
}
// A whole scene file: version, then the mesh data.
inline std::string scene(const std::string& mesh_data) {
  return chunk(0x4D4D, chunk(0x0002, u32(3)) + chunk(0x3D3D, chunk(0x3D3E, u32(3)) + mesh_data));
}

// A quad of two triangles in the file's XY plane (Z up), 1 by 1.
inline std::string quad_mesh() {
  return mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) + faces({{0, 1, 2}, {0, 2, 3}}));
}

// A mesh matrix chunk: four rows of three floats (the axes, then the origin).
inline std::string mesh_matrix(std::initializer_list<float> rows) { return chunk(0x4160, floats(rows)); }
inline std::string identity_matrix() { return mesh_matrix({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}); }

// --- the key-frame section ---

// A key: frame, flags, the optional TCB values, then the value.
inline std::string key(std::int32_t frame, unsigned flags, std::initializer_list<float> values) {
  return u32(std::uint32_t(frame)) + u16(flags) + floats(values);
}
inline std::string track(unsigned id, unsigned flags, const std::vector<std::string>& keys) {
  std::string body = u16(flags) + u32(0) + u32(0) + u32(std::uint32_t(keys.size()));
  for (const std::string& k : keys) body += k;
  return chunk(id, body);
}
inline std::string header(const std::string& name, unsigned parent = 0xFFFF) {
  return chunk(0xB010, str(name) + u16(0) + u16(0) + u16(parent));
}
inline std::string node_id(unsigned id) { return chunk(0xB030, u16(id)); }
inline std::string object_node(const std::string& body) { return chunk(0xB002, body); }
inline std::string position(const std::vector<std::string>& keys, unsigned flags = 0) {
  return track(0xB020, flags, keys);
}
// A scene file with mesh data and a key-frame section after it.
inline std::string animated(const std::string& mesh_data, const std::string& nodes) {
  return chunk(0x4D4D, chunk(0x0002, u32(3)) + chunk(0x3D3D, chunk(0x3D3E, u32(3)) + mesh_data) +
                           chunk(0xB000, chunk(0xB00A, u16(5) + str("") + u32(100)) + chunk(0xB008, u32(0) + u32(100)) +
                                             nodes));
}

}  // namespace tds_test_files
