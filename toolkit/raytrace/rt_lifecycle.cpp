// Builds the frame's ray-tracing data (a record per visible primitive, the
// grids and the hierarchy, the sample tables) and tears it down.
#include "toolkit/raytrace/rt_lifecycle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/raytrace/rt_abvh.h"
#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/raytrace/rt_mailbox.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_shade.h"
#include "toolkit/raytrace/rt_eye_mesh.h"
#include "toolkit/raytrace/rt_voxel_build.h"
#include "toolkit/render/shade.h"
#include "toolkit/render/display.h"
#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/api/lx_pick.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/surfaces/ewa_filter.h"

const LX_Medium Air_Medium = {1.0f, {}};
LX_RT_PrimNode_Info* all_primitives_in_scene = nullptr;
std::int32_t number_primitives_in_scene = 0;
Surface_Type* rt_inherited_surf_marker = nullptr;
std::atomic<std::uint32_t> Lv_RT_Ray_Id_Epoch{0};
std::int16_t Lv_RayTrace_Num_Threads = 10;
float Lv_RT_Debug_Values[5] = {0, 0, 0, 0, 0};
std::int16_t Lv_RT_Frame_Textures = 0;

void LX_RT_Keep_Frame_Switches() { Lv_RT_Frame_Textures = Lv_Render.txtr_coords_needed; }
const char* Lv_RT_Memory_Report_File = nullptr;

namespace {

// Each worker numbers its own rays: the k-th ray of worker slot w in a
// frame gets the id w + 1 + 10 k (in 32 bits, wrapping after some 400
// million rays of one worker). No counter is shared between workers, a
// worker's ids follow from its own rays alone, and ids of different slots
// never meet, so what a thread keeps by ray id (its ray cache) holds even
// when a thread serves another slot later in the frame.
struct alignas(64) Ray_Counter {
  // Written only by the thread in the slot; atomic so that a slot taken
  // over by another thread reads a whole value.
  std::atomic<std::uint32_t> next{0};
};
Ray_Counter ray_counters[LX_RT_MAX_WORKERS];

std::int32_t next_ray_id() {
  const int w = LX_RT_Worker_Slot();
  std::atomic<std::uint32_t>& c = ray_counters[w].next;
  const std::uint32_t k = c.load(std::memory_order_relaxed);
  c.store(k + 1, std::memory_order_relaxed);
  return static_cast<std::int32_t>(k * LX_RT_MAX_WORKERS + static_cast<std::uint32_t>(w) + 1u);
}

void reset_ray_ids() {
  for (Ray_Counter& c : ray_counters) c.next.store(0, std::memory_order_relaxed);
}

// The walk's records are cut from blocks freed with the frame's data: a
// calloc per record took a fresh page every 15 records, faulted one by one
// on the main thread before the first row. A block's pages are faulted in
// one call; blocks double from 64 records up to 4096.
struct Record_Block {
  Record_Block* next;
  std::size_t used;
  std::size_t capacity;
  LX_RT_PrimNode_Info* slot(std::size_t k) { return reinterpret_cast<LX_RT_PrimNode_Info*>(this + 1) + k; }
};
static_assert(sizeof(Record_Block) % alignof(LX_RT_PrimNode_Info) == 0);
Record_Block* record_blocks = nullptr;

LX_RT_PrimNode_Info* new_frame_record() {
  Record_Block* b = record_blocks;
  if (!b || b->used == b->capacity) {
    const std::size_t capacity = b ? std::min<std::size_t>(b->capacity * 2, 4096) : 64;
    const std::size_t bytes = sizeof(Record_Block) + capacity * sizeof(LX_RT_PrimNode_Info);
    void* raw = LX_Alloc_Mem("LX_RT_ABVH_Walk_Tree_Callback()", 0, 1, static_cast<std::int64_t>(bytes));
    if (!raw) return nullptr;
    LX_Populate_Pages(raw, bytes);
    b = new (raw) Record_Block{record_blocks, 0, capacity};
    record_blocks = b;
  }
  return new (b->slot(b->used++)) LX_RT_PrimNode_Info{};
}

void free_frame_records() {
  for (Record_Block* b = record_blocks; b;) {
    Record_Block* next = b->next;
    std::free(b);
    b = next;
  }
  record_blocks = nullptr;
}

// Set while the locks of the frame about to be prepared are made.
bool frame_locks_made = false;

LX_RT_Params default_params() {
  LX_RT_Params p{};
  p.aa_threshold = 0.2f;
  p.aa_threshold_squared = 0.04f;
  p.min_ray_contrib = 0.1f;
  p.min_ray_int_dist = 1e-5f;
  p.trace_shadows = p.trace_reflections = p.trace_refraction = 1;
  p.obj_sub_grids = 1;
  p.max_obj_sub_grid_depth = 3;
  p.triangles_per_voxel = 10;
  p.max_spawned_rays = 8;
  p.max_aa_recursion = 2;
  p.rt_private_float = 20.0f;
  p.rt_private_long = 16;
  return p;
}

double det3(const LdMatrix& m) {
  return double(m.m[0][0]) * (double(m.m[1][1]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][1]) -
         double(m.m[0][1]) * (double(m.m[1][0]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][0]) +
         double(m.m[0][2]) * (double(m.m[1][0]) * m.m[2][1] - double(m.m[1][1]) * m.m[2][0]);
}

}  // namespace

