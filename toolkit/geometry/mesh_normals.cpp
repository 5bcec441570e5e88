// Vertex normals of a mesh from its facet normals, by smoothing angle or by
// smoothing-group masks, and the normal repairs of the exporters' path.
//
// Each corner's normal averages the facet normals of the corners at its
// vertex that pass the test (angle, or mask bits that chain together),
// found through the corners grouped by vertex (one counting sort). Each
// vertex is sorted out once: when every corner there passes the test of
// every other, all take one whole average; by masks, each mask component
// takes one; otherwise (by angle) its corners' normals are listed. While
// that takes less room than the corner lists and facet normals, those go
// before the corners are numbered; a vertex shared by many polygons is
// grouped once (equal facet normals, connected mask bits). Corners are
// numbered polygon by polygon, a normal reusing an equal one among the
// last 300 made. The facet normals, the vertices and the corners' normals
// are worked out in chunks on every worker of the toolkit's thread layer;
// the numbering takes the chunks in order on the calling thread, so the
// arrays are the ones a single thread makes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "toolkit/geometry/mesh_adjacency.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/runtime/work_crew.h"

namespace {

const char* const kCaller = "LX_IndexedPolygons_Calc_Normals()";
constexpr std::int32_t kWindow = 300;
// Polygons per job of the workers.
constexpr std::int32_t kChunk = 8192;
// Corners from which freed memory is given back to the system before the
// next large arrays (a call per small mesh of an import would cost more
// than it gives).
constexpr std::int32_t kLarge = 1 << 20;

// Left uninitialised unless asked (Sum{}): a vertex keeps 32 at hand.
struct Sum {
  double x, y, z;
  std::int32_t count;
  void add(const LdVector& n, std::int32_t times) {
    x += static_cast<double>(n.x) * times;
    y += static_cast<double>(n.y) * times;
    z += static_cast<double>(n.z) * times;
    count += times;
  }
};

// The corner normal from what was included: one normal as it is, several
// averaged and normalised.
LdVector average(const Sum& s, const LdVector& single) {
  if (s.count <= 1) return single;
  LdVector n{static_cast<float>(s.x / s.count), static_cast<float>(s.y / s.count), static_cast<float>(s.z / s.count)};
  LX_Normalize(&n.x);
  return n;
}

float clamped_dot(const LdVector& a, const LdVector& b) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z;
  if (d > 1.0f) d = 1.0f;
  if (d < -1.0f) d = -1.0f;
  return d;
}

bool same(const LdVector& a, const LdVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether a made normal is near enough to be taken for a new one.
bool near(const LdVector& m, const LdVector& n) {
  return std::fabs(m.x - n.x) < 1e-5f && std::fabs(m.y - n.y) < 1e-5f && std::fabs(m.z - n.z) < 1e-5f;
}

// The last answer at a vertex, to normal n: the newest normal near n
// among the kWindow made before `made` was reached.
struct Asked {
  std::int32_t v = -1, id = -1, made = 0;
  LdVector n{};
};
constexpr std::int32_t kRecheck = 48;  // normals made since, looked at one by one

// The normals made last (kWindow of them), searched for the newest one
// within 1e-5 of a new normal in every component. They are filed by the
// cell of their x component, cells 2e-5 wide: a normal that near lies in
// the query's cell or in the one next to it on the nearer side, so a
// query looks at two buckets (three in the cell's middle). Each bucket
// chains its ids newest first through a ring of the last 512, which the
// window never outruns.
class Recent_Normals {
 public:
  explicit Recent_Normals(const LdVector* values) : values_(values) {
    std::fill(std::begin(heads_), std::end(heads_), -1);
  }

  // The newest id in [made - kWindow, made) within 1e-5 of n, or -1.
  std::int32_t find(const LdVector& n, std::int32_t made) const {
    std::int32_t found = -1;
    auto walk = [&](std::int64_t cell) {
      for (std::int32_t id = heads_[bucket(cell)]; id >= 0 && id >= made - kWindow; id = next_[id & kRing]) {
        const LdVector& m = values_[id];
        if (id > found && near(m, n)) found = id;
      }
    };
    double fraction = 0.0;
    const std::int64_t cell = cell_of(n.x, &fraction);
    walk(cell);
    if (cell == kFar) return found;
    if (fraction < 0.501) walk(cell - 1);
    if (fraction > 0.499) walk(cell + 1);
    return found;
  }

  // Files id (values[id]), the newest made.
  void insert(std::int32_t id) {
    double fraction = 0.0;
    std::int32_t& head = heads_[bucket(cell_of(values_[id].x, &fraction))];
    next_[id & kRing] = head;
    head = id;
  }

 private:
  static constexpr std::int32_t kRing = 511;
  static_assert(kRing + 1 > kWindow);
  static constexpr std::int64_t kFar = INT64_MIN;  // the cell of components beyond the grid (or NaN)

  static std::int64_t cell_of(float x, double* fraction) {
    const double q = static_cast<double>(x) * 5e4;
    if (!(std::fabs(q) < 1099511627776.0)) return kFar;  // 2^40; such components match only their equals
    const double k = std::floor(q);
    *fraction = q - k;
    return static_cast<std::int64_t>(k);
  }
  static std::size_t bucket(std::int64_t cell) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(cell) * 0x9e3779b97f4a7c15ULL) >> 52);
  }

  const LdVector* values_;
  std::int32_t heads_[4096];
  std::int32_t next_[kRing + 1] = {};
};

