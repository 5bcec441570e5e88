// The actions of Lumscript's camera, eye, light, shadow-map and "move"
// statements: a camera or light statement works on a working record that
// becomes the new item, or goes back into the existing one, at its end.
#pragma once

void ls_list_cameras();
void ls_camera_begin();  // the camera's name in the second-name register
void ls_camera_active();
void ls_camera_bdfoverwrite(float on);
void ls_camera_camview();  // the float-list register
void ls_camera_clipping(float hither, float yon);
void ls_camera_focal_distance(float distance);
void ls_camera_drtparams();
void ls_camera_form_aspect(float ratio);
void ls_camera_form_mapping(float type);
void ls_camera_invert(float enabled, bool points, float node_kind);  // points 1..3, node in node_name
void ls_camera_vector(int which, bool keep);  // 0 look-from (point 1), 1 look-at (point 2), 2 up (point 3)
void ls_camera_par_override(float ratio);
void ls_camera_projection(float type);
void ls_camera_resolution(float x, float y);
void ls_camera_twist(float angle);
void ls_camera_viewport(float a, float b, float c, float d);
void ls_camera_window(float form);
void ls_camera_end();
// The recovery's half: frees what a failed camera statement made.
void ls_camera_abort();

void ls_eye_show();
void ls_eye_begin();
void ls_eye_vector(int which, bool keep);
void ls_eye_end();
void ls_eyerot(float direction, float angle, bool origin_given);  // origin in point 1
void ls_eyetrans(float direction, float distance);

void ls_light_begin();  // the light's name in the second-name register
void ls_light_colour();
void ls_light_value(int which, float value);
void ls_light_point(bool location);  // point 1
void ls_light_model(float model);
void ls_light_shadowtype(float type);
void ls_light_end();
void ls_light_abort();
void ls_shadowmap_begin();  // the map's name in the node-name register
void ls_shadowmap_value(int which, float value);
void ls_shadowmap_file();     // path register
void ls_shadowmap_camera();   // second-name register
void ls_shadowmap_remove();
void ls_shadowmap_rename();   // second-name register
void ls_shadowmap_end();
void ls_move_light();  // light_name, point 1
