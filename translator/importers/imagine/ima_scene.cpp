// An Imagine world into the scene: per object a mesh object (with a sphere
// or a ground rectangle for those shapes), its instance under a null
// instance, so that the Imagine hierarchy becomes an instance hierarchy
// under the import's root object; surfaces from the object and face
// colours (found again by hash), lights for lamps, the default camera, the
// pruning of empty and needless nodes and the statistics. The same walk
// writes Lumscript text in text mode (ima_lumscript.cpp).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "toolkit/runtime/text_format.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "translator/importers/imagine/ima_builder.h"
#include "translator/importers/imagine/ima_messages.h"

// Walks an Imagine world depth first and creates scene items, or Lumscript text when ima.text is
// set. Imagine_Write_Lumora resets the global ima, sets up the root, runs convert_object on the
// top-level trees and, in scene mode, prunes the instance tree and sets the camera. convert_object
// collects triangles through count_polygons, which finds or creates surfaces on the way, and in
// scene mode records a node for an object that is not a lamp; prune works from those nodes. The
// working state lives in ima, so conversions cannot overlap. Aborts travel as exceptions and
// become a result code at the top.
Ima_Builder ima;

namespace {

LdVector as_floats(const TDDD_Vec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The two low lamp bits mark a lamp, but the value for directional differs: 1 in shape, 2 in
// shape2. shape wins when both have bits set, and *directional is left untouched when neither has.
bool lamp_of(const TDDD_Desc& d, bool* directional) {
  if (d.shape && (d.shape->lamp & 3)) {
    *directional = (d.shape->lamp & 3) == 1;
    return true;
  }
  if (d.shape2 && (d.shape2->lamp & 3)) {
    *directional = (d.shape2->lamp & 3) == 2;
    return true;
  }
  return false;
}

bool shape_is(const TDDD_Desc& d, std::uint16_t code) {
  return (d.shape && d.shape->code == code) || (d.shape2 && d.shape2->code == code);
}

// A shape record is required; shape2 can supply the code but does not suffice alone. Faces and
// points are needed even for code 0 (sphere) and code 5 (ground), which are otherwise built as
// primitives.
bool has_geometry(const TDDD_Desc& d) {
  auto mesh_code = [](std::uint16_t c) { return c == 0 || c == 2 || c == 5; };
  const bool shaped = d.shape && (mesh_code(d.shape->code) || (d.shape2 && mesh_code(d.shape2->code)));
  return shaped && d.face_count() != 0 && d.point_count() != 0;
}

// A surface holds one level for filter and one for reflect, so a triple is reduced to its
// strongest channel: 10, 200, 30 gives 200.
std::uint8_t largest(const TDDD_RGB& rgb) { return std::max({rgb[0], rgb[1], rgb[2]}); }

void make_light(const TDDD_Desc& d, bool directional) {
  // Counted before naming, in both modes, so the first lamp is light1.
  ++ima.lights;
  if (ima.text) {
    ima_text_light(d, directional);
    return;
  }
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, LX_Format("light%ld", ima.lights).c_str(), &name);
  LdColor colour{1, 1, 1};
  if (d.colour) colour = {(*d.colour)[0] / 255.0f, (*d.colour)[1] / 255.0f, (*d.colour)[2] / 255.0f};
  LdVector where = as_floats(ima_axes(d.position.value_or(TDDD_Vec3{})));
  // The lamp shines from its position towards the origin, so the direction is the negated
  // position.
  if (directional) where = {-where.x, -where.y, -where.z};
  Lx_Light(name.c_str(), Lt_MODEL, directional ? Lt_DIRECTION : Lt_POINT, Lt_CMDSEP, Lt_COLOR, Lt_RGB, &colour,
           Lt_CMDSEP, directional ? Lt_SHINEDIR : Lt_SHINEFROM, &where, Lt_CMDEND);
}

// The descriptive name of an object, made unique among those of the world;
// "" when it has none.
std::string descriptive_name(const TDDD_Desc& d) {
  if (!d.name[0]) return {};
  std::string name = d.name;
  // A leading digit gets a prefix: "2door" becomes "g_2door".
  if (name[0] >= '0' && name[0] <= '9') name = "g_" + name;
  if (!Import_IO_Validate_Handle_Name(name)) return {};
  std::string candidate = name;
  // The first holder keeps the plain name; a second "wheel" becomes "wheel #2" and a third "wheel
  // #3".
  for (int k = 2; ima.desc_names_used.count(candidate); ++k) {
    candidate = LX_Format("%s #%d", name.c_str(), k);
    Import_IO_Validate_Handle_Name(candidate);
  }
  ima.desc_names_used.insert(candidate);
  // Filed under the current number, so this must run before convert_object advances object_number.
  // Text mode looks up a parent's name here.
  ima.desc_name_of[ima.object_number] = candidate;
  return candidate;
}

// Gives a name its index in ima.names, or -1 for an empty one, so nameless objects share one id in
// the surface keys.
int name_id_of(const std::string& name) {
  if (name.empty()) return -1;
  auto [it, added] = ima.name_ids.try_emplace(name, static_cast<int>(ima.names.size()));
  if (added) ima.names.push_back(name);
  return it->second;
}

// Passed from count_polygons to whichever output follows. The box holds minima in 0..2 and maxima
// in 3..5, in the file's axes, and stays zero without triangles; bad counts faces with invalid
// indices, not degenerate ones.
struct Mesh_Count {
  std::vector<Ima_Triangle> triangles;
  double box[6] = {0, 0, 0, 0, 0, 0};
  long bad = 0;
};

// The valid triangles of a description and their surfaces.
void count_polygons(const TDDD_Desc& d, int name_id, Mesh_Count& m) {
  const auto points = static_cast<std::int64_t>(d.point_count());
  const auto edges = static_cast<std::int64_t>(d.edge_count());
  // The colour lists have an entry per face once the face count is set; without it the triangles
  // keep surface 0, meaning none.
  const bool lists = d.face_count_set;
  m.triangles.reserve(d.face_count());
  bool first = true;
  int last_surface = 0;
  TDDD_RGB last_colour{}, last_reflect{}, last_filter{};
  bool have_last = false;
  for (std::size_t f = 0; f < d.face_count(); ++f) {
    const TDDD_Face& face = d.faces[f];
    bool valid = true;
    // Edge indices are checked first because the next step uses them to read the edges.
    for (std::int32_t e : face.e) valid = valid && e >= 0 && e < edges;
    if (valid)
      for (std::int32_t e : face.e) {
        const TDDD_Edge& edge = d.edges[std::size_t(e)];
        valid = valid && edge.a >= 0 && edge.a < points && edge.b >= 0 && edge.b < points;
      }
    if (!valid) {
      ++m.bad;
      continue;
    }
    const TDDD_Edge& e0 = d.edges[std::size_t(face.e[0])];
    const TDDD_Edge& e2 = d.edges[std::size_t(face.e[2])];
    const std::int32_t p0 = e0.a, p1 = e0.b;
    // The third corner is the end of the last edge that the first edge does not share: (4, 7) with
    // (9, 4) or (4, 9) gives 4, 7, 9. The middle edge is checked for validity but not used here.
    const std::int32_t p2 = (e2.a == p0 || e2.a == p1) ? e2.b : e2.a;
    auto same = [&](std::int32_t a, std::int32_t b) {
      const TDDD_Vec3 &u = d.points[std::size_t(a)], &v = d.points[std::size_t(b)];
      return u.x == v.x && u.y == v.y && u.z == v.z;
    };
    // Compares coordinates, not indices, so two different points at the same place also make a
    // face degenerate. Such faces are dropped without counting as bad.
    if (same(p0, p1) || same(p2, p0) || same(p2, p1)) continue;
    for (std::int32_t p : {p0, p1, p2}) {
      const TDDD_Vec3& v = d.points[std::size_t(p)];
      const double xyz[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) {
        // The first corner seeds the box; otherwise the initial zeros would take part and a mesh
        // spanning 5 to 9 would report 0 to 9.
        if (first || xyz[k] < m.box[k]) m.box[k] = xyz[k];
        if (first || xyz[k] > m.box[k + 3]) m.box[k + 3] = xyz[k];
      }
      first = false;
    }
    int surface = 0;
    if (lists) {
      const TDDD_RGB& c = d.face_colours[f];
      const TDDD_RGB& r = d.face_reflects[f];
      const TDDD_RGB& t = d.face_filters[f];
      // Neighbouring faces mostly share their colours: ask the index only
      // when they change.
      if (have_last && c == last_colour && r == last_reflect && t == last_filter) {
        surface = last_surface;
      } else {
        surface = ima_find_surface(c, largest(t), largest(r), name_id);
        last_colour = c;
        last_reflect = r;
        last_filter = t;
        last_surface = surface;
        have_last = true;
      }
    }
    m.triangles.push_back({{p0, p1, p2}, surface});
  }
}

void output_polygons(const TDDD_Desc& d, const Mesh_Count& m) {
  const auto n = static_cast<std::int64_t>(m.triangles.size());
  // Three indices per triangle must fit in 32 bits, which allows at most 715827882 triangles.
  if (n > INT32_MAX / 3 || d.point_count() > static_cast<std::size_t>(INT32_MAX))
    ima_fail(LX_Format("Imagine object '%s' has too many points or faces for one mesh.\n", d.name));
  if (!Import_IO_Alloc_Indexedpolygons(static_cast<std::int32_t>(n), static_cast<std::int32_t>(3 * n),
                                       static_cast<std::int32_t>(d.point_count()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1))
    Import_IO_Abort_Import("indexed polygons");
  // All points are copied, used or not, so the triangles' indices stay valid without renumbering.
  for (std::size_t i = 0; i < d.point_count(); ++i) IPI->vertices[i] = as_floats(ima_axes(d.points[i]));
  int previous = 0;
  for (std::int64_t t = 0; t < n; ++t) {
    const Ima_Triangle& tri = m.triangles[std::size_t(t)];
    IPI->vertices_per_polygon[t] = 3;
    // The scene counts vertices from 1, the file's points from 0.
    for (int k = 0; k < 3; ++k) IPI->vertex_indices[3 * t + k] = tri.p[k] + 1;
    // Set where the surface changes, as in the text form. Surface numbers start at 1, hence the -
    // 1 into surf_list.
    if (tri.surface && tri.surface != previous)
      Import_IO_Copy_String(&IPI->surface_names[t], ima.surf_list[std::size_t(tri.surface - 1)].scene_name.c_str());
    previous = tri.surface;
  }
  ima.polygons += static_cast<long>(n);
  const TDDD_Vec3 lo = ima_axes({m.box[0], m.box[1], m.box[2]});
  const TDDD_Vec3 hi = ima_axes({m.box[3], m.box[4], m.box[5]});
  Import_IO_Set_BoundingBox(float(lo.x), float(lo.y), float(lo.z), float(hi.x), float(hi.y), float(hi.z));
  // The result is kept so that the buffers are freed before a refusal ends the import.
  const int refused = Import_IO_Simple_Output_Indexedpolygons();
  Import_IO_Free_Indexedpolygons();
  if (refused) Import_IO_Abort_Import("mesh refused");
}

void check_abort() {
  Import_Progress_Record progress{20, ima_total_file_length, ima_total_file_length, static_cast<std::int32_t>(ima.objects),
                                  static_cast<std::int32_t>(ima.polygons)};
  if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("user abort");
}

void convert_object(const TDDD_Object& object, int parent_number, int parent_node) {
  // Asked once per object, before anything is made for it.
  check_abort();
  // External objects bring their own trees: the whole stays bounded.
  if (ima.level >= 4 * kImaMaxObjectDepth) ima_fail(LX_Format(kImaTooDeepObjects, 4 * kImaMaxObjectDepth));
  ++ima.level;
  // One counter per level, grown as the walk goes deeper; the object's position is its 1-based
  // place among siblings at that level.
  if (ima.sibling_position.size() < std::size_t(ima.level) + 1) ima.sibling_position.resize(std::size_t(ima.level) + 1, 0);
  const int position = ++ima.sibling_position[std::size_t(ima.level)];
  // Runs on each way out, the early return for lamps and exceptions included. Cutting the list
  // back to this level drops the children's counter, so the next sibling's children count from 1
  // again.
  struct Level_Exit {
    ~Level_Exit() {
      ima.sibling_position.resize(std::size_t(ima.level) + 1);
      --ima.level;
    }
  } level_exit;

  // An object without a description still gets a null node, so its children have something to hang
  // from.
  static const TDDD_Desc kEmpty;
  const TDDD_Desc& d = object.desc ? *object.desc : kEmpty;
  bool directional = false;
  // A lamp ends here: it gets no node or object number, and its children are not visited.
  if (lamp_of(d, &directional)) {
    make_light(d, directional);
    return;
  }
  const std::string desc = descriptive_name(d);
  const int name_id = name_id_of(desc);
  ++ima.objects;
  // Read before the counter advances below; the children receive it as their parent_number.
  const int number = ima.object_number;
  bool geometry = has_geometry(d);

  int object_surface = 0;
  // A missing colour defaults to white, a missing filter or reflect to 0. Surface 0 means the
  // object has none of its own.
  if (geometry && (d.colour || d.reflect || d.filter))
    object_surface = ima_find_surface(d.colour.value_or(TDDD_RGB{255, 255, 255}), d.filter ? largest(*d.filter) : 0,
                                      d.reflect ? largest(*d.reflect) : 0, name_id);

  const std::string object_base = desc.empty() ? LX_Format("object #%d", number) : desc;
  const std::string instance_base = desc.empty() ? LX_Format("instance #%d", number) : desc;
  std::string object_name, instance, null_name;
  const bool sphere = geometry && shape_is(d, 0);
  const bool ground = geometry && !sphere && shape_is(d, 5);
  Mesh_Count mesh;
  if (geometry) {
    count_polygons(d, name_id, mesh);
    if (mesh.bad) Import_IO_printf(kImaBadFaces, desc.empty() ? object_base.c_str() : desc.c_str(), mesh.bad);
    if (mesh.triangles.empty()) Import_IO_printf(kImaAllDegenerate, ima.objects);
  }

  if (ima.text) {
    // ima_text_links rebuilds these instance patterns to name a parent, so change them together.
    object_name = desc.empty() ? LX_Format("%s_obj%d", ima.root.c_str(), number)
                               : LX_Format("%s_%s_obj", ima.root.c_str(), desc.c_str());
    instance = desc.empty() ? LX_Format("%s_inst%d", ima.root.c_str(), number)
                            : LX_Format("%s_%s_inst", ima.root.c_str(), desc.c_str());
    ima_text_object_begin(object_name, geometry, position, ima.level, ima.hierarchy);
    if (geometry) {
      ima_text_object_body(d, object_surface, sphere, ground, mesh.triangles, mesh.box, d.face_count_set);
      // The text body counts its triangles itself but not the ground rectangle.
      if (ground) ++ima.polygons;
    }
    // Stays null for a nameless parent, which makes ima_text_links fall back to the parent's
    // number.
    const std::string* parent_desc = nullptr;
    if (parent_number) {
      auto it = ima.desc_name_of.find(parent_number);
      if (it != ima.desc_name_of.end()) parent_desc = &it->second;
    }
    ima_text_links(instance, object_name, geometry, parent_number, parent_desc);
  } else {
    Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, object_base.c_str(), &object_name);
    // Tells whether a primitive went into the definition; a sphere or ground that is refused still
    // counts as made if triangles follow.
    bool made = false;
    if (geometry) {
      Lx_Object_Define(object_name.c_str(), Lt_CMDEND);
      if (sphere) {
        LdVector centre = as_floats(ima_axes(d.position.value_or(TDDD_Vec3{})));
        float radius = static_cast<float>(d.size ? d.size->x : 1.0);
        made = Lx_Primitive(Lt_SPHERE, Lt_CENTERVERTEX, &centre, Lt_CMDSEP, Lt_RADIUS, &radius, Lt_CMDEND) == 0;
      } else if (ground) {
        float side = 10000.0f;
        float offset = static_cast<float>(d.position ? d.position->z : 0.0);
        made = Lx_Primitive(Lt_RECTANGLE, Lt_WIDTH, &side, Lt_CMDSEP, Lt_LENGTH, &side, Lt_CMDSEP, Lt_OFFSET, &offset,
                            Lt_CMDSEP, Lt_UPAXIS, ima.y_up ? Lt_YAXIS : Lt_ZAXIS, Lt_CMDEND) == 0;
        ++ima.polygons;
      }
      if (!mesh.triangles.empty()) {
        output_polygons(d, mesh);
        made = true;
      }
      Lx_Object_End(Lt_CMDEND);
      if (object_surface && made)
        Lx_Surfacelink(Lt_SURFACE, ima.surf_list[std::size_t(object_surface - 1)].scene_name.c_str(), Lt_OBJECT,
                       object_name.c_str(), Lt_CMDEND);
    }
    // An object left without a primitive is gone again: nothing to instance.
    geometry = geometry && made;
    if (geometry) {
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, instance_base.c_str(), &instance);
      Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object_name.c_str(), Lt_CMDEND);
      if (!mesh.triangles.empty()) {
        if (imagine_unify_normals) Lx_Manipulate_IndexedPolygons(object_name.c_str(), 0, Lt_UNIFYORIENTATION, Lt_CMDEND);
        if (imagine_point_normals_outward)
          Lx_Manipulate_IndexedPolygons(object_name.c_str(), 0, Lt_FLIPNORMALSOUTWARD, Lt_CMDEND);
        if (imagine_compute_normals) {
          float angle = imagine_smoothing_angle;
          Lx_Manipulate_IndexedPolygons(object_name.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND);
        }
      }
    }
    // The null instance holds both the object's own instance and its children's null instances, so
    // the hierarchy exists even where an object has no geometry.
    const std::string null_base = desc.empty() ? LX_Format("null instance #%d", number) : "null " + desc;
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, null_base.c_str(), &null_name);
    Lx_Add_Empty_Node(Lt_INSTANCE, null_name.c_str(), Lt_CMDEND);
    if (geometry) Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, null_name.c_str(), Lt_CMDEND);
    if (parent_node < 0) {
      Lx_Attach(Lt_INSTANCE, null_name.c_str(), Lt_OBJECT, ima.root_object.c_str(), Lt_CMDEND);
    } else {
      // This reference must not be used after the push_back below, which can move the nodes.
      Ima_Node& parent = ima.nodes[std::size_t(parent_node)];
      Lx_Attach(Lt_INSTANCE, null_name.c_str(), Lt_INSTANCE, parent.null_name.c_str(), Lt_CMDEND);
      ++parent.children;
    }
    Ima_Node node;
    node.null_name = null_name;
    node.instance = geometry ? instance : std::string();
    node.parent = parent_node;
    // The object's own instance counts as a child, so 1 beside a non-empty instance means that no
    // child nodes hang here. prune relies on that.
    node.children = geometry ? 1 : 0;
    ima.nodes.push_back(std::move(node));
  }
  // Taken before the recursion, because the children append nodes of their own.
  const int my_node = ima.text ? -1 : static_cast<int>(ima.nodes.size()) - 1;
  ++ima.object_number;
  // External references that stayed unresolved are passed over, as at the top level.
  for (const TDDD_Object* child = object.child.get(); child; child = child->next.get())
    if (!child->extr) convert_object(*child, number, my_node);
}

