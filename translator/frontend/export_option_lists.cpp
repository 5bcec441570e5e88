// The exporters' option lists and the builder of an export's option arrays.
// Names are written exactly as the exporters read them, misspellings
// included ("texture_y_yres", "output_cam_vews", "enable_viewprot_info").
#include "translator/frontend/export_option_lists.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/frontend_globals.h"

namespace {

using V = Export_Value;

// Stores the address of the global, not its value, so a list can be a compile-time constant while
// value_of still reads whatever the setting holds when an export is prepared. This works because
// the globals have static storage, so their addresses are constant expressions.
constexpr Export_Slot flag(const char* name, std::uint8_t& global) {
  return {.name = name, .value = V::Integer, .global = {.u8 = &global}};
}
// The overload is picked by the type of the global. A non-const reference binds to the exact type
// alone, so changing a global's type in the .def file either selects another overload or stops the
// build; it can't make value_of read the wrong width. This one covers numbers kept in a single
// byte, 0 to 255.
constexpr Export_Slot number(const char* name, std::uint8_t& global) { return flag(name, global); }
// Signed 16-bit globals go through their own pointer so that integer_of widens them with their
// sign: -1 stays -1 and doesn't turn into 65535.
constexpr Export_Slot number(const char* name, std::int16_t& global) {
  return {.name = name, .value = V::Integer, .global = {.i16 = &global}};
}
// Sets the i32 pointer and leaves the other members of the target at their defaults. integer_of
// depends on that, as it takes the first pointer that isn't null.
constexpr Export_Slot number(const char* name, std::int32_t& global) {
  return {.name = name, .value = V::Integer, .global = {.i32 = &global}};
}
// Takes a reference to the char pointer and keeps the address of that pointer. If the setting is
// later pointed at another string, the next build picks up the new one without any change to the
// list.
constexpr Export_Slot text(const char* name, char*& global) {
  return {.name = name, .value = V::Text, .global = {.text = &global}};
}
// For settings the exporter reads as text. value_of prints the float into a buffer of its own,
// because a value entry is one pointer and has to point at characters that outlive the call.
constexpr Export_Slot float_text(const char* name, float& global) {
  return {.name = name, .value = V::Float_Text, .global = {.f = &global}};
}
// The global holds a code that indexes words, so the order of a word table is part of the meaning
// of the stored setting. A code outside the table gives other, which is null unless the list names
// a word. The words are kept as a span, so the table must have static storage.
constexpr Export_Slot keyword(const char* name, std::int16_t& global, std::span<const char* const> words,
                              const char* other = nullptr) {
  return {.name = name, .value = V::Keyword, .global = {.i16 = &global}, .keywords = words, .other_keyword = other};
}
// A slot with no global behind it: value_of returns the number given here, and no option file or
// command line can change it.
constexpr Export_Slot constant(const char* name, std::int32_t value) {
  return {.name = name, .value = V::Constant, .constant = value};
}
// Folds several byte flags into one integer option. The bits are held as a span over a static
// table, like the words of a keyword slot.
constexpr Export_Slot mask(const char* name, std::span<const Export_Mask_Bit> bits) {
  return {.name = name, .value = V::Mask, .mask = bits};
}

// A slot's place in its list fixes its place in the arrays, counted from 1. These 19 slots fill
// entries 1 to 19, and as the kLists row for this list has line_ending false, nothing is written
// at entry 20.
constexpr Export_Slot k3dsList[] = {
    flag("enable_mesh_data", export_3ds_enable_mesh_data),
    flag("enable_hierarchy", export_3ds_enable_hierarchy),
    flag("enable_cameras", export_3ds_enable_cameras),
    flag("enable_texture_coords", export_3ds_enable_texture_coords),
    flag("enable_lights", export_3ds_enable_lights),
    flag("enable_bitmap_references", export_3ds_enable_bitmap_references),
    flag("enable_polygon_materials", export_3ds_enable_polygon_materials),
    flag("enable_smoothing", export_3ds_enable_smoothing),
    text("convert_file_extension_string", export_3ds_convert_file_extension_string),
    flag("auto_convert_bitmaps", export_3ds_auto_convert_bitmaps),
    flag("confirm_bitmap_overwrites", export_3ds_confirm_bitmap_overwrites),
    flag("convert_bitmap_file_extensions", export_3ds_convert_bitmap_file_extensions),
    text("autoconvert_bitmap_format_string", export_3ds_autoconvert_bitmap_format_string),
    flag("enable_viewprot_info", export_3ds_enable_viewprot_info),
    flag("enable_keyframe_data", export_3ds_enable_keyframe_data),
    number("texture_bitmap_depth", export_3ds_texture_bitmap_depth),
    number("texture_x_res", export_3ds_texture_x_res),
    number("texture_y_res", export_3ds_texture_y_res),
    flag("optimize_coordinates", export_3ds_optimize_coordinates),
};

// Indexed by the stored code: 0 is "by_object_name", 1 "by_surface_name", 2 "one_layer". Inserting
// a word anywhere but at the end changes what existing codes mean.
constexpr const char* kDxfLayerModes[] = {"by_object_name", "by_surface_name", "one_layer"};
// Code 0 gives "polyface_mesh" and code 1 "3dface". The slots that use this table and the one
// above name no other word, so a code past the end sends a null value beside the option's name.
constexpr const char* kDxfEntityTypes[] = {"polyface_mesh", "3dface"};
// Four slots take entries 1 to 4, and the line ending option that kLists asks for follows at entry
// 5.
constexpr Export_Slot kDxfList[] = {
    flag("reverse_poly_orientation", export_dxf_reverse_poly_orientation),
    flag("force_triangulation", export_dxf_force_triangulation),
    keyword("layer_separation_mode", export_dxf_layer_separation_mode, kDxfLayerModes),
    keyword("output_entity_type", export_dxf_output_entity_type, kDxfEntityTypes),
};

// The on/off settings here use number() like the counts and codes, so the width read for each
// comes from its global's declared type. The text slots pass a null pointer on when their string
// isn't set, while the three float_text slots always point at a buffer.
constexpr Export_Slot kIgesList[] = {
    number("polygon_output_entity", export_iges_polygon_output_entity),
    number("output_triangles", export_iges_output_triangles),
    number("reverse_polygon_orientations", export_iges_reverse_polygon_orientations),
    number("output_normals", export_iges_output_normals),
    number("flip_normals", export_iges_flip_normals),
    number("clamp_knots", export_iges_clamp_knots),
    number("nurbs_as_polygons", export_iges_nurbs_as_polygons),
    number("trimmed_output_entity", export_iges_trimmed_output_entity),
    text("author", export_iges_author),
    text("organization", export_iges_organization),
    text("sender_id", export_iges_sender_id),
    text("rcvr_id", export_iges_rcvr_id),
    float_text("model_scale", export_iges_model_scale),
    float_text("tolerance", export_iges_tolerance),
    float_text("unit_scale", export_iges_unit_scale),
    number("units_type", export_iges_units_type),
    number("version", export_iges_version),
    number("drafting_standard", export_iges_drafting_standard),
    number("output_composites_as_single_curve", export_iges_output_composites_as_single_curve),
    number("output_modelspace_curves", export_iges_output_modelspace_curves),
    number("flip_axes", export_iges_flip_axes),
    number("output_single_object", export_iges_output_single_object),
    number("output_ortho_views", export_iges_output_ortho_views),
    number("output_perspect_views", export_iges_output_perspect_views),
    number("position_objects_using_matrices", export_iges_position_objects_using_matrices),
    number("color_attr_method", export_iges_color_attr_method),
    number("solidified_objects_output_method", export_iges_solidified_objects_output_method),
};

// One word is enough: code 0 is "single", and the slot's other word, "by_mesh", covers all
// remaining codes, negative ones included.
constexpr const char* kLslpLayerModes[] = {"single"};
// Code 0 is "none" and code 1 "single"; from 2 on the slot falls back to "by_mesh". The layer
// modes put "single" at 0, so the codes of the two settings aren't interchangeable.
constexpr const char* kLslpBlockModes[] = {"none", "single"};
// Code 0 is "Millimeters", 2 "Meters" and 6 "Miles". The slot repeats "Meters" as its other word,
// so a code such as 7 or -1 still names a unit.
constexpr const char* kLslpUnits[] = {"Millimeters", "Centimeters", "Meters", "Kilometers",
                                      "Inches",      "Feet",        "Miles"};
// Entry 16 is a single slot with two faces. When export_lslp_lite_intensity_scaling_type is 0 it
// is sent as "lite_dist" with export_lslp_lite_dist; with any other value it is "lite_scale" with
// export_lslp_lite_scale. The exporter thus gets one of the two names and never both, and the
// slots after it keep their places either way.
constexpr Export_Slot kLslpList[] = {
    flag("enable_mesh_data", export_lslp_enable_mesh_data),
    flag("enable_cameras", export_lslp_enable_cameras),
    flag("enable_texture_coords", export_lslp_enable_texture_coords),
    flag("enable_lights", export_lslp_enable_lights),
    flag("enable_bitmap_references", export_lslp_enable_bitmap_references),
    flag("enable_polygon_materials", export_lslp_enable_polygon_materials),
    flag("enable_smoothing", export_lslp_enable_smoothing),
    text("convert_file_extension_string", export_lslp_convert_file_extension_string),
    flag("auto_convert_bitmaps", export_lslp_auto_convert_bitmaps),
    flag("confirm_bitmap_overwrites", export_lslp_confirm_bitmap_overwrites),
    flag("convert_bitmap_file_extensions", export_lslp_convert_bitmap_file_extensions),
    text("autoconvert_bitmap_format_string", export_lslp_autoconvert_bitmap_format_string),
    number("texture_bitmap_depth", export_lslp_texture_bitmap_depth),
    number("texture_x_res", export_lslp_texture_x_res),
    number("texture_y_res", export_lslp_texture_y_res),
    {.name = "lite_scale",
     .value = V::Float_Text,
     .global = {.f = &export_lslp_lite_scale},
     .chooser = &export_lslp_lite_intensity_scaling_type,
     .alt_name = "lite_dist",
     .alt_global = {.f = &export_lslp_lite_dist}},
    keyword("layer_mode", export_lslp_layer_mode, kLslpLayerModes, "by_mesh"),
    text("layer_name", export_lslp_layer_name),
    keyword("block_mode", export_lslp_block_mode, kLslpBlockModes, "by_mesh"),
    text("block_name", export_lslp_block_name),
    keyword("master_units", export_lslp_master_units, kLslpUnits, "Meters"),
    float_text("scale", export_lslp_scale),
};

// The override switches and their override values are separate slots, and so are the multipliers.
// All of them are sent each time: a switch at 0 doesn't hold back its value. With 49 slots and a
// line ending this is one of the longest lists, so it helps set the least size EXPORT_OPTION_SLOTS
// may have.
constexpr Export_Slot kLwList[] = {
    flag("enable_mesh_data", export_lw_enable_mesh_data),
    flag("enable_hierarchy", export_lw_enable_hierarchy),
    flag("enable_cameras", export_lw_enable_cameras),
    flag("enable_texture_coords", export_lw_enable_texture_coords),
    flag("enable_lights", export_lw_enable_lights),
    flag("enable_bitmap_references", export_lw_enable_bitmap_references),
    flag("enable_polygon_materials", export_lw_enable_polygon_materials),
    flag("reverse_poly_orientation", export_lw_reverse_poly_orientation),
    flag("output_single_object_file", export_lw_output_single_object_file),
    flag("create_export_directory", export_lw_create_export_directory),
    flag("double_sided_surfaces", export_lw_double_sided_surfaces),
    flag("triangulate_concave_polygons", export_lw_triangulate_concave_polygons),
    flag("triangulate_all_polygons", export_lw_triangulate_all_polygons),
    flag("confirm_file_overwrites", export_lw_confirm_file_overwrites),
    flag("use_short_filenames", export_lw_use_short_filenames),
    flag("output_scene_file", export_lw_output_scene_file),
    number("max_vertices_per_polygon", export_lw_max_vertices_per_polygon),
    flag("use_absolute_file_paths", export_lw_use_absolute_file_paths),
    flag("enable_animation", export_lw_enable_animation),
    flag("auto_convert_bitmaps", export_lw_auto_convert_bitmaps),
    flag("convert_bitmap_file_xtns", export_lw_convert_bitmap_file_xtns),
    flag("confirm_bitmap_overwrites", export_lw_confirm_bitmap_overwrites),
    text("convert_file_extension_string", export_lw_convert_file_extension_string),
    text("autoconvert_bitmap_format_string", export_lw_autoconvert_bitmap_format_string),
    number("texture_bitmap_depth", export_lw_texture_bitmap_depth),
    flag("strip_filepaths", export_lw_strip_filepaths),
    number("texture_x_res", export_lw_texture_x_res),
    number("texture_y_yres", export_lw_texture_y_yres),
    flag("convert_to_unix_paths", export_lw_convert_to_unix_paths),
    number("save_to_directory_type", export_lw_save_to_directory_type),
    text("save_to_directory_specific_string", export_lw_save_to_directory_specific_string),
    text("prepend_filenames_with_specific_path_string", export_lw_prepend_filenames_with_specific_path_string),
    flag("luminous_override_enable", export_lw_luminous_override_enable),
    flag("diffuse_override_enable", export_lw_diffuse_override_enable),
    flag("specular_override_enable", export_lw_specular_override_enable),
    flag("reflection_override_enable", export_lw_reflection_override_enable),
    float_text("smoothing_angle", export_lw_smoothing_angle),
    float_text("luminous_coeff_mult", export_lw_luminous_coeff_mult),
    float_text("specular_coeff_mult", export_lw_specular_coeff_mult),
    float_text("diffuse_coeff_mult", export_lw_diffuse_coeff_mult),
    float_text("reflection_coeff_mult", export_lw_reflection_coeff_mult),
    float_text("diffuse_color_mult", export_lw_diffuse_color_mult),
    float_text("glossiness_mult", export_lw_glossiness_mult),
    float_text("luminous_coeff_override_val", export_lw_luminous_coeff_override_val),
    float_text("diffuse_coeff_override_val", export_lw_diffuse_coeff_override_val),
    float_text("specular_coeff_override_val", export_lw_specular_coeff_override_val),
    float_text("reflection_coeff_override_val", export_lw_reflection_coeff_override_val),
    flag("enable_uview_embedded_uv_coords", export_lw_enable_uview_embedded_uv_coords),
    flag("enable_uview_external_uv_coords", export_lw_enable_uview_external_uv_coords),
};

// Also 49 slots plus a line ending, level with the longest lists. The settings for frames, such as
// the range, the start and end times and the specific frames, are sent side by side whatever the
// mode says; nothing is filtered here by the value of another setting.
constexpr Export_Slot kRibList[] = {
    flag("output_texture_data", export_rib_output_texture_data),
    flag("embed_surftxtr_info", export_rib_embed_surftxtr_info),
    flag("triangulate_concave_polygons", export_rib_triangulate_concave_polygons),
    flag("triangulate_non_quads", export_rib_triangulate_non_quads),
    flag("output_vertex_normals", export_rib_output_vertex_normals),
    flag("output_texture_coords", export_rib_output_texture_coords),
    flag("output_txtr_filename_refs", export_rib_output_txtr_filename_refs),
    flag("output_bmrt_commands", export_rib_output_bmrt_commands),
    flag("output_shader_references", export_rib_output_shader_references),
    flag("flip_all_normals", export_rib_flip_all_normals),
    flag("reverse_poly_orientation", export_rib_reverse_poly_orientation),
    flag("auto_convert_bitmaps", export_rib_auto_convert_bitmaps),
    flag("convert_bitmap_file_xtns", export_rib_convert_bitmap_file_xtns),
    flag("confirm_bitmap_overwrites", export_rib_confirm_bitmap_overwrites),
    text("convert_file_extension_string", export_rib_convert_file_extension_string),
    text("autoconvert_bitmap_format_string", export_rib_autoconvert_bitmap_format_string),
    number("texture_bitmap_depth", export_rib_texture_bitmap_depth),
    flag("strip_filepaths", export_rib_strip_filepaths),
    number("texture_x_res", export_rib_texture_x_res),
    number("texture_y_yres", export_rib_texture_y_yres),
    flag("convert_to_unix_paths", export_rib_convert_to_unix_paths),
    number("save_to_directory_type", export_rib_save_to_directory_type),
    text("save_to_directory_specific_string", export_rib_save_to_directory_specific_string),
    text("prepend_filenames_with_specific_path_string", export_rib_prepend_filenames_with_specific_path_string),
    flag("aa_enabled", export_rib_aa_enabled),
    flag("nurbs_as_polys", export_rib_nurbs_as_polys),
    flag("bicubics_as_polys", export_rib_bicubics_as_polys),
    flag("output_meshes", export_rib_output_meshes),
    flag("output_nurbs", export_rib_output_nurbs),
    flag("output_nurbs_trims", export_rib_output_nurbs_trims),
    flag("output_cameras", export_rib_output_cameras),
    flag("output_lights", export_rib_output_lights),
    flag("label_with_actual_frame_num", export_rib_label_with_actual_frame_num),
    flag("anim_one_file_per_frame", export_rib_anim_one_file_per_frame),
    flag("enable_anim_output", export_rib_enable_anim_output),
    flag("anim_files_to_new_directory", export_rib_anim_files_to_new_directory),
    number("frame_numbering_num_digits", export_rib_frame_numbering_num_digits),
    number("anim_range", export_rib_anim_range),
    number("image_size_mode", export_rib_image_size_mode),
    number("start_time", export_rib_start_time),
    number("end_time", export_rib_end_time),
    number("num_x_samples", export_rib_num_x_samples),
    number("num_y_samples", export_rib_num_y_samples),
    number("user_def_x_res", export_rib_user_def_x_res),
    number("user_def_y_res", export_rib_user_def_y_res),
    number("render_nth_frame", export_rib_render_nth_frame),
    number("frame_rate", export_rib_frame_rate),
    text("output_image_filename", export_rib_output_image_filename),
    text("specific_frames_to_render", export_rib_specific_frames_to_render),
};

// The "backup_files" slot reads export_backup_files, a global without this exporter's short name
// in it. Keep that in mind before searching for or renaming the wave globals by prefix.
constexpr Export_Slot kWaveList[] = {
    flag("output_material_file", export_wave_output_material_file),
    number("backup_files", export_backup_files),
    flag("triangulate_concave_polygons", export_wave_triangulate_concave_polygons),
    flag("triangulate_non_quads", export_wave_triangulate_non_quads),
    flag("output_vertex_normals", export_wave_output_vertex_normals),
    flag("output_texture_coords", export_wave_output_texture_coords),
    flag("optimize_texture_coords", export_wave_optimize_texture_coords),
    flag("optimize_normals", export_wave_optimize_normals),
    flag("output_material_references", export_wave_output_material_references),
    flag("output_group_names", export_wave_output_group_names),
    flag("output_object_names", export_wave_output_object_names),
    flag("output_comments", export_wave_output_comments),
    number("line_length", export_wave_line_length),
    flag("flip_all_normals", export_wave_flip_all_normals),
    flag("reverse_poly_orientation", export_wave_reverse_poly_orientation),
    flag("auto_convert_bitmaps", export_wave_auto_convert_bitmaps),
    flag("convert_bitmap_file_xtns", export_wave_convert_bitmap_file_xtns),
    flag("confirm_bitmap_overwrites", export_wave_confirm_bitmap_overwrites),
    text("convert_file_extension_string", export_wave_convert_file_extension_string),
    text("autoconvert_bitmap_format_string", export_wave_autoconvert_bitmap_format_string),
    number("texture_bitmap_depth", export_wave_texture_bitmap_depth),
    flag("strip_filepaths", export_wave_strip_filepaths),
    number("texture_x_res", export_wave_texture_x_res),
    number("texture_y_yres", export_wave_texture_y_yres),
    flag("convert_to_unix_paths", export_wave_convert_to_unix_paths),
    number("save_to_directory_type", export_wave_save_to_directory_type),
    text("save_to_directory_specific_string", export_wave_save_to_directory_specific_string),
    text("prepend_filenames_with_specific_path_string", export_wave_prepend_filenames_with_specific_path_string),
};

// The "url_string" slot is written out in full because it needs Text_Or_Empty, for which there is
// no helper: an unset string reaches the exporter as "" here, where a text() slot would hand over
// a null pointer.
constexpr Export_Slot kVrmlList[] = {
    flag("output_texture_data", export_vrml_output_texture_data),
    flag("embed_texture_images", export_vrml_embed_texture_images),
    flag("add_url_prefix", export_vrml_add_url_prefix),
    {.name = "url_string", .value = V::Text_Or_Empty, .global = {.text = &export_vrml_url_string}},
    number("file_version", export_vrml_file_version),
};

constexpr Export_Slot kOpenGlList[] = {
    number("output_vertex_normals", export_opengl_output_vertex_normals),
    number("output_vertex_colors", export_opengl_output_vertex_colors),
    number("output_vertex_textures", export_opengl_output_vertex_textures),
    number("output_materials", export_opengl_output_materials),
};

// Two slots, so the line ending option lands at entry 3.
constexpr Export_Slot kPovList[] = {
    number("convert2targa", export_pov_convert2targa),
    number("file_version", export_pov_file_version),
};

// This list and the next both send "output_stl_file", fixed at 0 here and at 1 there, so the
// format code alone decides it. Both read globals of their own, which means a change to
// export_slp_flip_normals has no effect on format 18.
constexpr Export_Slot kSlpList[] = {
    flag("reverse_poly_orientation", export_slp_reverse_poly_orientation),
    flag("output_single_object", export_slp_output_single_object),
    constant("output_stl_file", 0),
    flag("flip_normals", export_slp_flip_normals),
};

// The "binary_output" slot comes before "flip_normals", which therefore sits at entry 5 here and
// at entry 4 in the list above. Entries have to be found by name, not by a place shared between
// formats.
constexpr Export_Slot kStlList[] = {
    flag("reverse_poly_orientation", export_stl_reverse_poly_orientation),
    flag("output_single_object", export_stl_output_single_object),
    constant("output_stl_file", 1),
    flag("binary_output", export_stl_binary_output),
    flag("flip_normals", export_stl_flip_normals),
};

constexpr Export_Slot kTrueSpaceList[] = {
    {.name = "autofacet_angle", .value = V::Truncated_Float, .global = {.f = &export_truespace_autofacet_angle}},
    flag("file_format", export_truespace_file_format),
    number("maximum_scale_size_option", export_truespace_maximum_scale_size_option),
    flag("center_at_origin", export_truespace_center_at_origin),
    flag("sit_on_Z_plane", export_truespace_sit_on_Z_plane),
    float_text("max_scale_size", export_truespace_max_scale_size),
    flag("output_hierarchy_info", export_truespace_output_hierarchy_info),
    flag("output_materials", export_truespace_output_materials),
    flag("output_uv_coords", export_truespace_output_uv_coords),
    flag("output_cam_vews", export_truespace_output_cam_vews),
    flag("output_txtr_refs", export_truespace_output_txtr_refs),
    flag("output_lights", export_truespace_output_lights),
    number("units", export_truespace_units),
    float_text("max_scale_absolute", export_truespace_max_scale_absolute),
};

constexpr Export_Slot kAliasList[] = {
    flag("output_txtr_refs", export_alias_output_txtr_refs),
    flag("flip_z_axis_up", export_alias_flip_z_axis_up),
    float_text("world_scale_factor", export_alias_world_scale_factor),
};

// Each flag that isn't zero adds its bit to the one "select_flags" value. Mesh data and lights
// alone give 0x2 | 0x10 = 0x12, and all eight give 0x3cd2. The bits left out, such as 0x4 or 0x20,
// can't be set through this table.
constexpr Export_Mask_Bit k3dmfSelectBits[] = {
    {0x2, &export_3dmf_output_mesh_data},
    {0x10, &export_3dmf_output_lights},
    {0x40, &export_3dmf_output_polygon_materials},
    {0x80, &export_3dmf_output_cameras},
    {0x400, &export_3dmf_output_vertex_normals},
    {0x800, &export_3dmf_output_vertex_colors},
    {0x1000, &export_3dmf_output_vertex_texture_coords},
    {0x2000, &export_3dmf_output_vertex_tangents},
};
// The eight output switches of the table above don't appear as slots of their own; they reach the
// exporter inside "select_flags". A new switch of that kind belongs in the bit table and doesn't
// lengthen this list.
constexpr Export_Slot k3dmfList[] = {
    flag("embed_texture_images", export_3dmf_embed_texture_images),
    flag("triangulate_polygons", export_3dmf_triangulate_polygons),
    flag("reverse_poly_orientation", export_3dmf_reverse_poly_orientation),
    flag("tesselate_NURBs", export_3dmf_tesselate_NURBs),
    flag("binary_output", export_3dmf_binary_output),
    number("file_version", export_3dmf_file_version),
    mask("select_flags", k3dmfSelectBits),
    flag("add_default_lights", export_3dmf_add_default_lights),
    flag("output_comments", export_3dmf_output_comments),
    flag("multiply_in_shading_coeffs", export_3dmf_multiply_in_shading_coeffs),
    flag("enable_amb_coeff_override", export_3dmf_enable_amb_coeff_override),
    flag("ena_specular_control_override", export_3dmf_ena_specular_control_override),
    float_text("amb_coeff_override_value", export_3dmf_amb_coeff_override_value),
    float_text("specular_control_override_value", export_3dmf_specular_control_override_value),
};

// The four bits match the ones used for the like-named settings in k3dmfSelectBits, but each table
// points at its own exporter's flags. All four on give 0x1c40. No bit for mesh data, lights or
// cameras is ever set for this format.
constexpr Export_Mask_Bit kXofSelectBits[] = {
    {0x40, &export_xof_output_polygon_materials},
    {0x400, &export_xof_output_vertex_normals},
    {0x800, &export_xof_output_vertex_colors},
    {0x1000, &export_xof_output_texture_uv},
};
// Option names differ between lists even for like settings: "txtr_bitmap_depth" here is
// "texture_bitmap_depth" elsewhere. Don't copy a slot from another list without checking the
// spelling this exporter expects.
constexpr Export_Slot kXofList[] = {
    flag("convert_texture_images", export_xof_convert_texture_images),
    flag("triangulate_polygons", export_xof_triangulate_polygons),
    flag("reverse_poly_orientation", export_xof_reverse_poly_orientation),
    flag("include_templates", export_xof_include_templates),
    flag("binary_output", export_xof_binary_output),
    number("file_version", export_xof_file_version),
    mask("select_flags", kXofSelectBits),
    flag("output_animation_data", export_xof_output_animation_data),
    flag("encapsulate_with_frames", export_xof_encapsulate_with_frames),
    flag("output_xform_matrices", export_xof_output_xform_matrices),
    flag("enable_texture_references", export_xof_enable_texture_references),
    number("texture_x_res", export_xof_texture_x_res),
    number("texture_y_yres", export_xof_texture_y_yres),
    number("texture_format_type", export_xof_texture_format_type),
    float_text("world_scale_factor", export_xof_world_scale_factor),
    float_text("alpha_color_delta", export_xof_alpha_color_delta),
    float_text("alpha_color_max", export_xof_alpha_color_max),
    flag("flip_all_normals", export_xof_flip_all_normals),
    flag("allow_geometry_mods_for_uv", export_xof_allow_geometry_mods_for_uv),
    flag("output_single_mesh", export_xof_output_single_mesh),
    flag("setdiffuse2white", export_xof_setdiffuse2white),
    flag("setspecular2white", export_xof_setspecular2white),
    flag("setemissive2black", export_xof_setemissive2black),
    flag("set_alphato1", export_xof_set_alphato1),
    flag("textured_faces_are_white", export_xof_textured_faces_are_white),
    number("txtr_bitmap_depth", export_xof_txtr_bitmap_depth),
    number("time_scale_factor", export_xof_time_scale_factor),
    flag("output_abs_bitmap_filepaths", export_xof_output_abs_bitmap_filepaths),
    flag("invert_texture_v_coords", export_xof_invert_texture_v_coords),
    text("prepend_filenames_with_specific_path_string", export_xof_prepend_filenames_with_specific_path_string),
    flag("use_forward_slash_paths", export_xof_use_forward_slash_paths),
};

// Several option names don't follow their global: "curr_database_name" reads
// export_si_database_name, and "DatabaseDir.rsrc_directory" is one plain string, dot included,
// that reads export_si_rsrc_directory. The format version is a float sent as text, so 3.5 arrives
// as "3.5". There are 49 slots, and no line ending is added.
constexpr Export_Slot kSoftimageList[] = {
    flag("enable_mesh_data", export_si_enable_mesh_data),
    flag("enable_hierarchy", export_si_enable_hierarchy),
    flag("enable_cameras", export_si_enable_cameras),
    flag("enable_texture_coords", export_si_enable_texture_coords),
    flag("enable_lights", export_si_enable_lights),
    flag("enable_bitmap_references", export_si_enable_bitmap_references),
    flag("enable_polygon_materials", export_si_enable_polygon_materials),
    flag("reverse_poly_orientation", export_si_reverse_poly_orientation),
    flag("output_single_object_file", export_si_output_single_object_file),
    flag("create_export_directory", export_si_create_export_directory),
    flag("triangulate_concave_polygons", export_si_triangulate_concave_polygons),
    flag("triangulate_all_polygons", export_si_triangulate_all_polygons),
    flag("output_scene_file", export_si_output_scene_file),
    flag("use_absolute_file_paths", export_si_use_absolute_file_paths),
    flag("convert_texture_images", export_si_convert_texture_images),
    number("texture_x_res", export_si_texture_x_res),
    number("texture_y_yres", export_si_texture_y_yres),
    float_text("file_format_version", export_si_file_format_version),
    text("si_resource_directory", export_si_resource_directory),
    text("DatabaseDir.rsrc_directory", export_si_rsrc_directory),
    text("curr_database_name", export_si_database_name),
    text("curr_database_explicit_directory", export_si_database_explicit_directory),
    flag("output_animation_data", export_si_output_animation_data),
    flag("confirm_bitmap_overwrites", export_si_confirm_bitmap_overwrites),
    flag("enable_normals", export_si_enable_normals),
    flag("enable_alphachannel_effect_sources", export_si_enable_alphachannel_effect_sources),
    flag("enable_alphachannel_blending_masks", export_si_enable_alphachannel_blending_masks),
    flag("output_nurbs_as_polygons", export_si_output_nurbs_as_polygons),
    flag("output_nurb_trim_curves", export_si_output_nurb_trim_curves),
    flag("output_patches_as_polygons", export_si_output_patches_as_polygons),
    flag("flip_all_normals", export_si_flip_all_normals),
    flag("flip_normals_of_polygonalized_nurbs", export_si_flip_normals_of_polygonalized_nurbs),
    flag("flip_normals_of_polygonalized_patches", export_si_flip_normals_of_polygonalized_patches),
    flag("lock_ambient2diffuse_texture", export_si_lock_ambient2diffuse_texture),
    number("time_scale_factor", export_si_time_scale_factor),
    text("optional_bitmap_pathname_prefix", export_si_optional_bitmap_pathname_prefix),
    float_text("phong_multiplier", export_si_phong_multiplier),
    float_text("bump_map_intensity_multiplier", export_si_bump_map_intensity_multiplier),
    float_text("reflectmap_texture_intensity_multiplier", export_si_reflectmap_texture_intensity_multiplier),
    float_text("ambient_texture_intensity_multiplier", export_si_ambient_texture_intensity_multiplier),
    float_text("diffuse_texture_intensity_multiplier", export_si_diffuse_texture_intensity_multiplier),
    float_text("specular_texture_intensity_multiplier", export_si_specular_texture_intensity_multiplier),
    float_text("reflect_texture_intensity_multiplier", export_si_reflect_texture_intensity_multiplier),
    float_text("transparency_texture_intensity_multiplier", export_si_transparency_texture_intensity_multiplier),
    float_text("assumed_scene_ambient_intensity", export_si_assumed_scene_ambient_intensity),
    number("surface_step_u", export_si_surface_step_u),
    number("surface_step_v", export_si_surface_step_v),
    number("trim_curve_step", export_si_trim_curve_step),
    flag("convert_to_unix_paths", export_si_convert_to_unix_paths),
};

// The height is "texture_y_res" here, while several other lists have "texture_y_yres". The format
// version goes through "%g", so a version stored as 15.0 is sent as "15", without the decimal
// point.
constexpr Export_Slot kOpenFlightList[] = {
    flag("enable_mesh_data", export_flt_enable_mesh_data),
    flag("enable_hierarchy", export_flt_enable_hierarchy),
    flag("enable_transforms", export_flt_enable_transforms),
    flag("enable_texture_coords", export_flt_enable_texture_coords),
    flag("enable_lights", export_flt_enable_lights),
    flag("enable_bitmap_references", export_flt_enable_bitmap_references),
    flag("enable_polygon_materials", export_flt_enable_polygon_materials),
    flag("reverse_poly_orientation", export_flt_reverse_poly_orientation),
    flag("create_export_directory", export_flt_create_export_directory),
    flag("triangulate_concave_polygons", export_flt_triangulate_concave_polygons),
    flag("triangulate_all_polygons", export_flt_triangulate_all_polygons),
    flag("use_absolute_file_paths", export_flt_use_absolute_file_paths),
    flag("convert_texture_images", export_flt_convert_texture_images),
    number("texture_x_res", export_flt_texture_x_res),
    number("texture_y_res", export_flt_texture_y_res),
    float_text("file_format_version", export_flt_file_format_version),
    flag("confirm_bitmap_overwrites", export_flt_confirm_bitmap_overwrites),
    flag("enable_normals", export_flt_enable_normals),
    flag("flip_all_normals", export_flt_flip_all_normals),
    text("optional_bitmap_pathname_prefix", export_flt_optional_bitmap_pathname_prefix),
    text("bitmap_file_extention", export_flt_bitmap_file_extention),
    flag("enable_backfaces", export_flt_enable_backfaces),
    flag("output_y_up", export_flt_output_y_up),
    flag("decal_textures", export_flt_decal_textures),
    flag("enable_animation", export_flt_enable_animation),
    flag("anim_instances", export_flt_anim_instances),
    number("frame_rate", export_flt_frame_rate),
    flag("swing_animation", export_flt_swing_animation),
    flag("enable_cameras", export_flt_enable_cameras),
    flag("convert_to_unix_paths", export_flt_convert_to_unix_paths),
    flag("enable_dof_nodes", export_flt_enable_dof_nodes),
    flag("enable_vertex_colors", export_flt_enable_vertex_colors),
};

// The absolute scale, the maximum scale and the option number all go out together, as this code
// makes no choice between them. "binary_output" uses number() where other lists use flag(); for a
// byte global the two are the same call.
constexpr Export_Slot kRenderWareList[] = {
    number("texture_x_res", export_rw_texture_x_res),
    number("texture_y_res", export_rw_texture_y_res),
    number("binary_output", export_rw_binary_output),
    float_text("scale_maximum", export_rw_scale_maximum),
    float_text("scale_absolute", export_rw_scale_absolute),
    number("scale_option", export_rw_scale_option),
    flag("enable_bitmap_refs", export_rw_enable_bitmap_refs),
    flag("enable_mesh_data", export_rw_enable_mesh_data),
    flag("enable_hierarchy", export_rw_enable_hierarchy),
    flag("enable_texture_coords", export_rw_enable_texture_coords),
    flag("enable_normals", export_rw_enable_normals),
    flag("enable_polygon_materials", export_rw_enable_polygon_materials),
    flag("output_comments", export_rw_output_comments),
    flag("use_dos_filenames", export_rw_use_dos_filenames),
    flag("strip_filepaths", export_rw_strip_filepaths),
    flag("doublesided_materials", export_rw_doublesided_materials),
    flag("auto_convert_bitmaps", export_rw_auto_convert_bitmaps),
    flag("confirm_bitmap_overwrites", export_rw_confirm_bitmap_overwrites),
    flag("convert_bitmap_file_xtns", export_rw_convert_bitmap_file_xtns),
    number("texture_bitmap_depth", export_rw_texture_bitmap_depth),
    text("autoconvert_bitmap_format_string", export_rw_autoconvert_bitmap_format_string),
    text("convert_file_extension_string", export_rw_convert_file_extension_string),
    number("geometry_sample", export_rw_geometry_sample),
    number("light_sample", export_rw_light_sample),
    number("texture_mode", export_rw_texture_mode),
    flag("triangulate_polygons", export_rw_triangulate_polygons),
    flag("reverse_poly_orientation", export_rw_reverse_poly_orientation),
};

// Each row holds a format code, its slots and whether "line_ending_type" is added after them.
// SetupExportConverterOptions takes the first row with a matching code, so a second row for the
// same code would never be reached. Codes without a row, such as 1 or 4, get no options. The rows
// refer to the static lists above and copy nothing.
constexpr Export_Option_List kLists[] = {
    {0, k3dsList, false},         {2, kDxfList, true},          {3, kIgesList, true},
    {5, kLslpList, true},         {6, kLwList, true},           {7, kRibList, true},
    {8, kWaveList, true},         {9, kVrmlList, true},         {12, kOpenGlList, true},
    {14, kPovList, true},         {17, kSlpList, true},         {18, kStlList, true},
    {19, kTrueSpaceList, false},  {20, kAliasList, false},      {23, k3dmfList, true},
    {24, kXofList, true},         {25, kSoftimageList, false},  {27, kOpenFlightList, false},
    {28, kRenderWareList, true},
};

// Every list, its "line_ending_type" and the terminating null fit the arrays.
constexpr bool lists_fit() {
  // The leading 1 is entry 0, which the builder leaves alone. For kLwList the sum is 1 + 49 + 1 =
  // 51: options at 1 to 49, the line ending at 50 and the null at 51. The test is >= because entry
  // 51 must itself exist, so EXPORT_OPTION_SLOTS has to be at least 52.
  for (const Export_Option_List& list : kLists)
    if (1 + list.slots.size() + (list.line_ending ? 1 : 0) >= EXPORT_OPTION_SLOTS) return false;
  return true;
}
// A list that grows too long stops the build, which is why the run-time code has no bounds checks.
// The check covers float_texts as well, since it has as many rows and is indexed by the same entry
// number.
static_assert(lists_fit());

// "%g" texts of the float slots; they stay until the next build, so the
// arrays stay valid for the export that follows.
char float_texts[EXPORT_OPTION_SLOTS][32];

// Carries an integer inside a pointer-sized entry. The result is a number to be cast back, not an
// address to follow. On the usual platforms 0 becomes a null pointer, so a value of null can't be
// told from a setting of 0; only the name shows that an option is present.
void* as_value(std::intptr_t number) { return reinterpret_cast<void*>(number); }

// Reads through the first pointer that is set, so a target is expected to have just one. Bytes
// widen to 0 to 255, and the signed types keep their sign. A target with none of the three integer
// pointers gives 0.
std::intptr_t integer_of(const Option_Target& global) {
  if (global.u8) return *global.u8;
  if (global.i16) return *global.i16;
  if (global.i32) return *global.i32;
  return 0;
}

// Turns one slot into the value entry for the arrays: an integer in pointer form, a pointer to
// text owned elsewhere, or a pointer into float_texts. The index must be the slot's entry number,
// since it also selects the text buffer, and two float slots given the same index would overwrite
// each other.
void* value_of(const Export_Slot& slot, int index) {
  // A slot without a chooser uses its main target. With one, a chooser of 0 means the alternative.
  // SetupExportConverterOptions makes the same test for the name, and the two must stay alike, or
  // "lite_dist" could be sent with the value of the scale.
  const Option_Target& global = slot.chooser && *slot.chooser == 0 ? slot.alt_global : slot.global;
  switch (slot.value) {
    case V::Integer:
      return as_value(integer_of(global));
    case V::Text:
      // The string isn't copied. Whoever owns it must keep it alive and in place until the export
      // has finished reading the arrays.
      return *global.text;
    case V::Text_Or_Empty:
      // The cast is there because the arrays hold plain void pointers. The literal, like the
      // keyword words below, must not be written to by the exporter.
      return *global.text ? *global.text : const_cast<char*>("");
    case V::Float_Text:
      // "%g" keeps six significant digits and drops trailing zeros: 0.5 becomes "0.5", 2 becomes
      // "2" and 1234567 becomes "1.23457e+06". The longest such text is well under 32 characters,
      // so nothing is cut off.
      std::snprintf(float_texts[index], sizeof float_texts[index], "%g", static_cast<double>(*global.f));
      return float_texts[index];
    case V::Truncated_Float: {
      // Truncated toward zero into the 16 bits the exporter reads, never
      // wrapped round (the option refuses more).
      const float f = *global.f;
      // The limits are applied before the cast because converting a double outside the 16-bit
      // range is undefined. So 12.9 gives 12, -12.9 gives -12 and 40000 gives 32767. A NaN would
      // pass through std::clamp unchanged, hence the separate test, which turns NaN and both
      // infinities into 0.
      const double whole = std::isfinite(f) ? std::clamp(std::trunc(static_cast<double>(f)), -32768.0, 32767.0) : 0.0;
      return as_value(static_cast<std::int16_t>(whole));
    }
    case V::Keyword: {
      const std::intptr_t code = integer_of(global);
      // A code is used as an index after both ends are checked: with three words, 2 picks the
      // last, while 3 and -1 go on to the other word.
      if (code >= 0 && static_cast<std::size_t>(code) < slot.keywords.size())
        return const_cast<char*>(slot.keywords[static_cast<std::size_t>(code)]);
      // Null when the slot names no other word. The builder has still written the option's name,
      // so the exporter sees the option with an empty value entry.
      return const_cast<char*>(slot.other_keyword);
    }
    case V::Constant:
      return as_value(slot.constant);
    case V::Mask: {
      std::intptr_t bits = 0;
      // Any nonzero flag counts as on, so a flag holding 2 sets the same single bit as one holding
      // 1. With no flag set the value is 0, and the option is still sent.
      for (const Export_Mask_Bit& b : slot.mask)
        if (*b.flag) bits |= b.bit;
      return as_value(bits);
    }
  }
  // Each case above returns, so this is reached just for a kind the switch doesn't list. A new
  // kind of slot needs a case of its own, or its options go out with a null value.
  return nullptr;
}

// The key-resampling settings go to the scene through Lx_Export; a value
// it refuses is reported there and leaves the scene's setting as it was.
void send_resampling_settings() {
  // Going through uint16_t keeps the upper half clear. If the setting is held in a signed 16-bit
  // type with its top bit set, a direct conversion would fill the upper 16 bits with ones; this
  // way 0x8001 is passed as 0x00008001.
  std::int32_t channels = static_cast<std::uint16_t>(export_anim_channel_enables);
  // Lx_Export is handed the addresses of these local copies, so it works on them and the option
  // globals stay untouched.
  float distance = export_anim_reduction_distance;
  float angle = export_anim_reduction_angle;
  const LdToken on = Lx_Inquire_Token("on");
  const LdToken off = Lx_Inquire_Token("off");
  // A time interval of 1 selects "keylistextents"; each other value, 0 included, selects
  // "animation".
  const LdToken interval = Lx_Inquire_Token(export_anim_time_interval == 1 ? "keylistextents" : "animation");
  int status = 0;
  // The order of the arguments carries meaning. The first Lt_ENABLED belongs to resampling as a
  // whole, and the one after Lt_REDUCEKEYS to key reduction, with the distance and angle following
  // it. Lt_CMDEND ends the list and has to stay last. The status isn't read afterwards, so
  // preparing the options goes on whatever the call reports.
  Lx_Export(&status, Lt_RESAMPLEKEYSOPTIONS, Lt_ENABLED, export_anim_resample_keyframes ? on : off, Lt_CHANNELENABLES,
            &channels, Lt_TIMEINTERVAL, interval, Lt_REDUCEKEYS, Lt_ENABLED, export_anim_reduce_keys ? on : off,
            Lt_DISTANCE, &distance, Lt_ANGLE, &angle, Lt_CMDEND);
}

}  // namespace

