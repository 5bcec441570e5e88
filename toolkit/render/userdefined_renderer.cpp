// Render function of user-defined primitives: the client's callback is asked
// polygon by polygon and vertex by vertex, and each contour it describes
// goes to the pipeline with what the consumer wants of its attributes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_wants.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

constexpr const char* kCaller = "render_userdefined_prim()";

// Six recently used surface names, so that a client naming its surface on
// every polygon does not cost a lookup per polygon.
struct Surface_Cache {
  // A null surface marks a slot as unused; stamp holds the clock value of the slot's last use, so
  // the smallest stamp is the one to evict.
  struct Entry {
    std::string name;
    Surface_Type* surface = nullptr;
    std::int64_t stamp = 0;
  } entries[6];
  std::int64_t clock = 1;

  // A hit refreshes the stamp. A miss asks lookup_surface and takes the first unused slot, or else
  // the one with the smallest stamp: with stamps 7, 3, 9, 4, 8, 5 the second slot is replaced. A
  // failed lookup is not remembered, so it evicts nothing and an unknown name is looked up again
  // next time.
  Surface_Type* find(const char* name) {
    for (Entry& e : entries) {
      if (e.surface && e.name == name) {
        e.stamp = clock++;
        return e.surface;
      }
    }
    Surface_Type* s = lookup_surface(name);
    if (!s) return nullptr;
    Entry* slot = &entries[0];
    for (Entry& e : entries) {
      if (!e.surface) {
        slot = &e;
        break;
      }
      if (e.stamp < slot->stamp) slot = &e;
    }
    // The string copies the characters, so the key stays valid whatever the client later does with
    // its own buffer.
    slot->name = name;
    slot->surface = s;
    slot->stamp = clock++;
    return s;
  }
};

// One contour as the callback described it.
struct Contour {
  // Points has one entry per vertex. The tangent lists may be shorter, because a client need not
  // answer everything at each vertex.
  std::vector<LdHVector> points, colours, normals, utangents, vtangents;
  // Runs parallel to normals: normal_at[k] is the index of the first vertex that uses normals[k].
  std::vector<std::int32_t> normal_at;
  std::vector<LdVector> textures;
  void clear() {
    points.clear();
    colours.clear();
    normals.clear();
    utangents.clear();
    vtangents.clear();
    normal_at.clear();
    textures.clear();
  }
};

LdHVector h3(const float* v) { return {v[0], v[1], v[2], 1.0f}; }

float clamp01(float a) { return a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a; }

// Fills the rest of a tangent list with its last entry.
void extend(std::vector<LdHVector>& v, std::size_t n) {
  // An empty list stays empty, which later switches tangents off for the contour. With 4 vertices
  // and tangents t0, t1 the list becomes t0, t1, t1, t1.
  if (!v.empty() && v.size() < n) v.resize(n, v.back());
}

}  // namespace

