// One collected mesh as a Softimage mesh model: vertices, polygons whose
// nodes carry a vertex, a normal and texture coordinates, and a material
// index per polygon.
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/softimage/export_soft.h"

namespace {

constexpr char kSubEntry[] = "LX_SI_Write_Mesh_Data_SubEntryPoint()";
constexpr std::int32_t kHoleMarker = -999;

// The 0-based value of a 1-based index entry, or -1 when it names none.
inline std::int32_t value_at(const std::int32_t* indices, std::int64_t at, std::int32_t count) {
  if (!indices) return -1;
  const std::int32_t i = indices[at];
  return i >= 1 && i <= count ? i - 1 : -1;
}

Surface_Type* polygon_surface(const LX_IndexedPolygons_Struct* mesh, std::int32_t i) {
  if (!si.options.enable_polygon_materials) {
    Surface_Type* fallback = lookup_surface("default");
    return fallback ? fallback : LX_Default_Surface();
  }
  Surface_Type* s = mesh->surfaces ? mesh->surfaces[i] : nullptr;
  if (!s) s = curr_scene && curr_scene->curr_surface ? curr_scene->curr_surface : LX_Default_Surface();
  return s;
}

int write_mesh(const LX_IndexedPolygons_Struct* mesh, DK_Model* model, const std::string& name, Export_Stats* stats,
               SI_Instance_Entry* entry, const LdMatrix* world) {
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kSubEntry, name.c_str(), mesh->vertices.count);
  DK_Mesh* dk = DK_meshAllocate();
  model->type = DK_MODEL_MESH;
  model->definition = dk;
  model->name = dk_strdup(name.c_str());
  if (entry) entry->model = model;
  lx_si_place_model(model, entry);
  if (!dk) return 1;

  // The surfaces in order of first use, each once.
  std::vector<Surface_Type*> surfaces;
  std::vector<std::int16_t> position_of_polygon(static_cast<std::size_t>(mesh->polygons), 0);
  {
    std::unordered_map<Surface_Type*, std::int16_t> position;
    Surface_Type* previous = nullptr;
    std::int16_t current = 0;
    for (std::int32_t i = 0; i < mesh->polygons; ++i) {
      Surface_Type* s = polygon_surface(mesh, i);
      if (i == 0 || s != previous) {
        const auto [it, added] = position.try_emplace(s, static_cast<std::int16_t>(surfaces.size()));
        if (added) surfaces.push_back(s);
        current = it->second;
        previous = s;
      }
      position_of_polygon[static_cast<std::size_t>(i)] = current;
    }
  }
  std::int32_t written = 0;
  std::vector<std::int16_t> material_of;
  if (LX_SI_Write_Surfaces(surfaces, model, &written, &material_of) != 0) return 1;
  if (stats) stats->surfaces += written;

  LdMatrix inverse_axes;
  bool axes = false;
  if (world) {
    lx_si_give_model_world(model, *world);
    LdMatrix a;
    if (entry && lx_si_axes_matrix(entry->instance, &a) && InvertMatrix(&a, &inverse_axes) == 0) axes = true;
    if (si.animation && entry) LX_SOFT_Output_Instance_Animation_Data(entry->instance, model);
  }

  const std::int32_t nv = mesh->vertices.count;
  dk->vertices = DK_vertexAllocate(nv);
  dk->nbVertices = dk->vertices ? nv : 0;
  for (std::int32_t i = 0; i < dk->nbVertices; ++i) {
    if (i % 1000 == 0 && lx_si_interrupted(i, nv)) return 1;
    const LdVector& p = mesh->vertices.values[i];
    float* out = dk->vertices[i].position;
    if (axes) {
      LdHVector in{p.x, p.y, p.z, 1.0f}, moved{};
      xform_tuple(&in, &moved, &inverse_axes);
      out[0] = moved.x, out[1] = moved.y, out[2] = moved.z;
    } else {
      out[0] = p.x, out[1] = p.y, out[2] = p.z;
    }
  }

