// The body of a VRML file: the shared Material definitions of VRML 1.0
// files, and one block per instance (or per surface of an instance) with
// its vertices, normals, texture coordinates and faces, in VRML 1.0 or
// VRML 2.0 form.
#include <algorithm>
#include <cstring>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/vrml/vrml_export.h"
#include "translator/frontend/export_io.h"

namespace {

// These strings go to Lx_Report_Error as the name of the reporting routine, so they should change
// together with the functions they stand for.
constexpr char kVRMLSurfacesName[] = "LX_VRML_Write_Surfaces()";
constexpr char kVRMLV1Name[] = "LX_VRML_V1_Write_Mesh_Data()";
constexpr char kVRMLV2Name[] = "LX_VRML_V2_Write_Mesh_Data()";

// Polls on item 0 and then once per `every` items; the && keeps the check from running in between.
// With every = 250, polygons 0, 250, 500 and so on poll. The count serves only as the total handed
// to the progress check.
bool vrml_interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

LdColor rgb(const LX_RGBA& c) { return {c.r, c.g, c.b}; }

// Covers both a null surface and a surface without a name, so the writers below can pass on
// whatever they hold for a polygon and still get a printable name.
const char* surface_name_of(const Surface_Type* s) { return s && s->name ? s->name : "default"; }

// Scales the stored exponent to the 0..1 range VRML expects, capping at 128: 64 gives 0.5, while
// 128 and 200 both give 1.
void put_shininess(Export_IO_File& out, const char* indent, std::int16_t shininess) {
  out.Put(indent);
  if (shininess == 0) {
    out.Put("shininess 0\n");
    return;
  }
  out.Put("shininess ");
  out.Put_G(std::min<int>(shininess, 128) / 128.0);
  out.Newline();
}

// Vectors (vertices or normals) one a line; 1 on a user interrupt.
int put_vectors(Export_IO_File& out, const char* prefix, const LX_IP_Attribute& a) {
  for (std::int32_t i = 0; i < a.count; ++i) {
    if (vrml_interrupted(i, a.count, 1000)) return 1;
    Export_IO_Output_ASCII_Vector(out, prefix, a.values[i], 0);
    // Commas separate the entries, so the last one gets a bare line end and the caller can put the
    // closing bracket straight after it.
    out.Put(i + 1 < a.count ? ",\n" : "\n");
  }
  return 0;
}

// Writes two numbers per point, x and y; the third component of the stored vector is dropped
// because VRML texture coordinates are two-dimensional. Returns 1 on a user interrupt, like
// put_vectors.
int put_texture_points(Export_IO_File& out, const char* prefix, const LX_IP_Attribute& a) {
  for (std::int32_t i = 0; i < a.count; ++i) {
    if (vrml_interrupted(i, a.count, 1000)) return 1;
    out.Put(prefix);
    out.Put(' ');
    out.Put_G(a.values[i].x);
    out.Put(' ');
    out.Put_G(a.values[i].y);
    out.Put(i + 1 < a.count ? ",\n" : "\n");
  }
  return 0;
}

// One polygon's indices (stored index - 1, at least 0 when clamped) and
// its line end; advances the corner position.
void put_polygon_indices(Export_IO_File& out, const char* indent, const std::int32_t* indices, std::int64_t& at,
                         std::int16_t corners, bool clamp, bool last) {
  out.Put(indent);
  for (std::int16_t k = 0; k < corners; ++k, ++at) {
    const std::int32_t v = indices[at];
    // A hole marker takes up a corner position but prints nothing. The loop header still advances
    // `at` past it, which keeps the following polygons in step with vertices_per_polygon.
    if (v == LX_IP_HOLE) continue;
    // VRML counts from 0 and reads -1 as the end of a face. Stored corners 5, 7, 9 come out as "4,
    // 6, 8, -1". Clamping makes a stored 0 print as 0, since a -1 in its place would cut the face
    // short and shift the list against coordIndex.
    out.Put_Int(clamp ? std::max(v - 1, 0) : v - 1);
    out.Put(", ");
  }
  out.Put(last ? "-1\n" : "-1,\n");
}

// The index list of polygons [first, end) from corner `at` on, with its
// closing line; the corners written, or -1 on a user interrupt.
std::int64_t lx_vrml_write_index_list(std::int64_t at, const std::int32_t* indices, const LX_IndexedPolygons_Struct* mesh,
                                      std::int16_t version, std::int32_t first, std::int32_t end) {
  Export_IO_File& out = *vrml_out;
  const char* indent = version == 10 ? "\t\t" : "\t\t\t\t\t";
  // Kept so that the return value can be the number of corners passed, holes included. An empty
  // range returns 0, which is why callers test for a negative result and not for zero.
  const std::int64_t start = at;
  for (std::int32_t p = first; p < end; ++p) {
    if (vrml_interrupted(p, mesh->polygons, 250)) return -1;
    // The comma is dropped after the last polygon of the whole mesh, not of the range, so a range
    // that stops earlier ends in "-1,". Attribute indices are clamped here, while the coordinate
    // lists are written by the callers without clamping.
    put_polygon_indices(out, indent, indices, at, mesh->vertices_per_polygon[p], true, p + 1 == mesh->polygons);
  }
  out.Put(version == 10 ? "\t\t]\t\n" : "\t\t\t\t]\n");
  return at - start;
}

// Counts stored corners, hole markers included, because the result is used as an offset into the
// index arrays and those hold the markers too.
std::int64_t corners_of(const LX_IndexedPolygons_Struct* mesh, std::int32_t first, std::int32_t end) {
  std::int64_t n = 0;
  for (std::int32_t p = first; p < end; ++p) n += mesh->vertices_per_polygon[p];
  return n;
}

// Takes the first light named "defaultambient" that has a light record; a node with that name but
// no record is passed over. White is the neutral result: the caller multiplies by it, so surface
// colours stay as they are.
LdColor default_ambient_light_colour() {
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next)
    if (node->name && std::strcmp(node->name, "defaultambient") == 0) {
      const LX_Light_Struct* l = LX_Light_Of(node);
      if (l) return rgb(l->colour);
    }
  return {1, 1, 1};
}

