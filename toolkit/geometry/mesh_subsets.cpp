// Flagged subsets of a mesh: marking the values that flagged polygons use,
// copying flagged polygons into a free-standing mesh or into an object
// (merging with its first mesh primitive), and deleting flagged polygons
// from a mesh or a mesh primitive. Surface references move with the
// polygons and are counted exactly.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

bool flagged(const unsigned char* flags, std::int32_t p) { return !flags || flags[p] != 0; }

// The open subset run (LX_IP_Subset_Run): the mesh its counts are for, the
// entries before each of its polygons, the surface in force at each (the
// last set entry of its list at or before it), and the span the next copy
// was told of.
struct Subset_Run {
  const LX_IndexedPolygons_Struct* mesh = nullptr;
  const std::int16_t* sizes = nullptr;
  std::int32_t polygons = -1;
  std::vector<std::int64_t> starts = {0};
  Surface_Type* const* list = nullptr;
  std::vector<Surface_Type*> in_force;
  bool expected = false;
  std::int32_t first = 0, end = 0;

  bool counted(const LX_IndexedPolygons_Struct* m) const {
    return m == mesh && m->vertices_per_polygon == sizes && m->polygons == polygons;
  }
  // A copy empties only entries that repeat the surface before them, and
  // fills only empty ones with it, so the surface in force stays.
  Surface_Type* in_force_at(const LX_IndexedPolygons_Struct* m, std::int32_t p) {
    if (m->surfaces != list) {
      list = m->surfaces;
      in_force.assign(static_cast<std::size_t>(m->polygons), nullptr);
      Surface_Type* current = nullptr;
      for (std::int32_t q = 0; q < m->polygons; ++q) in_force[static_cast<std::size_t>(q)] = current = list[q] ? list[q] : current;
    }
    return in_force[static_cast<std::size_t>(p)];
  }

  // The entries before each polygon of mesh, counted once for it (again
  // when the mesh is not the one counted).
  const std::vector<std::int64_t>& starts_of(const LX_IndexedPolygons_Struct* m) {
    if (!counted(m) || starts.back() != m->indices) {
      mesh = m;
      sizes = m->vertices_per_polygon;
      polygons = m->polygons;
      list = nullptr;
      starts.resize(static_cast<std::size_t>(m->polygons) + 1);
      std::int64_t entries = 0;
      for (std::int32_t p = 0; p < m->polygons; ++p) {
        starts[static_cast<std::size_t>(p)] = entries;
        entries += m->vertices_per_polygon[p];
      }
      starts.back() = entries;
    }
    return starts;
  }
};
Subset_Run* open_run = nullptr;

// The span of the flagged polygons: [*first, *end), the entries before
// *first in *first_entry. Flags are scanned a word at a time, within the
// span an open run was told of for this copy when there is one.
void flagged_span(const LX_IndexedPolygons_Struct* mesh, const unsigned char* flags, std::int32_t* first,
                  std::int32_t* end, std::int64_t* first_entry) {
  std::int32_t p0 = 0, p1 = mesh->polygons;
  const bool told = flags && open_run && open_run->expected;
  if (told) {
    open_run->expected = false;
    p0 = std::clamp(open_run->first, 0, mesh->polygons);
    p1 = std::clamp(open_run->end, p0, mesh->polygons);
  }
  if (flags) {
    auto zero_word = [flags](std::int32_t at) {
      std::uint64_t w;
      std::memcpy(&w, flags + at, sizeof w);
      return w == 0;
    };
    while (p1 - p0 >= 8 && zero_word(p0)) p0 += 8;
    while (p0 < p1 && !flags[p0]) ++p0;
    while (p1 - p0 >= 8 && zero_word(p1 - 8)) p1 -= 8;
    while (p1 > p0 && !flags[p1 - 1]) --p1;
  }
  std::int64_t entries = 0;
  if (told) {
    entries = open_run->starts_of(mesh)[static_cast<std::size_t>(p0)];
  } else {
    for (std::int32_t p = 0; p < p0; ++p) entries += mesh->vertices_per_polygon[p];
  }
  *first = p0;
  *end = p1;
  *first_entry = entries;
}

