// The Strata StudioPro importer's own declarations: its options, the state
// of one import, the bounded record stream, the shared field types of the
// file, the working records of the classes, the per-record table the scene
// is built from, and the functions the reader, the output steps and the
// scene-building passes call on each other.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// --- options ------------------------------------------------------------------------

extern std::int16_t strata_bezier_subdiv_type;  // 0 low, 1 medium, 2 high, 3 custom
extern std::int32_t strata_bezier_subdiv;
extern std::int16_t strata_display_textures;
extern std::int16_t strata_confirm_txtr_overwrites;
extern std::int16_t strata_report_stats;
extern std::int16_t strata_output_debug_info;
extern std::int32_t strata_import_select_flag;
extern std::int16_t strata_texture_directory_dst;  // 0 working dir, 1 input dir, 2 given dir
extern char* strata_textures_directory;

inline constexpr std::int32_t kStrataSelectGeometry = 0x02;
inline constexpr std::int32_t kStrataSelectLights = 0x10;
inline constexpr std::int32_t kStrataSelectTextures = 0x40;
inline constexpr std::int32_t kStrataSelectCameras = 0x80;
inline constexpr std::int32_t kStrataDefaultSelect = 210;

inline constexpr char kStrataEntryName[] = "ImportConverter_Strata()";
inline constexpr Format_Code kStrataFormat = 21;
inline constexpr std::uint32_t kStrataMagic = 0x56697333;  // "Vis3"

void strata_init_import_variables();
std::span<const Converter_Setting> Strata_Settings();
int strata_auto_detect_filetype(const char* path);
int ConvertStrataFile(const char* path);

// --- the record stream ------------------------------------------------------------
// Records carry no length: every field is read through here, and any read
// past the end of the file ends the import with the early-end message.

struct Strata_Stream {
  LX_File_Reader file;
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32();
  // The next n bytes (the import ends when the file has fewer).
  LX_Byte_Cursor Bytes(std::size_t n);
  void Skip(std::int64_t n);  // n <= 0 reads nothing
  // A string of `length` characters, leading blanks removed.
  std::string Characters(std::size_t length);
  // Ends the import unless count items of `size` bytes fit in what is left.
  void Need(std::uint64_t count, std::uint64_t size);
  std::uint64_t Offset() const { return file.Position(); }
};

// The file ends inside `where`: said as a file cut short, and the import
// left with nothing of it.
[[noreturn]] void Strata_Early_End(const LX_File_Reader& file, const std::string& where);
[[noreturn]] void Strata_Fail(const std::string& text);
// Reads one version byte; a mismatch ends the import with its message.
void Check_Class_Version(Strata_Stream& s, int expected, const char* name);

// --- shared field types -------------------------------------------------------------

struct Vector2d {
  float x = 0, y = 0;
};
struct Vector3d {
  float x = 0, y = 0, z = 0;
};
struct VPoint {
  std::int32_t h = 0, v = 0;
};
struct Rect {
  std::uint16_t top = 0, left = 0, bottom = 0, right = 0;
};
struct Matrix512 {
  float m[16] = {};
};
struct MappingParameters {
  std::int32_t horizontalRepetitions = 0, verticalRepetitions = 0, depthRepetitions = 0;
  float horizontalScale = 0, verticalScale = 0, depthScale = 0;
  std::uint8_t style = 0, tiling = 0;
};
struct CameraState {
  std::uint16_t time = 0, version = 0;
  float focalLength = 0, scale = 0;
  VPoint viewCenter;
  Vector3d viewFrom, viewTowards, viewUp;
  std::int32_t viewID = 0;
  std::uint8_t orientation = 0, pad = 0;
  Rect windowBounds;
  std::uint16_t windowRenderer = 0;
  float apertureRadius = 0, depthOfField = 0;
};
struct ShaderRecord {
  std::int32_t theShader = 0;
  Vector3d theShaderOrigin;
  Matrix512 theShaderTransform;
  std::uint8_t hasMappingRecord = 0, filled = 0;
  MappingParameters defaults;
};
struct KeyFrame {
  std::uint16_t Time = 0;
  Vector3d Origin;
  Matrix512 Transform;
  float easeIn = 0, easeOut = 0, weight = 0;
  std::uint16_t ContinuityOrder = 0;
  std::uint8_t isAlive = 0, doLinearInterpolate = 0;
  std::vector<ShaderRecord> shaders;
};

