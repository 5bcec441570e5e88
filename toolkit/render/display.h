// Display traversal: the render entries that open the pipeline, walk the
// instances and hand every primitive to its render function; the
// per-instance render callback; the surface set-up for rendering; the
// table from primitive kind to render function.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/txtr_param_record.h"

struct Comm_Type;
struct LX_Prim_Node;
struct LX_Walk_State;
struct Surface_Type;
struct Camera_Type;
struct LdTxtrParam;
struct LX_SubScanlines_Info;

extern std::int16_t displaying_selected;
extern std::int16_t displaying_pick_changed;
extern std::int16_t doing_area_render;
extern std::int16_t driver_wants_localaxes_displayed;
extern LX_Walk_State* render_wt_info;

// The area render in progress.
struct LX_Display_Area_Info {
  char camera_name[256];
  Comm_Type* saved_camera;
  std::int16_t x_resolution, y_resolution;
  float x_scale, y_scale;
  float x0, y0;
};
extern LX_Display_Area_Info* display_area_info;

using LX_Prim_Render_Function = void (*)(LX_Prim_Node* primitive);
// The render function of a primitive's kind; null for lines, surface
// changes and the unknown kinds (FATAL_DEF_REACHED).
LX_Prim_Render_Function GetPrimitiveFuncPtr(const LX_Prim_Node* primitive);

int display_children(LX_SubScanlines_Info* display);
int display_subset_of_children(const char* name, LX_SubScanlines_Info* display);
int display_selected(LX_SubScanlines_Info* display);
int display_pick_changed_instances();
// rectangle: x0, y0, x1, y1 in normalised image coordinates.
int display_area(float aspect, const float* rectangle, LX_SubScanlines_Info* display, std::int16_t selected);
int end_area_render();
int display_image();
int display_one_instance(Comm_Type* instance);
int display_group(Comm_Type* group);

void render_instance_callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix* matrix_stack);
void setup_surface_variables(Surface_Type* surface);
int check_surf_for_active_textures(const Surface_Type* surface);
// Whether frames tilt the surface's normals by its bump layers: the
// scene's bump mapping is on and some enabled layer of an enabled texture
// has bumps. Both the rasterisers and the ray tracer take tangents by it.
bool LX_Surface_Wants_Tangents(const Surface_Type* surface);
// The texture projection in force at an instance (LX_DetermineIfTxtrProjEnabled)
// is the scene database's: toolkit/scene/txtr_param_record.h.
