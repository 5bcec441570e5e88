// The renderer's start-up registration: the polygon delivery and the end of
// a rendering that the scene database reaches through its render seam.
#include "toolkit/render/register_seams.h"

#include "toolkit/geometry/register_seams.h"
#include "toolkit/render/cube_envmap.h"
#include "toolkit/render/local_axes.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/shadowmap_file.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/scene/render_services.h"

// Connects the scene database to the renderer by storing the renderer's functions in
// Lv_Scene_Render_Seam, so that scene code can send polygons, close the pipeline and the output
// device, compute local axes and deal with shadow maps through function pointers. The geometry
// library registers before the slots are filled. Nothing is drawn or allocated by the assignments
// themselves, and a repeated call stores the same pointers again.
void LX_Register_Render_Seams() {
  LX_Register_Geometry_Seams();
  Lv_Scene_Render_Seam.send_polygon_data = Do_SendPolygonData;
  Lv_Scene_Render_Seam.close_pipeline = close_pipeline;
  Lv_Scene_Render_Seam.set_rodi = LX_Set_Rodi;
  Lv_Scene_Render_Seam.close_output_device = close_output_device;
  Lv_Scene_Render_Seam.init_zscanline_arrays = init_zscanline_arrays;
  Lv_Scene_Render_Seam.compute_local_axes = LX_Compute_Local_Axes;
  Lv_Scene_Render_Seam.reflect_map_plane = LX_Auto_ReflectMap_GetPlaneParams;
  Lv_Scene_Render_Seam.free_shadowmap_face = LX_Free_Shadowmap_Face;
  Lv_Scene_Render_Seam.setup_shadowmaps_for_rendering = Setup_Shadowmaps_For_Rendering;
  Lv_Scene_Render_Seam.read_shadowmap_images = Read_Shadowmap_Images;
}
