// Per-vertex normals of the Wavefront faces that bring none of their own:
// at a vertex, the plane normals of the faces of one smoothing number are
// averaged; faces of other numbers keep their own normal there, and faces
// without a number get their plane normal at every corner.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/work_crew.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

namespace {

struct Averaged_Normal {
  float sum[3];
  std::int32_t count;
};

// One value per corner of the vertex-index table: a face's own 1-based
// normal index, or the 0-based output position of its averaged normal, or
// -1 for none. From the toolkit's allocator, so that it can become the
// mesh's normal indices (handed over).
std::int32_t* corner_normals = nullptr;
bool handed_over = false;
// The sums, one per new normal: at most one per corner, so they are given
// room for as many, of which only the pages written are the process's. Also
// from the toolkit's allocator, so that, normalised where they stand, they
// can become the mesh's normals (handed over).
Averaged_Normal* averaged = nullptr;
std::size_t averaged_count = 0;
LdVector* averaged_handed = nullptr;
bool computed = false;

constexpr int kMaxNewellPoints = 20;

void release_averaged() {
  if (!averaged_handed) Lx_Free_Memory(averaged);
  averaged = nullptr;
  averaged_count = 0;
  averaged_handed = nullptr;
}

// The averaged normal of sums a.
LdVector normal_of(const Averaged_Normal& a) {
  float v[3] = {a.sum[0] / static_cast<float>(a.count), a.sum[1] / static_cast<float>(a.count),
                a.sum[2] / static_cast<float>(a.count)};
  WAVE_Normalize_Vector(v);
  return {v[0], v[1], v[2]};
}

void release_corner_normals() {
  if (!handed_over) Lx_Free_Memory(corner_normals);
  corner_normals = nullptr;
  handed_over = false;
}

bool own_normals(const WAVE_Polygon& p) {
  return (p.flags & WAVE_POLYGON_NORMALS) && !(p.flags & (WAVE_POLYGON_BAD_NORMALS | WAVE_POLYGON_DROPPED));
}

std::int32_t clamp32(long long v) { return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v); }

void check_abort(long position, long total) {
  const WAVE_Data& d = wave;
  Import_Progress_Record progress{20, clamp32(position), clamp32(total), clamp32(d.split_objects + 1),
                                  clamp32(d.polygons_read)};
  if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("");
}

// Each product in double, each sum kept as a float. The sums are floats
// themselves: g++ 12's vectoriser keeps two of three double sums in double
// across the loop, dropping their rounding to float, so that an optimised
// build wrote another normal than a build with fewer optimisations.
void newell(const float (*pts)[3], int n, float scale, float* out) {
  float nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const float* p = pts[i];
    const float* q = pts[(i + 1) % n];
    nx = static_cast<float>(nx + (static_cast<double>(p[1] - q[1]) * scale) * (static_cast<double>(p[2] + q[2]) * scale));
    ny = static_cast<float>(ny + (static_cast<double>(p[2] - q[2]) * scale) * (static_cast<double>(p[0] + q[0]) * scale));
    nz = static_cast<float>(nz + (static_cast<double>(p[0] - q[0]) * scale) * (static_cast<double>(p[1] + q[1]) * scale));
  }
  out[0] = nx;
  out[1] = ny;
  out[2] = nz;
}

}  // namespace

double WAVE_Normalize_Vector(float* v) {
  const double squared = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                         static_cast<double>(v[2]) * v[2];
  if (squared < 1e-5) {
    v[0] = 0.0f, v[1] = 1.0f, v[2] = 0.0f;
    return -1.0;
  }
  const double length = std::sqrt(squared);
  const double inverse = 1.0 / length;
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] * inverse);
  return length;
}