struct Group {
  LdVector n;
  std::int32_t weight;
};

// What a vertex with many corners keeps, worked out once before the
// corners are: its corners grouped by facet normal (angle), or its mask
// components (masks: the component of each bit, and each one's sum).
struct Crowd {
  std::vector<Group> groups;
  int root[32];
  Sum sums[32] = {};
};

// Vertices with more corners than this are grouped once instead of being
// searched corner by corner.
constexpr std::int32_t kCrowd = 24;

// The whole averages of the vertices met lately, one table per job slot.
struct Whole {
  std::int32_t v = -1;
  LdVector n;
};
// The vertices those tables and the last answers remember, by number: at
// most 4096, fewer for a small mesh (an import of many small meshes makes
// them once for each).
std::size_t remembered(std::int32_t vertices) {
  return std::bit_ceil(static_cast<std::size_t>(std::clamp<std::int32_t>(vertices, 16, 4096)));
}

// How the corners at a vertex take their normals.
enum Answer : std::uint8_t {
  kWhole,   // all the same: answers[v]
  kListed,  // each its own, listed: answers[v] holds where and how many
  kWorked,  // each its own, worked out when asked (corner())
};

// A corner's normal kept with its polygon (angle), or a mask component's
// with its bits (masks); `own`: the corner takes its own facet normal.
struct Listed {
  std::int32_t key;
  std::int32_t own;
  LdVector n;
};

struct Work {
  const LX_IndexedPolygons_Struct* mesh = nullptr;
  LX_Written_Whole<LdVector> facet;
  LX_IP_Corner_Lists corners;
  bool by_masks = false;
  float c = 0.0f;
  const std::int32_t* masks = nullptr;
  std::unordered_map<std::int32_t, Crowd> crowds;
  std::size_t tables = 16;  // entries of the tables of whole averages and last answers

  // Per vertex: how its corners take their normals, and the normal they
  // all take, or (listed) the first and the number of their entries in
  // `listed`, kept in the normal's bytes.
  std::vector<Answer> answer;
  LX_Written_Whole<LdVector> answers;
  std::vector<Listed> listed;

  static LdVector place_of(std::int32_t first, std::int32_t count) {
    LdVector n{};
    std::memcpy(&n.x, &first, sizeof first);
    std::memcpy(&n.y, &count, sizeof count);
    return n;
  }
  static void place_in(const LdVector& n, std::int32_t* first, std::int32_t* count) {
    std::memcpy(first, &n.x, sizeof *first);
    std::memcpy(count, &n.y, sizeof *count);
  }

  // Whether every corner at v passes the test of every other (by angle,
  // which is symmetric), so that all take the whole average.
  bool all_alike(std::int32_t b, std::int32_t e) const {
    if (e - b > kCrowd) return false;
    const std::int32_t* q = corners.polygon.data();
    for (std::int32_t i = b; i < e; ++i)
      for (std::int32_t j = i + 1; j < e; ++j)
        if (q[i] != q[j] && !(c < clamped_dot(facet[static_cast<std::size_t>(q[i])], facet[static_cast<std::size_t>(q[j])])))
          return false;
    return true;
  }

