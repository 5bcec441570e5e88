// The render functions of polygons and indexed-polygon meshes: they hand
// each polygon (with its normals, colours, texture coordinates and
// tangents) to the pipeline, so that rendering and polygon delivery work end
// to end.
#include <cstdint>

#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// A polygon whose data list disagrees with its vertex count: on the export
// road that polygon is dropped with a recoverable report.
void report_vertex_count(std::int32_t expected, std::int32_t found) {
  // While polygons are being delivered, the bad one is only counted in refused and the run can go
  // on; otherwise the same mismatch is reported as fatal. The caller drops the polygon either way.
  if (LX_SendPolyData_Info* delivery = Lv_Render.send_poly_data) {
    Lx_Report_Error(LX_RECOVERABLE, "FATAL_POLY_2FEWV", "render_polygon_data()", static_cast<long long>(expected),
                    static_cast<long long>(found));
    ++delivery->refused;
  } else {
    Lx_Report_Error(LX_FATAL, "FATAL_POLY_2FEWV", "render_polygon_data()", static_cast<long long>(expected),
                    static_cast<long long>(found));
  }
}

}  // namespace

// Walks the primitive's data list once, sorting entries into the shared temp arrays, then spreads
// normals and tangents over the vertices and passes one record to render_polygon. Nothing is sent
// when the vertices found differ from vertex_count.
void render_polygon_data(LX_Prim_Node* primitive) {
  const auto* rec = static_cast<const LX_Polygon_Struct*>(primitive->data);
  if (!rec) return;
  const int grown = check_pipe_length(rec->vertex_count, rec->normal_count);
  if (grown < 0) return;
  // Room for the vertices and, in the second half of the normal array, the
  // normals as given before they are spread over the vertices.
  const std::int32_t room = temp_array_size / 2;
  // Per-vertex normals and colours travel for polygons defined with normals.
  const bool normals_wanted = Lv_Render.attributes_needed && rec->normal_count > 0;
  const bool textures_wanted = Lv_Render.txtr_coords_wanted && temp_texture_array;
  const bool tangents_wanted = Lv_Render.tangents_needed != 0;
  const bool colour_override = Lv_Render.surface_override != 0;
  const LX_RGBA saved_colour = Lv_Render.current_colour;

  std::int32_t nv = 0, nc = 0, nn = 0, nt = 0, ntan = 0;
  bool too_many = false;
  bool u_pending = false;
  LdHVector u_tangent{};
  // Taken only after check_pipe_length, so that it points into the array as it stands after any
  // growth.
  LdHVector* given_normals = temp_normal_array + room;
  for (const Data_Type* d = rec->list.head; d; d = d->next) {
    const float* v = d->values;
    switch (d->kind) {
      case LX_DATA_VERTEX:
        if (nv >= room) {
          // The break leaves only the switch. The walk goes on, further vertices are ignored, and
          // the polygon is refused after the loop.
          too_many = true;
          break;
        }
        // A colour entry stays in force for the vertices after it, so each vertex copies the
        // current one. A negative red means no colour is set.
        if (normals_wanted && Lv_Render.current_colour.r >= 0.0f) {
          const LX_RGBA& c = Lv_Render.current_colour;
          temp_colour_array[nc++] = {c.r, c.g, c.b, c.a};
        }
        temp_vertex_array[nv++] = {v[0], v[1], v[2], v[3]};
        break;
      case LX_DATA_COLOR:
        if (colour_override) break;
        // With normals, a colour entry only changes the running colour, with its own alpha.
        // Without them it is stored directly and takes the current opacity.
        if (normals_wanted) Lv_Render.current_colour = {v[0], v[1], v[2], v[3]};
        else if (nc < room) temp_colour_array[nc++] = {v[0], v[1], v[2], Lv_Render.current_opacity};
        break;
      case LX_DATA_NORMAL:
        if (!normals_wanted || nn >= room) break;
        given_normals[nn] = {v[0], v[1], v[2], 1.0f};
        // Records the index of the next vertex, the first one this normal applies to.
        normals_loc[nn++] = nv;
        break;
      case LX_DATA_TEXTURE:
        if (textures_wanted && nt < room) temp_texture_array[nt++] = {v[0], v[1], v[2]};
        break;
      case LX_DATA_TANGENT:
        // Tangents come as two entries in a row, u and then v. The u is held until its v arrives,
        // and a u left without a partner is never stored.
        if (!u_pending) {
          u_tangent = {v[0], v[1], v[2], 1.0f};
          u_pending = true;
        } else {
          u_pending = false;
          if (tangents_wanted && ntan < room) {
            temp_tangentu_array[ntan] = u_tangent;
            temp_tangentv_array[ntan++] = {v[0], v[1], v[2], 1.0f};
          }
        }
        break;
      default:
        LX_Default_Reached("render_polygon_data()");
        // The walk may have changed the current colour, so this early exit must restore it as the
        // normal path does.
        Lv_Render.current_colour = saved_colour;
        return;
    }
  }
  // A polygon that gathered no colour of its own takes the current one as a single entry. This
  // must run before the saved colour is put back, because it reads the running value.
  if (nc == 0 && Lv_Render.current_colour.r >= 0.0f && !colour_override) {
    const LX_RGBA& c = Lv_Render.current_colour;
    temp_colour_array[nc++] = {c.r, c.g, c.b, c.a};
  }
  Lv_Render.current_colour = saved_colour;
  if (too_many || nv != rec->vertex_count) {
    report_vertex_count(rec->vertex_count, too_many ? rec->vertex_count + 1 : nv);
    return;
  }
  // Vertices beyond the last tangent pair repeat that pair: with 4 vertices and 2 pairs, vertices
  // 2 and 3 get pair 1.
  for (std::int32_t i = ntan; ntan > 0 && i < nv; ++i) {
    temp_tangentu_array[i] = temp_tangentu_array[ntan - 1];
    temp_tangentv_array[i] = temp_tangentv_array[ntan - 1];
  }
  std::int32_t normal_count = 0;
  if (normals_wanted && nn > 0) {
    std::int32_t k = 0;
    // Each vertex takes the latest normal given at or before it. With normals_loc {0, 2} and 4
    // vertices, vertices 0 and 1 get the first normal, 2 and 3 the second. Writing stays in the
    // lower half because nv never exceeds room, so the given normals are not overwritten.
    for (std::int32_t i = 0; i < nv; ++i) {
      while (k + 1 < nn && normals_loc[k + 1] <= i) ++k;
      temp_normal_array[i] = given_normals[k];
    }
    normal_count = nv;
  }
  // Without normals the polygon has one colour, the first in the list.
  if (!normals_wanted && nc > 1) nc = 1;

  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  P.num_vertices = static_cast<std::int16_t>(nv);
  P.num_normals = static_cast<std::int16_t>(normal_count);
  P.num_colours = static_cast<std::int16_t>(colour_override ? 0 : nc);
  P.texture_kinds = LX_TXTR_KIND_2D | LX_TXTR_KIND_3D;
  P.has_texture_coords = textures_wanted && nt > 0;
  P.has_tangents = tangents_wanted && ntan > 0;
  render_polygon(&P);
}