// Each turn of the outer loop handles one contour. It asks for a polygon unless the contour is a
// hole of the current one, gathers vertices in the inner loop, then copies them to the shared temp
// arrays and calls render_polygon. Colour and opacity live in Lv_Render, so they carry over from
// one answer to the next.
void render_userdefined_prim(LX_Prim_Node* prim) {
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim->data);
  if (!rec || !rec->callback) return;
  LX_Scene* s = curr_scene;
  const LX_Render_Wants w = LX_Current_Wants();
  const bool override_colour = Lv_Render.surface_override != 0;
  const char* name = LX_UDP_Instance_Name();
  UserDefinedPrim_CBI_Struct cbi;
  Setup_UserDefinedPrim_CBI_Struct(&cbi, rec->word1, rec->word2);
  if (Compute_UserDefPrim_SmoothedNormals(&cbi, prim)) return;
  // The smoothing pass was handed the same record, so it is set up afresh before the drawing pass
  // starts.
  Setup_UserDefinedPrim_CBI_Struct(&cbi, rec->word1, rec->word2);
  if (Init_UserDefined_Callback(&cbi, prim)) return;
  Surface_Cache cache;
  Surface_Type* instance_surface = s->curr_surface;
  // A client that names this marker surface means the surface the instance already has; it is
  // compared by pointer below.
  Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER);
  Surface_Type* current_surface = instance_surface;
  const bool surfaces_apply =
      !(s->render_level == 409 && s->fast_wireframe && !Lv_Render.send_poly_data);
  // Sent with each vertex request to tell the client which answers will be used. With normals,
  // textures and tangents all wanted the bits add up to 37 + 2 + 24 = 63.
  std::int16_t vertex_wanted = w.normals ? 1 + 4 + 32 : 0;
  if (w.textures) vertex_wanted |= 2;
  if (w.tangents) vertex_wanted |= 8 + 16;

  LX_Poly_Pipeline_Info P;
  Contour c;
  std::int32_t polygon = 0, completed = 0;
  bool last = false, hole_next = false, in_hole = false, skip_holes = false, stop = false;
  float face_normal[3] = {0, 0, 1}, kept_normal[3] = {0, 0, 1};
  bool have_face_normal = false;
  while (!last && !stop) {
    // A hole belongs to the polygon already asked for, so it makes no polygon request and keeps
    // that polygon's number, surface and face normal.
    if (!hole_next) {
      LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_POLYGON, 228);
      ++polygon;
      const std::int16_t st = cbi.status;
      if (st == LX_UDP_NO_MORE) break;
      if (st == LX_UDP_ERROR) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_POLY", kCaller, static_cast<long long>(polygon), name);
        break;
      }
      if (st == LX_UDP_LAST_POLYGON) last = true;
      else if (st != LX_UDP_OK) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_STATUS", kCaller, static_cast<long long>(st),
                        static_cast<long long>(polygon), name);
        break;
      }
      // Cleared for each new polygon, so that one without a face normal does not inherit the
      // previous polygon's.
      have_face_normal = false;
      if ((cbi.answered & (LX_UDP_FACE_NORMAL | LX_UDP_FACE_NORMAL_UNIT)) && cbi.face_normal) {
        // Copied out because the same cbi record is reused for the vertex requests that follow.
        std::memcpy(face_normal, cbi.face_normal, sizeof face_normal);
        // Only the plain answer is normalized; the unit variant is the client's word that the
        // length is already one.
        if (cbi.answered & LX_UDP_FACE_NORMAL) LX_Normalize(face_normal);
        have_face_normal = true;
      }
      if ((cbi.answered & LX_UDP_SURFACE) && cbi.surface_name && surfaces_apply) {
        Surface_Type* found = cache.find(cbi.surface_name);
        // An unknown name is reported but not fatal: the polygon is drawn with the surface already
        // in force.
        if (!found) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_NO_SURF", kCaller, cbi.surface_name,
                          static_cast<long long>(polygon), name);
        } else {
          if (found == marker) found = instance_surface;
          // Surface variables are set up only on a real change, so repeating a name costs no more
          // than the cache lookup.
          if (found != current_surface) {
            current_surface = found;
            setup_surface_variables(found);
          }
        }
      }
      // Runs before the polygon colour is built below, since that colour takes its alpha from
      // current_opacity.
      if ((cbi.answered & LX_UDP_POLY_ALPHA) && cbi.polygon_alpha && !override_colour)
        Lv_Render.current_opacity = clamp01(*cbi.polygon_alpha);
      in_hole = false;
      skip_holes = false;
    } else {
      in_hole = true;
    }
    hole_next = false;
    c.clear();
    // For a hole, cbi holds the answer to a vertex request rather than a polygon request, so its
    // polygon fields are not consulted.
    if (!in_hole && (cbi.answered & LX_UDP_POLY_COLOUR) && cbi.polygon_colour && !w.normals && !override_colour) {
      const float* pc = cbi.polygon_colour;
      Lv_Render.current_colour = {pc[0], pc[1], pc[2], Lv_Render.current_opacity};
    }
    std::int32_t vertex = 0;
    bool polygon_ends = false;
    for (;;) {
      LX_UDP_Send(rec, &cbi, LX_UDP_NEXT_VERTEX, vertex_wanted);
      ++vertex;
      const std::int16_t st = cbi.status;
      // This status ends the contour without a vertex, while the last-vertex and hole-follows
      // statuses come with one. That is why those two are tested only after the vertex has been
      // stored.
      if (st == LX_UDP_NO_MORE) {
        polygon_ends = true;
        break;
      }
      if (st == LX_UDP_ERROR) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_VTX", kCaller, static_cast<long long>(vertex),
                        static_cast<long long>(polygon), name);
        stop = true;
        break;
      }
      if (st != LX_UDP_OK && st != LX_UDP_LAST_VERTEX && st != LX_UDP_HOLE_FOLLOWS) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_STATUS_VTX", kCaller, static_cast<long long>(st),
                        static_cast<long long>(vertex), static_cast<long long>(polygon), name);
        stop = true;
        break;
      }
      // Every vertex answer carries a position; a client that gives none,
      // or never ends a contour, would keep the drawing going for ever.
      if (!cbi.position || vertex > LX_PIPE_MAX_VERTICES) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_BAD_VTX", kCaller, static_cast<long long>(vertex),
                        static_cast<long long>(polygon), name);
        stop = true;
        break;
      }
      // Holes of a dropped outer contour are still requested vertex by vertex, because the client
      // has to be walked past them to reach its next polygon; only the answers are discarded.
      if (!skip_holes) {
        const std::int16_t a = cbi.answered;
        c.points.push_back(h3(cbi.position));
        if (!override_colour) {
          // Alpha comes before colour so that a colour given at the same vertex picks up the new
          // opacity. A vertex that gives neither keeps the values of the one before it.
          if ((a & LX_UDP_VERTEX_ALPHA) && cbi.vertex_alpha) Lv_Render.current_opacity = clamp01(*cbi.vertex_alpha);
          if ((a & LX_UDP_VERTEX_COLOUR) && cbi.vertex_colour) {
            const float* vc = cbi.vertex_colour;
            Lv_Render.current_colour = {vc[0], vc[1], vc[2], Lv_Render.current_opacity};
          }
        }
        const LX_RGBA& cc = Lv_Render.current_colour;
        // A negative red means that no colour is set, so nothing is stored for the vertex.
        if (w.normals && cc.r >= 0.0f) c.colours.push_back({cc.r, cc.g, cc.b, Lv_Render.current_opacity});
        if (w.normals && (a & (LX_UDP_NORMAL | LX_UDP_NORMAL_UNIT)) && cbi.vertex_normal) {
          LdHVector n = h3(cbi.vertex_normal);
          if (a & LX_UDP_NORMAL) LX_Normalize(&n.x);
          // The first normal is filed under vertex 0 even if it arrives later, so the vertices
          // before it are covered too. In a five-vertex contour with normals at vertices 2 and 4,
          // normal_at becomes 0, 4.
          c.normal_at.push_back(c.normals.empty() ? 0 : static_cast<std::int32_t>(c.points.size() - 1));
          c.normals.push_back(n);
        }
        if (w.tangents) {
          if ((a & (LX_UDP_UTANGENT | LX_UDP_UTANGENT_UNIT)) && cbi.utangent) {
            LdHVector t = h3(cbi.utangent);
            if (a & LX_UDP_UTANGENT) LX_Normalize(&t.x);
            c.utangents.push_back(t);
          }
          if ((a & (LX_UDP_VTANGENT | LX_UDP_VTANGENT_UNIT)) && cbi.vtangent) {
            LdHVector t = h3(cbi.vtangent);
            if (a & LX_UDP_VTANGENT) LX_Normalize(&t.x);
            c.vtangents.push_back(t);
          }
        }
        if (w.textures && (a & LX_UDP_TEXTURE) && cbi.texture) c.textures.push_back({cbi.texture[0], cbi.texture[1], 1.0f});
      }
      if (st == LX_UDP_LAST_VERTEX) {
        polygon_ends = true;
        break;
      }
      if (st == LX_UDP_HOLE_FOLLOWS) {
        hole_next = true;
        break;
      }
    }
    if (stop) break;
    (void)polygon_ends;
    if (skip_holes) continue;
    const std::size_t n = c.points.size();
    // Also reached when the client ends the contour on its first vertex request. Setting stop
    // keeps the message about no polygons from following this one.
    if (n < 2) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_2FEW_VERT", kCaller, static_cast<long long>(polygon), name);
      stop = true;
      break;
    }
    if (n > static_cast<std::size_t>(LX_PIPE_MAX_VERTICES)) {
      check_pipe_length(static_cast<std::int32_t>(std::min<std::size_t>(n, 0x7fffffff)), 0);
      skip_holes = hole_next;
      continue;
    }
    const std::int32_t count = static_cast<std::int32_t>(n);
    if (check_pipe_length(count, count) < 0) break;
    init_poly_pipeline_info(&P, 1);
    // Without wanted normals no colours were gathered per vertex, so the current colour goes out
    // once for the whole contour.
    if (c.colours.empty() && Lv_Render.current_colour.r >= 0.0f) {
      const LX_RGBA& cc = Lv_Render.current_colour;
      c.colours.push_back({cc.r, cc.g, cc.b, Lv_Render.current_opacity});
    }
    extend(c.utangents, n);
    extend(c.vtangents, n);
    std::copy(c.points.begin(), c.points.end(), temp_vertex_array);
    std::int16_t normal_count = 0;
    if (!c.normals.empty()) {
      // Spreads the sparse normals over all vertices; k moves on when the next normal's first
      // vertex is reached. With normal_at 0, 4 and five vertices, vertices 0 to 3 get the first
      // normal and vertex 4 the second.
      std::size_t k = 0;
      for (std::size_t i = 0; i < n; ++i) {
        while (k + 1 < c.normals.size() && static_cast<std::size_t>(c.normal_at[k + 1]) <= i) ++k;
        temp_normal_array[i] = c.normals[k];
      }
      normal_count = static_cast<std::int16_t>(n);
    }
    std::size_t colours = std::min(c.colours.size(), n);
    if (!w.normals && colours > 1) colours = 1;
    // A surface override drops even the single colour added above.
    if (override_colour) colours = 0;
    std::copy(c.colours.begin(), c.colours.begin() + static_cast<std::ptrdiff_t>(colours), temp_colour_array);
    // Both directions are needed. The padding above has made each non-empty list n long, so
    // copying n entries stays within bounds.
    const bool has_tangents = w.tangents && !c.utangents.empty() && !c.vtangents.empty();
    if (has_tangents) {
      std::copy(c.utangents.begin(), c.utangents.begin() + static_cast<std::ptrdiff_t>(n), temp_tangentu_array);
      std::copy(c.vtangents.begin(), c.vtangents.begin() + static_cast<std::ptrdiff_t>(n), temp_tangentv_array);
    }
    const std::size_t textures = std::min(c.textures.size(), n);
    if (textures > 0) std::copy(c.textures.begin(), c.textures.begin() + static_cast<std::ptrdiff_t>(textures), temp_texture_array);
    // A holed polygon's contours share one face normal: the outer contour's.
    P.facet_normal = nullptr;
    // Tested first, so that a hole followed by another hole does not overwrite the outer contour's
    // normal.
    if (in_hole) {
      P.facet_normal = kept_normal;
    } else if (hole_next) {
      if (have_face_normal) std::memcpy(kept_normal, face_normal, sizeof kept_normal);
      else makenormal(temp_vertex_array, static_cast<std::int16_t>(count), kept_normal);
      P.facet_normal = kept_normal;
    } else if (have_face_normal) {
      P.facet_normal = face_normal;
    }
    // A two-vertex contour is an open outline with its true count.
    P.num_vertices = static_cast<std::int16_t>(count);
    P.closed = count >= 3 ? 1 : 0;
    P.num_normals = normal_count;
    P.num_colours = static_cast<std::int16_t>(colours);
    P.texture_kinds = LX_TXTR_KIND_2D | LX_TXTR_KIND_3D;
    P.has_texture_coords = w.textures && textures > 0;
    P.has_tangents = has_tangents;
    P.hole = in_hole ? 1 : 0;
    P.more_contours = hole_next ? 1 : 0;
    const int culled = render_polygon(&P);
    ++completed;
    // When the outer contour is culled its holes must not be drawn on their own.
    if (!in_hole && culled && hole_next) skip_holes = true;
  }
  if (completed == 0 && !stop) Lx_Report_Error(LX_RECOVERABLE, "ERR_UDP_NO_POLYS", kCaller, name);
  // Pairs with Init_UserDefined_Callback: each break out of the loops above ends up here, while
  // the early returns happen before drawing is set up.
  Shutdown_UserDefined_Callback(&cbi, prim);
}
