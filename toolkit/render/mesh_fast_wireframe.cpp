// A whole indexed-polygon mesh drawn in fast wireframe: contour by contour
// straight from the mesh's vertex array to eye space, the clipper, NDC and
// the device, with no stage chain and no attributes. Selected polygons are
// drawn after the others, so that a driver's highlight stays on top.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "toolkit/render/clipper.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

constexpr const char* kFastMeshCaller = "IndexedPoly_Fast_Wireframe_Display()";

// How the contours of one mesh reach the device, decided once per mesh.
struct Fast_Mesh_Drawing {
  std::int16_t culling;
  bool custom;
  bool outline;                     // draw_ndc_outline: line writers, clipping to the image
  LX_Output_Driver_Struct* driver;  // the one open driver, or null
  bool driver_mode;
};

Fast_Mesh_Drawing fast_mesh_drawing(const LX_Scene* s) {
  Fast_Mesh_Drawing d{};
  d.culling = LX_Culling_Mode();
  d.custom = s->render_level == LX_RENDER_CUSTOM;
  d.outline = s->output_device == LX_DEVICE_POSTSCRIPT || s->output_device == LX_DEVICE_DXFLINES ||
              LX_Lines_Clipped_To_Image();
  d.driver_mode =
      !d.custom && !d.outline && s->output_device == LX_DEVICE_USERDEFINED && LX_Device_Driver_Count() <= 1;
  if (d.driver_mode) {
    d.driver = LX_Device_Driver(0);
    if (Lv_Rodi && d.driver) Lv_Rodi->active_driver = d.driver;
  }
  return d;
}

int fast_mesh_poll_count = 0;
// The projected contour: the clipper may leave more points than the shared
// arrays were grown for.
std::vector<LdHVector> fast_mesh_ndc;

void fast_mesh_poll() {
  if (++fast_mesh_poll_count <= 1000) return;
  if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, -1, -1, nullptr))
    Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", kFastMeshCaller);
  fast_mesh_poll_count = 0;
}

// One contour in the record's vertex array: 0 when drawn, 1 when culled or
// clipped away.
int draw_fast_contour(LX_Poly_Pipeline_Info* r, int n, const Fast_Mesh_Drawing& how) {
  LX_Scene* s = curr_scene;
  max_polygon_vertices = static_cast<std::int16_t>(std::max<int>(max_polygon_vertices, n));
  ++num_polygons_processed;
  if (how.custom) {
    temp_colour_array[0] = {1, 1, 1, 1};
    r->colours = temp_colour_array;
    r->num_colours = 1;
    if (s->point_xform) transform_tuples(r->vertices, n, s->point_xform);
    udr_cbi.polygon = r;
    udr_cbi.inside_view = static_cast<std::uint8_t>(Lv_Render.inside_view && udr_cbi.wants_box_clipping);
    r->surface_name = s->curr_surface ? s->curr_surface->name : nullptr;
    Send_CustomRenderer_Request(&udr_cbi, LX_UDR_POLYGON);
    num_lines_drawn += r->closed ? n : n - 1;
    return 0;
  }
  transform_tuples(r->vertices, n, &s->prim_to_eye);
  if (!Lv_Render.inside_view && pipeline_clipping_on) {
    std::int16_t count = static_cast<std::int16_t>(n);
    ClipPolygon(1, r, &count, nullptr, nullptr, 0);
    n = count;
    if (n < 2) return 1;
    max_polygon_vertices = static_cast<std::int16_t>(std::max<int>(max_polygon_vertices, n));
  }
  if (fast_mesh_ndc.size() < static_cast<std::size_t>(n)) fast_mesh_ndc.resize(static_cast<std::size_t>(n));
  LdHVector* ndc = fast_mesh_ndc.data();
  ToNdcSpace(r->vertices, ndc, n, 0);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(ndc[i].x) || !std::isfinite(ndc[i].y)) {
      const Comm_Type* instance = Lv_Render.current_instance;
      Lx_Report_Error(LX_WARNING, "ERR_NDC_NOT_FINITE", kFastMeshCaller,
                      instance && instance->name ? instance->name : "");
      return 1;
    }
  if (n >= 3 && !r->hole && LX_Cull_Polygon(ndc, n, how.culling)) {
    --num_polygons_processed;
    return 1;
  }
  if (how.outline) draw_ndc_outline(ndc, n, r->closed, r);
  else if (how.driver_mode) draw_polyline_to_driver(how.driver, LX_Ndc_To_Pixels(ndc, n), n, r->closed, r);
  else draw_polylines(LX_Ndc_To_Pixels(ndc, n), n, r->closed, r);
  num_lines_drawn += r->closed ? n : n - 1;
  return 0;
}

