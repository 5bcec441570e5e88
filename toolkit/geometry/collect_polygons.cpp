// Polygon collection: the sink of Do_SendPolygonData that cleans each
// delivered polygon, fans or hands it to tessellation, and appends it to
// three process-wide element arrays; and the conversion of what was
// gathered into one indexed-polygon mesh.
#include "toolkit/geometry/collect_polygons.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/element_array.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/texture_projection.h"

namespace {

// One three-float element of the vertex stream. It carries no tag, so only the corner's mask and
// the fixed write order tell whether it is a colour, a normal, a tangent or a position.
struct Unit {
  float v[3];
};

// The surface pointer is held without a reference of its own; Convert takes one when it enters the
// surface in the mesh, so the surface must live until then.
struct Polygon_Record {
  std::int16_t count;
  Surface_Type* surface;
};

constexpr std::uint16_t kUnitsPerChunk = 40000;
constexpr std::uint16_t kMasksPerChunk = 40000;
constexpr std::uint16_t kPolygonsPerChunk = 10000;

// Three parallel streams without links between them: one record per polygon, one mask per corner,
// one to six units per corner. A triangle with normals alone gives one record of count 3, three
// masks of 4 and six units (normal, position, three times over). Reading has to replay the writing
// order exactly.
LX_Element_Array vertex_data = nullptr;
LX_Element_Array masks = nullptr;
LX_Element_Array polygon_records = nullptr;

void put_unit(const float* v) {
  auto* u = static_cast<Unit*>(LX_Get_Element(&vertex_data, sizeof(Unit), kUnitsPerChunk));
  u->v[0] = v[0];
  u->v[1] = v[1];
  u->v[2] = v[2];
}

// Compares bits, not values: points a rounding error apart count as different, and so do 0.0 and
// -0.0. Merging within a tolerance is left to the weld in Convert.
bool same_point(const LdHVector& a, const LdHVector& b) { return std::memcmp(&a, &b, sizeof(LdHVector)) == 0; }

// Drops consecutive repeats in place: of a run of equal positions only the
// last stays, with its attributes. The new vertex count.
int drop_repeats(LX_Poly_Pipeline_Info* P, int n) {
  // The write index never passes the read index, so copying down in place loses nothing. For A A B
  // C the first A is skipped, the second goes to 0, B to 1, C to 2, and the result is 3.
  int kept = 0;
  // Normals and colours move only when there is one per vertex. A single one shared by the whole
  // polygon has to stay in slot 0, with its count unchanged.
  const bool normals = P->num_normals == n && P->normals;
  const bool colours = P->num_colours == n && P->colours;
  const bool textures = P->has_texture_coords && P->textures;
  const bool tangents = P->has_tangents && P->utangents && P->vtangents;
  for (int j = 0; j < n; ++j) {
    // The last vertex has no successor here and is kept, so a nonempty polygon never shrinks to
    // zero. A last vertex equal to the first is not noticed; the callback removes it beforehand.
    if (j + 1 < n && same_point(P->vertices[j], P->vertices[j + 1])) continue;
    if (kept != j) {
      P->vertices[kept] = P->vertices[j];
      if (normals) P->normals[kept] = P->normals[j];
      if (colours) P->colours[kept] = P->colours[j];
      if (textures) P->textures[kept] = P->textures[j];
      if (tangents) {
        P->utangents[kept] = P->utangents[j];
        P->vtangents[kept] = P->vtangents[j];
      }
    }
    ++kept;
  }
  if (normals) P->num_normals = static_cast<std::int16_t>(kept);
  if (colours) P->num_colours = static_cast<std::int16_t>(kept);
  return kept;
}

// Positions go through the matrix, directions through its inverse, and directions are normalised
// again because a scaling matrix would change their length. Attributes the client did not ask for
// are left as they are, since AddCorner will not store them.
void transform_polygon(LX_Poly_Pipeline_Info* P, int n, const LdMatrix* m, std::uint16_t wanted) {
  transform_tuples(P->vertices, n, m);
  const bool normals = P->num_normals > 0 && P->normals && (wanted & LX_COLLECT_NORMALS);
  const bool tangents = P->has_tangents && P->utangents && P->vtangents && (wanted & LX_COLLECT_TANGENTS);
  if (!normals && !tangents) return;
  LdMatrix inverse;
  InvertMatrix(m, &inverse);
  const auto move = [&](LdHVector* d, int count) {
    for (int i = 0; i < count; ++i) {
      norm_xform_tuple(&d[i].x, &d[i].x, &inverse);
      LX_Normalize(&d[i].x);
    }
  };
  // The normals' own count is used because there may be a single one for the polygon; tangents
  // come one per vertex.
  if (normals) move(P->normals, P->num_normals);
  if (tangents) {
    move(P->utangents, n);
    move(P->vtangents, n);
  }
}

}  // namespace

