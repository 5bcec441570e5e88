// Construction of a mesh primitive from the primitive API's arrays: the
// checks and corrections of the client's indices (hole markers, mixed
// signs, indices out of range), the values, surfaces and bounding box.
#include <cstdint>
#include <cstring>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/colour.h"

namespace {

const char* const kAddCaller = "LX_Add_IndexPolygons_Indices()";
const char* const kAllocCaller = "LX_Internal_Alloc_IndexedPolygons()";

bool present(const LX_IP_Attribute_Input* in) { return in && in->present && in->count > 0; }

// The arrays offered for the next construction, and what it took.
struct Offer {
  // There is a single offer, so it serves one construction at a time. Entry 0 of the slot arrays
  // stays unused, as the vertex arrays go through values and indices.
  LdVector* values = nullptr;
  std::int32_t* indices = nullptr;
  LX_IP_Offer_Taken taken{};
  LdVector* slot_values[LX_IP_SLOTS] = {};
  std::int32_t* slot_indices[LX_IP_SLOTS] = {};
} offer;

// One polygon's indices when every entry names a value of the slot (no
// hole marker, nothing out of range), as nearly every polygon has them:
// copied with the offset, reversed for clockwise input. False, having
// decided nothing, when LX_Add_IndexPolygons_Indices must check them.
bool add_plain_indices(const LX_IP_Attribute* slot, const std::int32_t* in, std::int32_t* out, std::int32_t n,
                       bool reverse) {
  const std::int64_t offset = Lv_IP_Build_State.index_offset;
  // The entries are checked before the first is written, because in and out are the same array
  // when offered indices were taken, and the slower path needs the client's values intact. With
  // offset 1 and 8 values, entries 0 to 7 pass and become 1 to 8.
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int64_t value = in[k];
    if (value < 0 || value + offset < 1 || value + offset > slot->count) return false;
  }
  for (std::int32_t k = 0; k < n; ++k) out[k] = static_cast<std::int32_t>(in[reverse ? n - 1 - k : k] + offset);
  return true;
}

}  // namespace

// Offers are matched by address in the next LX_Internal_Alloc_IndexedPolygons call. An array that
// is taken belongs to the mesh and may be released with Lx_Free_Memory, so it must come from the
// matching allocator.
void LX_IP_Offer_Arrays(LdVector* values, std::int32_t* indices) {
  offer.values = values;
  offer.indices = indices;
  offer.taken = {};
}

void LX_IP_Offer_Slot_Arrays(int slot, LdVector* values, std::int32_t* indices) {
  if (slot <= LX_IP_VERTICES || slot >= LX_IP_SLOTS) return;
  offer.slot_values[slot] = values;
  offer.slot_indices[slot] = indices;
}

// Reading the result also clears the offers, so call it once after the construction, failed ones
// included: a construction that fails in its checks leaves the offers standing. Arrays not
// reported as taken remain the caller's.
LX_IP_Offer_Taken LX_IP_Offer_Result() {
  const LX_IP_Offer_Taken taken = offer.taken;
  offer = {};
  return taken;
}