  // Sorts out vertex v: its answer, and (listed) its corners' normals
  // appended to `found` (their first is then the place in `found`).
  void sort_out(std::int32_t v, std::vector<Listed>& found, Whole* wholes) {
    const std::int32_t b = corners.begin(v), e = corners.end(v);
    answer[v] = kWhole;
    if (e - b == 0) {
      answers[v] = LdVector{0.0f, 0.0f, 1.0f};  // no corner asks
    } else if (e - b == 1) {
      answers[v] = facet[static_cast<std::size_t>(corners.polygon[b])];
    } else if (by_masks) {
      sort_out_masks(v, b, e, found);
    } else if (all_alike(b, e)) {
      answers[v] = whole(v, b, e, wholes);
    } else {
      answer[v] = kListed;
      answers[v] = place_of(static_cast<std::int32_t>(found.size()), e - b);
      for (std::int32_t i = b; i < e; ++i)
        found.push_back({corners.polygon[i], 0, corner(corners.polygon[i], v, wholes)});
    }
  }

  // By masks a corner takes the average of its mask's component at the
  // vertex (the corners whose masks chain to its bits, in list order), or
  // its own facet normal when its mask is 0 or the component is itself
  // alone: one sum per component, listed by the component's bits.
  void sort_out_masks(std::int32_t v, std::int32_t b, std::int32_t e, std::vector<Listed>& found) {
    const std::int32_t* q = corners.polygon.data();
    int parent[32];
    std::uint32_t present = 0;
    bool zero = false;
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[q[i]]);
      if (!m) {
        zero = true;
        continue;
      }
      for (std::uint32_t fresh = m & ~present; fresh; fresh &= fresh - 1) parent[__builtin_ctz(fresh)] = __builtin_ctz(fresh);
      present |= m;
      const int low = __builtin_ctz(m);
      for (std::uint32_t rest = m & (m - 1); rest; rest &= rest - 1) {
        const int x = find(parent, low), y = find(parent, __builtin_ctz(rest));
        if (x != y) parent[y] = x;
      }
    }
    // One sum per component, in the order the components are met.
    constexpr int kNone = -1;
    int slot_of[32];
    Sum sums[32];
    std::uint32_t bits[32];
    int components = 0;
    for (std::uint32_t rest = present; rest; rest &= rest - 1) slot_of[__builtin_ctz(rest)] = kNone;
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[q[i]]);
      if (!m) continue;
      int& slot = slot_of[find(parent, __builtin_ctz(m))];
      if (slot == kNone) {
        slot = components++;
        sums[slot] = Sum{};
        bits[slot] = 0;
      }
      sums[slot].add(facet[static_cast<std::size_t>(q[i])], 1);
      bits[slot] |= m;
    }
    if (!zero && components == 1) {
      answers[v] = average(sums[0], facet[static_cast<std::size_t>(q[b])]);  // more than one corner: averaged
      return;
    }
    answer[v] = kListed;
    answers[v] = place_of(static_cast<std::int32_t>(found.size()), components);
    for (int k = 0; k < components; ++k)
      found.push_back({static_cast<std::int32_t>(bits[k]), sums[k].count <= 1,
                       sums[k].count <= 1 ? LdVector{} : average(sums[k], LdVector{})});
  }

  // The facet normal of polygon p, whose entries start at `entries`: kept,
  // or (once the facet normals are freed) made again, the same bits, once
  // for the polygon's corners (*made says whether *n holds it).
  LdVector own(std::int32_t p, const std::int32_t* entries, LdVector* n, bool* made) const {
    if (!facet.empty()) return facet[static_cast<std::size_t>(p)];
    if (!*made)
      make_indexed_normal(mesh->vertices.values, entries, mesh->vertices_per_polygon[p], &n->x, mesh->vertices.count);
    *made = true;
    return *n;
  }

  // The normal that polygon p's corner at vertex v (0-based) takes.
  LdVector candidate(std::int32_t p, std::int32_t v, const std::int32_t* entries, Whole* wholes, LdVector* own_n,
                     bool* own_made) const {
    if (answer[v] == kWhole) return answers[v];
    if (answer[v] == kWorked) return corner(p, v, wholes);
    std::int32_t first = 0, count = 0;
    place_in(answers[v], &first, &count);
    const Listed* l = listed.data() + first;
    if (by_masks) {
      const auto mp = static_cast<std::uint32_t>(masks[p]);
      for (std::int32_t i = 0; i < count && mp; ++i)
        if (static_cast<std::uint32_t>(l[i].key) & mp) return l[i].own ? own(p, entries, own_n, own_made) : l[i].n;
      return own(p, entries, own_n, own_made);
    }
    for (std::int32_t i = 0; i < count; ++i)
      if (l[i].key == p) return l[i].n;
    return corner(p, v, wholes);  // not reached: every corner of v is listed
  }

  static int find(int* parent, int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }

  // The crowd of vertex v, made before the workers read it.
  void make_crowd(std::int32_t v) {
    Crowd& k = crowds[v];
    const std::int32_t b = corners.begin(v), e = corners.end(v);
    if (!by_masks) {
      for (std::int32_t i = b; i < e; ++i) {
        const LdVector& n = facet[static_cast<std::size_t>(corners.polygon[i])];
        bool seen = false;
        for (Group& g : k.groups)
          if (same(g.n, n)) {
            ++g.weight;
            seen = true;
            break;
          }
        if (!seen) k.groups.push_back({n, 1});
      }
      return;
    }
    int parent[32];
    for (int i = 0; i < 32; ++i) parent[i] = i;
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
      if (!m) continue;
      const int low = __builtin_ctz(m);
      for (std::uint32_t rest = m & (m - 1); rest; rest &= rest - 1) {
        const int x = find(parent, low), y = find(parent, __builtin_ctz(rest));
        if (x != y) parent[y] = x;
      }
    }
    for (int i = 0; i < 32; ++i) k.root[i] = find(parent, i);
    for (std::int32_t i = b; i < e; ++i) {
      const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
      if (m) k.sums[k.root[__builtin_ctz(m)]].add(facet[static_cast<std::size_t>(corners.polygon[i])], 1);
    }
  }

  // The average of every corner at v, which every corner whose test
  // passes them all takes: a smooth vertex sums and normalises once.
  LdVector whole(std::int32_t v, std::int32_t b, std::int32_t e, Whole* wholes) const {
    Whole& w = wholes[static_cast<std::size_t>(v) & (tables - 1)];
    if (w.v != v) {
      Sum s{};
      for (std::int32_t i = b; i < e; ++i) s.add(facet[static_cast<std::size_t>(corners.polygon[i])], 1);
      w.v = v;
      w.n = average(s, facet[static_cast<std::size_t>(corners.polygon[b])]);
    }
    return w.n;
  }

  // The normal of polygon p's corner at vertex v (0-based).
  LdVector corner(std::int32_t p, std::int32_t v, Whole* wholes) const {
    const LdVector& np = facet[static_cast<std::size_t>(p)];
    const std::int32_t b = corners.begin(v), e = corners.end(v);
    if (e - b <= 1) return np;
    if (by_masks) {
      const auto mp = static_cast<std::uint32_t>(masks[p]);
      if (!mp) return np;
      if (e - b > kCrowd) {
        const Crowd& k = crowds.find(v)->second;
        return average(k.sums[k.root[__builtin_ctz(mp)]], np);
      }
      // The bits that chain to p's through the masks at this vertex.
      std::uint32_t closure = mp;
      for (bool grew = true; grew;) {
        grew = false;
        for (std::int32_t i = b; i < e; ++i) {
          const auto m = static_cast<std::uint32_t>(masks[corners.polygon[i]]);
          if ((m & closure) && (m & ~closure)) closure |= m, grew = true;
        }
      }
      bool all = true;
      for (std::int32_t i = b; i < e && all; ++i) all = static_cast<std::uint32_t>(masks[corners.polygon[i]]) & closure;
      if (all) return whole(v, b, e, wholes);
      Sum s{};
      for (std::int32_t i = b; i < e; ++i)
        if (static_cast<std::uint32_t>(masks[corners.polygon[i]]) & closure)
          s.add(facet[static_cast<std::size_t>(corners.polygon[i])], 1);
      return average(s, np);
    }
    Sum s{};
    if (e - b > kCrowd) {
      bool self_included = false;
      for (const Group& g : crowds.find(v)->second.groups) {
        if (c < clamped_dot(g.n, np)) {
          s.add(g.n, g.weight);
          if (same(g.n, np)) self_included = true;
        }
      }
      if (!self_included) {
        // The polygon's own corners count even when its normal fails its own test.
        std::int32_t own = 0;
        for (std::int32_t i = b; i < e; ++i) own += corners.polygon[i] == p;
        s.add(np, own);
      }
      return average(s, np);
    }
    bool all = true;
    for (std::int32_t i = b; i < e && all; ++i) {
      const std::int32_t q = corners.polygon[i];
      all = q == p || c < clamped_dot(facet[static_cast<std::size_t>(q)], np);
    }
    if (all) return whole(v, b, e, wholes);
    for (std::int32_t i = b; i < e; ++i) {
      const std::int32_t q = corners.polygon[i];
      const LdVector& nq = facet[static_cast<std::size_t>(q)];
      if (q == p || c < clamped_dot(nq, np)) s.add(nq, 1);
    }
    return average(s, np);
  }
};

