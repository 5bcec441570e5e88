// Objects, polygons and vertices: the polygon children of one node become
// one indexed-polygon mesh (subfaces after their polygon), in the toolkit's
// Y-up axes, with attributes that carry nothing dropped, and each polygon's
// surface.
#include <cmath>
#include <cstring>

#include "translator/importers/openflight/flt_import.h"

namespace {

// Corners the record was made for.
std::int32_t openflight_capacity;

// Frees the record on every way out, a user abort included.
struct Record_Guard {
  LdIndexedPolygons record{};
  // Set only once the allocation has succeeded, so a record that was never filled is not handed to
  // the toolkit to free.
  bool allocated = false;
  ~Record_Guard() {
    if (allocated) Lx_Free_IndexedPolygons(&record, Lt_CMDEND);
  }
};

constexpr char kMeshCaller[] = "openflight_object_to_mesh()";

// A mesh that memory cannot hold leaves the import: the database would
// lose its polygons without a word.
bool allocate(Record_Guard* g, std::int32_t polygons, std::int32_t corners) {
  // Polygons without a single child give no corners, and then no record is made.
  if (polygons <= 0 || corners <= 0) return false;
  // The sizes are upper bounds from openflight_count_subfaces: a quad with one triangle subface
  // asks for 2 polygons and 7 corners.
  if (Lx_Alloc_IndexedPolygons(&g->record, polygons, corners, corners, corners, corners, corners, 0, 0, 0, 0, 1,
                               Lt_CMDEND) != 0) {
    if (Import_IO_Ran_Short()) Import_IO_Report_Shortage(kMeshCaller);
    return false;
  }
  g->allocated = true;
  // openflight_polygon_vertices gets only the record, so it takes its limit from here; each new
  // record must set it again.
  openflight_capacity = corners;
  LdIndexedPolygons& r = g->record;
  // From here on the counts say how much is filled, and openflight_polygon_vertices appends at
  // them, so they must start at 0.
  r.num_polygons = r.num_indices = r.num_vertices = r.num_normals = r.num_colors = r.num_textures = 0;
  return true;
}

// Drops the colours, the texture coordinates and the normals that carry
// nothing, and cleans the rest.
void clean(LdIndexedPolygons& r) {
  // Each corner has its own vertex, so one index j serves all the arrays. An index of -1 means the
  // corner has no such attribute, and an attribute that no corner has is dropped whole.
  const std::int32_t n = r.num_vertices;
  bool any = false;
  for (std::int32_t j = 0; j < n; ++j) {
    LdVector& c = r.colors[j];
    if (std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z)) c = {0, 0, 0}, r.color_indices[j] = -1;
    if (r.color_indices[j] >= 0) any = true;
  }
  if (!any) {
    r.num_colors = 0;
    Lx_Free_Memory(r.colors), r.colors = nullptr;
    r.color_indices = nullptr;  // part of the index block
  }
  any = false;
  for (std::int32_t j = 0; j < n; ++j) {
    LdVector& t = r.textures[j];
    for (float* c : {&t.x, &t.y}) {
      // NaN has to be replaced first, because it compares false with the limit below and would
      // stay.
      if (std::isnan(*c)) *c = 0.0f;
      if (std::fabs(*c) < 1e-6f) *c = 0.0f;
    }
    if (std::fabs(t.x) > 1e-5f && std::fabs(t.y) > 1e-5f) any = true;
  }
  if (!any) {
    r.num_textures = 0;
    // Both live in the record's blocks, which go with the record.
    r.textures = nullptr;
    r.texture_indices = nullptr;
  }
  any = false;
  for (std::int32_t j = 0; j < n; ++j) {
    LdVector& v = r.normals[j];
    if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) v = {0, 1, 0}, r.normal_indices[j] = -1;
    for (float* c : {&v.x, &v.y, &v.z})
      if (std::fabs(*c) < 1e-6f) *c = 0.0f;
    // Setting tiny components to 0 can leave no direction at all, for example from (1e-7, 0, 0).
    // The corner then gets a harmless unit vector and the index -1, which marks it as having no
    // normal.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v = {0, 1, 0}, r.normal_indices[j] = -1;
    if (r.normal_indices[j] >= 0) any = true;
  }
  if (!any) {
    r.num_normals = 0;
    r.normals = nullptr;
    r.normal_indices = nullptr;
  }
}

