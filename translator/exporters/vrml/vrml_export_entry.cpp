// The VRML exporter's entry: its options, the output file, the version
// line, preamble and trailer, the active camera and the lights, and the
// walk of the instance tree that writes every visible instance's polygons
// in world coordinates as one mesh block.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/vrml/vrml_export.h"
#include "translator/frontend/export_io.h"

// Writes the file from top to bottom in one pass: version line, preamble, surfaces (VRML 1.0),
// camera, lights, one mesh block per instance from the walk callback, and the brackets that close
// the preamble. The version splits nearly every step, with 10 giving VRML 1.0 syntax and tabs. The
// callback receives the stats, the texture switch and the context through three words of the walk,
// while the file, version and instance name are shared globals. A stop is recorded as the walk's
// action plus a failure flag, and from these the entry decides how the unfinished file is given
// up.
Export_IO_File* vrml_out = nullptr;
std::int16_t vrml_version = 10;
// Points at the scene's own text, not at a copy. It is an empty string for an unnamed instance and
// between exports, so its readers need no null test.
const char* vrml_instance_name = "";

namespace {

constexpr char kVRMLEntryName[] = "LX_Export_VRML_File()";
constexpr char kVRMLCallbackName[] = "LX_VRML_Database_Callback()";
// Turns the lights' degrees into the radians VRML expects: 30 becomes about 0.5236.
constexpr double kVRMLRadians = 3.141592653589793 / 180.0;

// The two strings remain the caller's and are not copied here, so they must outlive the export.
struct VRML_Options {
  const char* filename = nullptr;
  std::int16_t output_texture_data = 0;
  std::int16_t embed_texture_images = 0;
  std::int16_t file_version = 10;
  std::int16_t add_url_prefix = 0;
  const char* url_string = nullptr;
};

LX_CollectPolygonData_Struct vrml_collection;
LX_CollectPolygonData_VertexOptions vrml_vertex_options;
LdMatrix vrml_primitive_matrix;
// The walk stopped on a failure rather than a user interrupt.
bool vrml_walk_failed = false;

// The number travels in the pointer-sized word itself. The low 16 bits are kept: 20 stays 20, and
// 65536 reads as 0.
std::int16_t low_word(const void* value) {
  return static_cast<std::int16_t>(reinterpret_cast<std::intptr_t>(value) & 0xFFFF);
}

VRML_Options read_vrml_options(const char** names, void** values) {
  VRML_Options o;
  if (!names || !values) return o;
  // A null name ends the list; the values are read by the same index and must reach as far.
  for (int i = 0; names[i]; ++i) {
    const char* name = names[i];
    void* value = values[i];
    if (std::strcmp(name, "filename") == 0)
      o.filename = static_cast<const char*>(value);
    else if (std::strcmp(name, "output_texture_data") == 0)
      o.output_texture_data = low_word(value);
    else if (std::strcmp(name, "embed_texture_images") == 0)
      o.embed_texture_images = low_word(value);
    else if (std::strcmp(name, "file_version") == 0)
      o.file_version = low_word(value);
    else if (std::strcmp(name, "add_url_prefix") == 0)
      o.add_url_prefix = low_word(value);
    else if (std::strcmp(name, "url_string") == 0)
      o.url_string = static_cast<const char*>(value);
    else if (std::strcmp(name, "line_ending_type") == 0) {
      const std::int16_t code = Export_IO_Line_Ending_Code(value ? static_cast<const char*>(value) : "");
      if (code >= 0) Export_IO_SetupLineEndingType(code);
    } else {
      // An unknown option is reported and skipped, and the ones after it still take effect.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_GEOM_EXPORT_BAD_TOKEN", kVRMLEntryName, name);
    }
  }
  return o;
}

// The prefix must bring its own trailing blank, unlike the one of put_vrml_triple.
void put_vrml_number_line(Export_IO_File& out, const char* prefix, double value) {
  out.Put(prefix);
  out.Put_G(value);
  out.Newline();
}

// A blank goes before each number, so the prefix ends without one: "\tposition" and (1, 2, 3) give
// "\tposition 1 2 3".
void put_vrml_triple(Export_IO_File& out, const char* prefix, const double v[3]) {
  out.Put(prefix);
  for (int i = 0; i < 3; ++i) {
    out.Put(' ');
    out.Put_G(v[i]);
  }
  out.Newline();
}

// The active camera, when it is a perspective one; 1 when written.
int write_vrml_camera(Export_IO_File& out, std::int16_t version) {
  const Camera_Type* c = curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
  if (!c || c->projection != 304) return 0;
  // Both scales stay 1 unless the camera has one of the two fit types tested below.
  float sx = 1.0f, sy = 1.0f;
  if (c->fit_type == 611 || c->fit_type == 778) {
    // The fallbacks to 1 keep the ratio finite and positive. A 1920 by 1080 picture with pixel
    // aspect 1 passes about 1.778.
    const float pixel = c->pixel_aspect <= 0.0f ? 1.0f : c->pixel_aspect;
    const float rx = curr_scene->resolution_x > 0 ? curr_scene->resolution_x : 1.0f;
    const float ry = curr_scene->resolution_y > 0 ? curr_scene->resolution_y : 1.0f;
    // The toolkit's pair is (horizontal, vertical) of the window; the
    // field of view here scales the other way round.
    LX_Compute_Window_Scale_Values(c, rx / ry * pixel, &sy, &sx);
  }
  // Where the scene places it: through the instance it is attached to.
  LdHVector f, a, u;
  LX_Camera_World_Vectors(c, LX_PLACE_HIERARCHY, &f, &a, &u);
  const double from[3] = {f.x, f.y, f.z};
  const double at[3] = {a.x, a.y, a.z};
  const double up[3] = {u.x, u.y, u.z};
  double axis[3], angle = 0;
  // When the camera already has the default view, no orientation line is written and the reader's
  // default applies.
  const bool turned = lx_vrml_camera_orientation(from, at, up, axis, &angle) != 0;
  const bool v1 = version == 10;
  if (v1) {
    out.Put("PerspectiveCamera {\n");
    // The full opening angle is twice the arc tangent of half the window over its distance. A
    // height of 2 at distance 1 with scale 1 gives 2 * atan(1), about 1.5708.
    put_vrml_number_line(out, "\theightAngle ",
                         2.0 * std::atan2(0.5 * c->window_height * sx, static_cast<double>(c->window_distance)));
    put_vrml_triple(out, "\tposition", from);
  } else {
    out.Put("\t\tViewpoint {\n");
    // VRML 2.0 gets the angle from the window's width and the other scale. A width of 2 at
    // distance 2 with scale 1 gives 2 * atan(0.5), about 0.9273.
    put_vrml_number_line(out, "\t\t\tfieldOfView ",
                         2.0 * std::atan2(0.5 * c->window_width * sy, static_cast<double>(c->window_distance)));
    put_vrml_triple(out, "\t\t\tposition", from);
  }
  if (turned)
    out.Printf("%sorientation %1.5g %1.5g %1.5g %1.5g\n", v1 ? "\t" : "\t\t\t", axis[0], axis[1], axis[2], angle);
  if (v1) {
    // Viewpoint has no such field, so the distance is written for VRML 1.0 alone.
    put_vrml_number_line(out, "\tfocalDistance ", c->window_distance);
    out.Put("}\n");
  } else {
    out.Put("\t\t}\n");
  }
  return 1;
}

// Unit vector from b to a; (1, 0, 0) when they meet.
void vrml_direction(const LdHVector& a, const LdHVector& b, double d[3]) {
  d[0] = a.x - b.x;
  d[1] = a.y - b.y;
  d[2] = a.z - b.z;
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Dividing by a zero length would put invalid numbers into the direction line, so a fixed axis
  // stands in.
  if (length <= 0.0) {
    d[0] = 1;
    d[1] = d[2] = 0;
    return;
  }
  for (int i = 0; i < 3; ++i) d[i] /= length;
}

// The scene's lights in list order; returns how many were written.
int write_vrml_lights(Export_IO_File& out, std::int16_t version) {
  if (version != 10 && version != 20) return 0;
  const bool v1 = version == 10;
  const char* in = v1 ? "\t" : "\t\t\t";
  int written = 0;
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    // Lights whose name starts with this prefix are left out and not counted; a light without a
    // name is kept.
    if (!l || (node->name && std::strncmp(node->name, "LUMORA___", 9) == 0)) continue;
    const bool ambient = l->type == Lt_AMBIENT;
    // VRML 1.0 has no node or field for ambient light, so such a light is dropped before its name
    // line is written or counted.
    if (v1 && ambient) continue;
    const LdColor colour{l->colour.r, l->colour.g, l->colour.b};
    LdHVector placed_location, shine_at;
    LX_Light_World_Placement(node, &placed_location, &shine_at);
    const LdVector location{placed_location.x, placed_location.y, placed_location.z};
    out.Put(v1 ? "\n# Current light source name = " : "\n\t\t# Current light source name = ");
    out.Put(node->name ? node->name : "");
    out.Newline();
    ++written;
    // An ambient light becomes a PointLight whose whole strength sits in ambientIntensity. It gets
    // no location and skips the lines shared by the other kinds.
    if (ambient) {
      out.Put("\t\t# Ambient light source\n\t\tPointLight {\n");
      put_vrml_number_line(out, "\t\t\tambientIntensity ", l->intensity);
      // Without it the node would also be a full point light at the origin.
      out.Put("\t\t\tintensity 0\n");
      out.Put(l->enabled ? "\t\t\ton TRUE\n" : "\t\t\ton FALSE\n");
      Export_IO_Output_ASCII_Color(out, "\t\t\tcolor ", colour, 1.0f, 1);
      out.Put("\t\t}\n");
      continue;
    }
    const bool spot = l->type == Lt_SPOT;
    const bool directional = l->type == Lt_DIRECTION;
    if (!v1) out.Put("\t\t");
    // Whatever is neither directional nor spot is written as a PointLight.
    out.Put(directional ? "DirectionalLight {\n" : spot ? "SpotLight {\n" : "PointLight {\n");
    Export_IO_Output_ASCII_Color(out, v1 ? "\tcolor " : "\t\t\tcolor ", colour, 1.0f, 1);
    out.Put(in);
    put_vrml_number_line(out, "intensity ", l->intensity);
    if (!v1) out.Put("\t\t\tambientIntensity 0\n");
    out.Put(in);
    out.Put(l->enabled ? "on TRUE\n" : "on FALSE\n");
    if (spot || directional) {
      double d[3];
      if (spot) {
        vrml_direction(shine_at, placed_location, d);
      } else {
        vrml_direction(placed_location, shine_at, d);
        // The vector ran from the target to the light and is turned round here. A light at (0, 5,
        // 0) shining at the origin gives (0, 1, 0), then (0, -1, 0). Subtracting from 0.0 keeps
        // the zeros positive, where a plain minus would print "-0".
        for (double& c : d) c = 0.0 - c;  // no "-0"
      }
      out.Put(in);
      out.Printf("direction %g %g %g\n", d[0], d[1], d[2]);
    }
    // A directional light has no place in VRML, only a direction.
    if (!directional) Export_IO_Output_ASCII_Vector(out, v1 ? "\tlocation " : "\t\t\tlocation ", location, 1);
    if (spot) {
      out.Put(in);
      // The two versions describe the soft edge differently: 1.0 gets a fixed dropOffRate, 2.0 an
      // inner cone. With a cutoff of 30 and a delta of 5, cutOffAngle is about 0.5236 and
      // beamWidth, from 25 degrees, about 0.4363.
      put_vrml_number_line(out, "cutOffAngle ", l->cutoff * kVRMLRadians);
      if (v1)
        out.Put("\tdropOffRate 0\n");
      else
        put_vrml_number_line(out, "\t\t\tbeamWidth ", (l->cutoff - l->delta) * kVRMLRadians);
    }
    out.Put(v1 ? "}\n" : "\t\t}\n");
  }
  return written;
}