// Copies one polygon's indices of one attribute to the mesh and returns whether the polygon has
// holes. The vertex call must come first, since its result is passed in for the other attributes.
// Misplaced hole markers and mixed signs are corrected in the client's array as well.
std::int16_t LX_Add_IndexPolygons_Indices(LdToken attribute, LX_IP_Attribute* slot,
                                          std::int32_t* client_vertex_indices, std::int32_t* client_indices,
                                          std::int32_t first, std::int32_t n, std::int16_t clockwise,
                                          std::int16_t holes) {
  const std::int32_t offset = Lv_IP_Build_State.index_offset;
  const bool is_vertex = attribute == Lt_VERTEX;
  std::int32_t* in = client_indices + first;
  std::int32_t* out = slot->indices + first;
  // Entries whose marker was replaced by vertex 1 (stored as 1 whatever the offset).
  bool replaced_first = false, replaced_last = false;
  std::int32_t replaced_local[8];
  std::int32_t replaced_count = 0;
  std::int32_t* replaced = replaced_local;
  std::int32_t* replaced_heap = nullptr;

  if (is_vertex) {
    holes = 0;
    if (in[0] == LX_IP_HOLE) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_HOLE_INDX_NEG", kAddCaller, first);
      // 1 - offset becomes 1 once the offset is added: with offset 1 the entry is 0, and 0 + 1
      // names vertex 1.
      in[0] = 1 - offset;
      replaced_first = true;
    }
    if (n > 1 && in[n - 1] == LX_IP_HOLE) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_HOLE_INDX_NEG", kAddCaller, first + n - 1);
      in[n - 1] = 1 - offset;
      replaced_last = true;
    }
    for (std::int32_t i = 1; i < n; ++i) {
      if (in[i] != LX_IP_HOLE) continue;
      // In a run of markers every second one is replaced. For 5 6 7 H H H 8 9 4 with offset 1,
      // entry 4 becomes 0, so entry 5 no longer follows a marker and counts as one itself.
      if (in[i - 1] == LX_IP_HOLE) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_HOLE_INDX_NEG2", kAddCaller, first + i - 1, first + i);
        in[i] = 1 - offset;
        if (replaced_count == 8 && !replaced_heap) {
          replaced_heap = new std::int32_t[static_cast<std::size_t>(n)];
          std::memcpy(replaced_heap, replaced_local, sizeof(replaced_local));
          replaced = replaced_heap;
        }
        replaced[replaced_count++] = i;
        continue;
      }
      holes = 1;
      // The length test comes first because it keeps in[i + 3] inside the polygon: with n = 7 and
      // a marker at 3, after is 3 and the last entry read is 6. Both reports leave the indices as
      // they are.
      const std::int32_t after = n - 1 - i;
      if (after < 3) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_HOLE_INDEX_CNT", kAddCaller, first + i, after);
      } else if (in[i + 1] == LX_IP_HOLE || in[i + 2] == LX_IP_HOLE || in[i + 3] == LX_IP_HOLE) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_HOLE_INDEX_CNT2", kAddCaller, first + i);
      }
    }
  } else {
    bool non_negative = false, negative = false;
    for (std::int32_t i = 0; i < n; ++i) {
      if (in[i] >= 0) non_negative = true;
      else if (in[i] != LX_IP_HOLE) negative = true;
    }
    // Negative entries other than the marker mean the polygon has no values for this attribute,
    // and the whole polygon is stored as -1. A mix of signs is reported and treated likewise.
    if (negative) {
      if (non_negative) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_POSNEG", kAddCaller, LX_Token_Text(attribute), first);
        for (std::int32_t i = 0; i < n; ++i) in[i] = -1;
      }
      for (std::int32_t i = 0; i < n; ++i) out[i] = -1;
      return holes;
    }
  }

  // The offset is added to non-negative entries only, so a replaced entry has to be remembered:
  // with offset 3 it reads 1 - 3 = -2 and would not come out as 1 below.
  auto was_replaced = [&](std::int32_t j) {
    if ((j == 0 && replaced_first) || (j == n - 1 && replaced_last)) return true;
    for (std::int32_t r = 0; r < replaced_count; ++r)
      if (replaced[r] == j) return true;
    return false;
  };

  // A plain reversal of a polygon with holes would put its first contour last, so such a polygon
  // is copied in order and left to LX_Reverse_Polygon_Corners at the end.
  const bool reverse_whole = clockwise && !holes;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t j = reverse_whole ? n - 1 - k : k;
    std::int64_t value = in[j];
    if (is_vertex && was_replaced(j)) {
      out[k] = 1;
      continue;
    }
    if (value == LX_IP_HOLE) {
      out[k] = LX_IP_HOLE;
      continue;
    }
    // With offset 1 and 8 values, entry 7 becomes 8, while entry 8 becomes 9 and is pulled back to
    // 8 after a report. value has 64 bits so that a large entry plus the offset cannot wrap.
    if (value >= 0) value += offset;
    if (value <= 0) {
      // A vertex index below 1 would address outside the vertex array.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_BADINDEX", kAddCaller, first + j + 1, LX_Token_Text(attribute),
                      static_cast<long long>(value));
      value = 1;
    } else if (value > slot->count) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_MAXINDEX", kAddCaller, first + j + 1, LX_Token_Text(attribute),
                      static_cast<long long>(value), slot->count);
      value = slot->count;
    }
    out[k] = static_cast<std::int32_t>(value);
  }
  delete[] replaced_heap;

  // The client's vertex indices go along because they hold the hole markers; another attribute's
  // entries need not.
  if (clockwise && holes) LX_Reverse_Polygon_Corners(out, client_vertex_indices + first, n);
  return holes;
}

