// Three scene-building passes of the Strata StudioPro importer: polygon
// records placed by the instances of one group become one object of
// polygons with holes, each ordered Bezier mesh one object of Bezier
// patches, and every instance record a scene instance.
#include <cstring>

#include "translator/importers/strata/strata_import.h"

namespace {

constexpr std::int32_t kHoleMarker = -999;

bool geometry_selected() { return (strata_import_select_flag & kStrataSelectGeometry) != 0; }

// The polygon entry an instance entry places, or 0.
std::int32_t placed_polygon(std::int32_t entry) {
  const Hierarchy_Entry& e = Entry(entry);
  if (!e.instance) return 0;
  const std::int32_t target = e.instance->theEntity;
  return Strata_Valid_Entry(target) && Entry(target).polygon ? target : 0;
}

// One polygon with its holes as separate contours of one indexed-polygon
// primitive of the object being defined; the polygon's records go after.
void Create_Polygon_Primitive(std::int32_t entry) {
  Hierarchy_Entry& p = Entry(entry);
  // Placed twice in one group: its primitive was made at the first.
  if (!p.polygon) return;
  std::vector<LdVector> vertices;
  std::vector<std::int32_t> indices;
  if (p.hole) vertices = p.hole->points;
  for (std::int32_t i = 1; i <= static_cast<std::int32_t>(vertices.size()); ++i) indices.push_back(i);
  for (std::int32_t hole : p.polygon->holes) {
    const Hierarchy_Entry& h = Strata_Entry(hole, "polygon hole");
    // A hole without points adds no contour.
    if (!h.hole || h.hole->points.empty()) continue;
    indices.push_back(kHoleMarker);
    for (const LdVector& v : h.hole->points) {
      vertices.push_back(v);
      indices.push_back(static_cast<std::int32_t>(vertices.size()));
    }
  }
  if (geometry_selected() && !vertices.empty()) {
    std::int32_t one = 1, count = static_cast<std::int32_t>(indices.size()),
                 points = static_cast<std::int32_t>(vertices.size());
    Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &one, Lt_CMDSEP, Lt_VERTICESPERPOLY, &count, Lt_CMDSEP,
                 Lt_VERTEX, &points, vertices.data(), indices.data(), Lt_CMDEND);
  }
  p.hole.reset();
  p.polygon.reset();
}

// Merges the polygons that the siblings reached along `link` place.
template <typename Next>
void merge_siblings(std::int32_t start, Next next) {
  for (std::int32_t s = next(Entry(start)); s > 0;) {
    Strata_Walk_Step();
    const std::int32_t following = next(Entry(s));
    if (const std::int32_t q = placed_polygon(s)) {
      Create_Polygon_Primitive(q);
      Remove_Hierarchy_Subtree(s);
    }
    s = following;
  }
}

}  // namespace

void Create_Polygons() {
  Strata_Pass_Start();
  for (std::int32_t e = 1; e <= stra.total_num_obj; ++e) {
    if (const std::int32_t p = placed_polygon(e)) {
      // Without geometry no object is opened: it would stay empty.
      std::string name;
      if (geometry_selected()) {
        Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "Polygons", &name);
        Lx_Object_Define(name.c_str(), Lt_CMDEND);
      }
      merge_siblings(e, [](const Hierarchy_Entry& h) { return h.next_sibling; });
      merge_siblings(e, [](const Hierarchy_Entry& h) { return h.prev_sibling; });
      Create_Polygon_Primitive(p);
      if (geometry_selected()) {
        Lx_Object_End(Lt_CMDEND);
        Entry(p).name = name;
        Entry(p).kind = Lt_OBJECT;
      }
    }
    Strata_Pass_Step(e, false);
  }
}