// Draws polygon k contour by contour; false when the shared arrays cannot
// hold a contour.
bool draw_fast_polygon(const LX_IndexedPolygons_Struct* mesh, std::int32_t k, std::int64_t entry,
                       LX_Poly_Pipeline_Info* r, const Fast_Mesh_Drawing& how) {
  const std::int32_t* vx = mesh->vertices.indices;
  const std::int64_t end = entry + mesh->vertices_per_polygon[k];
  bool later = false;
  for (std::int64_t start = entry; start < end;) {
    std::int64_t stop = start;
    while (stop < end && vx[stop] != LX_IP_HOLE) ++stop;
    const int count = static_cast<int>(stop - start);
    const std::int64_t following = end - stop;
    if (count >= 2) {
      const int grown = check_pipe_length(count, count);
      if (grown < 0) return false;
      if (grown > 0) init_poly_pipeline_info(r, 1);
      r->vertices = temp_vertex_array;
      for (int c = 0; c < count; ++c) {
        const std::int32_t v = vx[start + c];
        const LdVector* p = v >= 1 && v <= mesh->vertices.count ? &mesh->vertices.values[v - 1] : nullptr;
        temp_vertex_array[c] = p ? LdHVector{p->x, p->y, p->z, 1.0f} : LdHVector{0, 0, 0, 1.0f};
      }
      r->num_vertices = static_cast<std::int16_t>(count);
      r->num_colours = 0;
      r->selection = mesh->selection ? mesh->selection[k] : 0;
      r->closed = count == 2 ? 0 : 1;
      r->hole = static_cast<std::int16_t>(count > 2 && later);
      r->more_contours = static_cast<std::int16_t>(count > 2 ? std::min<std::int64_t>(following, 32767) : 0);
      // The holes of an outer contour that was culled or clipped away
      // would be outlines of nothing.
      if (draw_fast_contour(r, count, how) && !later) break;
    }
    later = true;
    start = stop + 1;
  }
  return true;
}

}  // namespace

void IndexedPoly_Fast_Wireframe_Display(LX_IndexedPolygons_Struct* mesh, LX_Poly_Pipeline_Info* record) {
  if (!mesh || !mesh->vertices.indices || !mesh->vertices_per_polygon || !record || !curr_scene) return;
  const bool polygons_picked = Lv_Scene_Raytrace_Seam.current_pick_type() == Lt_POLYGON;
  if (displaying_selected && polygons_picked && !mesh->selection) return;
  const Fast_Mesh_Drawing how = fast_mesh_drawing(curr_scene);
  if (how.driver_mode && !how.driver) return;
  // Unselected polygons first, then the selected ones over them.
  const int passes = mesh->selection ? 2 : 1;
  bool selected_left = false;
  for (int pass = 0; pass < passes; ++pass) {
    std::int64_t entry = 0;
    for (std::int32_t k = 0; k < mesh->polygons; ++k) {
      const std::int64_t here = entry;
      entry += mesh->vertices_per_polygon[k];
      if (mesh->selection) {
        const bool selected = mesh->selection[k] != 0;
        selected_left = selected_left || selected;
        if (selected != (pass == 1)) continue;
        if (!selected && displaying_selected && polygons_picked) continue;
      }
      fast_mesh_poll();
      if (mesh->vertices_per_polygon[k] < 3) continue;
      if (!draw_fast_polygon(mesh, k, here, record, how)) return;
    }
    if (!selected_left) break;
  }
}
