// What the renderer needs of the scene database's camera code and of
// picking: the eye set-up, the output resolution from the active camera,
// window scale factors, the area render's camera record, and the pick
// questions of the display traversal. Until their owners write them,
// pending_scene_stubs.cpp stands in (weak definitions).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Camera_Type;
struct Comm_Type;

// Builds the scene's world_to_eye (and with `inverse` eye_to_world) for the
// camera; mode 396 places a camera attached to an instance through that
// instance's world matrix. 0, or 1 after a report on degenerate eye
// vectors (matrices unchanged).
int setup_eye(Camera_Type* camera, std::int16_t mode, std::int16_t inverse, std::int16_t light,
              std::int16_t environment);
// The active camera of the current scene, or null.
Camera_Type* LX_Active_Camera();
// Re-derives the output resolution from the active camera.
void export_camera_values();
void LX_Alloc_DRT_Struct(Camera_Type* camera);
void LX_Compute_Window_Scale_Values(const Camera_Type* camera, float aspect, float* sx, float* sy);

// Picking: the pick type (Lt_INSTANCE or Lt_POLYGON), whether a changed or
// deselected pick-list element names one of the instances on the path, and
// whether a selected element has the instance's name as its leaf name.
LdToken LX_Current_Pick_Type();
int LX_Pick_Changed_On_Path(Comm_Type** instance_stack, std::int16_t depth);
int LX_Pick_Selected_Leaf(const char* instance_name);
