// Mesh nodes: one object holding one indexed-polygon primitive, and its
// instance. Vertices move by the node's accumulated matrix, normals by its
// inverse transpose.
#include <cmath>
#include <cstdint>
#include <limits>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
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

}  // namespace

void soft_import_mesh(DK_Model* model, DK_Mesh* mesh, DK_Material*, DK_Texture*, DK_Texture3D*,
                      std::string* instance, const LdMatrix& matrix) {
  const char* base = soft_valid_name(model->name) ? model->name : "mesh";
  const int vertex_count = mesh->vertices ? mesh->nbVertices : 0;
  const int polygon_count = mesh->polygons ? mesh->nbPolygons : 0;

  std::int64_t polygons = 0, nodes = 0, valid = 0;
  bool with_uv = false;
  long dropped = 0;
  for (int i = 0; i < polygon_count; ++i) {
    const DK_Polygon& p = mesh->polygons[i];
    if (!usable_polygon(p, vertex_count)) {
      ++dropped;
      continue;
    }
    ++polygons;
    nodes += p.nbNodes;
    for (int j = 0; j < p.nbNodes; ++j)
      if (p.nodes[j].vertex >= 0) {
        ++valid;
        if (!zero_pair(p.nodes[j].uTxt, p.nodes[j].vTxt)) with_uv = true;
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
  if (nodes > std::numeric_limits<std::int32_t>::max()) {
    Import_IO_Report_Error(LX_FATAL, LX_Format("Out of memory while allocating data structures for %ld polygons "
                                               "and %ld vertices.",
                                               long{polygon_count}, long{vertex_count}));
  }
  const auto N = static_cast<std::int32_t>(nodes);
  const auto V = static_cast<std::int32_t>(valid);
  if (!Import_IO_Alloc_Indexedpolygons(static_cast<std::int32_t>(polygons), N, vertex_count, V, 0, with_uv ? V : 0,
                                       0, 0, 0, 0, 1, 0, 0))
    Import_IO_Report_Error(LX_FATAL, LX_Format("Out of memory while allocating data structures for %ld polygons "
                                               "and %ld vertices.",
                                               long{polygon_count}, long{vertex_count}));
  soft_stats.mesh_polygons += static_cast<long>(polygons);
  soft_stats.mesh_vertices += vertex_count;

  for (int i = 0; i < vertex_count; ++i) {
    const float* v = mesh->vertices[i].position;
    IPI->vertices[i] = {v[0], v[1], v[2]};
  }
  bool normals_complete = true;
  std::int32_t cursor = 0, k = 0, out_polygon = 0;
  for (int i = 0; i < polygon_count; ++i) {
    const DK_Polygon& p = mesh->polygons[i];
    if (!usable_polygon(p, vertex_count)) continue;
    IPI->vertices_per_polygon[out_polygon++] = static_cast<std::uint32_t>(p.nbNodes);
    for (int j = 0; j < p.nbNodes; ++j, ++cursor) {
      const DK_PolyNode& node = p.nodes[j];
      if (node.vertex < 0) {
        IPI->vertex_indices[cursor] = IPI->normal_indices[cursor] = -999;
        if (with_uv) IPI->texture_indices[cursor] = -999;
        continue;
      }
      IPI->vertex_indices[cursor] = node.vertex + 1;
      IPI->normals[k] = {node.normal[0], node.normal[1], node.normal[2]};
      if (std::fabs(node.normal[0]) < 1e-6f && std::fabs(node.normal[1]) < 1e-6f && std::fabs(node.normal[2]) < 1e-6f)
        normals_complete = false;
      else
        ++soft_stats.mesh_normals;
      IPI->normal_indices[cursor] = k + 1;
      if (with_uv) {
        IPI->textures[k] = {node.uTxt, node.vTxt, 1.0f};
        IPI->texture_indices[cursor] = k + 1;
      }
      ++k;
    }
  }

  Lx_Vector_Transform(vertex_count, 1, 1, 1, 1, 1, IPI->vertices, &matrix, IPI->vertices);
  if (V > 0) {
    // Normals by the inverse transpose: as column vectors by the inverse,
    // so the translation plays no part.
    LdMatrix inverse{};
    if (Lx_Matrix_Invert(&matrix, &inverse) == 0) inverse = matrix;
    for (std::int32_t i = 0; i < V; ++i) {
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
  Import_IO_Output_Indexedpolygons(0, object.c_str(), 0, 30.0f);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base, instance);
  Lx_Add_Instance(Lt_INSTANCE, instance->c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  ++soft_stats.objects;

  if (!normals_complete) {
    float angle = std::isfinite(mesh->discontinuity) && mesh->discontinuity > 0.0f ? mesh->discontinuity : 60.0f;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
  }
}