namespace {
// Made before main, so that the inner loops that ask for the parameters do
// not pass a guard of a function-local static every time.
const LX_RT_Params kDefaultParams = default_params();
}  // namespace

const LX_RT_Params& LX_RT_Parameters() {
  return curr_scene && curr_scene->rt_params ? *curr_scene->rt_params : kDefaultParams;
}

void LX_RT_Init_Frame_Locks() {
  LX_T_Init_Locks();
  frame_locks_made = true;
}

thread_local constinit int lx_rt_worker_slot = 0;
void LX_RT_Set_Worker_Slot(int slot) { lx_rt_worker_slot = slot >= 0 && slot < LX_RT_MAX_WORKERS ? slot : 0; }

void LX_RT_ABVH_Walk_Tree_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* world,
                                   LdMatrix*) {
  Comm_Type* instance = stack[depth];
  if (!instance || instance->state == -1) return;
  Comm_Type* master = LX_Master_Of(instance);
  if (!master || state->empty_object || !LX_Object_Of(master)->primitives) return;
  if (displaying_selected) {
    LdToken type = Lt_INSTANCE;
    Lx_Inquire_Pick(Lt_TYPE, &type, Lt_CMDEND);
    if (type == Lt_INSTANCE && curr_scene->inherited_picked == 0) return;
  }
  if (state->hidden) return;
  LX_Scene* s = curr_scene;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      if (!Lv_Render.surface_override) s->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    LdMatrix prim_world = *world;
    if (p->matrix) matrix_mult_2(p->matrix, world, &prim_world);
    float box[8];
    const float* source = p->bbox ? p->bbox : LX_Object_Of(master)->bbox;
    if (p->kind == LX_PRIM_USERDEFINED && Get_UserDefinedPrim_BBox(p, box, 1)) source = box;
    if (!source) continue;
    LX_RT_PrimNode_Info* r = new_frame_record();
    if (!r) return;
    r->instance = instance;
    r->primitive = p;
    matrix_mult_2(&prim_world, &s->world_to_eye, &r->to_eye);
    InvertMatrix(&r->to_eye, &r->from_eye);
    r->determinant = det3(r->from_eye);
    r->to_eye_class = LX_DetermineMatrixClassification(&r->to_eye);
    r->from_eye_class = LX_DetermineMatrixClassification(&r->from_eye);
    r->surface = s->curr_surface;
    std::memcpy(r->box, source, sizeof r->box);
    r->next = all_primitives_in_scene;
    all_primitives_in_scene = r;
    ++number_primitives_in_scene;
    rt_stats().objects++;
  }
}

int LX_RT_Init_Raytrace_Data_Structures(Comm_Type* subset) {
  // The scene's debug values hold for the whole frame; a value that is not
  // a number would spread into every ray it scales.
  for (int i = 0; i < 5; ++i) {
    const float v = curr_scene->debug_values[i];
    Lv_RT_Debug_Values[i] = std::isfinite(v) ? v : 0.0f;
  }
  if (frame_locks_made) frame_locks_made = false;
  else LX_T_Init_Locks();
  LX_RT_Init_Raytrace_Stats();
  LX_RT_Generate_Shadow_Jitters();
  LX_RT_Generate_Halton_Sequences();
  LX_Delete_RayTrace_Sub_Structs();
  LX_Walk_State* state = nullptr;
  if (const int status = setup_walk_tree(&state)) return status;
  // Finished however the walk ends (memory may run short in it).
  struct Walk {
    LX_Walk_State*& state;
    Surface_Type* saved = curr_scene->curr_surface;
    ~Walk() {
      finish_walk_tree(&state);
      curr_scene->curr_surface = saved;
    }
  } walk{state};
  if (!curr_scene->quiet) Lx_Report_Error(LX_INFO, "INFO_RT_PREPROCESS", "LX_RT_Init_Raytrace_Data_Structures()");
  walk_tree(state, 1, curr_scene->world, 0, subset, subset ? 1 : 0, LX_RT_ABVH_Walk_Tree_Callback);
  LX_RT_ABVH_Create_Tree();
  rt_inherited_surf_marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  if (LX_RT_Parameters().rt_private_short) LX_RT_Compute_Poisson_Dist(static_cast<std::int16_t>(LX_RT_Parameters().rt_private_long));
  LX_RT_Alloc_Shade_Lists();
  init_ewa_filter();
  // Traced from an open frame of another mode (ray tracing during
  // scanline); a ray-traced frame keeps them again once its pipeline opens.
  LX_RT_Keep_Frame_Switches();
  return 0;
}

