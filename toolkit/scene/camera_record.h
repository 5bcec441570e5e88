// The camera record and the built-in camera "default": defaults, creation,
// copying, removal, the window, viewport, drtparams and mirror-plane
// settings, the window scales of the fit types, the console listing, and
// the eye transformation built from a camera with the camera moves.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/hierarchy.h"

struct Comm_Type;

struct LX_Viewport_Struct {
  float lower_left_y, lower_left_x, upper_right_y, upper_right_x;
};

struct LX_DRT_Struct {
  float values[8];
};

struct LX_Invert_Struct {
  std::int16_t enabled;
  LdHVector origin;
  LdHVector x_point;
  LdHVector y_point;
  std::int16_t node_kind;  // 0 none, 280 object, 281 instance
  Comm_Type* node;
};

struct Camera_Type {
  Comm_Type* node;
  Comm_Type* attached_instance;
  Comm_Type* anim_channels;
  std::int16_t channels_opened;
  std::int16_t bdf_overwrite;
  std::int16_t bdf_save;  // 1
  std::int16_t attached;
  std::int16_t projection;  // 304 perspective
  std::int16_t resolution_x, resolution_y;
  float pixel_aspect;  // -1
  float form_aspect;   // 1
  std::int16_t fit_type;  // 610
  LdHVector look_from;  // 10, 10, 10
  LdHVector look_at;
  LdHVector up;  // 0, 1, 0
  LdHVector world_look_from, world_look_at, world_up;
  float twist;
  float window_width, window_height, window_distance;  // 10 each
  float hither;  // 0.1
  float yon;     // 100000
  float spare1;  // 5
  float spare2;  // 1
  LX_DisplayList_Request display_list_request;
  std::int32_t display_list_param[2];
  LX_DisplayList_Callback display_list_callback;
  LX_Viewport_Struct* viewport;
  LX_DRT_Struct* drtparams;
  LX_Invert_Struct* inversion;
};

inline Camera_Type* LX_Camera_Of(const Comm_Type* node) { return static_cast<Camera_Type*>(node->payload); }

void init_camera_to_default(Camera_Type* camera);
// Look-from (10, 10, 10), look-at the origin, up +Y.
void default_eye_vectors(Camera_Type* camera);
// The camera made from a copy of source (taking over its sub-records and
// channels): a new camera, or with refill the existing one of that name
// reused. Null when a new camera's name is taken (reported) or there is
// nothing to refill.
Camera_Type* alloc_camera(const char* name, const Camera_Type* source, std::int16_t refill);
// Creates the camera "default" and makes it the active camera.
void add_default_camera();
// Removes a camera by name ("default" is refused); 0 when removed.
int delete_camera(const char* name);
// Frees a camera node with its record; also used when a scene is emptied.
void delete_camera_node(Comm_Type* node);
// Copies a camera under another name; 0 on success.
int copy_camera(const char* source, const char* target);
// Frees the channels and the viewport, drtparams and inversion records.
void free_camera_substructs(Camera_Type* camera);

// The active camera of the current scene, or null.
Camera_Type* LX_Active_Camera();
// Refreshes the output-device record from the active camera.
void export_camera_values();

// 0, or 1 after a report when an upper corner is not above the lower one.
int set_camera_viewport(Camera_Type* camera, float lower_x, float lower_y, float upper_x, float upper_y);
// The new drtparams record, or null when the camera has one already.
LX_DRT_Struct* LX_Alloc_DRT_Struct(Camera_Type* camera);
// Sub-pixel offset, lens offset (each |v| <= 1), focal distance and f-stop
// (each >= 0); values out of range are skipped.
void change_drt_values(Camera_Type* camera, std::int16_t count, const float* values);
// The mirror plane; kind 0, 280 (object) or 281 (instance) for the node the
// plane moves with. 0, or 1 after a report (the record unchanged).
int change_camera_invert_params(Camera_Type* camera, std::int16_t values_given, std::int16_t enabled,
                                std::int16_t kind, const char* node_name, float ox, float oy, float oz, float xx,
                                float xy, float xz, float yx, float yy, float yz);
// Form 320: window width (and height); any other form: field of view in
// degrees (and frame aspect). values may be changed (fov above 179). 0, or
// 1 after a report.
int change_window_values(Camera_Type* camera, std::int16_t form, std::int16_t count, float* values);
// The window scale factors of the fit types TYPE4 and TYPE5 (1 and 1 for
// the others) for an image aspect ratio; returns the fit code.
std::int16_t LX_Compute_Window_Scale_Values(const Camera_Type* camera, float aspect, float* sx, float* sy);

void list_cameras(const char* name);
void list_camera(Comm_Type* node);
void display_eye_vectors(const Camera_Type* camera);

// --- the eye -------------------------------------------------------------------

inline constexpr std::int16_t LX_PLACE_HIERARCHY = 396;

// Where the scene places the camera: its look-from and look-at points and
// its up vector, through the world matrix (LX_PLACE_HIERARCHY; else the own matrix)
// of the instance it is attached to. false when the hierarchy could not
// reach that instance (its own matrix used).
bool LX_Camera_World_Vectors(const Camera_Type* camera, std::int16_t mode, LdHVector* from, LdHVector* at,
                             LdHVector* up);
// The camera's world vectors, then Make_Eye_Matrix. LX_PLACE_HIERARCHY places a
// camera attached to an instance through that instance's world matrix.
// 0, or 1 after a report on degenerate eye vectors (matrices unchanged).
int setup_eye(Camera_Type* camera, std::int16_t mode, std::int16_t inverse, std::int16_t light,
              std::int16_t environment);
int Make_Eye_Matrix(Camera_Type* camera, std::int16_t mode, std::int16_t inverse, std::int16_t light,
                    std::int16_t environment);
// 1 when the camera's own vectors make an eye frame, else 0 (reported).
int check_eye(const Camera_Type* camera);
// The world-to-eye matrix of the vectors and twist, without mirror or
// offsets; 1, or 0 when the vectors make no frame.
int LX_Create_Basic_World2Eye_Matrix(LdMatrix* out, const LdHVector* from, const LdHVector* at, const LdHVector* up,
                                     float twist);
// The mirror matrix of the active camera's inversion plane.
void reflect_world(LdMatrix* out, std::int16_t mode);

// Direction codes of the camera moves.
inline constexpr std::int16_t LX_DIR_LEFT = 349, LX_DIR_RIGHT = 350, LX_DIR_UP = 351, LX_DIR_DOWN = 352,
                              LX_DIR_CCW = 353, LX_DIR_CW = 354, LX_DIR_IN = 355, LX_DIR_OUT = 356;
void eyetrans(Camera_Type* camera, float distance, std::int16_t mode, std::int16_t direction);
void eyerot(Camera_Type* camera, float angle, std::int16_t mode, std::int16_t direction, float px, float py, float pz,
            std::int16_t pivot);
// which: Lt_LOOKFROM, Lt_LOOKAT or Lt_BOTH; a camera-space offset.
int LX_Dolly_Camera(Camera_Type* camera, LdToken which, float dx, float dy, float dz);
// operation: Lt_ORBIT, Lt_PAN, Lt_ROLL or Lt_MATRIX.
int lx_manipulate_camera(Camera_Type* camera, LdToken operation, float a1, float a2, const LdMatrix* matrix);