// Returns 1 after a failed check or allocation and 0 otherwise. Once the mesh is allocated there
// is no failing exit, so offered arrays can be taken over without a way to hand them back.
int LX_Internal_Alloc_IndexedPolygons(std::int32_t polygons, std::int32_t indices,
                                      const std::int32_t* vertices_per_polygon, LX_IP_Attribute_Input* vertex,
                                      LX_IP_Attribute_Input* normal, LX_IP_Attribute_Input* color,
                                      LX_IP_Attribute_Input* texture, LX_IP_Attribute_Input* utangent,
                                      LX_IP_Attribute_Input* vtangent, LX_IP_Attribute_Input* opacity,
                                      char** surface_names, std::int32_t index_offset, std::int16_t clockwise,
                                      std::int16_t box_given, const LdVector* box_min, const LdVector* box_max) {
  LX_IP_Attribute_Input* inputs[LX_IP_SLOTS] = {vertex, normal, color, texture, utangent, vtangent, opacity};

  // What the arrays must hold before anything is made of them.
  if (polygons <= 0 || !vertices_per_polygon || !present(vertex) || !vertex->indices || indices <= 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NZ_PVI", kAllocCaller, polygons, vertex ? vertex->count : 0, indices);
    return 1;
  }
  // The index arrays are walked by these counts, so their sum must equal indices or the copying
  // would run past the end or stop short. It is summed in 64 bits so that it cannot wrap.
  std::int64_t total = 0;
  for (std::int32_t p = 0; p < polygons; ++p) {
    const std::int32_t n = vertices_per_polygon[p];
    if (n < 1 || n > LX_IP_MAX_POLYGON_ENTRIES) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_VPP_RANGE", kAllocCaller, p + 1, n, LX_IP_MAX_POLYGON_ENTRIES);
      return 1;
    }
    total += n;
  }
  if (total != indices) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_VPP_CNT", kAllocCaller, static_cast<long long>(total), indices);
    return 1;
  }
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    if (present(inputs[s]) && !inputs[s]->values) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_NO_VALUES", kAllocCaller, LX_IP_Slot_Name(s));
      return 1;
    }
  }

  std::int32_t shared = 0;
  std::int32_t counts[LX_IP_SLOTS] = {};
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    if (!present(inputs[s])) continue;
    counts[s] = inputs[s]->count;
    if (s != LX_IP_VERTICES && !inputs[s]->indices) shared |= LX_IP_Share_Bit(s);
  }
  // Offered arrays stand in for the new ones (which are freed untouched, so
  // they cost no page of memory): the vertex values as they are, and the
  // vertex indices, corrected in place, unless clockwise input reverses them.
  const bool take_values = offer.values && offer.values == vertex->values;
  const bool take_indices = offer.indices && offer.indices == vertex->indices && !clockwise;
  // Withdrawn before the allocation, so that a failure there cannot leave the offer to a later,
  // unrelated construction.
  offer.values = nullptr;
  offer.indices = nullptr;
  bool take_slot_values[LX_IP_SLOTS] = {}, take_slot_indices[LX_IP_SLOTS] = {};
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    if (!present(inputs[s])) continue;
    // Colour names arrive as an array of strings, which cannot stand in for colour triples, so
    // they get a new array even when offered.
    take_slot_values[s] = offer.slot_values[s] && offer.slot_values[s] == inputs[s]->values &&
                          !(s == LX_IP_COLORS && inputs[s]->color_model == LX_CODE_COLORNAME);
    take_slot_indices[s] = offer.slot_indices[s] && offer.slot_indices[s] == inputs[s]->indices && !clockwise;
  }
  for (int s = 1; s < LX_IP_SLOTS; ++s) offer.slot_values[s] = nullptr, offer.slot_indices[s] = nullptr;
  LX_IndexedPolygons_Struct* mesh =
      alloc_indexedpolygons(polygons, indices, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
                            counts[6], index_offset, shared, surface_names ? 1 : 0, 1);
  if (!mesh) return 1;
  if (take_values) {
    Lx_Free_Memory(mesh->vertices.values);
    mesh->vertices.values = static_cast<LdVector*>(const_cast<void*>(vertex->values));
    offer.taken.values = true;
  }
  if (take_indices) {
    Lx_Free_Memory(mesh->vertices.indices);
    mesh->vertices.indices = vertex->indices;
    offer.taken.indices = true;
  }
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (take_slot_values[s]) {
      Lx_Free_Memory(a->values);
      a->values = static_cast<LdVector*>(const_cast<void*>(inputs[s]->values));
      offer.taken.slot_values[s] = true;
    }
    if (take_slot_indices[s] && a->indices) {
      Lx_Free_Memory(a->indices);
      a->indices = inputs[s]->indices;
      offer.taken.slot_indices[s] = true;
    }
  }
  LX_Prim_Node* prim = curr_scene->curr_prim;

  // A box with max equal to min on an axis is accepted, as a flat mesh has one. A rejected box, or
  // one lacking a corner, is replaced by the extent of the vertices.
  if (box_given && box_min && box_max &&
      (box_max->x < box_min->x || box_max->y < box_min->y || box_max->z < box_min->z)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_BB", kAllocCaller);
    box_given = 0;
  }
  if (box_given && box_min && box_max)
    set_prim_bb(prim, box_min->x, box_min->y, box_min->z, 1.0f, box_max->x, box_max->y, box_max->z, 1.0f);
  else
    box_given = 0;

  // The narrowing relies on the range check above and on LX_IP_MAX_POLYGON_ENTRIES fitting 16
  // bits.
  for (std::int32_t p = 0; p < polygons; ++p)
    mesh->vertices_per_polygon[p] = static_cast<std::int16_t>(vertices_per_polygon[p]);

  if (surface_names) {
    for (std::int32_t p = 0; p < polygons; ++p) {
      const char* name = surface_names[p];
      if (!name) continue;
      Surface_Type* surface = lookup_surface(name);
      if (!surface) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_INDX_SURF", kAllocCaller, name, p + 1);
        continue;
      }
      mesh->surfaces[p] = surface;
      // The mesh takes a reference per polygon: a surface named by ten polygons is referenced ten
      // times.
      LX_Surface_Ref(surface);
    }
  }

  // Values.
  const LdVector* given = static_cast<const LdVector*>(vertex->values);
  if (!take_values) std::memcpy(mesh->vertices.values, given, static_cast<std::size_t>(counts[0]) * sizeof(LdVector));
  if (!box_given)
    for (std::int32_t i = 0; i < counts[0]; ++i) update_bb(&prim->bbox, &given[i].x, i == 0);
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    if (!counts[s]) continue;
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (s == LX_IP_COLORS && inputs[s]->color_model == LX_CODE_COLORNAME) {
      const char* const* names = static_cast<const char* const*>(inputs[s]->values);
      for (std::int32_t i = 0; i < counts[s]; ++i) {
        LX_RGBA c{1.0f, 1.0f, 1.0f, 1.0f};
        if (names[i] && names[i][0]) lookup_colour(names[i], &c);
        a->values[i] = {c.r, c.g, c.b};
      }
      continue;
    }
    if (!take_slot_values[s])
      std::memcpy(a->values, inputs[s]->values, static_cast<std::size_t>(counts[s]) * sizeof(LdVector));
    if (s == LX_IP_NORMALS || s == LX_IP_UTANGENTS || s == LX_IP_VTANGENTS) {
      // Works on the mesh's array, which for a taken offer is the memory the caller handed over; a
      // client's array that was merely copied keeps its lengths.
      for (std::int32_t i = 0; i < counts[s]; ++i) LX_Normalize(&a->values[i].x);
    } else if (s == LX_IP_COLORS && inputs[s]->color_model != LX_CODE_RGB) {
      for (std::int32_t i = 0; i < counts[s]; ++i) {
        LX_RGBA c{a->values[i].x, a->values[i].y, a->values[i].z, 1.0f};
        convert_colour(inputs[s]->color_model, &c);
        a->values[i] = {c.r, c.g, c.b};
      }
    }
  }

  // Indices, polygon by polygon.
  LX_IP_Attribute* own_indices[LX_IP_SLOTS] = {};
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (counts[s] && !a->shared) own_indices[s] = a;
  }
  std::int32_t first = 0;
  for (std::int32_t p = 0; p < polygons; ++p) {
    const std::int32_t n = vertices_per_polygon[p];
    std::int16_t holes = 0;
    if (!add_plain_indices(&mesh->vertices, vertex->indices + first, mesh->vertices.indices + first, n, clockwise))
      holes = LX_Add_IndexPolygons_Indices(Lt_VERTEX, &mesh->vertices, vertex->indices, vertex->indices, first, n,
                                           clockwise, 0);
    for (int s = 1; s < LX_IP_SLOTS; ++s) {
      LX_IP_Attribute* a = own_indices[s];
      if (!a) continue;
      // A polygon with holes skips the quick copy even when its attribute entries look plain,
      // since clockwise input would then be reversed as a whole, out of step with the vertex
      // indices.
      if (holes || !add_plain_indices(a, inputs[s]->indices + first, a->indices + first, n, clockwise))
        LX_Add_IndexPolygons_Indices(LX_IP_Slot_Token(s), a, vertex->indices, inputs[s]->indices, first, n, clockwise,
                                     holes);
    }
    first += n;
  }

  // One index array serves every attribute that would repeat it.
  for (int s = 1; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (!a->indices) continue;
    // Compared after offsets, corrections and reversal, so the test is on the stored indices. If
    // normals and vertices both end up as 1 2 3 throughout, the normal array goes and the slot is
    // marked shared.
    if (std::memcmp(a->indices, mesh->vertices.indices, static_cast<std::size_t>(indices) * sizeof(std::int32_t)) ==
        0) {
      // This may be an array taken from an offer, so the caller must not use a taken index array
      // after the construction, even to read it.
      Lx_Free_Memory(a->indices);
      a->indices = nullptr;
      a->shared = 1;
    }
  }

  update_indexedpolygon_poly_flags(mesh);
  Lv_IP_Build_State.constructing = 0;
  Lv_IP_Build_State.mesh = nullptr;
  return 0;
}
