// Mesh output: one 3DMF Mesh with its vertex, face and corner attribute-set
// lists becomes an object of one indexed-polygon primitive and an instance
// under the current group. Also the operations the other indexed-polygon
// outputs share: vertex attributes, face surfaces, the default surface.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"

using namespace qd3d_out;

namespace {


// Converts a Mesh and its attribute lists into one indexed-polygon record. The topology is checked
// before anything is allocated; then values are placed, vertex-list values first and corner values
// behind them, the faces are laid out, and vertex attributes are indexed before corner attributes
// override them. Indices count from 1, kHole marks where a contour starts, and -1 is the initial
// mark of a position without a value. The lists and the current level come from shared parser
// state, which must be complete before a call.
std::int32_t* index_array(Import_Polygons_Record* r, int kind) {
  switch (kind) {
    case QD3D_ATTR_NORMAL: return r->normal_indices;
    case QD3D_ATTR_UV: return r->texture_indices;
    case QD3D_ATTR_TANGENT: return r->utangent_indices;
    case QD3D_ATTR_DIFFUSE: return r->color_indices;
  }
  // The other kinds have no index array, and callers take null as nothing to index.
  return nullptr;
}

// A tangent is a u and v pair stored at the same position of two arrays, so both index arrays get
// the same number.
void set_index(Import_Polygons_Record* r, int kind, std::int32_t at, std::int32_t value) {
  if (std::int32_t* a = index_array(r, kind)) a[at] = value;
  if (kind == QD3D_ATTR_TANGENT && r->vtangent_indices) r->vtangent_indices[at] = value;
}

// Places value i of a list at position `to` of its kind's value array.
void place_value(Import_Polygons_Record* r, const QD3D_Attr_List* list, int kind, std::uint32_t i,
                 std::uint32_t to) {
  const float* v = value_at(list, kind, i);
  switch (kind) {
    case QD3D_ATTR_NORMAL: r->normals[to] = {v[0], v[1], v[2]}; break;
    case QD3D_ATTR_UV: r->textures[to] = {v[0], v[1], 1.0f}; break;
    case QD3D_ATTR_TANGENT:
      r->utangents[to] = {v[0], v[1], v[2]};
      r->vtangents[to] = {v[3], v[4], v[5]};
      break;
    case QD3D_ATTR_DIFFUSE: {
      // The clamp works on a copy, so the list keeps the colour as it was read.
      float c[3] = {v[0], v[1], v[2]};
      QD3D_Clamp_Colour(c);
      r->colors[to] = {c[0], c[1], c[2]};
      break;
    }
  }
}

// Components up to 10000 either way pass, while 10001 or infinity does not. The test has to come
// before normalizing, which would hide the size.
bool corrupt(const LdVector& n) {
  // NaN fails every comparison and so counts as corrupt.
  for (int k = 0; k < 3; ++k)
    if (!(n[k] >= -10000.0f && n[k] <= 10000.0f)) return true;
  return false;
}

// With the index array cleared as well, index_array gives null for normals, and the later steps
// pass them over.
void drop_normals(Import_Polygons_Record* r) {
  r->normals = nullptr;  // part of the vertex block, freed with it
  r->normal_indices = nullptr;
  r->num_normals = 0;
}

// The kinds stored per vertex or corner; the other kinds reach a mesh only through surfaces.
constexpr int kVertexKinds[] = {QD3D_ATTR_UV, QD3D_ATTR_NORMAL, QD3D_ATTR_TANGENT, QD3D_ATTR_DIFFUSE};

// Why a mesh cannot be made, or "" when its topology holds.
std::string topology_fault(const MF3DMeshObj* m) {
  if (m->nFaces == 0) return "it has no faces";
  // Added in 64 bits, so two large counts cannot wrap to a small one.
  const std::uint64_t entries = std::uint64_t{m->nFaces} + m->nContours;
  if (!m->faces || !m->vertices || m->nVertices == 0) return "it has no vertices or faces";
  std::uint64_t faces = 0, positions = 0;
  for (std::uint64_t e = 0; e < entries; ++e) {
    const MF3DMeshFace& f = m->faces[e];
    // A contour is added to the polygon before it, so a contour in first place would have none to
    // join.
    if (f.nVertices < 0 && e == 0) return "a contour comes before its face";
    if (f.nVertices > 0) ++faces;
    // A negative count marks a contour: -3 is a contour of three vertices. Negating in 64 bits
    // also holds for the smallest 32-bit value.
    const std::uint64_t n = f.nVertices < 0 ? 0 - std::int64_t{f.nVertices} : std::uint64_t(f.nVertices);
    // A contour needs one more position for its hole marker, so a face of 4 with a contour of -3
    // takes 4 + 3 + 1 = 8.
    positions += n + (f.nVertices < 0 ? 1 : 0);
    for (std::uint64_t k = 0; k < n; ++k)
      if (f.indices[k] >= m->nVertices)
        return "vertex index " + std::to_string(f.indices[k]) + " is past its " + std::to_string(m->nVertices) +
               " vertices";
  }
  if (faces != m->nFaces) return "its face count does not match its faces";
  // The output step counts positions in signed 32 bits.
  if (positions > 0x7FFFFFFF) return "it has too many vertex indices";
  // The output step uses a corner's face numbers directly as indexes, so they are checked here.
  // They count contours too, hence the bound of entries and not of faces.
  for (const QD3D_Attr_List* l = parsed_mesh_data.corners; l; l = l->next) {
    const auto* c = reinterpret_cast<const MF3DMeshCornersObj*>(l->list_object);
    if (!c) continue;
    for (std::uint32_t i = 0; i < c->nCorners; ++i) {
      if (c->corners[i].vertexIndex >= m->nVertices) return "a corner names a vertex past its vertices";
      for (std::uint32_t k = 0; k < c->corners[i].nFaces; ++k)
        if (c->corners[i].faces[k] >= entries) return "a corner names a face past its faces";
    }
  }
  return "";
}

}  // namespace

