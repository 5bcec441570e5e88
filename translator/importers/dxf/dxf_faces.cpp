// DXF 3DFACE, SOLID and TRACE, and dxfAdd3Dface, the one door through
// which every builder of the importer puts a polygon into the model. A
// face without area is dropped, or, with a dummy line width, replaced by
// thin strips along its edges.
#include <algorithm>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

// Turns 3DFACE, SOLID and TRACE entities into polygons of the model. parse_3Dface collects the
// groups, fills in the fourth corner, then either records names for a scan or passes corners to
// dxfAdd3Dface: as read for a 3DFACE, moved to world coordinates for the other two, with side
// walls when there is thickness. dxfAdd3Dface may call dxfAddLine for a face without area, and the
// flag here, shared by the nested calls, keeps that from recurring.
std::int16_t doing_degenerate_polygon = 0;

int parse_3Dface(int token, int kind) {
  std::string layer, colour;
  DxfVector p[4];
  double thickness = 0;
  int invisible = 0;
  DxfVector extrusion{0, 0, 1};
  // The fourth corner takes the third's value in each coordinate the face
  // does not give, whatever order the group codes come in.
  bool fourth_given[3] = {false, false, false};
  // The handler answers true only after it has read the value; answering true without reading
  // would leave read_groups taking the value for the next group code.
  const bool complete = read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&layer); return true;
      case DXF_GC_10: p[0].x = get_double(); return true;
      case DXF_GC_20: p[0].y = get_double(); return true;
      case DXF_GC_30: p[0].z = get_double(); return true;
      case DXF_GC_11: p[1].x = get_double(); return true;
      case DXF_GC_21: p[1].y = get_double(); return true;
      case DXF_GC_31: p[1].z = get_double(); return true;
      case DXF_GC_12: p[2].x = get_double(); return true;
      case DXF_GC_22: p[2].y = get_double(); return true;
      case DXF_GC_32: p[2].z = get_double(); return true;
      case DXF_GC_13: p[3].x = get_double(); fourth_given[0] = true; return true;
      case DXF_GC_23: p[3].y = get_double(); fourth_given[1] = true; return true;
      case DXF_GC_33: p[3].z = get_double(); fourth_given[2] = true; return true;
      case DXF_GC_38: {
        const double elevation = get_double();
        // Sets one height for all corners, but a z group that comes later still replaces it for
        // its own corner.
        for (DxfVector& c : p) c.z = elevation;
        return true;
      }
      case DXF_GC_39: thickness = get_double(); return true;
      case DXF_GC_62: get_color_num(&colour); return true;
      // Reaches only the debug output; the polygon is added with all its edges whatever the bits
      // say.
      case DXF_GC_70: invisible = get_int(); return true;
      case DXF_GC_210: extrusion.x = get_double(); return true;
      case DXF_GC_220: extrusion.y = get_double(); return true;
      case DXF_GC_230: extrusion.z = get_double(); return true;
      default: return false;
    }
  });
  // Data that end inside the entity add nothing to the model.
  if (!complete) return 1;
  if (!fourth_given[0]) p[3].x = p[2].x;
  if (!fourth_given[1]) p[3].y = p[2].y;
  if (!fourth_given[2]) p[3].z = p[2].z;
  // With the third corner at (1, 2, 3) and no fourth given, the two are equal and the face is a
  // triangle. If only x is given as 5, the fourth becomes (5, 2, 3) and the face has four corners.
  const int corners = p[3] == p[2] ? 3 : 4;
  if (printInput) {
    set_layer(layer);
    if (kind == DXF_KW_3DFACE)
      DXF_Debug("%s invisible edges: 0x%x\n", "3DFACE", static_cast<unsigned>(invisible) & 0xFFFFu);
    else
      DXF_Debug("%s\n", kind == DXF_KW_TRACE ? "TRACE" : "SOLID");
    DXF_Debug("\tECS = %g %g %g\n", extrusion.x, extrusion.y, extrusion.z);
    for (int i = 0; i < corners; ++i) {
      // Bit i belongs to corner i: a value of 5 marks corners 0 and 2.
      DXF_Debug("%s ", (invisible >> i) & 1 ? "I" : "");
      v3_print(p[i]);
      DXF_Debug("\n");
    }
    set_color(colour);
    set_elevation(p[0].z);
    set_thickness(thickness);
    if (dxf_debug_fp) std::fflush(dxf_debug_fp);
  }
  if (dxf_scan_mode()) {
    // A scan only gathers layer and colour names, so it leaves before any geometry is built.
    update_dxf_scanfile_info(&layer, &colour, nullptr);
    return 1;
  }
  if (kind == DXF_KW_3DFACE) {
    dxfAdd3Dface(&p[0], &p[1], &p[2], corners == 4 ? &p[3] : nullptr, layer, colour, &extrusion);
    return 1;
  }
  DxfMatrix m;
  if (thickness > 0) {
    if (!ecs2wcs(&m, extrusion)) {
      DXF_Report(LX_RECOVERABLE, "Parse Solid: Unable to add solid - improper ecs.");
      return 0;
    }
    // The outline of a four-cornered SOLID runs 0, 1, 3, 2.
    static constexpr int kOutline[2][4] = {{0, 1, 2, 2}, {0, 1, 3, 2}};
    const int* around = kOutline[corners == 4 ? 1 : 0];
    DxfVector b[4], t[4];
    for (int i = 0; i < corners; ++i) {
      b[i] = v3_transformed(p[around[i]], m);
      t[i] = v3_transformed(p[around[i]] + DxfVector{0, 0, thickness}, m);
    }
    // Top and sides face out whichever way round the outline runs.
    DxfVector up;
    // The sum of the two triangles' cross products gives the direction of the whole outline, even
    // when the first three corners lie on one line. A unit square gives (0, 0, 1) twice, so (0, 0,
    // 2).
    v3_cross_prod(b[1] - b[0], b[2] - b[0], &up);
    if (corners == 4) {
      DxfVector more;
      v3_cross_prod(b[2] - b[0], b[3] - b[0], &more);
      up = up + more;
    }
    const DxfVector lift = t[0] - b[0];
    if (v3_dot(up, lift) < 0) {
      // Both rings are reversed together so that t[i] stays above b[i], which the side walls below
      // rely on.
      std::reverse(b, b + corners);
      std::reverse(t, t + corners);
    }
    dxfAdd3Dface(&t[0], &t[1], &t[2], corners == 4 ? &t[3] : nullptr, layer, colour, &extrusion);
    for (int k = 0; k < corners; ++k) {
      // Wraps around, so the last wall joins corner 3 to corner 0. Four corners give five
      // polygons: the top and four walls, with none for the base.
      const int c = (k + 1) % corners;
      dxfAdd3Dface(&b[k], &b[c], &t[c], &t[k], layer, colour, &extrusion);
    }
    return 1;
  }
  if (!ecs2wcs(&m, extrusion)) {
    // Without a usable matrix a flat solid is still added, with its corners as read, whereas one
    // with thickness is refused above.
    if (corners == 3)
      dxfAdd3Dface(&p[0], &p[1], &p[2], nullptr, layer, colour, &extrusion);
    else
      dxfAdd3Dface(&p[0], &p[1], &p[3], &p[2], layer, colour, &extrusion);
    return 1;
  }
  DxfVector w[4];
  // The calls below walk the outline 0, 1, 3, 2 backwards as 2, 3, 1, 0; corners 2 and 3 are
  // swapped against file order because the file gives them crosswise.
  for (int i = 0; i < 4; ++i) w[i] = v3_transformed(p[i], m);
  if (corners == 3)
    dxfAdd3Dface(&w[2], &w[1], &w[0], nullptr, layer, colour, &extrusion);
  else
    dxfAdd3Dface(&w[2], &w[3], &w[1], &w[0], layer, colour, &extrusion);
  return 1;
}