void render_indexedpolygons(LX_Prim_Node* primitive) {
  render_indexedpolygons_part2(static_cast<LX_IndexedPolygons_Struct*>(primitive->data));
}

// Walks the flat index list polygon by polygon and sends each contour to render_polygon
// separately, the outer one first and then its holes. The temp arrays are refilled for every
// contour.
void render_indexedpolygons_part2(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh || !mesh->vertices.indices || !mesh->vertices_per_polygon) return;
  LX_Scene* s = curr_scene;
  const bool polygons_picked = Lv_Scene_Raytrace_Seam.current_pick_type() == Lt_POLYGON;
  if (displaying_selected && polygons_picked && !mesh->selection) return;

  const bool attributes = s->render_level != LX_RENDER_WIREFRAME || Lv_Render.attributes_needed;
  if (s->render_level == LX_RENDER_WIREFRAME && s->fast_wireframe && !Lv_Render.attributes_needed) {
    LX_Poly_Pipeline_Info record;
    init_poly_pipeline_info(&record, 1);
    IndexedPoly_Fast_Wireframe_Display(mesh, &record);
    return;
  }
  Surface_Type* inherited = s->curr_surface;
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  Surface_Type* last = nullptr;
  std::int32_t *ni = nullptr, *ci = nullptr, *ti = nullptr, *ui = nullptr, *vi = nullptr;
  LX_GetIndexedPolyIndicePtrs(mesh, &ni, &ci, &ti, &ui, &vi, nullptr);
  const std::int32_t* vx = mesh->vertices.indices;
  const bool has_normals = mesh->normals.count > 0 && ni;
  const bool has_colours = mesh->colors.count > 0 && ci && !Lv_Render.surface_override;
  const bool has_textures = mesh->textures.count > 0 && ti && Lv_Render.txtr_coords_needed;
  const bool has_tangents = mesh->utangents.count > 0 && mesh->vtangents.count > 0 && ui && vi &&
                            Lv_Render.tangents_needed;
  const auto value = [](const LX_IP_Attribute& a, std::int32_t index, const LdVector** out) {
    // Mesh indices count from 1, so 0, negative values and values above count are rejected.
    if (index < 1 || index > a.count) return false;
    *out = &a.values[index - 1];
    return true;
  };

  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  std::int64_t entry = 0;
  float outer_normal[3] = {0, 0, 1};
  for (std::int32_t k = 0; k < mesh->polygons; ++k) {
    const std::int32_t n = mesh->vertices_per_polygon[k];
    const std::int64_t end = entry + n;
    // Surfaces are set up only when they change, and a null entry keeps the previous one. For A,
    // A, null, marker, setup runs twice: for A, then for the inherited surface.
    if (mesh->surfaces && mesh->surfaces[k] && mesh->surfaces[k] != last) {
      last = mesh->surfaces[k];
      setup_surface_variables(last == marker ? inherited : last);
    }
    if (n < 3 || (displaying_selected && polygons_picked && mesh->selection && !mesh->selection[k])) {
      // A skipped polygon must still move the cursor past its entries, or every later polygon
      // would read the wrong indices.
      entry = end;
      continue;
    }
    std::int16_t hole = 0;
    bool holes = false;
    for (std::int64_t e = entry; e < end; ++e) holes = holes || vx[e] == LX_IP_HOLE;
    for (std::int64_t start = entry; start < end;) {
      // The polygon's count covers its markers too. With 8 entries, 4 outer, a marker and 3 for
      // the hole, the first pass has count 4 and following 4, the second count 3 and following 0.
      std::int64_t stop = start;
      while (stop < end && vx[stop] != LX_IP_HOLE) ++stop;
      const std::int32_t count = static_cast<std::int32_t>(stop - start);
      const std::int64_t following = end - stop;
      // A leading or doubled marker gives an empty contour. Skipping it leaves hole unchanged, so
      // the first contour with vertices is still the outer one.
      if (count == 0) {
        start = stop + 1;
        continue;
      }
      const int grown = check_pipe_length(count, count);
      if (grown < 0) break;
      // Comes before the fields are filled in, since setting up the record afresh afterwards would
      // lose them.
      if (grown > 0) init_poly_pipeline_info(&P, 1);
      // Each attribute is all or nothing per contour: one bad index drops it for the whole
      // contour, while the other attributes remain.
      bool normals_ok = has_normals && attributes, colours_ok = has_colours && attributes;
      bool textures_ok = has_textures && attributes, tangents_ok = has_tangents && attributes;
      for (std::int32_t c = 0; c < count; ++c) {
        const std::int64_t at = start + c;
        const std::int32_t v = vx[at];
        const LdVector* p = nullptr;
        if (v < 1 || v > mesh->vertices.count) {
          p = nullptr;
          // A bad vertex index becomes the origin, so the contour keeps its count and the
          // attributes stay aligned with their vertices.
          temp_vertex_array[c] = {0, 0, 0, 1};
        } else {
          p = &mesh->vertices.values[v - 1];
          temp_vertex_array[c] = {p->x, p->y, p->z, 1.0f};
        }
        const LdVector* a = nullptr;
        if (normals_ok) {
          if (value(mesh->normals, ni[at], &a)) temp_normal_array[c] = {a->x, a->y, a->z, 1.0f};
          else normals_ok = false;
        }
        if (colours_ok) {
          if (value(mesh->colors, ci[at], &a)) temp_colour_array[c] = {a->x, a->y, a->z, Lv_Render.current_opacity};
          else colours_ok = false;
        }
        if (textures_ok && temp_texture_array) {
          if (value(mesh->textures, ti[at], &a)) temp_texture_array[c] = {a->x, a->y, 1.0f};
          else textures_ok = false;
        }
        if (tangents_ok) {
          const LdVector* b = nullptr;
          if (value(mesh->utangents, ui[at], &a) && value(mesh->vtangents, vi[at], &b)) {
            temp_tangentu_array[c] = {a->x, a->y, a->z, 1.0f};
            temp_tangentv_array[c] = {b->x, b->y, b->z, 1.0f};
          } else {
            tangents_ok = false;
          }
        }
      }
      P.facet_normal = nullptr;
      if (holes && !hole) makenormal(temp_vertex_array, static_cast<std::int16_t>(count), outer_normal);
      // Holes use the outer contour's normal, because a hole wound the other way would yield an
      // opposite one of its own.
      if (hole) P.facet_normal = outer_normal;
      P.num_normals = static_cast<std::int16_t>(normals_ok ? count : 0);
      P.num_colours = static_cast<std::int16_t>(colours_ok ? count : 0);
      P.has_texture_coords = textures_ok && temp_texture_array;
      P.has_tangents = tangents_ok;
      P.selection = mesh->selection ? mesh->selection[k] : 0;
      P.num_vertices = static_cast<std::int16_t>(count);
      // A contour too short to close (only a mesh that breaks the hole
      // rules has one) goes out as the open outline it is.
      P.closed = count >= 3 ? 1 : 0;
      P.texture_kinds = LX_TXTR_KIND_2D | LX_TXTR_KIND_3D;
      P.hole = hole;
      // Capped so that a large remainder does not turn negative in 16 bits; 40000 goes out as
      // 32767.
      P.more_contours = static_cast<std::int16_t>(following > 32767 ? 32767 : following);
      const int culled = render_polygon(&P);
      // When the outer contour is culled, its holes are not sent.
      if (!hole && culled && following > 0) break;
      hole = 1;
      start = stop + 1;
    }
    // Set from end rather than from the contour position, so leaving the contour loop early does
    // not misplace the next polygon.
    entry = end;
  }
  // Gives the scene back the surface it had on entry, whichever surfaces the polygons used.
  s->curr_surface = inherited;
}
