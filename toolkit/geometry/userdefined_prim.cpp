// The callback protocol of user-defined primitives, apart from the
// tessellation into the render pipeline (toolkit/render).
#include "toolkit/geometry/userdefined_prim.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Stands for "unbounded" in a bounding box: a client box with a component at or beyond plus or
// minus this value does not count as bounded.
constexpr float kUdpHuge = std::numeric_limits<float>::max();
// Render levels at which the smoothing pass returns before sending any request, unless polygons go
// to a host through send_poly_data.
constexpr std::int16_t kWireframe = 409, kHiddenRaster = 412, kShadowMap = 487;

// The record keeps the callback under another type. A null stays null through the cast, and
// LX_UDP_Send tests for it.
LX_UserDefinedPrim_Callback callback_of(const LX_UserDefinedPrim_Struct* rec) {
  return reinterpret_cast<LX_UserDefinedPrim_Callback>(rec->callback);
}

// An interrupt seen while the pass's weld or normals ran tells an abort
// from a failed allocation.
LX_User_Interrupt_Handler client_handler = nullptr;
// Latched by watching_handler and not cleared there, so a later "go on" answer cannot hide an
// earlier interrupt; the pass resets it before installing the handler.
bool interrupted = false;
// Passes the question on to the client's handler, if there is one, and only notes the answer, so
// the client's decision stands unchanged.
void watching_handler(LX_User_Interrupt_Struct* record, int* answer) {
  if (client_handler) client_handler(record, answer);
  if (*answer) interrupted = true;
}

// The positions of every polygon, as the pass's temporary mesh needs them.
struct Udp_Positions {
  std::vector<LdVector> vertices;
  // 1-based numbers into vertices, with LX_IP_HOLE standing between one contour and the hole after
  // it.
  std::vector<std::int32_t> indices;
  // How many entries of indices each polygon takes, hole markers included. The 16-bit type is the
  // reason for the 32767 limit in udp_gather.
  std::vector<std::int16_t> counts;
};

