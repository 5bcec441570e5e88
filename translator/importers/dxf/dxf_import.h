// The DXF importer's shared declarations: its options, the entry's message
// callback and abort check, the parse statistics, the in-memory model that
// every reader fills and the scene output walks, the colour map, and the
// readers and geometry builders that call each other.
#pragma once
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/memory.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/dxf/dxf_math.h"
#include "translator/importers/dxf/dxf_reader.h"

// --- options (dxf_entry.cpp) --------------------------------------------------

enum : std::int16_t {
  DXF_SURFACES_BY_BLOCK = 0,
  DXF_SURFACES_BY_LAYER = 1,
  DXF_SURFACES_BY_COLORNUM = 2,
  DXF_SURFACES_BY_ENTITY = 3,
  DXF_SURFACES_BY_DEFAULT = 4,
};
enum : std::int16_t {
  DXF_OBJECTS_BY_BLOCK = 0,
  DXF_OBJECTS_BY_LAYER = 1,
  DXF_OBJECTS_BY_SPECIFIC_LAYER = 2,
  DXF_OBJECTS_BY_COLOR = 3,
  DXF_OBJECTS_BY_ENTITY = 4,
  DXF_OBJECTS_BY_SINGLE = 5,
};

extern char* dxf_scan_filename;
extern std::int16_t dxf_surface_creation_mode;
extern std::int16_t dxf_object_creation_mode;
extern std::int16_t dxf_verbose;
extern std::int16_t dxf_list_names;
extern std::int16_t dxf_list_parsing_stats;
extern std::int16_t dxf_ignore_off_layers;
extern std::int16_t dxf_ignore_frozen_layers;
extern std::int16_t dxf_print_warnings;
extern std::int16_t dxf_reverse_faces;
extern std::int16_t dxf_num_arc_segments;
extern std::int16_t dxf_add_end_faces;
extern std::int16_t dxf_unify_normals;
extern std::int16_t dxf_point_normals_outward;
extern std::int16_t dxf_point_normals_inward;
extern std::int16_t dxf_weld_vertices;
extern std::int16_t dxf_compute_normals;
extern std::int16_t dxf_read_camera_views;
extern float dxf_weld_vertices_threshold;
extern float dxf_smoothing_angle;
extern float dxf_line_arc_dummy_width;
extern std::int16_t dxf_curbs_enabled;
extern float dxf_curbs_width;
extern float dxf_curbs_height;
extern char* dxf_specific_layer_name;
extern char* dxf_focus_in_prefix;
extern char* dxf_focus_out_prefix;
extern double dxfConversionFactor;
extern std::uint8_t dxf_globals_initialized;

void dxf_init_import_variables();
// The option rows in the option file's order.
std::span<const Converter_Setting> DXF_Option_Settings();

inline constexpr char kDxfEntryName[] = "ImportConverter_DXF()";

// State of the entry.
extern FILE* dxf_debug_fp;
extern std::int16_t dxf_file_is_binary;
extern std::int16_t dxf_uses_2byte_group_codes;
extern long long dxf_total_file_length;

// 1 DXF, -1 cannot open or read, -2 not DXF.
int dxf_auto_detect_filetype(const char* path);
// The importer's message callback: prints (warnings only when asked), copies
// to the debug file, and leaves the import on a fatal report.
void DXF_Message_Callback(LdErrorReport* report);
// Asks the client whether to stop; leaves the import when it says so.
void DXF_Check_For_Abort(long long position, long long total, long long count1, long long count2);
// A report of the reader (severity 3 warning, 4 error, 5 fatal: leaves).
void DXF_Report(int severity, const std::string& text);
bool dxf_scan_mode();
// Writes to the debug file (verbose mode only; nothing without the file).
void DXF_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- limits --------------------------------------------------------------------

// What one import may expand to: block instances made by INSERTs, entity
// visits of a walk through the nested blocks, polygons in all, and how
// deep INSERTs may nest inside blocks.
struct DXF_Limits {
  long long instances = 1LL << 24;
  long long visits = 1LL << 28;
  long long polygons = 1LL << 26;
  int nesting = 64;
};
extern DXF_Limits dxf_limits;

// --- statistics ------------------------------------------------------------------

