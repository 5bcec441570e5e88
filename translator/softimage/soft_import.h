// The Softimage importer's own declarations: its settings, the state of one
// import, the walk over a model hierarchy and the geometry importers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/frontend/import_io_utils.h"

struct DK_Model;
struct DK_Mesh;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;

// Settings; defaults are given on the first import of the process only.
extern std::uint16_t soft_print_statistics;
extern std::uint16_t soft_output_debug_info;
extern std::uint16_t soft_strip_path_from_bitmaps;
extern std::uint16_t soft_list_unsupported_entities;
extern std::uint16_t soft_load_meshes;
extern std::uint16_t soft_load_cameras;
extern std::uint16_t soft_load_nurb_surfaces;
extern std::uint16_t soft_load_lights;
extern std::uint16_t soft_load_trim_curves;
extern std::uint16_t soft_load_materials;
extern std::uint16_t soft_load_patches;
extern std::uint16_t soft_load_faces;
extern std::uint16_t soft_load_2d_textures;
extern std::uint16_t soft_load_skeletons;
extern std::uint16_t soft_load_object_animation;
extern std::uint16_t soft_load_camera_animation;
extern float soft_bump_mapping_divisor;
extern std::string soft_resource_dir_path;  // empty: none

void soft_init_import_variables();
// Every setting back to "never initialised" (tests).
void soft_reset_import_variables_for_tests();

// State of the current import.
extern std::int16_t soft_reading_scene_file;
extern std::uint32_t soft_curr_node_num;
extern std::int32_t soft_num_total_nodes;
extern std::FILE* soft_debug_fp;

struct Soft_Import_Stats {
  long objects = 0;
  long mesh_polygons = 0;
  long mesh_vertices = 0;
  long mesh_normals = 0;
  long nurb_patches = 0;
  long nurb_trim_curves = 0;
  long bicubic_patches = 0;
  long faces = 0;
  long materials = 0;
  long textures_2d = 0;
};
extern Soft_Import_Stats soft_stats;

inline constexpr char kSoftEntryName[] = "ImportConverter_SoftImage()";

// 1 a Softimage model file, -1 cannot open, -2 another format.
int soft_auto_detect_filetype(const char* path);
// Asks the front end whether to stop: 0 go on; 1 when return_flag is set,
// otherwise the import is left (Import_IO_Abort).
int soft_check_for_abort(int return_flag);

// Reads a model file, or a scene (".dsc") through its database; 0 success,
// 1 failure.
int softimage_read_file(const char* path);

// The root instance (named after path) and the walk of the tree at model
// (its siblings included); 0, or the import is left.
int soft_import_model(DK_Model* model, const char* path);

// Matrices of row vectors.
LdMatrix soft_identity_matrix();
LdMatrix soft_rotation_matrix(const float rotation[3]);
LdMatrix soft_matrix_multiply(const LdMatrix& a, const LdMatrix& b);
LdVector soft_transform_point(const LdVector& p, const LdMatrix& m);

// 1 to 64 characters, each within 32..127.
bool soft_valid_name(const char* name);

// One mesh node: an object with one indexed-polygon primitive and its
// instance (named into *instance), vertices moved by `matrix`.
void soft_import_mesh(DK_Model* model, DK_Mesh* mesh, DK_Material* inherited_material,
                      DK_Texture* inherited_texture, DK_Texture3D* inherited_texture3d, std::string* instance,
                      const LdMatrix& matrix);
