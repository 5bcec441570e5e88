// The scene listing's text of a mesh primitive, and the Lumscript text of
// every object's meshes. The Lumscript text is written as the script
// grammar reads it back: values separated by commas (none before a closing
// parenthesis), texture coordinates as (u, v) pairs, a shared attribute as
// "sharedindices" with the shared kinds named in the header, and one
// statement per mesh.
#include <cstdint>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Names of slots 0..6 in the console listing and in Lumscript.
constexpr const char* kListedNames[LX_IP_SLOTS] = {"Vertices",   "Normals",    "Colors",   "Texture Coordinates",
                                                   "U tangents", "V tangents", "Opacities"};
// Indexed by slot number, so the order must follow the slots. The attribute blocks spell slot 2
// "colors" while the header's counts and shared kinds use "colours", so these tables can't be
// merged without changing the script text.
constexpr const char* kScriptNames[LX_IP_SLOTS] = {"vertices",  "normals",   "colors",   "textures",
                                                   "utangents", "vtangents", "opacities"};
// Kinds of the header's "sharedindices" list, slots 1..6.
constexpr const char* kSharedKinds[LX_IP_SLOTS] = {nullptr,     "normals",   "colours",  "textures",
                                                   "utangents", "vtangents", "opacities"};
constexpr const char* kCountNames[LX_IP_SLOTS] = {"numvertices",  "numnormals",   "numcolours",  "numtextures",
                                                  "numutangents", "numvtangents", "numopacities"};

// The vertices are what the other slots share with, so that slot is never reported as shared, even
// with its flag set. An empty slot isn't either. Header and blocks both ask here, so a kind named
// in the header has its block further down.
bool shared_slot(const LX_IndexedPolygons_Struct* m, int slot) {
  const LX_IP_Attribute* a = LX_IP_Slot_Of(m, slot);
  return slot != LX_IP_VERTICES && a->count > 0 && a->shared;
}

void list_attribute(const LX_IndexedPolygons_Struct* m, int slot) {
  const LX_IP_Attribute* a = LX_IP_Slot_Of(m, slot);
  if (a->count <= 0) return;
  more_printf("\n\t\t\t%s:\n", kListedNames[slot]);
  for (std::int32_t i = 0; i < a->count; ++i)
    more_printf("\t\t\t\t%.3f %.3f %.3f\n", a->values[i].x, a->values[i].y, a->values[i].z);
  more_printf("\n\t\t\t%s indice list:\n", kListedNames[slot]);
  // A shared slot is left before a->indices is read, because its corners go by the vertex indices.
  if (shared_slot(m, slot)) {
    more_printf("\t\t\t\t%s indices shared with vertex indices\n", kListedNames[slot]);
    return;
  }
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  // The polygons' indices lie end to end with no table of starts, so e moves on by each polygon's
  // corner count. With counts 3, 4 and 3 the polygons start at entries 0, 3 and 7; a missed
  // advance would shift every later polygon.
  const std::int32_t* e = a->indices;
  for (std::int32_t p = 0; p < m->polygons; ++p) {
    const std::int32_t n = m->vertices_per_polygon[p];
    if (slot == LX_IP_VERTICES) more_printf("\t\t\t\t(%ld)  ", static_cast<long>(n));
    else more_printf("\t\t\t\t");
    for (std::int32_t k = 0; k < n; ++k) more_printf("%ld ", static_cast<long>(e[k]));
    // The surface list may be missing as a whole, or hold null for single polygons; either way no
    // surface is printed.
    const Surface_Type* s = m->surfaces ? m->surfaces[p] : nullptr;
    if (slot == LX_IP_VERTICES && s)
      more_printf(", \"%s\"", s == marker ? "(surface inherited from parent)" : s->name);
    more_printf("\n");
    e += n;
  }
}