struct DXF_Polyline_Mem_Info {
  long long zero_area_polygons;
  long long polymesh_polygons;
  long long polyface_polygons;
  long long polyline_polygons;
  long long polyface_index_bytes;
  long long polyline_vertex_bytes;
};
extern DXF_Polyline_Mem_Info polyline_mem_info;
extern std::int16_t printInput;
extern int dxf_num_3dsolids_found;
// Entities of the ENTITIES section read whole (a POLYLINE at its SEQEND).
extern long long dxf_whole_entities;
extern unsigned char cmap_colors_used[256];

// --- the model (dxf_model.cpp) ------------------------------------------------------

struct DxfEntity;

struct DxfCountingInfo {
  long long polygons = 0;
  long long vertices = 0;
  long long indices = 0;
  long long entities = 0;
  bool Has_Geometry() const { return polygons > 0 && vertices > 0 && indices > 0; }
};
inline void DXF_Init_Counting_Info(DxfCountingInfo* info) { *info = DxfCountingInfo{}; }

// The top-level entities that bring geometry to one layer or one colour,
// so that the objects of that layer or colour are made from them alone.
struct DxfContributors {
  std::vector<DxfEntity*> entities;
  const DxfEntity* last = nullptr;
  void Add(DxfEntity* top) {
    if (top == last) return;
    entities.push_back(top);
    last = top;
  }
};

inline constexpr std::uint16_t DXF_LAYER_FOCUS = 0x01;
inline constexpr std::uint16_t DXF_LAYER_OFF = 0x02;
inline constexpr std::uint16_t DXF_LAYER_FROZEN = 0x04;

struct DxfLayer {
  std::uint16_t flags = 0;
  std::string name;
  const char* surface_name = nullptr;  // saved by the Import I/O layer
  std::int16_t has_colour = 0;
  std::int16_t colour_number = 0;
  float colour[3] = {0, 0, 0};
  DxfVector focus_point;
  std::int16_t focus_direction = 0;
  DxfCountingInfo counting;
  DxfContributors contributors;
};

// A list of entities in file order. Only its last entity can be taken
// back (right after it was made), so the list keeps the one before it.
struct DxfEntityList {
  DxfEntity* head = nullptr;
  DxfEntity* tail = nullptr;
  DxfEntity* before_tail = nullptr;
};

struct DxfBlock {
  std::uint16_t flags = 0;
  std::string name;
  const char* surface_name = nullptr;
  std::string object_name;          // empty until the block's object is made
  std::string group_instance_name;  // empty until a second instance is made
  std::string first_instance_name;
  DxfVector base_point;
  DxfEntityList entities;
  // Scene output bookkeeping: the block is being walked (an INSERT of it met
  // again is a cycle), its object was welded away, the colour its surface
  // was last given.
  bool expanding = false;
  bool cycle_reported = false;
  bool depth_reported = false;
  bool object_dropped = false;
  int surface_colour = -1;
  // The block's entities of the kinds not imported, by kind (dxf_entities.cpp);
  // empty when it has none.
  std::vector<long long> passed_over;
};

inline constexpr std::uint16_t DXF_ENTITY_INSERT = 0x0001;
inline constexpr std::uint16_t DXF_ENTITY_POLY = 0x0002;
inline constexpr std::uint16_t DXF_ENTITY_POLYMESH = 0x0004;
inline constexpr std::uint16_t DXF_ENTITY_POLYFACE = 0x0008;
inline constexpr std::uint16_t DXF_ENTITY_POLYLINE = 0x0010;
inline constexpr std::uint16_t DXF_ENTITY_KIND_BITS = 0x001F;
inline constexpr std::uint16_t DXF_ENTITY_BYLAYER = 0x0020;
inline constexpr std::uint16_t DXF_ENTITY_BYBLOCK = 0x0040;
inline constexpr std::uint16_t DXF_ENTITY_EXPLICIT = 0x0080;

struct DxfEntity {
  std::uint16_t flags;
  std::int16_t has_colour;
  std::int16_t colour_number;
  DxfLayer* layer;
  void* payload;
  DxfEntity* next;
};

inline constexpr std::uint16_t DXF_POLY_TRIANGLE = 0x04;
inline constexpr std::uint16_t DXF_POLY_IN_BLOCK = 0x08;

