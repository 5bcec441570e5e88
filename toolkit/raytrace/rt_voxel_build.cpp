// Voxel grids, building the cells: sizes for about one triangle per cell,
// triangles entered into the cells they touch (the triangle-in-cell test),
// entries grouped by cell into one block; a main grid's build shared by the
// workers that need it, and the compact form of small sub-grids.
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_pool.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_voxel_build.h"
#include "toolkit/raytrace/rt_eye_mesh.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"

namespace {

int create_grid(LX_Voxel_Cells* g, const LX_Voxel_List* list, LX_RT_Grid_Job* job);

constexpr float kTiny = 6.6666666e-21f;
// Cells a grid may have; beyond it the grid is not built (its triangles
// are tested directly).
constexpr std::int64_t kMaxCells = std::int64_t(1) << 26;

struct Item {
  std::int32_t cell;
  LX_Voxel_Entry entry;
  std::int32_t number;  // in the list the grid is built over
};

// Working lists of a grid build, kept by each worker (its slot) from one
// build to the next: sub-grids are built by the thousand while rays run,
// and fresh lists for each made the allocator the largest cost of a frame.
// Lists grown past kKeep entries are given back after the build. Not kept
// by the thread: for a thread's object with a destructor the C library
// registers one at the thread's first use, and ends the program when
// memory for that ran short.
constexpr std::size_t kKeep = std::size_t(1) << 16;
// A triangle's corners in grid space, worked out once for both the box and
// the cells of a sub-grid; ok is false for no usable triangle.
// (Left unset when made: the build writes every one it reads.)
struct Corners {
  float q[3][3];
  bool ok;
  // The entry and its number in the list the grid is built over.
  LX_Voxel_Entry entry;
  std::int32_t number;
  Corners() {}
};
struct alignas(64) Build_Scratch {
  std::vector<Item> items;
  std::vector<Corners> corners;
  // A chunk's cells and triangles in entered order (enter_chunk), a small
  // sub-grid's counts per cell (small_cells).
  std::vector<std::int32_t> chunk_cells;
  std::vector<std::uint16_t> chunk_triangles;
  std::vector<std::uint16_t> counts;
  void trim() {
    if (items.capacity() > kKeep) std::vector<Item>().swap(items);
    if (corners.capacity() > kKeep) std::vector<Corners>().swap(corners);
  }
};
Build_Scratch worker_scratch[LX_RT_MAX_WORKERS];
Build_Scratch& build_scratch() { return worker_scratch[LX_RT_Worker_Slot()]; }

// A sub-grid's blocks come from its main grid's pool when it has one.
void* grid_alloc(const LX_Voxel_Cells* g, std::int16_t clear, std::int64_t bytes) {
  if (g->pooled) return LX_RT_Pool_Alloc(g->main->pool, static_cast<std::size_t>(bytes));
  // Blocks not cleared are wholly written by the build.
  if (!clear) return RT_malloc_unset("LX_RT_Prim_Create_Voxel_Grid()", bytes);
  return RT_malloc("LX_RT_Prim_Create_Voxel_Grid()", clear, 1, bytes);
}
void grid_free(const LX_Voxel_Cells* g, void* block) {
  if (block && !g->pooled) RT_free(block, 0);
}

// Scratch of a grid build (the chunks' cell lists, the per-cell counts).
// From kBig bytes on it is whole 2 MB huge pages (LX_Alloc_Huge_Block):
// each fresh page costs a fault, and at 4 KB a page the faults of a
// 1M-triangle build were a large share of its time (and serialise workers
// entering chunks side by side). Zero-filled when asked; no room (data()
// null) when memory ran out.
class Big_Scratch {
 public:
  static constexpr std::size_t kBig = std::size_t(2) << 20;
  Big_Scratch(std::size_t bytes, bool zero) {
    if (bytes == 0) return;
    if (bytes < kBig) {
      data_ = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    } else if (zero) {
      // A mapping of its own reads zero: not cleared by this thread ahead
      // of the workers that write it.
      mapped_ = (bytes + kBig - 1) / kBig * kBig + kBig;
      void* raw = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (raw == MAP_FAILED) {
        mapped_ = 0;
        return;
      }
      map_ = raw;
      const auto at = reinterpret_cast<std::uintptr_t>(raw);
      data_ = reinterpret_cast<void*>((at + kBig - 1) / kBig * kBig);
      madvise(data_, mapped_ - kBig, MADV_HUGEPAGE);
    } else {
      data_ = LX_Alloc_Huge_Block(bytes);
    }
  }
  ~Big_Scratch() {
    if (map_) munmap(map_, mapped_);
    else std::free(data_);
  }
  Big_Scratch(const Big_Scratch&) = delete;
  Big_Scratch& operator=(const Big_Scratch&) = delete;
  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  void* map_ = nullptr;  // the mapping of a zero-filled one, and its size
  std::size_t mapped_ = 0;
};

// Fresh pages of a shared build faulted in ahead of its writes, one 2 MB
// page a task: a fresh huge page is cleared by the worker that first
// touches it while every other worker writing into it waits (here a few
// milliseconds a page), so the faults are spread over the workers in the
// stage before. Content is kept (a page may already be written).
struct Fresh_Pages {
  char* at = nullptr;
  std::size_t bytes = 0;
  Fresh_Pages() = default;
  Fresh_Pages(void* block, std::size_t size) : at(static_cast<char*>(block)), bytes(block ? size : 0) {}
  // Only a block of huge pages (one starting on a 2 MB boundary) is worth
  // tasks: a task a page it has a part of.
  int count() const {
    return reinterpret_cast<std::uintptr_t>(at) % Big_Scratch::kBig == 0
               ? static_cast<int>((bytes + Big_Scratch::kBig - 1) / Big_Scratch::kBig)
               : 0;
  }
  void fault(int k) const {
    const std::size_t from = std::size_t(k) * Big_Scratch::kBig;
    LX_Populate_Pages(at + from, std::min(Big_Scratch::kBig, bytes - from));
  }
};

// A fresh block faulted in ahead of its writes by the workers, a 2 MB page
// at a time as they claim them.
struct Pages_Ahead {
  char* at = nullptr;
  std::size_t bytes = 0;
  std::atomic<std::size_t> faulted{0};  // from the start, faulted in (or being)
  void to(std::size_t want) {
    want = std::min(want, bytes);
    for (std::size_t f = faulted.load(std::memory_order_relaxed); f < want;) {
      if (!faulted.compare_exchange_weak(f, f + Big_Scratch::kBig, std::memory_order_relaxed)) continue;
      LX_Populate_Pages(at + f, std::min(Big_Scratch::kBig, bytes - f));
      f += Big_Scratch::kBig;
    }
  }
};

// Vertices carried into grid space by this thread in its current build:
// the triangles of a mesh share their corners (about six each), and a
// build meets the triangles of one record after another. Direct-mapped
// by the vertex's address; a slot holds for one record in one build.
struct Vertex_Cache {
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    const float* p;
    const LX_RT_PrimNode_Info* r;
    std::uint64_t build;
    float q[3];
  };
  std::uint64_t build = 0;
  Slot slot[kSlots] = {};
};
Vertex_Cache& vertex_cache() {
  thread_local Vertex_Cache cache;
  return cache;
}
// A build (or a chunk of one) starts: what the thread kept is not its.
void new_build() { ++vertex_cache().build; }

