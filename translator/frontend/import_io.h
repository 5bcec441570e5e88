// The Import I/O layer: the one road every importer takes into the scene.
// It starts and ends an import, names every created item uniquely and
// remembers it (so a failed import can be removed again), translates the
// file's own names to those unique names, hangs the import under one root
// instance, hands messages, progress and abort questions to the client,
// turns the shared polygon and NURB patch records into primitives, defines
// surfaces and textures, and splits objects by surface.
//
// One import runs at a time, on the program's one thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io_utils.h"

// --- callbacks of the client --------------------------------------------------

// What importers hand to Import_IO_Check_For_Abort.
struct Import_Progress_Record {
  std::int16_t kind;         // always 20
  std::int32_t bytes_read;
  std::int32_t file_length;
  std::int32_t count1;       // objects
  std::int32_t count2;       // polygons
};

// Installed once by the client; survives imports. A null entry is skipped.
struct Import_IO_Callbacks {
  std::int16_t size;  // 24
  void (*start_of_import)(LX_Error_Handler importer_callback);
  void (*end_of_import)();
  int (*abort_query)(Import_Progress_Record* progress);  // non-zero: abort
  void (*progress_text)(const char* text);
  void (*message_text)(const char* text);
};

void Import_IO_Set_Callbacks(const Import_IO_Callbacks* callbacks);

// --- state ------------------------------------------------------------------------

// Starts an import of `path`. A null callback keeps the one in place.
void Import_IO_Initialize(const char* path, LX_Error_Handler callback);
// Ends the import (nothing when none is active).
void Import_IO_Cleanup();
// Removes every item the import saved: instances (detached first), then
// objects, cameras, lights and groups, then surfaces, then textures, each
// pass newest first. Items already gone are skipped.
void Import_IO_Abort_Cleanup();
// 1 between Import_IO_Initialize and Import_IO_Cleanup.
int Import_IO_Is_Active();
// The folder (whole) of the file being imported, as it was when the import
// began: the folder a name the file holds (a texture image) is found from,
// passed with the name (Lx_Texture's Lt_FROM), wherever the program
// stands. Empty outside an import.
const std::string& Import_IO_Input_Folder();

// The import's root name: lower-cased base name of the file, "f_" in front
// unless it begins with a letter a to z.
std::string Import_IO_Root_Name_Of(const char* path);

int Import_IO_Check_For_Abort(Import_Progress_Record* progress);
void Import_IO_Display_Info_Text(const char* text);
void Import_IO_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

const char* Import_IO_Get_Root_Imported_Instance_Name();
void Import_IO_Set_Root_Imported_Instance_Name(const char* name);

// Counts of the two name lists of the current import.
extern long num_saved_handle_names;
extern long num_translated_handle_names;

// --- names ------------------------------------------------------------------------

// Repairs a handle name in place: 1 valid, 0 not (reported; repaired when
// it could be).
int Import_IO_Validate_Handle_Name(char* name);
int Import_IO_Validate_Handle_Name(std::string& name);
// A name of that kind that no handle bears yet, made from base ("box",
// "box #2", ...); remembered for Import_IO_TranslateName.
std::string Import_IO_MakeNameUnique(LdToken kind, const char* base);
// Remembers a handle created by the import; returns the layer's copy of the
// name, valid until the import ends.
const char* Import_IO_SaveHandleName(LdToken kind, const char* name);
const char* Import_IO_MakeAndSaveUniqueName(LdToken kind, const char* base, std::string* out = nullptr);
// How many handles of `kind` the import has saved so far (what a reader
// made: objects, lights, cameras).
long Import_IO_Saved_Handles(LdToken kind);
// The unique name first given to that source name in this import, or null.
const char* Import_IO_TranslateName(LdToken kind, const char* source);

// --- root instance and wrappers ------------------------------------------------

// Creates the root instance, named after the file, under "world".
void Import_IO_MakeSaveAndAttachRootInstance(const char* path, std::string* out);
// Creates an empty object and an instance of it under "world", both named
// after the file; out receives the object name.
void Import_IO_MakeSaveAndAttachRootObject(const char* path, std::string* out);
// Adds an instance (named from instance_base, or "instance") of object under
// the root instance, creating that first; returns the saved object name.
const char* Import_IO_Attach_Object_To_World(const char* instance_base, const char* object, std::string* out,
                                             LdToken parent_kind, const char* parent);

int Import_IO_Lx_Add_Empty_Node(LdToken kind, const char* base);
int Import_IO_Lx_Object_Define(const char* base);
int Import_IO_Lx_Add_Instance(LdToken kind, const char* base, LdToken master_kind, const char* master_source);
int Import_IO_Lx_Attach(LdToken kind, const char* source, LdToken parent_kind, const char* parent_source);
int Import_IO_Lx_Surfacelink(LdToken kind, const char* source, LdToken target_kind, const char* target_source);
int Import_IO_Remove(LdToken kind, const char* source);

// --- reports and the importer's entry frame -------------------------------------

