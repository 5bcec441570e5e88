// Operations on indexed-polygon meshes: the polygon normal, welding,
// vertex normals and the repairs of the exporters' path, flagged subsets
// and the per-polygon surface list, orientation and smoothing groups, and
// the editing operations behind Lx_Manipulate_IndexedPolygons.
//
// Operations that can replace or remove a mesh take the address of the
// caller's mesh pointer. Every operation leaves a mesh that satisfies the
// invariants of indexed_polygons.h (see mesh_validate.h), with its
// per-polygon flags rebuilt; a failure or user interrupt leaves the mesh as
// it was.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"

struct Comm_Type;

// --- normals and welding ------------------------------------------------------

// Newell normal of the entries before the first hole marker; 1, or 0 with
// (0, 0, 1) when none can be found. Entries outside 1..vertex_count (when
// vertex_count >= 0) are skipped.
int make_indexed_normal(const LdVector* vertices, const std::int32_t* indices, std::int16_t count,
                        float* normal, std::int32_t vertex_count = -1);

// What a vertex weld does with the polygons left without a normal (a line
// or a point): removed, or kept for a writer that keeps every polygon as
// the other writers do.
enum class LX_Flat_Polygons { remove, keep };

// Welds the values of one attribute (Lt_ALL: all seven in turn) within the
// tolerance: the number of values removed; -999 when a vertex weld left no
// polygon (the mesh is freed, *mesh null); -2 on failure or interrupt.
int LX_Combine_Coordinates_FrontEnd(LX_IndexedPolygons_Struct** mesh, LdToken attribute, float tolerance,
                                    LX_Flat_Polygons flat = LX_Flat_Polygons::remove);
// One attribute: values removed; -999 as above (vertices only); -1 on
// failure or interrupt.
int LX_IndexedPolygons_Combine_Coordinates(LdToken attribute, LX_IndexedPolygons_Struct** mesh,
                                           LX_IP_Attribute* slot, float tolerance,
                                           LX_Flat_Polygons flat = LX_Flat_Polygons::remove);
// The weld of one attribute's n values built aside, as the above makes it:
// the group leaders in *new_values (*groups of them) and an index array of
// `corners` entries where each entry of `read` (walked polygon by polygon)
// that names a value names its group's; other entries keep theirs when
// keep_other, else are 0. 0, or -1 on failure or interrupt (nothing made).
int LX_IP_Weld_Attribute(const LdVector* values, std::int32_t n, const std::int32_t* read, bool keep_other,
                         std::int32_t polygons, const std::int16_t* per_polygon, std::int32_t corners,
                         float tolerance, const char* name, LdVector** new_values, std::int32_t* groups,
                         std::int32_t** new_indices);

// Vertex normals by smoothing angle (Lt_ANGLE, degrees) or by per-polygon
// smoothing masks (Lt_BITMASKS): the number of normals made, 0 for a mesh
// without polygons, -1 on interrupt.
int LX_IndexedPolygons_Calc_Normals(LdToken mode, LX_IndexedPolygons_Struct* mesh, float angle,
                                    const std::int32_t* masks);
// Facet normals into a normal slot of one value per polygon.
void LX_Calc_IP_VertexNormals_From_GeoNormals(LX_IndexedPolygons_Struct* mesh);
// Points every "no value" entry of an own index array at an appended default.
void LX_RemoveNegativeIndicesFromArray(LX_IP_Attribute* slot, std::int32_t indices, const float* fallback);
// Gives corners without a normal their polygon's facet normal.
void LX_RemoveNegativeIndicesFromNormalArray(LX_IndexedPolygons_Struct* mesh);

// --- subsets and the surface list ----------------------------------------------

// Marks of the values that flagged polygons use, one record per slot. Only
// what the flagged polygons span is walked and kept, so that copying a small
// part of a large mesh costs the part: flagged polygons lie in
// [first_polygon, end_polygon), whose entries start at first_entry, and the
// values they use in [first_value, end_value); used and new_number hold one
// entry per value of that range (value v at v - first_value).
struct LX_IP_Element_Marks {
  unsigned char* used;       // null when no value is used
  std::int32_t count;        // values used
  std::int32_t* new_number;  // 0-based number in the copy, -1 when unused
  std::int32_t first_value, end_value;
  std::int32_t first_polygon, end_polygon;
  std::int64_t first_entry;
};
void LX_Flag_Elements(LX_IP_Element_Marks* marks, const LX_IndexedPolygons_Struct* source,
                      const unsigned char* flags, int slot);
void LX_Free_Element_Marks(LX_IP_Element_Marks* marks);
// Appends the used values of slot (transformed when a matrix is given) to
// the target slot from first_value on and copies the index entries of the
// flagged polygons (all when flags is null) from first_entry on.
void LX_Copy_IndexedPolygon_Elements(const LX_IP_Element_Marks* marks, const LdMatrix* matrix,
                                     const unsigned char* flags, const LX_IndexedPolygons_Struct* source,
                                     int slot, LX_IP_Attribute* target, std::int32_t first_value,
                                     std::int64_t first_entry);

