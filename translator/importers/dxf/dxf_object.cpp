// DXF object output: the filled polygon record becomes a named object with
// one surface or a surface per polygon, an instance under the import's
// root instance, and the toolkit's clean-up of its polygons (welding,
// orientation, smoothing, reversal). In the by-block mode the block keeps
// the object's and its first instance's names, and an instance of a
// top-level INSERT takes the INSERT's matrix.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/frontend/export_driver.h"
#include "translator/importers/dxf/dxf_scene.h"

namespace {

// The polygon record in IPI is used up by one call here: output_dxf_object trims it, hands it to
// the toolkit and frees it, and an empty record is freed too. Names and surfaces are settled
// first, from dxf_output and the two creation modes, because the define, link and attach calls
// address everything by name. Clean-up needs the finished object and its instance, and welding may
// remove both again. For that reason the polygon count, the block's first instance name and the
// INSERT's matrix are dealt with only after clean-up has kept the object.
std::string fix_first(std::string name) {
  if (!name.empty() && (static_cast<unsigned char>(name[0]) < 33 || static_cast<unsigned char>(name[0]) > 126))
    name[0] = '_';
  if (!name.empty() && name[0] == '*') name[0] = '_';
  return name;
}

// The result is only a stem: output_dxf_object repairs its first character and then has a unique
// name made from it, so objects may share a stem. entity_counter counts only in the by-entity
// mode, where 12 gives "entity 12".
std::string base_name(int colour_number, long long entity_counter) {
  switch (dxf_object_creation_mode) {
    case DXF_OBJECTS_BY_BLOCK:
      return dxf_output.base_name;
    case DXF_OBJECTS_BY_COLOR:
      return "color " + cmapGetAutoCADColorName(colour_number);
    case DXF_OBJECTS_BY_LAYER:
    case DXF_OBJECTS_BY_SPECIFIC_LAYER:
      return dxf_output.layer ? dxf_output.layer->name : std::string("layer");
    case DXF_OBJECTS_BY_ENTITY:
      return LX_Format("entity %lld", entity_counter);
    default:
      return "entities";
  }
}

// The one surface of the whole object, or null when its polygons differ.
const char* whole_object_surface(std::int64_t polygons) {
  if (dxf_surface_creation_mode == DXF_SURFACES_BY_DEFAULT) return "default";
  // Null asks the caller for a surface name per polygon, here even if all the names would turn out
  // equal.
  if (dxf_surface_creation_mode == DXF_SURFACES_BY_ENTITY) return nullptr;
  const char* one = nullptr;
  for (std::int64_t p = 0; p < polygons; ++p) {
    const char* s = dxf_output.polygon_surfaces[static_cast<std::size_t>(p)];
    // A polygon without a name does not make the object mixed: null, "red", "red" still gives
    // "red", which is then linked to the whole object.
    if (!s) continue;
    if (!one)
      one = s;
    else if (s != one && std::strcmp(s, one) != 0)
      return nullptr;
  }
  // No polygon had a name, so the object still gets a surface to link to.
  return one ? one : "default";
}

// A lookup that fails counts as "not there", so the removal code leaves such a name alone.
bool exists(LdToken kind, const std::string& name) {
  int found = 0;
  return Lx_Handle_Name_Exists(name.c_str(), &found, kind, Lt_CMDEND) == 0 && found;
}

}  // namespace

