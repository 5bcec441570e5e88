// A LightWave object's mesh into the scene: one object with one
// indexed-polygon primitive (surfaces per polygon when it has several), or
// one object per surface under an empty parent object; its texture
// coordinates, smoothed normals, instance and texture projection. In text
// mode the object is written as Lumscript text instead.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_messages.h"

namespace {

// One mesh ready for the toolkit: vertices with z already negated, indices
// from 1; coords one per corner when texture coordinates are given.
struct Mesh_View {
  // The spans do not own their data: the vectors behind them must stay alive and unresized until
  // define_object returns.
  std::span<const LdVector> vertices;
  // Corners per polygon; their sum must equal the size of indices, because readers walk indices
  // with one running position.
  std::span<const std::int32_t> counts;
  std::span<const std::int32_t> indices;
  // An empty span means the mesh has no texture coordinates. Otherwise entry i belongs to
  // indices[i], not to a vertex.
  std::span<const LdVector> coords;
  std::vector<char*>* surfaces = nullptr;  // one per polygon, or null
};

// A Lumscript string literal: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Only the single surface name passed in is linked here; coords and surfaces of the view are not
// written in text mode.
void write_text_object(const std::string& object, const Mesh_View& m, const std::string& surface) {
  FILE* out = lw_outfile;
  // With no text file open nothing is written; define_object has already taken the unique name and
  // counted the object by then.
  if (!out) return;
  const std::string name = quoted(object);
  std::fprintf(out, "define object \"%s_obj\"\n\tindexedpolygons\n", name.c_str());
  std::fprintf(out, "\t%ld %ld %ld 0 0 %ld %ld %ld\n", long(m.counts.size()), long(m.indices.size()),
               long(m.vertices.size()), 0L, 0L, 0L);
  std::fprintf(out, "\tindiceoffset 0\n\tvertices\n");
  // %g keeps six significant digits, so 1234.5678 is written as 1234.57.
  for (const LdVector& v : m.vertices) std::fprintf(out, "\t%g %g %g\n", double(v.x), double(v.y), double(v.z));
  std::fprintf(out, "\tindices\n");
  // Runs on across polygons and is not reset per row: with counts 3 and 4 the first row takes
  // entries 0 to 2 and the second 3 to 6.
  std::size_t at = 0;
  for (std::int32_t n : m.counts) {
    std::fprintf(out, "\t%d ", int(n));
    for (std::int32_t k = 0; k < n; ++k) std::fprintf(out, "%ld ", long(m.indices[at++]));
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "}\nadd instance (instance = \"%s_inst\", object = \"%s_obj\");\n", name.c_str(), name.c_str());
  std::fprintf(out, "attach (instance = \"%s_inst\");\n", name.c_str());
  std::fprintf(out, "surfacelink (object = \"%s_obj\", surface = \"%s\");\n\n", name.c_str(),
               quoted(surface).c_str());
}

// Makes the object; returns its name.
std::string define_object(const std::string& name, const Mesh_View& m, const std::string& surface,
                          const LW_Surface_Info* info, bool any_smooth, float smallest_angle, std::int16_t text_mode) {
  LW_Debug("Outputting mesh for object: '%s'.\n", name.c_str());
  std::string object;
  // The name in the scene may differ from the one asked for, so the later toolkit calls and the
  // caller must use `object`, not `name`.
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str(), &object);
  ++lw.counts.objects;
  if (text_mode) {
    write_text_object(object, m, surface);
    return object;
  }
  std::int32_t polygons = static_cast<std::int32_t>(m.counts.size());
  std::int32_t vertices = static_cast<std::int32_t>(m.vertices.size());
  std::int32_t coords = static_cast<std::int32_t>(m.coords.size());
  std::int32_t offset = 0;
  std::vector<std::int32_t> coord_indices;
  if (coords) {
    coord_indices.resize(m.coords.size());
    // Coordinates come one per corner in corner order, so their index list simply counts up: four
    // corners give 1 2 3 4.
    for (std::int32_t i = 0; i < coords; ++i) coord_indices[std::size_t(i)] = i + 1;
  }
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  const int refused = Lx_Primitive(
      Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, m.counts.data(), Lt_CMDSEP,
      Lt_INDICEOFFSET, &offset, Lt_CMDSEP, Lt_CLOCKWISE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_VERTEX, &vertices,
      m.vertices.data(), m.indices.data(), Lt_CMDSEP, Lt_TEXTURE, &coords, coords ? m.coords.data() : nullptr,
      coords ? coord_indices.data() : nullptr, Lt_CMDSEP, Lt_SURFACELINK, m.surfaces ? m.surfaces->data() : nullptr,
      Lt_CMDSEP, Lt_CMDEND);
  // The object is closed before the result is looked at, so that a refused mesh does not leave its
  // definition open when the import is aborted.
  Lx_Object_End(Lt_CMDEND);
  if (refused) Import_IO_Abort_Import("mesh refused");
  if (coords) {
    // Corners that share a coordinate still hold a copy each at this point; the combine step
    // merges those within this tolerance.
    float tolerance = 1e-5f;
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COMBINE, Lt_TEXTURE, &tolerance, Lt_CMDEND);
  }
  if (lw_compute_normals && ((info && info->smoothing) || any_smooth)) {
    // One angle serves the whole object, so with several smoothing surfaces the smallest wins:
    // 89.5 and 30 degrees give 30. An exploded part passes any_smooth as false and uses its own
    // surface's angle.
    float angle = any_smooth ? smallest_angle : info ? info->smoothing_angle : lw_smoothing_angle;
    Import_IO_Display_Info_Text(LX_Format(kLwSmoothing, name.c_str()).c_str());
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
  }
  // With a surface list the links went in with the primitive; a link for the whole object is made
  // only without one.
  if (!m.surfaces) Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  return object;
}

