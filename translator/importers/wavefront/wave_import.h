// The Wavefront OBJ importer's own declarations: its option globals, the
// tables one import fills while it reads the file, and the steps of the
// import (parse, smoothing-group normals, materials, scene output,
// splitting) that its files share. One import runs at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/importers/wavefront/wave_table.h"

// --- options ----------------------------------------------------------------------

extern std::int16_t obj_doing_normal_smoothing;
extern std::int16_t obj_print_statistics;
extern std::int16_t obj_print_warnings;
extern float obj_smoothing_angle;
extern std::int16_t obj_compute_averaged_normals;
extern std::int16_t obj_make_mat_names_unique;
extern std::int16_t obj_read_mat_file;
extern std::int16_t obj_read_mat_txtr_info;
extern float obj_mat_ambient_scale;
extern float obj_mat_diffuse_scale;
extern float obj_mat_specular_scale;
extern std::int16_t obj_read_nurb_patches;
extern std::int16_t obj_flip_y_axis_up;
extern std::int16_t obj_surface_name_src;  // 0 material else group, 1 material, 2 group, 3 object
extern std::int16_t obj_splitting_method;  // WAVE_Split_Method
extern std::int16_t obj_display_yesno_dlg_box;
extern std::int16_t obj_globals_initialized;
extern std::int16_t obj_num_nurb_patches_created;
extern FILE* obj_infile;

enum WAVE_Surface_Source : std::int16_t {
  WAVE_SURFACE_MATERIAL_ELSE_GROUP = 0,
  WAVE_SURFACE_MATERIAL = 1,
  WAVE_SURFACE_GROUP = 2,
  WAVE_SURFACE_OBJECT = 3,
};

enum WAVE_Split_Method : std::int16_t {
  WAVE_DONT_SPLIT = 0,
  WAVE_SPLIT_BY_GROUP = 1,
  WAVE_SPLIT_BY_MATERIAL = 2,
  WAVE_SPLIT_BY_TEXTURE = 3,
  WAVE_SPLIT_BY_SMOOTHING = 4,
  WAVE_SPLIT_BY_OBJECT = 5,
};

// The option-file rows, in the file's order; the entry takes all but
// "display_yesno_dlg_box", which lives in the option file only.
std::span<const Converter_Setting> WAVE_Option_File_Settings();
std::span<const Converter_Setting> WAVE_Entry_Settings();
void wave_init_import_variables();

// The reporter name of the entry's messages.
inline constexpr char kWaveEntryName[] = "ImportConverter_Wavefront()";

// --- parsed data --------------------------------------------------------------------

// Vertices are read as single-precision numbers; w is kWaveNoWeight when
// the statement gave three values.
struct WAVE_Vertex {
  float x, y, z, w;
};
inline constexpr float kWaveNoWeight = 1.0e38f;
struct WAVE_Normal {
  float x, y, z;
};
struct WAVE_Texture_Vertex {
  float u, v, w;
};
struct WAVE_Parameter_Vertex {
  double u, v, w;
};

enum WAVE_Name_Kind : std::uint8_t {
  WAVE_NAME_MAPPING = 1,
  WAVE_NAME_MATERIAL = 2,
  WAVE_NAME_MATERIAL_MAP = 3,  // material "___" mapping
  WAVE_NAME_GROUP = 4,
  WAVE_NAME_OBJECT = 5,
};

// One distinct (kind, text) of the file; polygons compare names by address.
struct WAVE_Name {
  WAVE_Name_Kind kind;
  std::string text;
};

// What a polygon carries besides its corners: the names and the smoothing
// number current when it was read. Polygons share these records.
struct WAVE_Polygon_State {
  const WAVE_Name* material;  // kind 2 or 3, or null
  const WAVE_Name* mapping;   // kind 1 (may be "off"), or null
  const WAVE_Name* group;
  const WAVE_Name* object;
  std::int16_t smoothing;     // 0 for none
};

enum WAVE_Polygon_Flag : std::uint8_t {
  WAVE_POLYGON_TEXTURES = 1,      // one texture index per corner in the texture-index table
  WAVE_POLYGON_NORMALS = 2,       // one normal index per corner in the normal-index table
  WAVE_POLYGON_BAD_TEXTURES = 4,  // its texture indices name no texture vertex: not used
  WAVE_POLYGON_BAD_NORMALS = 8,   // its normal indices name no normal: not used
  WAVE_POLYGON_DROPPED = 16,      // a vertex index names no vertex: the face is left out
};

