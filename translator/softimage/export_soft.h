// The Softimage exporter's own declarations: its options, the state of one
// export, and the writers of models, meshes, materials, NURBS surfaces and
// function curves shared by its files.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_texture_references.h"

struct Comm_Type;
struct DK_Camera;
struct DK_Light;
struct DK_Model;
struct DK_Scene;
struct DK_Material;
struct LX_IndexedPolygons_Struct;
struct LX_NurbCurve_Struct;
struct LX_NurbPatch_Struct;
struct LX_Walk_State;
struct Surface_Type;
struct LdSurfTxtr;

inline constexpr char kSoftExportEntry[] = "LX_Export_SoftImage_File()";
inline constexpr char kSoftExportCallback[] = "LX_SI_Database_Callback()";
inline constexpr std::int32_t kSoftAnnounceAbove = 2000;

// --- options ------------------------------------------------------------------------

struct SI_Export_Options {
  std::string filename;
  std::uint8_t enable_mesh_data = 1;
  std::uint8_t enable_hierarchy = 1;
  std::uint8_t enable_cameras = 1;
  std::uint8_t enable_texture_coords = 1;
  std::uint8_t enable_lights = 1;
  std::uint8_t enable_bitmap_references = 1;
  std::uint8_t enable_polygon_materials = 1;
  std::uint8_t reverse_poly_orientation = 0;
  std::uint8_t output_single_object_file = 0;
  std::uint8_t create_export_directory = 1;
  std::uint8_t output_scene_file = 1;
  std::uint8_t triangulate_concave_polygons = 0;
  std::uint8_t triangulate_all_polygons = 0;
  std::uint8_t use_absolute_file_paths = 1;
  std::int16_t texture_x_res = 1;
  std::int16_t texture_y_yres = 1;
  std::uint8_t convert_texture_images = 0;
  float file_format_version = 3.7f;
  std::string si_resource_directory;
  std::string rsrc_directory;
  std::string database_name;
  std::string database_directory;
  std::uint8_t output_animation_data = 1;
  std::uint8_t confirm_bitmap_overwrites = 0;
  std::uint8_t enable_normals = 1;
  std::uint8_t enable_alphachannel_effect_sources = 1;
  std::uint8_t enable_alphachannel_blending_masks = 1;
  std::uint8_t output_nurbs_as_polygons = 0;
  std::uint8_t output_nurb_trim_curves = 1;
  std::uint8_t output_patches_as_polygons = 0;
  std::uint8_t flip_all_normals = 0;
  std::uint8_t flip_normals_of_polygonalized_nurbs = 0;
  std::uint8_t flip_normals_of_polygonalized_patches = 0;
  std::uint8_t lock_ambient2diffuse_texture = 1;
  std::int16_t time_scale_factor = 1;
  std::string optional_bitmap_pathname_prefix;
  float phong_multiplier = 1.0f;
  float bump_map_intensity_multiplier = 100.0f;
  float reflectmap_texture_intensity_multiplier = 1.0f;
  float ambient_texture_intensity_multiplier = 1.0f;
  float diffuse_texture_intensity_multiplier = 1.0f;
  float specular_texture_intensity_multiplier = 1.0f;
  float reflect_texture_intensity_multiplier = 1.0f;
  float transparency_texture_intensity_multiplier = 1.0f;
  float assumed_scene_ambient_intensity = 0.3f;
  std::int16_t surface_step_u = 3;
  std::int16_t surface_step_v = 3;
  std::int16_t trim_curve_step = 3;
  std::uint8_t convert_to_unix_paths = 0;
};

// Defaults, then the two option arrays (an unknown name is reported and
// skipped), then the steps of 0 or less made 3.
void lx_si_read_options(SI_Export_Options& options, const char** names, void** values);
// The kit's output-version index of a file format version: the first of the
// kit's versions within 1e-4, else 4 (3.0).
int lx_si_version_index(float version);

// --- export state -------------------------------------------------------------------

// One exported instance: its model (or none) and the entry of its parent.
struct SI_Instance_Entry {
  std::int32_t sequence = 0;
  std::int32_t depth = 0;
  Comm_Type* instance = nullptr;
  DK_Model* model = nullptr;
  SI_Instance_Entry* parent = nullptr;
};

struct SI_Export_State {
  SI_Export_Options options;
  DK_Model* root = nullptr;   // "world null", or none
  DK_Model* first = nullptr;  // the model written to the file
  std::int32_t entry_counter = 1;
  std::string export_directory;
  std::string base_name;
  // Entries in creation order (stable addresses).
  std::vector<std::unique_ptr<SI_Instance_Entry>> entries;
  // The entry made for the node the walk last visited at each depth, so
  // that a child finds its parent's entry at once.
  std::vector<std::pair<Comm_Type*, SI_Instance_Entry*>> entry_at_depth;
  // Material names given out, per surface (the first given).
  std::unordered_map<std::string, Surface_Type*> surface_names;
  // Images to convert: where each source is and the picture made from it
  // (its name claimed for the source), each picture once, in order.
  std::vector<std::pair<std::string, std::string>> images;
  // For each image the scene names, by its file: what the textures name
  // (the picture, or the image where it is), whether that is decided and
  // the image converted, and the base name of its picture.
  struct Image_Name {
    std::string kept;
    bool queued = false;  // decided
    bool converted = false;
    std::string picture;
  };
  std::map<Export_Image_Key, Image_Name> image_names;
  bool animation = false;    // instance animation is written
  bool interrupted = false;  // the user asked to stop
};
// The user's answer to the interrupt check (done of total); remembered.
bool lx_si_interrupted(int done, int total);
extern SI_Export_State si;

// --- names and transformations ---------------------------------------------------------