// The abort of an import: thrown by the importers' message callbacks for a
// fatal report and by Import_IO_Abort_Import; caught by Import_IO_Run_Import.
struct Import_IO_Abort : LX_Abort {
  using LX_Abort::LX_Abort;
};

// The message callback most importers use: the text goes through
// Import_IO_printf; a fatal report (severity 5) ends the import.
void Import_IO_Standard_Message_Callback(LdErrorReport* report);

// Leaves the running import (a user abort, a read error already reported).
[[noreturn]] void Import_IO_Abort_Import(const char* why);

// Says that memory ran short while the import ran, in the one message of a
// shortage (LX_Report_Memory_Shortage: `caller`, and the bytes asked for
// when known), once an import: nothing more is said of it, by the import's
// frame nor by the front end.
void Import_IO_Say_Shortage(const char* caller, long long bytes = 0);
// Says it so and leaves the import (std::bad_alloc, which its frame takes
// for a shortage): what the import made is removed.
[[noreturn]] void Import_IO_Report_Shortage(const char* caller, long long bytes = 0);
// Memory ran short since the import began, said or not.
bool Import_IO_Ran_Short();

// The frame of an importer's entry: starts the import of path with the
// importer's message callback, runs parse, and when the parse is abandoned
// (LX_Abort from a fatal report or an abort request, or a shortage of
// memory) runs on_abort, removes what the import created and answers 1.
// The import is ended on every way out. Otherwise the parse's own status.
int Import_IO_Run_Import(const char* path, LX_Error_Handler callback, const std::function<int()>& parse,
                         const std::function<void()>& on_abort = {});

// --- the indexed-polygon record ---------------------------------------------------

// Shared-index flags: that attribute uses the vertex indices.
inline constexpr std::int32_t IMPORT_IO_SHARE_NORMALS = 1;
inline constexpr std::int32_t IMPORT_IO_SHARE_COLORS = 2;
inline constexpr std::int32_t IMPORT_IO_SHARE_TEXTURES = 4;
inline constexpr std::int32_t IMPORT_IO_SHARE_UTANGENTS = 8;
inline constexpr std::int32_t IMPORT_IO_SHARE_VTANGENTS = 16;
inline constexpr std::int32_t IMPORT_IO_SHARE_OPACITIES = 32;

struct Import_Polygons_Record {
  LdVector* vertices;
  LdVector* normals;
  LdVector* textures;  // u, v, w
  LdVector* utangents;
  LdVector* vtangents;
  LdVector* colors;  // r, g, b
  LdVector* opacities;
  std::int32_t* vertex_indices;
  std::int32_t* normal_indices;  // null when shared or absent
  std::int32_t* color_indices;
  std::int32_t* texture_indices;
  std::int32_t* opacity_indices;
  std::int32_t* utangent_indices;
  std::int32_t* vtangent_indices;
  std::uint32_t* vertices_per_polygon;
  std::int32_t shared_flags;
  std::int32_t num_polygons;
  std::int32_t num_indices;
  std::int32_t num_vertices;
  std::int32_t num_normals;
  std::int32_t num_colors;
  std::int32_t num_textures;
  std::int32_t num_utangents;
  std::int32_t num_vtangents;
  std::int32_t num_opacities;
  std::int32_t index_offset;
  char** surface_names;  // one owned text per polygon, or null
  float bbox[6];         // minimum x, y, z, maximum x, y, z
  LdToken clockwise;     // Lt_ON or Lt_OFF
  std::int16_t bbox_given;
};

// The one indexed-polygon record of the layer.
extern Import_Polygons_Record* const IPI;

Import_Polygons_Record* Import_IO_Alloc_Indexedpolygons(std::int32_t polygons, std::int32_t indices,
                                                        std::int32_t vertices, std::int32_t normals,
                                                        std::int32_t colors, std::int32_t textures,
                                                        std::int32_t utangents, std::int32_t vtangents,
                                                        std::int32_t opacities, std::int32_t index_offset,
                                                        int clockwise, std::int32_t shared_flags,
                                                        int with_surface_names);
// The same record with every value and index array a block of its own, so
// that an offer (Import_IO_Offer_Arrays_To_Toolkit) can give all of them to
// the toolkit's mesh. An importer that drops an array from such a record
// before sending it frees it with Lx_Free_Memory.
Import_Polygons_Record* Import_IO_Alloc_Indexedpolygons_Apart(std::int32_t polygons, std::int32_t indices,
                                                              std::int32_t vertices, std::int32_t normals,
                                                              std::int32_t colors, std::int32_t textures,
                                                              std::int32_t utangents, std::int32_t vtangents,
                                                              std::int32_t opacities, std::int32_t index_offset,
                                                              int clockwise, std::int32_t shared_flags,
                                                              int with_surface_names);
