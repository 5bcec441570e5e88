// Eye-space meshes: grouping a main grid's records by mesh and turn, making
// a group's table on first use, freeing them with the frame's data.
#include "toolkit/raytrace/rt_eye_mesh.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "toolkit/scene/mesh_record.h"

// Read at every triangle a build enters: a plain global, no guard.
constinit std::atomic<bool> Lv_RT_Eye_Meshes_On{true};

namespace {

// Bytes of tables a frame may make: one per shared mesh and turn.
constexpr std::size_t kEyeMeshBytes = std::size_t(16) << 20;
// Triangles and vertices of a mesh worth one: the worker that makes a
// table does it alone (a few milliseconds at this size) while the others
// turn their own.
constexpr std::int64_t kEyeMeshMost = std::int64_t(1) << 17;

struct Eye_Mesh_Store {
  std::mutex lock;
  std::unordered_multimap<std::uint64_t, std::unique_ptr<LX_RT_Eye_Mesh>> meshes;
  std::atomic<std::size_t> bytes{0};
};
Eye_Mesh_Store& eye_mesh_store() {
  static Eye_Mesh_Store store;
  return store;
}

// How LX_RT_Transform_Vertex and _Normal turn by a class: 0 a copy, 1 by
// the diagonal, 2 by the whole 3x3 part.
int turn_of(int cls) { return cls == 0 || cls == 1 ? 0 : cls == 2 || cls == 3 ? 1 : 2; }

bool same_3x3(const LdMatrix& a, const LdMatrix& b) {
  for (int i = 0; i < 3; ++i)
    if (std::memcmp(a.m[i], b.m[i], 3 * sizeof(float))) return false;
  return true;
}

bool same_turn(const LX_RT_Eye_Mesh& t, const LX_RayTrace_GeometryNode_Info* geo, const LX_RT_PrimNode_Info* r) {
  return t.geo == geo && turn_of(t.to_class) == turn_of(r->to_eye_class) &&
         turn_of(t.from_class) == turn_of(r->from_eye_class) && same_3x3(t.to_eye, r->to_eye) &&
         same_3x3(t.from_eye, r->from_eye);
}

std::uint64_t turn_key(const LX_RayTrace_GeometryNode_Info* geo, const LX_RT_PrimNode_Info* r) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(geo) * 0x9E3779B97F4A7C15ull +
                    std::uint64_t(3 * turn_of(r->to_eye_class) + turn_of(r->from_eye_class));
  for (const LdMatrix* m : {&r->to_eye, &r->from_eye})
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        std::uint32_t bits;
        std::memcpy(&bits, &m->m[i][j], sizeof bits);
        h = (h ^ bits) * 0x100000001B3ull;
      }
  return h;
}

}  // namespace

// A main grid's records, before its build: each that shares its mesh and
// turn with another record of the frame gets their eye-space mesh.
void LX_RT_Share_Eye_Meshes_Of(LX_Voxel_Grid* g) {
  if (!LX_RT_Takes_Eye_Meshes(g)) return;
  Eye_Mesh_Store& store = eye_mesh_store();
  std::lock_guard<std::mutex> hold(store.lock);
  std::vector<LX_RT_Eye_Mesh*> found(std::size_t(g->record_count), nullptr);
  LX_RT_Eye_Mesh* last = nullptr;
  for (std::int32_t k = 0; k < g->record_count; ++k) {
    const LX_RT_PrimNode_Info* r = g->records[k];
    const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(r->primitive);
    if (r->eye_mesh || (turn_of(r->to_eye_class) == 0 && turn_of(r->from_eye_class) == 0) || !geo || !geo->mesh ||
        geo->invalid || !geo->face_normals || geo->triangles.count <= 0 ||
        geo->triangles.vertices != geo->mesh->vertices.values || geo->mesh->vertices.count < 0 ||
        std::int64_t(geo->triangles.count) + geo->mesh->vertices.count > kEyeMeshMost)
      continue;
    // Copies of one object usually follow one another.
    LX_RT_Eye_Mesh* t = last && same_turn(*last, geo, r) ? last : nullptr;
    std::uint64_t key = 0;
    if (!t) {
      key = turn_key(geo, r);
      for (auto [at, end] = store.meshes.equal_range(key); at != end && !t; ++at)
        if (same_turn(*at->second, geo, r)) t = at->second.get();
    }
    if (!t) {
      auto made = std::make_unique<LX_RT_Eye_Mesh>();
      made->geo = geo;
      made->to_eye = r->to_eye;
      made->from_eye = r->from_eye;
      made->to_class = r->to_eye_class;
      made->from_class = r->from_eye_class;
      t = store.meshes.emplace(key, std::move(made))->second.get();
    }
    t->users++;
    found[std::size_t(k)] = last = t;
  }
  // A record alone with its turn so far turns its own.
  for (std::int32_t k = 0; k < g->record_count; ++k)
    if (found[std::size_t(k)] && found[std::size_t(k)]->users > 1) g->records[k]->eye_mesh = found[std::size_t(k)];
}

