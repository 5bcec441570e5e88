// Ray casting. Both traces walk the hierarchy (best first for the nearest
// hit, depth first for shadows), prepare each grid's triangles on first
// contact, and test triangles through the grid's cells or one by one.
#include "toolkit/raytrace/rt_trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/raytrace/rt_mailbox.h"
#include "toolkit/raytrace/rt_projected.h"
#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/raytrace/rt_shade.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_voxel.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// A node still to be visited and the distance at which the ray enters its box. trace() orders
// nearest-hit work by that distance and compares it with the hit found so far.
struct Pending {
  LX_ABVH_Node* node;
  float distance;
};
// A line per worker: the count changes at every push and pop.
struct alignas(64) Queue {
  // Slot 0 starts as a sentinel with a null node at LX_RT_FAR, so a count of 1 means nothing is
  // pending. A stack keeps the sentinel at the bottom; in a heap it sinks below nearer nodes.
  Pending* entries;
  int capacity;
  int count;
};
Queue abvh_stack[LX_RT_MAX_WORKERS];
bool abvh_stack_made = false;
// Held while a primitive's geometry is made. A grid's own mutex covers just that grid, while this
// one lock covers the mesh work of all grids.
std::mutex mesh_lock;

// A thread index outside the worker range falls back to queue 0 rather than indexing past the
// array.
Queue& queue_of(const LX_Ray* ray) { return abvh_stack[ray->thread_index >= 0 && ray->thread_index < LX_RT_MAX_WORKERS ? ray->thread_index : 0]; }

// Adds a node, as a plain append for the shadow trace's stack or sifted up for the nearest-hit
// heap. One ray must keep to one mode, since pop_min relies on the heap order of everything in the
// queue.
void push(Queue& q, LX_ABVH_Node* node, float d, bool heap) {
  if (q.count >= q.capacity) {
    // Doubling takes the first 20 slots to 40, then 80. reset() leaves the capacity alone, so
    // later rays of this worker reuse the larger block.
    const int cap = q.capacity * 2;
    auto* grown = static_cast<Pending*>(RT_realloc("LX_RT_Trace_Ray()", 0, 0, std::int64_t(cap) * sizeof(Pending), q.entries));
    q.entries = grown;
    q.capacity = cap;
  }
  int i = q.count++;
  q.entries[i] = {node, d};
  if (!heap) return;
  while (i > 0) {
    const int parent = (i - 1) / 2;
    // Equal distances stay put. From the sentinel alone, pushing 5 swaps it to the top; pushing 3
    // then lands in slot 2, is nearer than its parent 5 and swaps, giving 3, FAR, 5.
    if (!(q.entries[parent].distance > q.entries[i].distance)) break;
    std::swap(q.entries[parent], q.entries[i]);
    i = parent;
  }
}

// Takes the nearest node by moving the last entry to the root and sifting it down towards its
// nearer child. From 3, FAR, 5 it returns 3 and leaves 5, FAR. The queue must not be empty, and
// trace() stops before it would pop the sentinel.
Pending pop_min(Queue& q) {
  const Pending top = q.entries[0];
  q.entries[0] = q.entries[--q.count];
  int i = 0;
  for (;;) {
    const int l = 2 * i + 1, r = l + 1;
    int m = i;
    if (l < q.count && q.entries[l].distance < q.entries[m].distance) m = l;
    if (r < q.count && q.entries[r].distance < q.entries[m].distance) m = r;
    if (m == i) break;
    std::swap(q.entries[m], q.entries[i]);
    i = m;
  }
  return top;
}

void reset(Queue& q) {
  q.count = 1;
  q.entries[0] = {nullptr, static_cast<float>(LX_RT_FAR)};
}