// The surface of the last set entry of the mesh's list at or before polygon
// p; null when there is none.
Surface_Type* surface_in_force(const LX_IndexedPolygons_Struct* mesh, std::int32_t p) {
  if (p < 0) return nullptr;
  if (open_run && open_run->counted(mesh)) return open_run->in_force_at(mesh, p);
  for (std::int32_t q = p; q >= 0; --q)
    if (mesh->surfaces[q]) return mesh->surfaces[q];
  return nullptr;
}

// Flagged polygons and their entries within a span.
void count_flagged(const LX_IndexedPolygons_Struct* mesh, const unsigned char* flags, std::int32_t p0,
                   std::int32_t p1, std::int32_t* polygons, std::int64_t* entries) {
  *polygons = 0;
  *entries = 0;
  for (std::int32_t p = p0; p < p1; ++p) {
    if (!flagged(flags, p)) continue;
    ++*polygons;
    *entries += mesh->vertices_per_polygon[p];
  }
}

void count_flagged(const LX_IndexedPolygons_Struct* mesh, const unsigned char* flags, std::int32_t* polygons,
                   std::int64_t* entries) {
  count_flagged(mesh, flags, 0, mesh->polygons, polygons, entries);
}

// Marks the values of one slot that the flagged polygons of a span use.
void flag_elements_in(LX_IP_Element_Marks* marks, const LX_IndexedPolygons_Struct* source,
                      const unsigned char* flags, int slot, std::int32_t p0, std::int32_t p1,
                      std::int64_t first_entry) {
  *marks = {};
  const LX_IP_Attribute* a = LX_IP_Slot_Of(source, slot);
  const std::int32_t* read = LX_IP_Effective_Indices(source, slot);
  if (a->count <= 0 || !read) return;
  const std::int32_t* markers = source->vertices.indices;
  // Two walks of the span: the range of values it uses, then the marks.
  auto walk = [&](auto&& visit) {
    std::int64_t first = first_entry;
    for (std::int32_t p = p0; p < p1; ++p) {
      const std::int64_t end = first + source->vertices_per_polygon[p];
      if (flagged(flags, p)) {
        for (std::int64_t i = first; i < end; ++i) {
          const std::int32_t v = read[i];
          if (markers[i] == LX_IP_HOLE || v < 1 || v > a->count) continue;
          visit(v - 1);
        }
      }
      first = end;
    }
  };
  std::int32_t low = a->count, high = -1;
  walk([&](std::int32_t v) {
    if (v < low) low = v;
    if (v > high) high = v;
  });
  if (high < low) return;
  const std::int64_t range = static_cast<std::int64_t>(high) - low + 1;
  auto* used = static_cast<unsigned char*>(LX_Alloc_Mem("LX_Flag_Elements()", 1, 0, range));
  if (!used) return;
  std::int32_t count = 0;
  walk([&](std::int32_t v) {
    if (used[v - low]) return;
    used[v - low] = 1;
    ++count;
  });
  marks->used = used;
  marks->count = count;
  marks->first_value = low;
  marks->end_value = high + 1;
  marks->first_polygon = p0;
  marks->end_polygon = p1;
  marks->first_entry = first_entry;
  marks->new_number = LX_IP_Alloc_Ints("LX_Flag_Elements()", range);
  if (!marks->new_number) {
    LX_Free_Element_Marks(marks);
    return;
  }
  std::int32_t next = 0;
  for (std::int64_t v = 0; v < range; ++v) marks->new_number[v] = used[v] ? next++ : -1;
}

// Frees a surface list that compresses to nothing.
void compress_list(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || !mesh->surfaces) return;
  if (optimize_ip_surface_list(mesh->surfaces, mesh->polygons)) {
    Lx_Free_Memory(mesh->surfaces);
    mesh->surfaces = nullptr;
  }
}

// The compressed form within [p0, p1): an entry equal to the surface in
// force before it is emptied. The whole list is compressed (and freed when
// it holds nothing) only when the span covers it, so that copying a small
// part of a large mesh does not walk all of it.
void compress_span(LX_IndexedPolygons_Struct* mesh, std::int32_t p0, std::int32_t p1) {
  if (!mesh || !mesh->surfaces) return;
  if (p0 <= 0 && p1 >= mesh->polygons) {
    compress_list(mesh);
    return;
  }
  Surface_Type** list = mesh->surfaces;
  std::int32_t p = p0;
  while (p < p1 && !list[p]) ++p;
  if (p == p1) return;
  // The inherited surface stands for an empty first entry.
  Surface_Type* previous = surface_in_force(mesh, p - 1);
  if (!previous) previous = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  for (; p < p1; ++p) {
    Surface_Type* here = list[p];
    if (!here) continue;
    if (here == previous) {
      LX_Surface_Unref(here);
      list[p] = nullptr;
    }
    previous = here;
  }
}

