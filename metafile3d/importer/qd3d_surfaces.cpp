// Surfaces made from attribute values: a set of values that matches one
// made earlier in the import (same kinds, same texture, every component
// within 0.01, the same highlight state) reuses that surface, the newest
// match first; otherwise a new "qd3d surface" is defined.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <deque>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"

namespace {

// One surface made in this import, with the values it was made from.
struct Surface_Entry {
  std::string surface_name;
  std::string texture_name;
  std::int32_t flags;
  float ambient;
  float diffuse[3];
  std::int32_t highlight;
  float specular[3];
  float control;
  float transparency[3];
};

// Entries in the order made (the newest last; a deque, so the names handed
// out stay in place), and an index of them by
// flags, texture and the 0.01 cells of one colour: a match lies in the
// same cell or a neighbouring one of each component.
std::deque<Surface_Entry> qd3d_surf_list;
std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> qd3d_surf_index;
// Texture names by number, so that a key is a few integers.
std::unordered_map<std::string, std::uint64_t> qd3d_surf_textures;

bool close(float a, float b) { return std::fabs(double(a) - double(b)) <= 0.01; }
bool close3(const float* a, const float* b) { return close(a[0], b[0]) && close(a[1], b[1]) && close(a[2], b[2]); }

long long cell(float value) {
  const double scaled = std::floor(double(value) * 100.0);
  return std::isfinite(scaled) ? static_cast<long long>(std::fmax(-1e15, std::fmin(1e15, scaled))) : 0;
}

// The colour the index is keyed on (the first of the entry's colours), or
// null when the flags give none.
const float* keyed_colour(const Surface_Entry& e) {
  if (e.flags & QD3D_Attr_Flag(kQD3D_DiffuseColour)) return e.diffuse;
  if (e.flags & QD3D_Attr_Flag(kQD3D_TransparencyColour)) return e.transparency;
  if (e.flags & QD3D_Attr_Flag(kQD3D_SpecularColour)) return e.specular;
  return nullptr;
}

// Entries whose keys collide share a bucket; each candidate is compared in
// full, so a collision costs time only.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ull;
}

std::uint64_t key(const Surface_Entry& e, const long long* cells) {
  auto texture = qd3d_surf_textures.try_emplace(e.texture_name, qd3d_surf_textures.size()).first->second;
  std::uint64_t h = mix(std::uint64_t(std::uint32_t(e.flags)), texture);
  for (int i = 0; i < 3; ++i) h = mix(h, std::uint64_t(cells[i]));
  return h;
}

bool matches(const Surface_Entry& e, const Surface_Entry& want) {
  const std::int32_t f = want.flags;
  if (e.flags != f || e.texture_name != want.texture_name) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_AmbientCoefficient)) && !close(e.ambient, want.ambient)) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_DiffuseColour)) && !close3(e.diffuse, want.diffuse)) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_SpecularColour)) && !close3(e.specular, want.specular)) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_SpecularControl)) && !close(e.control, want.control)) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_TransparencyColour)) && !close3(e.transparency, want.transparency)) return false;
  if ((f & QD3D_Attr_Flag(kQD3D_HighlightState)) && e.highlight != want.highlight) return false;
  return true;
}

// The newest entry that matches, or -1.
long find(const Surface_Entry& want) {
  const float* colour = keyed_colour(want);
  long best = -1;
  long long base[3] = {0, 0, 0};
  if (colour)
    for (int i = 0; i < 3; ++i) base[i] = cell(colour[i]);
  const int reach = colour ? 1 : 0;
  for (int a = -reach; a <= reach; ++a)
    for (int b = -reach; b <= reach; ++b)
      for (int c = -reach; c <= reach; ++c) {
        const long long cells[3] = {base[0] + a, base[1] + b, base[2] + c};
        auto it = qd3d_surf_index.find(key(want, cells));
        if (it == qd3d_surf_index.end()) continue;
        // Each bucket lists its entries oldest first.
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
          if (long(*e) <= best) break;
          if (matches(qd3d_surf_list[*e], want)) {
            best = long(*e);
            break;
          }
        }
      }
  return best;
}

