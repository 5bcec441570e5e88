// The ray tracer's records: rays and hits, the per-primitive records of a
// frame, the primitives' triangulated geometry, voxel grids and the nodes of
// the adaptive bounding-volume hierarchy, with the globals of one frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "toolkit/render/shade.h"
#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Prim_Node;
struct Surface_Type;
struct LX_IndexedPolygons_Struct;
struct LX_Shade_Info;
struct LX_Light_Struct;
struct LX_RT_Params;
struct LX_RT_Pool;
struct LX_RT_Eye_Mesh;

// Per-worker arrays have one bound: the largest worker count of a frame.
inline constexpr int LX_RT_MAX_WORKERS = 10;
// "No distance" along a ray.
inline constexpr double LX_RT_FAR = 1.5e20;

// The medium a ray travels in: its index of refraction and twelve words
// carried along unchanged.
struct LX_Medium {
  float index;
  std::int32_t words[12];
};
extern const LX_Medium Air_Medium;

// LX_Ray and its kinds (LX_RAY_PRIMARY ...) are the renderer's: the shader
// reads the rays it is handed.

struct LX_RT_PrimNode_Info;

struct LX_RT_Hit_Record {
  LX_RT_PrimNode_Info* record;
  float point[3];
  double distance;
  std::int32_t triangle;
  float weight1, weight2, weight0;
};

// What the tracer reads of a triangulated mesh, checked once when it is
// made: vertex numbers (0-based) of each triangle, -1 for polygons that are
// not triangles or name vertices outside the mesh, and each polygon's first
// entry in the index arrays.
struct LX_RT_Triangles {
  std::int32_t count;
  std::int32_t* corners;  // 3 per polygon
  std::int32_t* first;    // 1 per polygon
  const LdVector* vertices;
};

// The triangulated geometry of one primitive node, made on the first trace
// that meets it and freed with the frame's data. Read at every triangle
// test by every worker: on lines of its own (as are its tables).
struct alignas(64) LX_RayTrace_GeometryNode_Info {
  std::int16_t invalid;
  LX_IndexedPolygons_Struct* mesh;
  LX_IndexedPolygons_Struct* source;  // the node's own mesh when used directly
  float* face_normals;                // 3 per polygon
  std::atomic<unsigned char*> axis_codes;  // 2 bits per polygon
  std::mutex axis_codes_lock;
  LX_RT_Triangles triangles;
};

struct LX_RT_PrimNode_Info {
  LdMatrix to_eye;
  LdMatrix from_eye;
  std::int16_t to_eye_class;
  std::int16_t from_eye_class;
  double determinant;
  Comm_Type* instance;
  LX_Prim_Node* primitive;
  Surface_Type* surface;
  float box[8];
  float* projected[6];
  // 1 + the number of its first triangle in the workers' mailboxes
  // (rt_mailbox.h); 0 while it has none.
  std::int64_t mailbox;
  // Its mesh turned into eye space when records of the same mesh turned
  // alike share it (rt_voxel_build.cpp); set when its grid is built, else
  // null.
  LX_RT_Eye_Mesh* eye_mesh;
  LX_RT_PrimNode_Info* next;
};

// One triangle of a cell: its index and the number of its primitive record
// in the grid's record table (0 in a one-primitive grid).
struct LX_Voxel_Entry {
  std::int32_t triangle;
  std::int32_t record;
};

struct LX_Voxel_Grid;

// A cell's entries are count entries of the grid's entry block from first.
struct LX_Voxel_Cell {
  std::int32_t count;
  std::int32_t first;
};

// Entries a sub-grid is built over (a crowded cell's): count entries, or
// count numbers of entries (16-bit, or 8-bit in bytes) of a longer list.
// The entries are whole, or packed into 32 bits: the record number above
// the low shift bits, the triangle in them.
struct LX_Voxel_List {
  const LX_Voxel_Entry* entries;
  std::int32_t count;
  const std::uint16_t* numbers = nullptr;
  const std::uint8_t* bytes = nullptr;
  const std::uint32_t* packed = nullptr;
  std::int32_t shift = 0;
  // The number of entry k in the list it names (k without one).
  std::int32_t number(std::int32_t k) const { return bytes ? bytes[k] : numbers ? numbers[k] : k; }
  LX_Voxel_Entry operator[](std::int32_t k) const {
    const std::int32_t i = number(k);
    if (!packed) return entries[i];
    const std::uint32_t e = packed[i];
    return {static_cast<std::int32_t>(e & ((std::uint32_t(1) << shift) - 1)), static_cast<std::int32_t>(e >> shift)};
  }
};