void Import_IO_Free_Indexedpolygons();
void Import_IO_Set_BoundingBox(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z);
void Import_IO_Compute_BoundingBox(std::int32_t count, const LdVector* points);
// Checks the filled record before it becomes a primitive: the corner counts
// add up to the index count and every index lies within its values. 1 good;
// 0 after reporting the first fault (severity 4).
int Import_IO_Check_Indexedpolygons();
// The record as one primitive of the object being defined. 0 sent, 1 not.
int Import_IO_Simple_Output_Indexedpolygons();
// Lets the next record sent give its vertex and vertex-index blocks to the
// toolkit's mesh instead of having them copied (when they hold nothing
// else; every array of a record allocated apart); the record's pointers to
// what was given are cleared. For importers that do not read the record
// after sending it.
void Import_IO_Offer_Arrays_To_Toolkit();
// Translates the surface names, optionally wraps the primitive in a new
// object with an instance under the root instance (then returns the saved
// object name), and optionally smooths its normals. Null otherwise.
const char* Import_IO_Output_Indexedpolygons(int define_object, const char* name, int smooth, float angle);

// --- the NURB patch record ----------------------------------------------------------

struct Import_NURB_Patch {
  std::int32_t u_count, v_count;
  std::int32_t u_order, v_order;
  double* u_knots;         // u count + u order
  double* v_knots;         // v count + v order
  double* control_points;  // x, y, z; u count times v count
  double* weights;         // or null
  void* texture;           // 48 bytes, or null
  double u_range[2], v_range[2];
  std::int32_t u_subdivisions, v_subdivisions;
  LdToken reverse_normals;
  LdToken trim_operation;      // Lt_REMOVE
  LdToken trim_type;           // Lt_UVSPACE
  LdToken projection;          // Lt_ORTHOGRAPHIC
  float centre[3];             // 0, 0, 0
  float direction[3];          // 0, 1, 0
  LdToken auto_boundary;       // Lt_OFF
  LdToken boundary_unknown;    // Lt_ON
  LdToken surface_is_clean;    // Lt_OFF
  LdToken curves_are_clean;    // Lt_OFF
  LdToken reorient_curves;     // Lt_OFF
  std::int32_t loop_count;     // 0: untrimmed
  std::int32_t* curves_per_loop;
  std::int16_t* loop_is_boundary;
  std::int32_t* points_per_curve;
  std::int32_t* order_per_curve;
  double* trim_knots;
  double* trim_ranges;  // two per curve
  double* trim_points;  // x, y, z
  double* trim_weights;  // or null
  // Sizes the trim arrays were made for.
  std::int32_t curve_count;
  std::int32_t trim_point_count;
  std::int32_t trim_knot_count;
};

inline constexpr std::size_t IMPORT_IO_NURB_TEXTURE_BYTES = 48;

extern Import_NURB_Patch* const NPI;

Import_NURB_Patch* Import_IO_Alloc_NURB_Patch(std::int32_t u_count, std::int32_t v_count, std::int32_t u_order,
                                              std::int32_t v_order, double u_start, double u_end, double v_start,
                                              double v_end, std::int32_t u_subdivisions,
                                              std::int32_t v_subdivisions, int with_weights, int with_texture,
                                              int reverse_normals);
// 0 done, 1 failed (the whole record is freed then).
int Import_IO_Alloc_NURB_Trim_Curve_Arrays(Import_NURB_Patch* patch, std::int32_t loops, std::int32_t curves,
                                           std::int32_t points, std::int32_t knots, int with_weights);
void Import_IO_Free_NURB_Patch();
const char* Import_IO_Output_NURB_Patch(int define_object, const char* name);

// --- surfaces, textures, channels and splitting ------------------------------------

// Defines a surface under a saved unique name; with a texture known to
// this import, adds the layer "layer 1" linking it. Returns the saved name.
const char* Import_IO_Add_Surface(const char* name, const float* colour, const char* texture_source);
// Defines an image texture under a saved unique name, its file's name read
// from a file in `folder` (which it is found from). Returns that name.
const char* Import_IO_Add_Texture(const char* name, LdToken image_type, const char* image_file,
                                  const std::string& folder);

// Channel identifiers, then controller identifiers, of an instance's x, y, z
// translation, x, y, z scale, x, y, z rotation and quaternion rotation.
// Identifiers are node addresses, so each slot is pointer-sized; null means
// none.
struct Import_IO_Instance_Channels {
  void* channel[10];
  void* controller[10];
};
// The same for a camera: translation, look-at, roll and field of view.
struct Import_IO_Camera_Channels {
  void* channel[8];
  void* controller[8];
};
int Import_IO_Get_DefaultAnimationChannelPtrs(const char* instance, Import_IO_Instance_Channels* record);
int Import_IO_Get_DefaultCameraAnimationChannelPtrs(const char* camera, Import_IO_Camera_Channels* record);
void Import_IO_OptimizeTransformationChannels(const char* instance);
void Import_IO_OptimizeCameraTransformationChannels(const char* camera);

// The name of the part of object (or instance) `owner` that carries
// `surface`: owner cut at its last '#', then "_" and the rest of the surface
// name when the surface name begins with it, else the whole surface name.
std::string Import_IO_Split_Part_Name(const char* owner, const char* surface);
// Moves the polygons of every named surface but "default" into an object
// of their own, with an instance next to the given one.
void Import_IO_ExplodeObjectBySurfaceNames(const char* object, const char* instance);