// A polygon of three or four corners. At the top level of the drawing the
// corners are kept as floats, which is what the scene takes of a point no
// INSERT moves; inside a block as doubles, since INSERTs move them first.
struct DxfPoly {
  std::uint16_t flags;
  int corners() const { return (flags & DXF_POLY_TRIANGLE) ? 3 : 4; }
  DxfVector corner(int k) const;
};
struct DxfTopPoly : DxfPoly {
  float v[4][3];
};
struct DxfBlockPoly : DxfPoly {
  DxfVector v[4];
};
inline DxfVector DxfPoly::corner(int k) const {
  if (flags & DXF_POLY_IN_BLOCK) return static_cast<const DxfBlockPoly*>(this)->v[k];
  const float* f = static_cast<const DxfTopPoly*>(this)->v[k];
  return {f[0], f[1], f[2]};
}

struct DxfInstance {
  DxfMatrix matrix;
  DxfBlock* block;
  DxfCountingInfo counting;
};

// Vertex storage of the polylines, by kind.
struct PlineVertex {
  std::uint16_t flags;
  double x, y, z;
  float start_width, end_width, bulge;
};
struct PlineFaceVertex {
  std::uint16_t flags;
  double x, y, z;
};
struct PlineFace {
  std::int32_t numbers[4];  // 1-based mesh-point numbers; the fourth 0 for a triangle
};
struct PlineMeshVertex {
  double x, y, z;
};

inline constexpr std::uint16_t DXF_PLINE_CLOSED = 1;
inline constexpr std::uint16_t DXF_PLINE_CURVE_FIT = 2;
inline constexpr std::uint16_t DXF_PLINE_SPLINE_FIT = 4;
inline constexpr std::uint16_t DXF_PLINE_3D = 8;
inline constexpr std::uint16_t DXF_PLINE_MESH = 16;
inline constexpr std::uint16_t DXF_PLINE_CLOSED_N = 32;
inline constexpr std::uint16_t DXF_PLINE_POLYFACE = 64;

// The POLYLINE reader's state record; the model keeps a copy of it for
// every mesh, polyface and closed polyline without width.
struct DxfPolyLine {
  std::int16_t in_use = 0;
  std::uint16_t flags = 0;
  std::int32_t m_count = 0, n_count = 0;
  std::int32_t m_density = 0, n_density = 0;
  std::int32_t surface_type = 0;
  double default_start_width = 0, default_end_width = 0;
  double elevation = 0, thickness = 0;
  DxfVector extrusion{0, 0, 1};
  std::string layer;
  std::string colour;
  bool has_storage = false;
  std::vector<PlineVertex> vertices;          // 2D/3D polylines
  std::vector<PlineFaceVertex> face_points;   // polyface mesh points
  std::vector<PlineFace> faces;               // polyface faces
  std::vector<PlineMeshVertex> mesh_vertices; // polygon mesh, row by row
  // Output counts (set by the counting operations).
  std::int64_t vertex_count = 0, polygon_count = 0, index_count = 0;
  bool counted = false;
  bool warned = false;

  bool Is_Mesh() const { return flags & DXF_PLINE_MESH; }
  bool Is_Polyface() const { return !Is_Mesh() && (flags & DXF_PLINE_POLYFACE); }
  bool Is_Line() const { return !Is_Mesh() && !Is_Polyface(); }
};

// Records of one kind handed out from chunks that never move, released
// as a whole. Chunks double from a small first one up to `most` elements,
// so a small drawing takes little memory and a large one few chunks.
// Running out of memory is the import's fatal error.
template <typename T>
class DXF_Pool {
  static_assert(std::is_trivially_destructible_v<T>, "records are released with their chunks");

 public:
  explicit DXF_Pool(std::size_t most) : most_(most) {}
  T* Get() {
    if (chunks_.empty() || used_ == sizes_.back()) grow();
    return ::new (chunks_.back().get() + sizeof(T) * used_++) T{};
  }
  void Clear() {
    chunks_.clear();
    sizes_.clear();
    used_ = 0;
  }
  // Bytes of the chunks, each with a small header.
  long long Memory() const {
    long long bytes = 0;
    for (std::size_t c = 0; c < sizes_.size(); ++c)
      bytes += 32 + static_cast<long long>(sizeof(T)) *
                        static_cast<long long>(c + 1 == sizes_.size() ? used_ : sizes_[c]);
    return bytes;
  }

 private:
  void grow();
  std::size_t most_;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;  // storage only: records are made in Get
  std::vector<std::size_t> sizes_;
  std::size_t used_ = 0;
};
[[noreturn]] void DXF_Out_Of_Memory(std::size_t count, std::size_t size);