// True when no vertex is named by more than one corner of the polygons
// that take normals (three corners or more).
bool lone_corners(const LX_IndexedPolygons_Struct* mesh) {
  const std::int32_t vertices = mesh->vertices.count;
  const std::int32_t* e = mesh->vertices.indices;
  std::vector<std::uint64_t> seen((static_cast<std::size_t>(vertices) + 63) / 64, 0);
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int64_t end = first + mesh->vertices_per_polygon[p];
    if (mesh->vertices_per_polygon[p] >= 3)
      for (std::int64_t i = first; i < end; ++i) {
        const std::int32_t v = e[i];
        if (v < 1 || v > vertices) continue;
        std::uint64_t& word = seen[static_cast<std::size_t>(v - 1) / 64];
        const std::uint64_t bit = std::uint64_t{1} << ((v - 1) % 64);
        if (word & bit) return false;
        word |= bit;
      }
    first = end;
  }
  return true;
}

// A chunk of polygons under way: [p0, p1), their entries from `first`.
struct Chunk {
  std::int32_t p0 = 0, p1 = 0;
  std::int64_t first = 0, end = 0;
};

// Hands out the mesh's polygons chunk by chunk, in order.
class Chunker {
 public:
  explicit Chunker(const LX_IndexedPolygons_Struct* mesh) : mesh_(mesh) {}
  bool next(Chunk* c) {
    if (p_ >= mesh_->polygons) return false;
    c->p0 = p_;
    c->p1 = p_ + std::min(kChunk, mesh_->polygons - p_);
    c->first = entry_;
    for (std::int32_t p = c->p0; p < c->p1; ++p) entry_ += mesh_->vertices_per_polygon[p];
    c->end = entry_;
    p_ = c->p1;
    return true;
  }

