// The scanline renderers (zscanline, hiddenras, shadowmap): the records of
// a frame (polygons, edges, spans, deferred primitives), the block arrays
// and span pool they live in, the frame's arrays, the polygon intake and
// the row loop that turns edges into spans and hands each row to the row
// shader of the render mode.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_Prim_Node;
struct Surface_Type;
struct Segment;

// --- block arrays ---------------------------------------------------------

// Each element slot is an 8-byte word (the block's slot in the table while
// in use, the next free slot while free) followed by the element, so that
// elements stay aligned for the pointers they hold.
struct Block_Header {
  // Slot 0 only: slots in the table, the highest used slot + 1, the slot
  // to try first (-1 none), the headers in the table and the free
  // elements of every block with storage (a table of many full blocks is
  // not searched for room it has not got).
  std::int32_t table_capacity;
  std::int32_t slots_in_use;
  std::int32_t hint;
  std::int32_t headers;
  std::int64_t array_free;
  std::int32_t free_count;  // elements not in use
  std::int32_t per_block;       // 0 before the storage exists
  std::int64_t block_size;
  std::int32_t element_size;
  unsigned char* data;
  std::int64_t free_list;  // first freed slot, -1 none
};
using Block_Array = Block_Header**;

void* Get_Block_Element(Block_Array* array, int element_size, int per_block);
void Free_Block_Element(Block_Array* array, void* element);
void Free_Block_Array(Block_Array* array);
Block_Header* Allocate_Block_Header();
// The allocation of block storage: null on shortage (no report). Tests may
// put their own here.
extern void* (*Lv_Block_Storage_Alloc)(std::int64_t size);

// --- records of a frame -----------------------------------------------------

struct Texture_Params {
  float du_dx, dv_dx, dw_dx, du_dy, dv_dy, dw_dy;
};

// The pointers first, then the counts and flags beside the floats: no
// padding (88 bytes).
struct Wat_Polygon {
  Segment* spans;
  Surface_Type* surface;
  Comm_Type* instance;
  Texture_Params* texture;
  LdMatrix* solid_matrix;  // eye to primitive space for solid textures, or null
  Wat_Polygon* pending;    // null: not on the pending list
  std::int16_t edge_count;
  std::uint8_t render_flags;     // 0x02 one colour, 0x04 one normal, 0x08 plane valid, 0x30, 0xC0
  std::uint8_t attribute_flags;  // 0x01 colour, 0x02 texture, 0x04 normal, 0x08 eye, 0x10, 0x20 tangents, 0x40 alpha
  float colour[3];
  float plane_normal[3];
  float plane_point[3];
};
static_assert(sizeof(Wat_Polygon) <= 88, "a polygon record stays at 88 bytes");

// A vertex record is a run of floats: word 0 holds (as an int32) the
// array's reference count in the first record and minus the float offset
// back to it in the others; then x, y, depth and the optional values.
struct Wat_Edge {
  Wat_Polygon* polygon;
  float* first;
  float* second;
  Wat_Edge* next;
};

// Where each value sits in a vertex record (in floats; -1 absent).
struct Vertex_Layout {
  int stride;
  int colour, alpha, normal, utangent, vtangent, eye, texture;
};
Vertex_Layout LX_Vertex_Layout(std::uint8_t render_flags, std::uint8_t attribute_flags, std::int16_t mode);

// The values an edge carries down the image.
struct Edge_Block {
  std::int16_t ix;
  float x, dx, depth, ddepth;
  float colour[4], dcolour[4];  // r, g, b, alpha
  float texture[3], dtexture[3];
  float normal[3], dnormal[3];
  float eye[3], deye[3];
  float utangent[3], dutangent[3];
  float vtangent[3], dvtangent[3];
};

struct Segment {
  std::int16_t left_count, right_count;  // rows still covered, negative; 0 no live edge
  Wat_Polygon* polygon;
  Edge_Block left, right;
  Segment *prev, *next;    // the x-sorted list
  Segment* next_in_polygon;
};