template <typename T>
void DXF_Pool<T>::grow() {
  const std::size_t size = sizes_.empty() ? 64 : std::min(most_, 2 * sizes_.back());
  try {
    chunks_.push_back(std::unique_ptr<unsigned char[]>(new unsigned char[size * sizeof(T)]));
    sizes_.push_back(size);
    LX_Advise_Huge_Pages(chunks_.back().get(), size * sizeof(T));
  } catch (const std::bad_alloc&) {
    DXF_Out_Of_Memory(size, sizeof(T));
  }
  used_ = 0;
}

struct DxfModel {
  DxfCountingInfo counting;
  DxfEntityList entities;
  std::deque<DxfLayer> layers;
  std::deque<DxfBlock> blocks;
  std::deque<DxfPolyLine> polylines;
  long long polygon_count = 0;
  long long instance_count = 0;
  long long toplevel_insert_count = 0;
  // The largest chunks span several 2 MB pages, which are advised huge.
  DXF_Pool<DxfEntity> entity_array{131072};
  DXF_Pool<DxfInstance> instance_array{4096};
  DXF_Pool<DxfTopPoly> triangle_array{131072};
  DXF_Pool<DxfTopPoly> quad_array{131072};
  DXF_Pool<DxfBlockPoly> block_triangle_array{32768};
  DXF_Pool<DxfBlockPoly> block_quad_array{32768};
  std::unordered_map<std::string, DxfLayer*> layer_index;  // first layer of each name
  std::unordered_map<std::string, DxfBlock*> block_index;
  DxfEntity* spare_entity = nullptr;
  // One spare of each kind: triangle and quadrilateral, at the top level and in a block.
  DxfPoly* spare_poly[4] = {nullptr, nullptr, nullptr, nullptr};
  // The layers the last four distinct layer names led to, replaced in turn
  // (forgotten whenever a layer is made): drawings often cycle a few layers.
  DxfLayer* layer_cache[4] = {nullptr, nullptr, nullptr, nullptr};
  std::string layer_cache_text[4];
  int layer_cache_next = 0;
  void Forget_Layer_Cache() {
    for (DxfLayer*& layer : layer_cache) layer = nullptr;
  }

};

inline constexpr char kLoneEntitiesLayer[] = "lone entities layer";

DxfModel* dxfGetModel();
std::unique_ptr<DxfModel> DXF_AllocNewModelStruct();
void DXF_InitModelStruct(DxfModel* model);
void DXF_DestroyModelStruct(std::unique_ptr<DxfModel>& model);
void DXF_Set_Current_Model(DxfModel* model);

DxfLayer* modelCreateLayer(DxfModel* model, std::string_view name);
DxfBlock* modelCreateBlock(DxfModel* model, std::string_view name);
DxfEntity* modelCreateEntity(DxfModel* model, DxfBlock* block);
DxfPolyLine* modelCreatePolyLine(DxfModel* model);
DxfInstance* instanceCreate(DxfModel* model, DxfBlock* block, const DxfMatrix& matrix);
DxfPoly* polyCreate(DxfModel* model, const DxfVector& a, const DxfVector& b, const DxfVector& c,
                    const DxfVector* d);
void instanceBindEntity(DxfEntity* entity, DxfInstance* instance);
void polyBindEntity(DxfEntity* entity, DxfPoly* poly);
void layerSetFocus(DxfLayer* layer, const DxfVector& point, std::int16_t direction);
int layerGetFocus(const DxfLayer* layer, DxfVector* point, std::int16_t* direction);
void layerSetState(DxfLayer* layer, int off);
void modelDestroyEntity(DxfModel* model, DxfEntity* entity);
void polyDestroy(DxfModel* model, DxfPoly* poly);
DxfLayer* modelFindLayer(DxfModel* model, std::string_view name);
DxfBlock* modelFindBlock(DxfModel* model, std::string_view name);
// The name a layer is kept under: lower case; an empty name, or one that
// begins with a line break, is the lone entities layer.
std::string DXF_Layer_Key(std::string_view name);
std::string DXF_Lower(std::string_view text);
void update_dxf_scanfile_info(const std::string* layer, const std::string* colour, const std::string* block);

// --- colour map (dxf_colour.cpp) ------------------------------------------------------

struct Color {
  float r, g, b;
};

