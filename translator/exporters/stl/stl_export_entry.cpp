// The STL and SLP exporter's entry: its options, the output file, the walk
// of the instance tree that collects every visible instance's polygons as
// triangles in world coordinates, and the solid of all instances when one
// object is asked for.
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/stl/stl_export.h"
#include "translator/frontend/export_io.h"

// Runs one export from start to end: the options are read into the shared record, the file is
// opened, and a single walk calls back for each instance. The callback normally writes one solid
// per instance at once; when one object is asked for, it only adds to the shared collection, which
// the entry converts after the walk. A mesh primitive can take three routes: written where it
// lies, handed over whole, or collected polygon by polygon. The callback reports trouble through
// walk_failed and the walk's stop action, which the entry reads together to choose between a
// failed and an interrupted end. All of this state is static, so one export runs at a time.
STL_SLP_Options stl_slp;
Export_IO_File* stl_slp_out = nullptr;

namespace {

constexpr char kEntryName[] = "LX_Export_STL_SLP_File()";
constexpr char kCallbackName[] = "LX_STL_SLP_Database_Callback()";

LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
LdMatrix primitive_matrix;
// The walk failed (a conversion or a write) rather than being interrupted.
bool walk_failed = false;

// The option word holds the number itself, not a pointer to one. Just the low 8 bits survive: 1
// reads as on, 256 reads as 0.
std::uint8_t low_byte(const void* value) {
  return static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(value) & 0xFF);
}

// Reads the option arrays; returns the file name (null when none).
const char* read_options(const char** names, void** values) {
  // Cleared first, so an option missing from this call is 0 and not what the previous call left.
  stl_slp = {};
  const char* filename = nullptr;
  if (!names || !values) return filename;
  // The names end with a null entry; values has no end mark of its own and must be at least as
  // long.
  for (int i = 0; names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    if (std::strcmp(name, "filename") == 0)
      filename = static_cast<const char*>(value);
    else if (std::strcmp(name, "reverse_poly_orientation") == 0)
      stl_slp.reverse_poly_orientation = low_byte(value);
    else if (std::strcmp(name, "output_single_object") == 0)
      stl_slp.output_single_object = low_byte(value);
    else if (std::strcmp(name, "output_stl_file") == 0)
      stl_slp.output_stl_file = low_byte(value);
    else if (std::strcmp(name, "binary_output") == 0)
      stl_slp.binary_output = low_byte(value);
    else if (std::strcmp(name, "flip_normals") == 0)
      stl_slp.flip_normals = low_byte(value);
    else if (std::strcmp(name, "line_ending_type") == 0) {
      // A null value is looked up as an empty text, and a negative code leaves the line ending as
      // it was.
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kEntryName, name);
    }
  }
  return filename;
}

void start_collection() {
  LX_CollectPolygonData_Init(&collection);
  // An STL facet needs nothing but points, since its normal is computed from them; SLP also prints
  // colours and corner normals, so those are gathered too.
  collection.wanted = stl_slp.output_stl_file ? 0 : (LX_COLLECT_COLOURS | LX_COLLECT_NORMALS);
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  // Facets are triangles in both formats. lend_mesh tests this flag as well, because the in-place
  // writer puts out fans of triangles.
  vertex_options.triangulate_all = 1;
  vertex_options.triangulate_concave = 1;
  vertex_options.split_above_four = 0;
  vertex_options.coordinate_space = 1;
}

// Whether the mesh primitive can be written in place (2), must be
// collected or handed over as a copy (0), or the export must stop (1).
int lend_mesh(LX_Prim_Node* p) {
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(p->data);
  if (!mesh || !vertex_options.triangulate_all) return 0;
  bool fans = false;
  const int check = LX_IP_Lend_Check(mesh, &vertex_options, 0, &fans);
  // Answers 0 and 1 already mean what the caller expects, so they pass through; a lendable mesh
  // still has to get past the interrupt check.
  if (check != 2) return check;
  return LX_Check_For_User_Interrupt_With_Stats(0, 100) ? 1 : 2;
}

// Writes one solid and frees its mesh; 0 success.
int write_mesh(LX_IndexedPolygons_Struct* mesh, const char* name, Export_Stats* stats) {
  const LX_Owned_Mesh owned(mesh);
  const int result = LX_STL_SLP_Write_Mesh_Data(mesh, name, stats);
  // The mesh is still alive here, as its owner frees it on leaving the function. The solid itself
  // was counted by the writer, so this adds the polygons alone.
  if (result == 0 && stats) stats->polygons += mesh->polygons;
  return result;
}

// Converts what was collected and writes it as one solid; 0 success.
int convert_and_write(const char* name, Export_Stats* stats) {
  LX_IndexedPolygons_Struct* mesh = nullptr;
  if (LX_CollectPolygonData_Convert(&collection, &mesh, 0, 0, 1, 1) != 0) {
    LX_CollectPolygonData_Cleanup();
    return 1;
  }
  LX_CollectPolygonData_Cleanup();
  // Nothing collected is a success without a solid. The object count then stays put, which is how
  // the entry notices a file that is still empty.
  if (!mesh) return 0;
  return write_mesh(mesh, name, stats);
}

