// The trueSpace importer's own declarations: its options, the state of one
// import run, the chunk header and the bounded reader of a chunk's data,
// and the chunk handlers with the records they build (materials, the
// hierarchy of objects and groups, lights and cameras).
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// --- options ---------------------------------------------------------------------

// Defaults are set on the first call of the process only.
extern std::int16_t cob_doing_normal_smoothing;  // kept and saved; nothing consults it
extern std::int16_t cob_print_statistics;
extern std::int16_t cob_print_warnings;
extern std::int16_t cob_output_debug_info;
extern std::int16_t cob_remove_double_sided_polys;
extern std::int16_t cob_remove_redundant_materials;
extern std::uint8_t cob_globals_initialized;

void cob_init_import_variables();
std::span<const Converter_Setting> COB_Settings();

inline constexpr char kCobEntryName[] = "ImportConverter_Caligari()";
inline constexpr Format_Code kCobFormat = 19;

// --- the file ----------------------------------------------------------------------

inline constexpr std::size_t kCobHeaderBytes = 32;
inline constexpr std::size_t kCobChunkHeaderBytes = 20;

// 1 a binary trueSpace file, -2 anything else (the ASCII form included), -1
// the file cannot be opened.
int cob_auto_detect_filetype(const char* path);

// Tags are kept with their first character in the high byte.
constexpr std::uint32_t COB_Tag(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}
// The tag's four characters, printable ones as they are, others as '?'.
std::string COB_Tag_Text(std::uint32_t tag);

struct COB_Chunk_Header {
  std::uint32_t tag;
  std::uint16_t major;
  std::uint16_t minor;
  std::int32_t id;
  std::int32_t parent;
  std::int32_t length;    // bytes of data after the header
  std::uint64_t offset;   // of the header in the file
};

// --- the state of one import run ---------------------------------------------------

struct COB_Counters {
  long objects = 0;
  long polygons = 0;
  long cameras = 0;
  long lights = 0;
  long surfaces = 0;
};

// A light as the chunk describes it, ready for the light command.
struct COB_Light_Definition {
  std::string name;        // the chunk's name (made unique when the light is made)
  LdToken model;           // Lt_DIRECTION, Lt_SPOT or Lt_POINT
  LdColor colour;
  bool shadows = false;
  bool ray_traced_shadows = false;
  LdVector position;       // the origin moved by the position matrix
  LdVector direction;      // (0, 0, -1) turned by it, of unit length
  LdVector aim;            // position - 0.5 x direction
  float cutoff;            // spot lights: half the first angle
  float delta;             // and half the difference of the two angles
};

// A camera of the first viewport, ready for the camera command.
struct COB_Camera_Definition {
  std::string name;  // "perspective" or "camera"
  float focal_length;
  LdVector look_from;
  LdVector look_at;
  LdVector look_up;
  float window[2];
};

// A texture layer a material asks of its surface.
struct COB_Layer_Request {
  std::string surface;
  std::string layer;    // "layer 1" or "layer 2"
  std::string texture;  // the texture's name
  std::string file;     // the map's file name
  float u_scale, v_scale, u_offset, v_offset;
  bool bump = false;    // colour modulation off, bump modulation on
  float amplitude = 0;  // bump multiplier in u and v
  bool attached = false;
};

struct COB_Run {
  FILE* debug = nullptr;     // "debugcob.txt" when asked for
  int pass = 1;
  std::string root;          // the import's root instance
  std::uint64_t file_length = 0;
  std::uint64_t offset = 0;  // bytes consumed, for the progress record
  COB_Counters counts;
  // The lights and cameras of the file as computed in the second pass,
  // as they were handed to the toolkit.
  std::vector<COB_Light_Definition> lights;
  std::vector<COB_Camera_Definition> cameras;
  std::vector<COB_Layer_Request> layers;
};
extern COB_Run cob;

// Writes to the debug file when one is open.
void COB_Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Asks the client whether to stop; leaves the import when it does.
void cob_check_for_abort();
// One import of an opened file: 0, or 1 when abandoned (everything the
// import made is removed again).
int convert_caligari_file(const char* path, LX_File_Reader& file);

// --- reading a chunk's data ----------------------------------------------------------

// A cursor over exactly one chunk's data. Every value comes from inside the
// chunk: a field that would run past its end ends the import with the
// chunk's tag and offset.
class COB_Chunk_Data {
 public:
  COB_Chunk_Data(const COB_Chunk_Header& header, LX_Byte_Cursor data, const char* noun)
      : header_(header), data_(data), noun_(noun) {}