namespace {

constexpr const char* kNoPlaneNormal = "Cannot compute plane normal. Defaulting to (0, 0, 1)\n";

// WAVE_Compute_Polygon_Normal without the warning, for any thread.
int plane_normal(const float (*points)[3], int n, float* normal) {
  if (n > kMaxNewellPoints) n = kMaxNewellPoints;
  if (n > 0) {
    newell(points, n, 1.0f, normal);
    if (WAVE_Normalize_Vector(normal) >= 0.0) return 1;
    // Tiny polygons: the same sums on coordinates scaled up.
    newell(points, n, 10000.0f, normal);
    if (WAVE_Normalize_Vector(normal) >= 0.0) return 1;
  }
  normal[0] = 0.0f, normal[1] = 0.0f, normal[2] = 1.0f;
  return 0;
}

}  // namespace

int WAVE_Compute_Polygon_Normal(const float (*points)[3], int n, float* normal) {
  const int made = plane_normal(points, n, normal);
  if (!made && obj_print_warnings) Import_IO_printf(kNoPlaneNormal);
  return made;
}

bool WAVE_Compute_Smoothing_Group_Normals() {
  WAVE_Data& d = wave;
  const std::size_t polygon_count = d.polygons.size();
  const std::size_t corners = d.vertex_indices.size();
  const std::size_t vertex_count = d.vertices.size();
  const long file_normals = static_cast<long>(d.normals.size());

  // Per-corner values: the faces' own normal indices first.
  release_corner_normals();
  const auto bytes = static_cast<std::int64_t>(corners * sizeof(std::int32_t));
  corner_normals = static_cast<std::int32_t*>(Lx_Alloc_Memory(0, 0, bytes));
  if (!corner_normals) WAVE_Out_Of_Memory_For_Polygons(bytes);
  std::fill_n(corner_normals, corners, -1);
  std::size_t normal_cursor = 0;
  for (std::size_t p = 0; p < polygon_count; ++p) {
    const WAVE_Polygon& poly = d.polygons[p];
    if (!(poly.flags & WAVE_POLYGON_NORMALS)) continue;
    if (own_normals(poly))
      for (std::uint32_t c = 0; c < poly.corners; ++c)
        corner_normals[poly.first + c] = d.normal_indices[normal_cursor + c];
    normal_cursor += poly.corners;
  }
  d.normal_index_count = static_cast<long>(corners);
  d.normal_indices.clear();

  // Plane normals of the faces that need them.
  // Each polygon's alone, in chunks on every worker; the degenerate ones
  // are said in order.
  Import_IO_Display_Info_Text("Computing geometric normals for each polygon...");
  std::vector<float> plane(polygon_count * 3, 0.0f);
  {
    constexpr std::size_t kChunk = 16384;
    const std::size_t window = LX_Work_Window(LX_Work_Crew_Size());
    std::vector<std::size_t> degenerate(window);
    LX_Run_Ordered(
        window,
        [&](std::uint64_t j, std::size_t slot) {
          degenerate[slot] = 0;
          return j * kChunk < polygon_count;
        },
        [&](std::uint64_t j, std::size_t slot) {
          float points[kMaxNewellPoints][3];
          const std::size_t end = std::min<std::size_t>(polygon_count, (j + 1) * kChunk);
          for (std::size_t p = j * kChunk; p < end; ++p) {
            const WAVE_Polygon& poly = d.polygons[p];
            if (own_normals(poly) || (poly.flags & WAVE_POLYGON_DROPPED)) continue;
            const int n = poly.corners < kMaxNewellPoints ? poly.corners : kMaxNewellPoints;
            for (int c = 0; c < n; ++c) {
              const WAVE_Vertex& v = d.vertices[static_cast<std::size_t>(d.vertex_indices[poly.first + c] - 1)];
              points[c][0] = v.x, points[c][1] = v.y, points[c][2] = v.z;
            }
            if (!plane_normal(points, n, &plane[p * 3])) ++degenerate[slot];
          }
        },
        [&](std::uint64_t, std::size_t slot) {
          if (obj_print_warnings)
            for (std::size_t i = 0; i < degenerate[slot]; ++i) Import_IO_printf(kNoPlaneNormal);
        });
  }

  // The faces of each smoothing number, in table order, bucketed once so
  // that every face is visited once whatever the count of numbers.
  const std::size_t numbers = d.smoothing_numbers.size();
  std::vector<std::int32_t> position_of(65536, -1);
  for (std::size_t i = 0; i < numbers; ++i)
    if (d.smoothing_numbers[i] != 0) position_of[static_cast<std::uint16_t>(d.smoothing_numbers[i])] = static_cast<std::int32_t>(i);
  std::vector<std::uint32_t> bucket_start(numbers + 1, 0);
  for (std::size_t p = 0; p < polygon_count; ++p) {
    const WAVE_Polygon& poly = d.polygons[p];
    if (own_normals(poly) || (poly.flags & WAVE_POLYGON_DROPPED)) continue;
    const std::int32_t at = position_of[static_cast<std::uint16_t>(d.states[poly.state].smoothing)];
    if (at >= 0) ++bucket_start[static_cast<std::size_t>(at) + 1];
  }
  for (std::size_t i = 0; i < numbers; ++i) bucket_start[i + 1] += bucket_start[i];
  std::vector<std::uint32_t> order(bucket_start[numbers]);
  {
    std::vector<std::uint32_t> fill(bucket_start.begin(), bucket_start.end() - 1);
    for (std::size_t p = 0; p < polygon_count; ++p) {
      const WAVE_Polygon& poly = d.polygons[p];
      if (own_normals(poly) || (poly.flags & WAVE_POLYGON_DROPPED)) continue;
      const std::int32_t at = position_of[static_cast<std::uint16_t>(d.states[poly.state].smoothing)];
      if (at >= 0) order[fill[static_cast<std::size_t>(at)]++] = static_cast<std::uint32_t>(p);
    }
  }
  position_of = {};

  // The vertex-to-normal map, emptied for each number by a new stamp.
  std::vector<std::uint32_t> stamp(vertex_count, 0);
  std::vector<std::int32_t> entry_of(vertex_count, 0);
  release_averaged();
  d.averaged_normals = 0;
  {
    const auto sums = static_cast<std::int64_t>(corners * sizeof(Averaged_Normal));
    averaged = static_cast<Averaged_Normal*>(Lx_Alloc_Memory(0, 0, sums));
    if (!averaged) WAVE_Out_Of_Memory_For_Polygons(sums);
  }
  for (std::size_t i = 0; i < numbers; ++i) {
    if (numbers >= 20 && (i % 200 == 0 || i + 1 == numbers)) check_abort(static_cast<long>(i), static_cast<long>(numbers));
    const std::int16_t number = d.smoothing_numbers[i];
    if (number == 0) continue;
    Import_IO_Display_Info_Text(
        LX_Format("Computing vertex normals for smoothing group %d of %ld.", number, static_cast<long>(numbers)).c_str());
    const auto generation = static_cast<std::uint32_t>(i + 1);
    for (std::uint32_t o = bucket_start[i]; o < bucket_start[i + 1]; ++o) {
      if (numbers < 20 && (o - bucket_start[i]) % 200 == 199)
        check_abort(static_cast<long>(order[o]), static_cast<long>(polygon_count));
      const WAVE_Polygon& poly = d.polygons[order[o]];
      const float* normal = &plane[static_cast<std::size_t>(order[o]) * 3];
      for (std::uint32_t c = 0; c < poly.corners; ++c) {
        const auto v = static_cast<std::size_t>(d.vertex_indices[poly.first + c] - 1);
        std::int32_t entry;
        if (stamp[v] == generation) {
          entry = entry_of[v];
          Averaged_Normal& a = averaged[static_cast<std::size_t>(entry)];
          a.sum[0] += normal[0], a.sum[1] += normal[1], a.sum[2] += normal[2];
          ++a.count;
        } else {
          entry = static_cast<std::int32_t>(averaged_count);
          averaged[averaged_count++] = {{normal[0], normal[1], normal[2]}, 1};
          stamp[v] = generation;
          entry_of[v] = entry;
        }
        corner_normals[poly.first + c] = static_cast<std::int32_t>(file_normals + entry);
      }
    }
  }
  stamp = {};
  entry_of = {};
  order = {};

  // Faces without a smoothing number: one flat normal each.
  Import_IO_Display_Info_Text("Computing vertex normals for polygons with no smoothing numbers.");
  const std::size_t quarter = polygon_count / 4;
  std::size_t since = 0;
  for (std::size_t p = 0; p < polygon_count; ++p) {
    if (quarter && ++since >= quarter) {
      since = 0;
      check_abort(static_cast<long>(p), static_cast<long>(polygon_count));
    }
    const WAVE_Polygon& poly = d.polygons[p];
    if (own_normals(poly) || (poly.flags & WAVE_POLYGON_DROPPED)) continue;
    bool none = true;
    for (std::uint32_t c = 0; c < poly.corners && none; ++c) none = corner_normals[poly.first + c] == -1;
    if (!none) continue;
    const auto position = static_cast<std::int32_t>(file_normals + static_cast<long>(averaged_count));
    averaged[averaged_count++] = {{plane[p * 3], plane[p * 3 + 1], plane[p * 3 + 2]}, 1};
    for (std::uint32_t c = 0; c < poly.corners; ++c) corner_normals[poly.first + c] = position;
  }
  d.averaged_normals = static_cast<long>(averaged_count);
  computed = true;
  return true;
}