// Whether a step that stopped did so because the user asked: the file is
// then dropped with the interrupt notice rather than silently.
bool vrml_user_stop() { return LX_Check_For_User_Interrupt() != 0; }

// The flag is set but never cleared here; the entry clears it before each walk. A stop without it
// counts as the user's.
void vrml_stop(LX_Walk_State* state, bool failure) {
  if (failure) vrml_walk_failed = true;
  state->action = LX_WALK_STOP;
}

// 1 when some surface of the mesh carries a usable texture layer; -1 on a
// user interrupt.
int vrml_mesh_has_texture(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh->surfaces) return 0;
  LX_IP_Settled_Surfaces settled(mesh);
  const Surface_Type* seen = nullptr;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    // Asked at polygons 0, 250, 500 and so on. The answer -1 keeps an interrupt apart from a mesh
    // without textures.
    if (p % 250 == 0 && LX_Check_For_User_Interrupt_With_Stats(p, mesh->polygons)) return -1;
    const Surface_Type* s = settled.At(p);
    // Neighbouring polygons mostly matter as runs: 100 of one surface followed by 50 of another
    // cost two layer tests. A surface that returns after another one is tested again.
    if (s == seen) continue;
    seen = s;
    if (LX_VRML_Usable_Layer(s)) return 1;
  }
  return 0;
}