// Inline in the builds' loops over entries: a call there made the loop
// keep its box and state on the stack.
[[gnu::always_inline]] inline bool grid_corners(const LX_Voxel_Cells* g, const LX_Voxel_Entry& e, float q[3][3]) {
  const LX_RT_PrimNode_Info* r = g->main->records[e.record];
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(r->primitive);
  const float* p[3];
  if (!LX_RT_Triangle_Corners(geo, e.triangle, p)) return false;
  if (!LX_RT_Grid_In_Eye_Space(g)) {
    for (int k = 0; k < 3; ++k) std::memcpy(q[k], p[k], sizeof q[k]);
    return true;
  }
  if (const LX_RT_Eye_Mesh* shared = LX_RT_Eye_Mesh_Of(g, r, geo); shared && shared->vertices) {
    LX_RT_Eye_Corners(shared->vertices, geo->triangles.corners + 3 * std::size_t(e.triangle), r, q);
    return true;
  }
  Vertex_Cache& cache = vertex_cache();
  for (int k = 0; k < 3; ++k) {
    Vertex_Cache::Slot& s = cache.slot[(reinterpret_cast<std::uintptr_t>(p[k]) >> 2) & (Vertex_Cache::kSlots - 1)];
    if (s.p != p[k] || s.r != r || s.build != cache.build) {
      float eye[3];
      LX_RT_Transform_Vertex(p[k], eye, &r->to_eye, r->to_eye_class);
      LX_RT_Transform_Vertex(eye, s.q, &g->main->from_eye, g->main->from_eye_class);
      s.p = p[k], s.r = r, s.build = cache.build;
    }
    std::memcpy(q[k], s.q, sizeof q[k]);
  }
  return true;
}

// Every triangle of a main grid's records, in order.
template <class F>
void for_each_triangle(const LX_Voxel_Cells* g, F&& f) {
  for (std::int32_t r = 0; r < g->main->record_count; ++r) {
    const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(g->main->records[r]->primitive);
    if (!geo || !geo->mesh) continue;
    for (std::int32_t t = 0; t < geo->triangles.count; ++t) f(LX_Voxel_Entry{t, r});
  }
}

// clip3d_test of an edge against the six planes of a grown cell, whose
// normals are the unit axes: each plane's dot products are then one
// coordinate, negated for the low plane, so the same t values come out of
// one subtraction and one division a plane. What is kept is the largest t
// entering and the smallest leaving, whatever the order of the planes;
// tmin only grows and tmax only shrinks, so once they cross the edge
// misses. d is the edge's direction, p1 - p0 per axis in double.
inline bool edge_meets_box(const float* p0, const double* d, const float* low, const float* high) {
  double tmin = 0, tmax = 1;
  for (int a = 0; a < 3; ++a) {
    if (d[a] == 0) continue;
    const double t_low = (double(low[a]) + p0[a]) / -d[a];
    const double t_high = (double(high[a]) - p0[a]) / d[a];
    if (d[a] > 0) {
      tmin = std::max(tmin, t_low);
      tmax = std::min(tmax, t_high);
    } else {
      tmax = std::min(tmax, t_low);
      tmin = std::max(tmin, t_high);
    }
    if (tmin > tmax) return false;
  }
  return tmin <= tmax;
}

// The triangle-in-cell test of one triangle (corners in cell units) for
// any cell: an edge meets the cell grown by 0.1 on each side, or the line
// through the cell's centre along the axis the triangle faces most meets
// the triangle. What does not depend on the cell is worked out once: a
// triangle is tested against every cell its plane passes near.
struct Cell_Test {
  const float* p[3];
  double d[3][3];  // edge k runs from p[k] to p[(k + 1) % 3]
  int u, v;        // the axes of the plane the triangle is seen in
  double e1u, e1v, e2u, e2v;
  bool flat;  // no area in that plane
  double den;

  Cell_Test(const float* p0, const float* p1, const float* p2, int axis) : p{p0, p1, p2} {
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) d[k][a] = double(p[(k + 1) % 3][a]) - p[k][a];
    static constexpr int kU[3] = {1, 0, 0}, kV[3] = {2, 2, 1};
    u = kU[axis], v = kV[axis];
    e1u = double(p1[u]) - p0[u], e1v = double(p1[v]) - p0[v];
    e2u = double(p2[u]) - p0[u], e2v = double(p2[v]) - p0[v];
    flat = e2u * e1v == e2v * e1u;
    den = e2v * e1u - e2u * e1v;
  }

  bool holds(float x, float y, float z) const {
    // The offsets of the planes with normals -x, -y, -z and +x, +y, +z.
    const float low[3] = {-x + 0.1f, -y + 0.1f, -z + 0.1f};
    const float high[3] = {x + 1.1f, y + 1.1f, z + 1.1f};
    if (edge_meets_box(p[0], d[0], low, high) || edge_meets_box(p[1], d[1], low, high) ||
        edge_meets_box(p[2], d[2], low, high))
      return true;
    if (flat) return true;
    const float centre[3] = {x + 0.5f, y + 0.5f, z + 0.5f};
    const double Du = double(centre[u]) - p[0][u], Dv = double(centre[v]) - p[0][v];
    const double beta = (Dv * e1u - Du * e1v) / den;
    if (!(beta >= 0 && beta <= 1)) return false;
    double alpha;
    if (std::fabs(e1u) < 1e-5) {
      if (std::fabs(e1v) < 1e-5) return false;
      alpha = (Dv - beta * e2v) / e1v;
    } else {
      alpha = (Du - beta * e2u) / e1u;
    }
    return alpha >= 0 && alpha + beta <= 1;
  }
};

// Rows of cells (a row: the cells of one y and z, numbered y * nz + z).
struct Rows {
  std::int64_t from = INT64_MIN, to = INT64_MAX;
};