struct ColorMapEntry {
  std::uint16_t flags = 0;
  DxfBlock* block = nullptr;
  const char* surface_name = nullptr;
  DxfCountingInfo counting;
  DxfContributors contributors;
};

struct ColorMap {
  std::int16_t flags = 0;
  std::int32_t count = 0;
  std::vector<ColorMapEntry> entries;
};

int cmapInit(ColorMap* map, int n);
int cmapInitAutoCAD(ColorMap* map);
void cmapDestroy(ColorMap* map);
int cmapGetColor(int index, const ColorMap* map, Color* out);
int cmapComputeAutoCADColor(int index, Color* out);
std::string cmapGetAutoCADColorName(int index);
ColorMap* dxfGetAutoCADMap();
int dxfSetAutoCADMap();
void dxfSetColorMap(ColorMap* map);
ColorMap* dxfGetColorMap();
void dxfForgetColorMap();
void dxfDestroyAutoCADMap();

// --- blocks, focus points and layers (dxf_blocks.cpp) ---------------------------------------

inline constexpr std::uint16_t DXF_FRAME_FOCUS = 0x01;
inline constexpr std::uint16_t DXF_FRAME_FOCUS_OUT = 0x02;
inline constexpr std::uint16_t DXF_FRAME_FOCUS_BLOCK = 0x08;
inline constexpr std::uint16_t DXF_FRAME_PAPER_SPACE = 0x10;  // a layout's block ("*Paper_Space0")
inline constexpr std::uint16_t DXF_FRAME_MODEL_SPACE = 0x20;  // the model's own block ("*Model_Space")

struct DxfBlockFrame {
  std::uint16_t flags = 0;
  DxfBlock* block = nullptr;
  DxfVector focus_point;
};
extern DxfBlockFrame* currentDxfBlock;
extern DxfBlock* currentBlock;

void reset_dxf_block_code();
void blocks();
DxfBlock* dxfAddBlock(std::string_view name);
DxfBlockFrame* blockPush(DxfBlock* block, std::string_view name);
DxfBlockFrame* blockPop();
void set_block(const std::string& layer, const std::string& name, const DxfVector& base);
int dxfBlockIsSpecial(std::string_view name);
void dxfHandleSpecialBlock(const std::string& name, const std::string& layer, const DxfVector& point);
void layers();
DxfLayer* dxfAddLayer(std::string_view name, int colour_number, int frozen);
inline bool DXF_In_Focus_Block() { return currentDxfBlock && (currentDxfBlock->flags & DXF_FRAME_FOCUS_BLOCK); }
inline bool DXF_In_Paper_Space_Block() { return currentDxfBlock && (currentDxfBlock->flags & DXF_FRAME_PAPER_SPACE); }
// The space a block's own name gives its entities, in any case: the
// model's ("*Model_Space"), a layout's ("*Paper_Space", "*Paper_Space0" ...),
// or none (the space of the INSERT that places it). Release 12 named them
// "$MODEL_SPACE" and "$PAPER_SPACE"; from Release 13 on those are names a
// user may give a block, as is one that merely begins so
// ("$PAPER_SPACE_FRAME").
enum class DXF_Block_Space { Placed, Model, Paper };
DXF_Block_Space DXF_Space_Of_Block(std::string_view name, bool release_12);
// Whether the file being read is of Release 12 or older: its header's
// $ACADVER says so ("AC1009" and below), or it has none.
extern bool dxf_release_12;
bool DXF_Is_Release_12_Version(std::string_view acadver);
// True while a block definition is being read (not the model's own block,
// whose entities are the model's).
bool DXF_In_Block_Definition();

// Set while the entity being read belongs to paper space (a layout, not
// the model): outside blocks its group 67 is not 0; inside a block, the
// block is a layout's (an ordinary block's entities are in the space of the
// INSERT that places them, whatever their group 67 says). Only the model is
// imported: such an entity makes nothing.
extern bool dxf_paper_space_entity;
// Nothing read now is kept: a focus block's definition, or an entity of
// paper space.
inline bool DXF_Keeping_Nothing() { return DXF_In_Focus_Block() || dxf_paper_space_entity; }

