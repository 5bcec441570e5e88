// trueSpace materials: material and procedural-texture chunks become
// material records in the first pass; equal records can share one surface;
// a record becomes a surface, with its environment, texture and bump maps,
// the first time a face uses it, named after that face's object.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/truespace/cob_messages.h"

// Positions in this vector serve as links, both in `newest` and in each record's duplicate_of, so
// records may be appended but not removed or reordered while those are in use.
std::vector<COB_Material> cob_materials;

namespace {

// The newest material of a (parent chunk, number) pair.
std::unordered_map<std::uint64_t, std::size_t> newest;

// The parent takes the bits above the low 16 and the number fills those, so pairs cannot collide:
// parent 2 with number 3 gives 131075. The step through uint32 keeps a negative parent from
// spreading its sign over the upper bits.
std::uint64_t key_of(std::int32_t parent, std::uint16_t number) {
  return (std::uint64_t(std::uint32_t(parent)) << 16) | number;
}

// NaN fails both comparisons and becomes 0.
float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

// Reads a flag byte, a length, the file name and then `floats` values; the values not read keep
// their zeros. The count depends on the kind of map: none for environment, four for texture, five
// for bump.
void read_map(COB_Chunk_Data& data, COB_Map& map, std::size_t floats, const char* what) {
  map.present = true;
  map.flags = data.Byte(what);
  const std::uint16_t length = data.Short(what);
  // The full stored length is consumed even when only 511 characters are kept, so that the floats
  // after the name are read from the right place.
  const std::span<const unsigned char> text = data.Take(length, what);
  // At most 511 characters are kept, up to a zero byte.
  std::size_t n = text.size() < 511 ? text.size() : 511;
  if (const void* zero = std::memchr(text.data(), 0, n))
    n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - text.data());
  const std::string_view name(reinterpret_cast<const char*>(text.data()), n);
  // An empty file name is how the later code knows there is no map, even when the sub-block was
  // present.
  map.file = name.empty() ? std::string() : cob_fix_map_file_name(name);
  data.Floats(map.values, floats, what);
}

// Each colour is four floats, of which the first three are clamped and the fourth is left as read;
// `more` plain floats follow. The total must match the target array: granite 4 x 4 + 8 = 24,
// marble 2 x 4 + 4 = 12, wood 2 x 4 + 10 = 18.
void read_colours(COB_Chunk_Data& data, float* values, std::size_t colours, std::size_t more, const char* what) {
  data.Floats(values, 4 * colours + more, what);
  for (std::size_t c = 0; c < colours; ++c)
    for (int k = 0; k < 3; ++k) values[4 * c + static_cast<std::size_t>(k)] = clamp01(values[4 * c + static_cast<std::size_t>(k)]);
}

// Each case must consume its whole block, since the next letter and colon are expected directly
// after it. When a letter occurs twice, the later block replaces the earlier one.
void read_sub_blocks(COB_Chunk_Data& data, COB_Material& m) {
  // The list ends at the first two bytes that open no sub-block, or at the
  // chunk's end (the bytes after it belong to the next chunk).
  while (data.Remaining() >= 2) {
    const char letter = static_cast<char>(data.Byte("sub-block"));
    const char colon = static_cast<char>(data.Byte("sub-block"));
    if (colon != ':') return;
    switch (letter) {
      case 'e':
        read_map(data, m.environment, 0, "environment map");
        break;
      case 't':
        read_map(data, m.texture, 4, "texture map");
        break;
      case 'b':
        read_map(data, m.bump, 5, "bump map");
        break;
      case 'g':
        // This byte is read and dropped to reach the values; marble and wood start the same way.
        data.Byte("granite");
        read_colours(data, m.granite, 4, 8, "granite");
        m.granite_short = data.Signed_Short("granite");
        m.granite_present = true;
        break;
      case 'm':
        data.Byte("marble");
        read_colours(data, m.marble, 2, 4, "marble");
        for (std::int16_t& s : m.marble_shorts) s = data.Signed_Short("marble");
        m.marble_present = true;
        break;
      case 'w':
        data.Byte("wood");
        read_colours(data, m.wood, 2, 10, "wood");
        for (std::int16_t& s : m.wood_shorts) s = data.Signed_Short("wood");
        m.wood_present = true;
        break;
      default:
        return;
    }
  }
}