// Removes null instances left without children and lets a lone instance
// take the place of its null instance, parents before children, as a walk
// of the tree meets them.
void prune() {
  // Parents come first because convert_object records a node before it visits the children.
  for (Ima_Node& node : ima.nodes) {
    const std::string parent_name =
        node.parent < 0 ? ima.root_object : ima.nodes[std::size_t(node.parent)].null_name;
    const LdToken parent_kind = node.parent < 0 ? Lt_OBJECT : Lt_INSTANCE;
    if (node.parent >= 0 && ima.nodes[std::size_t(node.parent)].removed) continue;
    if (node.children == 0) {
      Lx_Detach(Lt_INSTANCE, node.null_name.c_str(), Lt_CMDEND);
      Lx_Remove(Lt_INSTANCE, node.null_name.c_str(), Lt_CMDEND);
      node.removed = true;
      // The parent was visited earlier in this loop, so the lower count does not bring it up
      // again.
      if (node.parent >= 0) --ima.nodes[std::size_t(node.parent)].children;
      continue;
    }
    if (!node.instance.empty() && node.children == 1) {
      // The instance is released from the null before the null is removed, then takes its place
      // under the parent. The parent's count stays as it was, one child replacing another.
      Lx_Detach(Lt_INSTANCE, node.instance.c_str(), Lt_CMDEND);
      Lx_Detach(Lt_INSTANCE, node.null_name.c_str(), Lt_CMDEND);
      Lx_Remove(Lt_INSTANCE, node.null_name.c_str(), Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, node.instance.c_str(), parent_kind, parent_name.c_str(), Lt_CMDEND);
      node.removed = true;
    }
  }
}