void LX_STL_SLP_Database_Callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                                  LdMatrix* matrix, LdMatrix*) {
  Comm_Type* instance = instance_stack[depth];
  if (instance->state == -1) return;
  Comm_Type* master = LX_Master_Of(instance);
  if (!master || state->empty_object) return;
  LX_Object_Struct* object = LX_Object_Of(master);
  if (!object->primitives) return;
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  // An instance without an attribute record has no flags and so counts as visible.
  const std::int16_t flags = record->attributes ? record->attributes->flags : 0;
  if (flags & LX_ATTR_HIDDEN) return;
  if (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN)) return;

  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);
  const bool single = stl_slp.output_single_object != 0;
  // With a single object the entry has started the collection already; starting it again here
  // would lose the instances gathered before.
  if (!single) start_collection();
  LdMatrix world = *matrix;
  LX_IndexedPolygons_Struct* handed = nullptr;
  for (LX_Prim_Node* p = object->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // A surface entry is no geometry: it sets the surface for the primitives after it in the
      // list.
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      // The product goes into a variable of its own, so world stays intact for the next primitive.
      matrix_mult_2(p->matrix, &world, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &world;
    }
    // The object's last primitive, a mesh, with nothing collected before
    // it: offered whole instead of polygon by polygon.
    if (!single && !p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS && collection.polygons == 0) {
      // STL takes nothing but the points: the mesh is written where it is
      // instead of from a copy.
      const int lent = stl_slp.output_stl_file ? lend_mesh(p) : 0;
      if (lent == 1) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        walk_failed = true;
        state->action = LX_WALK_STOP;
        return;
      }
      if (lent == 2) {
        // The matrix is copied out first, because the collection's pointer is cleared before the
        // writer runs.
        const LdMatrix moved = *collection.matrix;
        collection.matrix = nullptr;
        if (LX_STL_Write_Lent_Mesh(static_cast<const LX_IndexedPolygons_Struct*>(p->data), moved, instance->name,
                                   stats) != 0) {
          walk_failed = true;
          state->action = LX_WALK_STOP;
        }
        // The in-place writer has updated the object and polygon counts itself, and the mesh still
        // belongs to the scene, so write_mesh must not be reached.
        return;
      }
      std::int16_t handed_over = 0;
      // The return value tells failure; handed_over tells whether the mesh was taken. A mesh that
      // was declined goes on to the collection below.
      if (CheckIPforPossibleDirectExport(p, &handed, &collection, &vertex_options, instance, 0, 0, 1, 0, 1,
                                         &handed_over) != 0) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        walk_failed = true;
        state->action = LX_WALK_STOP;
        return;
      }
      if (handed_over) break;
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kCallbackName, instance->name ? instance->name : "");
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, instance, 0, 0, 0);
  }
  // The pointer leads to this call's local matrix or to the shared product, while the collection
  // outlives the call, so it must not be kept.
  collection.matrix = nullptr;
  if (single) return;
  const int result = handed ? write_mesh(handed, instance->name, stats) : convert_and_write(instance->name, stats);
  if (result != 0) {
    walk_failed = true;
    state->action = LX_WALK_STOP;
  }
}

}  // namespace

int LX_Export_STL_SLP_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  // The caller may pass counts from earlier exports. With 5 objects before and 5 after, no solid
  // was written; testing for 0 would miss that.
  const Export_Stats before = *stats;
  const char* filename = read_options(names, values);
  LX_BDF_TranslateNameInit();
  if (!filename || !*filename) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kEntryName, "", "no file name given");
    return 1;
  }
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;

  Export_IO_File out;
  if (!out.Open(filename, kEntryName)) return 1;
  // The writers reach the file through this pointer. It leads to a local object, so both returns
  // below clear it.
  stl_slp_out = &out;
  walk_failed = false;
  walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  // Has to come before the walk, since in this mode the callback adds to the collection without
  // preparing it.
  if (stl_slp.output_single_object) start_collection();
  walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_STL_SLP_Database_Callback);
  // Read before finish_walk_tree, which is given the address of the walk pointer.
  const bool stopped = walk->action == LX_WALK_STOP;
  finish_walk_tree(&walk);

  bool failed = stopped;
  if (stl_slp.output_single_object && !stopped) {
    if (collection.polygons > 2000)
      Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kEntryName, "STL/SLP object");
    failed = convert_and_write("single", stats) != 0;
  }
  // No solid written: the file still holds one, named after the file.
  const bool empty = !failed && stats->objects == before.objects;
  if (empty) {
    std::string base;
    LastName(filename, base, 1);
    failed = LX_STL_SLP_Write_Empty_Solid(base.c_str()) != 0;
  }
  // A walk stopped in single-object mode leaves polygons in the collection; they are released
  // here, before either way out.
  LX_CollectPolygonData_Cleanup();
  LX_BDF_TranslateNameInit();
  if (stopped && !walk_failed) {
    out.Interrupted();
    stl_slp_out = nullptr;
    return 1;
  }
  // The file's own verdict decides the result, so a run without earlier errors can still return 1
  // when closing fails.
  const bool written = out.Close(!failed);
  stl_slp_out = nullptr;
  return written ? 0 : 1;
}