void dxfAdd3Dface(const DxfVector* c0, const DxfVector* c1, const DxfVector* c2, const DxfVector* c3,
                  const std::string& layer, const std::string& colour, const DxfVector* extrusion) {
  if (!c0 || !c1 || !c2) return;
  DxfVector corner[4] = {*c0, *c1, *c2, c3 ? *c3 : DxfVector{}};
  const int n = c3 ? 4 : 3;
  if (dxf_reverse_faces) {
    // Reversing the order turns the face over: 0, 1, 2, 3 becomes 3, 2, 1, 0, and in a triangle
    // the middle corner stays.
    if (n == 4) {
      std::swap(corner[0], corner[3]);
      std::swap(corner[1], corner[2]);
    } else {
      std::swap(corner[0], corner[2]);
    }
  }
  DxfModel* model = dxfGetModel();
  if (v3_compute_normal(n, corner, nullptr)) {
    DxfEntity* entity = dxfAddEntity(layer, colour);
    if (!entity) {
      // When nothing is being kept, a missing entity is expected and not worth a message.
      if (!DXF_Keeping_Nothing())
        DXF_Report(LX_RECOVERABLE, LX_Format("dxfAdd3Dface: Unable to create entity for polygon (color %s, layer %s).\n",
                                             colour.c_str(), layer.c_str()));
      return;
    }
    polyBindEntity(entity, polyCreate(model, corner[0], corner[1], corner[2], n == 4 ? &corner[3] : nullptr));
    return;
  }
  // No area: strips along the edges, which themselves make no strips.
  if (dxf_line_arc_dummy_width != 0.0f && !doing_degenerate_polygon) {
    // The strips come back through dxfAdd3Dface. Should one of them have no area either, the flag
    // sends it straight to the counter instead of into more strips without end.
    doing_degenerate_polygon = 1;
    const DxfVector e = extrusion ? *extrusion : DxfVector{0, 0, 1};
    const DxfMatrix identity = m4_identity_matrix();
    for (int i = 1; i < n; ++i) dxfAddLine(identity, &e, 1, corner[i - 1], corner[i], 0, 0, 0, layer, colour);
    // Closes the outline: the loop draws 0-1, 1-2 and 2-3 for four corners, and this adds 3-0.
    dxfAddLine(identity, &e, 1, corner[n - 1], corner[0], 0, 0, 0, layer, colour);
    doing_degenerate_polygon = 0;
  }
  // Counts the face even when strips have replaced it, and counts strips without area as well.
  ++polyline_mem_info.zero_area_polygons;
}
