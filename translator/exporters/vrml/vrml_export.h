// The VRML exporter's own declarations: the export context handed to the
// mesh writers, the export-wide state, the DEF/USE name table, the camera
// orientation, and the writers of materials, mesh blocks and texture nodes.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_io_file.h"
#include "translator/frontend/export_texture_references.h"

struct LX_IndexedPolygons_Struct;
struct Surface_Type;
struct LdSurfTxtr;

// What the entry hands, through the walk, to the mesh and texture writers.
struct LX_VRML_Context {
  std::int16_t has_texture = 0;  // set per instance by the walk callback
  std::int16_t embed_texture_images = 0;
  std::int16_t add_url_prefix = 0;
  std::int16_t version = 10;     // 10 writes VRML 1.0, anything else VRML 2.0
  const char* url_string = nullptr;
  const char* output_path = nullptr;
  // The reference written for each image, by its file, decided once per export.
  mutable std::map<Export_Image_Key, std::string> references;
};

// The file being written, its version and the instance being written (its
// name goes into messages and DEF names); one export at a time.
extern Export_IO_File* vrml_out;
extern std::int16_t vrml_version;
extern const char* vrml_instance_name;

// Kinds of the DEF/USE name table.
enum class LX_VRML_Name_Kind : std::uint8_t { Surface, Instance };

// The name as VRML 1.0 DEF names take it: cut at the last '#', blanks
// trimmed, "a" when empty, "n_" before a leading digit, characters other
// than letters and digits as '_'.
std::string lx_vrml_clean_name(const char* source);
// A node name at the current position (no line end). In VRML 1.0 a DEF
// name gets the running number after the first and is recorded; a USE name
// is the most recent DEF of that scene name and kind.
void lx_vrml_write_def_name(const char* name, LX_VRML_Name_Kind kind);
void lx_vrml_write_use_name(const char* name, LX_VRML_Name_Kind kind);
// Empties the table and restarts the running number.
void lx_vrml_free_def_names();

// The rotation (axis, angle) that turns the default view (along -Z, up +Y)
// into the camera's; 0 when none is needed.
int lx_vrml_camera_orientation(const double from[3], const double at[3], const double up[3], double axis[3],
                               double* angle);

// VRML 1.0 Material definitions of the scene's surfaces; 1 on a user
// interrupt or a failed write, else 0.
int LX_VRML_Write_Surfaces(Export_Stats* stats, std::int16_t version);
// Mesh blocks, with the writer signature of
// LX_OutputIndexedPolygonsBySurfaceAssignment: word1 the stats, word2 the
// context; surface null (VRML 1.0 only) writes the whole mesh with its
// per-polygon surfaces. 1 on a user interrupt or a failed write.
std::int16_t LX_VRML_V1_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, std::intptr_t stats, std::intptr_t context,
                                        Surface_Type* surface);
std::int16_t LX_VRML_V2_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, std::intptr_t stats, std::intptr_t context,
                                        Surface_Type* surface);

// The first layer of the surface that is enabled, modulates the colour and
// links an enabled image-map texture with an image file; null when none.
const LdSurfTxtr* LX_VRML_Usable_Layer(const Surface_Type* surface);
// The name a reference node gives the layer's image: the image as the
// file reaches it (a missing one as the scene names it, with a warning),
// or its file name after the URL prefix when one is asked for.
std::string LX_VRML_Texture_Reference_Name(const char* image_file, const LX_VRML_Context& context);
// The texture node (embedded pixels or a reference) and the texture
// transform of the layer.
void LX_VRML_Write_Texture_Node(const LX_VRML_Context& context, const LdSurfTxtr* layer);
// Writes the whole embedded texture node, closing line included; 0 (and
// nothing written) when the image cannot be used, so the caller writes a
// reference instead.
int LX_VRML_Embed_Image_File(const char* name, const LX_VRML_Context& context, const LdSurfTxtr* layer);

// Largest image embedded: width x height x components bytes.
inline constexpr std::uint64_t kVRMLMaxEmbeddedBytes = std::uint64_t{256} << 20;