// The normal and texture index lists of polygons [first, end), each
// continuing its array at corner `at`; 1 on a user interrupt.
int put_v1_attribute_lists(const LX_IndexedPolygons_Struct* mesh, bool textured, std::int64_t at, std::int32_t first,
                           std::int32_t end) {
  Export_IO_File& out = *vrml_out;
  // Both lists start from the same `at`, which is passed by value, because normal and texture
  // indices run parallel to the coordinate indices corner by corner.
  if (mesh->normals.count > 0) {
    out.Put("\t\tnormalIndex [\n");
    if (lx_vrml_write_index_list(at, LX_IP_Effective_Indices(mesh, LX_IP_NORMALS), mesh, 10, first, end) < 0)
      return 1;
  }
  if (textured) {
    out.Put("\t\ttextureCoordIndex [\n");
    if (lx_vrml_write_index_list(at, LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES), mesh, 10, first, end) < 0)
      return 1;
  }
  return 0;
}

// Selects a material and opens a face set, leaving its coordIndex list open for the caller to fill
// and close. In VRML 1.0 a material applies to the shapes that follow it, so the USE has to come
// before the IndexedFaceSet.
void put_use_face_set(Export_IO_File& out, const Surface_Type* surface) {
  out.Put("\tUSE ");
  lx_vrml_write_use_name(surface_name_of(surface), LX_VRML_Name_Kind::Surface);
  out.Put("\n\tIndexedFaceSet {\n\t\tcoordIndex [\n");
}

}  // namespace