Vector2d Parse_Vector2d(Strata_Stream& s);
Vector3d Parse_Vector3d(Strata_Stream& s);
Matrix512 Parse_Matrix512(Strata_Stream& s);
MappingParameters Parse_MappingParameters(Strata_Stream& s);
CameraState Parse_CameraState(Strata_Stream& s);
ShaderRecord Parse_ShaderRecord(Strata_Stream& s);
KeyFrame Parse_KeyFrame(Strata_Stream& s);

// --- per-object records kept in the table ---------------------------------------------

struct Strata_Outline {
  std::vector<LdVector> points;
};
struct Strata_Polygon {
  Vector3d normal{0, 0, 1};
  std::int16_t numHoles = 0;
  std::uint8_t convex = 0, twoSided = 0;
  std::vector<std::int32_t> holes;
};
struct Strata_Bezier_Patch {
  Matrix512 xb, yb, zb;
  std::uint16_t sOrder = 0, tOrder = 0;
  std::uint8_t twoSided = 0, divideByOrder = 0;
  std::uint16_t sDivisions = 0, tDivisions = 0;
};
struct Strata_Bezier_Mesh {
  std::uint8_t twoSided = 0, closedRows = 0, closedCols = 0, filled = 0;
  std::int16_t numRows = 0, numCols = 0;
  std::uint16_t order = 0;
  MappingParameters mapping;
  std::vector<std::int32_t> index;
};
struct Strata_Instance {
  std::int32_t theEntity = 0, theLayer = 0;
  std::uint16_t flags = 0, cachedTime = 0;
  Vector3d cachedOrigin;
  std::int16_t numShaderRecords = 0, numKeyFrames = 0;
  std::int32_t theLinkages = 0;
  std::uint16_t cycleBackTo = 0;
  std::uint8_t hasCachedTransform = 0, filled = 0;
  Matrix512 transform;
  std::vector<ShaderRecord> shaders;
  std::vector<KeyFrame> keyframes;
};
struct Strata_Attribute {
  Vector3d diffuseColor, specularColor;
  float ambience = 0, bumpAmplitude = 0, diffusivity = 0, emissivity = 0, reflectivity = 0, refraction = 0,
        specularity = 0, transparency = 0;
  std::array<std::int32_t, 9> index{};  // ambience, bump, diffuse colour, ... transparency
  std::uint16_t smoothness1 = 0, smoothness2 = 0, smoothnessWeight1 = 0, flags = 0;
};

// --- the per-record table ----------------------------------------------------------------

struct Hierarchy_Entry {
  std::string name;  // empty: no node
  LdToken kind = nullptr;
  std::int32_t parent = 0;  // -1: never (or no longer) to be attached
  std::int32_t prev_sibling = 0, next_sibling = 0, first_child = 0;
  std::int32_t master = 0, surface_entry = 0;
  std::int16_t is_group = 0, lights_done = 0, pruned = 0, shortened = 0;
  std::int32_t instance_count = 0;
  std::int16_t max_map_size = 0;
  std::array<std::uint8_t, 9> layer_used{};
  std::int16_t map_width = 0, map_height = 0;
  std::unique_ptr<Strata_Attribute> attribute;
  std::unique_ptr<std::vector<ShaderRecord>> shader_records;
  std::unique_ptr<Strata_Outline> hole;
  std::unique_ptr<Strata_Polygon> polygon;
  std::unique_ptr<Strata_Instance> instance;
  std::unique_ptr<Strata_Bezier_Patch> bezier_patch;
  std::unique_ptr<Strata_Bezier_Mesh> bezier_mesh;
};

// --- the state of one import -------------------------------------------------------------

struct Strata_Run {
  FILE* debug = nullptr;          // "debugstr.txt" when asked for
  std::string input_path;         // stra_curr_input_filename
  long cameras = 0, lights = 0, surfaces = 0;
  std::int32_t total_num_obj = 0;
  std::int32_t object_count = 0;  // number of the record being read
  Import_Progress_Record progress{20, 0, 0, 0, 0};
  std::vector<Hierarchy_Entry> table;  // index 0 unused
  std::int32_t node_step = 0;          // progress step per entry in the passes
  std::uint64_t cycle_budget = 0;      // bound on the walks of a damaged file
  int depth = 0;                       // of the recursive walks
  std::int64_t light_copies = 0;       // made by the light placement
};
extern Strata_Run stra;

// The entry of a record number checked against the object count; the
// import ends with a message naming `what` when it lies outside.
Hierarchy_Entry& Strata_Entry(std::int64_t number, const char* what);
bool Strata_Valid_Entry(std::int64_t number);
inline Hierarchy_Entry& Entry(std::int32_t number) { return stra.table[static_cast<std::size_t>(number)]; }

