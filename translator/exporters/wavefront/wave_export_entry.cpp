// The Wavefront exporter's entry: its options, the OBJ and MTL files, and
// the walk of the instance tree that appends every visible instance's
// polygons to the OBJ file as one mesh block in world coordinates.
#include <cstring>
#include <filesystem>
#include <optional>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/name_claims.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/wavefront/wave_export.h"
#include "translator/frontend/export_io.h"

// Turns a name and value option list into one OBJ file and, when asked, its MTL file and converted
// images. The options land in a global that the other writers read, the materials are written
// before any geometry, and the tree walk then sends each drawable instance down one of three
// routes: written from the scene's own mesh, handed over whole as a copy, or collected polygon by
// polygon and converted. The options, the open OBJ file, the collection records and the name lists
// are all shared globals, so two exports cannot overlap. Failures are carried in flags to the end,
// where the files are published together or dropped.
Wavefront_Options wave_out;
// Points at a local of the entry function, so it is set only once the file is open and goes back
// to null after the walk.
Export_IO_File* wave_obj = nullptr;

namespace {

constexpr char kEntryName[] = "LX_Export_Wavefront_File()";

// Tells how the untyped value is read: as a 16-bit number, as an 8-bit number, or as a pointer to
// text.
enum class Kind { Short, Byte, Text };
struct Option {
  const char* name;
  Kind kind;
  void* global;
};

// The kind must match the type of the member pointed to, because read_options writes through a
// cast that nothing checks. The addresses stay good when wave_out is reset, since it is assigned
// to and not replaced.
const Option kOptions[] = {
    {"output_material_file", Kind::Short, &wave_out.output_material_file},
    {"backup_files", Kind::Short, &wave_out.backup_files},
    {"triangulate_concave_polygons", Kind::Short, &wave_out.triangulate_concave_polygons},
    {"triangulate_non_quads", Kind::Short, &wave_out.triangulate_non_quads},
    {"output_vertex_normals", Kind::Short, &wave_out.output_vertex_normals},
    {"output_texture_coords", Kind::Short, &wave_out.output_texture_coords},
    {"optimize_texture_coords", Kind::Short, &wave_out.optimize_texture_coords},
    {"optimize_normals", Kind::Short, &wave_out.optimize_normals},
    {"output_material_references", Kind::Short, &wave_out.output_material_references},
    {"output_group_names", Kind::Short, &wave_out.output_group_names},
    {"output_object_names", Kind::Short, &wave_out.output_object_names},
    {"output_comments", Kind::Short, &wave_out.output_comments},
    {"line_length", Kind::Short, &wave_out.line_length},
    {"reverse_poly_orientation", Kind::Short, &wave_out.reverse_poly_orientation},
    {"flip_all_normals", Kind::Short, &wave_out.flip_all_normals},
    {"auto_convert_bitmaps", Kind::Byte, &wave_out.auto_convert_bitmaps},
    {"convert_bitmap_file_xtns", Kind::Byte, &wave_out.convert_bitmap_file_xtns},
    {"confirm_bitmap_overwrites", Kind::Byte, &wave_out.confirm_bitmap_overwrites},
    {"convert_file_extension_string", Kind::Text, &wave_out.convert_file_extension_string},
    {"autoconvert_bitmap_format_string", Kind::Text, &wave_out.autoconvert_bitmap_format_string},
    {"texture_bitmap_depth", Kind::Byte, &wave_out.texture_bitmap_depth},
    {"strip_filepaths", Kind::Byte, &wave_out.strip_filepaths},
    {"texture_x_res", Kind::Short, &wave_out.texture_x_res},
    {"texture_y_yres", Kind::Short, &wave_out.texture_y_yres},
    {"convert_to_unix_paths", Kind::Byte, &wave_out.convert_to_unix_paths},
    {"save_to_directory_type", Kind::Byte, &wave_out.save_to_directory_type},
    {"save_to_directory_specific_string", Kind::Text, &wave_out.save_to_directory_specific_string},
    {"prepend_filenames_with_specific_path_string", Kind::Text,
     &wave_out.prepend_filenames_with_specific_path_string},
};

// Set up afresh for every instance that has primitives. Its matrix pointer may refer to a local of
// the callback, so it is cleared before the callback returns.
LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
// Holds the product for a primitive with a matrix of its own; it lives here because the collection
// keeps only a pointer to it.
LdMatrix primitive_matrix;

// Reads the option arrays from their defaults; returns the file name.
const char* read_options(const char** names, void** values) {
  // Options left out of this call get their defaults instead of the values of an earlier export.
  wave_out = {};
  Export_IO_SetupLineEndingType(-1);
  const char* filename = nullptr;
  // The names end with a null entry, and the values are matched to them by index alone.
  for (int i = 0; names && values && names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    // A number travels in the pointer itself, so it must not be dereferenced.
    const auto word = reinterpret_cast<std::intptr_t>(value);
    if (std::strcmp(name, "filename") == 0) {
      filename = static_cast<const char*>(value);
      continue;
    }
    if (std::strcmp(name, "line_ending_type") == 0) {
      // A negative code leaves the line ending chosen by the call with -1 above.
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
      continue;
    }
    const Option* option = nullptr;
    for (const Option& o : kOptions)
      if (std::strcmp(o.name, name) == 0) option = &o;
    // An unknown name is reported and skipped; the export goes on with the remaining options.
    if (!option) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kEntryName, name);
      continue;
    }
    switch (option->kind) {
      // Only the low 16 bits count: 65614 (0x1004E) is stored as 78.
      case Kind::Short:
        *static_cast<std::int16_t*>(option->global) = static_cast<std::int16_t>(word & 0xFFFF);
        break;
      // Only the low 8 bits count, so 256 is stored as 0 and switches an option off.
      case Kind::Byte:
        *static_cast<std::uint8_t*>(option->global) = static_cast<std::uint8_t>(word & 0xFF);
        break;
      // The text is not copied; the caller must keep it alive until the export returns.
      case Kind::Text:
        *static_cast<const char**>(option->global) = static_cast<const char*>(value);
        break;
    }
  }
  // Catches zero and negative lengths too: 39 becomes 78, while 40 is kept.
  if (wave_out.line_length < 40) wave_out.line_length = 78;
  return filename;
}