void LX_VRML_Database_Callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                               LdMatrix* matrix, LdMatrix*) {
  Comm_Type* instance = instance_stack[depth];
  vrml_instance_name = instance->name ? instance->name : "";
  if (instance->state == -1) return;
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  const std::int16_t flags = record->attributes ? record->attributes->flags : 0;
  if (flags & LX_ATTR_HIDDEN) return;
  if (state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN)) return;
  Comm_Type* master = record->master;
  if (!master || !LX_Object_Of(master)->primitives) return;

  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);
  const bool textures = state->client_words[1] != 0;
  auto* context = reinterpret_cast<LX_VRML_Context*>(state->client_words[2]);
  // Counted before any geometry is made, so an instance that later yields no mesh is included.
  if (stats) ++stats->objects;
  LX_CollectPolygonData_Init(&vrml_collection);
  vrml_collection.wanted = static_cast<std::uint16_t>(LX_COLLECT_NORMALS | (textures ? LX_COLLECT_TEXTURES : 0));
  LX_CollectPolygonData_VertexOptionsInit(&vrml_vertex_options);
  // Polygons keep their corners and just the concave ones are split, because the VRML 1.0 preamble
  // declares faceType CONVEX.
  vrml_vertex_options.triangulate_all = 0;
  vrml_vertex_options.triangulate_concave = 1;
  vrml_vertex_options.split_above_four = 0;
  vrml_vertex_options.coordinate_space = 1;

  LdMatrix world = *matrix;
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  // A reference to the owner's pointer: whatever the hand-over or the conversion stores in it is
  // freed on every return below.
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  bool handed = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      // Kept apart from world, which the following primitives still need unchanged.
      matrix_mult_2(p->matrix, &world, &vrml_primitive_matrix);
      vrml_collection.matrix = &vrml_primitive_matrix;
    } else {
      vrml_collection.matrix = &world;
    }
    // The object's last primitive, a mesh, with nothing collected before
    // it: taken over whole instead of polygon by polygon.
    if (!p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS && vrml_collection.polygons == 0) {
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, &mesh, &vrml_collection, &vrml_vertex_options, instance, 0, 0, 0, 0, 1,
                                         &handed_over) != 0) {
        vrml_collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        // The return value does not say why the hand-over stopped, so the user's interrupt is
        // asked for again, and anything else is marked as a failure.
        vrml_stop(state, !vrml_user_stop());
        return;
      }
      if (handed_over) {
        // Remembered so that the conversion below is skipped; the mesh is already in place and the
        // collection holds nothing.
        handed = true;
        break;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kVRMLCallbackName, vrml_instance_name);
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &vrml_collection, &vrml_vertex_options, instance,
                              0, textures ? 1 : 0, 0);
  }
  // The collection is static, but its matrix may be this call's local one, so the pointer is
  // dropped before the conversion.
  vrml_collection.matrix = nullptr;
  if (!handed) {
    const int converted = LX_CollectPolygonData_Convert(&vrml_collection, &mesh, 0, 0, 0, 1);
    // Comes before the result is looked at, so success and failure both release what was
    // collected.
    LX_CollectPolygonData_Cleanup();
    if (converted != 0) {
      vrml_stop(state, !vrml_user_stop());
      return;
    }
  }
  if (!mesh) return;

  // One context serves the whole walk, so the flag of the previous instance has to be cleared.
  context->has_texture = 0;
  if (textures) {
    const int found = vrml_mesh_has_texture(mesh);
    if (found < 0) {
      vrml_stop(state, false);
      return;
    }
    context->has_texture = static_cast<std::int16_t>(found);
  }
  if (mesh->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kVRMLCallbackName, "VRML");
  Export_IO_File& out = *vrml_out;
  out.Put(vrml_version == 10 ? "# Data for object '" : "\n\t\t# Data for object '");
  out.Put(vrml_instance_name);
  out.Put("'\n");
  const auto stats_word = reinterpret_cast<std::intptr_t>(stats);
  const auto context_word = reinterpret_cast<std::intptr_t>(context);
  std::int16_t result;
  // Untextured VRML 1.0 writes the mesh as a single block with per-polygon surfaces, which the
  // null surface asks for. Textures, and VRML 2.0 in general, need one call per surface, so the
  // mesh is divided first.
  if (vrml_version == 10 && !context->has_texture)
    result = LX_VRML_V1_Write_Mesh_Data(mesh, stats_word, context_word, nullptr);
  else
    result = LX_OutputIndexedPolygonsBySurfaceAssignment(
        mesh, stats_word, context_word, vrml_version == 10 ? LX_VRML_V1_Write_Mesh_Data : LX_VRML_V2_Write_Mesh_Data);
  if (result == 0 && stats) stats->polygons += mesh->polygons;
  // A failed write is a failure; anything else stopping a writer is the
  // user's interrupt.
  if (result != 0) vrml_stop(state, out.Failed());
}

}  // namespace