// Callers test the result for emptiness twice over: to decide whether corners get coordinates, and
// whether the surface's texture projection is set on the instance instead.
std::vector<LdVector> corner_coords(const LW_UVIEW_Data& uview) {
  return uview.loaded ? uview.coords : std::vector<LdVector>{};
}

// One object per surface under an empty parent object.
void explode(LW_Object_Input& in, LW_Object_Place& place) {
  LW_Debug("\nExploding mesh for object %s\n", in.base.c_str());
  const LW_Mesh& mesh = in.mesh;
  std::string parent_object, parent_instance;
  // The parent object has to exist before the parts, since each part's instance is attached under
  // it by name.
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, (in.base + kLwFromObjectFile).c_str(), &parent_object);
  Lx_Add_Empty_Node(Lt_OBJECT, parent_object.c_str(), Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, in.base.c_str(), &parent_instance);
  Lx_Add_Instance(Lt_INSTANCE, parent_instance.c_str(), Lt_OBJECT, parent_object.c_str(), Lt_CMDEND);
  // "world" is an instance, while any other parent name is taken as an object, so the two need
  // different attach calls. Only a world attachment is recorded as the root of the import.
  if (place.parent == "world") {
    Lx_Attach(Lt_INSTANCE, parent_instance.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    Import_IO_Set_Root_Imported_Instance_Name(parent_instance.c_str());
  } else {
    Lx_Attach(Lt_INSTANCE, parent_instance.c_str(), Lt_OBJECT, place.parent.c_str(), Lt_CMDEND);
  }
  // The caller gets the parent pair and not a part, so what it later does to place.instance acts
  // above all the parts.
  place.object = parent_object;
  place.instance = parent_instance;

  const std::vector<LdVector> coords = corner_coords(in.uview);
  // One entry per mesh vertex: 0 not in this part, -1 used but not yet numbered, above 0 its
  // number in the part, counted from 1.
  std::vector<std::int32_t> renumber(mesh.vertices.size(), 0);
  std::vector<LdVector> part_vertices;
  std::vector<std::int32_t> part_counts, part_indices;
  std::vector<LdVector> part_coords;
  // Where each polygon's corners start in indices: counts 3, 4, 3 give 0, 3, 7, 10. A part skips
  // polygons of other surfaces, so a single running position would not do.
  std::vector<std::size_t> first_corner(mesh.counts.size() + 1, 0);
  for (std::size_t p = 0; p < mesh.counts.size(); ++p) first_corner[p + 1] = first_corner[p] + std::size_t(mesh.counts[p]);
  // The surfaces of the list in order; polygons of the default surface last.
  const auto list = static_cast<std::int32_t>(in.surfaces.size());
  // One pass more than there are surfaces: with two in the list, wanted is 0, 1 and then -1 for
  // the default surface.
  for (std::int32_t s = 0; s <= list; ++s) {
    const std::int32_t wanted = s < list ? s : -1;
    part_vertices.clear();
    part_counts.clear();
    part_indices.clear();
    part_coords.clear();
    std::fill(renumber.begin(), renumber.end(), 0);
    // Vertices keep their file order within the part.
    for (std::size_t p = 0; p < mesh.counts.size(); ++p) {
      if (mesh.surface_of[p] != wanted) continue;
      for (std::size_t c = first_corner[p]; c < first_corner[p + 1]; ++c) renumber[std::size_t(mesh.indices[c] - 1)] = -1;
    }
    // Numbers are given in a second scan, in vertex order and not corner order. If a part uses
    // vertices 2 and 4, they become 1 and 2, and a polygon listing 4 2 is written as 2 1. A vertex
    // shared by two surfaces is copied into both parts.
    for (std::size_t v = 0; v < renumber.size(); ++v)
      if (renumber[v] == -1) {
        part_vertices.push_back(mesh.vertices[v]);
        renumber[v] = static_cast<std::int32_t>(part_vertices.size());
      }
    for (std::size_t p = 0; p < mesh.counts.size(); ++p) {
      if (mesh.surface_of[p] != wanted) continue;
      part_counts.push_back(mesh.counts[p]);
      for (std::size_t c = first_corner[p]; c < first_corner[p + 1]; ++c) {
        part_indices.push_back(renumber[std::size_t(mesh.indices[c] - 1)]);
        if (!coords.empty()) part_coords.push_back(coords[c]);
      }
    }
    // A listed surface that no polygon uses makes no object.
    if (part_counts.empty() || part_vertices.empty()) continue;
    const std::string name = s < list ? in.surfaces[std::size_t(s)].read : in.base;
    const std::string surface = s < list ? in.surfaces[std::size_t(s)].scene : "default";
    // infos is indexed like surfaces, so it must hold an entry for each listed surface. The
    // default part has none and so gets neither normals nor a projection.
    const LW_Surface_Info* info = s < list ? &in.infos[std::size_t(s)] : nullptr;
    Mesh_View view{part_vertices, part_counts, part_indices, part_coords, nullptr};
    const std::string object = define_object(name, view, surface, info, false, 0.0f, in.text_mode);
    // In text mode write_text_object has already written the part's instance.
    if (in.text_mode) continue;
    std::string instance;
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, object.c_str(), &instance);
    Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, parent_object.c_str(), Lt_CMDEND);
    if (coords.empty() && info) lw_set_txtrproj_info(instance.c_str(), *info);
  }
}

}  // namespace