// Enters a triangle: enter(cell) for every cell it touches (only those in
// rows when cut), in order.
template <bool cut = false, class Enter>
void add_triangle(LX_Voxel_Cells* g, const LX_Voxel_Entry& e, Enter&& enter_cell, const Corners* known = nullptr,
                  Rows rows = {}) {
  float v[3][3];
  if (known) {
    if (!known->ok) return;
    std::memcpy(v, known->q, sizeof v);
  } else if (!grid_corners(g, e, v)) {
    return;
  }
  float q[3][3];
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) {
      q[k][a] = static_cast<float>((v[k][a] - g->origin[a]) * g->inverse_size[a]);
      if (!std::isfinite(q[k][a])) return;
    }
  auto same = [&](int i, int j) { return q[i][0] == q[j][0] && q[i][1] == q[j][1] && q[i][2] == q[j][2]; };
  if (same(0, 1) || same(1, 2) || same(0, 2)) return;
  const std::int32_t n[3] = {g->nx, g->ny, g->nz};
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const float mn = std::min({q[0][a], q[1][a], q[2][a]}), mx = std::max({q[0][a], q[1][a], q[2][a]});
    lo[a] = std::clamp(static_cast<int>(std::max(-1.0f, std::min(mn, float(n[a])))), 0, n[a] - 1);
    hi[a] = std::clamp(static_cast<int>(std::max(-1.0f, std::min(mx, float(n[a])))), 0, n[a] - 1);
  }
  LX_RT_Stats& st = rt_stats();
  auto enter = [&](int x, int y, int z) {
    st.insertions_accepted++;
    enter_cell(x + g->nx * (z + g->nz * y));
  };
  // The rows the triangle's box has in the rows asked for.
  std::int64_t first_row = 0, last_row = 0;
  if constexpr (cut) {
    first_row = std::max(std::int64_t(lo[1]) * g->nz + lo[2], rows.from);
    last_row = std::min(std::int64_t(hi[1]) * g->nz + hi[2], rows.to - 1);
    if (first_row > last_row) return;
  }
  if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]) {
    enter(lo[0], lo[1], lo[2]);
    return;
  }
  const LX_RT_PrimNode_Info* r = g->main->records[e.record];
  const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(r->primitive);
  const bool eye_space = LX_RT_Grid_In_Eye_Space(g);
  const LX_RT_Eye_Mesh* mesh = eye_space ? LX_RT_Eye_Mesh_Of(g, r, geo) : nullptr;
  const float* shared = mesh ? mesh->normals : nullptr;
  float nrm[3];
  std::memcpy(nrm, (shared ? shared : geo->face_normals) + 3 * std::size_t(e.triangle), sizeof nrm);
  if (eye_space && !shared) {
    float eye[3];
    LX_RT_Transform_Normal(nrm, eye, &r->from_eye, r->from_eye_class);
    LX_RT_Transform_Normal(eye, nrm, &g->main->to_eye, g->main->to_eye_class);
  }
  float nc[3];
  for (int a = 0; a < 3; ++a) nc[a] = nrm[a] * g->cell_size[a];
  const float ax = std::fabs(nc[0]), ay = std::fabs(nc[1]), az = std::fabs(nc[2]);
  const int dom = (ax >= ay && ax >= az) ? 0 : (az < ay ? 1 : 2);
  double base = 0;
  for (int a = 0; a < 3; ++a) base += (lo[a] * double(g->cell_size[a]) - (v[2][a] - g->origin[a])) * nrm[a];
  // The plane at a cell's 8 corners: none at or above -1e-5 and the plane
  // misses the cell, all of them and none within 1e-5 of it likewise.
  // From two sums by the steps' signs while base and nc are finite.
  const bool by_signs = std::isfinite(base) && std::isfinite(nc[0]) && std::isfinite(nc[1]) && std::isfinite(nc[2]);
  double down[3], up[3];
  LX_RT_Corner_Steps(nc, down, up);
  const Cell_Test test(q[0], q[1], q[2], dom);
  const int first_y = cut ? static_cast<int>(first_row / g->nz) : lo[1];
  const int last_y = cut ? static_cast<int>(last_row / g->nz) : hi[1];
  for (int y = first_y; y <= last_y; ++y) {
    const double ty = (y - lo[1]) * double(nc[1]);
    const std::int64_t row = std::int64_t(y) * g->nz;
    const int z_from = cut ? static_cast<int>(std::max<std::int64_t>(lo[2], first_row - row)) : lo[2];
    const int z_to = cut ? static_cast<int>(std::min<std::int64_t>(hi[2], last_row - row)) : hi[2];
    for (int z = z_from; z <= z_to; ++z) {
      const double tz = (z - lo[2]) * double(nc[2]);
      for (int x = lo[0]; x <= hi[0]; ++x) {
        // The plane's value at the cell's low corner, summed in this order.
        const double c0 = base + (x - lo[0]) * double(nc[0]) + ty + tz;
        double least, most;
        if (by_signs) LX_RT_Corner_Range(c0, down, up, least, most);
        else LX_RT_Corner_Range_Of_Eight(c0, nc, least, most);
        if (most < -1e-5 || least > 1e-5) continue;
        st.insertion_attempts++;
        if (test.holds(float(x), float(y), float(z))) enter(x, y, z);
      }
    }
  }
}

}  // namespace

namespace {

// The box of the corners seen so far.
struct Corner_Box {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  void add(const float q[3][3]) {
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], q[c][a]), hi[a] = std::max(hi[a], q[c][a]);
    any = true;
  }
};

// The box of a sub-grid shrunk to its triangles' corners (box), or to
// those of count entries (corners(k, q) says whether entry k is a usable
// triangle and gives its corners).
void tighten_box(LX_Voxel_Cells* g, Corner_Box box);

template <class Get>
void tighten_box(LX_Voxel_Cells* g, std::int32_t count, Get&& corners) {
  Corner_Box box;
  for (std::int32_t k = 0; k < count; ++k) {
    float q[3][3];
    if (corners(k, q)) box.add(q);
  }
  tighten_box(g, box);
}

void tighten_box(LX_Voxel_Cells* g, Corner_Box box) {
  if (!box.any) return;
  float* lo = box.lo;
  float* hi = box.hi;
  double old_volume = 1, new_volume = 1;
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::clamp(lo[a], g->box[a], g->box[4 + a]);
    hi[a] = std::clamp(hi[a], g->box[a], g->box[4 + a]);
    old_volume *= double(g->box[4 + a]) - g->box[a];
    new_volume *= double(hi[a]) - lo[a];
  }
  if (old_volume > 0) {
    const double ratio = new_volume / old_volume;
    LX_RT_Stats& st = rt_stats();
    if (ratio < st.best_shrinkage && ratio != 0) st.best_shrinkage = ratio;
  }
  for (int a = 0; a < 3; ++a) g->box[a] = lo[a], g->box[4 + a] = hi[a];
}

}  // namespace

void LX_RT_Grid_Tighten_Bbox(LX_Voxel_Cells* g, const LX_Voxel_List* list) {
  if (!list || list->count == 0) return;
  new_build();
  tighten_box(g, list->count, [&](std::int32_t k, float q[3][3]) { return grid_corners(g, (*list)[k], q); });
}