void add_to_index(std::uint32_t at) {
  const Surface_Entry& e = qd3d_surf_list[at];
  long long cells[3] = {0, 0, 0};
  if (const float* colour = keyed_colour(e))
    for (int i = 0; i < 3; ++i) cells[i] = cell(colour[i]);
  qd3d_surf_index[key(e, cells)].push_back(at);
}

}  // namespace

const char* QD3D_LookupOrAdd_UniqueSurfaceName(const char* texture_name, const float* ambient_coefficient,
                                               const float* diffuse_colour, const std::int32_t* highlight_state,
                                               const float* specular_colour, const float* specular_control,
                                               const float* transparency_colour, const std::int32_t* flags_given) {
  const std::int32_t flags = flags_given ? *flags_given : 0;
  Surface_Entry want{};
  want.texture_name = texture_name ? texture_name : "";
  want.flags = flags;
  auto given = [&](int kind) { return (flags & QD3D_Attr_Flag(kind)) != 0; };
  if (given(kQD3D_AmbientCoefficient) && ambient_coefficient) want.ambient = *ambient_coefficient;
  if (given(kQD3D_DiffuseColour) && diffuse_colour) std::memcpy(want.diffuse, diffuse_colour, 12);
  if (given(kQD3D_HighlightState) && highlight_state) want.highlight = *highlight_state;
  if (given(kQD3D_SpecularColour) && specular_colour) std::memcpy(want.specular, specular_colour, 12);
  if (given(kQD3D_SpecularControl) && specular_control) want.control = *specular_control;
  if (given(kQD3D_TransparencyColour) && transparency_colour) std::memcpy(want.transparency, transparency_colour, 12);
  if (long found = find(want); found >= 0) return qd3d_surf_list[found].surface_name.c_str();

  // Kinds not given come from the current level, else the defaults.
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  float ambient = level ? level->ambient_coefficient : 0.3f;
  float diffuse[3] = {1.0f, 1.0f, 1.0f}, specular[3] = {1.0f, 1.0f, 1.0f}, transparency[3] = {0.0f, 0.0f, 0.0f};
  std::int32_t highlight = level ? level->highlight_state : 1;
  float control = level ? level->specular_control : 26.0f;
  if (level) {
    std::memcpy(diffuse, level->diffuse_colour, 12);
    std::memcpy(specular, level->specular_colour, 12);
    std::memcpy(transparency, level->transparency_colour, 12);
  }
  if (given(kQD3D_AmbientCoefficient)) ambient = want.ambient;
  if (given(kQD3D_DiffuseColour)) std::memcpy(diffuse, want.diffuse, 12);
  if (given(kQD3D_HighlightState)) highlight = want.highlight;
  if (given(kQD3D_SpecularColour)) std::memcpy(specular, want.specular, 12);
  if (given(kQD3D_SpecularControl)) control = want.control;
  if (given(kQD3D_TransparencyColour)) std::memcpy(transparency, want.transparency, 12);

  std::int32_t shininess = highlight == 0 ? 0 : static_cast<std::int32_t>(std::isfinite(control) ? control : 0.0f);
  float opacity = 1.0f - ((transparency[0] + transparency[1]) + transparency[2]) / 3.0f;
  if (qd3d_ignore_transparency) opacity = 1.0f;

  Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, "qd3d surface", &want.surface_name);
  const char* name = want.surface_name.c_str();
  Lx_Surface(name, Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_CMDSEP, Lt_COLOR, Lt_RGB, diffuse, Lt_CMDSEP, Lt_MODEL,
             Lt_PHONG, Lt_SHININESS, &shininess, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB, specular, Lt_ENABLED,
             Lt_ON, Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &opacity, Lt_CMDSEP, Lt_CMDEND);
  if (!want.texture_name.empty())
    Lx_Surface(name, Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, want.texture_name.c_str(), Lt_CMDSEP, Lt_CMDEND);
  qd3d_surf_list.push_back(std::move(want));
  add_to_index(static_cast<std::uint32_t>(qd3d_surf_list.size() - 1));
  return qd3d_surf_list.back().surface_name.c_str();
}

void qd3d_free_surface_list() {
  qd3d_surf_list.clear();
  qd3d_surf_list.shrink_to_fit();
  qd3d_surf_index.clear();
  qd3d_surf_textures.clear();
}
