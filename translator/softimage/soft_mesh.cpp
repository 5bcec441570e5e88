// Mesh nodes: one object holding one indexed-polygon primitive, and its
// instance. Vertices move by the node's accumulated matrix, normals by its
// inverse transpose.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dbdk/dk_material.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/import_projection.h"
#include "translator/softimage/soft_import.h"

namespace {

// A polygon the record can take: nodes to read, a first node that is no
// hole marker, and every vertex index within the mesh.
bool usable_polygon(const DK_Polygon& p, int vertex_count) {
  if (p.nbNodes <= 0 || !p.nodes || p.nodes[0].vertex < 0) return false;
  for (int i = 0; i < p.nbNodes; ++i)
    if (p.nodes[i].vertex >= vertex_count) return false;
  return true;
}

bool zero_pair(float u, float v) { return std::fabs(u) < 1e-6f && std::fabs(v) < 1e-6f; }

bool zero_normal(const float* n) { return std::fabs(n[0]) < 1e-6f && std::fabs(n[1]) < 1e-6f && std::fabs(n[2]) < 1e-6f; }

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Does the node carry the normal (and, with coordinates, the coordinates)
// of the record's entry, bit for bit?
bool same_entry(const DK_PolyNode& node, const LdVector& normal, const LdVector* texture) {
  return same_bits(node.normal[0], normal.x) && same_bits(node.normal[1], normal.y) &&
         same_bits(node.normal[2], normal.z) &&
         (!texture || (same_bits(node.uTxt, texture->x) && same_bits(node.vTxt, texture->y)));
}

}  // namespace

namespace {

// The material of a polygon's index: negative or past the count → 0; equal
// to the count → none (the inherited one is used).
DK_Material* material_at(DK_Model* model, int index) {
  if (index < 0 || index > model->nbMaterials) index = 0;
  DK_Material* m = model->materials;
  for (int i = 0; i < index && m; ++i) m = m->next;
  return m;
}

// Does the surface place a texture by a projection the import computes?
bool projects(const Soft_Handle_Record& e) {
  const int m = e.method;
  return e.projection && ((m >= 1 && m <= 3) || m == 5 || m == 6);
}

// Texture coordinates and tangents of one node's entry from the surface's
// projection; an unprojected node keeps the mesh's coordinates and gets no
// tangents. Reflection maps (7, 8) and unknown methods place nothing: such
// nodes go as unprojected ones, not with tangent slots nobody wrote.
void project_node(const Soft_Handle_Record& entry, std::int32_t vertex, std::int32_t at, std::int32_t k) {
  if (projects(entry)) {
    soft_project_vertices(entry, IPI->bbox, &IPI->vertices[vertex], &IPI->textures[k], &IPI->utangents[k],
                          &IPI->vtangents[k], 1, true);
  } else {
    IPI->utangents[k] = IPI->vtangents[k] = LdVector{0, 0, 0};
    IPI->utangent_indices[at] = IPI->vtangent_indices[at] = -1;
  }
}

}  // namespace