// What a parse passed over: the entities this reader does not import, by
// entity name, as many as the model holds (a block's once for every
// INSERT that places it, none of a block no INSERT places); those of paper
// space; and the INSERTs the scene output skipped. Forgotten at the start
// of a parse; notices at its end say what was passed over.
void DXF_Forget_Passed_Over();
void DXF_Print_Passed_Over();
// Counts the passed-over entities of a block once more, for an INSERT of
// it that the model holds.
void DXF_Count_Inserted_Passed_Over(const DxfBlock& block);
enum class DXF_Skipped_Insert { Too_Deep, Cycle };
// Counts an INSERT the model would hold but the scene output skips.
void DXF_Count_Skipped_Insert(DXF_Skipped_Insert why, const std::string& block);

// --- entity readers (dxf_entities.cpp and the entity files) ------------------------------------

// What ended a run of entities.
enum class DXF_Run_End { End_Of_Data, Endsec, Endblk };
// How the dispatcher starts: seeking the first group code 0; at a keyword
// (the first tag is the keyword); inside the body of an entity the caller
// has read the unknown keyword of; or with the keyword token given.
enum class DXF_Dispatch_Start { Seeking, Keyword, Unknown_Body, Given_Keyword };
// With Unknown_Body the caller gives the entity name it read.
DXF_Run_End entity(DXF_Dispatch_Start start, int keyword_token = 0, std::string_view unknown_keyword = {});
DxfEntity* dxfAddEntity(const std::string& layer, const std::string& colour);
int parse_ignore(int token);
int parse_findnext(int token);
int parse_point(int token);
int parse_vertex(int token, DxfPolyLine* polyline);
int parse_3Dface(int token, int kind);
int parse_line(int token);
int parse_circle(int token);
int parse_arc(int token);
int parse_ellipse(int token);
int parse_insert(int token);
DxfPolyLine* parse_pline(int token);
int parse_seqend(int token, DxfPolyLine* polyline);

// Polyline storage (dxf_polyline.cpp).
PlineVertex* plineAllocateVertex(DxfPolyLine* record);
PlineFaceVertex* plineAllocateFaceVertex(DxfPolyLine* record);
int plineAssignFaceVerts(DxfPolyLine* record, const std::int32_t numbers[4]);
PlineMeshVertex* plineAllocateMeshVertex(DxfPolyLine* record);
int plineIsClosedWithoutWidth(const DxfPolyLine& record);
void process_polyline(DxfPolyLine* record);
void plineDestroyData(DxfPolyLine* record);
extern DxfPolyLine dxf_pline_state;

// --- geometry builders ---------------------------------------------------------------------------

// 3DFACE, SOLID, TRACE and the one door of all faces into the model.
void dxfAdd3Dface(const DxfVector* c0, const DxfVector* c1, const DxfVector* c2, const DxfVector* c3,
                  const std::string& layer, const std::string& colour, const DxfVector* extrusion);
extern std::int16_t doing_degenerate_polygon;

// Wide lines.
struct DetailedLineStruct {
  const std::string* layer;
  const std::string* colour;
  DxfVector p0, p1;
  DxfVector start_joint, end_joint, direction;
  double start_width, end_width, thickness;
  // The segments it meets at a mitred corner, or null (an open end, a
  // bevelled corner): a corner lies where the edges of the two meet.
  const DetailedLineStruct* before = nullptr;
  const DetailedLineStruct* after = nullptr;
  bool arc = false;  // a chord of a bulge arc: its corners stay on the arc's normals
};
void dxfAddLine(const DxfMatrix& m, const DxfVector* e, int use_e, const DxfVector& p0, const DxfVector& p1, double t,
                double sw, double ew, const std::string& layer, const std::string& colour);
void dxfAddMitredLine(const DetailedLineStruct& record, const DxfMatrix& m, const DxfVector* e, int use_e);
// A mitred corner lies (w/2)/cos(a/2) from its vertex, a the angle the
// path turns by; beyond this many half widths (turns above about 151
// degrees) the segments end square instead and dxfAddLineBevel closes the
// outer side of the corner.
inline constexpr double kDxfMitreLimit = 4.0;
void dxfAddLineBevel(const DetailedLineStruct& before, const DetailedLineStruct& after, const DxfMatrix& m,
                     const DxfVector* e, int use_e);
// Whether a line is long enough for a strip: a shorter one makes no strip
// and has no direction.
bool dxfLineHasLength(const DxfVector& p0, const DxfVector& p1, const DxfVector* e, int use_e);
int dxfLineOffsets(const DxfVector& p0, const DxfVector& p1, DxfVector* out1, DxfVector* out2, double w, int end,
                   const DxfVector* e, int use_e);