// A face. Its corners are the vertex-index entries from `first` on; its
// texture and normal indices, when it has them, follow on from those of
// the polygons before it in their own tables.
struct WAVE_Polygon {
  std::uint32_t first;
  std::uint32_t state;
  std::uint16_t corners;
  std::uint8_t flags;
};

// A face has at most this many corners (the mesh keeps corner counts in 16 bits).
inline constexpr long kWaveMaxCorners = 32767;

// --- free-form records (kept for the NURB patch builder) ---------------------------

struct WAVE_Curve {
  bool surface = false;
  bool curve_3d = false;
  bool special_points = false;
  bool valid = false;
  bool rational = false;
  std::int16_t basis = 0;  // 1 Bezier, 2 basis matrix, 3 B-spline, 4 Cardinal, 5 Taylor
  std::int16_t degree_u = 0, degree_v = 0;
  float step_u = 0.0f, step_v = 0.0f;
  std::vector<std::int32_t> indices;  // 1-based parameter-vertex numbers
  double basis_u[16] = {}, basis_v[16] = {};
  bool basis_u_given = false, basis_v_given = false;
  std::vector<double> knots_u, knots_v;
};

struct WAVE_Trim_Entry {
  double u0, u1;
  std::int32_t curve;  // 1-based; negative counts back from the last curve
};

struct WAVE_Hole_Loop {
  std::vector<WAVE_Trim_Entry> entries;
};

struct WAVE_Trim_Group {
  bool hole_only = false;
  std::vector<WAVE_Trim_Entry> entries;
  std::deque<WAVE_Hole_Loop> holes;  // newest first
};

inline constexpr std::int32_t kWaveIndexNotGiven = -999999;
struct WAVE_Surface_Index {
  std::int32_t vertex, normal, texture;
};

struct WAVE_Patch_Info {
  std::deque<WAVE_Trim_Group> trims;  // newest first
  double u_min = 0, u_max = 0, v_min = 0, v_max = 0;
  std::vector<WAVE_Surface_Index> indices;
};

// --- the import run's state ------------------------------------------------------------

struct WAVE_Name_Key {
  WAVE_Name_Kind kind;
  std::string_view text;
  bool operator==(const WAVE_Name_Key&) const = default;
};
struct WAVE_Name_Key_Hash {
  std::size_t operator()(const WAVE_Name_Key& k) const noexcept {
    return std::hash<std::string_view>{}(k.text) * 31u + k.kind;
  }
};
struct WAVE_State_Hash {
  std::size_t operator()(const WAVE_Polygon_State& s) const noexcept {
    auto h = [](const void* p) { return std::hash<const void*>{}(p); };
    return h(s.material) ^ (h(s.mapping) * 3) ^ (h(s.group) * 5) ^ (h(s.object) * 7) ^
           (static_cast<std::size_t>(static_cast<std::uint16_t>(s.smoothing)) * 0x9e3779b97f4a7c15ull);
  }
};
struct WAVE_State_Equal {
  bool operator()(const WAVE_Polygon_State& a, const WAVE_Polygon_State& b) const noexcept {
    return a.material == b.material && a.mapping == b.mapping && a.group == b.group && a.object == b.object &&
           a.smoothing == b.smoothing;
  }
};

struct WAVE_Data {
  Wave_Table<WAVE_Vertex> vertices;
  Wave_Table<WAVE_Normal> normals;
  Wave_Table<WAVE_Texture_Vertex> texture_vertices;
  Wave_Table<WAVE_Parameter_Vertex> parameter_vertices;
  Wave_Table<std::int32_t> vertex_indices;
  Wave_Shadow_Table<std::int32_t> texture_indices{&vertex_indices};
  Wave_Shadow_Table<std::int32_t> normal_indices{&vertex_indices};
  Wave_Table<WAVE_Polygon> polygons;

  std::deque<WAVE_Name> names;  // order of first appearance
  std::unordered_map<WAVE_Name_Key, const WAVE_Name*, WAVE_Name_Key_Hash> name_index;
  std::vector<WAVE_Polygon_State> states;
  std::unordered_map<WAVE_Polygon_State, std::uint32_t, WAVE_State_Hash, WAVE_State_Equal> state_index;
  long current_state = -1;  // -1: recompute at the next face

  std::vector<std::int16_t> smoothing_numbers;  // distinct, in order of first use
  std::vector<std::uint64_t> smoothing_seen;    // one bit per 16-bit number