// Defines the object holding the record; its saved name.
std::string define_object(const std::string& wanted, LdIndexedPolygons& r) {
  std::string object;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, openflight_cut(wanted).c_str(), &object);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  const int refused = Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_DATA, &r, Lt_CMDSEP, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  // A primitive refused for want of memory takes the polygons with it.
  if (refused && Import_IO_Ran_Short()) Import_IO_Report_Shortage(kMeshCaller);
  ++openflight_stats.objects;
  openflight_stats.polygons += r.num_polygons;
  openflight_stats.vertices += r.num_vertices;
  return object;
}

bool finite(const LdVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Counts the subfaces at all depths and their children, but not the polygon itself, which callers
// add. A quad with a triangle subface that has a triangle subface of its own gives 2 subfaces and
// 6 corners. Children that are no vertices are counted too, so the corners are an upper bound.
void openflight_count_subfaces(mgrec* polygon, std::int32_t* subfaces, std::int32_t* corners) {
  *subfaces = 0;
  *corners = 0;
  for (mgrec* c = mgGetNestedChild(polygon); c; c = mgGetNext(c)) {
    if (mgGetCode(c) != fltPolygon) continue;
    std::int32_t s = 0, k = 0;
    openflight_count_subfaces(c, &s, &k);
    *subfaces += 1 + s;
    *corners += mgCountChild(c) + k;
  }
}

// Appends the polygon and then, by recursion, its subfaces. Corners are written past the filled
// part with the local position j, and the record's counts move only when the polygon is accepted,
// so a dropped one leaves no trace.
void openflight_polygon_vertices(mgrec* db, mgrec* polygon, LdIndexedPolygons* record) {
  LdIndexedPolygons& r = *record;
  std::int32_t j = r.num_vertices;
  const std::int32_t first = j;
  std::int32_t taken = 0;
  bool no_normal = false, bad = false;
  // The polygon's own matrix, then the change of axes.
  LdMatrix p = openflight_zup_to_yup;
  double m[16];
  if (mgGetMatrix(polygon, fltRecord(fltMatrix), m)) {
    LdMatrix single;
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) single.m[row][k] = static_cast<float>(m[4 * row + k]);
    // The vertices are still in file axes, so the change of axes comes once, after the polygon's
    // matrix; openflight_converted_matrix needs it on both sides.
    Lx_Matrix_Multiply(1, &single, &openflight_zup_to_yup, &p);
  }
  for (mgrec* c = mgGetChild(polygon); c; c = mgGetNext(c)) {
    if (mgGetCode(c) != fltVertex) {
      openflight_debug("Polygon has non-vertex child.\n");
      continue;
    }
    if (j >= openflight_capacity) break;
    r.color_indices[j] = -1;
    // Indices count from 1: the corner at position 0 gets index 1.
    r.vertex_indices[j] = r.normal_indices[j] = r.texture_indices[j] = j + 1;
    r.colors[j] = {0, 0, 0};
    double x = 0, y = 0, z = 0;
    mgGetIcoord(c, fltRecord(fltIcoord), &x, &y, &z);
    LdVector v{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &v, &p, &r.vertices[j]);
    if (!finite(r.vertices[j])) bad = true;
    float i = 0, jn = 0, k = 0;
    mgGetVector(c, fltRecord(fltVNormal), &i, &jn, &k);
    // A missing normal leaves the zeros set above and so counts as none, like one that is nearly
    // zero.
    if (std::fabs(i) < 1e-5f && std::fabs(jn) < 1e-5f && std::fabs(k) < 1e-5f) {
      r.normal_indices[j] = -1;
      r.normals[j] = {0, 0, 0};
      no_normal = true;
    } else {
      // Turned, not moved, and not renormalised.
      r.normals[j] = {i * p.m[0][0] + jn * p.m[1][0] + k * p.m[2][0], i * p.m[0][1] + jn * p.m[1][1] + k * p.m[2][1],
                      i * p.m[0][2] + jn * p.m[1][2] + k * p.m[2][2]};
    }
    float u = 0, tv = 0;
    // The addresses must be of floats, and the closing 0 ends the list of pairs.
    mgGetAttList(c, fltData(fltVU), &u, fltData(fltVV), &tv, 0);
    r.textures[j] = {u, tv, 0};
    ++j;
    ++taken;
  }
  // A polygon of fewer than 3 corners, or with a position that is no
  // number, is dropped: the next one reuses its entries.
  if (taken >= 3 && !bad) {
    const std::int32_t p_index = r.num_polygons;
    std::string surface;
    if (openflight_polygon_surface(db, polygon, &surface)) {
      // One byte more than the name for its terminating zero; if the memory is refused, the
      // polygon simply goes without a surface name.
      r.surface_names[p_index] = static_cast<char*>(Lx_Alloc_Memory(0, 1, static_cast<std::int64_t>(surface.size()) + 1));
      if (r.surface_names[p_index]) std::memcpy(r.surface_names[p_index], surface.c_str(), surface.size() + 1);
    }
    // One corner without a normal takes the normals of the whole polygon, so none is left with a
    // mix.
    if (no_normal)
      for (std::int32_t q = first; q < j; ++q) r.normal_indices[q] = -1;
    r.vertices_per_polygon[p_index] = taken;
    ++r.num_polygons;
    ++openflight_abort_data.count2;
    // Accepts the corners: after a quad, a triangle starts at 4 and leaves all five counts at 7.
    r.num_indices = r.num_vertices = r.num_normals = r.num_colors = r.num_textures = j;
  }
  // Subfaces are taken even when their polygon was dropped; they then start at the entries it
  // would have had.
  for (mgrec* s = mgGetNestedChild(polygon); s; s = mgGetNext(s))
    if (mgGetCode(s) == fltPolygon) openflight_polygon_vertices(db, s, record);
}