// The old matrix is reset first, so the result does not depend on what the instance held.
// dxf_output.block_toplevel_ctm must already belong to the INSERT being output.
void set_instance_matrix(const std::string& instance) {
  LdMatrix m;
  m4_to_Lumora(dxf_output.block_toplevel_ctm, &m);
  Lx_Instance(instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
  Lx_Instance(instance.c_str(), Lt_MATRIX, &m, Lt_CMDEND);
}

// Returns false only when welding emptied the object and the removal code ran. Every other way out
// returns true, also when a step stopped the rest early.
bool post_process_object(const std::string& object, const std::string& instance) {
  struct Step {
    std::int16_t enabled;
    const char* text;
    int progress;
  };
  // The row order is the order of work, and the branches below choose the toolkit call by row
  // number. A row that is moved or added needs its branch and the loop bound changed with it.
  // Welding stands first so that the later steps see the joined vertices.
  const Step steps[] = {
      {dxf_weld_vertices, "Welding vertices together (this operation might be slow).", 1},
      {dxf_unify_normals, "Unifying normals.", 2},
      {dxf_point_normals_inward, "Re-orientating normals inward.", 2},
      {dxf_point_normals_outward, "Re-orientating normals outward.", 2},
      {dxf_compute_normals, "Smoothing out the geometry.", 3},
      {dxf_reverse_faces, "Reversing normals.", 3},
  };
  const char* name = object.c_str();
  for (int i = 0; i < 6; ++i) {
    if (!steps[i].enabled) continue;
    Import_IO_Display_Info_Text(steps[i].text);
    int answer = 0;
    if (i == 0) {
      float threshold = dxf_weld_vertices_threshold;
      answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_COMBINE, Lt_VERTEX, &threshold, Lt_CMDEND);
    } else if (i == 1) {
      answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_UNIFYORIENTATION, Lt_CMDEND);
    } else if (i == 2) {
      answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_FLIPNORMALSINWARD, Lt_CMDEND);
    } else if (i == 3) {
      answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_FLIPNORMALSOUTWARD, Lt_CMDEND);
    } else if (i == 4) {
      // Smoothed normals nobody reads (an STL file is written next) are not made.
      float angle = dxf_smoothing_angle;
      // When smoothing is skipped, answer stays 0, which passes for success, and the progress
      // below is still reported.
      if (Export_Reads_Vertex_Normals())
        answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
    } else {
      answer = Lx_Manipulate_IndexedPolygons(name, 0, Lt_FLIPALLNORMALS, Lt_CMDEND);
    }
    // An answer of -1 ends the remaining steps without a message; the object stays as the earlier
    // steps left it.
    if (answer == -1) break;
    // Only welding gives -2 this meaning. From another step it falls through to the fatal report
    // below.
    if (answer == -2 && i == 0) {
      // Welding took every polygon: the object goes, and its instance.
      DXF_Report(LX_WARNING, LX_Format("Welding its vertices left object '%s' without polygons; it and its instance "
                                       "are left out.\n",
                                       name));
      // The instance refers to the object, so it is detached and removed before the object is.
      if (exists(Lt_INSTANCE, instance)) {
        Lx_Detach(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
        Lx_Remove(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
      }
      if (exists(Lt_OBJECT, object)) Lx_Remove(Lt_OBJECT, name, Lt_CMDEND);
      Import_IO_Display_Info_Text(dxf_output.progress_text.c_str());
      return false;
    }
    if (answer < 0) DXF_Report(LX_FATAL, LX_Format("Fatal error: Post-processing object '%s' failed.\n", name));
    // Progress is given in thirds: welding is 1 of 3, the orientation steps are 2, smoothing and
    // reversal are 3.
    DXF_Check_For_Abort(steps[i].progress, 3, -1, -1);
  }
  Import_IO_Display_Info_Text(dxf_output.progress_text.c_str());
  return true;
}

void output_dxf_object(int colour_number, const DXF_Record_Position& used, long long entity_counter) {
  if (used.polygon <= 0 || used.vertex <= 0 || used.index <= 0) {
    Import_IO_Free_Indexedpolygons();
    return;
  }
  // Slots the converters did not fill are dropped.
  IPI->num_polygons = static_cast<std::int32_t>(used.polygon);
  IPI->num_indices = static_cast<std::int32_t>(used.index);
  IPI->num_vertices = static_cast<std::int32_t>(used.vertex);

  const char* surface = whole_object_surface(used.polygon);
  const std::string base = fix_first(base_name(colour_number, entity_counter));
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str());
  // Null in the other modes, which switches off all the block bookkeeping below.
  DxfBlock* block = dxf_object_creation_mode == DXF_OBJECTS_BY_BLOCK ? dxf_output.block : nullptr;
  if (block) block->object_name = object;

  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);
  if (!surface) {
    IPI->surface_names = static_cast<char**>(Lx_Alloc_Memory(1, 1, used.polygon * static_cast<std::int64_t>(sizeof(char*))));
    if (!IPI->surface_names) Import_IO_Abort_Import("no memory for the surface list");
    for (std::int64_t p = 0; p < used.polygon; ++p)
      if (const char* s = dxf_output.polygon_surfaces[static_cast<std::size_t>(p)])
        Import_IO_Copy_String(&IPI->surface_names[p], s);
  }
  IPI->clockwise = dxf_reverse_faces ? Lt_ON : Lt_OFF;
  if (Lx_Object_Define(object.c_str(), Lt_CMDEND) != 0)
    DXF_Report(LX_FATAL, LX_Format("Fatal error: object '%s' could not be defined.\n", object.c_str()));
  // The record is not read again: the mesh may keep its points and indices.
  Import_IO_Offer_Arrays_To_Toolkit();
  // The answer is kept and reported later, so that the object definition is closed and the record
  // freed first.
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  if (refused) DXF_Report(LX_FATAL, LX_Format("Fatal error: the polygons of object '%s' were refused.\n", object.c_str()));
  // One link covers the whole object. With a surface per polygon the names went in with the record
  // and there is nothing to link.
  if (surface) Lx_Surfacelink(Lt_SURFACE, surface, Lt_OBJECT, object.c_str(), Lt_CMDEND);

  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, dxf_root_instance.c_str(), Lt_CMDEND);

  if (!post_process_object(object, instance)) {
    if (block) block->object_dropped = true;
    return;
  }
  // This is the count handed to the toolkit, not what is left after welding.
  DXF_Note_Output_Polygons(used.polygon);
  if (!block) return;
  // A block can yield several objects; the first kept instance gives the name and later ones do
  // not replace it.
  if (block->first_instance_name.empty()) block->first_instance_name = instance;
  if (dxf_output.pass == 2) set_instance_matrix(instance);
}