  // Counters of the statistics.
  long polygons_read = 0;
  long texture_index_count = 0;  // as read, before padding
  long normal_index_count = 0;   // as read, before padding
  long averaged_normals = 0;
  long mapping_names = 0, material_names = 0, group_names = 0, object_names = 0;
  long largest_polygon = 0;
  long split_objects = 0;
  long nurb_objects = 0;
  long line_number = 0;
  long progress_tick = 0;
  long long file_length = 0;
  long faces_dropped = 0;
  long dropped_corners = 0;  // corners of faces dropped after the parse
  // Table sizes kept for the statistics once the tables are freed.
  long stat_vertices = 0, stat_normals = 0, stat_texture_vertices = 0, stat_vertex_indices = 0;
  long stat_smoothing_numbers = 0;
  long index_reports = 0;  // messages about bad indices printed so far

  // Current statement state.
  std::int32_t current_smoothing = 0;
  const WAVE_Name* current_group = nullptr;
  const WAVE_Name* current_object = nullptr;
  std::string current_material;
  std::string current_mapping;
  bool material_used = false;    // a "usemtl" named a material
  bool library_named = false;    // an "mtllib" named a library

  // Running bounding box of the vertices.
  float box_min[3] = {0, 0, 0};
  float box_max[3] = {0, 0, 0};

  // Free-form records.
  std::deque<WAVE_Curve> curves;  // file order; the last is being filled
  long num_curves = 0;
  bool defining_surface = false;
  WAVE_Patch_Info patch;
  WAVE_Trim_Group* current_trim = nullptr;
};

extern WAVE_Data wave;

// The NURB basis of the last "cstype" and its rational flag; kept from one
// file to the next.
extern std::int32_t wave_basis_type;
extern std::int16_t wave_rational;

// --- table operations -------------------------------------------------------------------

void WAVE_Clear_Tables();
void WAVE_Free_Tables();
// Keeps the table sizes for the statistics (the output frees tables early).
void WAVE_Keep_Statistics();
void WAVE_Add_Vertex(float x, float y, float z, float w);
void WAVE_Add_Normal(float x, float y, float z);
void WAVE_Add_Texture_Vertex(float u, float v, float w);
void WAVE_Add_Parameter_Vertex(double u, double v, double w);
// The stored name of that kind and text, added when new (the text as the
// file has it).
const WAVE_Name* WAVE_Add_Name(WAVE_Name_Kind kind, std::string text);
void WAVE_Add_Smoothing_Group(std::int32_t number);
// The state record of the next face (names entered, pairs recorded).
std::uint32_t WAVE_Current_Polygon_State();

// --- parsing ---------------------------------------------------------------------------

int WAVE_Parse_File(const char* path);
// Called after the last line, before the scene is built (tests look at the
// tables there); null normally.
extern void (*WAVE_Parsed_Data_Hook)();
// "Parse error on line %d: %s\n" through Import_IO_printf, for the OBJ
// file's line being read.
void WAVE_Parse_Error(const std::string& message);
// The same for `line` of a material library, which the message names:
// "Parse error on line %d of 'lib.mtl': %s\n".
void WAVE_Parse_Error_At(long long line, const char* library, const std::string& message);
// A warning (severity 3) through the import's message callback.
void WAVE_Warn(const std::string& message);
// Reports a face dropped or an attribute left out for a bad index; prints
// the first ones only and counts the rest.
void WAVE_Report_Bad_Index(const std::string& message, bool at_line);

// The line reader's step to the next line (the cursor at its start) and
// the blank skipper that follows continuation lines; both false at the end.
bool WAVE_Get_Next_Line(char** cursor);
bool WAVE_Skip_White_Space(char** cursor);

// Free-form statements, with the cursor past the keyword and its blank.
void WAVE_Parse_Basis_Type(char* cursor);
void WAVE_Parse_Curve_2D(char* cursor);
void WAVE_Parse_Curve_3D(char* cursor);
void WAVE_Parse_Degree(char* cursor);
void WAVE_Parse_Basis_Matrix(char* cursor);
void WAVE_Parse_Step(char* cursor);
void WAVE_Parse_Knots(char* cursor);
void WAVE_Parse_Surface(char* cursor);
void WAVE_Parse_Trim(char* cursor, bool hole);
void WAVE_Parse_End();
// Builds the NURB patch of the surface just ended (the NURBS kit's part).
void WAVE_Build_NURB_Patch();
// The 2-D curve a trim or hole entry names (numbers of 0 and below count back
// from the last curve read), or null.
const WAVE_Curve* WAVE_Find_Trim_Curve(std::int32_t number);
void WAVE_Free_Patch_Info();
void WAVE_Free_Curve_List();

// --- materials ---------------------------------------------------------------------------

void Parse_Material_Library(const char* library, const char* obj_path);
void WAVE_Define_Surface_From_Material(const char* material, const char* surface);
// Reports the materials the faces use that no library read defined.
void WAVE_Report_Undefined_Materials();
void WAVE_Free_Material_List();
bool WAVE_Material_List_Empty();