namespace {

// Triangles a chunk of a shared main-grid build enters: at most
// kChunkTriangles, and toward the end a share of those left (kTailShare
// chunks of it) but no fewer than kLeastChunk, so that the worker that
// takes the last chunk finishes soon after the others.
constexpr std::int64_t kChunkTriangles = 8192;
constexpr std::int64_t kTailShare = 16;
constexpr std::int64_t kLeastChunk = 512;
// A record whose triangles each meet more cells than this (by its box)
// has them entered in pieces of about this many cells, at most
// kMostPieces a triangle and kAllPieces a build (past that, whole).
constexpr std::int64_t kWideCells = 16384;
constexpr std::int64_t kMostPieces = 4096;
constexpr std::int64_t kAllPieces = 65536;
// Cells of a main grid are counted and filled in this many ranges at most,
// one worker a range.
constexpr int kCellRanges = 8;

// The cells a chunk's triangles entered, grouped by range of cells (ranges
// are counted and filled by different workers), each group in the order
// entered: the cell, and the triangle's number in the chunk. A main grid
// holds a few entries per triangle of the scene: in this form they take
// less room than whole entries until they are compacted.
struct Chunk_Cells {
  std::int32_t* cells = nullptr;
  std::uint16_t* triangles = nullptr;
  std::unique_ptr<char[]> own;  // where they are when the build's room ran out
  std::size_t size = 0;
  std::int32_t start[kCellRanges + 1];  // group r is start[r] .. start[r + 1]
};
static_assert(kChunkTriangles <= 65536);

// Room for the chunks' lists of a large build, cut in order as chunks are
// entered (by any worker); a chunk that finds it full, or a build too
// small for it, keeps its lists itself. Reserved for 8 entries a triangle:
// pages are only taken as lists are written.
struct Chunk_Room {
  static constexpr std::size_t kEntry = sizeof(std::int32_t) + sizeof(std::uint16_t);
  std::size_t capacity;
  Big_Scratch block;
  std::atomic<std::size_t> used{0};
  std::atomic<std::int64_t> entered{0};  // triangles of the chunks that took room
  Pages_Ahead pages;
  // The grid's entry block when taken before the entries are counted
  // (entry_size bytes an entry, after its header): faulted in beside the
  // room, entry for entry.
  Pages_Ahead entries;
  std::size_t entry_size = 0;
  explicit Chunk_Room(std::int64_t triangles)
      : capacity(std::size_t(triangles) * 8 * kEntry), block(capacity >= Big_Scratch::kBig ? capacity : 0, false) {
    pages.at = static_cast<char*>(block.data());
    pages.bytes = block.data() ? capacity : 0;
  }
  // After a chunk of `triangles` of the build's `total` took its room: the
  // worker faults in the next pages, two ahead of the room in use but not
  // past what the build will use at the rate so far, so that no chunk
  // waits for a page another worker is clearing (and the pages are in
  // while the others enter triangles, not after).
  void fault_ahead(std::int64_t triangles, std::int64_t total) {
    if (!block.data()) return;
    const std::int64_t done = entered.fetch_add(triangles, std::memory_order_relaxed) + triangles;
    const std::size_t now = used.load(std::memory_order_relaxed);
    const double rate = double(now) / double(std::max<std::int64_t>(done, 1));
    const std::size_t want = std::min({capacity, now + 2 * Big_Scratch::kBig,
                                       static_cast<std::size_t>(rate * double(total))});
    pages.to(want);
    if (entries.bytes) entries.to(static_cast<std::size_t>(RT_unset_whole(std::int64_t(want / kEntry * entry_size))));
  }
  // Lists of n entries for chunk out (not zero-filled: every element is
  // written once).
  void give(Chunk_Cells& out, std::size_t n) {
    const std::size_t bytes = (n * kEntry + 7) / 8 * 8;
    const std::size_t at = block.data() ? used.fetch_add(bytes, std::memory_order_relaxed) : capacity;
    char* p;
    if (at <= capacity && bytes <= capacity - at) {
      p = static_cast<char*>(block.data()) + at;
    } else {
      out.own.reset(new char[bytes]);
      p = out.own.get();
    }
    out.cells = reinterpret_cast<std::int32_t*>(p);
    out.triangles = reinterpret_cast<std::uint16_t*>(p + n * sizeof(std::int32_t));
  }
};

// Triangles from .. to of the build's order, entered into the cells of
// rows (a row: the cells of one y and z, numbered y * nz + z) from_row ..
// to_row only.
struct Chunk {
  std::int64_t from, to;
  std::int64_t from_row, to_row;
};

struct Job_Work {
  LX_Voxel_Cells* grid = nullptr;
  std::vector<std::int64_t> first;  // per record: its first triangle in the build's order
  std::int64_t total = 0;
  std::vector<Chunk> chunks;
  std::vector<Chunk_Cells> lists;  // per chunk
  std::unique_ptr<Chunk_Room> room;
  struct Compaction* compaction = nullptr;
  // Faulted in as tasks: the count table's half way through the chunks,
  // the entry block's (what the room's pace left) beside the counts.
  Fresh_Pages count_pages, entry_pages;
  // The ranges of cells: range r is bound[r] .. bound[r + 1]; they start on
  // whole words of the cell table's bits, so that no two share a word.
  int ranges = 1;
  std::int32_t bound[kCellRanges + 1] = {};
  void set_ranges(std::int32_t cell_count, int count) {
    ranges = count;
    for (int r = 0; r < count; ++r) bound[r] = static_cast<std::int32_t>(std::int64_t(cell_count) * r / count / 64 * 64);
    bound[count] = cell_count;
  }
  // The chunks in order: runs of triangles, and a wide record's triangles
  // one at a time, each cut into pieces of rows of cells (a floor as wide
  // as the grid enters more cells than a chunk of small triangles, and
  // whole it would be a worker's alone, in growing lists, at the end).
  // A record's triangles are taken to enter about the cells of its box
  // between them.
  void set_chunks() {
    const LX_Voxel_Grid* m = grid->main;
    std::int64_t at = 0;  // triangles in chunks so far
    std::int64_t left = kAllPieces;
    for (std::int32_t r = 0; r < m->record_count; ++r) {
      const std::int64_t n = first[std::size_t(r) + 1] - first[std::size_t(r)];
      if (n <= 0) continue;
      // The box's size in grid space: in eye space the sides carried by
      // the matrix (|M| times the sides), cheaper than its corners.
      const LX_RT_PrimNode_Info* rec = m->records[r];
      const bool eye = LX_RT_Grid_In_Eye_Space(grid);
      double cells[3];
      for (int a = 0; a < 3; ++a) {
        double side = double(rec->box[4 + a]) - rec->box[a];
        if (eye) {
          side = 0;
          for (int i = 0; i < 3; ++i)
            side += std::fabs(double(rec->to_eye.m[i][a])) * (double(rec->box[4 + i]) - rec->box[i]);
        }
        cells[a] = std::min(side * grid->inverse_size[a] + 1, 1e9);
      }
      const double per_triangle = cells[0] * cells[1] * cells[2] / double(n);
      if (!(per_triangle > double(kWideCells))) continue;
      float e[8];
      if (eye) FindBoundingBoxExtents(rec->box, e, &rec->to_eye);
      else std::memcpy(e, rec->box, sizeof e);
      // Pieces of about kWideCells cells: the layers of the record's box
      // cut into runs of rows; the first and last pieces are open.
      auto layer = [&](float v) {
        const double c = std::floor((double(v) - grid->origin[1]) * grid->inverse_size[1]);
        return static_cast<std::int64_t>(std::clamp(std::isfinite(c) ? c : 0.0, 0.0, double(grid->ny - 1)));
      };
      const std::int64_t low = layer(e[1]) * grid->nz, high = (layer(e[5]) + 1) * grid->nz;
      const auto wanted = static_cast<std::int64_t>(std::ceil(std::min(per_triangle / double(kWideCells), 1e9)));
      const std::int64_t pieces = std::min({wanted, kMostPieces, high - low, left / n});
      if (pieces < 2) continue;
      left -= pieces * n;
      add_runs(at, first[std::size_t(r)]);
      const std::int64_t step = (high - low + pieces - 1) / pieces;
      for (std::int64_t t = first[std::size_t(r)]; t < first[std::size_t(r) + 1]; ++t)
        for (std::int64_t p = 0; p < pieces; ++p)
          chunks.push_back(
              {t, t + 1, p == 0 ? INT64_MIN : low + p * step, p + 1 == pieces ? INT64_MAX : low + (p + 1) * step});
      at = first[std::size_t(r) + 1];
    }
    add_runs(at, total);
    lists.resize(chunks.size());
  }
  // Chunks of triangles from .. to: of kChunkTriangles, and toward the
  // build's end a share of those left.
  void add_runs(std::int64_t from, std::int64_t to) {
    while (from < to) {
      const std::int64_t n = std::min(to - from, std::clamp((total - from) / kTailShare, kLeastChunk, kChunkTriangles));
      chunks.push_back({from, from + n, INT64_MIN, INT64_MAX});
      from += n;
    }
  }
  int range_of(std::int32_t cell) const {
    int r = 0;
    while (r + 1 < ranges && cell >= bound[r + 1]) ++r;
    return r;
  }
};

// The record holding triangle `at` of the build's order.
std::int32_t record_of(const Job_Work& work, std::int64_t at) {
  return static_cast<std::int32_t>(std::upper_bound(work.first.begin(), work.first.end(), at) - work.first.begin()) -
         1;
}

// Every triangle of chunk k in order, as f(entry, its number in the chunk).
template <class F>
void for_each_chunk_triangle(const Job_Work& work, int k, F&& f) {
  const std::int64_t from = work.chunks[std::size_t(k)].from, to = work.chunks[std::size_t(k)].to;
  std::int32_t r = record_of(work, from);
  std::int64_t t = 0;
  for (std::int64_t at = from; at < to && r < work.grid->main->record_count; ++r) {
    const std::int64_t end = std::min(to, work.first[std::size_t(r) + 1]);
    for (; at < end; ++at, ++t) f(LX_Voxel_Entry{static_cast<std::int32_t>(at - work.first[r]), r}, t);
  }
}

void enter_chunk(Job_Work& work, int k) {
  new_build();
  LX_Voxel_Cells* g = work.grid;
  Chunk_Cells& out = work.lists[std::size_t(k)];
  // In entered order first (kept by the worker), then grouped by range.
  std::vector<std::int32_t>& cells = build_scratch().chunk_cells;
  std::vector<std::uint16_t>& triangles = build_scratch().chunk_triangles;
  cells.clear();
  triangles.clear();
  // Room for a chunk's usual few cells a triangle at once: grown step by
  // step, every step copied into fresh pages of the thread's own arena.
  cells.reserve(kChunkTriangles * 4);
  triangles.reserve(kChunkTriangles * 4);
  const Chunk& chunk = work.chunks[std::size_t(k)];
  const Rows rows{chunk.from_row, chunk.to_row};
  for_each_chunk_triangle(work, k, [&](const LX_Voxel_Entry& e, std::int64_t t) {
    auto enter = [&](std::int32_t cell) {
      cells.push_back(cell);
      triangles.push_back(static_cast<std::uint16_t>(t));
    };
    // Only a piece of a wide triangle is cut to rows.
    if (rows.from == INT64_MIN && rows.to == INT64_MAX) add_triangle(g, e, enter);
    else add_triangle<true>(g, e, enter, nullptr, rows);
  });
  std::int32_t at[kCellRanges + 1] = {};
  for (std::int32_t cell : cells) at[work.range_of(cell) + 1]++;
  for (int r = 0; r < work.ranges; ++r) at[r + 1] += at[r];
  std::copy(at, at + kCellRanges + 1, out.start);
  out.size = cells.size();
  work.room->give(out, out.size);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::int32_t to = at[work.range_of(cells[i])]++;
    out.cells[std::size_t(to)] = cells[i];
    out.triangles[std::size_t(to)] = triangles[i];
  }
  work.room->fault_ahead(work.chunks[std::size_t(k)].to - work.chunks[std::size_t(k)].from, work.total);
  if (cells.capacity() > (kKeep << 2)) {
    std::vector<std::int32_t>().swap(cells);
    std::vector<std::uint16_t>().swap(triangles);
  }
}