struct Primitive_Yenter_Entry {
  std::int16_t entry_row;
  Comm_Type* instance;
  LX_Prim_Node* primitive;
  Surface_Type* surface;
  void (*render)(LX_Prim_Node*);
  std::int16_t inside_view, surface_override;
  LdMatrix ctm, inverse_ctm;
  bool has_ctm, has_inverse;
  Primitive_Yenter_Entry *next, *prev;
};

// --- frame state -----------------------------------------------------------

extern int wat_x_rez, wat_y_rez;
extern std::int16_t zscanline_started;
extern int polynum, edgenum, pointnum;
extern Wat_Edge *edge_list_start, *last_edge_ptr;
extern Wat_Edge** yenter;
extern Primitive_Yenter_Entry* Primitive_Yenter_List_Head;
extern Block_Array Wat_Polygon_List, Wat_Edge_List, Texture_Params_List, Primitive_Yenter_List, Segment_List;
extern int num_segments_in_use, max_segments_used;
extern Segment* xsorted_1st_segment_ptr;
extern Segment** segment_ptrs_array;
extern float* scanline;     // 4 floats a pixel
extern float* wat_outline;  // 4 floats a pixel
extern Wat_Polygon** polyline;
extern std::int16_t y;  // the current row
extern int yenter_low_row, yenter_high_row, yenter_filled;

Segment* Alloc_Segment();
void Free_Segment(Segment* span);
void Init_Dynamic_Seg_Allocation();
void Dealloc_Segments();

void* alloc_space(int clear, std::int64_t size);
void alloc_arrays();
void init_zscanline_arrays();
void dealloc_arrays();
void ResetGlobals();
// Set by each scanline frame: the ray tracer builds its data on the first
// traced ray that comes from a Z-scanline frame (scan plus ray tracing),
// when the frame's polygons are all in eye space.
extern std::int16_t Lv_FirstZScanlineCallToRayTracer;

// --- intake ------------------------------------------------------------------

void make_eyevert_rational(float ndc_x, float ndc_y, const LdHVector* eye, float* x, float* y, float* z,
                           const float* plane, int plane_valid);
void make_texture_rational(float ndc_x, float ndc_y, float eye_depth, float* u, float* v, float* w,
                           const LdVector* texcoord, std::int16_t mode);
// Whether a polygon of this surface and texture-coordinate mode gets
// derivatives for the EWA filter (the filter is in use and the mode has a
// texture matrix).
bool texture_params_wanted(const Surface_Type* surface, std::int16_t mode);
// Fills params (when given and wanted) with the change of the texture
// coordinates per sample of an x_res by y_res raster, and readies solid
// textures: with allow_matrix, returns the matrix that takes the current
// primitive's eye-space points into its own space, else null.
LdMatrix* setup_texture_params(Texture_Params* params, Surface_Type* surface, std::int16_t mode, int x_res,
                               int y_res, int allow_matrix);
// The current primitive's eye-to-primitive matrix, cached by its instance
// until the frame ends (a primitive with a matrix of its own gets its own).
LdMatrix* eye_to_primitive_matrix();
// Releases those matrices (the end of a scanline or z-buffer frame).
void free_eye_to_primitive_matrices();
void Sort_Primitive_Yenter_List();
void Process_Next_Primitive_in_Yenter_List(Primitive_Yenter_Entry* entry);
void get_zscanline_statistics(int* polygons, int* max_spans, int* edges, int* vertices);

// --- row loop ----------------------------------------------------------------

int Hidden();
void do_yenter_sort();

// The row shaders of a mode: init before the first row, one call per shaded
// row (reading the x-sorted spans and y), close at the end.
struct LX_Row_Shader {
  void (*init)();
  void (*show)();
  int (*close)();
};
// Indexed 0 zscanline, 1 hiddenras, 2 shadowmap; tests may put their own.
extern LX_Row_Shader Lv_Row_Shaders[3];