// The mesh is read without a null test, so the caller must pass only primitives that hold mesh
// data.
void write_mesh_text(FILE* out, const LX_Prim_Node* prim) {
  const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(prim->data);
  REMOTE_FPRINTF(out, "indexedpolygons (\n\tnumpolygons = %ld,\n\tnumindices = %ld,\n", static_cast<long>(m->polygons),
                 static_cast<long>(m->indices));
  // Counts go out for empty slots too; only the attribute blocks further down leave those slots
  // out.
  for (int s = 0; s < LX_IP_SLOTS; ++s)
    REMOTE_FPRINTF(out, "\t%s = %ld,\n", kCountNames[s], static_cast<long>(LX_IP_Slot_Of(m, s)->count));
  bool any_shared = false;
  for (int s = LX_IP_NORMALS; s < LX_IP_SLOTS; ++s) any_shared = any_shared || shared_slot(m, s);
  if (any_shared) {
    REMOTE_FPRINTF(out, "\tsharedindices (");
    // With normals and textures shared this gives "sharedindices ( normals, textures ),": the
    // first kind gets a blank before it, the later ones a comma.
    const char* separator = " ";
    for (int s = LX_IP_NORMALS; s < LX_IP_SLOTS; ++s) {
      if (!shared_slot(m, s)) continue;
      REMOTE_FPRINTF(out, "%s%s", separator, kSharedKinds[s]);
      separator = ", ";
    }
    REMOTE_FPRINTF(out, " ),\n");
  }
  // The box is optional. Its two corners are elements 0 to 2 and 4 to 6, so element 3 is stepped
  // over.
  if (const float* b = prim->bbox)
    REMOTE_FPRINTF(out, "\tboundingbox = ((%g, %g, %g), (%g, %g, %g)),\n", b[0], b[1], b[2], b[4], b[5], b[6]);
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  // Each block writes the comma that ends the block before it, since empty slots are skipped and a
  // block can't tell whether another follows. The first needs none: the header lines end in commas
  // of their own.
  bool first_attribute = true;
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(m, s);
    if (a->count <= 0) continue;
    REMOTE_FPRINTF(out, "%s\t%s = (\n", first_attribute ? "" : ",\n", kScriptNames[s]);
    first_attribute = false;
    for (std::int32_t i = 0; i < a->count; ++i) {
      const LdVector& v = a->values[i];
      const char* end = i + 1 < a->count ? ",\n" : "\n";
      if (s == LX_IP_TEXTURES) REMOTE_FPRINTF(out, "\t(%g, %g)%s", v.x, v.y, end);
      else REMOTE_FPRINTF(out, "\t(%g, %g, %g)%s", v.x, v.y, v.z, end);
    }
    // The line is left open here, as after an index list, for the next block's comma or the
    // statement's end.
    if (shared_slot(m, s)) {
      REMOTE_FPRINTF(out, "\t), sharedindices");
      continue;
    }
    REMOTE_FPRINTF(out, "\t), indices = (\n");
    const std::int32_t* e = a->indices;
    for (std::int32_t p = 0; p < m->polygons; ++p) {
      const std::int32_t n = m->vertices_per_polygon[p];
      // Only the vertex list gives the corner count and the surface, so a triangle there reads 3,
      // ( 1,2,3, surface = "oak") and in the normals just ( 1,2,3).
      if (s == LX_IP_VERTICES) REMOTE_FPRINTF(out, "\t%ld, ( ", static_cast<long>(n));
      else REMOTE_FPRINTF(out, "\t( ");
      for (std::int32_t k = 0; k < n; ++k) REMOTE_FPRINTF(out, k ? ",%ld" : "%ld", static_cast<long>(e[k]));
      const Surface_Type* surface = m->surfaces ? m->surfaces[p] : nullptr;
      if (s == LX_IP_VERTICES && surface)
        REMOTE_FPRINTF(out, ", surface = \"%s\"", surface == marker ? LX_INHERITED_SURFACE_MARKER : surface->name);
      REMOTE_FPRINTF(out, p + 1 < m->polygons ? "),\n" : ")\n");
      e += n;
    }
    REMOTE_FPRINTF(out, "\t)");
  }
  REMOTE_FPRINTF(out, "\n\t);\n");
}

}  // namespace

void list_indexedpolygons(LX_Prim_Node* prim) {
  const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(prim->data);
  more_printf("\t\tIndexedPolygons:\n");
  print_bb_info(prim->bbox);
  // The box belongs to the primitive and is printed even without a mesh; everything after this
  // reads the mesh.
  if (!m) return;
  more_printf("\n\t\t\tNumber of polygons = %ld\n", static_cast<long>(m->polygons));
  more_printf("\t\t\tNumber of indices per group = %ld\n", static_cast<long>(m->indices));
  const char* counts[LX_IP_SLOTS] = {"vertices",   "normals",    "colours",          "texture coordinates",
                                     "U tangents", "V tangents", "opacity values"};
  for (int s = 0; s < LX_IP_SLOTS; ++s)
    more_printf("\t\t\tNumber of %s = %ld\n", counts[s], static_cast<long>(LX_IP_Slot_Of(m, s)->count));
  for (int s = 0; s < LX_IP_SLOTS; ++s) list_attribute(m, s);
  more_printf("\n");
}

void list_indexedpolygons_to_file(const char* file_name) {
  // Tested before the file is opened, so a scene without objects doesn't touch the named file.
  if (!curr_scene->objects.head) {
    more_printf("No objects are currently defined\n");
    return;
  }
  FILE* out = stdout;
  if (file_name) {
    out = REMOTE_FOPEN(file_name, "w");
    if (!out) {
      more_printf("Error opening file '%s'\n", file_name);
      return;
    }
  }
  for (Comm_Type* object = curr_scene->objects.head; object; object = object->next) {
    // The object's opening line waits for its first mesh, and the closing brace depends on the
    // same flag, so an object without meshes writes nothing.
    bool any = false;
    for (const LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next) {
      if (p->kind != LX_PRIM_INDEXEDPOLYGONS || !p->data) continue;
      if (!any) REMOTE_FPRINTF(out, "define object \"%s\" {\n", object->name);
      any = true;
      write_mesh_text(out, p);
    }
    if (any) REMOTE_FPRINTF(out, "}\n\n");
  }
  // Only a file opened here is closed; without a name the text went to stdout, which must stay
  // open and is just flushed.
  if (file_name) REMOTE_FCLOSE(out);
  else REMOTE_FFLUSH(out);
}
