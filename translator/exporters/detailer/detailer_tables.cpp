// The tables and the mesh of a Detailer file: big-endian floats and
// 16-bit words, little-endian 32-bit counts, vectors in the file's axes
// (x, -z, y), fixed-size material, light, map, name, view and object
// tables, then the one shared triangle mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/detailer/detailer_export.h"
#include "translator/frontend/export_io_file.h"

namespace {

// Collects bytes of a record and hands them to the file at once.
class Record {
 public:
  // Keeps the low 8 bits, so the wider writers can pass a shifted value without masking it first.
  void u8(unsigned v) { bytes_.push_back(static_cast<char>(v & 0xFF)); }
  void be16(std::uint32_t v) {
    u8(v >> 8);
    u8(v);
  }
  void be32(std::uint32_t v) {
    be16(v >> 16);
    be16(v & 0xFFFF);
  }
  void le32(std::uint32_t v) {
    u8(v);
    u8(v >> 8);
    u8(v >> 16);
    u8(v >> 24);
  }
  // The float's bits are copied unchanged and written high byte first: 1.0 is 3F 80 00 00.
  void f(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    be32(bits);
  }
  // x, z with its sign bit flipped (so 0 is written -0.0), y.
  void vec(float x, float y, float z) {
    f(x);
    std::uint32_t bits;
    std::memcpy(&bits, &z, sizeof bits);
    be32(bits ^ 0x80000000u);
    f(y);
  }
  void zeros(std::size_t n) { bytes_.append(n, '\0'); }
  // Empties the buffer after handing it over, so one Record can serve table after table without
  // writing bytes twice.
  void to(Export_IO_File& out) {
    out.Put_Bytes(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// The extents stay in the scene's axes. The size is twice the larger of the x and y extents in
// whole units, so the default of 2 is a scene one unit wide.
struct Box {
  LdVector min{0, 0, 0}, max{0, 0, 0};
  float size = 2;  // S
};

// Whole units, an extent under one counting as one; a scene without visible
// geometry (or with extents beyond an integer) is taken as one unit wide.
Box scene_box() {
  Box b;
  LdVector lo, hi;
  // The comparisons are negated so that a NaN bound is refused along with a reversed one. Only x
  // and y are held to 1e9, as only they are turned into integers below.
  if (Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND) != 0 || !(lo.x <= hi.x) || !(lo.y <= hi.y) ||
      !(lo.z <= hi.z) || std::fabs(hi.x - lo.x) > 1e9f || std::fabs(hi.y - lo.y) > 1e9f) {
    return b;
  }
  b.min = lo;
  b.max = hi;
  auto whole = [](float extent) {
    const auto n = static_cast<long long>(extent);
    return n == 0 ? 1LL : n;
  };
  // Extents of 3.7 by 0.4 count as 3 and 1 and give 6. The result is at least 2, which view_block
  // relies on when it divides by it.
  b.size = static_cast<float>(2 * std::max(whole(hi.x - lo.x), whole(hi.y - lo.y)));
  return b;
}

// Writes 32 bytes whatever the surface; null gives the white default, used for unused slots and
// when materials are switched off.
void material(Record& r, const Surface_Type* s) {
  float spec = 0.4f, diff = 0.6f, refl = 0.0f, rgb[3] = {1, 1, 1};
  if (s) {
    spec = s->specular;
    diff = s->diffuse;
    refl = s->reflect;
    rgb[0] = s->colour.r;
    rgb[1] = s->colour.g;
    rgb[2] = s->colour.b;
  }
  // NaN becomes 0 and large values are clamped first, since converting a float outside the range
  // of a 32-bit long is undefined.
  auto trunc = [](float v) {
    if (!(v == v)) return 0L;
    return static_cast<long>(std::clamp(v, -2e9f, 2e9f));
  };
  r.f(spec);
  r.f(diff);
  r.f(refl);
  r.u8(0);
  for (float c : rgb) r.u8(static_cast<unsigned>(trunc(c * 255.0f)));
  // The same values again in fixed point, with 4096 for 1.0: the default specular of 0.4 gives
  // 1638.4 and is written as 1638.
  for (float c : {spec, diff, refl}) r.be16(static_cast<std::uint32_t>(trunc(c * 4096.0f)));
  for (float c : rgb) r.be16(static_cast<std::uint32_t>(trunc(c * 4096.0f)));
  r.be16(1);
  r.be16(0);
}

// Writes 32 bytes on both paths, the size by which LX_Detailer_Write_Tables pads the light table.
void light(Record& r, Comm_Type* node) {
  const LX_Light_Struct* l = node ? LX_Light_Of(node) : nullptr;
  r.be16(0);
  r.be16(4);
  if (!l) {  // the default light
    r.f(1.0f);
    // Already in the file's axes, hence written without vec.
    r.f(0.57735f);
    r.f(-0.57735f);
    r.f(0.57735f);
    for (int i = 0; i < 3; ++i) r.f(1.0f);
    return;
  }
  r.f(l->intensity);
  // Where the scene places it: through the instance it is attached to.
  LdHVector location, shine_at;
  LX_Light_World_Placement(node, &location, &shine_at);
  // Points from the target back to the light: a light at (0, 0, 10) aimed at the origin gives (0,
  // 0, 1), which vec writes as (0, -1, 0).
  LdVector d{location.x - shine_at.x, location.y - shine_at.y, location.z - shine_at.z};
  Lx_Vector_Normalize(&d);
  r.vec(d.x, d.y, d.z);
  r.f(l->colour.r);
  r.f(l->colour.g);
  r.f(l->colour.b);
}

// Comes to 84 bytes, which must match the zeros written for an unused entry.
void map_record(Record& r, const Detailer_Map_Entry& m) {
  r.be16(4);
  r.be16(0);
  r.le32(0);
  for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) r.f(v);
  for (float v : {m.u_scale, m.v_scale, m.u_offset, m.v_offset}) r.f(v);
  for (int i = 0; i < 3; ++i) r.be16(0);
  // F: the fractional part of the value in percent, in [0, 1).
  const double hundred = static_cast<double>(m.value) * 100.0;
  // Whole percents drop out: 0.125 is 12.5 percent and leaves 0.5, written as 2047 and then as the
  // float 0.5; 0.25 leaves 0. A negative remainder is moved up by one, so -0.125 also gives 0.5. A
  // value that is not finite gives 0.
  double fraction = std::isfinite(hundred) ? hundred - std::trunc(hundred) : 0.0;
  if (fraction < 0) fraction += 1.0;
  const auto whole = static_cast<std::uint32_t>(std::trunc(fraction));
  r.be16((whole * 4096u) | static_cast<std::uint32_t>(fraction * 4095.0));
  r.f(static_cast<float>(fraction));
}

// One length byte and 255 bytes of name, 256 in all. LX_Detailer_Record_Name cuts to 255, so the
// length fits its byte and the padding cannot go below zero.
void name_record(Record& r, const std::string& given) {
  const std::string name = LX_Detailer_Record_Name(given);
  r.u8(static_cast<unsigned>(name.size()));
  for (char c : name) r.u8(static_cast<unsigned char>(c));
  r.zeros(255 - name.size());
}

void view_block(Record& r, const Box& b) {
  const float s = b.size;
  for (int i = 0; i < 3; ++i) r.f((b.min[i] + b.max[i]) * 0.5f);
  for (float v : {0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, -1.f, 0.f, 150.f, 150.f}) r.f(v);
  // A size of 100 gives 3 and so 6.0; above 300 the quotient is under one and 1.0 is written
  // instead.
  r.f(static_cast<long long>(300.0f / s) < 1 ? 1.0f : (300.0f / s) * 2.0f);
  r.f(51.886f);
  r.f(0);
  r.f(0);
  r.f(-s / 300.0f * 0.5f);
  r.f(s / 300.0f * 0.5f);
  r.f(0);
  r.f(0);
  r.f(b.min.x);
  r.f(b.max.y);
  r.f(b.min.z);
  r.f(0.0275f);
}

// A null slot still writes a full record, with number and scale 0 and no maps, so the table keeps
// its length.
void object_record(Record& r, const Detailer_Object_Slot* slot, int i) {
  r.u8(0);
  r.u8(0);
  r.be16(slot ? static_cast<std::uint32_t>(i) : 0);
  for (int k = 0; k < 3; ++k) r.f(0);
  for (int k = 0; k < 3; ++k) r.f(slot ? 1.0f : 0.0f);
  // Colour, bump, specular, reflection, luminous.
  static constexpr int kOrder[5] = {kMapColour, kMapBump, kMapSpecular, kMapReflection, kMapLuminous};
  // A map index, or 0xFFFF where the role has none.
  for (int kind : kOrder) r.be16(slot && slot->maps[kind] >= 0 ? static_cast<std::uint32_t>(slot->maps[kind]) : 0xFFFF);
  for (int k = 0; k < 5; ++k) r.be16(0xFFFF);
  r.zeros(8 + 256);
}

}  // namespace

std::string LX_Detailer_Record_Name(const std::string& given) {
  std::string name = given;
  if (detailer.options.add_macbin_header) {
    // The drive goes before the separators are changed; the other way round, "a/b.tga" would
    // become "a:b.tga" and lose its "a:". "C:\maps\a.tga" ends as ":maps:a.tga".
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    for (char& c : name)
      if (c == '\\' || c == '/') c = ':';
  }
  if (name.size() > 255) name.resize(255);
  return name;
}

void LX_Detailer_Write_Tables(Export_IO_File& out) {
  const Detailer_Export_State& d = detailer;
  const Box box = scene_box();
  // Slot 0 is not an object: with the counter at 4, three objects stand in slots 1 to 3. The loops
  // below start their used slots at 1 for the same reason.
  const auto objects = static_cast<std::uint32_t>(d.object_counter - 1);
  Record r;
  r.f(box.size);
  r.f(box.size);
  r.be16(0xFFFD);
  r.be16(300);
  r.be16(300);
  r.be16(objects);
  r.be16(objects);
  r.be16(0);
  for (int i = 0; i < kDetailerSlots; ++i) {
    const bool used = i >= 1 && i < d.object_counter && d.options.ena_materials;
    material(r, used ? d.slots[static_cast<std::size_t>(i)].surface : nullptr);
  }
  r.to(out);

  for (int i = 0; i < 3; ++i) r.f(0.2f);
  std::vector<Comm_Type*> lights;
  // Ambient lights are skipped and take no place; the list stops when the table is full.
  for (Comm_Type* node = curr_scene->lights.head; node && lights.size() < kDetailerLights; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (l && l->type != Lt_AMBIENT) lights.push_back(node);
  }
  r.be16(lights.empty() ? 1 : static_cast<std::uint32_t>(lights.size()));
  r.be16(kDetailerLights);
  if (lights.empty()) light(r, nullptr);
  for (Comm_Type* node : lights) light(r, node);
  // The default light fills one record when the scene has none, so at least one is taken off the
  // padding, in step with the count written above.
  r.zeros(32 * (kDetailerLights - std::max<std::size_t>(lights.size(), 1)));
  r.f(1.0f);
  r.to(out);

  // With references off, the map and name tables are written as zeros at full size, so what
  // follows them stays at the same offset.
  const bool references = d.options.enable_bitmap_references && !d.maps.empty();
  for (int i = 0; i < kDetailerMaps; ++i) {
    if (references && static_cast<std::size_t>(i) < d.maps.size())
      map_record(r, d.maps[static_cast<std::size_t>(i)]);
    else
      r.zeros(84);
  }
  r.to(out);
  for (int i = 0; i < kDetailerMaps; ++i) {
    if (references && static_cast<std::size_t>(i) < d.maps.size())
      name_record(r, d.maps[static_cast<std::size_t>(i)].name);
    else
      r.zeros(256);
  }
  r.to(out);
  view_block(r, box);
  for (int i = 0; i < kDetailerSlots; ++i) {
    const bool used = i >= 1 && i < d.object_counter;
    object_record(r, used ? &d.slots[static_cast<std::size_t>(i)] : nullptr, i);
  }
  r.to(out);
}

void LX_Detailer_Write_Mesh(Export_IO_File& out) {
  const Detailer_Export_State& d = detailer;
  const auto p = static_cast<std::uint32_t>(d.triangles.size());
  const auto v = static_cast<std::uint32_t>(d.vertices.size());
  // At least one normal and one texture coordinate are counted, matching the defaults written
  // below. Triangles without their own point at index 0, which must exist.
  const auto n = static_cast<std::uint32_t>(std::max<std::size_t>(d.normals.size(), 1));
  const auto t = static_cast<std::uint32_t>(std::max<std::size_t>(d.textures.size(), 1));
  Record r;
  r.be16(0);
  r.be16(5);
  // The length covers the four counts (16 bytes) and the arrays: 40 per triangle, being ten 32-bit
  // words, 12 per vertex or normal, 8 per coordinate. One triangle with three vertices and nothing
  // else gives 16 + 40 + 36 + 12 + 8 = 112.
  r.le32(16 + 40 * p + 12 * v + 12 * n + 8 * t);
  r.be16(60);
  r.be16(200);
  r.le32(p);
  r.le32(0);
  for (std::uint32_t w : {0u, 2u, 0u, 0u}) r.be16(w);
  r.zeros(512);
  for (std::uint32_t c : {p, v, n, t}) r.le32(c);
  r.to(out);

  // Large meshes go out in pieces of about 64 KiB rather than being held whole a second time; the
  // last call to r.to writes what remains.
  constexpr std::size_t kFlushAt = 1 << 16;
  for (const Detailer_Triangle& tri : d.triangles) {
    r.le32(static_cast<std::uint32_t>(tri.object));
    for (std::int32_t i : tri.vertex) r.le32(static_cast<std::uint32_t>(i));
    for (std::int32_t i : tri.normal) r.le32(static_cast<std::uint32_t>(i));
    for (std::int32_t i : tri.texture) r.le32(static_cast<std::uint32_t>(i));
    if (r.size() >= kFlushAt) r.to(out);
  }
  for (const LdVector& x : d.vertices) {
    r.vec(x.x, x.y, x.z);
    if (r.size() >= kFlushAt) r.to(out);
  }
  if (d.normals.empty()) r.vec(1.0f, 0.0f, 0.0f);
  for (const LdVector& x : d.normals) {
    r.vec(x.x, x.y, x.z);
    if (r.size() >= kFlushAt) r.to(out);
  }
  if (d.textures.empty()) {
    r.f(0);
    r.f(0);
  }
  const bool coordinates = d.options.enable_txtr_coords;
  for (const LdVector& x : d.textures) {
    r.f(coordinates ? x.x : 0.0f);
    // The second coordinate is turned over, 0.25 becoming 0.75. With coordinates off, zeros are
    // written in their place, since the count and length above already include them.
    r.f(coordinates ? 1.0f - x.y : 0.0f);
    if (r.size() >= kFlushAt) r.to(out);
  }
  r.to(out);
}