// What one range of cells holds, and where its cells and entries start.
struct Range_Sums {
  std::int32_t occupied = 0, crowded = 0;
  std::int64_t entries = 0, largest = 0;
  std::int32_t next_other = 0;
  std::int64_t at = 0;
};

// Entries grouped by cell in the order they were entered, one range of
// cells at a time (ranges are independent, so workers may take them): the
// occupied cells' records (and sub-grid slots) in cell order.
struct Compaction {
  LX_Voxel_Cells* g;
  std::int32_t* cells;  // scratch: a cell's count, then 1 + its number
  const std::vector<Item>* items;  // the entries: one list,
  const Job_Work* work;            // or the chunks of a shared build
  std::int32_t keep;
  int ranges;
  std::vector<Range_Sums> sums;
  LX_Voxel_Cell* block = nullptr;
  std::atomic<LX_Voxel_Cells*>* subgrids = nullptr;  // a slot per occupied cell, or none
  LX_Voxel_Entry* entries = nullptr;
  std::uint16_t* numbers = nullptr;
  std::uint8_t* bytes = nullptr;
  std::uint32_t* packed = nullptr;
  int shift = 0;
  std::uint64_t* bits = nullptr;  // the cells that hold entries

  // One list is one range of all the cells.
  std::int32_t lo(int r) const { return work ? work->bound[r] : r == 0 ? 0 : g->cell_count; }

  // The entries of range r's cells in the order entered.
  template <class F>
  void each_item(int r, F&& f) const {
    if (items) {
      for (const Item& it : *items) f(it);
      return;
    }
    for (int k = 0; k < static_cast<int>(work->lists.size()); ++k) {
      const Chunk_Cells& chunk = work->lists[std::size_t(k)];
      const std::int64_t from = work->chunks[std::size_t(k)].from;
      std::int32_t record = record_of(*work, from);
      for (std::int32_t i = chunk.start[r]; i < chunk.start[r + 1]; ++i) {
        const std::int64_t at = from + chunk.triangles[std::size_t(i)];
        while (work->first[std::size_t(record) + 1] <= at) ++record;
        f(Item{chunk.cells[std::size_t(i)], LX_Voxel_Entry{static_cast<std::int32_t>(at - work->first[record]), record}, 0});
      }
    }
  }

  void count(int r) {
    const std::int32_t a = lo(r), b = lo(r + 1);
    if (items) {
      for (const Item& it : *items) cells[it.cell]++;
    } else {
      for (const Chunk_Cells& chunk : work->lists)
        for (std::int32_t i = chunk.start[r]; i < chunk.start[r + 1]; ++i) cells[chunk.cells[std::size_t(i)]]++;
    }
    Range_Sums& s = sums[std::size_t(r)];
    for (std::int32_t c = a; c < b; ++c)
      if (const std::int32_t n = cells[c]) {
        ++s.occupied, s.entries += n, s.largest = std::max<std::int64_t>(s.largest, n);
        if (n > keep) ++s.crowded;
      }
  }

  // Once every range is counted: where each range's cells and entries go
  // (both in cell order).
  void starts() {
    std::int32_t next = 0;
    std::int64_t at = 0;
    for (Range_Sums& s : sums) {
      s.next_other = next, s.at = at;
      next += s.occupied, at += s.entries;
    }
  }

  void place(int r) {
    const std::int32_t a = lo(r), b = lo(r + 1);
    Range_Sums s = sums[std::size_t(r)];
    for (std::int32_t c = a; c < b; ++c) {
      const std::int32_t n = cells[c];
      if (!n) continue;
      const std::int32_t k = s.next_other++;
      LX_Voxel_Cell* cell = new (&block[k]) LX_Voxel_Cell{};
      cell->first = static_cast<std::int32_t>(s.at);
      cells[c] = k + 1;
      bits[c >> 6] |= std::uint64_t(1) << (c & 63);
      if (subgrids) new (&subgrids[k]) std::atomic<LX_Voxel_Cells*>(nullptr);
      s.at += n;
    }
    each_item(r, [&](const Item& it) {
      LX_Voxel_Cell& cell = block[cells[it.cell] - 1];
      const std::int32_t at_entry = cell.first + cell.count++;
      if (packed) packed[at_entry] = std::uint32_t(it.entry.record) << shift | std::uint32_t(it.entry.triangle);
      else if (bytes) bytes[at_entry] = static_cast<std::uint8_t>(it.number);
      else if (numbers) numbers[at_entry] = static_cast<std::uint16_t>(it.number);
      else entries[at_entry] = it.entry;
    });
  }
};

// What a shared build leaves to its job to free (LX_RT_Grid_Job::release):
// megabytes of pages whose unmapping would hold up every worker waiting
// for the grid.
struct Leftover {
  std::unique_ptr<Big_Scratch> counts;
  std::unique_ptr<Chunk_Room> room;
  std::vector<Chunk_Cells> lists;
};
void release_leftover(void* leftover) { delete static_cast<Leftover*>(leftover); }

// Takes tasks of one kind until none is left; f(k) runs task k. A task
// that fails (memory ran short) counts as done, so that nobody waits for
// it, and breaks the job: the builder makes no grid of what it left.
template <class F>
void run_tasks(LX_RT_Grid_Job& job, LX_RT_Grid_Job::Tasks& t, F&& f) {
  for (int k = t.next.fetch_add(1, std::memory_order_relaxed); k < t.count;
       k = t.next.fetch_add(1, std::memory_order_relaxed)) {
    struct Done {
      LX_RT_Grid_Job& job;
      LX_RT_Grid_Job::Tasks& t;
      const int failing = std::uncaught_exceptions();
      ~Done() {
        if (std::uncaught_exceptions() > failing) job.broken.store(true, std::memory_order_release);
        if (t.done.fetch_add(1, std::memory_order_acq_rel) + 1 == t.count) t.done.notify_all();
      }
    } done{job, t};
    f(k);
  }
}

// The builder waiting for a stage's last tasks (the other workers' last
// chunks or ranges, mostly under a millisecond) spins up to kSpin before it
// sleeps: waking from sleep cost the next stage ~0.1 ms. Helpers waiting for a
// stage sleep: spinning there slowed the builder's set-up.
constexpr auto kSpin = std::chrono::milliseconds(2);
void wait_tasks(LX_RT_Grid_Job::Tasks& t) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (int k = 1; t.done.load(std::memory_order_acquire) < t.count; ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  for (int d = t.done.load(std::memory_order_acquire); d < t.count; d = t.done.load(std::memory_order_acquire))
    t.done.wait(d, std::memory_order_acquire);
}