void Strata_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline bool Strata_Listing() { return stra.debug != nullptr; }
void Strata_Offset_Line(Strata_Stream& s, const char* class_name);
void Strata_Check_Abort();
// Bytes of the file that count as read in the progress record.
void Strata_Progress_Add(std::int64_t bytes);

// --- the class readers and output steps --------------------------------------------------

// Reads and converts one record of the class named in the dictionary;
// false when the class is not one the importer knows (the object list ends).
bool Strata_Dispatch_Record(Strata_Stream& s, const std::string& class_name);
void Strata_Reset_Working_Records();

// Geometry classes.
void Parse_TEntity(Strata_Stream& s);
void Parse_T2dEntity(Strata_Stream& s);
void Output_TEntity();
void Output_T2dEntity();
bool Strata_Geometry_Record(Strata_Stream& s, const std::string& class_name);
// Scene classes.
void Parse_TShader(Strata_Stream& s);
void Parse_TAttribute(Strata_Stream& s);
bool Strata_Scene_Record(Strata_Stream& s, const std::string& class_name);
// Image maps.
void Parse_TImagemap(Strata_Stream& s, const char* input_path);
void Output_TSurfacemap();
void Output_TImagemap();
void Skip_TRGBImageMap(Strata_Stream& s, const char* input_path);
// 0 when exactly n packed bytes decoded into the row, 1 otherwise.
int Decode_Scanline(Strata_Stream& s, unsigned char* row, std::size_t row_size, std::int16_t n, bool skip);
// Skipped classes.
bool Strata_Skip_Record(Strata_Stream& s, const std::string& class_name);

// The shared-type listings.
void Output_Vector2d(const Vector2d& v);
void Output_Vector3d(const Vector3d& v);
void Output_Matrix512(const Matrix512& m);
void Output_MappingParameters(const MappingParameters& m);
void Output_CameraState(const CameraState& c);
void Output_ShaderRecord(const ShaderRecord& r);
void Output_KeyFrame(const KeyFrame& k);

// --- scene building after the last record ------------------------------------------------

void Init_hierarchy();
void Clear_hierarchy_data_Entry(std::int32_t entry);
int Num_Children(std::int32_t entry);
void Remove_Hierarchy_Subtree(std::int32_t entry);
void Remove_Hierarchy_Step(std::int32_t entry);
void Create_hierarchy();
void Create_Polygons();
void Process_Bezier();
void Instantiate_Tree();
void Light_Scene();
void Transform_Cameras();
void Assign_Textures();
void Assign_Surfaces();
// The passes' progress: position back to 0, then one step per entry.
void Strata_Pass_Start();
void Strata_Pass_Step(std::int32_t entry, bool ask);
// Counts one step of a walk; a walk that runs longer than the table could
// need (reference cycles of a damaged file) ends the import.
void Strata_Walk_Step();
// Held by every level of a recursive walk: nesting deeper than the limit
// ends the import, so that no file can exhaust the stack.
inline constexpr int kStrataMaxDepth = 4000;
struct Strata_Depth {
  Strata_Depth();
  ~Strata_Depth() { --stra.depth; }
  Strata_Depth(const Strata_Depth&) = delete;
  Strata_Depth& operator=(const Strata_Depth&) = delete;
};

// The instance record's local transform: its cached matrix (or the
// identity), then the translation by its cached origin.
void Strata_Instance_Matrix(const Strata_Instance& r, LdMatrix* out);
void Strata_Identity(LdMatrix* m);

// --- MacBinary header --------------------------------------------------------------------

struct MacBinary_Header {
  std::uint8_t old_version_num = 0, filename_length = 0;
  char filename[64] = {};
  std::int32_t file_type = 0, file_creator = 0;
  std::uint8_t finder_flags1 = 0, pad1 = 0;
  std::int16_t vert_pos = 0, horiz_pos = 0, folder_id = 0;
  std::uint8_t protect = 0, pad2 = 0;
  std::int32_t data_fork_length = 0, resource_fork_length = 0, creation_date = 0, last_modified_date = 0;
  std::int16_t info_length = 0;
  std::uint8_t finder_flags2 = 0;
  std::uint8_t pad3[14] = {};
  std::int32_t unpacked_length = 0;
  std::int16_t secondary_header_length = 0;
  std::uint8_t upload_ver = 0, min_required_ver = 0;
  std::int16_t crc = 0, os_id = 0;
};
extern MacBinary_Header macbin;
void parse_macbin_header(LX_Byte_Cursor bytes, MacBinary_Header* record);
void print_macbin_header(FILE* stream, const MacBinary_Header* record);
void long_to_string(std::int32_t value, char out[5]);
std::uint16_t crc16(int n, const char* data);