// Leaves a null matrix and no wanted bits, so just positions are gathered until the client sets
// them. As the arrays are process-wide, calling this during another collection discards that
// collection's data.
void LX_CollectPolygonData_Init(LX_CollectPolygonData_Struct* record) {
  *record = {};
  // Arrays an abandoned collection left behind are freed, not leaked.
  LX_CollectPolygonData_Cleanup();
}

// With every switch off, polygons without holes are stored uncut and untransformed, which is also
// how the callback treats null options.
void LX_CollectPolygonData_VertexOptionsInit(LX_CollectPolygonData_VertexOptions* options) { *options = {}; }

// Must be matched by exactly count calls of AddCorner; Convert compares the sum of the counts with
// the corners collected and fails when they differ.
void LX_CollectPolygonData_AddPolygon(LX_CollectPolygonData_Struct* record, std::int16_t count) {
  auto* p = static_cast<Polygon_Record*>(
      LX_Get_Element(&polygon_records, sizeof(Polygon_Record), kPolygonsPerChunk));
  p->count = count;
  // Recorded now because the scene's current surface may have changed by the time Convert runs.
  p->surface = curr_scene ? curr_scene->curr_surface : nullptr;
  ++record->polygons;
}

// Writes the wanted attributes in the order colour, normal, texture, tangents, position. Convert
// reads the units back in that same order, so the two must change together.
void LX_CollectPolygonData_AddCorner(LX_CollectPolygonData_Struct* record, const LX_Collect_Corner& c) {
  std::uint8_t mask = 0;
  ++record->vertices;
  if (c.colour && (record->wanted & LX_COLLECT_COLOURS)) {
    put_unit(c.colour);
    ++record->colours;
    mask |= LX_COLLECT_COLOURS;
  }
  if (c.normal && (record->wanted & LX_COLLECT_NORMALS)) {
    put_unit(c.normal);
    ++record->normals;
    mask |= LX_COLLECT_NORMALS;
  }
  if (c.texture && (record->wanted & LX_COLLECT_TEXTURES)) {
    put_unit(c.texture);
    ++record->textures;
    mask |= LX_COLLECT_TEXTURES;
  }
  // Tangents are stored as a pair or not at all. One wanted bit (8) asks for both, while the mask
  // gets 8 and 16, so testing the utangent bit alone is enough later.
  if (c.utangent && c.vtangent && (record->wanted & LX_COLLECT_TANGENTS)) {
    put_unit(c.utangent);
    put_unit(c.vtangent);
    ++record->utangents;
    ++record->vtangents;
    mask |= LX_COLLECT_MASK_UTANGENT | LX_COLLECT_MASK_VTANGENT;
  }
  // The position comes last and has no mask bit, since each corner has one: a corner with mask 0
  // takes a single unit.
  put_unit(c.position);
  *static_cast<std::uint8_t*>(LX_Get_Element(&masks, 1, kMasksPerChunk)) = mask;
}