// Prepares a grid once: triangulated meshes, face normals, mailboxes.
bool prepare(LX_Voxel_Grid* g, const char* caller) {
  // The acquire pairs with the release store at the end, so a thread that sees the flag also sees
  // the meshes, shadow_flag and triangle_count. The check is repeated under the mutex because
  // another worker may have finished while this one waited.
  if (g->prepared.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> hold(*g->mutex);
  if (g->prepared.load(std::memory_order_acquire)) return true;
  std::int32_t count = 0;
  std::int16_t shadow = 0;
  for (std::int32_t k = 0; k < g->record_count; ++k) {
    LX_RT_PrimNode_Info* r = g->records[k];
    if (LX_RT_Casts_Shadow(r)) shadow = 1;
    std::int16_t aborted = 0;
    {
      std::lock_guard<std::mutex> meshes(mesh_lock);
      if (!LX_RT_CreateTriangulatedMeshStructure(r->primitive, r, &aborted)) {
        if (aborted) Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", caller);
        // A primitive without triangles adds none; the grid goes on.
        continue;
      }
      LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(r->primitive);
      // Made only when absent, because the geometry hangs on the primitive and may already have
      // its normals from an earlier record.
      if (!geo->face_normals) LX_RT_Create_Geometric_Normals(geo->mesh, geo);
      Compute_DNAA(geo, geo->mesh);
      if (Lv_RT_Frame_Textures) LX_RT_CheckForProjectedTxtrCoords(r);
      count += geo->triangles.count;
      // One is added so that 0 can mean no mailbox. If the reserved range starts at 40, the field
      // holds 41, and triangle 3 is found at 41 - 1 + 3 = 43.
      if (!r->mailbox) r->mailbox = 1 + LX_RT_Mailbox_Reserve(geo->triangles.count);
    }
  }
  g->shadow_flag = shadow;
  g->triangle_count = count;
  rt_stats().polygons += count;
  // Must stay the last store, since other workers skip the mutex as soon as they see it.
  g->prepared.store(1, std::memory_order_release);
  return true;
}

// Decides between walking cells and testing triangles one by one. It reads triangle_count, so
// prepare() must have run. A grid with exactly triangles_per_voxel triangles is still tested one
// by one.
bool walk_chosen(const LX_Voxel_Grid* g) {
  const LX_RT_Params& p = LX_RT_Parameters();
  return g->triangle_count > p.triangles_per_voxel && p.obj_sub_grids && p.max_obj_sub_grid_depth > 0 &&
         !g->degenerate;
}

// Main grids being built, each with its shared build, and the condition
// their end is announced on.
std::mutex build_lock;
std::condition_variable build_done;
// Guarded by build_lock. The jobs pointed to live on the stacks of the building threads, so an
// entry must be gone before its cells_ready call returns.
std::vector<std::pair<LX_Voxel_Grid*, LX_RT_Grid_Job*>> builds;

// Call with build_lock held; null means that no build of this grid is under way.
LX_RT_Grid_Job* build_of(const LX_Voxel_Grid* g) {
  for (const auto& b : builds)
    if (b.first == g) return b.second;
  return nullptr;
}

// Builds the grid's cells once; false when they cannot be had. The first
// worker to need them builds; the others that arrive meanwhile enter
// triangles of the build with it, then wait for the grid.
bool cells_ready(LX_Voxel_Grid* g) {
  if (g->built_by_trace == 1) return true;
  std::unique_lock<std::mutex> hold(build_lock);
  // 0 is not built yet, 1 built and 2 failed. A failure is remembered, so later rays go straight
  // to one-by-one tests instead of trying the build again.
  if (g->built_by_trace) return g->built_by_trace == 1;
  if (LX_RT_Grid_Job* job = build_of(g)) {
    // Counted before the lock is released, so the builder, which waits for users to reach 0,
    // cannot destroy the job while this thread is about to use it.
    ++job->users;
    hold.unlock();
    // Out of the job however the help ends (a shortage goes on from here).
    struct Helping {
      std::unique_lock<std::mutex>& hold;
      LX_RT_Grid_Job* job;
      ~Helping() {
        // After a normal end the lock is already held from the wait; if the help ended in an
        // exception it is not, and the count may change only under it.
        if (!hold.owns_lock()) hold.lock();
        --job->users;
        build_done.notify_all();
      }
    } helping{hold, job};
    LX_RT_Grid_Job_Help(job);
    hold.lock();
    // The helper is still counted in users here, so the builder must announce its result before
    // waiting for the helpers to leave. The other order would leave both waiting for each other.
    build_done.wait(hold, [g] { return g->built_by_trace != 0; });
    return g->built_by_trace == 1;
  }
  LX_RT_Grid_Job job;
  builds.emplace_back(g, &job);
  // However the build ends (a shortage goes on from here, the grid not
  // had): the grid said built or not, then the job gone once every helper
  // has left it (it lives here).
  int built = 0;
  struct Building {
    std::unique_lock<std::mutex>& hold;
    LX_Voxel_Grid* g;
    LX_RT_Grid_Job& job;
    // A reference, because the result is assigned only after this object is constructed and the
    // destructor has to see the final value. An exception leaves it 0, which marks the grid as
    // failed.
    const int& built;
    ~Building() {
      if (!hold.owns_lock()) hold.lock();
      // Done before the job goes: a worker arriving from now on finds the
      // grid built, never a grid with no build under way.
      std::atomic_thread_fence(std::memory_order_release);
      g->built_by_trace = built ? 1 : 2;
      build_done.notify_all();
      // Waiting releases build_lock, which lets the helpers wake, see the result and count
      // themselves out.
      build_done.wait(hold, [this] { return job.users == 0; });
      builds.erase(std::find(builds.begin(), builds.end(), std::make_pair(g, &job)));
    }
  } building{hold, g, job, built};
  // Released for the length of the build, so that arriving workers can find the job and join it,
  // and other grids can be built at the same time.
  hold.unlock();
  const char* name = g->primitives && g->primitives->instance && g->primitives->instance->name
                         ? g->primitives->instance->name : "";
  const bool tell = curr_scene && !curr_scene->quiet && g->triangle_count > 2000;
  if (tell) Lx_Report_Error(LX_INFO, "INFO_RT_CREATE_VXGRID", "LX_RT_Trace_Ray()", name);
  g->depth = 1;
  built = LX_RT_Prim_Create_Main_Grid(g, &job);
  if (built && tell) Lx_Report_Error(LX_INFO, "INFO_RT_VXGRID_DONE", "LX_RT_Trace_Ray()", name);
  return built != 0;
}

// Tests one grid; true when the hit record changed. The hit distance stays
// in eye units.
bool test_grid(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Grid* g, bool shadow) {
  if (!prepare(g, shadow ? "LX_RT_Trace_Ray2()" : "LX_RT_Trace_Ray()")) return false;
  // The incoming limit in eye units, kept so that a walk without a hit can put it back exactly.
  const double L = hit->distance;
  // A shadow ray does not cause cells to be built for a grid in which nothing casts shadows. If
  // the cells cannot be had, control falls through to the one-by-one tests.
  if (walk_chosen(g) && !(shadow && !g->shadow_flag) && cells_ready(g)) {
    std::atomic_thread_fence(std::memory_order_acquire);
    LX_Ray local = *ray;
    const double s = LX_RT_Transform_Ray(ray, &local, &g->from_eye, g->from_eye_class);
    // The factor s turns eye units into grid units. With s = 2, a limit of 10 becomes 20, and a
    // hit at 12 in the grid is handed back as 6. LX_RT_FAR is left unscaled so it still compares
    // as no distance.
    if (L < LX_RT_FAR) hit->distance = L * s;
    const int found = shadow ? LX_RT_Primitive_Voxel_Walk2(&local, hit, g) : LX_RT_Primitive_Voxel_Walk(&local, hit, g);
    // Copied back before the result is looked at, because trace() judges a shadow ray by its
    // remaining contribution.
    ray->contribution = local.contribution;
    if (!found) {
      hit->distance = L;
      return false;
    }
    // A scale this close to zero is not divided by, and the distance then stays as the walk left
    // it.
    if (!(s > -0.0001 && s < 0.0001) && hit->distance < LX_RT_FAR) hit->distance /= s;
    return true;
  }
  if (shadow && walk_chosen(g) && !g->shadow_flag) return false;
  // The nearest distance so far in eye units. Each record has its own space and scale, so the
  // limit is converted afresh for every test.
  double best = L;
  bool found = false;
  for (std::int32_t k = 0; k < g->record_count; ++k) {
    LX_RT_PrimNode_Info* r = g->records[k];
    if (shadow && !LX_RT_Casts_Shadow(r)) continue;
    LX_Ray local = *ray;
    const double s = LX_RT_Transform_Ray(ray, &local, &r->from_eye, r->from_eye_class);
    hit->distance = best < LX_RT_FAR ? best * s : LX_RT_FAR;
    if (LX_RT_Hit_Test(&local, hit, r, 0, 0)) {
      found = true;
      // A shadow ray keeps its original limit: blockers at any distance up to the light count, not
      // just those nearer than the last one.
      if (!shadow && hit->distance < LX_RT_FAR && !(s > -0.0001 && s < 0.0001)) best = hit->distance / s;
      ray->contribution = local.contribution;
      if (shadow && ray->contribution < 0.002f) break;
    }
  }
  // The last test may have left a distance in some primitive's own units, so the eye-unit value is
  // written back whether or not anything was hit.
  hit->distance = best;
  return found;
}

// Visits nodes from the root, testing a node's grids before queuing its children, so that a hit
// found there already prunes them. Without a queue only the root's grids are tested. Hit and limit
// distances are in eye units throughout.
int trace(LX_Ray* ray, LX_RT_Hit_Record* hit, bool shadow) {
  LX_ABVH_Node* root = abvh_top_node;
  if (!root) return 0;
  LX_RT_Stats& st = rt_stats();
  st.hierarchy_tests++;
  st.bbox_tests++;
  const double d0 = lx_rt_detail::box_entry(ray, root->box, nullptr);
  if (d0 >= LX_RT_FAR || d0 > hit->distance) return 0;
  const bool hier = LX_RT_Parameters().hier_bboxes != 0;
  if (hier && !abvh_stack_made) LX_RT_Init_ABVHstack();
  Queue* q = hier && abvh_stack_made ? &queue_of(ray) : nullptr;
  int found = 0;
  LX_ABVH_Node* node = root;
  for (;;) {
    for (LX_Voxel_Grid* g = node->grids; g; g = g->next) {
      if (test_grid(ray, hit, g, shadow)) found = 1;
      // Too little contribution is left to matter, so the rest of the hierarchy is skipped. The
      // queue is reset first because this worker's next ray starts from it.
      if (shadow && ray->contribution < 0.002f) {
        if (q) reset(*q);
        return 1;
      }
    }
    if (!q) break;
    for (LX_ABVH_Node* c = node->first_child; c; c = c->sibling) {
      st.hierarchy_tests++;
      st.bbox_tests++;
      const double d = lx_rt_detail::box_entry(ray, c->box, nullptr);
      if (d < LX_RT_FAR && d <= hit->distance) push(*q, c, static_cast<float>(d), !shadow);
    }
    if (shadow) {
      // Only the sentinel is left. Otherwise the newest entry is taken, which makes the walk depth
      // first.
      if (q->count <= 1) break;
      node = q->entries[--q->count].node;
      continue;
    }
    const Pending& top = q->entries[0];
    // The top is the nearest pending node, so once it lies beyond the hit the others do too, and
    // the search can end. Reaching the sentinel means the nodes ran out, which is not counted as
    // an early end.
    if (!top.node || top.distance > hit->distance) {
      if (top.node) st.kay_kajiya++;
      break;
    }
    node = pop_min(*q).node;
  }
  if (q) reset(*q);
  return found;
}

// Notes in the worker's mailbox that this ray has already met the triangle it starts on, to keep
// it from hitting its own surface at the origin. The ray's id must be set before, and the trace
// must come after.
void mark_left_triangle(LX_Ray* ray, const LX_RT_Hit_Record* hit) {
  if (!hit->record || hit->triangle < 0) return;
  const int w = ray->thread_index >= 0 && ray->thread_index < LX_RT_MAX_WORKERS ? ray->thread_index : 0;
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(hit->record->primitive);
  if (hit->record->mailbox && geo && hit->triangle < geo->triangles.count)
    LX_RT_Mailbox_Mark(w, ray->id, hit->record->mailbox - 1 + hit->triangle);
}

// Seeds the record with the surface being left, for mark_left_triangle. As record can be non-null
// before any hit, callers must check the trace's result as well. INT_MAX stands for no triangle.
void hit_from_shade(const LX_Ray* parent, LX_RT_Hit_Record* hit) {
  hit->record = parent->shade ? parent->shade->origin_primitive : nullptr;
  hit->triangle = parent->shade && parent->shade->origin_primitive ? parent->shade->origin_triangle : INT_MAX;
  hit->distance = LX_RT_FAR;
}

// When rendering by z-scanline, the ray tracer's structures are set up at the first shadow,
// reflection or refraction ray. This must precede the trace, which needs abvh_top_node.
void first_scanline_call() {
  if (curr_scene && curr_scene->render_level == LX_RENDER_ZSCANLINE && Lv_FirstZScanlineCallToRayTracer) {
    Lv_FirstZScanlineCallToRayTracer = 0;
    LX_RT_Init_Raytrace_Data_Structures(nullptr);
  }
}

void origin_from_shade(LX_Ray* ray, const LX_Ray* parent) {
  for (int a = 0; a < 3; ++a) ray->origin[a] = parent->shade && parent->shade->point ? parent->shade->point[a] : 0.0f;
}

// Whether a secondary ray of this weight may be made; counts a refusal.
bool may_spawn(const LX_Ray* parent, float weight) {
  // With a minimum of 0.01, a parent contributing 0.1 and a weight of 0.05 give 0.005, so the ray
  // is refused.
  if (LX_RT_Parameters().min_ray_contrib > parent->contribution * weight) {
    rt_stats().truncated_intensity++;
    return false;
  }
  // A parent exactly at the limit may still spawn; only a deeper one is refused.
  if (LX_RT_Max_Spawned_Rays() < parent->depth) {
    rt_stats().truncated_depth++;
    return false;
  }
  return true;
}

void inherit_footprint(LX_Ray* ray, const LX_Ray* parent, double spread_divisor) {
  if (parent->footprint_mode == 1) {
    ray->footprint_mode = 1;
    ray->spread = static_cast<float>(parent->spread / spread_divisor);
    // Lengths are weighted by the index of refraction: 10 so far plus a segment of 4 in a medium
    // of index 1.5 gives 16.
    ray->accumulated_length = parent->accumulated_length + parent->segment_length * parent->medium->index;
  } else {
    ray->footprint_mode = 0;
  }
  ray->auxiliary_ray1 = ray->auxiliary_ray2 = nullptr;
}

}  // namespace