// --- scene output -----------------------------------------------------------------------

void WAVE_Update_Bounding_Box(const float* vertex, bool first);
void WAVE_Output_Parsed_Data(const char* path);
// An object's arrays could not be had (`bytes` the first that failed): said
// once, and the import ends.
[[noreturn]] void WAVE_Out_Of_Memory_For_Polygons(std::int64_t bytes);
void WAVE_Split_Polygons_Into_Objects(const std::string& object, const std::string& instance);
// The names the split method gives objects, in file order, and the name
// each polygon state's faces go to (-1: none; they stay in the file's object).
struct WAVE_Split_Labels {
  std::vector<std::string> labels;
  std::vector<std::int32_t> state_label;
};
WAVE_Split_Labels WAVE_Split_Labels_Of_States();
// The split's objects built straight from the tables, with no object of the
// whole file made first and copied from: when every kept face goes to a
// name and each name's faces follow one another, in the names' order. The
// scene is the one the copying split leaves. False, having done nothing,
// when the file does not fit.
bool WAVE_Output_Split_Objects(const char* path);
// Whether the split may build its objects from the tables (tests turn it off
// to compare with the copying split), and how many imports it did so.
extern bool wave_split_from_tables;
extern long wave_splits_from_tables;
// Whether the whole file's object takes its arrays made from the tables
// (without averaged normals) instead of copying them through the Import I/O
// record (tests turn it off to compare), and how many imports did so.
extern bool wave_whole_from_tables;
extern long wave_wholes_from_tables;
// The mesh primitive of the object being defined from arrays its mesh may
// keep instead of copying; the arrays it took come back null (the caller
// frees the rest). 0 made, 1 refused.
struct WAVE_Offered_Counts {
  std::int32_t polygons, vertices, normals, textures;
};
int WAVE_Send_Offered_Mesh(const WAVE_Offered_Counts& n, std::int32_t* sizes, char** surface_names,
                           const float box_min[3], const float box_max[3], LdVector*& vertices,
                           std::int32_t*& vertex_indices, LdVector*& normals, std::int32_t*& normal_indices,
                           LdVector*& textures, std::int32_t*& texture_indices);
// The scene surface of the faces of a state, or null.
const char* WAVE_Surface_Of_State(const WAVE_Polygon_State& s);
// The pair list: pair name to material name.
bool WAVE_Add_Material_Map_Pair(const std::string& pair, const std::string& material);
const std::string* WAVE_Lookup_Material_Map_Pair(const std::string& pair);
void WAVE_Free_Material_Map_Pairs();
// The translation list of the file's names to scene names.
void WAVE_Save_Translated_Name(LdToken kind, const std::string& name, const std::string& scene_name);
const char* WAVE_Translate_Name(LdToken kind, const std::string& name);
void WAVE_Free_Translated_Names();
extern long wave_num_translated_handle_names;

// Checks every face's indices against the final tables: a vertex index
// outside them drops the face; a texture or normal index outside them
// leaves that attribute out of the face. Reports each case.
void WAVE_Check_Polygon_Indices();

// --- smoothing-group normals -----------------------------------------------------------

// True when the per-corner normals were computed.
bool WAVE_Compute_Smoothing_Group_Normals();
// Writes the file normals, the averaged normals and one normal index per
// corner of the kept faces into the arrays the faces go to.
void WAVE_Store_Vertex_Normals(LdVector* normals, std::int32_t* normal_indices);
// The per-corner normal table itself (from Lx_Alloc_Memory, the caller's
// now), for a caller whose every face is kept: WAVE_Store_Vertex_Normals
// then writes the normal indices over it, corner for corner.
std::int32_t* WAVE_Hand_Over_Corner_Normals();
// The averaged normals, normalised in their own table (from Lx_Alloc_Memory,
// the caller's now), when the file has no normals of its own to go before
// them; WAVE_Store_Vertex_Normals then leaves them as they are.
LdVector* WAVE_Hand_Over_Averaged_Normals();
void WAVE_Free_Smoothing_Normals();
// Unit plane normal of the points (the first 20 at most) by Newell's
// method: 1, or 0 with (0, 0, 1) for a degenerate polygon.
int WAVE_Compute_Polygon_Normal(const float (*points)[3], int n, float* normal);
double WAVE_Normalize_Vector(float* v);

// --- statistics ---------------------------------------------------------------------------

void WAVE_Print_Statistics();
void WAVE_Message_Callback(LdErrorReport* report);