// --- equality --------------------------------------------------------------------------

bool near(float a, float b) { return std::fabs(double(a) - double(b)) < 0.00001; }

// A NaN on either side makes the arrays differ, even when both hold it.
bool floats_near(const float* a, const float* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!near(a[i], b[i])) return false;
  return true;
}

// A missing file name matches any name, so equality does not carry over: a map without a name
// equals both "a.tif" and "b.tif", which differ from each other.
bool maps_equal(const COB_Map& a, const COB_Map& b, std::size_t floats) {
  if (a.flags != b.flags || !floats_near(a.values, b.values, floats)) return false;
  return a.file.empty() || b.file.empty() || a.file == b.file;
}

// A hash of everything equality looks at, with each float taken to its
// 0.00001 step: equal records made by trueSpace land together, and only
// records in one bucket are compared.
struct Bucket_Key {
  // Compared element by element, so the order in which bucket_of appends the values is part of the
  // key.
  std::vector<std::int64_t> values;
  bool operator==(const Bucket_Key&) const = default;
};
struct Bucket_Hash {
  // Two keys with the same hash cost only time, because the map still compares the full values.
  std::size_t operator()(const Bucket_Key& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : k.values) h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

// Each float becomes the number of its 0.00001 step, so 0.5 is stored as 50000. File names are
// left out, because maps_equal lets an empty name match any other and such records must still meet
// in one bucket. Sharing a bucket is only a first sieve; cob_materials_equal decides.
Bucket_Key bucket_of(const COB_Material& m, std::size_t index) {
  Bucket_Key k;
  bool not_a_number = false;
  auto add = [&](const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(v[i])) not_a_number = true;
      // Infinity and NaN have no integer form, so 0 is stored in their place and the flag sets the
      // record apart at the end.
      k.values.push_back(std::isfinite(v[i]) ? static_cast<std::int64_t>(std::floor(double(v[i]) * 100000.0)) : 0);
    }
  };
  add(m.colour, 3);
  k.values.insert(k.values.end(), {m.shader, m.facet, m.angle});
  const float five[] = {m.opacity, m.ambient, m.specular, m.exponent, m.ior};
  add(five, 5);
  for (const COB_Map* map : {&m.environment, &m.texture, &m.bump}) {
    k.values.push_back(map->flags);
    add(map->values, 5);
  }
  k.values.insert(k.values.end(), {m.granite_present, m.granite_short, m.marble_present, m.wood_present});
  add(m.granite, 24);
  add(m.marble, 12);
  add(m.wood, 18);
  k.values.insert(k.values.end(), std::begin(m.marble_shorts), std::end(m.marble_shorts));
  k.values.insert(k.values.end(), std::begin(m.wood_shorts), std::end(m.wood_shorts));
  // A value that is no number equals nothing.
  if (not_a_number) k.values.push_back(-1 - static_cast<std::int64_t>(index));
  return k;
}

// --- surfaces -------------------------------------------------------------------------------

float scale_of(float repeats) { return std::fabs(repeats) > 0.001f ? 1.0f / repeats : 1.0f; }

// Values the surface command accepts: finite, and within its ranges.
float at_least(float v, float low) { return v >= low ? v : low; }

