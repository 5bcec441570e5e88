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
  if (e.flags & QD3D_Attr_Flag(QD3D_ATTR_DIFFUSE)) return e.diffuse;
  if (e.flags & QD3D_Attr_Flag(QD3D_ATTR_TRANSPARENCY)) return e.transparency;
  if (e.flags & QD3D_Attr_Flag(QD3D_ATTR_SPECULAR)) return e.specular;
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
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_AMBIENT)) && !close(e.ambient, want.ambient)) return false;
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_DIFFUSE)) && !close3(e.diffuse, want.diffuse)) return false;
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_SPECULAR)) && !close3(e.specular, want.specular)) return false;
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_SPEC_CONTROL)) && !close(e.control, want.control)) return false;
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_TRANSPARENCY)) && !close3(e.transparency, want.transparency)) return false;
  if ((f & QD3D_Attr_Flag(QD3D_ATTR_HIGHLIGHT)) && e.highlight != want.highlight) return false;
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

const char* QD3D_LookupOrAdd_UniqueSurfaceName(const char* texture_name, const float* ambient_given,
                                               const LdVector* diffuse_given, const std::int32_t* highlight_given,
                                               const LdVector* specular_given, const float* control_given,
                                               const LdVector* transparency_given, std::uint32_t flags_given) {
  const std::int32_t flags = static_cast<std::int32_t>(flags_given);
  Surface_Entry want{};
  want.texture_name = texture_name ? texture_name : "";
  want.flags = flags;
  auto given = [&](int kind) { return (flags & QD3D_Attr_Flag(kind)) != 0; };
  if (given(QD3D_ATTR_AMBIENT) && ambient_given) want.ambient = *ambient_given;
  if (given(QD3D_ATTR_DIFFUSE) && diffuse_given) std::memcpy(want.diffuse, diffuse_given, 12);
  if (given(QD3D_ATTR_HIGHLIGHT) && highlight_given) want.highlight = *highlight_given;
  if (given(QD3D_ATTR_SPECULAR) && specular_given) std::memcpy(want.specular, specular_given, 12);
  if (given(QD3D_ATTR_SPEC_CONTROL) && control_given) want.control = *control_given;
  if (given(QD3D_ATTR_TRANSPARENCY) && transparency_given) std::memcpy(want.transparency, transparency_given, 12);
  if (long found = find(want); found >= 0) return qd3d_surf_list[found].surface_name.c_str();

  // Kinds not given come from the current level when it was given them,
  // else the defaults (a level's values of kinds it never had are zeros).
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  auto level_has = [&](int kind) { return level && (level->attr_flags & QD3D_Attr_Flag(kind)); };
  float ambient = level_has(QD3D_ATTR_AMBIENT) ? level->ambient : 0.3f;
  float diffuse[3] = {1.0f, 1.0f, 1.0f}, specular[3] = {1.0f, 1.0f, 1.0f}, transparency[3] = {0.0f, 0.0f, 0.0f};
  std::int32_t highlight = level_has(QD3D_ATTR_HIGHLIGHT) ? level->highlight : 1;
  float control = level_has(QD3D_ATTR_SPEC_CONTROL) ? level->spec_control : 26.0f;
  if (level_has(QD3D_ATTR_DIFFUSE)) std::memcpy(diffuse, &level->diffuse, 12);
  if (level_has(QD3D_ATTR_SPECULAR)) std::memcpy(specular, &level->specular, 12);
  if (level_has(QD3D_ATTR_TRANSPARENCY)) std::memcpy(transparency, &level->transparency, 12);
  if (given(QD3D_ATTR_AMBIENT)) ambient = want.ambient;
  if (given(QD3D_ATTR_DIFFUSE)) std::memcpy(diffuse, want.diffuse, 12);
  if (given(QD3D_ATTR_HIGHLIGHT)) highlight = want.highlight;
  if (given(QD3D_ATTR_SPECULAR)) std::memcpy(specular, want.specular, 12);
  if (given(QD3D_ATTR_SPEC_CONTROL)) control = want.control;
  if (given(QD3D_ATTR_TRANSPARENCY)) std::memcpy(transparency, want.transparency, 12);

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