// The result points into the pipeline polygon, so it is good only while that polygon is unchanged;
// AddCorner copies the values.
LX_Collect_Corner LX_CollectPolygonData_PipelineCorner(const LX_Poly_Pipeline_Info* P, int i) {
  LX_Collect_Corner c{};
  // With one colour for the polygon the index is clamped to 0 for each corner; with one per vertex
  // it is i itself.
  if (P->num_colours > 0 && P->colours) c.colour = &P->colours[std::min<int>(i, P->num_colours - 1)].x;
  if (P->num_normals > 0 && P->normals) c.normal = &P->normals[std::min<int>(i, P->num_normals - 1)].x;
  if (P->has_texture_coords && P->textures) c.texture = &P->textures[i].x;
  if (P->has_tangents && P->utangents && P->vtangents) {
    c.utangent = &P->utangents[i].x;
    c.vtangent = &P->vtangents[i].x;
  }
  c.position = &P->vertices[i].x;
  return c;
}

// Works on the delivered polygon in place, and the order matters: texture projection sees the
// positions as delivered, repeats are dropped before the vertex count is judged, and the transform
// comes before anything is stored.
void LX_CollectPolygonData_Callback(LX_SendPolyData_Info* info) {
  auto* record = static_cast<LX_CollectPolygonData_Struct*>(info->client_word1);
  const auto* options = static_cast<const LX_CollectPolygonData_VertexOptions*>(info->client_word2);
  LX_Poly_Pipeline_Info* P = info->polygon;
  if (!record || !P || !P->vertices) return;
  int n = P->num_vertices;
  if (n <= 0) return;

  // Holes of a polygon whose outer contour was dropped are passed over.
  if (P->hole && record->skipping_holes) {
    // The last hole ends the skipping.
    if (!P->more_contours) record->skipping_holes = 0;
    return;
  }
  // A new outer contour ends it too, in case the last hole of the dropped polygon never arrived.
  if (!P->hole) record->skipping_holes = 0;

  if (info->instance) {
    // The projection writes into the polygon's texture array; without one the flag is cleared, so
    // the corners carry no texture.
    if (!P->textures) {
      P->has_texture_coords = 0;
    } else if (const LdTxtrParam* projection = LX_DetermineIfTxtrProjEnabled(info->instance)) {
      if (record->matrix) {
        LdMatrix inverse;
        InvertMatrix(record->matrix, &inverse);
        project_texture_coords(P, n, projection, info->instance, record->matrix, &inverse,
                               Lv_Render.tangents_needed != 0);
      } else {
        project_texture_coords(P, n, projection, info->instance, nullptr, nullptr, Lv_Render.tangents_needed != 0);
      }
      P->has_texture_coords = 1;
    }
  }

  // An outer contour with holes to follow counts as well as a hole. Such polygons go to the
  // tessellation whatever the options say, so the triangulation switches are turned off for them.
  const bool contours = P->hole || P->more_contours;
  const bool split_above_four = options && options->split_above_four;
  const bool triangulate_all = options && options->triangulate_all && !contours;
  const bool triangulate_concave = options && options->triangulate_concave && !contours;

  // An explicitly closed contour loses its last vertex. For A B C D A with five normals, n becomes
  // 4 and the normal count follows from 5 to 4; otherwise drop_repeats would no longer see one
  // normal per vertex and would leave the normals behind when it moves vertices.
  if (n > 1 && same_point(P->vertices[n - 1], P->vertices[0])) {
    --n;
    if (P->num_normals == n + 1) P->num_normals = static_cast<std::int16_t>(n);
    if (P->num_colours == n + 1) P->num_colours = static_cast<std::int16_t>(n);
  }
  n = drop_repeats(P, n);
  // AddContour is given only the polygon, so the new count has to be stored in it.
  P->num_vertices = static_cast<std::int16_t>(n);

  if (n < 3) {
    // A degenerate contour of a polygon with holes: a dropped outer contour
    // takes its holes with it; a dropped last hole still completes the
    // polygon gathered so far.
    if (contours) {
      if (!P->hole) {
        // An outer contour starts a new polygon, so whatever is still being gathered belongs to
        // the one before and is finished first.
        LX_CollectPolygonData_FlushContours(record);
        record->skipping_holes = 1;
      } else if (!P->more_contours) {
        LX_CollectPolygonData_FlushContours(record);
      }
    }
    return;
  }

  if (options && options->coordinate_space && record->matrix) transform_polygon(P, n, record->matrix, record->wanted);

  // Tested only where the answer changes the path. With split_above_four alone a quad is stored
  // whole, concave or not, while a polygon of six corners is tested.
  bool concave = false;
  if (!P->hole && (triangulate_all || triangulate_concave || (split_above_four && n > 4)))
    concave = LX_Check_For_Polygon_Concavity(P->vertices, static_cast<std::int16_t>(n), P->facet_normal) == 0;

  if (concave || contours) {
    LX_CollectPolygonData_AddContour(P, record);
  } else if (triangulate_all || (split_above_four && n > 4)) {
    // A convex polygon can be fanned from corner 0 into n - 2 triangles: five corners give 0 1 2,
    // 0 2 3 and 0 3 4.
    for (int j = 0; j + 2 < n; ++j) {
      LX_CollectPolygonData_AddPolygon(record, 3);
      LX_CollectPolygonData_AddCorner(record, LX_CollectPolygonData_PipelineCorner(P, 0));
      LX_CollectPolygonData_AddCorner(record, LX_CollectPolygonData_PipelineCorner(P, j + 1));
      LX_CollectPolygonData_AddCorner(record, LX_CollectPolygonData_PipelineCorner(P, j + 2));
    }
  } else {
    LX_CollectPolygonData_AddPolygon(record, static_cast<std::int16_t>(n));
    for (int i = 0; i < n; ++i) LX_CollectPolygonData_AddCorner(record, LX_CollectPolygonData_PipelineCorner(P, i));
  }
}