// A split of one mesh into many subsets, one copy of flagged polygons each
// (a file's groups into objects of their own). Finding the flagged polygons
// of a copy walks the flags of the whole mesh, and the index entries before
// them are counted from the first polygon, so that each copy costs the
// whole mesh: while a run is open, the entries before each polygon of the
// source mesh are counted once, and each copy may be told where its flagged
// polygons lie (Expect), so that it costs the polygons it spans. The mesh
// copied from must not change while the run is open. A run opened inside
// another does nothing.
class LX_IP_Subset_Run {
 public:
  LX_IP_Subset_Run();
  ~LX_IP_Subset_Run();
  LX_IP_Subset_Run(const LX_IP_Subset_Run&) = delete;
  LX_IP_Subset_Run& operator=(const LX_IP_Subset_Run&) = delete;
  // Every polygon the next copy's flags mark lies in [first, end).
  void Expect(std::int32_t first, std::int32_t end);

 private:
  bool open_ = false;
};

// Copies the flagged polygons into the object named target (merging with its
// first mesh primitive); the number of polygons copied.
int LX_Copy_Flagged_IndexedPolygons(Comm_Type* source_object, LX_Prim_Node* source, const char* target,
                                    const unsigned char* flags, const LdMatrix* matrix);
// Copies the flagged polygons into a free-standing mesh (*result); the
// number of polygons copied, 0 when nothing was made.
int LX_Copy_Flagged_IndexedPolygons_Variation2(LX_IndexedPolygons_Struct* source,
                                               LX_IndexedPolygons_Struct** result, const unsigned char* flags,
                                               std::int16_t compress_source, std::int16_t compress_result);
// Deletes the flagged polygons; the mesh is replaced (or freed and *mesh
// set to null when all go). The caller's flags are inverted on a partial
// delete. The number deleted.
int LX_Delete_Selected_IndexedPolygons(LX_IndexedPolygons_Struct** mesh, unsigned char* flags);
// The same for a mesh primitive of an object: the primitive is replaced in
// place, or removed (and the object too when it has no primitive left).
int LX_Delete_Flagged_Primitive_Polygons(Comm_Type* object, LX_Prim_Node* prim, unsigned char* flags);

// Surface-list forms: expanded (every entry set, the marker surface for the
// inherited one) and compressed (empty = as the polygon before).
void expand_ip_surface_list(LX_IndexedPolygons_Struct* mesh);
// 1 when every entry is now empty (the caller then frees the list).
int optimize_ip_surface_list(Surface_Type** list, std::int32_t polygons);
// Releases every entry and frees the list.
void LX_Free_IP_Surface_List(LX_IndexedPolygons_Struct* mesh);

// The surface of each polygon, whichever form the list is in (a weld or a
// deletion leaves it compressed): an empty entry repeats the polygon
// before; an empty first entry and the inherited-surface marker are the
// surface in force (the marker stays when none is); a mesh without a list
// has the surface in force everywhere. Every reader of a polygon's surface
// reads it here.
class LX_IP_Settled_Surfaces {
 public:
  explicit LX_IP_Settled_Surfaces(const LX_IndexedPolygons_Struct* mesh);
  // Polygon p's surface; p never goes down from one call to the next.
  Surface_Type* At(std::int32_t p);

 private:
  Surface_Type* const* list_;
  Surface_Type* current_;
  Surface_Type* marker_;
  std::int32_t at_ = -1;
  Surface_Type* raw_ = nullptr;  // polygon at_'s entry after the expansion
};
// Every polygon's surface as LX_IP_Settled_Surfaces gives it.
std::vector<Surface_Type*> LX_IP_Polygon_Surfaces(const LX_IndexedPolygons_Struct* mesh);

// --- orientation and smoothing groups ---------------------------------------------

// Reverses one polygon's contours in one index array.
void LX_Reverse_Polygon_Corners(std::int32_t* entries, const std::int32_t* vertex_entries, std::int32_t n);
// Reverses the polygon starting at entry `first` in every distinct index array.
void LX_Reverse_IP_Polygon(LX_IndexedPolygons_Struct* mesh, std::int64_t first, std::int32_t n);
void LX_FlipAllIPNormals(LX_IndexedPolygons_Struct* mesh);
int LX_Flip_Normals_By_Volume(LX_IndexedPolygons_Struct* mesh, std::int16_t outward);
int LX_Reorient_Polygons(LX_IndexedPolygons_Struct* mesh);
// The edge at corner k: 1 with its two 0-based vertex numbers, 0 at a marker.
int LX_Polygon_Edge(const std::int32_t* entries, std::int32_t k, std::int32_t n, std::int32_t* a,
                    std::int32_t* b);
int LX_ComputeSmoothingGroups(LX_IndexedPolygons_Struct* mesh, std::int32_t** masks, LX_Prim_Node* prim);

// --- editing ---------------------------------------------------------------------

// Removes polygons that repeat an earlier one (in any vertex order) within
// the tolerance: the number removed, -2 on interrupt.
int LX_Remove_Double_Sided_Polygons(LX_IndexedPolygons_Struct** mesh, float tolerance);
// Rewrites the mesh so that every attribute shares the vertex indices: 0,
// -1 on interrupt or, after a report, when memory ran out (mesh unchanged).
int LX_IndexedPolygons_CombineToSingleIndiceArray(LX_IndexedPolygons_Struct** mesh);