// Binary search, which needs element numbers in ascending order. It returns the index of the match
// or -1, and an empty range (high below low) gives -1 at once. For 9 among 2, 5, 9 it looks at
// index 1, finds 5, and then matches at index 2.
std::int32_t QD3D_FindElementPosition(std::uint32_t element, std::int32_t low, std::int32_t high,
                                      Import_Element_Array* elements) {
  while (low <= high) {
    const std::int32_t middle = low + (high - low) / 2;
    const auto at = *static_cast<const std::uint32_t*>(Import_IO_Retrieve_Element_Abs(middle, elements));
    if (at == element) return middle;
    if (at < element) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

// Works in two passes over the lists: values first, then the index of each of the n positions.
// This order matters, because a corrupt normal in the first pass removes the normal arrays and the
// second pass then skips that kind.
void QD3D_OutputVertexAttributes(Import_Polygons_Record* r, std::int32_t n) {
  QD3D_Attr_List* head = parsed_vertex_attr_data.lists;
  if (!head) return;
  std::uint32_t total[QD3D_NUM_ATTR_KINDS];
  // Kinds without any vertex value are left alone here; the mesh output sets up their indices if
  // corners supply them.
  for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) total[k] = chain_total(head, k);
  for (int kind : kVertexKinds)
    if (total[kind] && index_array(r, kind))
      for (std::int32_t i = 0; i < n; ++i) set_index(r, kind, i, -1);

  int dropped = 0;
  for (int kind : kVertexKinds) {
    if (!total[kind]) continue;
    // The counter runs on across the lists, so the values of the whole chain lie back to back.
    std::uint32_t to = 0;
    for (const QD3D_Attr_List* l = head; l && !(kind == QD3D_ATTR_NORMAL && dropped); l = l->next) {
      for (std::uint32_t i = 0; i < l->counts[kind]; ++i, ++to) {
        if (kind != QD3D_ATTR_NORMAL) {
          place_value(r, l, kind, i, to);
          continue;
        }
        if (!r->normals) break;
        place_value(r, l, kind, i, to);
        if (corrupt(r->normals[to])) {
          Import_IO_Report_Error(4, "Mesh has corrupt vertex normals. Normals will be ignored.\n");
          drop_normals(r);
          dropped = 1;
          break;
        }
        Lx_Vector_Normalize(&r->normals[to]);
      }
    }
  }

  for (int kind : kVertexKinds) {
    if (!total[kind] || !index_array(r, kind)) continue;
    std::uint32_t before = 0;
    for (const QD3D_Attr_List* l = head; l; l = l->next) {
      const std::uint32_t count = l->counts[kind];
      if (count) {
        for (std::int32_t i = 0; i < n; ++i) {
          const std::int32_t v = r->vertex_indices[i];
          if (v == kHole) {
            // The marker is repeated in the attribute indices, so they break into contours at the
            // same positions as the vertex indices.
            set_index(r, kind, i, kHole);
            continue;
          }
          // The vertex index counts from 1 and is searched as it stands, so the element numbers of
          // vertex lists count from 1 as well.
          const std::int32_t a = QD3D_FindElementPosition(static_cast<std::uint32_t>(v), 0,
                                                          static_cast<std::int32_t>(count) - 1, l->elements[kind]);
          // Behind a first list of 3 values, the second value of the next list has a = 1 and gets
          // index 3 + 1 + 1 = 5. When several lists name the same vertex, the last one wins.
          if (a >= 0) set_index(r, kind, i, static_cast<std::int32_t>(before) + a + 1);
        }
      }
      before += count;
    }
  }
}

// Walks the kinds of each list side by side by face number and looks up one surface for the values
// that meet at a face. A later list replaces what an earlier one gave within its range. The result
// is then written in a shortened form, where an empty slot means no change.
void QD3D_BuildFaceSurfaceList(char** surfaces, std::int32_t polygons) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const char* base = level ? level->texture_name : "";
  // The surface each face is given, in face order; null where no list
  // reaches.
  std::vector<const char*> given(static_cast<std::size_t>(polygons > 0 ? polygons : 0), nullptr);
  for (const QD3D_Attr_List* l = parsed_face_attr_data.lists; l; l = l->next) {
    std::uint32_t next[QD3D_NUM_ATTR_KINDS] = {};  // index of each kind's pending value
    std::uint32_t first = UINT32_MAX, last = 0;
    for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) {
      if (!l->counts[k]) continue;
      // The range comes from the first and last element of each kind; first keeps its starting
      // value only if the list holds no value at all.
      first = std::min(first, element_at(l, k, 0));
      last = std::max(last, element_at(l, k, l->counts[k] - 1));
    }
    if (first == UINT32_MAX) continue;
    // The counter has 64 bits, so the loop still ends when last is the largest 32-bit number.
    for (std::uint64_t f = first; f <= last; ++f) {
      float ambient = 0, spec_control = 0;
      LdVector diffuse{}, specular{}, transparency{};
      std::int32_t highlight = 0;
      std::uint32_t flags = 0;
      bool carries = false;
      for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) {
        // Kinds whose element numbers repeat or run backwards step past them.
        while (next[k] < l->counts[k] && element_at(l, k, next[k]) < f) ++next[k];
        if (next[k] >= l->counts[k] || element_at(l, k, next[k]) != f) continue;
        carries = true;
        const float* v = value_at(l, k, next[k]++);
        switch (k) {
          case QD3D_ATTR_AMBIENT: ambient = v[0]; break;
          case QD3D_ATTR_DIFFUSE: diffuse = {v[0], v[1], v[2]}; break;
          // The highlight is an integer kept in float storage, so its bytes are copied and not
          // converted.
          case QD3D_ATTR_HIGHLIGHT: std::memcpy(&highlight, v, sizeof highlight); break;
          case QD3D_ATTR_SPECULAR: specular = {v[0], v[1], v[2]}; break;
          case QD3D_ATTR_SPEC_CONTROL: spec_control = v[0]; break;
          case QD3D_ATTR_TRANSPARENCY: transparency = {v[0], v[1], v[2]}; break;
          // Skips the flag for kinds that do not shape a surface. The face still counts as
          // carrying a value, so it gets a surface looked up from the base texture and not the
          // inherited one.
          default: continue;
        }
        flags |= 1u << k;
      }
      if (f == 0 || f > static_cast<std::uint64_t>(polygons)) continue;  // no such face
      // Faces count from 1, so face 1 fills slot 0. A face inside the range without a value gets
      // the inherited surface.
      given[f - 1] = carries ? QD3D_LookupOrAdd_UniqueSurfaceName(base, &ambient, &diffuse, &highlight, &specular,
                                                                 &spec_control, &transparency, flags)
                             : kInheritedSurface;
    }
  }
  if (!surfaces) return;
  // An empty slot repeats the surface of the face before it, so a face no
  // list reaches after one that has a surface is given the inherited one.
  const char* previous = nullptr;
  for (std::size_t f = 0; f < given.size(); ++f) {
    // Faces given A, A, none, none, B are written as A, empty, inherited, empty, B. Faces before
    // the first surface stay empty.
    const char* name = given[f] ? given[f] : previous ? kInheritedSurface : nullptr;
    if (name == previous) continue;
    previous = name;
    Import_IO_Copy_String(&surfaces[f], name);
  }
}

