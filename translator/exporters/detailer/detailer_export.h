// The Detailer model exporter's own declarations: its options, the run
// state of one export (object slots, map table, the one shared triangle
// mesh, the images to convert) and the writers shared by its files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_texture_references.h"

class Export_IO_File;
struct Comm_Type;
struct LdSurfTxtr;
struct LX_Walk_State;
struct Surface_Type;

inline constexpr char kDetailerEntry[] = "LX_Export_Detailer_File()";
inline constexpr int kDetailerSlots = 240;       // slot 0 is never used
inline constexpr int kDetailerMaps = 240;
inline constexpr int kDetailerLights = 10;
// A map's name as its name record holds it (the map entry holds 299, the
// record 255).
inline constexpr std::size_t kDetailerMapNameMax = 255;

struct Detailer_Options {
  std::string filename;
  std::uint8_t auto_convert_bitmaps = 1;
  std::uint8_t confirm_bitmap_overwrites = 1;
  std::uint8_t convert_bitmap_file_extensions = 0;
  std::uint8_t texture_bitmap_depth = 24;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_res = 1;
  std::uint8_t enable_txtr_coords = 1;
  std::uint8_t enable_bitmap_references = 1;
  std::uint8_t ena_materials = 1;
  std::uint8_t truncate_to_83 = 0;
  std::uint8_t add_macbin_header = 0;
  std::string autoconvert_bitmap_format_string;  // with its '.'
  std::string convert_file_extension_string;     // with its '.'
};

// Map kinds as the file numbers them.
enum Detailer_Map_Kind : std::int16_t { kMapColour = 0, kMapBump = 1, kMapSpecular = 2, kMapReflection = 3, kMapLuminous = 4 };

struct Detailer_Object_Slot {
  Comm_Type* instance = nullptr;
  Surface_Type* surface = nullptr;
  // Map numbers by kind (colour, bump, specular, reflection, luminous), -1 none.
  std::int16_t maps[5] = {-1, -1, -1, -1, -1};
};

struct Detailer_Map_Entry {
  std::string name;
  std::int16_t kind = 0;
  float value = 0;
  float u_scale = 1, v_scale = 1, u_offset = 0, v_offset = 0;
};

struct Detailer_Bitmap_Node {
  std::string source;
  std::string target;
  LdToken type = nullptr;
  Export_Image_Key key = {};  // the source, by its file
};

// One triangle of the shared mesh: its object slot and 0-based indices.
struct Detailer_Triangle {
  std::int32_t object;
  std::int32_t vertex[3];
  std::int32_t normal[3];
  std::int32_t texture[3];
};

struct Detailer_Export_State {
  Detailer_Options options;
  std::int16_t object_counter = 1;
  std::vector<Detailer_Object_Slot> slots;
  std::vector<Detailer_Map_Entry> maps;
  std::vector<Detailer_Bitmap_Node> bitmaps;
  // The shared mesh, in the scene's axes.
  std::vector<LdVector> vertices, normals, textures;
  std::vector<Detailer_Triangle> triangles;
  bool warned_objects = false;
  bool warned_maps = false;
};
extern Detailer_Export_State detailer;

void LX_Detailer_Read_Options(const char** names, void** values);

void Detailer_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                                LdMatrix* matrix_stack);
int LX_Detailer_Surface_Has_Image_Map(const Surface_Type* surface);
void LX_Detailer_Find_Maps(int slot);
// The map number (0..239) of the layer's image in that role, or -1.
int LX_Detailer_Create_TxtrMapFilename(const LdSurfTxtr* layer, float value, std::int16_t kind);
// The 8.3 name of a source (lower case, base cut to 8, unsafe characters
// as '_'); `taken` tells names already given to other sources.
std::string LX_Detailer_Short_Name(const std::string& source, std::string* extension);
// Converts the maps' images into the output file's folder; false when one
// could not be written (said), which fails the export and so its set.
bool LX_Detailer_Convert_Bitmaps(const std::string& output_file);

// Equal vertices, normals and texture coordinates (within 1e-5) merged over
// the shared mesh, the triangles' indices renumbered.
void LX_Detailer_Merge_Coordinates();

// Everything from the 20-byte header to the end of the object records.
void LX_Detailer_Write_Tables(Export_IO_File& out);
// The mesh chunk header and the mesh.
void LX_Detailer_Write_Mesh(Export_IO_File& out);
// The name as written into a name record (cut to 255; with MacBinary
// "C:" dropped and separators as ':').
std::string LX_Detailer_Record_Name(const std::string& name);