int wait_stage(LX_RT_Grid_Job* job, int wanted) {
  int stage = job->stage.load(std::memory_order_acquire);
  while (stage < wanted) {
    job->stage.wait(stage, std::memory_order_acquire);
    stage = job->stage.load(std::memory_order_acquire);
  }
  return stage;
}

void set_stage(LX_RT_Grid_Job* job, int stage) {
  job->stage.store(stage, std::memory_order_release);
  job->stage.notify_all();
}

// A helper touches the build's work only inside a task it took: the
// builder waits for every task taken, so the work is still there.
// The count table's pages are taken half way through the chunks (a fault
// there is hidden by the others' chunks; at the end it could be the last
// task); the entry block's pages (the longer tasks) before the ranges'
// counts.
void enter_chunks(LX_RT_Grid_Job* job) {
  run_tasks(*job, job->tasks[0], [job](int k) {
    Job_Work& work = *static_cast<Job_Work*>(job->work);
    const int half = static_cast<int>(work.lists.size()) / 2, pages = work.count_pages.count();
    if (k < half) enter_chunk(work, k);
    else if (k < half + pages) work.count_pages.fault(k - half);
    else enter_chunk(work, k - pages);
  });
}
void count_cells(LX_RT_Grid_Job* job) {
  run_tasks(*job, job->tasks[1], [job](int k) {
    Job_Work& work = *static_cast<Job_Work*>(job->work);
    const int pages = work.entry_pages.count();
    if (k < pages) work.entry_pages.fault(k);
    else work.compaction->count(k - pages);
  });
}
void place_entries(LX_RT_Grid_Job* job) {
  run_tasks(*job, job->tasks[2], [job](int k) { static_cast<Job_Work*>(job->work)->compaction->place(k); });
}

// Ends the job for its helpers however the build ends.
struct Job_Closer {
  LX_RT_Grid_Job* job;
  ~Job_Closer() {
    if (job && job->stage.load(std::memory_order_relaxed) < LX_RT_Grid_Job::kOver) set_stage(job, LX_RT_Grid_Job::kOver);
  }
};

// A build that fails half way leaves its work (what its helpers' tasks
// use) only once no helper is inside a task: no task is taken from then
// on, and those taken are waited for. Set after each thing the tasks use.
struct Tasks_Drained {
  LX_RT_Grid_Job* job;
  ~Tasks_Drained() {
    if (!job || std::exchange(job->drained, true)) return;
    for (LX_RT_Grid_Job::Tasks& t : job->tasks) {
      const int taken = std::min(t.next.exchange(t.count, std::memory_order_acq_rel), t.count);
      for (int d = t.done.load(std::memory_order_acquire); d < taken; d = t.done.load(std::memory_order_acquire))
        t.done.wait(d, std::memory_order_acquire);
    }
  }
};

}  // namespace

void LX_RT_Grid_Job_Help(LX_RT_Grid_Job* job) {
  if (wait_stage(job, 1) == 1) enter_chunks(job);
  if (wait_stage(job, 2) == 2) count_cells(job);
  if (wait_stage(job, 3) == 3) place_entries(job);
}

int LX_RT_Prim_Create_Main_Grid(LX_Voxel_Grid* g, LX_RT_Grid_Job* job) { return create_grid(g, nullptr, job); }

int LX_RT_Prim_Create_Voxel_Grid(LX_Voxel_Grid* g, const LX_Voxel_List* list) { return create_grid(g, list, nullptr); }