// Gives the surface for geometry without attributes of its own, built from the current level. Null
// means that there is neither a default attribute nor a texture, so callers link no surface.
const char* QD3D_GetDefaultSurfaceName() {
  const QD3D_Hier_Element* top = QD3D_GetStackTop();
  // A texture of the level reaches its geometry through a surface, also
  // when the level gives no attribute.
  if (!parsed_default_attr_data && !(top && top->texture_name[0])) return nullptr;
  // The constants here and below serve only when no level is on the stack.
  float ambient = top ? top->ambient : 0.3f;
  LdVector diffuse = top ? top->diffuse : LdVector{1, 1, 1};
  std::int32_t highlight = top ? top->highlight : 1;
  LdVector specular = top ? top->specular : LdVector{1, 1, 1};
  float spec_control = top ? top->spec_control : 26.0f;
  LdVector transparency = top ? top->transparency : LdVector{0, 0, 0};
  return QD3D_LookupOrAdd_UniqueSurfaceName(top ? top->texture_name : "", &ambient, &diffuse, &highlight, &specular,
                                            &spec_control, &transparency, parsed_default_attr_data);
}

// Returns 1 when the object was made and 0 when the mesh is null or was skipped with a warning;
// the statistics count only meshes that pass the topology check.
int QD3D_OutputMeshToRenderer(MF3DMeshObj* m) {
  QD3D_Hier_Element* level = QD3D_GetStackTop();
  if (!m) return 0;
  const std::string fault = topology_fault(m);
  if (!fault.empty()) {
    skip_warning("Mesh skipped: " + fault + ".\n");
    return 0;
  }
  QD3D_Attr_List* const vertex_lists = parsed_vertex_attr_data.lists;
  QD3D_Attr_List* const corner_lists = parsed_mesh_data.corners;
  std::uint32_t vtotal[QD3D_NUM_ATTR_KINDS], ctotal[QD3D_NUM_ATTR_KINDS];
  for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) {
    vtotal[k] = chain_total(vertex_lists, k);
    ctotal[k] = chain_total(corner_lists, k);
  }
  bool with_surfaces = false;
  for (const QD3D_Attr_List* l = parsed_face_attr_data.lists; l; l = l->next) with_surfaces |= l->position != 0;

  const std::uint32_t entries = m->nFaces + m->nContours;
  std::int32_t positions = 0;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::int32_t c = m->faces[e].nVertices;
    // A contour of -3 takes 1 + 3 = 4 positions: the hole marker and its three indices.
    positions += c < 0 ? 1 - c : c;
  }

  qd3d_num_polygons += static_cast<std::int32_t>(m->nFaces);
  qd3d_num_vertices += static_cast<std::int32_t>(m->nVertices);
  qd3d_num_normals += static_cast<std::int32_t>(vtotal[QD3D_ATTR_NORMAL] + ctotal[QD3D_ATTR_NORMAL]);
  qd3d_num_uv_texture_coords += static_cast<std::int32_t>(vtotal[QD3D_ATTR_UV] + ctotal[QD3D_ATTR_UV]);

  // Vertex and corner values of a kind share one array, so its size is the sum of both. Tangents
  // pass their sum twice, once for u and once for v.
  auto sum = [&](int k) { return static_cast<std::int32_t>(vtotal[k] + ctotal[k]); };
  Import_Polygons_Record* r = Import_IO_Alloc_Indexedpolygons(
      static_cast<std::int32_t>(m->nFaces), positions, static_cast<std::int32_t>(m->nVertices),
      sum(QD3D_ATTR_NORMAL), sum(QD3D_ATTR_DIFFUSE), sum(QD3D_ATTR_UV), sum(QD3D_ATTR_TANGENT),
      sum(QD3D_ATTR_TANGENT), 0, 0, 0, 0, with_surfaces ? 1 : 0);
  if (!r) Import_IO_Abort_Import("Out of memory for a 3DMF mesh.");

  for (std::uint32_t i = 0; i < m->nVertices; ++i)
    r->vertices[i] = {m->vertices[i][0], m->vertices[i][1], m->vertices[i][2]};

  // Corner values follow the vertex-list values of their kind.
  for (int kind : kVertexKinds) {
    if (!ctotal[kind]) continue;
    // With 10 vertex normals, the first corner normal goes to position 10 and is addressed by
    // index 11.
    std::uint32_t to = vtotal[kind];
    for (const QD3D_Attr_List* l = corner_lists; l; l = l->next)
      for (std::uint32_t i = 0; i < l->counts[kind]; ++i) place_value(r, l, kind, i, to++);
  }

  QD3D_BuildFaceSurfaceList(r->surface_names, r->num_polygons);

  // Where the vertices of each face or contour begin, behind any hole marker; the corner step
  // finds its positions through this.
  std::vector<std::int32_t> start(entries);
  std::int32_t polygon = -1, at = 0;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const MF3DMeshFace& f = m->faces[e];
    std::int32_t n = f.nVertices;
    if (n > 0) {
      r->vertices_per_polygon[++polygon] = static_cast<std::uint32_t>(n);
    } else {
      n = -n;
      // A face of 4 followed by a contour of -3 becomes one polygon of 4 + 3 + 1 = 8 positions:
      // four indices, the marker, three indices. Their starts are 0 and 5.
      r->vertices_per_polygon[polygon] += static_cast<std::uint32_t>(n) + 1;
      r->vertex_indices[at++] = kHole;
    }
    start[e] = at;
    for (std::int32_t k = 0; k < n; ++k) r->vertex_indices[at++] = static_cast<std::int32_t>(f.indices[k]) + 1;
  }

  if (corner_lists) {
    // QD3D_OutputVertexAttributes presets only the kinds its own lists hold, so kinds that come
    // from corners alone are set to -1 here.
    for (int kind : kVertexKinds)
      if (!vtotal[kind] && ctotal[kind] && index_array(r, kind))
        for (std::int32_t i = 0; i < positions; ++i) set_index(r, kind, i, -1);
  }

  QD3D_OutputVertexAttributes(r, positions);

  // Corner values override the vertex values where their faces use them.
  std::uint32_t earlier[QD3D_NUM_ATTR_KINDS] = {};
  for (const QD3D_Attr_List* l = corner_lists; l; l = l->next) {
    const auto* corners = reinterpret_cast<const MF3DMeshCornersObj*>(l->list_object);
    for (int kind : {QD3D_ATTR_NORMAL, QD3D_ATTR_UV, QD3D_ATTR_TANGENT, QD3D_ATTR_DIFFUSE}) {
      // If the vertex normals were dropped, the corner normals go with them. The count must still
      // advance, so that it keeps matching where the values were placed.
      if (!index_array(r, kind) || !corners) {
        earlier[kind] += l->counts[kind];
        continue;
      }
      for (std::uint32_t o = 0; o < l->counts[kind]; ++o) {
        const std::uint32_t c = element_at(l, kind, o);
        if (c >= corners->nCorners) continue;
        const MF3DMeshCorner& corner = corners->corners[c];
        const auto vertex = static_cast<std::int32_t>(corner.vertexIndex) + 1;
        for (std::uint32_t k = 0; k < corner.nFaces; ++k) {
          const std::uint32_t e = corner.faces[k];
          // The count of a contour is negative, so its size is taken.
          const std::int32_t n = std::abs(m->faces[e].nVertices);
          for (std::int32_t i = 0; i < n; ++i) {
            if (r->vertex_indices[start[e] + i] != vertex) continue;
            // With 10 vertex values, 4 corner values in earlier lists and o = 2, the index is 10 +
            // 4 + 2 + 1 = 17. A vertex that occurs twice in a face gets the corner value at its
            // first place only.
            set_index(r, kind, start[e] + i, static_cast<std::int32_t>(vtotal[kind] + earlier[kind] + o + 1));
            break;
          }
        }
      }
      earlier[kind] += l->counts[kind];
    }
  }

  // A face whose corners have a value only in part keeps the values it
  // has: the Import I/O layer fills the others.

  Import_IO_Compute_BoundingBox(r->num_vertices, r->vertices);
  finish_indexed_object("mesh", level);
  return 1;
}

// Adds another instance of an object that already has a name, without making geometry. The default
// surface is linked to this instance and not to the object, so the object's other instances are
// not affected. A reference without a name yields nothing and still returns 1.
int QD3D_OutputMeshReferenceToRenderer(MF3DCustomData* data, std::int32_t, MF3DObjHeader*) {
  if (!data || !data->objectName[0]) return 1;
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const std::string instance = add_instance("mesh", data->objectName, level, level_matrix(level));
  if (const char* surface = QD3D_GetDefaultSurfaceName())
    Lx_Surfacelink(Lt_SURFACE, surface, Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  return 1;
}
