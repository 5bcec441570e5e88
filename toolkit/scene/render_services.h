// The scene database's seam into the renderer, which sits above it: the
// polygons of one primitive delivered to a callback (the polygon callback of
// Lx_Inquire_Primitive), ending a rendering, the renderer's once-per-process
// set-up, the depth images of shadow maps, the output-device record, and the
// local axes an object gets at the end of its definition. Filled by
// LX_Register_Render_Seams (toolkit/runtime/seam.h).
//
// Defaults: delivering polygons reports that the renderer is not available
// in this build; no rendering is ever open; no depth image exists, so there
// is nothing to free or prepare; the output-device record is left as it is;
// local axes are centred on the object's box. The renderer leaves the
// defaults of what it does not hold yet (shadow-map images, cubical
// environment maps, the Z-scanline arrays, local axes): their code fills
// those members when it lands.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/pipeline_polygon.h"

struct Comm_Type;
struct LX_Light_Struct;
struct LX_Prim_Node;
struct LX_Shadowmap_Node;

struct LX_Scene_Render_Seam {
  // Delivers every polygon of one primitive, in primitive space, to the
  // callback (Do_SendPolygonData). 0, or 1 when the delivery could not start
  // or some polygon was refused on the way (reported).
  int (*send_polygon_data)(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void* client_word1,
                           void* client_word2, Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                           std::int16_t want_tangents);
  // Ends a render pass: 1 when another pass is wanted, 0 when the frame is
  // finished or no pipeline was open.
  int (*close_pipeline)();
  void (*init_zscanline_arrays)();
  void (*init_cubical_envmap_routines)();
  // The depth images of shadow maps (the lists are the scene's,
  // shadowmap_list.h): freeing one image, and preparing a light's maps for
  // a frame.
  void (*free_shadowmap_face)(void* face);
  void (*setup_shadowmaps_for_rendering)(LX_Light_Struct* light);
  // The output-device record from the active camera and the scene's
  // options (-1, -1 and -1.0: the camera's and the scene's values), and
  // closing the output device when the render size changed.
  void (*set_rodi)(void* driver, std::int32_t x_resolution, std::int32_t y_resolution, float pixel_aspect);
  void (*close_output_device)();
  // Origin at the centre of the object's box, scale 0.9 times its largest
  // extent; axes already set stay unless force is set.
  void (*compute_local_axes)(Comm_Type* object, int force);
  // While a planar reflection map renders: 1 with its mirror's world point
  // and unit normal (four floats each); else 0. Default: never.
  int (*reflect_map_plane)(float* point, float* normal);
  // Reads a shadow map's file into its depth images: 1, or 0 after a
  // report (the default reads nothing and says nothing).
  int (*read_shadowmap_images)(const char* file_name, LX_Shadowmap_Node* map);
};
extern LX_Scene_Render_Seam Lv_Scene_Render_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Render_Seam Lv_Scene_Render_Seam_Defaults;