// One part of a copy: a source mesh, its flags (null: all), its marks and
// an optional matrix for its values.
struct Part {
  const LX_IndexedPolygons_Struct* mesh = nullptr;
  const unsigned char* flags = nullptr;
  LX_IP_Element_Marks marks[LX_IP_SLOTS] = {};
  const LdMatrix* matrix = nullptr;
  std::int32_t polygons = 0;
  std::int64_t entries = 0;
  std::int32_t first_polygon = 0, end_polygon = 0;  // the span of the flagged polygons

  void mark(const LX_IndexedPolygons_Struct* m, const unsigned char* f, const LdMatrix* mx) {
    mesh = m;
    flags = f;
    matrix = mx;
    std::int64_t first_entry = 0;
    flagged_span(m, f, &first_polygon, &end_polygon, &first_entry);
    count_flagged(m, f, first_polygon, end_polygon, &polygons, &entries);
    for (int s = 0; s < LX_IP_SLOTS; ++s)
      flag_elements_in(&marks[s], m, f, s, first_polygon, end_polygon, first_entry);
  }
  ~Part() {
    for (auto& m : marks) LX_Free_Element_Marks(&m);
  }
};

// Copies the parts one after the other into target (allocated with room for
// all of them): values, index entries, polygon sizes and surfaces.
void copy_parts(LX_IndexedPolygons_Struct* target, Part* const* parts, int count, LX_Prim_Node* prim) {
  std::int32_t first_value[LX_IP_SLOTS] = {};
  std::int64_t first_entry = 0;
  std::int32_t first_polygon = 0;
  Surface_Type* marker = target->surfaces ? lookup_surface(LX_INHERITED_SURFACE_MARKER) : nullptr;
  bool first_vertex = true;
  for (int i = 0; i < count; ++i) {
    const Part& part = *parts[i];
    for (int s = 0; s < LX_IP_SLOTS; ++s) {
      LX_IP_Attribute* t = LX_IP_Slot_Of(target, s);
      if (t->count == 0) continue;
      LX_Copy_IndexedPolygon_Elements(&part.marks[s], part.matrix, part.flags, part.mesh, s, t, first_value[s],
                                      first_entry);
      if (s == LX_IP_VERTICES && prim) {
        for (std::int32_t v = 0; v < part.marks[s].count; ++v) {
          update_bb(&prim->bbox, &t->values[first_value[s] + v].x, first_vertex);
          first_vertex = false;
        }
      }
      first_value[s] += part.marks[s].count;
    }
    // A part's list may be compressed: an empty entry repeats the polygon
    // before, an empty first entry inherits.
    Surface_Type** list = part.mesh->surfaces;
    Surface_Type* current = marker;
    if (list && target->surfaces)
      if (Surface_Type* in_force = surface_in_force(part.mesh, part.first_polygon)) current = in_force;
    for (std::int32_t p = part.first_polygon; p < part.end_polygon; ++p) {
      if (list && list[p]) current = list[p];
      if (!flagged(part.flags, p)) continue;
      target->vertices_per_polygon[first_polygon] = part.mesh->vertices_per_polygon[p];
      if (target->surfaces) {
        target->surfaces[first_polygon] = current;
        LX_Surface_Ref(current);
      }
      ++first_polygon;
    }
    first_entry += part.entries;
  }
}

// Allocates a mesh with room for the parts; null on failure.
LX_IndexedPolygons_Struct* alloc_for_parts(Part* const* parts, int count, bool with_surfaces, bool as_primitive) {
  std::int64_t polygons = 0, entries = 0;
  std::int64_t values[LX_IP_SLOTS] = {};
  for (int i = 0; i < count; ++i) {
    polygons += parts[i]->polygons;
    entries += parts[i]->entries;
    for (int s = 0; s < LX_IP_SLOTS; ++s) values[s] += parts[i]->marks[s].count;
  }
  if (polygons > INT32_MAX || entries > INT32_MAX) return nullptr;
  for (std::int64_t v : values)
    if (v > INT32_MAX) return nullptr;
  return alloc_indexedpolygons(static_cast<std::int32_t>(polygons), static_cast<std::int32_t>(entries),
                               static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                               static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3]),
                               static_cast<std::int32_t>(values[4]), static_cast<std::int32_t>(values[5]),
                               static_cast<std::int32_t>(values[6]), 0, 0, with_surfaces ? 1 : 0,
                               as_primitive ? 1 : 0);
}