// Whether the mesh primitive can be written in place (2), must be
// collected or handed over as a copy (0), or the export must stop (1). The
// copy is still taken where it would be turned round or get projected
// texture coordinates.
int lend_mesh(LX_Prim_Node* p, Comm_Type* instance) {
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(p->data);
  if (!mesh || wave_out.reverse_poly_orientation) return 0;
  if (wave_out.output_texture_coords && instance && LX_DetermineIfTxtrProjEnabled(instance)) return 0;
  bool fans = false;
  const int check = LX_IP_Lend_Check(mesh, &vertex_options, 0, &fans);
  // A check of 1 stops the export. Any other result but 2, or a 2 with fans, falls back to the
  // copying routes.
  if (check != 2 || fans) return check == 1 ? 1 : 0;
  return LX_Check_For_User_Interrupt_With_Stats(0, 100) ? 1 : 2;
}

// Handles one visited instance. Skipped instances simply return, and an error or interruption is
// passed on by setting the walk's action to stop, which the entry function reads afterwards.
void LX_Wavefront_Database_Callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                                    LdMatrix* matrix, LdMatrix*) {
  Comm_Type* instance = instance_stack[depth];
  if (instance->state == -1) return;
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  const std::int16_t flags = record->attributes ? record->attributes->flags : 0;
  if (flags & LX_ATTR_HIDDEN) return;
  // A hidden state passed down by the walk matters only to an instance whose flags say it inherits
  // it.
  if (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN)) return;
  Comm_Type* master = record->master;
  if (!master || !LX_Object_Of(master)->primitives) return;

  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);
  // The offsets outlive this call because OBJ indices run through the whole file: after a first
  // block of 8 vertices, the next block's first vertex is number 9.
  auto* offsets = reinterpret_cast<Wavefront_Index_Offsets*>(state->client_words[1]);
  // Counted before anything is written, so an instance that ends up with no mesh is still
  // included.
  if (stats) ++stats->objects;
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = static_cast<std::uint16_t>((wave_out.output_vertex_normals ? LX_COLLECT_NORMALS : 0) |
                                                 (wave_out.output_texture_coords ? LX_COLLECT_TEXTURES : 0));
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  vertex_options.triangulate_concave = wave_out.triangulate_concave_polygons;
  vertex_options.split_above_four = wave_out.triangulate_non_quads;
  vertex_options.coordinate_space = 1;

  // A local copy gives the collection a matrix to point at without touching the walk's own.
  LdMatrix world = *matrix;
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  bool handed = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    // A surface entry yields no polygons; it sets the current surface before the entries after it
    // are handled, so the list order matters.
    if (p->kind == LX_PRIM_SURFACE) {
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      matrix_mult_2(p->matrix, &world, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &world;
    }
    // The object's last primitive, a mesh, with nothing collected before
    // it: offered whole instead of polygon by polygon.
    if (!p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS && collection.polygons == 0) {
      // Written where it is instead of from a copy when it needs nothing
      // the copy would do to it but the move into world space.
      const int lent = lend_mesh(p, instance);
      if (lent == 1) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        state->action = LX_WALK_STOP;
        return;
      }
      if (lent == 2) {
        // Copied before the pointer is cleared, as the writer still needs the matrix.
        const LdMatrix moved = *collection.matrix;
        collection.matrix = nullptr;
        const auto* lent_mesh = static_cast<const LX_IndexedPolygons_Struct*>(p->data);
        const int result = LX_Wavefront_Write_Lent_Mesh(lent_mesh, moved, instance->name, offsets);
        if (result == 0 && stats) stats->polygons += lent_mesh->polygons;
        if (result != 0) state->action = LX_WALK_STOP;
        return;
      }
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, &mesh, &collection, &vertex_options, instance, 0, 1, 0, 0, 1,
                                         &handed_over) != 0) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        state->action = LX_WALK_STOP;
        return;
      }
      if (handed_over) {
        handed = true;
        break;
      }
    }
    // Also reached by a last mesh that was neither lent nor handed over.
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, instance, 0, 1, 0);
  }
  collection.matrix = nullptr;

  if (!handed) {
    const int converted = LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 0, 1);
    // Runs before the result is tested, so the collected data is released on failure as well.
    LX_CollectPolygonData_Cleanup();
    if (converted != 0) {
      state->action = LX_WALK_STOP;
      return;
    }
  }
  if (!mesh) return;
  // lend_mesh refuses the in-place route under this option, so the scene's own mesh is not the one
  // turned round.
  if (wave_out.reverse_poly_orientation) LX_FlipAllIPNormals(mesh);
  // Passed by address because welding may replace the mesh; the polygon count is therefore read
  // from it afterwards.
  const int result = LX_Wavefront_Write_Mesh_Data(&mesh, instance->name, offsets);
  if (result == 0 && stats && mesh) stats->polygons += mesh->polygons;
  if (result != 0) state->action = LX_WALK_STOP;
}

}  // namespace