// Negates z in the caller's mesh itself, so it must run once per mesh: a second call would mirror
// the mesh back.
void lw_output_object(LW_Object_Input& in, LW_Object_Place& place) {
  for (LdVector& v : in.mesh.vertices) v.z = -v.z;
  if (in.surfaces.size() >= 2 && lw_explode_obj_by_surf_name) {
    explode(in, place);
    return;
  }
  bool any_smooth = false;
  // Stays 189 unless a smoothing surface has a smaller angle, and is used only when any_smooth is
  // set.
  float smallest = 189.0f;
  for (const LW_Surface_Info& info : in.infos)
    if (info.smoothing) {
      any_smooth = true;
      if (info.smoothing_angle < smallest) smallest = info.smoothing_angle;
    }
  const LW_Mesh& mesh = in.mesh;
  bool uses_default = false;
  for (std::int32_t s : mesh.surface_of) uses_default = uses_default || s < 0;
  // Even a single listed surface needs names per polygon when some polygons use the default
  // surface, because one link for the whole object would cover those too.
  const bool per_polygon = in.surfaces.size() >= 2 || (uses_default && !in.surfaces.empty());
  // Surface names per polygon: null continues the polygon before.
  std::vector<char*> names;
  // Static and writable because the name list holds plain char pointers.
  static char kDefault[] = "default";
  if (per_polygon) {
    names.assign(mesh.counts.size(), nullptr);
    // Differs from both a list position and the default's -1, so the first polygon gets a name.
    // Surfaces 0 0 1 -1 give the first name, null, the second name, "default".
    std::int32_t previous = -2;
    for (std::size_t p = 0; p < mesh.counts.size(); ++p) {
      const std::int32_t s = mesh.surface_of[p];
      // Points into the string held by in.surfaces, which must not change before define_object has
      // handed the list to the toolkit.
      if (s != previous) names[p] = s < 0 ? kDefault : in.surfaces[std::size_t(s)].scene.data();
      previous = s;
    }
  }
  const std::string surface = in.surfaces.empty() ? "default" : in.surfaces.front().scene;
  const LW_Surface_Info* info = in.infos.empty() ? nullptr : &in.infos.front();
  const std::vector<LdVector> coords = corner_coords(in.uview);
  Mesh_View view{mesh.vertices, mesh.counts, mesh.indices, coords, per_polygon ? &names : nullptr};
  const std::string object = define_object(in.base, view, surface, info, any_smooth, smallest, in.text_mode);
  // place is left as it was in text mode, as no instance exists in the scene.
  if (in.text_mode) return;
  std::string instance;
  if (place.parent == "world")
    Import_IO_Attach_Object_To_World(in.base.c_str(), object.c_str(), &instance, Lt_INSTANCE, "world");
  else
    Import_IO_Attach_Object_To_World(in.base.c_str(), object.c_str(), &instance, Lt_OBJECT, place.parent.c_str());
  place.object = object;
  place.instance = instance;
  if (coords.empty() && info) lw_set_txtrproj_info(instance.c_str(), *info);
}