// In scene mode this runs before the walk with the observer's position, if there is one, and after
// it with just the up direction.
void set_camera(const TDDD_World* world, bool with_position) {
  LdVector up = ima.y_up ? LdVector{0, 1, 0} : LdVector{0, 0, 1};
  if (with_position && world && world->info && world->info->observer) {
    LdVector from = as_floats(ima_axes(world->info->observer->camera));
    Lx_Camera("default", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDEND);
  } else {
    Lx_Camera("default", Lt_ACTIVE, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDEND);
  }
}

void make_env_texture() {
  int exists = 0;
  // An existing texture of this name is reused, so calling this for several surfaces creates it
  // once.
  if (Lx_Handle_Name_Exists(kImaEnvTexture, &exists, Lt_TEXTURE, Lt_CMDEND) == 0 && exists) return;
  Lx_Texture(kImaEnvTexture, Lt_IMAGE, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_TEXTUREIMAGE, Lt_TIFF, kImaEnvImage,
             Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  Import_IO_SaveHandleName(Lt_TEXTURE, kImaEnvTexture);
}

}  // namespace

// Returns a 1-based number, leaving 0 for no surface. The name id is part of the key, so equal
// colours under different names give separate surfaces, while nameless objects share theirs.
int ima_find_surface(const TDDD_RGB& colour, std::uint8_t filter, std::uint8_t reflect, int name_id) {
  const Ima_Surface_Key key{name_id, colour[0], colour[1], colour[2], filter, reflect};
  auto found = ima.surf_index.find(key);
  if (found != ima.surf_index.end()) return found->second;
  Ima_Surface s;
  s.colour = colour;
  s.filter = filter;
  s.reflect = reflect;
  s.name_id = name_id;
  ima.surf_list.push_back(s);
  const int number = static_cast<int>(ima.surf_list.size());
  ima.surf_index.emplace(key, number);
  ++ima.surfaces;
  // Text mode needs no scene name: the number alone gives the name, and the footer writes the
  // definition.
  if (ima.text) return number;
  const std::string key_text = name_id >= 0 ? LX_Format("%s #%d", ima.names[std::size_t(name_id)].c_str(), number)
                                            : LX_Format("surface #%d", number);
  // Cuts the number off again at the last '#': "wheel #2 #5" gives "wheel #2 " and "surface #5"
  // gives "surface ", each keeping its trailing space.
  const std::string base = key_text.substr(0, key_text.rfind('#'));
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, base.c_str(), &name);
  ima.surf_list.back().scene_name = name;
  LdColor rgb{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
  float opacity = 1.0f - filter / 255.0f;
  Lx_Surface(name.c_str(), Lt_COLOR, Lt_RGB, &rgb, Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &opacity, Lt_CMDEND);
  float coefficient = reflect / 255.0f;
  // Reflect levels 0 to 2 stay below the threshold (2 / 255 is about 0.008) and get no environment
  // map; 3 gives about 0.012 and does.
  if (coefficient > 0.01f) {
    make_env_texture();
    Lx_Surface(name.c_str(), Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_REFLECTCOEFF, &coefficient, Lt_TEXTURELINK,
               kImaEnvTexture, Lt_CMDEND);
  }
  return number;
}