// Puts neu where old is in the object's primitive list and deletes old.
void replace_primitive(Comm_Type* object, LX_Prim_Node* old, LX_Prim_Node* neu) {
  LX_Unlink_Prim(object, neu);
  LX_Object_Struct* rec = LX_Object_Of(object);
  neu->prev = old->prev;
  neu->next = old->next;
  if (old->prev) old->prev->next = neu;
  else rec->primitives = neu;
  if (old->next) old->next->prev = neu;
  if (rec->prim_tail == old) rec->prim_tail = neu;
  old->prev = old->next = nullptr;
  if (curr_scene->curr_prim == old) curr_scene->curr_prim = neu;
  delete_primitive_subdata(old, 1, 1);
  std::free(old);
}

// Removes a primitive from its object and frees it.
void remove_primitive(Comm_Type* object, LX_Prim_Node* prim) {
  LX_Unlink_Prim(object, prim);
  delete_primitive_subdata(prim, 1, 1);
  std::free(prim);
}

}  // namespace

// --- element marks and copies ---------------------------------------------------

LX_IP_Subset_Run::LX_IP_Subset_Run() {
  if (open_run) return;
  open_run = new Subset_Run;
  open_ = true;
}

LX_IP_Subset_Run::~LX_IP_Subset_Run() {
  if (!open_) return;
  delete open_run;
  open_run = nullptr;
}

void LX_IP_Subset_Run::Expect(std::int32_t first, std::int32_t end) {
  if (!open_) return;
  open_run->expected = true;
  open_run->first = first;
  open_run->end = end;
}

void LX_Flag_Elements(LX_IP_Element_Marks* marks, const LX_IndexedPolygons_Struct* source,
                      const unsigned char* flags, int slot) {
  std::int32_t p0 = 0, p1 = 0;
  std::int64_t first_entry = 0;
  flagged_span(source, flags, &p0, &p1, &first_entry);
  flag_elements_in(marks, source, flags, slot, p0, p1, first_entry);
}

void LX_Free_Element_Marks(LX_IP_Element_Marks* marks) {
  Lx_Free_Memory(marks->used);
  Lx_Free_Memory(marks->new_number);
  *marks = {};
}

void LX_Copy_IndexedPolygon_Elements(const LX_IP_Element_Marks* marks, const LdMatrix* matrix,
                                     const unsigned char* flags, const LX_IndexedPolygons_Struct* source,
                                     int slot, LX_IP_Attribute* target, std::int32_t first_value,
                                     std::int64_t first_entry) {
  const LX_IP_Attribute* a = LX_IP_Slot_Of(source, slot);
  const std::int32_t* read = LX_IP_Effective_Indices(source, slot);
  LdMatrix inverse;
  const bool direction = slot == LX_IP_NORMALS || slot == LX_IP_UTANGENTS || slot == LX_IP_VTANGENTS;
  if (matrix && direction && InvertMatrix(matrix, &inverse) != 0) matrix = nullptr;
  if (marks->count > 0) {
    std::int32_t at = first_value;
    for (std::int32_t v = marks->first_value; v < marks->end_value; ++v) {
      if (!marks->used[v - marks->first_value]) continue;
      LdVector value = a->values[v];
      if (matrix && slot == LX_IP_VERTICES) {
        const LdMatrix& m = *matrix;
        value = {value.x * m[0][0] + value.y * m[1][0] + value.z * m[2][0] + m[3][0],
                 value.x * m[0][1] + value.y * m[1][1] + value.z * m[2][1] + m[3][1],
                 value.x * m[0][2] + value.y * m[1][2] + value.z * m[2][2] + m[3][2]};
      } else if (matrix && direction) {
        // Directions go through the inverse transpose.
        const LdMatrix& m = inverse;
        value = {value.x * m[0][0] + value.y * m[0][1] + value.z * m[0][2],
                 value.x * m[1][0] + value.y * m[1][1] + value.z * m[1][2],
                 value.x * m[2][0] + value.y * m[2][1] + value.z * m[2][2]};
        LX_Normalize(&value.x);
      }
      target->values[at++] = value;
    }
  }
  const std::int32_t* markers = source->vertices.indices;
  std::int32_t* out = target->indices + first_entry;
  // Without marks the slot has nothing to number: every flagged polygon is walked.
  std::int32_t p0 = 0, p1 = source->polygons;
  std::int64_t first = 0;
  if (marks->count > 0) {
    p0 = marks->first_polygon;
    p1 = marks->end_polygon;
    first = marks->first_entry;
  }
  for (std::int32_t p = p0; p < p1; ++p) {
    const std::int64_t end = first + source->vertices_per_polygon[p];
    if (flagged(flags, p)) {
      for (std::int64_t i = first; i < end; ++i) {
        std::int32_t v = -1;
        if (markers[i] == LX_IP_HOLE) v = LX_IP_HOLE;
        else if (read && marks->count > 0) {
          v = read[i];
          if (v > marks->first_value && v <= marks->end_value && marks->new_number[v - 1 - marks->first_value] >= 0)
            v = marks->new_number[v - 1 - marks->first_value] + first_value + 1;
          else if (v >= 1) v = -1;
        }
        *out++ = v;
      }
    }
    first = end;
  }
}

