// State shared by the OpenFlight importer's files: its options, counters,
// debug file and progress record, the axis matrices, and the scene names
// each node of the database was given during the walk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/openflight/flt_database.h"

extern std::int16_t openflight_tag_special_nodes;
extern std::int16_t openflight_import_polymesh;
extern std::int16_t openflight_import_lights;
extern std::int16_t openflight_import_surfaces;
extern std::int16_t openflight_import_textures;
extern std::int16_t openflight_import_cameras;
extern std::int16_t openflight_import_vertex_colors;
extern std::int16_t openflight_report_stats;
extern std::int16_t openflight_write_debug;
extern std::int16_t openflight_strip_filepaths;
extern std::int16_t openflight_set_textured_objects_fully_diffuse;

struct Openflight_Stats {
  std::int32_t vertices, polygons, objects, surfaces, textures, lights;
};
extern Openflight_Stats openflight_stats;
extern std::FILE* openflight_debug_file;
extern Import_Progress_Record openflight_abort_data;

// Z-up file axes to the toolkit's Y-up axes and back (row vectors).
extern const LdMatrix openflight_zup_to_yup;
extern const LdMatrix openflight_yup_to_zup;

// A debug line (printf form), flushed, when the debug file is open.
void openflight_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The toolkit matrix of a file matrix (sixteen doubles, row by row).
void openflight_converted_matrix(const double* m, LdMatrix* out);

// Names cut to the longest a derived name may have.
std::string openflight_cut(std::string name);

// The walk's callback and the scene names it keeps per node.
int openflight_visit_node(mgrec* db, mgrec* parent, mgrec* node, void* user_data);
void openflight_walk_reset();

// Objects and polygons (flt_mesh.cpp).
int openflight_object_to_mesh(mgrec* db, const char* parent_name, LdToken parent_kind, mgrec* node,
                              std::string* name);
void openflight_count_subfaces(mgrec* polygon, std::int32_t* subfaces, std::int32_t* corners);
void openflight_polygon_vertices(mgrec* db, mgrec* polygon, LdIndexedPolygons* record);
// The mesh of a referenced polygon alone, named name; 1 when made.
int openflight_polygon_mesh(mgrec* db, mgrec* polygon, const std::string& name, std::string* object);

// Lights, surfaces and textures (flt_surfaces.cpp).
int openflight_light_source(mgrec* db, mgrec* node);
int openflight_polygon_surface(mgrec* db, mgrec* polygon, std::string* name);
LdToken openflight_image_type(const char* file);
void openflight_surfaces_reset();