// The name cleaned for the kit: a trailing "#digits" (or "#") cut, blanks
// and tabs trimmed ("a" when empty), every character but A-Z, a-z, 0-9 '_'.
std::string lx_si_clean_name(std::string_view name);
// The cleaned name made unique among the names given out for its kind.
std::string lx_si_unique_name(LdToken kind, std::string_view name);
// The model's scaling, rotation (X, Y, Z in radians) and translation from
// a row-vector matrix.
void lx_si_set_model_transform(const LdMatrix& matrix, DK_Model* model);
// Places a new model by the nesting rules; it becomes the first model when
// there is none.
void lx_si_place_model(DK_Model* model, SI_Instance_Entry* entry);
// Takes a placed model out of the tree again (before it is disposed).
void lx_si_unplace_model(DK_Model* model);
// A new model node: a shortage unwinds (std::bad_alloc) to the export,
// which says it, rather than hand on none.
DK_Model* lx_si_new_model();

// The walk's callback.
void LX_SI_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                             LdMatrix* matrix_stack);
// Before and after a walk: the collector of single-object mode.
void lx_si_collect_begin_single();
// Converts what single-object mode gathered and writes it as one model
// named after the base name; 0, or 1 on failure.
int lx_si_write_single_object(Export_Stats* stats);
void lx_si_collect_end_single();
// The instance's local axes when they move or turn it and the export
// writes keys (which turn about them), else false.
bool lx_si_axes_matrix(Comm_Type* instance, LdMatrix* axes);

// --- meshes -----------------------------------------------------------------------------

// Writes one mesh into the model (type 4): vertices, polygons, materials;
// places the model and, when `world` is given, gives it the transformation
// that puts it there (the vertices are in the instance's own frame then).
// 0, or 1 on failure or interrupt. Adds to stats. On success the model's
// mesh takes *mesh (set to null): its vertices and polygons are made from
// it as the file is written. A lent mesh is an object's own, read in place
// as the hand-over's copy would be, and never freed.
int LX_SI_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh, DK_Model* model, const std::string& name,
                          Export_Stats* stats, SI_Instance_Entry* entry, const LdMatrix* world, bool lent = false);
// The wrapped texture coordinate of the kit (0 stays 0, whole numbers 1).
float lx_si_wrap_uv(float value);

// --- materials and textures -------------------------------------------------------------

// The model's materials, one per surface of the list that yields one (no
// reserved name, users or "default"); material_of receives, per list
// position, the material index or -1. 0, or 1 on interrupt or shortage.
int LX_SI_Write_Surfaces(const std::vector<Surface_Type*>& surfaces, DK_Model* model, std::int32_t* written,
                         std::vector<std::int16_t>* material_of);
// The texture file name the kit is given for an image path.
std::string lx_si_texture_image_name(const char* path);
// Converts the listed images into Softimage pictures: in the database's
// pictures folder on the scene road, else in the export directory. False
// when one could not be written (reported), after the others were tried.
bool lx_si_convert_texture_images();

// --- NURBS ---------------------------------------------------------------------------------

// One NURBS surface model (type 10) from the patch, control points by the
// matrix (or none). 0, or 1 when the surface cannot be made.
int LX_SI_Write_NURB_Data(const LX_NurbPatch_Struct* patch, DK_Model* model, const std::string& instance_name,
                          const LdMatrix* matrix);
// Moves a NURBS surface model's control points by the matrix.
void lx_si_move_nurbs_points(DK_Model* model, const LdMatrix& matrix);

// --- animation --------------------------------------------------------------------------------

// The instance's key lists as function curves of the model; 1 when
// curves were considered, else 0.
int LX_SOFT_Output_Instance_Animation_Data(Comm_Type* instance, DK_Model* model);

// Forgets the world matrices and child lists kept for placed models.
void lx_si_forget_model_worlds();
// Gives a placed model the transformation that puts it at `world`, or at
// what of `world` its frame can hold: true then, with *fold (when given)
// the matrix its points, in the frame `world` places, go through.
bool lx_si_give_model_world(DK_Model* model, const LdMatrix& world, LdMatrix* fold = nullptr);
// Attaches child as the last child of parent.
void lx_si_attach_model(DK_Model* parent, DK_Model* child);

// --- scene camera and lights ------------------------------------------------------------

// The scene's exported lights (enabled, not ambient, not the toolkit's own)
// appended to the kit's light list; the number appended.
int lx_si_write_lights(DK_Light** list);
// The active camera into the kit's camera record; 1, or 0 without one.
int lx_si_write_camera(DK_Camera* camera);
// Both, as the options allow, into a scene's camera and light list: the
// counts for the export's statistics. 0.
int LX_SI_Write_CameraAndLights(std::int32_t* cameras, std::int32_t* lights, DK_Scene* scene);

// --- the scene road ---------------------------------------------------------------------

// Checks the database settings (resource and database directories given
// and there), starts the kit's database, opens the database, allocates the
// scene and fills its play settings, camera and lights. 0, or 1 after the
// report (nothing touched on disk).
int lx_si_scene_road_begin(Export_Stats* stats);
// The scene of the road, or none.
DK_Scene* lx_si_scene();
// The play settings from the toolkit's animation settings, then the camera
// and lights, their counts added to stats.
void lx_si_write_scene_settings(Export_Stats* stats);
// Moves the walk's top models into the scene's root list (the scene owns
// them from then on).
void lx_si_hang_models_in_scene();
// Saves the scene as "<base>.1-0" (or the next free version) into the
// database. 0, or 1 after the report.
int lx_si_save_scene(const std::string& message_path);
// Where converted pictures go: the database's "pictures" or "PICTURES"
// directory, else the database directory.
std::string lx_si_scene_picture_directory();
// Frees the scene with its models and shuts the kit's database down.
void lx_si_scene_road_end();