void Process_Bezier() {
  Strata_Pass_Start();
  // Patch records stay until every mesh is built: a mesh may name patches
  // that come after it or before it in the file.
  for (std::int32_t m = 1; m <= stra.total_num_obj; ++m) {
    Hierarchy_Entry& e = Entry(m);
    if (!e.bezier_mesh) continue;
    const Strata_Bezier_Mesh& mesh = *e.bezier_mesh;
    for (std::int32_t patch : mesh.index) {
      const Hierarchy_Entry& p = Strata_Entry(patch, "Bezier mesh patch");
      if (!p.bezier_patch)
        Strata_Fail("Bad file format (a Bezier mesh names an object that is no Bezier patch). Aborting.\n");
    }
    if (geometry_selected()) {
      std::string name;
      Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "Bezier Mesh", &name);
      Lx_Object_Define(name.c_str(), Lt_CMDEND);
      for (std::int32_t patch : mesh.index) {
        const Strata_Bezier_Patch& p = *Entry(patch).bezier_patch;
        LdVector points[16];
        for (int k = 0; k < 16; ++k) points[k] = {p.xb.m[k], p.yb.m[k], p.zb.m[k]};
        std::int32_t four = 4;
        Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES,
                     points, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
      }
      Lx_Object_End(Lt_CMDEND);
      e.name = name;
      e.kind = Lt_OBJECT;
    }
    Strata_Pass_Step(m, false);
  }
  for (std::int32_t m = 1; m <= stra.total_num_obj; ++m) {
    Hierarchy_Entry& e = Entry(m);
    if (!e.bezier_mesh) continue;
    for (std::int32_t patch : e.bezier_mesh->index) {
      Hierarchy_Entry& p = Entry(patch);
      if (geometry_selected() && !p.name.empty()) Lx_Remove(Lt_OBJECT, p.name.c_str(), Lt_CMDEND);
      // A patch named twice is cleared once.
      if (p.bezier_patch || !p.name.empty()) Clear_hierarchy_data_Entry(patch);
    }
    e.bezier_mesh.reset();
  }
  // The patches that belong to no mesh keep their single-patch objects.
  for (std::int32_t m = 1; m <= stra.total_num_obj; ++m) Entry(m).bezier_patch.reset();
}

void Instantiate_Tree() {
  Strata_Pass_Start();
  for (std::int32_t e = 1; e <= stra.total_num_obj; ++e) {
    Hierarchy_Entry& E = Entry(e);
    if (!E.instance) {
      Strata_Pass_Step(e, false);
      continue;
    }
    const Strata_Instance& r = *E.instance;
    const std::int32_t t = r.theEntity;
    Hierarchy_Entry& T = Strata_Entry(t, "instanced entity");
    std::string name;
    bool made = true;
    if (T.kind == Lt_OBJECT && !T.name.empty()) {
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, T.name.c_str(), &name);
      Lx_Add_Instance(Lt_INSTANCE, name.c_str(), Lt_OBJECT, T.name.c_str(), Lt_CMDEND);
      E.master = t;
    } else if (T.kind == Lt_INSTANCE && !T.name.empty() && t != e) {
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, (T.name + " instance").c_str(), &name);
      Lx_Add_Empty_Node(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
      Lx_Instance(name.c_str(), Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_INHERITHIDDENFLAG, Lt_ENABLED, Lt_ON,
                  Lt_CMDSEP, Lt_CMDEND);
      E.first_child = t;
      T.parent = e;
    } else {
      made = false;
    }
    if (!made) {
      Remove_Hierarchy_Subtree(e);
      Strata_Pass_Step(e, false);
      continue;
    }
    const bool of_object = E.master == t;
    E.name = name;
    E.kind = Lt_INSTANCE;
    if (r.hasCachedTransform) {
      LdMatrix m;
      std::memcpy(&m, r.transform.m, sizeof m);
      Lx_Transform(Lt_INSTANCE, name.c_str(), Lt_MATRIX, &m, Lt_CMDEND);
    }
    LdVector origin{r.cachedOrigin.x, r.cachedOrigin.y, r.cachedOrigin.z};
    Lx_Transform(Lt_INSTANCE, name.c_str(), Lt_POSTMULTIPLY, Lt_TRANSLATE, &origin, Lt_CMDEND);
    if (of_object)
      Lx_Instance(name.c_str(), Lt_INHERITHIDDENFLAG, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_HIDDEN, Lt_ENABLED,
                  (r.flags & 0x80) ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_CMDEND);
    if (r.numShaderRecords > 0 && !r.shaders.empty() && r.shaders[0].theShader != 0) {
      const std::int32_t shader = r.shaders[0].theShader;
      if (!Strata_Entry(shader, "shader").name.empty()) {
        E.surface_entry = shader;
        E.shader_records = std::make_unique<std::vector<ShaderRecord>>(r.shaders);
      }
    }
    E.instance.reset();
    Strata_Pass_Step(e, false);
  }
}