// An image texture for a map, named after the object; returns its name.
const char* define_texture(const COB_Material& m, const COB_Map& map, const char* suffix, bool colour_map) {
  // Needs m.object_name to be set already, as the texture's name is built from it and the suffix.
  LdToken type = nullptr;
  Lx_Determine_Image_File_Type(map.file.c_str(), &type);
  const std::string base = m.object_name + suffix;
  const char* texture = Import_IO_Add_Texture(base.c_str(), type, map.file.c_str(), Import_IO_Input_Folder());
  // Texture and bump layers both come with colour_map set and have the compute map switched off;
  // only the environment map leaves that setting alone.
  if (colour_map)
    Lx_Texture(texture, Lt_IMAGE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_COMPUTEMAP, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_WRAPU,
               Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_WRAPV, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDEND);
  else
    Lx_Texture(texture, Lt_IMAGE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_WRAPV,
               Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDEND);
  return texture;
}

// Reports a warning, and the callers then go on with the rest of the surface.
void not_attached(const char* surface, const char* what, const COB_Map& map, const char* texture, const char* layer) {
  Import_IO_Report_Error(LX_WARNING, LX_Format(kCobLayerNotAttached, surface, what, map.file.c_str(), texture, layer));
}

// A texture or bump map as a layer of the material's surface.
void attach_layer(const COB_Material& m, const COB_Map& map, bool bump, const char* layer) {
  // The surface must already have been defined, since the command below adds a layer to it by
  // name.
  COB_Layer_Request r;
  r.surface = m.surface_name;
  r.layer = layer;
  r.texture = define_texture(m, map, bump ? kCobBumpSuffix : kCobTextureSuffix, true);
  r.file = map.file;
  // The file's order is u offset, v offset, u repeats, v repeats, amplitude. Repeats turn into
  // their inverse, so 4 repeats give a scale of 0.25, and a count within 0.001 of zero gives 1
  // instead of a huge scale.
  r.u_offset = map.values[0];
  r.v_offset = map.values[1];
  r.u_scale = scale_of(map.values[2]);
  r.v_scale = scale_of(map.values[3]);
  r.bump = bump;
  // Stays 0 for a texture map, whose block has only four values.
  r.amplitude = map.values[4];
  const char* s = r.surface.c_str();
  const char* l = r.layer.c_str();
  const char* t = r.texture.c_str();
  const int failed =
      bump ? Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_USCALE, &r.u_scale, Lt_VSCALE, &r.v_scale, Lt_UOFFSET,
                        &r.u_offset, Lt_VOFFSET, &r.v_offset, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE,
                        Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_BUMPU, &r.amplitude, Lt_MULTIPLIER, Lt_BUMPV,
                        &r.amplitude, Lt_CMDEND)
           : Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, t, Lt_USCALE, &r.u_scale, Lt_VSCALE, &r.v_scale, Lt_UOFFSET,
                        &r.u_offset, Lt_VOFFSET, &r.v_offset, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  // The command returns 0 on success. A refused layer is still recorded, with `attached` false.
  r.attached = failed == 0;
  if (!r.attached) not_attached(s, bump ? "bump map" : "texture map", map, t, l);
  // Moved only now because s, l and t point into the strings of r.
  cob.layers.push_back(std::move(r));
}