// Walks polygons and vertices with the tessellation's status handling; 0
// done, 1 failed (reported).
int udp_gather(LX_UserDefinedPrim_Struct* rec, UserDefinedPrim_CBI_Struct* cbi, Udp_Positions& g) {
  // Reports name the pass that calls this helper, since that is the function a client can
  // recognise.
  static const char* const caller = "Compute_UserDefPrim_SmoothedNormals()";
  const char* name = LX_UDP_Instance_Name();
  std::int32_t polygon = 0;
  bool last = false, hole_next = false;
  std::int32_t in_polygon = 0;
  while (!last) {
    if (!hole_next) {
      LX_UDP_Send(rec, cbi, LX_UDP_NEXT_POLYGON, 0);
      // Counted before the status is looked at, so reports number polygons from 1 and name the one
      // that went wrong.
      ++polygon;
      if (cbi->status == LX_UDP_NO_MORE) break;
      if (cbi->status == LX_UDP_ERROR) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_POLY", caller, static_cast<long long>(polygon), name);
        return 1;
      }
      // LX_UDP_LAST_POLYGON still brings a polygon whose vertices must be read, whereas
      // LX_UDP_NO_MORE above brings none.
      if (cbi->status == LX_UDP_LAST_POLYGON) last = true;
      else if (cbi->status != LX_UDP_OK) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_STATUS", caller, static_cast<long long>(cbi->status),
                        static_cast<long long>(polygon), name);
        return 1;
      }
      in_polygon = 0;
    }
    hole_next = false;
    std::int32_t vertex = 0;
    for (;;) {
      LX_UDP_Send(rec, cbi, LX_UDP_NEXT_VERTEX, 0);
      ++vertex;
      const std::int16_t st = cbi->status;
      // LX_UDP_NO_MORE ends the contour without a vertex; LX_UDP_LAST_VERTEX ends it with one, so
      // that status is tested only after the position is stored.
      if (st == LX_UDP_NO_MORE) break;
      if (st == LX_UDP_ERROR) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_VTX", caller, static_cast<long long>(vertex),
                        static_cast<long long>(polygon), name);
        return 1;
      }
      if (st != LX_UDP_OK && st != LX_UDP_LAST_VERTEX && st != LX_UDP_HOLE_FOLLOWS) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_STATUS_VTX", caller, static_cast<long long>(st),
                        static_cast<long long>(vertex), static_cast<long long>(polygon), name);
        return 1;
      }
      // Every vertex answer carries a position; a client that gives none,
      // or never ends a contour, would keep the walk going for ever.
      const float* p = cbi->position;
      if (!p || in_polygon >= 32767) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_VTX", caller, static_cast<long long>(vertex),
                        static_cast<long long>(polygon), name);
        return 1;
      }
      g.vertices.push_back(LdVector{p[0], p[1], p[2]});
      // The size is taken after the push, which makes the numbers 1-based: the first vertex gets
      // 1.
      g.indices.push_back(static_cast<std::int32_t>(g.vertices.size()));
      ++in_polygon;
      if (st == LX_UDP_HOLE_FOLLOWS) {
        g.indices.push_back(LX_IP_HOLE);
        ++in_polygon;
        hole_next = true;
        break;
      }
      if (st == LX_UDP_LAST_VERTEX) break;
    }
    if (hole_next) continue;
    if (in_polygon < 2) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_2FEW_VERT", caller, static_cast<long long>(polygon), name);
      return 1;
    }
    // A trailing hole marker (a hole that never came) is no contour.
    if (!g.indices.empty() && g.indices.back() == LX_IP_HOLE) {
      g.indices.pop_back();
      --in_polygon;
    }
    if (in_polygon > 32767) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_MEM", caller, name);
      return 1;
    }
    g.counts.push_back(static_cast<std::int16_t>(in_polygon));
  }
  // Reached, for example, when the client answers the very first polygon request with
  // LX_UDP_NO_MORE. Asking for smoothing and then giving no polygon is an error.
  if (g.counts.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_NO_POLYS", caller, name);
    return 1;
  }
  return 0;
}

// Copies with malloc because the pass releases these arrays with free, or the callback keeps them.
// Returns null for a null or empty source and also when malloc fails.
template <typename T>
T* copy_out(const T* from, std::size_t n) {
  if (!from || n == 0) return nullptr;
  auto* to = static_cast<T*>(std::malloc(n * sizeof(T)));
  if (to) std::memcpy(to, from, n * sizeof(T));
  return to;
}

}  // namespace

// Everything but the two client words is zeroed, so no pointer or tolerance is read before the
// callback has set it.
void Setup_UserDefinedPrim_CBI_Struct(UserDefinedPrim_CBI_Struct* cbi, std::int32_t word1, std::int32_t word2) {
  *cbi = {};
  cbi->word1 = word1;
  cbi->word2 = word2;
}

void LX_UDP_Send(LX_UserDefinedPrim_Struct* rec, UserDefinedPrim_CBI_Struct* cbi, std::int16_t request,
                 std::int16_t wanted) {
  cbi->request = request;
  cbi->wanted = wanted;
  // Status and answered bits are cleared so that the last answer is not taken for this one. Other
  // fields, such as the position or the surface name, keep their old values, which is why callers
  // test the answered bits before using optional data.
  cbi->status = 0;
  cbi->answered = 0;
  if (LX_UserDefinedPrim_Callback cb = callback_of(rec)) cb(cbi);
  // The client words live in the record between passes: each function here that builds its own
  // block starts from them, so a change made in any request must be stored at once.
  rec->word1 = cbi->word1;
  rec->word2 = cbi->word2;
}

// The returned name belongs to the instance and is not a copy.
const char* LX_UDP_Instance_Name() {
  const Comm_Type* inst = Lv_Render.current_instance;
  return inst && inst->name ? inst->name : "un-named";
}