 private:
  const LX_IndexedPolygons_Struct* mesh_;
  std::int32_t p_ = 0;
  std::int64_t entry_ = 0;
};

// Thrown from a chunk's finish when the user interrupts.
struct Interrupted {};

}  // namespace

int LX_IndexedPolygons_Calc_Normals(LdToken mode, LX_IndexedPolygons_Struct* mesh, float angle,
                                    const std::int32_t* masks) {
  if (!mesh || mesh->polygons <= 0) return 0;
  const bool by_masks = mode == Lt_BITMASKS;
  if (by_masks && !masks) return 0;
  const std::int32_t polygons = mesh->polygons;
  const bool progress = polygons > 10 && LX_IP_Progress_Allowed();
  const std::int32_t* vi = mesh->vertices.indices;
  const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
  std::vector<Chunk> chunks(window);

  Work w;
  w.mesh = mesh;
  w.by_masks = by_masks;
  w.masks = masks;
  w.tables = remembered(mesh->vertices.count);
  w.c = static_cast<float>(std::cos(static_cast<double>(angle) * 3.14159265358979323846 / 180.0));
  bool lone = false;
  // What the reader freed (in its helpers' arenas too) goes back first: the
  // arrays below are new pages beside it otherwise.
  if (mesh->indices >= kLarge) LX_Return_Free_Memory();
  try {
    // A mesh whose corners all have vertices of their own (no welding) needs
    // neither facet normals kept nor corner lists: every corner takes its
    // polygon's normal, made when the polygon's corners are numbered.
    lone = lone_corners(mesh);
    if (!lone) {
      w.facet.resize(static_cast<std::size_t>(polygons));
      LX_Advise_Huge_Pages(w.facet.data(), w.facet.size() * sizeof(LdVector));
      w.corners.first.assign(static_cast<std::size_t>(mesh->vertices.count) + 1, 0);
    }
    Chunker chunker(mesh);
    LX_Run_Ordered(
        lone ? 1 : window, [&](std::uint64_t, std::size_t slot) { return chunker.next(&chunks[slot]); },
        [&](std::uint64_t, std::size_t slot) {
          if (lone) return;
          const Chunk& k = chunks[slot];
          std::int64_t first = k.first;
          for (std::int32_t p = k.p0; p < k.p1; ++p) {
            const std::int16_t n = mesh->vertices_per_polygon[p];
            if (n >= 3)
              make_indexed_normal(mesh->vertices.values, vi + first, n, &w.facet[p].x, mesh->vertices.count);
            else
              w.facet[p] = LdVector{0.0f, 0.0f, 1.0f};
            first += n;
          }
        },
        [&](std::uint64_t, std::size_t slot) {
          const Chunk& k = chunks[slot];
          for (std::int32_t p = k.p0 == 0 ? 2000 : (k.p0 + 1999) / 2000 * 2000; p < k.p1; p += 2000) {
            if (progress) Lx_Report_Error(LX_INFO, "INFO_IP_COMPNORM_PASS1", kCaller, p, polygons);
            if (LX_Check_For_User_Interrupt_With_Stats(p, polygons)) throw Interrupted{};
          }
        });
    if (!lone) {
      // The counting sort in runs of polygons on the workers (a count array
      // of the vertices each), for meshes of several chunks.
      w.corners.build_in_parts(mesh, polygons >= 2 * kChunk ? std::min(LX_Work_Crew_Size(), 4) : 1);
      const std::int32_t vertices = mesh->vertices.count;
      for (std::int32_t v = 0; v < vertices; ++v)
        if (w.corners.end(v) - w.corners.begin(v) > kCrowd) w.make_crowd(v);
      // Each vertex sorted out once, in chunks on the workers. While what
      // is listed takes less room than the corner lists and facet normals,
      // those go before the corners are numbered.
      w.answer.resize(static_cast<std::size_t>(vertices));
      w.answers.resize(static_cast<std::size_t>(vertices));
      LX_Advise_Huge_Pages(w.answers.data(), w.answers.size() * sizeof(LdVector));
      const std::size_t most_listed =
          (static_cast<std::size_t>(w.corners.first[vertices]) * sizeof(std::int32_t) +
           static_cast<std::size_t>(polygons) * sizeof(LdVector) + static_cast<std::size_t>(vertices) * sizeof(std::int32_t)) /
          sizeof(Listed);
      bool worked = false;
      struct Vertex_Chunk {
        std::int32_t v0 = 0, v1 = 0;
        std::vector<Listed> found;
        std::vector<Whole> wholes;
      };
      std::vector<Vertex_Chunk> vertex_chunks(window);
      std::int32_t next = 0;
      LX_Run_Ordered(
          window,
          [&](std::uint64_t, std::size_t slot) {
            if (next >= vertices) return false;
            Vertex_Chunk& k = vertex_chunks[slot];
            k.v0 = next;
            k.v1 = next = next + std::min(kChunk, vertices - next);
            k.found.clear();
            if (k.wholes.empty()) k.wholes.resize(w.tables);
            return true;
          },
          [&](std::uint64_t, std::size_t slot) {
            Vertex_Chunk& k = vertex_chunks[slot];
            for (std::int32_t v = k.v0; v < k.v1; ++v) w.sort_out(v, k.found, k.wholes.data());
          },
          [&](std::uint64_t, std::size_t slot) {
            Vertex_Chunk& k = vertex_chunks[slot];
            if (k.found.empty()) return;
            worked = worked || w.listed.size() + k.found.size() > most_listed;
            const auto base = static_cast<std::int32_t>(w.listed.size());
            if (!worked) w.listed.insert(w.listed.end(), k.found.begin(), k.found.end());
            for (std::int32_t v = k.v0; v < k.v1; ++v) {
              if (w.answer[v] != kListed) continue;
              if (worked) {
                w.answer[v] = kWorked;
                continue;
              }
              std::int32_t first = 0, count = 0;
              Work::place_in(w.answers[v], &first, &count);
              w.answers[v] = Work::place_of(base + first, count);
            }
          });
      if (!worked) {
        w.facet = {};
        w.corners = {};
        w.crowds = {};
        if (mesh->indices >= kLarge) LX_Return_Free_Memory();
      }
    }
  } catch (const Interrupted&) {
    return -1;
  } catch (const std::bad_alloc&) {
    LX_Report_Memory_Shortage(LX_FATAL, kCaller, 0);
    return -1;
  }

  // Corner by corner, polygon by polygon, into arrays installed at the end.
  // The normal array has room for one per corner from the start: only the
  // pages written count, where growing it would copy what it holds.
  const std::int64_t room = mesh->indices;
  auto* normals = static_cast<LdVector*>(LX_Alloc_Mem(kCaller, 0, 0, room * static_cast<std::int64_t>(sizeof(LdVector))));
  auto* index = static_cast<std::int32_t*>(LX_Alloc_Mem(kCaller, 0, 0, static_cast<std::int64_t>(mesh->indices) * sizeof(std::int32_t)));
  std::int32_t made = 0;
  try {
    Recent_Normals recent(normals);
    std::vector<Asked> last_asked(lone ? 0 : w.tables);
    // Each job slot's candidate normals, one per entry of its chunk, and
    // its table of whole averages.
    std::vector<LX_Written_Whole<LdVector>> candidates(window);
    std::vector<std::vector<Whole>> wholes(window);
    Chunker chunker(mesh);
    LX_Run_Ordered(
        window,
        [&](std::uint64_t, std::size_t slot) {
          if (!chunker.next(&chunks[slot])) return false;
          candidates[slot].resize(static_cast<std::size_t>(chunks[slot].end - chunks[slot].first));
          if (!lone && wholes[slot].empty()) wholes[slot].resize(w.tables);
          return true;
        },
        [&](std::uint64_t, std::size_t slot) {
          const Chunk& k = chunks[slot];
          // The numbering writes this chunk's indices next: their pages
          // are faulted in here, beside the other workers.
          LX_Populate_Pages(index + k.first, static_cast<std::size_t>(k.end - k.first) * sizeof *index);
          LdVector* out = candidates[slot].data() - k.first;
          std::int64_t first = k.first;
          for (std::int32_t p = k.p0; p < k.p1; ++p) {
            const std::int16_t n = mesh->vertices_per_polygon[p];
            const std::int64_t end = first + n;
            if (n >= 3) {
              if (lone) {
                LdVector facet;
                make_indexed_normal(mesh->vertices.values, vi + first, n, &facet.x, mesh->vertices.count);
                for (std::int64_t i = first; i < end; ++i) out[i] = facet;
              } else {
                // A vertex whose corners all take one normal is read where
                // it is numbered, not copied through another processor.
                LdVector own_n;
                bool own_made = false;
                for (std::int64_t i = first; i < end; ++i)
                  if (vi[i] >= 1 && vi[i] <= mesh->vertices.count && w.answer[vi[i] - 1] != kWhole)
                    out[i] = w.candidate(p, vi[i] - 1, vi + first, wholes[slot].data(), &own_n, &own_made);
              }
            }
            first = end;
          }
        },
        [&](std::uint64_t, std::size_t slot) {
          const Chunk& k = chunks[slot];
          const LdVector* in = candidates[slot].data() - k.first;
          std::int64_t end = k.first;
          for (std::int32_t p = k.p0; p < k.p1; ++p) {
            const std::int64_t first = end;
            end += mesh->vertices_per_polygon[p];
            if (p >= 1000 && p % 1000 == 0 && progress)
              Lx_Report_Error(LX_INFO, "INFO_IP_COMPNORM_PASS2", kCaller, p, polygons);
            if (p >= 500 && p % 500 == 0 && LX_Check_For_User_Interrupt_With_Stats(p, polygons)) throw Interrupted{};
            if (mesh->vertices_per_polygon[p] < 3) {
              for (std::int64_t i = first; i < end; ++i) index[i] = vi[i] == LX_IP_HOLE ? LX_IP_HOLE : -1;
              continue;
            }
            // With lone corners the polygon's corners share one normal: the
            // search of its first corner answers for the others.
            std::int32_t polygon_normal = 0;
            for (std::int64_t i = first; i < end; ++i) {
              if (vi[i] == LX_IP_HOLE) {
                index[i] = LX_IP_HOLE;
                continue;
              }
              if (vi[i] < 1 || vi[i] > mesh->vertices.count) {
                index[i] = -1;
                continue;
              }
              if (polygon_normal) {
                index[i] = polygon_normal;
                continue;
              }
              const std::int32_t v = vi[i] - 1;
              const LdVector& n = lone || w.answer[v] != kWhole ? in[i] : w.answers[v];
              // A vertex asked the same normal again (all its corners take
              // one, mostly): the last answer stands unless a normal made
              // since is as near, or it left the window.
              Asked* asked = lone ? nullptr : &last_asked[static_cast<std::size_t>(v) & (w.tables - 1)];
              std::int32_t found = -1;
              if (asked && asked->v == v && same(asked->n, n) && made - asked->made <= kRecheck) {
                for (std::int32_t id = made - 1; id >= asked->made && found < 0; --id)
                  if (near(normals[id], n)) found = id;
                if (found < 0 && asked->id >= made - kWindow) found = asked->id;
              } else {
                found = recent.find(n, made);
              }
              if (found < 0) {
                normals[made] = n;  // at most one per corner: within the room
                recent.insert(made);
                found = made++;
              }
              index[i] = found + 1;
              if (asked) *asked = {v, found, made, n};
              if (lone) polygon_normal = found + 1;
            }
          }
        });
  } catch (const Interrupted&) {
    Lx_Free_Memory(normals);
    Lx_Free_Memory(index);
    return -1;
  } catch (const std::bad_alloc&) {
    Lx_Free_Memory(normals);
    Lx_Free_Memory(index);
    LX_Report_Memory_Shortage(LX_FATAL, kCaller, 0);
    return -1;
  }
  if (made == 0) {
    Lx_Free_Memory(normals);
    Lx_Free_Memory(index);
    return 0;
  }
  if (made < room) {
    if (void* smaller = LX_Realloc_Mem(kCaller, 1, normals, static_cast<std::int64_t>(made) * sizeof(LdVector),
                                       room * static_cast<std::int64_t>(sizeof(LdVector))))
      normals = static_cast<LdVector*>(smaller);
  }
  LX_IP_Replace_Values(&mesh->normals, normals, made);
  LX_IP_Replace_Indices(&mesh->normals, index);
  return made;
}