namespace {

// The cells of a small sub-grid (fewer than 65536 cells and entries): the
// entries grouped by cell in the order they were entered, and per cell
// where its entries start, in 16 bits. No cell table, no cell records.
int small_cells(LX_Voxel_Cells* g, const std::vector<Item>& items, const void* base, bool base_packed, bool bytes,
                std::int32_t keep, std::int32_t triangles) {
  const std::int32_t n = g->cell_count;
  // The counts first (kept by the worker), so that the grid's arrays can
  // be one block: sub-grid slots, starts, crowded cells, entry numbers.
  std::vector<std::uint16_t>& counts = build_scratch().counts;
  counts.assign(std::size_t(n), 0);
  for (const Item& it : items) counts[std::size_t(it.cell)]++;
  std::int32_t occupied = 0, crowded = 0, largest = 0;
  for (std::int32_t c = 0; c < n; ++c)
    if (const std::int32_t k = counts[std::size_t(c)]) {
      ++occupied, largest = std::max(largest, k);
      if (k > keep) ++crowded;
    }
  const std::size_t count = items.size();
  const std::size_t slots_size = sizeof(std::atomic<LX_Voxel_Cells*>) * std::size_t(crowded);
  const std::size_t starts_size = sizeof(std::uint16_t) * (std::size_t(n) + 1);
  const std::size_t crowded_size = sizeof(std::uint16_t) * std::size_t(crowded);
  const std::size_t numbers_size = (bytes ? 1 : sizeof(std::uint16_t)) * count;
  auto* block =
      static_cast<char*>(grid_alloc(g, 1, std::int64_t(slots_size + starts_size + crowded_size + numbers_size)));
  if (!block) return 0;
  auto* subgrids = crowded ? reinterpret_cast<std::atomic<LX_Voxel_Cells*>*>(block) : nullptr;
  auto* starts = reinterpret_cast<std::uint16_t*>(block + slots_size);
  auto* crowded_cells = crowded ? reinterpret_cast<std::uint16_t*>(block + slots_size + starts_size) : nullptr;
  void* eb = block + slots_size + starts_size + crowded_size;
  for (std::int32_t k = 0; k < crowded; ++k) new (&subgrids[k]) std::atomic<LX_Voxel_Cells*>(nullptr);
  // Each cell's end, then its entries placed backwards from it: every cell
  // ends at its start with its entries in entered order.
  std::uint16_t end = 0;
  for (std::int32_t c = 0, k = 0; c < n; ++c) {
    if (counts[std::size_t(c)] > keep) crowded_cells[k++] = static_cast<std::uint16_t>(c);
    end = static_cast<std::uint16_t>(end + counts[std::size_t(c)]);
    starts[c] = end;
  }
  starts[n] = end;
  auto* numbers = bytes ? nullptr : static_cast<std::uint16_t*>(eb);
  auto* small_numbers = bytes ? static_cast<std::uint8_t*>(eb) : nullptr;
  for (std::size_t k = count; k-- > 0;) {
    const Item& it = items[k];
    const std::uint16_t at = --starts[it.cell];
    if (bytes) small_numbers[at] = static_cast<std::uint8_t>(it.number);
    else numbers[at] = static_cast<std::uint16_t>(it.number);
  }
  g->crowded = crowded;
  g->crowded_cells = crowded_cells;
  g->subgrids = subgrids;
  g->number_block = numbers;
  g->byte_block = small_numbers;
  g->base = base;
  g->base_packed = base_packed;
  g->small = 1;
  // A sub-grid that keeps every entry in one cell splits nothing.
  if (largest >= triangles) g->no_refine = 1;
  rt_stats().occupied_voxels += occupied;
  g->cells.store(starts, std::memory_order_release);
  return 1;
}

int create_grid(LX_Voxel_Cells* g, const LX_Voxel_List* list, LX_RT_Grid_Job* job) {
  Job_Closer closer{job};
  LX_RT_Stats& st = rt_stats();
  // A main grid's triangles were counted by the tracer.
  const std::int32_t triangles = list ? list->count : static_cast<LX_Voxel_Grid*>(g)->triangle_count;
  new_build();
  if (list) {
    st.sub_grids++;
  } else {
    st.main_grids++;
    LX_RT_Share_Eye_Meshes_Of(static_cast<LX_Voxel_Grid*>(g));
  }
  Build_Scratch& scratch = build_scratch();
  struct Trim {
    Build_Scratch& s;
    ~Trim() { s.trim(); }
  } trim{scratch};
  std::vector<Corners>& corners = scratch.corners;
  if (list && list->count > 0) {
    // Each entry read once, through the list's form chosen once.
    corners.resize(static_cast<std::size_t>(list->count));
    Corner_Box box;
    LX_RT_With_Entry_Reader(*list, [&](auto read) {
      for (std::int32_t k = 0; k < list->count; ++k) {
        Corners& c = corners[std::size_t(k)];
        c.entry = read(k);
        c.number = list->number(k);
        c.ok = grid_corners(g, c.entry, c.q);
        if (c.ok) box.add(c.q);
      }
    });
    tighten_box(g, box);
  }
  // The sub-grids built under a main grid while rays run take their blocks
  // from its pool.
  if (!list && !static_cast<LX_Voxel_Grid*>(g)->pool) static_cast<LX_Voxel_Grid*>(g)->pool = LX_RT_Pool_Create();
  g->shadow_flag = 0;
  if (list) {
    for (std::int32_t k = 0; k < list->count && !g->shadow_flag; ++k)
      g->shadow_flag = LX_RT_Casts_Shadow(g->main->records[(*list)[k].record]);
  } else {
    for (std::int32_t r = 0; r < g->main->record_count && !g->shadow_flag; ++r)
      g->shadow_flag = LX_RT_Casts_Shadow(g->main->records[r]);
  }
  float ext[3];
  for (int a = 0; a < 3; ++a) ext[a] = std::fabs(g->box[4 + a] - g->box[a]);
  if (!std::isfinite(ext[0]) || !std::isfinite(ext[1]) || !std::isfinite(ext[2]) ||
      (ext[0] == 0 && ext[1] == 0 && ext[2] == 0)) {
    g->degenerate = 1;
    return 0;
  }
  for (float& e : ext)
    if (e == 0) e = kTiny;
  const float N = static_cast<float>(triangles > 0 ? triangles : 1);
  const int s = (ext[0] < ext[1] && ext[0] < ext[2]) ? 0 : (ext[1] < ext[2] ? 1 : 2);
  const int o1 = s == 0 ? 1 : 0, o2 = s == 2 ? 1 : 2;
  const int m = ext[o1] < ext[o2] ? o1 : o2, l = m == o1 ? o2 : o1;
  const float es = ext[s], em = ext[m], el = ext[l];
  const double ns = std::trunc(std::pow(double(N * es * es / (em * el)), 0.3333333) + 1.0);
  const double nm = std::trunc(std::sqrt(double(N * em / (el * float(ns)))) + 1.0);
  const double nl = std::trunc(double(N / (float(ns) * float(nm)) + 1.0f));
  if (!(ns >= 1 && nm >= 1 && nl >= 1) || ns * nm * nl > double(kMaxCells)) return 0;
  std::int32_t count[3];
  count[s] = static_cast<std::int32_t>(ns);
  count[m] = static_cast<std::int32_t>(nm);
  count[l] = static_cast<std::int32_t>(nl);
  g->nx = count[0], g->ny = count[1], g->nz = count[2];
  g->cell_count = g->nx * g->ny * g->nz;
  for (int a = 0; a < 3; ++a) {
    g->cell_size[a] = ext[a] / static_cast<float>(count[a]);
    g->inverse_size[a] = 1.0 / double(g->cell_size[a]);
    g->origin[a] = g->box[a];
  }
  st.voxels += g->cell_count;
  LX_RT_Note_Grid_Size(g->cell_count, g->nx, g->ny, g->nz);
  // Under a crowded cell: numbers in its list (or in the list it names),
  // bytes when that list has at most 256 entries.
  const bool numbered = list && (list->numbers || list->bytes || list->count <= 65536);
  const void* base = !numbered ? nullptr : list->packed ? static_cast<const void*>(list->packed) : list->entries;
  const bool base_packed = numbered && list->packed;
  const bool bytes = base && (list->bytes || (!list->numbers && list->count <= 256));
  const std::int32_t keep = LX_RT_Parameters().triangles_per_voxel;

  if (list) {
    // A sub-grid: its entries in order, then grouped by cell.
    std::vector<Item>& items = scratch.items;
    items.clear();
    items.reserve(static_cast<std::size_t>(triangles) * 2 + 16);
    for (std::int32_t k = 0; k < list->count; ++k) {
      const Corners& c = corners[std::size_t(k)];
      add_triangle(g, c.entry, [&](std::int32_t cell) { items.push_back({cell, c.entry, c.number}); }, &c);
    }
    if (items.empty()) return 1;
    if (base && g->cell_count < 65536 && items.size() < 65536) return small_cells(g, items, base, base_packed, bytes, keep, triangles);
  }
  // Per cell its count, then 1 + its number: build scratch, gone with the
  // build.
  auto cells_scratch =
      std::make_unique<Big_Scratch>(static_cast<std::size_t>(g->cell_count) * sizeof(std::int32_t), true);
  auto* cells = static_cast<std::int32_t*>(cells_scratch->data());
  if (!cells) return 0;

  // A main grid packs its entries when the record and triangle numbers fit
  // in 32 bits.
  std::int32_t shift = -1;
  if (!list) {
    std::int32_t most = 1;
    for (std::int32_t r = 0; r < g->main->record_count; ++r) {
      const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(g->main->records[r]->primitive);
      if (geo && geo->mesh) most = std::max(most, geo->triangles.count);
    }
    const auto bits = [](std::uint32_t n) { return n ? 32 - __builtin_clz(n) : 0; };
    const int t = std::max(1, bits(static_cast<std::uint32_t>(most - 1)));
    const int r = bits(static_cast<std::uint32_t>(std::max(g->main->record_count, 1) - 1));
    if (t + r <= 32 && t < 32) shift = t;
  }
  const std::size_t entry_size = bytes              ? 1
                                 : base             ? sizeof(std::uint16_t)
                                 : shift >= 0       ? sizeof(std::uint32_t)
                                                    : sizeof(LX_Voxel_Entry);
  // A shared build takes its entry block before the entries are counted,
  // room for 8 a triangle (as the chunks' room), so that its pages are
  // faulted in while triangles are entered; it is tracked (its header
  // written) once they are in.
  std::unique_ptr<void, void (*)(void*)> fresh_entries(nullptr, RT_unset_release);
  std::size_t fresh_room = 0;  // entries it has room for

  // The entries, in order: one list, or the chunks of a shared build.
  Job_Work work;
  const Tasks_Drained work_drained{job};
  work.grid = g;
  if (job) {
    work.first.assign(std::size_t(g->main->record_count) + 1, 0);
    for (std::int32_t r = 0; r < g->main->record_count; ++r) {
      const LX_RayTrace_GeometryNode_Info* geo = LX_RT_Geometry_Of(g->main->records[r]->primitive);
      work.first[std::size_t(r) + 1] = work.first[r] + (geo && geo->mesh ? geo->triangles.count : 0);
    }
    work.total = work.first.back();
    work.room = std::make_unique<Chunk_Room>(work.total);
    if (work.room->block.data()) {
      fresh_room = std::size_t(work.total) * 8;
      fresh_entries.reset(RT_unset_reserve(std::int64_t(fresh_room * entry_size)));
      if (fresh_entries) {
        work.room->entries.at = static_cast<char*>(fresh_entries.get());
        work.room->entries.bytes = static_cast<std::size_t>(RT_unset_whole(std::int64_t(fresh_room * entry_size)));
        work.room->entry_size = entry_size;
      }
    }
    work.set_chunks();
    work.set_ranges(g->cell_count, static_cast<int>(std::clamp<std::int64_t>(g->cell_count / 4096, 1, kCellRanges)));
    job->work = &work;
    work.count_pages = Fresh_Pages(cells, static_cast<std::size_t>(g->cell_count) * sizeof(std::int32_t));
    job->tasks[0].count = static_cast<int>(work.lists.size()) + work.count_pages.count();
    set_stage(job, 1);
    enter_chunks(job);
    wait_tasks(job->tasks[0]);
    if (job->broken.load(std::memory_order_acquire)) return 0;
  } else if (!list) {
    std::vector<Item>& items = scratch.items;
    items.clear();
    items.reserve(static_cast<std::size_t>(triangles) * 2 + 16);
    for_each_triangle(g, [&](const LX_Voxel_Entry& e) {
      add_triangle(g, e, [&](std::int32_t cell) { items.push_back({cell, e, 0}); });
    });
  }
  std::size_t item_count = 0;
  if (job) {
    for (const Chunk_Cells& l : work.lists) item_count += l.size;
  } else {
    item_count = scratch.items.size();
  }
  if (item_count == 0) return 1;
  // Cells name their entries by 32-bit offsets.
  if (item_count > static_cast<std::size_t>(INT32_MAX)) return 0;
  // Without room taken ahead, a shared build's entry block is taken now;
  // its pages not yet in are faulted in beside the counts.
  const std::int64_t entry_bytes = static_cast<std::int64_t>(entry_size * item_count);
  std::size_t fresh_faulted = 0;
  if (job && fresh_entries && item_count <= fresh_room) {
    fresh_faulted = work.room->entries.faulted.load(std::memory_order_relaxed);
  } else if (job) {
    fresh_entries.reset(RT_unset_reserve(entry_bytes));
    if (!fresh_entries) return 0;
  }
  Compaction cp{g, cells, job ? nullptr : &scratch.items, job ? &work : nullptr, keep, job ? work.ranges : 1, {}};
  const Tasks_Drained compaction_drained{job};
  cp.sums.resize(std::size_t(cp.ranges));
  work.compaction = &cp;
  if (job) {
    const auto whole = static_cast<std::size_t>(RT_unset_whole(entry_bytes));
    if (fresh_faulted < whole)
      work.entry_pages = Fresh_Pages(static_cast<char*>(fresh_entries.get()) + fresh_faulted, whole - fresh_faulted);
    job->tasks[1].count = work.entry_pages.count() + cp.ranges;
    job->tasks[2].count = cp.ranges;
    set_stage(job, 2);
    count_cells(job);
    wait_tasks(job->tasks[1]);
    if (job->broken.load(std::memory_order_acquire)) return 0;
  } else {
    cp.count(0);
  }
  cp.starts();
  std::int32_t occupied = 0, crowded = 0;
  std::int64_t largest = 0;
  for (const Range_Sums& r : cp.sums) occupied += r.occupied, crowded += r.crowded, largest = std::max(largest, r.largest);
  // The cell table: a bit a cell, whether it holds entries, and per word
  // of bits the number of occupied cells before it: cell c's number among
  // the occupied cells is that count and the bits set below c in its word.
  // A slot for a sub-grid per occupied cell when any is crowded.
  const std::int64_t words = (std::int64_t(g->cell_count) + 63) / 64;
  void* table = grid_alloc(g, 1, words * std::int64_t(sizeof(std::uint64_t) + sizeof(std::int32_t)));
  const std::int32_t slots = crowded ? occupied : 0;
  // The cell records and sub-grid slots are each written once by the
  // range that holds them (not zeroed first: a main grid's are megabytes,
  // and the workers fill them side by side).
  void* cb = grid_alloc(g, 0, sizeof(LX_Voxel_Cell) * std::int64_t(occupied));
  void* sb = slots ? grid_alloc(g, 0, sizeof(std::atomic<LX_Voxel_Cells*>) * std::int64_t(slots)) : nullptr;
  void* eb = job ? RT_unset_track(fresh_entries.release(), "LX_RT_Prim_Create_Voxel_Grid()", entry_bytes)
                : grid_alloc(g, 0, entry_bytes);
  auto give_up = [&] {
    grid_free(g, table);
    grid_free(g, cb);
    grid_free(g, sb);
    grid_free(g, eb);
    return 0;
  };
  if (!table || !cb || !eb || (slots && !sb)) return give_up();
  auto* bits = static_cast<std::uint64_t*>(table);
  auto* block = static_cast<LX_Voxel_Cell*>(cb);
  auto* entries = base || shift >= 0 ? nullptr : static_cast<LX_Voxel_Entry*>(eb);
  auto* packed = shift >= 0 ? static_cast<std::uint32_t*>(eb) : nullptr;
  auto* numbers = base && !bytes ? static_cast<std::uint16_t*>(eb) : nullptr;
  auto* small_numbers = bytes ? static_cast<std::uint8_t*>(eb) : nullptr;
  auto* subgrids = static_cast<std::atomic<LX_Voxel_Cells*>*>(sb);
  cp.block = block, cp.subgrids = subgrids, cp.entries = entries, cp.numbers = numbers, cp.bytes = small_numbers;
  cp.packed = packed, cp.shift = shift, cp.bits = bits;
  if (job) {
    set_stage(job, 3);
    place_entries(job);
    wait_tasks(job->tasks[2]);
    if (job->broken.load(std::memory_order_acquire)) return give_up();
  } else {
    cp.place(0);
  }
  auto* ranks = reinterpret_cast<std::int32_t*>(bits + words);
  std::int32_t before = 0;
  for (std::int64_t w = 0; w < words; ++w) ranks[w] = before, before += LX_RT_Bits_Set(bits[w]);
  if (!list) {
    auto* m = static_cast<LX_Voxel_Grid*>(g);
    m->occupied = occupied;
    m->entries = static_cast<std::int64_t>(item_count);
    m->packed_block = packed;
    if (packed) m->packed_shift = shift;
  }
  g->cell_block = block;
  g->subgrids = subgrids;
  g->crowded = slots;
  g->entry_block = entries;
  g->number_block = numbers;
  g->byte_block = small_numbers;
  g->base = base;
  g->base_packed = base_packed;
  // A sub-grid that keeps every entry in one cell splits nothing.
  if (list && largest >= list->count) g->no_refine = 1;
  st.occupied_voxels += occupied;
  if (g->depth <= 1) st.max_triangles_per_voxel = std::max(st.max_triangles_per_voxel, largest);
  if (!list) static_cast<LX_Voxel_Grid*>(g)->keep = keep;
  g->cells.store(table, std::memory_order_release);
  if (job) {
    if (job->release) job->release(job->leftover);
    job->leftover = new Leftover{std::move(cells_scratch), std::move(work.room), std::move(work.lists)};
    job->release = release_leftover;
  }
  return 1;
}

}  // namespace

int clip3d_test(const float* p0, const float* p1, int planes, const float (*normals)[3], const float* offsets) {
  double tmin = 0, tmax = 1;
  for (int k = 0; k < planes && tmin <= tmax; ++k) {
    const float* nv = normals[k];
    const double den = nv[0] * (double(p1[0]) - p0[0]) + nv[1] * (double(p1[1]) - p0[1]) + nv[2] * (double(p1[2]) - p0[2]);
    if (den == 0) continue;
    const double t = (offsets[k] - (nv[0] * double(p0[0]) + nv[1] * double(p0[1]) + nv[2] * double(p0[2]))) / den;
    if (den < 0) tmin = std::max(tmin, t);
    else tmax = std::min(tmax, t);
  }
  return tmin <= tmax;
}

int LX_RT_Triangle_In_Voxel(const float* p0, const float* p1, const float* p2, int axis, float x, float y, float z) {
  rt_stats().insertion_attempts++;
  return Cell_Test(p0, p1, p2, axis).holds(float(x), float(y), float(z));
}

int LX_RT_Build_Grid_Cells(LX_Voxel_Cells* g, const LX_Voxel_List* list, LX_RT_Grid_Job* job) {
  return create_grid(g, list, job);
}