// Returns 0 only when the walk, both files, the images and the publishing all succeed, otherwise
// 1.
int LX_Export_Wavefront_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  if (!stats) stats = &local;
  const char* filename = read_options(names, values);
  if (!filename || !*filename) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kEntryName, "", "no file name given");
    return 1;
  }
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;

  const std::string obj_path = filename;
  LX_Wavefront_Free_Bitmap_List();
  LX_Wavefront_Forget_Material_Names();
  // Must come before the materials are written, since texture names are worked out relative to the
  // paths set here.
  LX_Wavefront_Set_OBJ_Directory(obj_path);
  // The OBJ file, its MTL file and the images they name go in place
  // together, or none of them.
  LX_Output_Batch together;
  // Declared after the batch, so on any return it is destroyed before the batch is.
  Export_IO_File obj;
  if (!obj.Open(obj_path, kEntryName)) return 1;
  wave_obj = &obj;
  if (wave_out.output_comments) Export_IO_OutputFileHeader(obj, "#", "Wavefront OBJ", obj_path.c_str());

  // The MTL file is written first; an old one is kept as its backup when
  // the new one takes its place.
  bool failed = false;
  // Its name is made from the OBJ file's: another output of the run (an
  // OBJ file named like this one but for case) may hold it already.
  const std::string wanted_mtl = LX_Wavefront_MTL_Path(obj_path);
  std::string mtl_path = wanted_mtl;
  auto numbered = [&](unsigned n) { return LX_Numbered_Name(wanted_mtl, n); };
  if (wave_out.output_material_file && !LX_Claim_First_Free(LX_Claim_Owner_Of_Output(obj_path), numbered,
                                                            "material library", "LX_Wavefront_Write_Surfaces()",
                                                            &mtl_path))
    failed = true;
  // Lives until the function returns, so it is still there when the batch is published.
  std::optional<LX_Backup_When_Replaced> mtl_backup;
  if (wave_out.output_material_file && wave_out.backup_files) mtl_backup.emplace(mtl_path);
  Export_IO_File mtl;
  if (wave_out.output_material_file && !failed) {
    if (!mtl.Open(mtl_path, "LX_Wavefront_Write_Surfaces()"))
      failed = true;
    else
      failed = LX_Wavefront_Write_Materials(mtl, mtl_path, stats) != 0;
    // Only the file name goes into the OBJ file, as both files share a directory: "out/Ship.obj"
    // leads to "out/ship.mtl" and the line "mtllib ship.mtl".
    std::string base = mtl_path.substr(mtl_path.find_last_of("/\\") == std::string::npos
                                           ? 0
                                           : mtl_path.find_last_of("/\\") + 1);
    base.resize(base.size() - 4);  // ".mtl"
    obj.Put("mtllib ");
    obj.Put(base);
    obj.Put(".mtl\n");
  }

  bool stopped = false;
  if (!failed) {
    Wavefront_Index_Offsets offsets;
    walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
    walk->client_words[1] = reinterpret_cast<std::intptr_t>(&offsets);
    // Gives primitives that come before any surface entry a surface to use.
    curr_scene->curr_surface = LX_Default_Surface();
    num_tesselator_errors = 0;
    walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_Wavefront_Database_Callback);
    // Read before finish_walk_tree, which is given the walk pointer itself.
    stopped = walk->action == LX_WALK_STOP;
  }
  finish_walk_tree(&walk);
  wave_obj = nullptr;
  // An image that fails fails the export: the files, which name it, are
  // not put in place either.
  const bool images = failed || stopped || LX_Wavefront_Bitmap_Count() == 0 || LX_Wavefront_Convert_Bitmaps();
  // The list must last until the conversion above has gone through it.
  LX_Wavefront_Free_Bitmap_List();
  LX_Wavefront_Forget_Material_Names();

  const bool ok = !failed && !stopped && !obj.Failed() && !mtl.Failed();
  bool written = obj.Close(ok);
  // Close stands first in the expression so that the MTL file is closed even when the OBJ file
  // failed; it is then told not to keep its result.
  if (wave_out.output_material_file) written = mtl.Close(written) && written;
  if (written && images)
    written = together.Publish();
  else
    together.Drop();
  return ok && written && images ? 0 : 1;
}