// Returns 0 on success and 1 on failure. Text mode needs both an output and a world; scene mode
// accepts a null world and then makes just the root and the camera.
int Imagine_Write_Lumora(TDDD_World* world, short text_mode, FILE* out, const char* path, const char* root_name,
                         short compute_normals, float smoothing_angle, short y_up) {
  imagine_compute_normals = compute_normals;
  imagine_smoothing_angle = smoothing_angle;
  if (text_mode && (!out || !world)) return 1;
  Import_IO_Display_Info_Text(kImaConvertingText);
  // Starts from a fresh state, so names, numbers and surfaces of an earlier import do not carry
  // over.
  ima = Ima_Builder{};
  ima.text = text_mode != 0;
  ima.out = out;
  ima.y_up = y_up != 0;
  const std::string file = path ? path : "";
  ima.root = root_name && *root_name ? root_name : Import_IO_ExtractBaseFileName(file);
  ima.surf_list.reserve(100);
  int result = 0;
  try {
    // The root must exist before the walk, since top-level objects are attached to it as they are
    // made.
    if (!ima.text) Import_IO_MakeSaveAndAttachRootObject(file.c_str(), &ima.root_object);
    else ima_text_header(*world, path);
    const bool observer = world && world->info && world->info->observer;
    if (observer && !ima.text) set_camera(world, true);
    if (world)
      for (const TDDD_Object* top = world->objects.get(); top; top = top->next.get()) {
        ++ima.hierarchy;
        ima.level = 0;
        // Slots for levels 0 and 1; top-level objects are converted at level 1, so their position
        // restarts at 1 in each hierarchy.
        ima.sibling_position.assign(2, 0);
        if (!top->extr) convert_object(*top, 0, -1);
      }
    if (ima.text) {
      ima_text_footer();
    } else {
      prune();
      set_camera(world, false);
    }
    Import_IO_printf("%s", kImaStatistics[0]);
    // The order must match kImaStatistics, whose entry 0 is the heading, hence i + 1 below.
    const long values[] = {ima.objects, ima.polygons, ima.surfaces, ima.lights};
    for (std::size_t i = 0; i < std::size(values); ++i) Import_IO_printf(kImaStatistics[i + 1], values[i]);
  } catch (const LX_Abort&) {
    result = 1;
  } catch (const std::bad_alloc&) {
    Import_IO_Say_Shortage("Imagine_Write_Lumora()");
    result = 1;
  }
  if (result && !ima.text) {
    try {
      // An abort can strike between Lx_Object_Define and Lx_Object_End, so an open definition is
      // abandoned before the clean-up. Text mode skips this and leaves what it has written.
      LX_Abandon_Object_Definition();
      Import_IO_Abort_Cleanup();
    } catch (const LX_Abort&) {
      // A clean-up that aborts in turn removes what it could.
    }
  }
  // Reset after the clean-up on success and failure alike, which releases the lists and forgets
  // the output pointer.
  ima = Ima_Builder{};
  return result;
}
