// One collected mesh as a Softimage mesh model: vertices, polygons whose
// nodes carry a vertex, a normal and texture coordinates, and a material
// index per polygon.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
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

Surface_Type* polygon_surface(std::int32_t i, LX_IP_Settled_Surfaces* settled) {
  if (!si.options.enable_polygon_materials) {
    Surface_Type* fallback = lookup_surface("default");
    return fallback ? fallback : LX_Default_Surface();
  }
  Surface_Type* s = settled->At(i);
  if (!s) s = curr_scene && curr_scene->curr_surface ? curr_scene->curr_surface : LX_Default_Surface();
  return s;
}

// The collected mesh as the kit's vertices and polygons, made one at a
// time as the model file is written: the mesh's record of nodes is never
// built (at a million quadrilaterals it would be 144 MB to fill before a
// byte is written). The source owns the collected mesh, or reads a lent
// one (the object's own, which outlives the export) without freeing it.
class Collected_Mesh final : public DK_MeshSource {
 public:
  Collected_Mesh(LX_IndexedPolygons_Struct* mesh, bool lent, std::vector<std::int16_t> material_of_polygon,
                 const LdMatrix* move)
      : mesh_(mesh), lent_(lent), material_(std::move(material_of_polygon)), moved_(move != nullptr) {
    if (moved_) move_ = *move;
    LX_GetIndexedPolyIndicePtrs(mesh, &normal_indices_, nullptr, &texture_indices_, nullptr, nullptr, nullptr);
    normals_ = si.options.enable_normals && mesh->normals.count > 0 && mesh->normals.values && normal_indices_;
    textures_ = si.options.enable_texture_coords && mesh->textures.count > 0 && mesh->textures.values &&
                texture_indices_;
    flip_ = si.options.flip_all_normals ? -1.0f : 1.0f;
  }
  ~Collected_Mesh() override {
    if (!lent_) LX_Free_IndexedPolygons_Record(mesh_);
  }
  Collected_Mesh(const Collected_Mesh&) = delete;
  Collected_Mesh& operator=(const Collected_Mesh&) = delete;

  DK_Vertex vertex(int i) override {
    const LdVector& p = mesh_->vertices.values[i];
    DK_Vertex v{};
    if (moved_) {
      LdHVector in{p.x, p.y, p.z, 1.0f}, moved{};
      xform_tuple(&in, &moved, &move_);
      v.position[0] = moved.x, v.position[1] = moved.y, v.position[2] = moved.z;
    } else {
      v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    }
    return v;
  }

  DK_Polygon polygon(int i) override {
    if (i != next_) seek(i);
    const std::int16_t n = mesh_->vertices_per_polygon[i];
    DK_Polygon polygon{};
    polygon.material = material_[static_cast<std::size_t>(i)];
    if (n > 0) {
      if (nodes_.size() < static_cast<std::size_t>(n)) nodes_.resize(static_cast<std::size_t>(n));
      for (std::int16_t j = 0; j < n; ++j) nodes_[static_cast<std::size_t>(j)] = node(corner_ + j);
      clockwise(n);
      polygon.nbNodes = n;
      polygon.nodes = nodes_.data();
      corner_ += n;
    }
    next_ = i + 1;
    return polygon;
  }

 private:
  // The corner of polygon i, counted from the start (asked out of order).
  void seek(int i) {
    corner_ = 0;
    for (int k = 0; k < i; ++k) corner_ += mesh_->vertices_per_polygon[k] > 0 ? mesh_->vertices_per_polygon[k] : 0;
  }

  // Softimage keeps a polygon's front clockwise (its readers, ours too,
  // turn every contour over): each contour of the first n nodes is
  // reversed in place, the contours staying in their order.
  void clockwise(std::int16_t n) {
    for (std::int16_t start = 0, end = 0; end <= n; ++end) {
      if (end < n && nodes_[static_cast<std::size_t>(end)].vertex >= 0) continue;
      std::reverse(nodes_.begin() + start, nodes_.begin() + end);
      start = static_cast<std::int16_t>(end + 1);
    }
  }