// --- repairs of the exporters' path --------------------------------------------------

void LX_Calc_IP_VertexNormals_From_GeoNormals(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || mesh->normals.count <= 0 || !mesh->normals.values || !mesh->normals.indices) return;
  mesh->normals.shared = 0;
  const std::int32_t* vi = mesh->vertices.indices;
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons && p < mesh->normals.count; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    LdVector& normal = mesh->normals.values[p];
    if (n >= 3) make_indexed_normal(mesh->vertices.values, vi + first, n, &normal.x, mesh->vertices.count);
    else normal = {0.0f, 1.0f, 0.0f};
    for (std::int64_t i = first; i < first + n; ++i)
      mesh->normals.indices[i] = vi[i] == LX_IP_HOLE ? LX_IP_HOLE : p + 1;
    first += n;
  }
}

void LX_RemoveNegativeIndicesFromArray(LX_IP_Attribute* slot, std::int32_t indices, const float* fallback) {
  if (!slot || slot->shared || slot->count <= 0 || !slot->values || !slot->indices) return;
  bool any = false;
  for (std::int32_t i = 0; i < indices && !any; ++i) any = slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE;
  if (!any) return;
  auto* grown = static_cast<LdVector*>(LX_Realloc_Mem("LX_RemoveNegativeIndicesFromArray()", 0, slot->values,
                                                      (static_cast<std::int64_t>(slot->count) + 1) * sizeof(LdVector),
                                                      static_cast<std::int64_t>(slot->count) * sizeof(LdVector)));
  if (!grown) return;
  slot->values = grown;
  slot->values[slot->count] = {fallback[0], fallback[1], fallback[2]};
  ++slot->count;
  for (std::int32_t i = 0; i < indices; ++i)
    if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) slot->indices[i] = slot->count;
}