int Init_UserDefined_Callback(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim) {
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  LX_UDP_Send(rec, cbi, LX_UDP_INIT, 0);
  if (cbi->status == LX_UDP_OK) {
    // Stays set after shut-down. LX_Release_UserDefined_Prim reads it, so a client that never
    // initialised successfully gets no free request.
    rec->initialised = 1;
    return 0;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_INIT", "Init_UserDefined_Callback()", LX_UDP_Instance_Name());
  return 1;
}

// Callers send this on every path after a successful initialise, and not after a failed one. A
// failure here also turns their own result into a failure.
int Shutdown_UserDefined_Callback(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim) {
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  LX_UDP_Send(rec, cbi, LX_UDP_SHUTDOWN, 0);
  if (cbi->status == LX_UDP_OK) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_SHUTDOWN", "Shutdown_UserDefined_Callback()", LX_UDP_Instance_Name());
  return 1;
}

// Builds a fresh block from the stored client words, as no pass is running. The answer is not
// examined, and the record itself is not freed here.
void LX_Release_UserDefined_Prim(LX_Prim_Node* prim) {
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  if (!rec || !rec->callback || !rec->initialised) return;
  UserDefinedPrim_CBI_Struct cbi;
  Setup_UserDefinedPrim_CBI_Struct(&cbi, rec->word1, rec->word2);
  LX_UDP_Send(rec, &cbi, LX_UDP_FREE, 0);
}

// Starts with a box covering all space, so each early return leaves "unbounded" behind with result
// 0. The client's own box is preferred; walking the vertices happens only when it gives none and
// compute is set.
int Get_UserDefinedPrim_BBox(LX_Prim_Node* prim, float box[8], int compute) {
  for (int i = 0; i < 3; ++i) {
    box[i] = -kUdpHuge;
    box[4 + i] = kUdpHuge;
  }
  box[3] = box[7] = 1.0f;
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  if (!rec || !rec->callback) return 0;
  UserDefinedPrim_CBI_Struct cbi;
  Setup_UserDefinedPrim_CBI_Struct(&cbi, rec->word1, rec->word2);
  if (Init_UserDefined_Callback(&cbi, prim)) return 0;
  int result = 0;
  LX_UDP_Send(rec, &cbi, LX_UDP_BBOX, 0);
  if (cbi.status == LX_UDP_OK && (cbi.answered & LX_UDP_BOX) && cbi.box_min && cbi.box_max) {
    result = 1;
    for (int i = 0; i < 3; ++i) {
      box[i] = cbi.box_min[i];
      box[4 + i] = cbi.box_max[i];
      // One unbounded component is enough for result 0, for instance a maximum z equal to
      // kUdpHuge. The box still keeps the client's values.
      if (box[i] <= -kUdpHuge || box[i] >= kUdpHuge || box[4 + i] <= -kUdpHuge || box[4 + i] >= kUdpHuge) result = 0;
    }
  } else if (compute) {
    // Stays null until a vertex has been taken in, so a walk without vertices leaves the box
    // unbounded and the result 0.
    float* walked = nullptr;
    bool first = true, last = false;
    while (!last) {
      LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_POLYGON, 0);
      if (cbi.status == LX_UDP_LAST_POLYGON) last = true;
      else if (cbi.status != LX_UDP_OK) break;
      // A polygon without vertices, a vertex without a position or a
      // contour that never ends stops the walk: the client is not
      // answering as the protocol asks.
      bool stop = false;
      std::int32_t in_polygon = 0;
      for (;;) {
        LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_VERTEX, 0);
        const std::int16_t st = cbi.status;
        if (st == LX_UDP_NO_MORE) break;
        if ((st != LX_UDP_OK && st != LX_UDP_LAST_VERTEX && st != LX_UDP_HOLE_FOLLOWS) || !cbi.position ||
            ++in_polygon > 32767) {
          stop = true;
          break;
        }
        update_bb(&walked, cbi.position, first);
        first = false;
        // LX_UDP_HOLE_FOLLOWS does not end this loop: the vertices of the hole are read as part of
        // the same polygon, since contours make no difference to a box.
        if (st == LX_UDP_LAST_VERTEX) break;
      }
      if (stop || in_polygon == 0) break;
    }
    if (walked) {
      std::memcpy(box, walked, 8 * sizeof(float));
      std::free(walked);
      result = 1;
    }
  }
  if (Shutdown_UserDefined_Callback(&cbi, prim)) result = 0;
  return result;
}

