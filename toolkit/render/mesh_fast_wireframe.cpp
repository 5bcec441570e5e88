// A whole indexed-polygon mesh drawn in fast wireframe: contour by contour
// straight from the mesh's vertex array to eye space, the clipper, NDC and
// the device, with no stage chain and no attributes. Selected polygons are
// drawn after the others, so that a driver's highlight stays on top.
#include <algorithm>
#include <cstdint>

#include "toolkit/render/display.h"
#include "toolkit/render/lines.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/polygon_stage.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/scene_record.h"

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

void fast_mesh_poll() {
  if (++fast_mesh_poll_count <= 1000) return;
  if (LX_Tell_User_Interrupt_Handler(LX_INTERRUPT_PROGRESS, -1, -1, nullptr))
    Lx_Report_Error(LX_FATAL, "FATAL_USER_ABORT", kFastMeshCaller);
  fast_mesh_poll_count = 0;
}

void draw_fast_mesh_contour(const LX_Poly_Pipeline_Info* r, const LdHVector* ndc, int n, const void* context) {
  const Fast_Mesh_Drawing& how = *static_cast<const Fast_Mesh_Drawing*>(context);
  if (how.outline) draw_ndc_outline(ndc, n, r->closed, r);
  else if (how.driver_mode) draw_polyline_to_driver(how.driver, LX_Ndc_To_Pixels(ndc, n), n, r->closed, r);
  else draw_polylines(LX_Ndc_To_Pixels(ndc, n), n, r->closed, r);
}

// One contour in the record's vertex array: 0 when drawn, 1 when culled or
// clipped away.
int draw_fast_contour(LX_Poly_Pipeline_Info* r, int n, const Fast_Mesh_Drawing& how) {
  return LX_Fast_Wireframe_Polygon(r, n, &curr_scene->prim_to_eye, LX_RGBA{1, 1, 1, 1}, how.culling, kFastMeshCaller,
                                   draw_fast_mesh_contour, &how);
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