void LX_RemoveNegativeIndicesFromNormalArray(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh) return;
  LX_IP_Attribute* slot = &mesh->normals;
  if (slot->shared || slot->count <= 0 || !slot->values || !slot->indices) return;
  const std::vector<std::int64_t> starts = LX_IP_Polygon_Starts(mesh);
  auto needs = [&](std::int32_t p) {
    if (mesh->vertices_per_polygon[p] < 3) return false;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) return true;
    return false;
  };
  std::int64_t extra = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) extra += needs(p);
  if (extra == 0) return;
  auto* grown = static_cast<LdVector*>(LX_Realloc_Mem("LX_RemoveNegativeIndicesFromNormalArray()", 0, slot->values,
                                                      (slot->count + extra) * static_cast<std::int64_t>(sizeof(LdVector)),
                                                      static_cast<std::int64_t>(slot->count) * sizeof(LdVector)));
  if (!grown) return;
  slot->values = grown;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (!needs(p)) continue;
    LdVector& n = slot->values[slot->count];
    make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + starts[p], mesh->vertices_per_polygon[p], &n.x,
                        mesh->vertices.count);
    ++slot->count;
    for (std::int64_t i = starts[p]; i < starts[p + 1]; ++i)
      if (slot->indices[i] < 0 && slot->indices[i] != LX_IP_HOLE) slot->indices[i] = slot->count;
  }
}
