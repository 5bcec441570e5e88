// The scene database's seam into the renderer, which sits above it: the
// polygons of one primitive delivered to a callback (the polygon callback of
// Lx_Inquire_Primitive), ending a rendering, the renderer's
// once-per-process set-up, the list of shadow maps that the scene commands
// enumerate, the shadow maps of lights and cameras, and
// the local axes an object gets at the end of its definition. Filled by
// LX_Register_Render_Seams (toolkit/runtime/seam.h).
//
// Defaults: delivering polygons reports that the renderer is not available
// in this build; no rendering is ever open; no shadow map exists, so
// enumerations find nothing and removals have nothing to do; local axes are centred on the object's box. The renderer leaves the
// defaults of what it does not hold yet (shadow maps, cubical environment
// maps, the Z-scanline arrays, local axes): their code fills those members
// when it lands.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/pipeline_polygon.h"

struct Comm_Type;
struct LX_Light_Struct;
struct LX_Prim_Node;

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
  // Enumeration of the shadow maps; returns the count.
  int (*enumerate_shadowmaps)(const char* pattern, std::int16_t match_flags, int unused, LX_Enum_Callback callback,
                              std::int32_t client_param, void* client_data);
  // Shadow maps of lights and the cameras they use.
  void (*remove_all_shadowmaps)(LX_Light_Struct* light);
  int (*copy_shadowmaps)(LX_Light_Struct* source, LX_Light_Struct* target, void* unused);
  int (*flush_shadowmaps)(const char* light, const char* map);
  void (*remove_camera_from_shadowmaps)(const char* camera);
  // Origin at the centre of the object's box, scale 0.9 times its largest
  // extent; axes already set stay unless force is set.
  void (*compute_local_axes)(Comm_Type* object, int force);
};
extern LX_Scene_Render_Seam Lv_Scene_Render_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Render_Seam Lv_Scene_Render_Seam_Defaults;