// Returns a view of the static table, valid for the whole run. The slots in it lead to the live
// globals, so a caller can see which global stands behind each option name.
std::span<const Export_Option_List> Export_Option_Lists() { return kLists; }

// Writes the option at the given slot of both arrays without checking the slot, so the caller must
// have room there. The words are static because their addresses stay in the array after the
// return.
void export_add_line_ending_option(const char** names, void** values, short slot) {
  static const char* const kEndings[] = {"cr", "lf", "crlf"};
  names[slot] = "line_ending_type";
  // Codes 0, 1 and 2 give "cr", "lf" and "crlf". For 3 and above the name is in place but the
  // value entry keeps what the caller had in it.
  if (export_line_ending < 3) values[slot] = const_cast<char*>(kEndings[export_line_ending]);
}

// Fills the two parallel arrays for one format: names[i] and values[i] describe the same option.
// Entry 0 and the entries after the last option aren't touched, so the terminating null must
// already be there; cleared arrays of EXPORT_OPTION_SLOTS entries meet this. Text values are
// borrowed from the globals and float texts live in a shared buffer, so finish one export before
// preparing the next.
void SetupExportConverterOptions(short format_code, const char** names, void** values) {
  // Done before the search, so the scene gets the resampling settings even for a format code that
  // has no list.
  send_resampling_settings();
  for (const Export_Option_List& list : kLists) {
    if (list.format != format_code) continue;
    // Options begin at entry 1; entry 0 is left to the caller. lists_fit counts it too, so the two
    // have to change together.
    int index = 1;
    for (const Export_Slot& slot : list.slots) {
      names[index] = slot.chooser && *slot.chooser == 0 ? slot.alt_name : slot.name;
      // The same index serves as the array entry and as the row in float_texts, which gives each
      // float option a buffer no other option in this build uses.
      values[index] = value_of(slot, index);
      ++index;
    }
    // After the loop index is one past the last slot, so a list of 4 puts the line ending at entry
    // 5. The cast can't lose anything, as lists_fit keeps the lists to a few dozen entries.
    if (list.line_ending) export_add_line_ending_option(names, values, static_cast<short>(index));
    return;
  }
}