int dxfMitredLineOffsets(const DetailedLineStruct& record, const DxfVector& p0, const DxfVector& p1, DxfVector* out1,
                         DxfVector* out2, double w, int end, const DxfVector* e, int use_e);

// Circles and arcs.
void dxfAddCircle(const DxfMatrix& m, const DxfVector& c, double r, double t, const std::string& layer,
                  const std::string& colour);
void dxfAddArc(const DxfMatrix& m, const DxfVector* e, int use_e, const DxfVector& c, double r, double s,
               double end, double t, const std::string& layer, const std::string& colour);
void dxfArcAlloc(int n);
void dxfArcDealloc();
bool dxfArcRingsReady();
int dxfComputeNumArcSegments(double start, double end);
// The span an arc runs through (radians, at most one full turn) and its
// segment count, by the one rule every arc builder and counter uses; false
// for a straight step (a span below the angle tolerance).
bool dxf_arc_span(double start, double end, double* span, int* segments);
extern int dxfArcSegmentCount;
inline constexpr double kDxfFullTurn = 2.0 * std::numbers::pi;

// Bulge arcs.
double dxfCalcArc(double bulge, const DxfVector& p, const DxfVector& q, DxfVector* centre, double* start,
                  double* end, double* radius);
double dxfArcNormalizeAngle(double x);
double dxfArcPointAngle(const DxfVector& centre, const DxfVector& q);
int dxfAddIndexedPolygonArc(DxfVector* points, int base, float zoff, const DxfMatrix& m, const DxfVector& c,
                            double r, double start, double end, int skip_last, float direction);
int dxfAddArc_ToDetailedLineStruct(DetailedLineStruct* records, int base, float t, const DxfVector& c, double r,
                                   double start, double end, int skip, float direction, double sw, double ew,
                                   const std::string& layer, const std::string& colour);

// Polyline geometry.
void linePolyLineCount(DxfPolyLine* record, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices,
                       std::int64_t* segments);
void facePolyLineCount(DxfPolyLine* record, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices);
void meshPolyLineCount(DxfPolyLine* record, std::int64_t* vertices, std::int64_t* polygons, std::int64_t* indices);
void linePolyLine(DxfPolyLine* record);

// Where a converter writes into the polygon record.
struct DXF_Record_Position {
  std::int64_t polygon = 0, vertex = 0, index = 0;
};
struct DXF_Output_Placement {
  const DxfMatrix* matrix;
  bool top_level;
};
// Each writes the polyline's polygons at the positions and answers how
// many polygons, vertices and indices it wrote (nothing when it failed).
DXF_Record_Position linePolyLineConvertToLumora(DxfPolyLine* record, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at);
DXF_Record_Position facePolyLineConvertToLumora(DxfPolyLine* record, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at);
DXF_Record_Position meshPolyLineConvertToLumora(DxfPolyLine* record, const DXF_Output_Placement& place,
                                                const DXF_Record_Position& at);

// --- file walk and scene output ----------------------------------------------------------------

// One parse of an open file: 1 success, 0 failure (the import's items are
// then removed again).
int dxfLoad(LX_File_Reader* file, const char* path);
extern std::string dxf_root_instance;

// A VIEW table entry and the camera made of it.
struct DXF_View {
  std::string name;
  std::int16_t centre[2] = {0, 0};
  DxfVector direction{0, 0, 1};
  DxfVector target{0, 0, 0};
  float height = 10, width = 10, lens = 10;
  float front_clip = 0.001f, back_clip = 10000000.0f;
  float twist = 0;
  std::int16_t flags = 0, mode = 0;
};
struct DXF_View_Camera {
  bool perspective = false;
  int divisor = 1;  // perspective only
  float window[2] = {0, 0};
  float look_at[3] = {0, 0, 0};
  float look_from[3] = {0, 0, 0};
  float up[3] = {0, 1, 0};
  float lens = 10;
  float twist = 0;  // degrees, as the camera takes it
};
DXF_View_Camera dxf_view_camera(const DXF_View& view);
void read_view_table();

// Builds the scene from the model: usable polygons, 0 when none.
long long SendDXFDataToRenderer();
// Places one model vertex in the polygon record.
void CopyVertexToLumoraArray(const DxfVector& v, const DXF_Output_Placement& place, std::int64_t position);