// Searches polygon by polygon for the first one of the surface that can supply what was asked.
// When the search fails, other tells whether a different named surface turned up.
int Find_UserDefinedPrim_Surface(LX_Prim_Node* prim, const Surface_Type* surface, float* point, float* normal,
                                 std::int16_t* other) {
  if (other) *other = 0;
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  if (!rec || !rec->callback || !surface) return 0;
  UserDefinedPrim_CBI_Struct cbi;
  Setup_UserDefinedPrim_CBI_Struct(&cbi, rec->word1, rec->word2);
  if (Init_UserDefined_Callback(&cbi, prim)) return 0;
  int found = 0;
  // matching outlives a polygon: an answer without LX_UDP_SURFACE belongs to the surface named
  // last, so a client need name a surface only when it changes.
  bool matching = false, inherited_seen = false, last = false;
  while (!last && !found) {
    LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_POLYGON, 192);
    if (cbi.status == LX_UDP_LAST_POLYGON) last = true;
    else if (cbi.status != LX_UDP_OK) break;
    if ((cbi.answered & LX_UDP_SURFACE) && cbi.surface_name &&
        std::strcmp(cbi.surface_name, LX_INHERITED_SURFACE_MARKER) != 0) {
      matching = surface->name && std::strcmp(cbi.surface_name, surface->name) == 0;
      // A different name counts only while no polygon has answered with the inherited marker. Once
      // raised, the flag stays up unless the search succeeds.
      if (!matching && !inherited_seen && other) *other = 1;
    } else if (cbi.answered & LX_UDP_SURFACE) {
      inherited_seen = true;
    }
    // The next polygon is requested without reading this one's vertices, so the callback must
    // accept LX_UDP_NEXT_POLYGON in the middle of a polygon.
    if (!matching) continue;
    if ((cbi.answered & (LX_UDP_FACE_NORMAL | LX_UDP_FACE_NORMAL_UNIT)) && cbi.face_normal) {
      if (!normal) {
        found = 1;
        break;
      }
      std::memcpy(normal, cbi.face_normal, 3 * sizeof(float));
      // LX_UDP_FACE_NORMAL marks a normal of any length; one that comes only as
      // LX_UDP_FACE_NORMAL_UNIT is taken as it is.
      if (cbi.answered & LX_UDP_FACE_NORMAL) LX_Normalize(normal);
      LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_VERTEX, 0);
      if (point && cbi.position) std::memcpy(point, cbi.position, 3 * sizeof(float));
      found = 1;
      break;
    }
    LdVector kept[25];
    int n = 0;
    for (;;) {
      LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_VERTEX, 0);
      const std::int16_t st = cbi.status;
      if (st == LX_UDP_NO_MORE || (st != LX_UDP_OK && st != LX_UDP_LAST_VERTEX && st != LX_UDP_HOLE_FOLLOWS)) break;
      // Vertices beyond 25 are read but dropped: of a contour of 40, the first 25 give the normal
      // and the other 15 only bring the walk to its end. The status is tested afterwards, so the
      // closing vertex is kept too.
      if (cbi.position && n < 25) kept[n++] = {cbi.position[0], cbi.position[1], cbi.position[2]};
      if (st != LX_UDP_OK) break;
    }
    if (point && n > 0) std::memcpy(point, &kept[0], 3 * sizeof(float));
    if (!normal) {
      found = n > 0;
    } else if (n > 2) {
      LdVector nv{};
      if (Lx_Compute_Normal(kept, n, &nv)) {
        normal[0] = nv.x;
        normal[1] = nv.y;
        normal[2] = nv.z;
        found = 1;
      }
    }
  }
  if (Shutdown_UserDefined_Callback(&cbi, prim)) found = 0;
  if (found && other) *other = 0;
  return found;
}