void soft_import_mesh(DK_Model* model, DK_Mesh* mesh, DK_Material* inherited_material, DK_Texture* inherited_texture,
                      DK_Texture3D* inherited_texture3d, std::string* instance, const LdMatrix& matrix) {
  const char* base = soft_valid_name(model->name) ? model->name : "mesh";
  const int vertex_count = mesh->vertices ? mesh->nbVertices : 0;
  const int polygon_count = mesh->polygons ? mesh->nbPolygons : 0;
  const auto clamped = [&](int index) { return index < 0 || index > model->nbMaterials ? 0 : index; };
  const auto entry_of = [&](int index) {
    return soft_get_surface(inherited_material, inherited_texture, inherited_texture3d,
                            material_at(model, clamped(index)), model);
  };

  // Counts, the surfaces in polygon order (each fetched where the material
  // changes), and whether any of them projects a texture: coordinates and
  // tangents are only made room for when something fills them.
  std::int64_t polygons = 0, nodes = 0, valid = 0;
  long dropped = 0;
  bool single = true, any_pair = false, projected = false, missing_normal = false, any_hole = false;
  int first_material = 0, previous = 0;
  Soft_Handle_Record* entry = nullptr;
  for (int i = 0; i < polygon_count; ++i) {
    const DK_Polygon& p = mesh->polygons[i];
    if (!usable_polygon(p, vertex_count)) {
      ++dropped;
      continue;
    }
    if (polygons == 0)
      first_material = p.material;
    else if (p.material != first_material)
      single = false;
    const int index = clamped(p.material);
    if (!entry || index != previous) {
      entry = entry_of(index);
      projected = projected || projects(*entry);
    }
    previous = index;
    ++polygons;
    nodes += p.nbNodes;
    for (int j = 0; j < p.nbNodes; ++j) {
      if (p.nodes[j].vertex < 0) {
        any_hole = true;
        continue;
      }
      ++valid;
      if (!any_pair && !zero_pair(p.nodes[j].uTxt, p.nodes[j].vTxt)) any_pair = true;
      if (!missing_normal && zero_normal(p.nodes[j].normal)) missing_normal = true;
    }
  }
  if (dropped)
    Import_IO_Report_Error(LX_WARNING, LX_Format("Mesh '%s': %ld polygons with a vertex index out of range, no "
                                                 "nodes or a leading hole marker were left out.",
                                                 base, dropped));
  if (polygons == 0 || vertex_count <= 0) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Mesh '%s' has no polygons and was skipped.", base));
    return;
  }
  const auto out_of_memory = [] { Import_IO_Report_Shortage("soft_import_mesh()"); };
  if (nodes > std::numeric_limits<std::int32_t>::max()) out_of_memory();
  const auto N = static_cast<std::int32_t>(nodes);
  const auto V = static_cast<std::int32_t>(valid);

  // The nodes of a vertex that carry its first node's normal and texture
  // coordinates share that node's entries: a smooth mesh then holds a
  // normal a vertex, not one a node. Not when a projection fills
  // coordinates node by node, nor when normals are missing (the toolkit
  // computes them by the polygons' angles). Room is made for one entry a
  // node; the pages of those never filled are never touched.
  const bool share = !projected && !missing_normal;
  const std::int32_t T = any_pair || projected ? V : 0, G = projected ? V : 0;
  // Softimage lists a polygon's nodes clockwise. Without hole markers the
  // record takes them reversed and goes as counterclockwise, so that the
  // toolkit's mesh can keep its index arrays rather than reverse copies
  // (contours around holes are reversed by the toolkit).
  const bool reverse = !any_hole;
  if (!Import_IO_Alloc_Indexedpolygons_Apart(static_cast<std::int32_t>(polygons), N, vertex_count, V, 0, T, G, G, 0,
                                             0, reverse ? 0 : 1, 0, single ? 0 : 1))
    out_of_memory();
  soft_stats.mesh_polygons += static_cast<long>(polygons);
  soft_stats.mesh_vertices += vertex_count;

  for (int i = 0; i < vertex_count; ++i) {
    const float* v = mesh->vertices[i].position;
    IPI->vertices[i] = {v[0], v[1], v[2]};
  }
  // A mesh this import disposes of needs its vertices no longer.
  if (model->definition == mesh) {
    std::free(mesh->vertices);
    mesh->vertices = nullptr;
    mesh->nbVertices = 0;
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);  // for the projections
  // The kit's nodes, once copied, go back to the system as the record
  // grows, when the mesh is disposed of here and its polygons' nodes lie in
  // its node block one after the other (as the binary reader puts them).
  bool release = model->definition == mesh && mesh->nodeBlock;
  long long consumed = 0, next_release = 0;
  constexpr long long kReleaseStep = 1 << 17;  // 3 MB of nodes
  bool normals_complete = true;
  std::int32_t cursor = 0, k = 0, out_polygon = 0;
  // The entry of each vertex's first node, once written.
  std::vector<std::int32_t> first_entry(share ? static_cast<std::size_t>(vertex_count) : 0, -1);
  entry = nullptr;
  for (int i = 0; i < polygon_count; ++i) {
    const DK_Polygon& p = mesh->polygons[i];
    if (release && p.nbNodes > 0 && p.nodes) {
      if (p.nodes == mesh->nodeBlock + consumed && p.nbNodes <= mesh->nbBlockNodes - consumed)
        consumed += p.nbNodes;
      else
        release = false;
    }
    if (!usable_polygon(p, vertex_count)) continue;
    // Surface names where the material changes (an empty slot keeps the
    // previous polygon's surface).
    const int index = clamped(p.material);
    if (!entry || index != previous) {
      entry = entry_of(index);
      if (!single) Import_IO_Copy_String(&IPI->surface_names[out_polygon], entry->name.c_str());
    }
    previous = index;
    IPI->vertices_per_polygon[out_polygon++] = static_cast<std::uint32_t>(p.nbNodes);
    for (int j = 0; j < p.nbNodes; ++j) {
      const DK_PolyNode& node = p.nodes[j];
      const std::int32_t at = reverse ? cursor + p.nbNodes - 1 - j : cursor + j;
      if (node.vertex < 0) {
        IPI->vertex_indices[at] = IPI->normal_indices[at] = -999;
        if (T) IPI->texture_indices[at] = -999;
        if (G) IPI->utangent_indices[at] = IPI->vtangent_indices[at] = -999;
        continue;
      }
      IPI->vertex_indices[at] = node.vertex + 1;
      if (zero_normal(node.normal))
        normals_complete = false;
      else
        ++soft_stats.mesh_normals;
      if (share) {
        std::int32_t& first = first_entry[static_cast<std::size_t>(node.vertex)];
        if (first >= 0 && same_entry(node, IPI->normals[first], T ? &IPI->textures[first] : nullptr)) {
          IPI->normal_indices[at] = first + 1;
          if (T) IPI->texture_indices[at] = first + 1;
          continue;
        }
        if (first < 0) first = k;
      }
      IPI->normals[k] = {node.normal[0], node.normal[1], node.normal[2]};
      IPI->normal_indices[at] = k + 1;
      if (T) {
        IPI->textures[k] = {node.uTxt, node.vTxt, 1.0f};
        IPI->texture_indices[at] = k + 1;
      }
      if (G) {
        IPI->utangent_indices[at] = IPI->vtangent_indices[at] = k + 1;
        if (projected) project_node(*entry, node.vertex, at, k);
      }
      ++k;
    }
    cursor += p.nbNodes;
    // From the block's start each time: the pages are whole ones, so the
    // one a range ends in goes with the next.
    if (release && consumed >= next_release) {
      DK_meshReleaseNodes(mesh, 0, consumed);
      next_release = consumed + kReleaseStep;
    }
  }
  // The entries filled.
  const std::int32_t E = k;
  IPI->num_normals = E;
  if (T) IPI->num_textures = E;

  if (T) {
    bool pair = false;
    for (std::int32_t i = 0; i < E && !pair; ++i) pair = !zero_pair(IPI->textures[i].x, IPI->textures[i].y);
    if (!pair) {
      Lx_Free_Memory(IPI->textures);
      Lx_Free_Memory(IPI->texture_indices);
      IPI->textures = nullptr, IPI->texture_indices = nullptr, IPI->num_textures = 0;
    }
  }

  // The record holds all of the mesh now: the kit's record goes before the
  // toolkit's mesh is made, which keeps the peak memory of a large mesh down.
  const float discontinuity = mesh->discontinuity;
  if (model->definition == mesh) {
    DK_meshDispose(&mesh);
    model->definition = nullptr;
  }

  Lx_Vector_Transform(vertex_count, 1, 1, 1, 1, 1, IPI->vertices, &matrix, IPI->vertices);
  if (E > 0) {
    // Normals by the inverse transpose: as column vectors by the inverse,
    // so the translation plays no part.
    LdMatrix inverse{};
    if (Lx_Matrix_Invert(&matrix, &inverse) == 0) inverse = matrix;
    for (std::int32_t i = 0; i < E; ++i) {
      const LdVector n = IPI->normals[i];
      IPI->normals[i] = {inverse.m[0][0] * n.x + inverse.m[0][1] * n.y + inverse.m[0][2] * n.z,
                         inverse.m[1][0] * n.x + inverse.m[1][1] * n.y + inverse.m[1][2] * n.z,
                         inverse.m[2][0] * n.x + inverse.m[2][1] * n.y + inverse.m[2][2] * n.z};
    }
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);

  std::string object;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base, &object);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Import_IO_Offer_Arrays_To_Toolkit();
  Import_IO_Output_Indexedpolygons(0, object.c_str(), 0, 30.0f);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base, instance);
  Lx_Add_Instance(Lt_INSTANCE, instance->c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  ++soft_stats.objects;

  if (!normals_complete) {
    float angle = std::isfinite(discontinuity) && discontinuity > 0.0f ? discontinuity : 60.0f;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
  }
  // The instance's surface: the single material's, else the model's first
  // (the inherited one without materials).
  Soft_Handle_Record* link = single ? entry_of(clamped(first_material))
                                    : soft_get_surface(inherited_material, inherited_texture, inherited_texture3d,
                                                       model->materials, model);
  Lx_Surfacelink(Lt_SURFACE, link->name.c_str(), Lt_INSTANCE, instance->c_str(), Lt_CMDEND);
}