// Writes the materials that VRML 1.0 meshes refer to by USE. It has to run before the meshes,
// since lx_vrml_write_def_name records here the names that put_use_face_set later looks up.
// Returns 1 on a user interrupt or a failed write, otherwise 0.
int LX_VRML_Write_Surfaces(Export_Stats* stats, std::int16_t) {
  Export_IO_File& out = *vrml_out;
  int count = 0;
  // A first pass to get the total for the progress check; it includes the surfaces that the main
  // loop skips, as `index` does.
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) ++count;
  const LdColor ambient_light = default_ambient_light_colour();
  int index = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next, ++index) {
    if (LX_Check_For_User_Interrupt_With_Stats(index, count)) return 1;
    const char* name = s->name ? s->name : "";
    if (std::strncmp(name, "LUMORA___", 9) == 0) continue;
    // Unused surfaces are left out, except "default": polygons without a surface refer to it by
    // name, and it is also the fallback for a USE whose surface has no definition.
    if (s->user_count == 0 && std::strcmp(name, "default") != 0) continue;
    if (stats) ++stats->surfaces;
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_SURFEXP", kVRMLSurfacesName, name, "VRML", name);
    out.Put("DEF ");
    lx_vrml_write_def_name(name, LX_VRML_Name_Kind::Surface);
    out.Put(" Material {\n");
    Export_IO_Output_ASCII_Color(out, "\tdiffuseColor", rgb(s->colour), s->diffuse, 1);
    const LdColor base = rgb((s->flags & LX_SURF_AMBIENT_COLOUR) ? s->ambient_colour : s->colour);
    // VRML 1.0 takes an ambient colour per material, so the scene's ambient light is folded in
    // channel by channel: light (0.5, 0.5, 0.5) on base (0.8, 0, 0) gives (0.4, 0, 0). The
    // surface's ambient coefficient is passed separately.
    const LdColor ambient{ambient_light.r * base.r, ambient_light.g * base.g, ambient_light.b * base.b};
    Export_IO_Output_ASCII_Color(out, "\tambientColor", ambient, s->ambient, 1);
    Export_IO_Output_ASCII_Color(out, "\tspecularColor",
                                 rgb((s->flags & LX_SURF_SPECULAR_COLOUR) ? s->specular_colour : s->colour),
                                 s->specular, 1);
    put_shininess(out, "\t", s->shininess);
    out.Put("\ttransparency ");
    out.Put_G(1.0 - s->face_opacity);
    out.Put("\n\temissiveColor 0 0 0\n}\n");
  }
  return out.Failed() ? 1 : 0;
}