  DK_PolyNode node(std::int64_t c) const {
    DK_PolyNode node{};
    const std::int32_t v = mesh_->vertices.indices[c];
    if (v == kHoleMarker) {
      node.vertex = -1;
      return node;
    }
    const std::int32_t nv = mesh_->vertices.count;
    node.vertex = v >= 1 && v <= nv ? v - 1 : 0;
    if (normals_) {
      const std::int32_t k = value_at(normal_indices_, c, mesh_->normals.count);
      if (k >= 0) {
        const LdVector& nn = mesh_->normals.values[k];
        node.normal[0] = nn.x * flip_, node.normal[1] = nn.y * flip_, node.normal[2] = nn.z * flip_;
      }
    }
    if (textures_) {
      const std::int32_t k = value_at(texture_indices_, c, mesh_->textures.count);
      if (k >= 0) {
        node.uTxt = lx_si_wrap_uv(mesh_->textures.values[k].x);
        node.vTxt = lx_si_wrap_uv(mesh_->textures.values[k].y);
      }
    }
    return node;
  }

  LX_IndexedPolygons_Struct* mesh_;
  bool lent_;
  std::vector<std::int16_t> material_;
  bool moved_;
  LdMatrix move_{};
  std::int32_t* normal_indices_ = nullptr;
  std::int32_t* texture_indices_ = nullptr;
  bool normals_ = false, textures_ = false;
  float flip_ = 1.0f;
  std::vector<DK_PolyNode> nodes_;
  int next_ = 0;
  std::int64_t corner_ = 0;
};

int write_mesh(LX_IndexedPolygons_Struct** taken, bool lent, DK_Model* model, const std::string& name,
               Export_Stats* stats, SI_Instance_Entry* entry, const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* mesh = *taken;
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
  std::vector<std::int16_t> material_of_polygon(static_cast<std::size_t>(mesh->polygons), 0);
  {
    std::unordered_map<Surface_Type*, std::int16_t> position;
    LX_IP_Settled_Surfaces settled(mesh);
    Surface_Type* previous = nullptr;
    std::int16_t current = 0;
    for (std::int32_t i = 0; i < mesh->polygons; ++i) {
      Surface_Type* s = polygon_surface(i, &settled);
      if (i == 0 || s != previous) {
        const auto [it, added] = position.try_emplace(s, static_cast<std::int16_t>(surfaces.size()));
        if (added) surfaces.push_back(s);
        current = it->second;
        previous = s;
      }
      material_of_polygon[static_cast<std::size_t>(i)] = current;
    }
  }
  std::int32_t written = 0;
  std::vector<std::int16_t> material_of;
  if (LX_SI_Write_Surfaces(surfaces, model, &written, &material_of) != 0) return 1;
  if (stats) stats->surfaces += written;
  // Surface positions become the materials written; a surface that made
  // none gives material 0.
  for (std::int16_t& m : material_of_polygon) {
    const std::int16_t material = m < static_cast<std::int16_t>(material_of.size()) ? material_of[m] : -1;
    m = material >= 0 ? material : 0;
  }

  // The matrix the points (in the instance's own frame) go through into
  // the model's: its axes taken out, and what its frame could not hold.
  LdMatrix move;
  bool moved = false;
  if (world) {
    LdMatrix fold;
    const bool folded = lx_si_give_model_world(model, *world, &fold);
    LdMatrix a;
    if (entry && lx_si_axes_matrix(entry->instance, &a) && InvertMatrix(&a, &move) == 0) moved = true;
    if (folded) {
      if (moved)
        matrix_mult(&move, &fold);
      else
        move = fold;
      moved = true;
    }
    if (si.animation && entry) LX_SOFT_Output_Instance_Animation_Data(entry->instance, model);
  }

  const std::int32_t nv = mesh->vertices.count;
  for (std::int32_t i = 0; i < nv; i += 1000)
    if (lx_si_interrupted(i, nv)) return 1;
  const std::int32_t np = mesh->polygons;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kSubEntry, name.c_str(), np);
  for (std::int32_t i = 0; i < np; i += 4000)
    if (lx_si_interrupted(i, np)) return 1;
  dk->nbVertices = nv > 0 ? nv : 0;
  dk->nbPolygons = np > 0 ? np : 0;
  dk->source = new Collected_Mesh(*taken, lent, std::move(material_of_polygon), moved ? &move : nullptr);
  *taken = nullptr;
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

int LX_SI_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, DK_Model* model, const std::string& name,
                          Export_Stats* stats, SI_Instance_Entry* entry, const LdMatrix* world, bool lent) {
  if ((*mesh)->polygons > kSoftAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", "LX_SI_Write_Mesh_Data()", "SoftImage");
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  const int result = write_mesh(mesh, lent, model, name, stats, entry, world);
  if (stats) ++stats->objects;
  return result;
}