// Made by the first caller; false while another makes it (the caller turns
// what it needs itself).
bool LX_RT_Make_Eye_Mesh(LX_RT_Eye_Mesh& t) {
  int idle = 0;
  if (!t.state.compare_exchange_strong(idle, 1)) return false;
  Eye_Mesh_Store& store = eye_mesh_store();
  const std::size_t normals = turn_of(t.from_class) ? 3 * std::size_t(t.geo->triangles.count) : 0;
  const std::size_t vertices = turn_of(t.to_class) ? 3 * std::size_t(t.geo->mesh->vertices.count) : 0;
  const std::size_t bytes = sizeof(float) * (normals + vertices);
  if (store.bytes.fetch_add(bytes) + bytes > kEyeMeshBytes) {
    store.bytes.fetch_sub(bytes);
    t.state.store(3);
    return false;
  }
  t.own.reset(new (std::nothrow) float[normals + vertices]);
  if (!t.own) {
    store.bytes.fetch_sub(bytes);
    t.state.store(3);
    return false;
  }
  // As add_triangle turns a normal and LX_RT_Transform_Vertex a vertex
  // before it adds the translation (the grid's turns are copies).
  float* out = t.own.get();
  const float* face = t.geo->face_normals;
  for (std::size_t k = 0; k < normals; k += 3) {
    const float n[3] = {face[k], face[k + 1], face[k + 2]};
    LX_RT_Transform_Normal(n, out + k, &t.from_eye, t.from_class);
  }
  const LdVector* v = t.geo->triangles.vertices;
  for (std::size_t k = 0; k < vertices; k += 3) {
    const float p[3] = {v[k / 3].x, v[k / 3].y, v[k / 3].z};
    float* o = out + normals + k;
    if (turn_of(t.to_class) == 1)
      for (int a = 0; a < 3; ++a) o[a] = p[a] * t.to_eye.m[a][a];
    else
      lx_rt_detail::times_3x3(p, o, &t.to_eye);
  }
  if (normals) t.normals = out;
  if (vertices) t.vertices = out + normals;
  t.state.store(2, std::memory_order_release);
  return true;
}

void LX_RT_Free_Eye_Meshes() {
  Eye_Mesh_Store& store = eye_mesh_store();
  std::lock_guard<std::mutex> hold(store.lock);
  store.meshes.clear();
  store.bytes.store(0);
}

void LX_RT_Share_Eye_Meshes(bool on) { Lv_RT_Eye_Meshes_On.store(on); }

int LX_RT_Eye_Meshes_Made() {
  Eye_Mesh_Store& store = eye_mesh_store();
  std::lock_guard<std::mutex> hold(store.lock);
  int made = 0;
  for (const auto& [key, t] : store.meshes) made += t->state.load() == 2;
  return made;
}
