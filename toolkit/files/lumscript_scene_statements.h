// The actions of Lumscript's scene-editing and utility statements: adding,
// attaching, copying, removing and renaming nodes, their matrices, local
// axes and instance attributes, listings, rendering and display, binary
// scene transfers and exports, and the utilities a translator leaves empty.
// Names come from the parse registers (lumscript_values.h).
#pragma once
#include <cstdint>

void ls_add_colour(float model, float c1, float c2, float c3);
void ls_add_instance();
void ls_group_append(std::int16_t kind);  // group in node_name, member in second_name
void ls_attach_camera();                  // camera in second_name, parent in instance_name
void ls_attach_light();                   // light_name, instance_name
void ls_attach_child(std::int16_t parent_kind, bool world);  // child in second_name
void ls_reattach(std::int16_t parent_kind);
void ls_detach_camera();
void ls_detach_instance();
void ls_detach_light();
void ls_boundingbox();
void ls_copy(float kind);  // source in path, target in second_name
void ls_copy_colour();
void ls_remove(float kind);  // name in path
void ls_remove_group_entry(float kind);
void ls_rename(float kind);  // old in path, new in second_name
void ls_nullnode(bool instance);
void ls_dimen(bool instance);
void ls_surfacelink(bool instance);  // node in node_name, surface in path
void ls_matrix_clear();
void ls_matrix_row(int row, float a, float b, float c);
void ls_set_matrix(float kind);
void ls_matrix_op(float op, float target, float axis, float angle, int form);
void ls_localaxes_begin(bool instance);
void ls_localaxes_matrix();
void ls_localaxes_scale(float scale);
void ls_localaxes_switch(int which, float on);
void ls_localaxes_end();
void ls_instance_begin();
void ls_instance_flag(std::int16_t flag, float on);
void ls_instance_culling(float code);
void ls_instance_lightoverride(float component, float on);
void ls_list_all(bool to_file);
void ls_list(float kind, int form);
void ls_list_splinecraft();
void ls_display(int form);
void ls_show(bool instance);
void ls_transfer_begin();
void ls_transfer_option(float code);
void ls_transfer_pattern();
// The selection mask the last binary scene transfer statement built.
std::int32_t LX_Lumscript_Transfer_Mask();
void ls_bdf_export();
void ls_bdf_import();
void ls_export(float format);
void ls_import_cad3d();
void ls_lookup_colour();
void ls_chdir();
// dir, edit, exec, history, unixsocket, help, news, sh, gripe, clear,
// viewport: accepted, nothing runs.
void ls_empty_utility();