// Returns 0 when the node has no polygon children. Otherwise it returns 1, and name stays empty if
// no mesh came of them, so callers must look at name to know whether an instance exists.
int openflight_object_to_mesh(mgrec* db, const char* parent_name, LdToken parent_kind, mgrec* node,
                              std::string* name) {
  name->clear();
  // Summed in 64 bits so that a total beyond the record's 32-bit counts is seen and refused below.
  std::int64_t polygons = 0, corners = 0;
  for (mgrec* c = mgGetChild(node); c; c = mgGetNext(c)) {
    if (mgGetCode(c) != fltPolygon) continue;
    std::int32_t s = 0, k = 0;
    openflight_count_subfaces(c, &s, &k);
    polygons += 1 + s;
    corners += mgCountChild(c) + k;
  }
  if (polygons == 0) return 0;
  Record_Guard g;
  if (polygons > INT32_MAX || corners > INT32_MAX || !allocate(&g, static_cast<std::int32_t>(polygons),
                                                               static_cast<std::int32_t>(corners)))
    return 1;
  std::int64_t handled = 0;
  for (mgrec* c = mgGetChild(node); c; c = mgGetNext(c)) {
    // Asked before the first polygon and again after each ten. Leaving from here is why the record
    // sits in a guard.
    if (handled % 10 == 0 && Import_IO_Check_For_Abort(&openflight_abort_data)) Import_IO_Abort_Import("user abort");
    if (mgGetCode(c) != fltPolygon) continue;
    ++handled;
    openflight_polygon_vertices(db, c, &g.record);
  }
  LdIndexedPolygons& r = g.record;
  if (r.num_polygons < 1 || r.num_vertices < 3) return 1;
  clean(r);
  const std::string wanted = mgGetName(node);
  const std::string object = define_object(wanted, r);
  std::string instance;
  // The object and its instance start from the same node name, but each is made unique under its
  // own kind, so the two saved names may differ.
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, openflight_cut(wanted).c_str(), &instance);
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), parent_kind, parent_name, Lt_CMDEND);
  *name = instance;
  return 1;
}

// Makes the object only, with no instance, and returns 0 where openflight_object_to_mesh would
// return 1 with an empty name. The 1 added to the subfaces is the polygon itself.
int openflight_polygon_mesh(mgrec* db, mgrec* polygon, const std::string& name, std::string* object) {
  std::int32_t s = 0, k = 0;
  openflight_count_subfaces(polygon, &s, &k);
  const std::int64_t corners = std::int64_t{mgCountChild(polygon)} + k;
  Record_Guard g;
  if (corners > INT32_MAX || !allocate(&g, 1 + s, static_cast<std::int32_t>(corners))) return 0;
  openflight_polygon_vertices(db, polygon, &g.record);
  LdIndexedPolygons& r = g.record;
  if (r.num_polygons < 1 || r.num_vertices < 3) return 0;
  clean(r);
  *object = define_object(name, r);
  return 1;
}