int LX_Export_VRML_File(const char** names, void** values, Export_Stats* stats) {
  Export_Stats local{};
  // From here on stats is never null, and the callback receives a usable pointer through the walk.
  if (!stats) stats = &local;
  Camera_Type* camera = curr_scene->active_camera ? LX_Camera_Of(curr_scene->active_camera) : nullptr;
  if (camera) setup_eye(camera, LX_PLACE_HIERARCHY, 1, 1, 1);
  lx_vrml_free_def_names();
  // Restores the default before the options are read; done afterwards, it would undo a
  // line_ending_type given in this call.
  Export_IO_SetupLineEndingType(-1);
  const VRML_Options o = read_vrml_options(names, values);
  if (!o.filename || !*o.filename) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", kVRMLEntryName, "", "no file name given");
    return 1;
  }
  LX_Walk_State* walk = nullptr;
  const LX_Walk_Finisher finisher{walk};
  if (setup_walk_tree(&walk) != 0) return 1;

  Export_IO_File out;
  if (!out.Open(o.filename, kVRMLEntryName)) {
    finish_walk_tree(&walk);
    return 1;
  }
  // Points at a local object for the mesh and texture writers, and is cleared once the trailer is
  // written.
  vrml_out = &out;
  vrml_version = o.file_version;
  vrml_walk_failed = false;
  // The context keeps a pointer into this string, so it has to live until the walk is over.
  const std::string path = o.filename;
  const bool v1 = vrml_version == 10;

  // Must be the first thing in the file, since VRML readers recognise the format by this line; the
  // general header follows as "#" comments.
  out.Put(v1 ? "#VRML V1.0 ascii\n\n" : "#VRML V2.0 utf8\n\n");
  Export_IO_OutputFileHeader(out, "#", "VRML", path.c_str());
  if (v1) {
    // The Separator opened here stays open for the whole scene and is closed by the trailer. The
    // two lines starting with "#" are comments to a reader, so faceType is the one hint in force.
    out.Put("Separator {\n\nShapeHints {\n#\tvertexOrdering COUNTERCLOCKWISE\n#\tshapeType SOLID\n"
            "\tfaceType CONVEX\n}\n# Surface definitions\n");
    // Comes before the mesh blocks, because a VRML 1.0 USE can refer only to a name that was
    // defined earlier in the file.
    LX_VRML_Write_Surfaces(stats, vrml_version);
  } else {
    // Camera, lights and meshes all become children of this Transform, so both its bracket and its
    // brace remain open until the trailer.
    out.Put("WorldInfo {\n\tinfo \"Gravity: off\"\n}\nNavigationInfo {\n\theadlight FALSE\n}\n"
            "\nTransform {\n\tchildren [\n");
  }
  if (write_vrml_camera(out, vrml_version) && stats) ++stats->cameras;
  const int lights = write_vrml_lights(out, vrml_version);
  if (stats) stats->lights += lights;

  LX_VRML_Context context;
  context.embed_texture_images = o.embed_texture_images;
  context.add_url_prefix = o.add_url_prefix;
  context.url_string = o.url_string;
  context.version = vrml_version;
  context.output_path = path.c_str();
  // The callback reads these words by position: stats, texture switch, context. A change of order
  // has to be made on both sides.
  walk->client_words[0] = reinterpret_cast<std::intptr_t>(stats);
  walk->client_words[1] = o.output_texture_data != 0;
  walk->client_words[2] = reinterpret_cast<std::intptr_t>(&context);
  // Gives a surface to polygons that come before the first surface entry of the walk.
  curr_scene->curr_surface = LX_Default_Surface();
  num_tesselator_errors = 0;
  walk_tree(walk, 1, curr_scene->world, 0, nullptr, 0, LX_VRML_Database_Callback);
  // Taken before the walk is finished, as finish_walk_tree gets the address of the pointer.
  const bool stopped = walk->action == LX_WALK_STOP;
  finish_walk_tree(&walk);
  lx_vrml_free_def_names();

  if (v1)
    out.Put("}    # Closing scene separator\n");
  else
    out.Put("\t]    # End of children nodes\n}    # End of outer Transform node\n");
  vrml_out = nullptr;
  // The old value pointed into the scene, which may change once the export has returned.
  vrml_instance_name = "";

  if (stopped) {
    // A stop ends in one of three ways: a failed write is reported through Commit, another
    // failure, such as a conversion, drops the file, and a stop without the failure flag is
    // treated as an interrupt. All three return 1.
    if (vrml_walk_failed && out.Failed()) {
      out.Commit();  // reports the failed write; nothing is put in place
    } else if (vrml_walk_failed) {
      out.Discard();
    } else {
      out.Interrupted();
    }
    return 1;
  }
  // A walk that ran to its end is not yet a success: the result also depends on the file being put
  // in place.
  if (!out.Commit()) return 1;
  return 0;
}