// --- copies ------------------------------------------------------------------------

int LX_Copy_Flagged_IndexedPolygons_Variation2(LX_IndexedPolygons_Struct* source,
                                               LX_IndexedPolygons_Struct** result, const unsigned char* flags,
                                               std::int16_t compress_source, std::int16_t compress_result) {
  if (result) *result = nullptr;
  if (!source || !result) return 0;
  Part part;
  part.mark(source, flags, nullptr);
  if (part.polygons == 0) return 0;
  expand_ip_surface_list(source);
  Part* parts[] = {&part};
  LX_IndexedPolygons_Struct* mesh = alloc_for_parts(parts, 1, source->surfaces != nullptr, false);
  if (mesh) {
    copy_parts(mesh, parts, 1, nullptr);
    if (compress_result) compress_list(mesh);
    update_indexedpolygon_poly_flags(mesh);
  }
  if (compress_source) compress_list(source);
  Lv_IP_Build_State.constructing = 0;
  *result = mesh;
  return mesh ? part.polygons : 0;
}

namespace {

// The copy into an object; *made receives the new primitive.
int copy_into_object(Comm_Type* source_object, LX_Prim_Node* source, const char* target,
                     const unsigned char* flags, const LdMatrix* matrix, LX_Prim_Node** made) {
  static const char* const caller = "LX_Copy_Flagged_IndexedPolygons()";
  *made = nullptr;
  if (!source || source->kind != LX_PRIM_INDEXEDPOLYGONS || !source->data) return 0;
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(source->data);
  if (!LX_Check_Name(caller, target, 0)) return 0;
  Part part;
  part.mark(mesh, flags, matrix);
  if (part.polygons == 0) return 0;

  Comm_Type* const saved_object = curr_scene->curr_object;
  LX_Prim_Node* const saved_prim = curr_scene->curr_prim;
  Comm_Type* object = lookup_name(&curr_scene->objects, target);
  const bool created = object == nullptr;
  if (created) {
    object = add_object(target);
    if (!object) return 0;
  }
  LX_Prim_Node* merge = nullptr;
  if (!created && object != source_object) {
    for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next)
      if (p->kind == LX_PRIM_INDEXEDPOLYGONS && p->data) {
        merge = p;
        break;
      }
  }
  auto* merge_mesh = merge ? static_cast<LX_IndexedPolygons_Struct*>(merge->data) : nullptr;
  Part merged;
  if (merge_mesh) merged.mark(merge_mesh, nullptr, nullptr);

  // The lists are read as they are (compressed or not): expanding and
  // compressing the source for each copy would cost its whole size each time.
  // A list whenever either side has one, so that no polygon loses its surface.
  const bool with_surfaces = mesh->surfaces || (merge_mesh && merge_mesh->surfaces);