void WAVE_Store_Vertex_Normals(LdVector* normals, std::int32_t* normal_indices) {
  WAVE_Data& d = wave;
  if (!computed) return;
  const std::size_t file_normals = d.normals.size();
  if (normals && normals != averaged_handed) {
    for (std::size_t i = 0; i < file_normals; ++i) {
      const WAVE_Normal& n = d.normals[i];
      normals[i] = {n.x, n.y, n.z};
    }
    for (std::size_t i = 0; i < averaged_count; ++i) normals[file_normals + i] = normal_of(averaged[i]);
  }
  release_averaged();
  if (normal_indices) {
    std::size_t out = 0;
    for (std::size_t p = 0; p < d.polygons.size(); ++p) {
      const WAVE_Polygon& poly = d.polygons[p];
      if (poly.flags & WAVE_POLYGON_DROPPED) continue;
      const bool own = own_normals(poly);
      for (std::uint32_t c = 0; c < poly.corners; ++c) {
        const std::int32_t v = corner_normals[poly.first + c];
        normal_indices[out++] = own || v == -1 ? v : v + 1;
      }
    }
  }
  release_corner_normals();
  computed = false;
}

LdVector* WAVE_Hand_Over_Averaged_Normals() {
  if (!computed || !averaged || averaged_count == 0 || !wave.normals.empty()) return nullptr;
  // Normalised where they stand: normal i (12 bytes) ends before sum i + 1
  // (16 bytes each) begins.
  auto* bytes = reinterpret_cast<unsigned char*>(averaged);
  for (std::size_t i = 0; i < averaged_count; ++i) {
    Averaged_Normal a;
    std::memcpy(&a, bytes + i * sizeof(Averaged_Normal), sizeof a);
    const LdVector n = normal_of(a);
    std::memcpy(bytes + i * sizeof(LdVector), &n, sizeof n);
  }
  void* fitted = Lx_Realloc_Memory(0, averaged, static_cast<std::int64_t>(averaged_count * sizeof(LdVector)));
  if (fitted) averaged = static_cast<Averaged_Normal*>(fitted);
  averaged_handed = reinterpret_cast<LdVector*>(averaged);
  return averaged_handed;
}

std::int32_t* WAVE_Hand_Over_Corner_Normals() {
  if (!computed || !corner_normals) return nullptr;
  // The indices are written over the table only where they fall on it.
  std::size_t at = 0;
  for (std::size_t p = 0; p < wave.polygons.size(); ++p) {
    const WAVE_Polygon& poly = wave.polygons[p];
    if (poly.first != at || (poly.flags & WAVE_POLYGON_DROPPED)) return nullptr;
    at += poly.corners;
  }
  handed_over = true;
  return corner_normals;
}

void WAVE_Free_Smoothing_Normals() {
  release_corner_normals();
  release_averaged();
  computed = false;
}