// What every grid has, and all a sub-grid has: its cells and what the walk
// and the builds read. The sub-grids of a frame number in the tens of
// thousands, so the main grid's own fields are kept out of them.
struct LX_Voxel_Cells {
  double inverse_size[3];
  float cell_size[3];
  float origin[3];
  float box[8];
  std::int32_t nx, ny, nz;
  std::int32_t cell_count;
  std::int16_t degenerate;
  std::int16_t depth;
  std::int16_t shadow_flag;
  // A sub-grid whose cells do not split its entries further is not refined.
  std::int16_t no_refine;
  // The cell table: a bit per cell, set when it holds entries, then per 64
  // cells (a word of bits) the number of occupied cells before them, which
  // with the bits below a cell in its word gives its number k among the
  // occupied cells: cell_block[k] are its entries, and when some cell is
  // crowded (more entries than a cell may keep) subgrids[k] its sub-grid
  // (crowded is then the number of slots, one per occupied cell). Null
  // until built; published with release once every cell is complete.
  // A small sub-grid (small: fewer than 65536 cells and entries) keeps no
  // cell table or cell records: cells points at 16-bit starts, cell c's
  // entries being those from starts[c] to starts[c + 1], and its crowded
  // cells are listed in crowded_cells in cell order, subgrids[k] the
  // sub-grid of crowded_cells[k].
  std::atomic<void*> cells;
  // The main grid this one lies in (itself for a main grid): the matrices
  // between grid space and eye space, the records and the pool are its.
  const LX_Voxel_Grid* main;
  std::int32_t crowded;
  // Made in the main grid's pool: frees nothing itself.
  std::int8_t pooled;
  std::int8_t small;
  std::int8_t base_packed;
  std::atomic<LX_Voxel_Cells*>* subgrids;
  union {
    LX_Voxel_Cell* cell_block;
    std::uint16_t* crowded_cells;
  };
  LX_Voxel_Entry* entry_block;
  // A sub-grid under a crowded cell of at most 65536 entries names them by
  // their 16-bit numbers in that cell's list (base, packed or whole), a
  // quarter of the room, or by 8-bit numbers (byte_block) when that list
  // has at most 256: then number_block or byte_block holds its cells'
  // entries and entry_block is null.
  const void* base;
  std::uint16_t* number_block;
  std::uint8_t* byte_block;
};

// A main grid: the cells, and its place in eye space, its primitives and
// the state of its lazy preparation and build.
struct LX_Voxel_Grid : LX_Voxel_Cells {
  LdMatrix to_eye, from_eye;
  std::int16_t to_eye_class, from_eye_class;
  std::atomic<std::int16_t> prepared;
  std::int16_t built_by_trace;
  // The records of the primitive list in order (made when the grid is
  // prepared or built); entries name them by number.
  LX_RT_PrimNode_Info** records;
  std::int32_t record_count;
  std::int32_t triangle_count;
  std::int32_t occupied;
  std::int64_t entries;
  // The entries packed into 32 bits (see LX_Voxel_List), the record number
  // above the low packed_shift bits, when the numbers fit; then
  // entry_block is null.
  std::uint32_t* packed_block;
  std::int32_t packed_shift;
  // Entries a cell may keep without a sub-grid (when built).
  std::int32_t keep;
  // Where the sub-grids under this grid take their blocks.
  LX_RT_Pool* pool;
  LX_Voxel_Grid* next;
  LX_RT_PrimNode_Info* primitives;
  std::mutex* mutex;
};

struct LX_ABVH_Node {
  float box[8];
  LX_Voxel_Grid* grids;
  LX_ABVH_Node* next_node;
  LX_ABVH_Node* prev_node;
  LX_ABVH_Node* first_child;
  LX_ABVH_Node* sibling;
  LX_ABVH_Node* parent;
  float area;
  std::int32_t children;
};

// --- frame globals -----------------------------------------------------------

extern LX_RT_PrimNode_Info* all_primitives_in_scene;
extern std::int32_t number_primitives_in_scene;
extern LX_ABVH_Node* abvh_top_node;
extern LX_ABVH_Node* abvh_linked_list;
extern Surface_Type* rt_inherited_surf_marker;
extern std::int16_t Lv_RayTrace_Num_Threads;
// Debug values of the scene's output driver (five floats, 0 at start).
extern float Lv_RT_Debug_Values[5];
// The texture-coordinates-needed switch of the frame being traced, kept
// when its pipeline is open: a mesh made by direct delivery while rays run
// sets the pipeline's own for a moment.
extern std::int16_t Lv_RT_Frame_Textures;
void LX_RT_Keep_Frame_Switches();

// The current scene's ray-tracing parameters (defaults when it has none).
const LX_RT_Params& LX_RT_Parameters();
// Worker index of the calling thread (0 outside a threaded frame), read
// inline: the inner loops count in the worker's own statistics.
extern thread_local constinit int lx_rt_worker_slot;
inline int LX_RT_Worker_Slot() { return lx_rt_worker_slot; }
void LX_RT_Set_Worker_Slot(int slot);