  const std::int32_t np = mesh->polygons;
  dk->polygons = DK_polygonAllocate(np);
  if (!dk->polygons && np > 0) return 1;
  dk->nbPolygons = np;
  std::int32_t* normal_indices = nullptr;
  std::int32_t* texture_indices = nullptr;
  LX_GetIndexedPolyIndicePtrs(mesh, &normal_indices, nullptr, &texture_indices, nullptr, nullptr, nullptr);
  const bool normals = mesh->normals.count > 0 && mesh->normals.values && normal_indices;
  const bool textures = si.options.enable_texture_coords && mesh->textures.count > 0 && mesh->textures.values &&
                        texture_indices;
  const float flip = si.options.flip_all_normals ? -1.0f : 1.0f;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kSubEntry, name.c_str(), np);
  // Every polygon's nodes in one block of the mesh's, one after another.
  std::int64_t corners = 0;
  for (std::int32_t i = 0; i < np; ++i) corners += mesh->vertices_per_polygon[i] > 0 ? mesh->vertices_per_polygon[i] : 0;
  DK_PolyNode* next_nodes = corners > 0 ? DK_meshAllocateNodes(dk, corners) : nullptr;
  if (corners > 0 && !next_nodes) {
    dk->nbPolygons = 0;
    return 1;
  }
  std::int64_t c = 0;
  for (std::int32_t i = 0; i < np; ++i) {
    if (i % 4000 == 0 && lx_si_interrupted(i, np)) {
      dk->nbPolygons = i;
      return 1;
    }
    DK_Polygon& polygon = dk->polygons[i];
    const std::int16_t n = mesh->vertices_per_polygon[i];
    const std::int16_t at = position_of_polygon[static_cast<std::size_t>(i)];
    const std::int16_t material = at < static_cast<std::int16_t>(material_of.size()) ? material_of[at] : -1;
    polygon.material = material >= 0 ? material : 0;
    polygon.nbNodes = n > 0 ? n : 0;
    polygon.nodes = n > 0 ? next_nodes : nullptr;
    if (n > 0) next_nodes += n;
    for (std::int16_t j = 0; j < n; ++j, ++c) {
      DK_PolyNode& node = polygon.nodes[j];
      const std::int32_t v = mesh->vertices.indices[c];
      if (v == kHoleMarker) {
        node.vertex = -1;
        continue;
      }
      node.vertex = v >= 1 && v <= nv ? v - 1 : 0;
      if (normals && si.options.enable_normals) {
        const std::int32_t k = value_at(normal_indices, c, mesh->normals.count);
        if (k >= 0) {
          const LdVector& nn = mesh->normals.values[k];
          node.normal[0] = nn.x * flip, node.normal[1] = nn.y * flip, node.normal[2] = nn.z * flip;
        }
      }
      if (textures) {
        const std::int32_t k = value_at(texture_indices, c, mesh->textures.count);
        if (k >= 0) {
          node.uTxt = lx_si_wrap_uv(mesh->textures.values[k].x);
          node.vTxt = lx_si_wrap_uv(mesh->textures.values[k].y);
        }
      }
    }
  }
  return 0;
}

}  // namespace

float lx_si_wrap_uv(float value) {
  if (std::fabs(value) < 1e-4f) return 0.0f;
  float r = value - std::trunc(value);
  if (r < 0.0f) r += 1.0f;
  if (r >= 0.0f && r < 1e-4f) r = 1.0f;
  return r;
}

int LX_SI_Write_Mesh_Data(const LX_IndexedPolygons_Struct* mesh, DK_Model* model, const std::string& name,
                          Export_Stats* stats, SI_Instance_Entry* entry, const LdMatrix* world) {
  if (mesh->polygons > kSoftAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", "LX_SI_Write_Mesh_Data()", "SoftImage");
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  const int result = write_mesh(mesh, model, name, stats, entry, world);
  if (stats) ++stats->objects;
  return result;
}