// Writes one Separator holding shared coordinates, normals and texture points, followed by one or
// more face sets. With `surface` given, the whole mesh uses it; when it is null, a new face set
// starts wherever the polygon surface changes. `context_word` carries a pointer and must not be
// null. Returns 1 on an interrupt, leaving the block unclosed, or on a failed write.
std::int16_t LX_VRML_V1_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, std::intptr_t, std::intptr_t context_word,
                                        Surface_Type* surface) {
  Export_IO_File& out = *vrml_out;
  const auto& context = *reinterpret_cast<const LX_VRML_Context*>(context_word);
  out.Put("DEF ");
  lx_vrml_write_def_name(vrml_instance_name, LX_VRML_Name_Kind::Instance);
  out.Put(" Separator {\n");
  // The layer comes from the `surface` argument alone, so a mesh that is split by its polygon
  // surfaces is written without texture.
  const LdSurfTxtr* layer = context.has_texture && surface ? LX_VRML_Usable_Layer(surface) : nullptr;
  const bool textured = layer && mesh->textures.count > 0;
  LX_IP_Settled_Surfaces settled(mesh);
  const Surface_Type* current = surface;
  // Starting from polygon 0's surface keeps the loop below from opening a second face set at once.
  // A null result is written as "default".
  if (!current) current = mesh->surfaces && mesh->polygons > 0 ? settled.At(0) : nullptr;

  // Written once per Separator: in VRML 1.0 the current coordinates and normals stay in force for
  // the face sets that follow, so each of them can index the same arrays.
  out.Put("\tCoordinate3 {\n\t\tpoint [    # ");
  out.Put_Int(mesh->vertices.count);
  out.Put(" vertices\n");
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kVRMLV1Name, vrml_instance_name, mesh->vertices.count);
  if (put_vectors(out, "\t\t\t", mesh->vertices)) return 1;
  out.Put("\t\t]\n\t}\n");
  if (mesh->normals.count > 0) {
    out.Put("\tNormal {\n\t\tvector [      # ");
    out.Put_Int(mesh->normals.count);
    out.Put(" normals\n");
    if (put_vectors(out, "\t\t\t", mesh->normals)) return 1;
    out.Put("\t\t]\n\t}\n\tNormalBinding { value PER_VERTEX_INDEXED }\n");
  }
  if (textured) {
    LX_VRML_Write_Texture_Node(context, layer);
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRTXTR", kVRMLV1Name, vrml_instance_name, mesh->textures.count);
    out.Put("\tTextureCoordinate2 {\n\t\tpoint [      # ");
    out.Put_Int(mesh->textures.count);
    out.Put(" texture coords\n");
    if (put_texture_points(out, "\t\t\t", mesh->textures)) return 1;
    out.Put("\t\t]\n\t}\n");
  }

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kVRMLV1Name, vrml_instance_name, mesh->polygons);
  out.Put("\t# ");
  out.Put_Int(mesh->polygons);
  out.Put(" polygons\n");
  put_use_face_set(out, current);
  std::int64_t at = 0;          // corner of the coordinate indices
  std::int64_t covered_at = 0;  // first corner of the polygons not yet in the attribute lists
  std::int32_t covered = 0;     // first polygon not yet in the attribute lists
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (vrml_interrupted(p, mesh->polygons, 250)) return 1;
    const Surface_Type* s = mesh->surfaces ? settled.At(p) : nullptr;
    // Surfaces are compared by pointer with the previous polygon's. Five triangles with surfaces A
    // A B B A give three face sets, since a surface that returns gets a new one.
    if (!surface && mesh->surfaces && s != current) {
      current = s;
      out.Put("\t\t]\n");
      // The open face set needs its attribute lists before it closes, and they cover just the
      // polygons written since the last split. In the A A B B A case, the split at p = 2 writes
      // polygons 0 and 1 from corner 0, and the split at p = 4 writes 2 and 3 from corner 6.
      if (put_v1_attribute_lists(mesh, textured, covered_at, covered, p)) return 1;
      // Must come before `covered` moves, as it counts the corners from the old value up to p.
      covered_at += corners_of(mesh, covered, p);
      covered = p;
      out.Put("\t}\n");
      put_use_face_set(out, current);
    }
    put_polygon_indices(out, "\t\t", mesh->vertices.indices, at, mesh->vertices_per_polygon[p], false,
                        p + 1 == mesh->polygons);
  }
  out.Put("\t\t]\n");
  // Writes the lists for the last face set, or for the whole mesh if no split took place.
  if (put_v1_attribute_lists(mesh, textured, covered_at, covered, mesh->polygons)) return 1;
  out.Put("\t}\n}\n");
  return out.Failed() ? 1 : 0;
}