// Called once per surface, after cob_find_material has filled in both names. The surface itself
// comes first and its maps after, as they are attached to it by name.
void define_surface(COB_Material& m) {
  const char* s = m.surface_name.c_str();
  // at_least also turns NaN into the lower limit, because the comparison fails.
  const float ambient = at_least(m.ambient, 0.0f);
  const float specular = at_least(m.specular, 0.0f);
  // Diffuse is what specular leaves over: specular 0.3 gives 0.7, and a specular above 1 gives 0.
  const float diffuse = at_least(1.0f - specular, 0.0f);
  const float ior = at_least(m.ior, 1.0f);
  const float opacity = clamp01(m.opacity);
  const float edge = 1.0f;
  // Shader 'm' switches edge opacity on with an exponent of 0.3, and shader 'f' forces flat
  // shading below. Other shader letters change neither.
  const bool metal = m.shader == 'm';
  const float edge_exponent = metal ? 0.3f : 1.0f;
  // An exponent of 0.5 gives 0.5 x 200 + 4 = 104. Zero, negative and non-finite values give 4, and
  // from 32000 on the result stays at 32004; that test comes before the cast, so a huge value
  // never reaches the integer conversion.
  const double shine = std::isfinite(m.exponent) ? double(m.exponent) * 200.0 : 0.0;
  const std::int32_t shininess =
      shine <= 0.0 ? 4 : (shine >= 32000.0 ? 32004 : static_cast<std::int32_t>(shine) + 4);
  Lx_Surface(s, Lt_COLOR, Lt_RGB, m.colour, Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_DIFFUSE, &diffuse,
             Lt_SPECULAR, &specular, Lt_REFLECT, &specular, Lt_IOR, &ior, Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &opacity,
             Lt_REFLECTCOEFF, &opacity, Lt_EDGECOEFF, &edge, Lt_EDGEEXP, &edge_exponent, Lt_EDGE, Lt_ENABLED,
             metal ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shininess, Lt_CMDSEP,
             Lt_SHADINGOVERRIDE, m.shader == 'f' ? Lt_FLAT : Lt_DISABLED, Lt_CMDEND);
  ++cob.counts.surfaces;

  if (!m.environment.file.empty()) {
    // With bit 0 set, the surface gets an automatic cubical map and the named file is not used.
    // Otherwise the file becomes a texture wrapped as a spherical map at full reflection.
    if (m.environment.flags & 1) {
      Lx_Surface(s, Lt_CUBICALENVMAP, Lt_ENABLED, Lt_ON, Lt_AUTOMATIC, Lt_ENABLED, Lt_ON, Lt_FILTER, Lt_MIPMAP,
                 Lt_REFLECTCOEFF, &specular, Lt_CMDEND);
    } else {
      const char* t = define_texture(m, m.environment, kCobEnvironmentSuffix, false);
      const float one = 1.0f, zero = 0.0f;
      if (Lx_Surface(s, Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, t, Lt_REFLECTCOEFF, &one, Lt_UOFFSET,
                     &zero, Lt_VOFFSET, &zero, Lt_USCALE, &one, Lt_VSCALE, &one, Lt_CMDEND) != 0)
        not_attached(s, "environment map", m.environment, t, "spherical environment map");
    }
  }
  // A bump map takes layer 2 only when a texture map holds layer 1; alone it moves down to layer
  // 1, so there is no gap.
  const bool texture_map = !m.texture.file.empty();
  if (texture_map) attach_layer(m, m.texture, false, "layer 1");
  if (!m.bump.file.empty()) attach_layer(m, m.bump, true, texture_map ? "layer 2" : "layer 1");
}

}  // namespace

// Both containers are emptied together, because `newest` holds positions in the vector and would
// otherwise point past its end.
void cob_clear_materials() {
  cob_materials.clear();
  cob_materials.shrink_to_fit();
  newest.clear();
}

void cob_read_material_chunk(COB_Chunk_Data& data, int pass) {
  COB_Material m;
  m.number = data.Short("material number");
  COB_Debug(kCobDebugMaterial, static_cast<long>(m.number));
  m.chunk_id = data.Header().id;
  m.parent_id = data.Header().parent;
  m.shader = data.Byte("shader type");
  m.facet = data.Byte("facet type");
  m.angle = data.Byte("auto-facet angle");
  data.Floats(m.colour, 3, "colour");
  // Clamped before the record is stored, so the comparison of materials sees the same colours the
  // surface gets.
  for (float& c : m.colour) c = clamp01(c);
  float five[5];
  data.Floats(five, 5, "shading coefficients");
  m.opacity = five[0];
  m.ambient = five[1];
  m.specular = five[2];
  m.exponent = five[3];
  m.ior = five[4];
  read_sub_blocks(data, m);
  // The second pass reads the chunk again only to check it.
  if (pass != 1) return;
  // The size before the append is the new record's index, so this line must stay ahead of the
  // push_back. A repeated pair now leads to the newer record, while the older one stays in the
  // vector.
  newest[key_of(m.parent_id, m.number)] = cob_materials.size();
  cob_materials.push_back(std::move(m));
}