// Asks the client what it wants, gathers its polygons into a temporary mesh, welds and smooths
// there, then offers malloc copies of the results through cbi. After a successful initialise, each
// path goes on to the shut-down request, failures included.
int Compute_UserDefPrim_SmoothedNormals(UserDefinedPrim_CBI_Struct* cbi, LX_Prim_Node* prim) {
  static const char* const caller = "Compute_UserDefPrim_SmoothedNormals()";
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  const bool to_host = Lv_Render.send_poly_data != nullptr;
  const std::int16_t mode = curr_scene->render_level;
  if (!to_host && (mode == kWireframe || mode == kHiddenRaster || mode == kShadowMap)) return 0;
  if (Init_UserDefined_Callback(cbi, prim)) return 1;
  int failed = 0;
  bool aborted = false;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  LX_UDP_Send(rec, cbi, LX_UDP_PROCESS_QUERY, 0);
  // Bit 1 asks for welded coordinates, bit 2 for normals smoothed by angle, bit 4 for welded
  // normals. A mask of 0 means no processing, and only the shut-down follows.
  const std::int16_t mask = cbi->processing_mask;
  if (cbi->status != LX_UDP_OK) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_PROC_REQ", caller, LX_UDP_Instance_Name());
    failed = 1;
  } else if (mask != 0 && !(mask & 7)) {
    // Only a mask with none of the known bits is refused: 8 fails, while 9 passes and is treated
    // as 1.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_PROC_BADMSK", caller, static_cast<long long>(mask));
    failed = 1;
  } else if ((mask & 2) && (cbi->smoothing_angle < 0.0f || cbi->smoothing_angle > 180.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_VTXTHRS", caller, static_cast<double>(cbi->smoothing_angle));
    failed = 1;
  } else if ((mask & 1) && cbi->coordinate_tolerance <= 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_VTXTHRS", caller, static_cast<double>(cbi->coordinate_tolerance));
    failed = 1;
  } else if ((mask & 4) && cbi->normal_tolerance <= 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_NRMTHRS", caller, static_cast<double>(cbi->normal_tolerance));
    failed = 1;
  } else if (mask != 0) {
    // Copied before the walk, because every vertex request hands the same block to the callback,
    // which may overwrite these fields.
    const float angle = cbi->smoothing_angle, ctol = cbi->coordinate_tolerance, ntol = cbi->normal_tolerance;
    Udp_Positions g;
    // Starts as failed, so an allocation failure that leaves udp_gather by exception is treated
    // like its own errors.
    int status = 1;
    try {
      status = udp_gather(rec, cbi, g);
    } catch (const std::bad_alloc&) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_MEM", caller, LX_UDP_Instance_Name());
    }
    if (status == 0) {
      mesh = alloc_indexedpolygons(static_cast<std::int32_t>(g.counts.size()),
                                   static_cast<std::int32_t>(g.indices.size()),
                                   static_cast<std::int32_t>(g.vertices.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      if (!mesh) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_MEM", caller, LX_UDP_Instance_Name());
        failed = 1;
      }
    } else {
      failed = 1;
    }
    std::int32_t welded = 0, normals = 0;
    if (mesh) {
      std::memcpy(mesh->vertices_per_polygon, g.counts.data(), g.counts.size() * sizeof(std::int16_t));
      std::memcpy(mesh->vertices.indices, g.indices.data(), g.indices.size() * sizeof(std::int32_t));
      std::memcpy(mesh->vertices.values, g.vertices.data(), g.vertices.size() * sizeof(LdVector));
      update_indexedpolygon_poly_flags(mesh);
      // The client's handler must be saved before watching_handler is installed, since that one
      // forwards to it. It is put back as soon as the mesh work ends, whatever the outcome.
      client_handler = Lx_Inquire_User_Interrupt_Handler();
      interrupted = false;
      Lx_Set_User_Interrupt_Handler(watching_handler);
      // For a host, welding is done only together with smoothing: mask 1 alone welds when
      // rendering here but not for a host, while mask 3 welds for both.
      const bool weld = to_host ? (mask & 3) == 3 : (mask & 1) != 0;
      int r = 0;
      if (weld) {
        r = LX_IndexedPolygons_Combine_Coordinates(Lt_VERTEX, &mesh, &mesh->vertices, ctol);
        // Kept at 1 or more even when the call returns 0, so the coordinates are still handed to
        // the client after a successful weld.
        if (r >= 0) welded = r > 0 ? r : 1;
      }
      if (r >= 0 && mesh && (mask & 2)) {
        r = LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, mesh, angle, nullptr);
        if (r >= 0) normals = r;
      }
      if (r >= 0 && mesh && !to_host && (mask & 4) && normals > 0)
        r = LX_IndexedPolygons_Combine_Coordinates(Lt_NORMAL, &mesh, &mesh->normals, ntol);
      Lx_Set_User_Interrupt_Handler(client_handler);
      client_handler = nullptr;
      // The weld receives the address of mesh and so can change the pointer, hence the null test.
      // An abort is only remembered here and reported after clean-up.
      if (r < 0 || !mesh) {
        failed = 1;
        if (interrupted) aborted = true;
        else Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_MEM", caller, LX_UDP_Instance_Name());
      }
    }
    if (!failed && mesh) {
      const std::size_t index_count = static_cast<std::size_t>(mesh->indices);
      std::int32_t* normal_indices = nullptr;
      if (normals > 0 && mesh->normals.count > 0) {
        cbi->smoothed_normals = reinterpret_cast<float*>(copy_out(mesh->normals.values, mesh->normals.count));
        // Normals without indices of their own are numbered like the vertices.
        normal_indices = mesh->normals.indices ? mesh->normals.indices : mesh->vertices.indices;
        cbi->normal_indices = copy_out(normal_indices, index_count);
      }
      if (welded > 0) {
        cbi->welded_coordinates = reinterpret_cast<float*>(copy_out(mesh->vertices.values, mesh->vertices.count));
        cbi->vertex_indices = copy_out(mesh->vertices.indices, index_count);
      }
      cbi->vertices_per_polygon = copy_out(mesh->vertices_per_polygon, static_cast<std::size_t>(mesh->polygons));
      cbi->polygon_count = mesh->polygons;
      cbi->vertex_count = mesh->vertices.count;
      cbi->index_count = mesh->indices;
      // To keep an array, the callback sets its field to null and must later release the memory
      // with free. Whatever is still in the fields is freed below.
      LX_UDP_Send(rec, cbi, LX_UDP_PROCESS_RESULT, 0);
      if (cbi->status != LX_UDP_OK) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_PROC_RESULT", caller, LX_UDP_Instance_Name());
        failed = 1;
      }
      // Whatever the callback did not take over goes.
      std::free(cbi->smoothed_normals);
      std::free(cbi->normal_indices);
      std::free(cbi->welded_coordinates);
      std::free(cbi->vertex_indices);
      std::free(cbi->vertices_per_polygon);
      // The same block goes to the shut-down request next and then back to the caller, so it must
      // not carry freed pointers.
      cbi->smoothed_normals = cbi->welded_coordinates = nullptr;
      cbi->normal_indices = cbi->vertex_indices = nullptr;
      cbi->vertices_per_polygon = nullptr;
    }
    if (mesh) LX_Free_IndexedPolygons_Record(mesh);
  }
  if (Shutdown_UserDefined_Callback(cbi, prim)) failed = 1;
  // Comes last, after the mesh is freed and the client has been shut down, because a fatal report
  // may not return.
  if (aborted) Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", caller);
  return failed;
}