  std::uint8_t Byte(const char* what);
  std::uint16_t Short(const char* what);
  std::int16_t Signed_Short(const char* what);
  std::int32_t Long(const char* what);
  float Float(const char* what);
  LdVector Vector(const char* what);
  void Floats(float* out, std::size_t count, const char* what);
  // The next n bytes (the import ends when fewer are left).
  std::span<const unsigned char> Take(std::size_t n, const char* what);
  // The same as a cursor, which reads floats as this chunk does.
  LX_Byte_Cursor Sub(std::size_t n, const char* what);
  // A count (int32) of items of `item_bytes` each, checked against the bytes
  // left; the import ends when it is negative or the items cannot fit.
  std::int32_t Count(const char* what, std::size_t item_bytes);
  // The name field: duplicate count, length, text. At most `keep`
  // characters are kept (the text ends at a zero byte); an empty name
  // becomes `empty_name`; a duplicate count other than 0 is appended as
  // ",<count>".
  std::string Name(std::size_t keep, const char* empty_name);
  // The local-axes block and the position block, each as a matrix of the
  // toolkit's layout turned into its axes.
  LdMatrix Local_Axes();
  LdMatrix Position();

  std::size_t Remaining() const { return data_.Remaining(); }
  std::size_t Consumed() const { return data_.Position(); }
  const COB_Chunk_Header& Header() const { return header_; }
  [[noreturn]] void Fail(const char* what);

 private:
  void need(std::size_t n, const char* what) {
    if (!data_.Has(n)) Fail(what);
  }
  const COB_Chunk_Header& header_;
  LX_Byte_Cursor data_;
  const char* noun_;
};

// trueSpace's axes (Z up) into the toolkit's (Y up): -90 degrees about X,
// then 180 degrees about Y; (x, y, z) becomes (-x, z, y).
extern const LdMatrix kCobAxisTurn;
void cob_swap_vector(LdVector* v);
// The position block's 3x4 matrix (translation in the fourth column) as a
// matrix of the toolkit's layout, before the axis turn.
LdMatrix COB_Position_Matrix(const float values[12]);
// The local-axes block (origin, X, Y, Z axes), before the axis turn.
LdMatrix COB_Local_Axes_Matrix(const float values[12]);

// --- chunk handlers ----------------------------------------------------------------------

void cob_read_polygon_chunk(COB_Chunk_Data& data);
void cob_read_group_chunk(COB_Chunk_Data& data);
void cob_read_material_chunk(COB_Chunk_Data& data, int pass);
void cob_read_light_chunk(COB_Chunk_Data& data, int pass);
void cob_read_viewport_chunk(COB_Chunk_Data& data, int pass);
void cob_read_camera_chunk(COB_Chunk_Data& data, int pass);

// --- materials -----------------------------------------------------------------------------

struct COB_Map {
  bool present = false;  // the sub-block was in the chunk
  std::uint16_t flags = 0;
  std::string file;      // normalised; empty: no map
  float values[5] = {};  // u offset, v offset, u repeats, v repeats, amplitude
};

struct COB_Material {
  std::int32_t duplicate_of = -1;  // index of the equal material standing for this one
  std::uint16_t number = 0;
  std::int32_t chunk_id = 0;
  std::int32_t parent_id = 0;      // the polygon chunk owning the material
  std::string object_name;         // both empty until a face uses the material
  std::string surface_name;
  float colour[3] = {};
  std::uint8_t shader = 0, facet = 0, angle = 0;
  float opacity = 1, ambient = 0, specular = 0, exponent = 0, ior = 1;
  COB_Map environment, texture, bump;
  float granite[24] = {};
  std::int16_t granite_short = 0;
  bool granite_present = false;
  float marble[12] = {};
  std::int16_t marble_shorts[3] = {};
  bool marble_present = false;
  float wood[18] = {};
  std::int16_t wood_shorts[2] = {};
  bool wood_present = false;
};

// The materials read in the first pass, in file order.
extern std::vector<COB_Material> cob_materials;
void cob_clear_materials();
// Links every material to the first (newest) equal one, after the first pass.
void cob_link_duplicate_materials();
int cob_materials_equal(const COB_Material& a, const COB_Material& b);
// The material a face of the given polygon chunk uses (its surface defined
// on first use, named after the object), or null.
COB_Material* cob_find_material(std::uint16_t number, std::int32_t chunk_id, const std::string& object_name);
// The name a map file gets: the part after the last '/' or '\', and its
// base name with ".tif" when its image type is not recognised.
std::string cob_fix_map_file_name(std::string_view name);

// --- hierarchy -----------------------------------------------------------------------------

struct COB_Hierarchy_Node {
  bool group = false;
  std::string instance;
  std::string wrapper;  // the wrapper group made for a parent polygon object
  LdMatrix position;
  std::int32_t chunk_id = 0;
  std::int32_t parent_id = 0;
};

// Objects and groups in file order.
extern std::vector<COB_Hierarchy_Node> cob_hierarchy;
void cob_add_hierarchy_node(const std::string& instance, const LdMatrix& position, std::int32_t chunk_id,
                            std::int32_t parent_id, bool group);
// Moves every object and group under the instance of its parent chunk.
void cob_resolve_hierarchy();

// --- lights and cameras --------------------------------------------------------------------

// The light described by a light chunk of the given type.
COB_Light_Definition COB_Light_From(const std::string& name, std::int16_t type, const LdMatrix& position,
                                    const float colour[3], bool shadows, std::uint8_t shadow_flags, float angle_a,
                                    float angle_b);