// Granite, marble and wood that were not in the chunk compare as their zero defaults, so two
// materials without them agree. Each map is compared only over the floats its kind of block holds.
int cob_materials_equal(const COB_Material& a, const COB_Material& b) {
  const bool equal =
      floats_near(a.colour, b.colour, 3) && a.shader == b.shader && a.facet == b.facet && a.angle == b.angle &&
      near(a.opacity, b.opacity) && near(a.ambient, b.ambient) && near(a.specular, b.specular) &&
      near(a.exponent, b.exponent) && near(a.ior, b.ior) && maps_equal(a.environment, b.environment, 0) &&
      maps_equal(a.texture, b.texture, 4) && maps_equal(a.bump, b.bump, 5) &&
      a.granite_present == b.granite_present && a.granite_short == b.granite_short &&
      floats_near(a.granite, b.granite, 24) && a.marble_present == b.marble_present &&
      std::equal(std::begin(a.marble_shorts), std::end(a.marble_shorts), std::begin(b.marble_shorts)) &&
      floats_near(a.marble, b.marble, 12) && a.wood_present == b.wood_present &&
      std::equal(std::begin(a.wood_shorts), std::end(a.wood_shorts), std::begin(b.wood_shorts)) &&
      floats_near(a.wood, b.wood, 18);
  return equal ? 1 : 0;
}

void cob_link_duplicate_materials() {
  if (cob_materials.size() < 2) return;
  // Newest first, as the list is kept: each record without a link takes
  // the later (older) equal ones of its bucket.
  std::unordered_map<Bucket_Key, std::vector<std::size_t>, Bucket_Hash> buckets;
  // Counting down puts the highest index first in every bucket, which makes the newest record the
  // one that stands for the others.
  for (std::size_t i = cob_materials.size(); i-- > 0;) buckets[bucket_of(cob_materials[i], i)].push_back(i);
  for (auto& [key, members] : buckets) {
    for (std::size_t a = 0; a < members.size(); ++a) {
      COB_Material& first = cob_materials[members[a]];
      // A linked record never stands for others, so every link ends at an unlinked record. With 0,
      // 2 and 5 all equal, the bucket is 5, 2, 0 and both older records link straight to 5.
      if (first.duplicate_of >= 0) continue;
      for (std::size_t b = a + 1; b < members.size(); ++b) {
        COB_Material& later = cob_materials[members[b]];
        if (later.duplicate_of < 0 && cob_materials_equal(first, later))
          later.duplicate_of = static_cast<std::int32_t>(members[a]);
      }
    }
  }
}

// chunk_id is the polygon chunk's id, which the material stored as its parent. The pointer
// returned leads into cob_materials and holds only until that vector grows or is cleared.
COB_Material* cob_find_material(std::uint16_t number, std::int32_t chunk_id, const std::string& object_name) {
  const auto found = newest.find(key_of(chunk_id, number));
  if (found == newest.end()) return nullptr;
  COB_Material* m = &cob_materials[found->second];
  // One step is enough, since links are never chained.
  if (cob_remove_redundant_materials && m->duplicate_of >= 0) m = &cob_materials[static_cast<std::size_t>(m->duplicate_of)];
  // An empty surface name marks a material not used so far. Later faces, including those of other
  // objects that share the record, get the surface named after the first object. Both names are
  // set before define_surface because it reads them.
  if (m->surface_name.empty()) {
    m->object_name = object_name;
    m->surface_name = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, object_name.c_str());
    define_surface(*m);
  }
  return m;
}

std::string cob_fix_map_file_name(std::string_view name) {
  // Either separator counts, whichever comes last: "maps\wood/oak.tga" becomes "oak.tga".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string file(name);
  // A name ending in a separator has nothing left and is returned empty, which means no map.
  if (file.empty()) return file;
  LdToken type = nullptr;
  if (Lx_Determine_Image_File_Type(file.c_str(), &type) == 1) file = Import_IO_ExtractBaseFileName(file) + ".tif";
  return file;
}