void LX_Delete_RayTrace_Sub_Structs() {
  reset_ray_ids();
  Lv_RT_Ray_Id_Epoch.fetch_add(1, std::memory_order_relaxed);
  LX_RT_Mailbox_Reset();
  LX_RT_Free_All_ABVH_Nodes();
  // Every record, taken over by a grid or not, goes with the blocks: after
  // the grids above, which free what their records own.
  all_primitives_in_scene = nullptr;
  free_frame_records();
  number_primitives_in_scene = 0;
  LX_RT_Free_Eye_Meshes();
  if (curr_scene)
    for (Comm_Type* o = curr_scene->objects.head; o; o = o->next)
      for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) LX_Delete_RayTrace_GeometryNode_Info(p);
  LX_RT_Free_Lens_Samples();
  LX_RT_Free_Shade_Lists();
}

void LX_End_RayTracing_Mode() {
  LX_Delete_RayTrace_Sub_Structs();
  LX_T_Destroy_Locks();
  // Live blocks are listed, not written to a fixed path on every frame.
  const bool abort = Lv_Doing_Abort != 0;
  if (Lv_RT_Memory_Report_File) {
    if (FILE* f = LX_Stream_Or_Shortage(std::fopen(Lv_RT_Memory_Report_File, "w"))) {
      std::fputs(abort ? "End of ray tracing --- Abort\n" : "End of ray tracing\n", f);
      RT_dump(f);
      std::fputs("\n", f);
      std::fclose(f);
    }
  } else if (curr_scene && curr_scene->debug_messages && RT_live_blocks() > 0) {
    more_printf(abort ? "End of ray tracing --- Abort\n" : "End of ray tracing\n");
    RT_dump(nullptr);
  }
}

void LX_RT_Init_Ray_Info(LX_Ray* ray, LX_Ray* parent, const LX_Medium* medium) {
  if (parent) {
    ray->depth = static_cast<std::int16_t>(parent->depth + 1);
    ray->thread_index = parent->thread_index;
    ray->shade = parent->shade;
  } else {
    ray->depth = 1;
    ray->thread_index = 0;
    ray->shade = nullptr;
  }
  ray->kind = LX_RAY_PRIMARY;
  ray->contribution = 1.0f;
  ray->id = next_ray_id();
  ray->parent = parent;
  // The tracer never writes a medium through a ray; the record's pointer is
  // not const only because the renderer's ray record declares it so.
  ray->medium = const_cast<LX_Medium*>(medium);
}

void LX_Scanline_Init_RayInfo(LX_Ray* ray, LX_Shade_Info* shade) {
  LX_RT_Init_Ray_Info(ray, nullptr, &Air_Medium);
  ray->origin[0] = ray->origin[1] = ray->origin[2] = 0;
  Camera_Type* camera = LX_Active_Camera();
  if (camera && camera->projection == 304 && shade && shade->point) {
    float d[3] = {shade->point[0], shade->point[1], shade->point[2]};
    const double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    for (int a = 0; a < 3; ++a) ray->direction[a] = len > 0 ? static_cast<float>(d[a] / len) : 0.0f;
    ray->segment_length = camera->window_distance / Air_Medium.index;
  } else {
    ray->direction[0] = ray->direction[1] = 0;
    ray->direction[2] = 1;
    ray->segment_length = static_cast<float>(LX_RT_FAR);
  }
  ray->footprint_mode = 0;
  ray->accumulated_length = 0;
  ray->spread = 0;
  ray->auxiliary_ray1 = ray->auxiliary_ray2 = nullptr;
  if (shade) {
    shade->ray = ray;
    shade->origin_triangle = 2147483647;
    shade->origin_primitive = nullptr;
  }
}