int LX_RT_Max_Spawned_Rays() { return std::min<int>(LX_RT_Parameters().max_spawned_rays, LX_RT_MAX_RAY_DEPTH); }

int LX_RT_Init_ABVHstack() {
  if (!LX_RT_Parameters().hier_bboxes || abvh_stack_made) return 1;
  for (Queue& q : abvh_stack) {
    q.entries = static_cast<Pending*>(RT_malloc("LX_RT_Init_ABVHstack()", 1, 0, 20 * sizeof(Pending)));
    if (!q.entries) return 0;
    q.capacity = 20;
    reset(q);
  }
  // Set only once each worker has its queue. After a failed allocation it stays false, and trace()
  // goes on without a queue.
  abvh_stack_made = true;
  return 1;
}

void LX_RT_Free_ABVHstack() {
  // The queues made, all of them or those made before memory ran short.
  for (Queue& q : abvh_stack) {
    if (q.entries) RT_free(q.entries, 0);
    q = {};
  }
  abvh_stack_made = false;
}

int LX_RT_ABVHstack_Capacity(int worker) { return abvh_stack_made ? abvh_stack[worker].capacity : 0; }

int LX_RT_Trace_Ray(LX_Ray* ray, LX_RT_Hit_Record* hit) {
  LX_RT_Stats& st = rt_stats();
  // The ray's kind must be set before the call; one that is neither reflection nor refraction
  // counts as primary.
  if (ray->kind == LX_RAY_REFLECTION) st.reflection_rays++;
  else if (ray->kind == LX_RAY_REFRACTION) st.refraction_rays++;
  else st.primary_rays++;
  return trace(ray, hit, false);
}