  curr_scene->curr_object = object;
  Part* both[] = {&merged, &part};
  Part* const* parts = merge_mesh ? both : both + 1;
  const int count = merge_mesh ? 2 : 1;
  LX_IndexedPolygons_Struct* copy = alloc_for_parts(parts, count, with_surfaces, true);
  LX_Prim_Node* prim = copy ? curr_scene->curr_prim : nullptr;
  int copied = 0;
  if (copy) {
    copy_parts(copy, parts, count, prim);
    if (merge) replace_primitive(object, merge, prim);
    compress_list(copy);
    if (copy->surfaces && created) {
      Surface_Type* first = copy->surfaces[0];
      bool others_empty = true;
      for (std::int32_t p = 1; p < copy->polygons && others_empty; ++p) others_empty = copy->surfaces[p] == nullptr;
      if (first && others_empty) {
        change_instobj_surf_ptr(LX_CODE_OBJECT, object->name, first->name);
        LX_Free_IP_Surface_List(copy);
      }
    }
    update_indexedpolygon_poly_flags(copy);
    copied = part.polygons;
  } else if (created) {
    delete_object(object), object = nullptr;
  }
  compress_span(mesh, part.first_polygon, part.end_polygon);
  Lv_IP_Build_State.constructing = 0;
  // Back to the object and primitive that were current (never a deleted one).
  curr_scene->curr_object = saved_object;
  curr_scene->curr_prim = merge && saved_prim == merge ? prim : saved_prim;
  *made = prim;
  return copied;
}

}  // namespace

int LX_Copy_Flagged_IndexedPolygons(Comm_Type* source_object, LX_Prim_Node* source, const char* target,
                                    const unsigned char* flags, const LdMatrix* matrix) {
  LX_Prim_Node* made = nullptr;
  return copy_into_object(source_object, source, target, flags, matrix, &made);
}

// --- deletes ---------------------------------------------------------------------------

int LX_Delete_Selected_IndexedPolygons(LX_IndexedPolygons_Struct** mesh_ptr, unsigned char* flags) {
  if (!mesh_ptr || !*mesh_ptr || !flags) return 0;
  LX_IndexedPolygons_Struct* mesh = *mesh_ptr;
  std::int32_t deleted = 0;
  std::int64_t entries = 0;
  count_flagged(mesh, flags, &deleted, &entries);
  if (deleted == 0) return 0;
  if (deleted == mesh->polygons) {
    LX_Free_IndexedPolygons_Record(mesh);
    *mesh_ptr = nullptr;
    return deleted;
  }
  for (std::int32_t p = 0; p < mesh->polygons; ++p) flags[p] = flags[p] ? 0 : 1;
  LX_IndexedPolygons_Struct* rest = nullptr;
  if (!LX_Copy_Flagged_IndexedPolygons_Variation2(mesh, &rest, flags, 1, 1) || !rest) {
    for (std::int32_t p = 0; p < mesh->polygons; ++p) flags[p] = flags[p] ? 0 : 1;
    return 0;
  }
  LX_Free_IndexedPolygons_Record(mesh);
  *mesh_ptr = rest;
  return deleted;
}

int LX_Delete_Flagged_Primitive_Polygons(Comm_Type* object, LX_Prim_Node* prim, unsigned char* flags) {
  if (!object || !prim || !flags || prim->kind != LX_PRIM_INDEXEDPOLYGONS || !prim->data) return 0;
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(prim->data);
  std::int32_t deleted = 0;
  std::int64_t entries = 0;
  count_flagged(mesh, flags, &deleted, &entries);
  if (deleted == 0) return 0;
  if (deleted == mesh->polygons) {
    remove_primitive(object, prim);
    if (!LX_Object_Of(object)->primitives) delete_object(object);
    return deleted;
  }
  for (std::int32_t p = 0; p < mesh->polygons; ++p) flags[p] = flags[p] ? 0 : 1;
  LX_Prim_Node* neu = nullptr;
  const int copied = copy_into_object(object, prim, object->name, flags, nullptr, &neu);
  if (!copied || !neu) {
    // Nothing was made: the primitive keeps all its polygons.
    for (std::int32_t p = 0; p < mesh->polygons; ++p) flags[p] = flags[p] ? 0 : 1;
    return 0;
  }
  // The remaining polygons keep the primitive's own matrix.
  neu->matrix = prim->matrix;
  prim->matrix = nullptr;
  replace_primitive(object, prim, neu);
  return deleted;
}