// Reads the streams twice: first to check the counts and find missing attributes, which sizes the
// mesh, then to fill it. The gathered arrays are not freed here, so Cleanup is still due.
int LX_CollectPolygonData_Convert(LX_CollectPolygonData_Struct* record, LX_IndexedPolygons_Struct** out,
                                  std::int16_t single_index, std::int16_t keep_missing, std::int16_t facet_normals,
                                  std::int16_t weld) {
  static const char* const caller = "LX_CollectPolygonData_Convert()";
  *out = nullptr;
  // Comes before any count is read, because finishing a pending polygon can add polygons, corners
  // and refusals.
  LX_CollectPolygonData_FlushContours(record);
  if (record->refused > 0) {
    Lx_Report_Error(LX_WARNING, "ERR_TRIANG_REFUSED", caller, static_cast<long long>(record->refused));
    record->refused = 0;
  }
  if (record->polygons <= 0 || record->vertices < 3 || !polygon_records || !masks || !vertex_data) return 0;

  // Which polygons miss which attributes, and a check that the polygon
  // records account for every collected corner.
  const bool have_colours = record->colours > 0, have_normals = record->normals > 0;
  const bool have_textures = record->textures > 0, have_tangents = record->utangents > 0;
  bool miss_colour = false, miss_texture = false, miss_tangent = false;
  std::int32_t polygons_missing_normals = 0;
  std::int64_t corners = 0;
  for (std::int32_t p = 0; p < record->polygons; ++p) {
    const auto* poly = static_cast<const Polygon_Record*>(LX_Retrieve_Element_Rel(p == 0, polygon_records));
    // Checked before the masks are read, so a wrong count cannot carry the loop past the collected
    // corners.
    if (poly->count < 1 || corners + poly->count > record->vertices) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_COLLECT_COUNTS", caller, static_cast<long long>(record->polygons),
                      static_cast<long long>(record->vertices));
      return 1;
    }
    // A bit survives only if each corner of the polygon has it: masks 5, 5 and 4 leave 4, so
    // normals are complete and a colour is missing.
    std::uint8_t all = 0xff;
    for (int c = 0; c < poly->count; ++c)
      all &= *static_cast<const std::uint8_t*>(LX_Retrieve_Element_Rel(corners + c == 0, masks));
    corners += poly->count;
    if (!(all & LX_COLLECT_COLOURS)) miss_colour = true;
    if (!(all & LX_COLLECT_TEXTURES)) miss_texture = true;
    if (!(all & LX_COLLECT_MASK_UTANGENT)) miss_tangent = true;
    // Counted per polygon, not per corner, because one facet normal serves all the corners that
    // lack one.
    if (!(all & LX_COLLECT_NORMALS)) ++polygons_missing_normals;
  }
  if (corners != record->vertices) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COLLECT_COUNTS", caller, static_cast<long long>(record->polygons),
                    static_cast<long long>(record->vertices));
    return 1;
  }
  const bool defaults = !keep_missing;
  // One shared default value is enough for all corners missing the attribute, and it is added only
  // if some other corner has it.
  const int extra_colour = defaults && have_colours && miss_colour;
  const int extra_texture = defaults && have_textures && miss_texture;
  const int extra_tangent = defaults && have_tangents && miss_tangent;
  // Room for the facet normals added below: ten polygons without normals need ten slots when facet
  // normals are asked for, and none otherwise.
  std::int32_t normal_slots = record->normals;
  if (!have_normals && facet_normals) normal_slots += record->polygons;
  else if (have_normals && defaults) normal_slots += polygons_missing_normals;

  // Freed on every way out but the one that hands it over, a shortage
  // that unwinds included.
  LX_Owned_Mesh held(alloc_indexedpolygons(
      record->polygons, record->vertices, record->vertices, normal_slots, record->colours + extra_colour,
      record->textures + extra_texture, record->utangents + extra_tangent, record->vtangents + extra_tangent, 0, 0, 0,
      1, 0));
  // A reference to the holder's own pointer: the weld and the single-index step receive its
  // address, so the holder still owns whatever mesh they leave there.
  LX_IndexedPolygons_Struct*& mesh = held.mesh;
  if (!mesh) return 1;  // reported by the allocation

  std::int32_t nv = 0, nn = 0, nc = 0, nt = 0, nu = 0, nw = 0;
  std::int64_t entry = 0;
  bool first_unit = true;
  const auto next_unit = [&]() -> const float* {
    const auto* u = static_cast<const Unit*>(LX_Retrieve_Element_Rel(first_unit, vertex_data));
    first_unit = false;
    return u->v;
  };
  // Returns the count after storing, which makes indices start at 1; values below 1 are free to
  // mean "none".
  const auto store = [](LX_IP_Attribute& a, std::int32_t& n, const float* v) {
    a.values[n] = {v[0], v[1], v[2]};
    return ++n;
  };
  for (std::int32_t p = 0; p < record->polygons; ++p) {
    const auto* poly = static_cast<const Polygon_Record*>(LX_Retrieve_Element_Rel(p == 0, polygon_records));
    mesh->vertices_per_polygon[p] = poly->count;
    mesh->surfaces[p] = poly->surface;
    // Each polygon entry holds its own reference, even when many share a surface.
    if (poly->surface) LX_Surface_Ref(poly->surface);
    const std::int64_t first = entry;
    bool some_normal = false, all_normals = true;
    for (int c = 0; c < poly->count; ++c, ++entry) {
      const std::uint8_t mask = *static_cast<const std::uint8_t*>(LX_Retrieve_Element_Rel(entry == 0, masks));
      // The missing corners point one past the last collected colour, where the white default is
      // stored after the loop. With keep-missing on they get -1.
      if (mask & LX_COLLECT_COLOURS) mesh->colors.indices[entry] = store(mesh->colors, nc, next_unit());
      else if (have_colours) mesh->colors.indices[entry] = defaults ? record->colours + 1 : -1;
      if (mask & LX_COLLECT_NORMALS) {
        mesh->normals.indices[entry] = store(mesh->normals, nn, next_unit());
        some_normal = true;
      } else {
        all_normals = false;
        // The index array can be absent when the mesh was allocated without normals.
        if (mesh->normals.indices) mesh->normals.indices[entry] = -1;
      }
      if (mask & LX_COLLECT_TEXTURES) mesh->textures.indices[entry] = store(mesh->textures, nt, next_unit());
      else if (have_textures) mesh->textures.indices[entry] = defaults ? record->textures + 1 : -1;
      if (mask & LX_COLLECT_MASK_UTANGENT) {
        mesh->utangents.indices[entry] = store(mesh->utangents, nu, next_unit());
        mesh->vtangents.indices[entry] = store(mesh->vtangents, nw, next_unit());
      } else if (have_tangents) {
        mesh->utangents.indices[entry] = defaults ? record->utangents + 1 : -1;
        mesh->vtangents.indices[entry] = defaults ? record->vtangents + 1 : -1;
      }
      mesh->vertices.indices[entry] = store(mesh->vertices, nv, next_unit());
    }
    // A facet normal for the corners without one: every corner when the
    // collection has no normals (facet normals asked for), else those a
    // polygon lacks while keep-missing is off.
    const bool facet = (!have_normals && facet_normals && !some_normal) || (have_normals && defaults && !all_normals);
    if (facet) {
      float normal[3];
      // Made after the polygon's corners are in the mesh, because it is computed from the stored
      // positions and the indices starting at this polygon's first corner.
      make_indexed_normal(mesh->vertices.values, mesh->vertices.indices + first, poly->count, normal, nv);
      const std::int32_t number = store(mesh->normals, nn, normal);
      // Corners with a normal of their own keep it; only the -1 entries take the facet normal.
      for (std::int64_t e = first; e < entry; ++e)
        if (mesh->normals.indices[e] < 1) mesh->normals.indices[e] = number;
    }
  }
  const float white[3] = {1, 1, 1}, zero[3] = {0, 0, 0}, u_axis[3] = {1, 0, 0}, v_axis[3] = {0, 1, 0};
  // The defaults go in last, so they land at the collected count plus one, the index given to the
  // missing corners above.
  if (extra_colour) store(mesh->colors, nc, white);
  if (extra_texture) store(mesh->textures, nt, zero);
  if (extra_tangent) {
    store(mesh->utangents, nu, u_axis);
    store(mesh->vtangents, nw, v_axis);
  }
  update_indexedpolygon_poly_flags(mesh);
  if (weld) {
    const int merged = LX_Combine_Coordinates_FrontEnd(&mesh, single_index ? Lt_VERTEX : Lt_ALL, 0.0001f);
    // This result ends with success but no mesh: the output stays null, so a caller must test the
    // pointer as well as the status.
    if (merged == -999) return 0;
    if (merged < 0) return 1;
  }
  if (single_index && LX_IndexedPolygons_CombineToSingleIndiceArray(&mesh) < 0) return 1;
  *out = held.Release();
  return 0;
}

// Init runs this as well, so it has to work when nothing was gathered. The client's record is not
// at hand here, which is why the pending contours are dropped with a null one.
void LX_CollectPolygonData_Cleanup() {
  LX_Free_Element_Array(&vertex_data);
  LX_Free_Element_Array(&masks);
  LX_Free_Element_Array(&polygon_records);
  LX_CollectPolygonData_DropContours(nullptr);
}