int LX_RT_Trace_Ray2(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Light_Struct* light) {
  if (!light) return 1;
  rt_stats().shadow_rays++;
  trace(ray, hit, true);
  // Decided by the contribution left, not by whether something was hit, so a blocker that leaves
  // 0.002 or more does not give 1.
  return ray->contribution < 0.002f ? 1 : 0;
}

// The jitter and the lens point of a primary ray are chosen by where the
// sample lies (on a grid of 1/64 of the span, finer than any lattice), not
// by a cursor shared by the workers: a frame then comes out the same on any
// number of workers and in every run, and a sample on a shared pixel edge
// traced by two workers at once gets one value.
namespace {
std::uint32_t sample_hash(float x, float y, float span_x, float span_y) {
  auto cell = [](float v, float span) {
    // A sample at 1.5 with a span of 0.5 falls in cell 192, and so does one a rounding error away.
    // Infinite, NaN or huge quotients become cell 0, which keeps the integer conversion in range.
    const float q = span > 0 ? v / span * 64.0f : 0.0f;
    return std::isfinite(q) && std::fabs(q) < 1e9f ? static_cast<std::uint32_t>(LX_RT_Round(q)) : 0u;
  };
  std::uint32_t h = cell(x, span_x) * 0x9E3779B1u ^ (cell(y, span_y) + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}
// A second number of the same sample for its lens point, independent of
// the jitter's (h % 300).
std::uint32_t lens_index(std::uint32_t h, std::uint32_t count) {
  // The count must not be 0, and the result lies in 0 to count - 1.
  h = (h ^ 0x5BD1E995u) * 0x27D4EB2Du;
  h ^= h >> 15;
  return h % count;
}
}  // namespace

void LX_RT_Trace_Primary_Ray(float x, float y, float span_x, float span_y, float* out, int thread) {
  const std::uint32_t h = sample_hash(x, y, span_x, span_y);
  // The same offset is used on both axes, so the sample moves along a diagonal, by at most half a
  // span per unit of j.
  const float j = Lv_Lens_Sample[h % 300] * (Lv_RT_Debug_Values[1] + 1);
  x += j * span_x / 2;
  y += j * span_y / 2;
  LX_Ray ray{};
  LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
  ray.thread_index = static_cast<std::int16_t>(thread);
  Camera_Type* camera = LX_Active_Camera();
  const float d = camera ? camera->window_distance : 10.0f;
  const bool perspective = !camera || camera->projection == 304;
  if (perspective) {
    ray.origin[0] = ray.origin[1] = ray.origin[2] = 0;
    if (Lv_RT_Debug_Values[3] != 0) {
      const std::uint32_t q = lens_index(h, 300);
      const float r = 0.02f * Lv_Lens_Sample[q];
      // The x offsets come from the second 300 entries of the table and the y offsets from the
      // first 300.
      ray.origin[0] = (Lv_Halton_Sequence2[q + 300] + r) * Lv_RT_Debug_Values[3] * d;
      ray.origin[1] = (Lv_Halton_Sequence2[q] + r) * Lv_RT_Debug_Values[3] * d;
    }
    // Aims at the sample's point on the window from the possibly moved origin, so every origin
    // offset still passes through the same window point.
    float dir[3] = {x - ray.origin[0], y - ray.origin[1], d};
    const double len = std::sqrt(double(dir[0]) * dir[0] + double(dir[1]) * dir[1] + double(dir[2]) * dir[2]);
    for (int a = 0; a < 3; ++a) ray.direction[a] = len > 0 ? static_cast<float>(dir[a] / len) : 0.0f;
    ray.segment_length = static_cast<float>(len * Air_Medium.index);
    ray.accumulated_length = 0;
  } else {
    ray.origin[0] = x, ray.origin[1] = y, ray.origin[2] = 0;
    ray.direction[0] = ray.direction[1] = 0, ray.direction[2] = 1;
    ray.segment_length = ray.accumulated_length = static_cast<float>(LX_RT_FAR);
  }
  ray.footprint_mode = 0;
  const LX_RT_Params& params = LX_RT_Parameters();
  // Moves the origin across a lens and turns the direction so that the point at distance d along
  // the old ray stays fixed. With d = 10, direction (0, 0, 1) and an offset of 1 in x, the new
  // direction is along (-1, 0, 10), which meets the old ray at z = 10.
  if (params.rt_private_short && lens_sample_locations && params.rt_private_long > 0) {
    const std::uint32_t m = lens_index(h, static_cast<std::uint32_t>(params.rt_private_long));
    const float u = lens_sample_locations[2 * m], v = lens_sample_locations[2 * m + 1];
    // The lens scale shrinks as rt_private_float grows: d = 10 and 2.5 give 2. Values near zero
    // use d itself, avoiding a division by almost nothing.
    const float g = std::fabs(params.rt_private_float) > 0.01f ? d / (2 * params.rt_private_float) : d;
    ray.origin[0] += u * g / 2;
    ray.origin[1] += v * g / 2;
    float nd[3] = {d * ray.direction[0] - u * g / 2, d * ray.direction[1] - v * g / 2, d * ray.direction[2]};
    const double len = std::sqrt(double(nd[0]) * nd[0] + double(nd[1]) * nd[1] + double(nd[2]) * nd[2]);
    for (int a = 0; a < 3; ++a) ray.direction[a] = len > 0 ? static_cast<float>(nd[a] / len) : 0.0f;
  }
  LX_RT_Hit_Record hit{};
  hit.distance = LX_RT_FAR;
  hit.triangle = INT_MAX;
  if (LX_RT_Trace_Ray(&ray, &hit) && hit.record) {
    LX_RT_Shade_Pixel(&ray, &hit, out);
  } else {
    out[0] = out[1] = out[2] = out[3] = 0;
  }
}

// Returns 1 when the light is not blocked, and also when no shadow ray is worth tracing or
// possible. A blocked light returns the contribution left, which is under 0.002.
float LX_RT_Trace_Shadow_Ray(LX_Light_Struct* light, LX_Ray* parent, int) {
  if (parent->contribution < LX_RT_Parameters().min_ray_contrib) return 1;
  if (!light || !parent->shade || !parent->shade->point) return 1;
  LX_RT_Hit_Record hit{};
  hit_from_shade(parent, &hit);
  first_scanline_call();
  LX_Ray ray{};
  LX_RT_Init_Ray_Info(&ray, parent, &Air_Medium);
  ray.kind = LX_RAY_SHADOW;
  origin_from_shade(&ray, parent);
  if (light->type == Lt_POINT || light->type == Lt_SPOT) {
    float v[3];
    for (int a = 0; a < 3; ++a) v[a] = (&light->eye_location.x)[a] - ray.origin[a];
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (len > 0) {
      for (int a = 0; a < 3; ++a) ray.direction[a] = static_cast<float>(v[a] / len);
      // The limit is the light itself, so surfaces behind it cast no shadow here.
      hit.distance = len;
    } else {
      // The light sits on the shaded point, so there is no direction to normalize; a fixed one
      // with a length of 1 stands in.
      ray.direction[0] = ray.direction[1] = 0, ray.direction[2] = -1;
      hit.distance = 1;
    }
  } else if (light->type == Lt_DIRECTION) {
    float v[3] = {light->eye_direction.x, light->eye_direction.y, light->eye_direction.z};
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (!(len > 0)) return 1;
    for (int a = 0; a < 3; ++a) ray.direction[a] = static_cast<float>(v[a] / len);
    hit.distance = LX_RT_FAR;
  } else {
    return 1;
  }
  mark_left_triangle(&ray, &hit);
  // Any blocker counts, also when the point left belongs to no primitive.
  if (LX_RT_Trace_Ray2(&ray, &hit, light)) return ray.contribution;
  return 1;
}

void LX_RT_Trace_Reflection_Ray(LX_Ray* parent, float weight, const float* n, float* out) {
  if (!may_spawn(parent, weight)) {
    // An alpha of -1 tells the caller that no ray was made; a traced ray ends with 1, hit or not.
    out[0] = out[1] = out[2] = 0, out[3] = -1;
    return;
  }
  LX_RT_Hit_Record hit{};
  hit_from_shade(parent, &hit);
  first_scanline_call();
  LX_Ray ray{};
  const float* d = parent->direction;
  const float nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  LX_RT_Init_Ray_Info(&ray, parent, parent->medium);
  // Mirrors the direction about the normal, which must have unit length: (0.6, -0.8, 0) on normal
  // (0, 1, 0) gives nd = -0.8 and (0.6, 0.8, 0).
  for (int a = 0; a < 3; ++a) ray.direction[a] = d[a] - 2 * nd * n[a];
  origin_from_shade(&ray, parent);
  ray.contribution = parent->contribution * weight;
  inherit_footprint(&ray, parent, 1.0);
  hit.distance = LX_RT_FAR;
  mark_left_triangle(&ray, &hit);
  ray.kind = LX_RAY_REFLECTION;
  if (LX_RT_Trace_Ray(&ray, &hit) && hit.record) LX_RT_Shade_Pixel(&ray, &hit, out);
  else out[0] = out[1] = out[2] = 0;
  out[3] = 1;
}

void LX_RT_Trace_Refraction_Ray(LX_Ray* parent, float weight, const float* n, float* out_reflected,
                                float* out_transmitted, std::int16_t flag, float* out) {
  if (!may_spawn(parent, weight)) {
    *out_reflected = weight;
    *out_transmitted = 0;
    // The weight has gone wholly to the reflected share, so refusing the ray loses none of it.
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  LX_RT_Hit_Record hit{};
  hit_from_shade(parent, &hit);
  first_scanline_call();
  LX_Medium next{};
  Determine_Next_Medium(&next, parent);
  LX_Ray ray{};
  LX_RT_Init_Ray_Info(&ray, parent, nullptr);
  // The medium lives with the shading buffer of this depth.
  ray.medium = const_cast<LX_Medium*>(LX_RT_Keep_Medium(ray.thread_index, ray.depth, next));
  origin_from_shade(&ray, parent);
  ray.contribution = parent->contribution * weight;
  // New index over old, so going from 1.0 into 1.5 gives 1.5.
  const double ratio = double(ray.medium->index) / parent->medium->index;
  float R = 0, T = 1;
  float dir[3] = {parent->direction[0], parent->direction[1], parent->direction[2]};
  RefractVector(parent->direction, n, ratio, dir, &R, &T, flag);
  std::memcpy(ray.direction, dir, sizeof dir);
  ray.contribution *= T;
  const double cosine = double(dir[0]) * parent->direction[0] + double(dir[1]) * parent->direction[1] +
                        double(dir[2]) * parent->direction[2];
  // The spread is divided by the cosine between the old and new directions, so bending widens the
  // footprint; a cosine of 0 is replaced by 1.
  inherit_footprint(&ray, parent, cosine != 0 ? cosine : 1.0);
  *out_reflected = weight * R;
  *out_transmitted = weight * T;
  const bool same = ratio == 1;
  // A second check, because T has lowered the contribution since may_spawn passed it. The weight
  // then goes back to reflection, as in a refusal.
  if (ray.contribution < LX_RT_Parameters().min_ray_contrib) {
    rt_stats().truncated_intensity++;
    *out_reflected = weight;
    *out_transmitted = 0;
    out[0] = out[1] = out[2] = 0;
    out[3] = same ? 0.0f : 1.0f;
    return;
  }
  hit.distance = LX_RT_FAR;
  mark_left_triangle(&ray, &hit);
  ray.kind = LX_RAY_REFRACTION;
  if (LX_RT_Trace_Ray(&ray, &hit) && hit.record) {
    LX_RT_Shade_Pixel(&ray, &hit, out);
    // Entering a different medium forces full alpha. With equal indices the ray goes on as if
    // nothing were there, so the alpha from shading is kept, and a miss gives 0.
    if (!same) out[3] = 1;
  } else {
    out[0] = out[1] = out[2] = 0;
    out[3] = same ? 0.0f : 1.0f;
  }
}