// Writes one self-contained Shape: the material is spelled out in place, so nothing depends on
// earlier DEF names. One Shape has one appearance, so the whole mesh gets a single surface.
// `stats_word` may be 0, whereas `context_word` must point to a context.
std::int16_t LX_VRML_V2_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, std::intptr_t stats_word,
                                        std::intptr_t context_word, Surface_Type* surface) {
  Export_IO_File& out = *vrml_out;
  const auto& context = *reinterpret_cast<const LX_VRML_Context*>(context_word);
  auto* stats = reinterpret_cast<Export_Stats*>(stats_word);
  // Without a given surface, the first polygon's settled surface stands for the mesh, or the
  // default surface if there are no polygon surfaces or no polygons.
  if (!surface) surface = mesh->surfaces && mesh->polygons > 0 ? LX_IP_Settled_Surfaces(mesh).At(0) : LX_Default_Surface();
  out.Put("\t\tShape {\n");
  const LdSurfTxtr* layer = context.has_texture && surface ? LX_VRML_Usable_Layer(surface) : nullptr;
  const bool textured = layer && mesh->textures.count > 0;
  out.Put("\t\t\tappearance Appearance {\n\t\t\t\t# Surface definition: ");
  Export_IO_Output_ASCII_String(out, surface_name_of(surface), 1, 1);
  out.Put("\t\t\t\tmaterial Material {\n");
  if (stats) ++stats->surfaces;
  const Surface_Type& s = *surface;
  Export_IO_Output_ASCII_Color(out, "\t\t\t\t\tdiffuseColor", rgb(s.colour), s.diffuse, 1);
  // VRML 2.0 has a scalar ambient intensity in place of the 1.0 ambient colour, so the coefficient
  // goes out alone and the scene's ambient light is not multiplied in.
  out.Put("\t\t\t\t\tambientIntensity ");
  out.Put_G(s.ambient);
  out.Newline();
  Export_IO_Output_ASCII_Color(out, "\t\t\t\t\tspecularColor",
                               rgb((s.flags & LX_SURF_SPECULAR_COLOUR) ? s.specular_colour : s.colour), s.specular, 1);
  Export_IO_Output_ASCII_Color(out, "\t\t\t\t\temissiveColor",
                               rgb((s.flags & LX_SURF_LUMINOUS_COLOUR) ? s.luminous_colour : s.colour), s.luminous, 1);
  put_shininess(out, "\t\t\t\t\t", s.shininess);
  out.Put("\t\t\t\t\ttransparency ");
  out.Put_G(1.0 - s.face_opacity);
  out.Put("\n\t\t\t\t}\n");
  // The texture belongs to the Appearance node, so it has to be written before the brace that
  // closes it; its coordinates follow later, inside the geometry.
  if (textured) LX_VRML_Write_Texture_Node(context, layer);
  out.Put("\t\t\t}\n\t\t\tgeometry IndexedFaceSet {\n");
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kVRMLV2Name, vrml_instance_name, mesh->vertices.count);
  out.Put("\t\t\t\tcoord Coordinate {\n\t\t\t\t\tpoint [    # ");
  out.Put_Int(mesh->vertices.count);
  out.Put(" vertices\n");
  if (put_vectors(out, "\t\t\t\t\t\t", mesh->vertices)) return 1;
  out.Put("\t\t\t\t\t]\n\t\t\t\t}\n");

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kVRMLV2Name, vrml_instance_name, mesh->polygons);
  out.Put("\t\t\t\t# ");
  out.Put_Int(mesh->polygons);
  out.Put(" polygons\n\t\t\t\tcoordIndex [\n");
  std::int64_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (vrml_interrupted(p, mesh->polygons, 250)) return 1;
    put_polygon_indices(out, "\t\t\t\t\t", mesh->vertices.indices, at, mesh->vertices_per_polygon[p], false,
                        p + 1 == mesh->polygons);
  }
  out.Put("\t\t\t\t]\n");
  if (mesh->normals.count > 0) {
    out.Put("\t\t\t\tnormal Normal {\n\t\t\t\t\tvector [      # ");
    out.Put_Int(mesh->normals.count);
    out.Put(" normals\n");
    if (put_vectors(out, "\t\t\t\t\t\t", mesh->normals)) return 1;
    out.Put("\t\t\t\t\t]\n\t\t\t\t}\n\t\t\t\tnormalIndex [\n");
    // There is no splitting in this form, so the lists run over all polygons from corner 0;
    // version 20 selects the deeper indent and matching bracket.
    if (lx_vrml_write_index_list(0, LX_IP_Effective_Indices(mesh, LX_IP_NORMALS), mesh, 20, 0, mesh->polygons) < 0)
      return 1;
    out.Put("\t\t\t\tnormalPerVertex TRUE\n\t\t\t\tsolid           FALSE\n\t\t\t\t# creaseAngle     0.5\n");
  }
  if (textured) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRTXTR", kVRMLV2Name, vrml_instance_name, mesh->textures.count);
    out.Put("\t\t\t\ttexCoord TextureCoordinate {\n\t\t\t\t\tpoint [      # ");
    out.Put_Int(mesh->textures.count);
    out.Put(" texture coords\n");
    if (put_texture_points(out, "\t\t\t\t\t\t", mesh->textures)) return 1;
    out.Put("\t\t\t\t\t]\n\t\t\t\t}\n\t\t\t\ttexCoordIndex [\n");
    if (lx_vrml_write_index_list(0, LX_IP_Effective_Indices(mesh, LX_IP_TEXTURES), mesh, 20, 0, mesh->polygons) < 0)
      return 1;
  }
  out.Put("\t\t\t}  # End of IndexedFaceSet\n\t\t}  # End of Shape node\n");
  return out.Failed() ? 1 : 0;
}
