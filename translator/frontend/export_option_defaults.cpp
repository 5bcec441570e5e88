// The resets that give the export option globals their start values. Texts
// are fresh copies; the text a global held before is released.
#include "translator/frontend/export_option_defaults.h"

#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/export_toolkit_seams.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_dispatch.h"

namespace {

// Takes the address of the global because the pointer itself is replaced; a pointer read from the
// global before a reset must not be used after it. Text globals are set through here and not by
// plain assignment, since the next reset would then release a string literal.
void set_text(char** global, const char* text) { Set_Front_End_Text(global, text); }

// Local to this file, so these options go back to their start values only as part of
// Reset_GeomExportConverter_Variables; there is no public reset for this format alone, unlike
// Lightwave or DirectX.
void reset_3ds() {
  export_3ds_enable_mesh_data = 1;
  export_3ds_enable_hierarchy = 1;
  export_3ds_enable_cameras = 1;
  export_3ds_enable_texture_coords = 1;
  export_3ds_enable_lights = 1;
  export_3ds_enable_bitmap_references = 1;
  export_3ds_enable_polygon_materials = 1;
  export_3ds_enable_smoothing = 1;
  // The extension text and the format text further down are separate globals with separate copies,
  // so changing one later leaves the other at ".tif".
  set_text(&export_3ds_convert_file_extension_string, ".tif");
  export_3ds_auto_convert_bitmaps = 0;
  export_3ds_confirm_bitmap_overwrites = 1;
  export_3ds_convert_bitmap_file_extensions = 1;
  set_text(&export_3ds_autoconvert_bitmap_format_string, ".tif");
  export_3ds_enable_viewprot_info = 1;
  export_3ds_enable_keyframe_data = 1;
  export_3ds_texture_bitmap_depth = 24;
  export_3ds_texture_x_res = 1;
  export_3ds_texture_y_res = 1;
  export_3ds_optimize_coordinates = 1;
}

// The scale is a float global and starts at 1.0f, while the two switches are whole numbers that
// start on and off.
void reset_alias() {
  export_alias_output_txtr_refs = 1;
  export_alias_flip_z_axis_up = 0;
  export_alias_world_scale_factor = 1.0f;
}

// The light scaling, layer, block, units and scale settings are left alone.
void reset_lightscape() {
  // Because some settings of this group are skipped, a full reset does not bring it wholly back to
  // a fixed state: what an earlier run stored in them carries over to the next export.
  export_lslp_enable_mesh_data = 1;
  export_lslp_enable_cameras = 1;
  export_lslp_enable_texture_coords = 1;
  export_lslp_enable_lights = 1;
  export_lslp_enable_bitmap_references = 1;
  export_lslp_enable_polygon_materials = 1;
  export_lslp_enable_smoothing = 1;
  export_lslp_auto_convert_bitmaps = 0;
  export_lslp_confirm_bitmap_overwrites = 1;
  export_lslp_convert_bitmap_file_extensions = 1;
  export_lslp_texture_bitmap_depth = 24;
  export_lslp_texture_x_res = 1;
  export_lslp_texture_y_res = 1;
  set_text(&export_lslp_convert_file_extension_string, ".tif");
  set_text(&export_lslp_autoconvert_bitmap_format_string, ".tif");
}

// Everything here starts at 0. The last two are a mode and a type rather than switches, so their 0
// selects the first code and does not mean "off".
void reset_dxf() {
  export_dxf_reverse_poly_orientation = 0;
  export_dxf_force_triangulation = 0;
  export_dxf_layer_separation_mode = 0;
  export_dxf_output_entity_type = 0;
}

// All four outputs start off, the opposite of the normals, colors and materials switches of 3DMF
// and DirectX, which start on.
void reset_opengl() {
  export_opengl_output_vertex_normals = 0;
  export_opengl_output_vertex_colors = 0;
  export_opengl_output_vertex_textures = 0;
  export_opengl_output_materials = 0;
}

void reset_pov() {
  // Ten times the version, as Check_POV_File_Version stores it: 30 is version 3. A refused option
  // value gives 20 instead, so the start value and the fallback differ on purpose of neither being
  // shared; change them separately.
  export_pov_file_version = 30;
  export_pov_convert2targa = 1;
}

// Two formats share one reset. Both have the orientation, single object and normals switches, and
// STL adds the choice of binary output; all of them start at 0.
void reset_slp_and_stl() {
  export_slp_reverse_poly_orientation = 0;
  export_slp_output_single_object = 0;
  export_slp_flip_normals = 0;
  export_stl_reverse_poly_orientation = 0;
  export_stl_output_single_object = 0;
  export_stl_binary_output = 0;
  export_stl_flip_normals = 0;
}

// Mixes float settings, whole-number codes and switches. Lights start off here although hierarchy,
// materials, texture coordinates and camera views start on.
void reset_truespace() {
  export_truespace_autofacet_angle = 40.0f;
  export_truespace_max_scale_size = 2.0f;
  export_truespace_max_scale_absolute = 1.0f;
  // This and the scale size option below are codes whose start value is 0, and the units code at
  // the end starts at 2; none of the three is a plain on/off switch.
  export_truespace_file_format = 0;
  export_truespace_maximum_scale_size_option = 0;
  export_truespace_center_at_origin = 0;
  export_truespace_sit_on_Z_plane = 0;
  export_truespace_output_hierarchy_info = 1;
  export_truespace_output_materials = 1;
  export_truespace_output_uv_coords = 1;
  export_truespace_output_cam_vews = 1;
  export_truespace_output_txtr_refs = 1;
  export_truespace_output_lights = 0;
  export_truespace_units = 2;
}

// The URL text is left alone.
void reset_vrml() {
  // With the prefix switch off but the URL text kept, a prefix set earlier is still there when the
  // switch is turned on again after a reset.
  export_vrml_output_texture_data = 0;
  export_vrml_embed_texture_images = 0;
  export_vrml_add_url_prefix = 0;
  // Version 1 times ten, the same code Check_VRML_File_Version falls back to when it refuses a
  // value.
  export_vrml_file_version = 10;
}

}  // namespace

// Public, so that this format can be reset alone. It touches no text global and reads no scene, so
// it can be called at any time and repeated with the same result.
void Reset_3DMF_GeomExportConverter_Variables() {
  export_3dmf_embed_texture_images = 0;
  export_3dmf_triangulate_polygons = 0;
  export_3dmf_reverse_poly_orientation = 0;
  export_3dmf_tesselate_NURBs = 0;
  export_3dmf_binary_output = 0;
  // Version 1 times ten; Check_3DMF_File_Version stores the same 10 for good and bad values alike.
  export_3dmf_file_version = 10;
  export_3dmf_output_mesh_data = 1;
  export_3dmf_output_lights = 1;
  export_3dmf_output_polygon_materials = 1;
  export_3dmf_output_cameras = 1;
  export_3dmf_output_vertex_normals = 1;
  export_3dmf_output_vertex_colors = 1;
  export_3dmf_output_vertex_texture_coords = 1;
  export_3dmf_output_vertex_tangents = 1;
  export_3dmf_add_default_lights = 0;
  export_3dmf_output_comments = 1;
  export_3dmf_multiply_in_shading_coeffs = 0;
  // Both override switches start off, yet their values below are set too. Turning on a switch
  // alone therefore meets a known number (1.0f or 40.0f) and not one left from an earlier export.
  export_3dmf_enable_amb_coeff_override = 0;
  export_3dmf_ena_specular_control_override = 0;
  export_3dmf_amb_coeff_override_value = 1.0f;
  export_3dmf_specular_control_override_value = 40.0f;
}

// The longest group of float settings is here: multipliers start at 1.0f, while the override
// values have start numbers of their own and are kept apart from their enable switches.
void Reset_Lightwave_GeomExportConverter_Variables() {
  export_lw_enable_mesh_data = 1;
  export_lw_enable_hierarchy = 1;
  export_lw_enable_cameras = 1;
  export_lw_enable_texture_coords = 1;
  export_lw_enable_lights = 1;
  export_lw_enable_bitmap_references = 1;
  export_lw_enable_polygon_materials = 1;
  export_lw_reverse_poly_orientation = 0;
  export_lw_output_single_object_file = 0;
  export_lw_create_export_directory = 0;
  export_lw_double_sided_surfaces = 1;
  export_lw_triangulate_concave_polygons = 0;
  export_lw_triangulate_all_polygons = 0;
  export_lw_confirm_file_overwrites = 0;
  export_lw_use_short_filenames = 0;
  export_lw_output_scene_file = 1;
  // The upper end of the range Check_LW_Max_Vertices accepts and also its fallback, so a refused
  // count ends up at the start value again. Keep the three in step.
  export_lw_max_vertices_per_polygon = 65535;
  export_lw_use_absolute_file_paths = 0;
  export_lw_enable_animation = 0;
  export_lw_auto_convert_bitmaps = 0;
  export_lw_convert_bitmap_file_xtns = 0;
  export_lw_confirm_bitmap_overwrites = 1;
  set_text(&export_lw_convert_file_extension_string, ".iff");
  set_text(&export_lw_autoconvert_bitmap_format_string, ".iff");
  export_lw_texture_bitmap_depth = 24;
  export_lw_strip_filepaths = 0;
  export_lw_texture_x_res = 1;
  // The doubled "y" belongs to the global's name; the 3DS, Lightscape and Renderware globals are
  // spelled with a single one, so a search for one spelling misses the others.
  export_lw_texture_y_yres = 1;
  export_lw_convert_to_unix_paths = 0;
  export_lw_save_to_directory_type = 0;
  // Null stands for no text at all here, in contrast to the extension texts above, which start
  // with a real value.
  set_text(&export_lw_save_to_directory_specific_string, nullptr);
  set_text(&export_lw_prepend_filenames_with_specific_path_string, nullptr);
  export_lw_luminous_override_enable = 0;
  export_lw_diffuse_override_enable = 0;
  export_lw_specular_override_enable = 0;
  export_lw_reflection_override_enable = 0;
  export_lw_smoothing_angle = 89.5f;
  export_lw_luminous_coeff_mult = 1.0f;
  export_lw_specular_coeff_mult = 1.0f;
  export_lw_diffuse_coeff_mult = 1.0f;
  export_lw_reflection_coeff_mult = 1.0f;
  export_lw_diffuse_color_mult = 1.0f;
  export_lw_glossiness_mult = 1.0f;
  // These four take effect as a set with the enable switches above, which all start at 0.
  // Resetting them as well keeps an old override number from returning when a switch is turned on
  // later.
  export_lw_luminous_coeff_override_val = 0.0f;
  export_lw_diffuse_coeff_override_val = 0.4f;
  export_lw_specular_coeff_override_val = 0.7f;
  export_lw_reflection_coeff_override_val = 0.0f;
  export_lw_enable_uview_embedded_uv_coords = 0;
  export_lw_enable_uview_external_uv_coords = 0;
}

// Differs from most other groups in its start values: binary output and triangulation are on, so
// copying a block from another format would change what is exported by default.
void Reset_DirectX_GeomExportConverter_Variables() {
  export_xof_convert_texture_images = 0;
  export_xof_triangulate_polygons = 1;
  export_xof_reverse_poly_orientation = 0;
  export_xof_include_templates = 1;
  export_xof_binary_output = 1;
  // Version 1.0 in tenths, the one code Check_XOF_File_Version ever stores.
  export_xof_file_version = 10;
  export_xof_output_polygon_materials = 1;
  export_xof_output_vertex_normals = 1;
  export_xof_output_vertex_colors = 1;
  export_xof_output_texture_uv = 1;
  export_xof_output_animation_data = 1;
  export_xof_encapsulate_with_frames = 1;
  export_xof_output_xform_matrices = 1;
  export_xof_enable_texture_references = 1;
  // Both resolutions start at 0 here, where the other formats with such a pair start at 1. The
  // value is a code of this format's own and should not be aligned with the rest.
  export_xof_texture_x_res = 0;
  export_xof_texture_y_yres = 0;
  export_xof_texture_format_type = 0;
  export_xof_world_scale_factor = 1.0f;
  export_xof_alpha_color_delta = 0.0f;
  export_xof_alpha_color_max = 1.0f;
  export_xof_flip_all_normals = 0;
  export_xof_allow_geometry_mods_for_uv = 1;
  export_xof_output_single_mesh = 0;
  export_xof_setdiffuse2white = 0;
  export_xof_setspecular2white = 0;
  export_xof_setemissive2black = 0;
  export_xof_set_alphato1 = 0;
  export_xof_textured_faces_are_white = 1;
  export_xof_txtr_bitmap_depth = 24;
  export_xof_time_scale_factor = 1;
  export_xof_output_abs_bitmap_filepaths = 1;
  export_xof_invert_texture_v_coords = 1;
  // Clears the path text while the switch for forward slashes below starts on; the two are
  // independent globals.
  set_text(&export_xof_prepend_filenames_with_specific_path_string, nullptr);
  export_xof_use_forward_slash_paths = 1;
}

// Besides its own options this reset also writes export_line_ending, which does not belong to one
// format.
void Reset_Renderware_GeomExportConverter_Variables() {
  export_rw_texture_x_res = 1;
  export_rw_texture_y_res = 1;
  export_rw_binary_output = 0;
  export_rw_scale_maximum = 2.0f;
  export_rw_scale_absolute = 1.0f;
  export_rw_scale_option = 0;
  export_rw_enable_bitmap_refs = 1;
  export_rw_enable_mesh_data = 1;
  export_rw_enable_hierarchy = 1;
  export_rw_enable_texture_coords = 1;
  export_rw_enable_normals = 1;
  export_rw_enable_polygon_materials = 1;
  export_rw_output_comments = 1;
  export_rw_use_dos_filenames = 0;
  export_rw_strip_filepaths = 0;
  export_rw_doublesided_materials = 1;
  export_rw_auto_convert_bitmaps = 0;
  export_rw_confirm_bitmap_overwrites = 1;
  export_rw_convert_bitmap_file_xtns = 1;
  export_rw_texture_bitmap_depth = 24;
  // This format starts with ".bmp" for both texts, where Lightwave has ".iff" and 3DS, Lightscape,
  // Wavefront and RIB have ".tif".
  set_text(&export_rw_autoconvert_bitmap_format_string, ".bmp");
  set_text(&export_rw_convert_file_extension_string, ".bmp");
  // The two sample settings and the texture mode are codes, not switches: 2, 1 and 7 are values to
  // be kept exactly.
  export_rw_geometry_sample = 2;
  export_rw_light_sample = 1;
  export_rw_texture_mode = 7;
  export_rw_triangulate_polygons = 0;
  export_rw_reverse_poly_orientation = 0;
  // A shared global: resetting Renderware alone also discards a line ending chosen for another
  // exporter. Reset_GeomExportConverter_Variables stores the same 1 at its end, so a new start
  // value has to be changed in both places.
  export_line_ending = 1;
}

// Starts with the material file, normals, texture coordinates, names and comments on, and with
// both triangulation switches and all bitmap conversion off.
void Reset_Wavefront_GeomExportConverter_Variables() {
  export_wave_output_material_file = 1;
  export_wave_triangulate_concave_polygons = 0;
  export_wave_triangulate_non_quads = 0;
  export_wave_output_vertex_normals = 1;
  export_wave_output_texture_coords = 1;
  export_wave_optimize_texture_coords = 1;
  export_wave_optimize_normals = 1;
  export_wave_output_material_references = 1;
  export_wave_output_group_names = 1;
  export_wave_output_object_names = 1;
  export_wave_output_comments = 1;
  // A count, not a switch; it is the only line length among these resets.
  export_wave_line_length = 78;
  export_wave_flip_all_normals = 0;
  export_wave_reverse_poly_orientation = 0;
  export_wave_auto_convert_bitmaps = 0;
  export_wave_convert_bitmap_file_xtns = 0;
  export_wave_confirm_bitmap_overwrites = 1;
  set_text(&export_wave_convert_file_extension_string, ".tif");
  set_text(&export_wave_autoconvert_bitmap_format_string, ".tif");
  export_wave_texture_bitmap_depth = 24;
  export_wave_strip_filepaths = 0;
  export_wave_texture_x_res = 1;
  export_wave_texture_y_yres = 1;
  // Off here but on in the RIB reset, although the path settings around it are otherwise alike.
  export_wave_convert_to_unix_paths = 0;
  export_wave_save_to_directory_type = 0;
  set_text(&export_wave_save_to_directory_specific_string, nullptr);
  set_text(&export_wave_prepend_filenames_with_specific_path_string, nullptr);
}

// Not a pure table of constants: the image size and the time range come from the current scene.
// Called before a scene exists it gives the fixed size, and it does not follow a scene that is
// loaded or changed later, so it has to be called again then.
void Reset_RIB_GeomExportConverter_Variables() {
  export_rib_output_texture_data = 0;
  export_rib_embed_surftxtr_info = 0;
  export_rib_triangulate_concave_polygons = 0;
  export_rib_triangulate_non_quads = 0;
  export_rib_output_vertex_normals = 1;
  export_rib_output_texture_coords = 1;
  export_rib_output_txtr_filename_refs = 1;
  export_rib_output_bmrt_commands = 0;
  export_rib_output_shader_references = 1;
  export_rib_flip_all_normals = 0;
  export_rib_reverse_poly_orientation = 0;
  export_rib_auto_convert_bitmaps = 0;
  export_rib_convert_bitmap_file_xtns = 0;
  export_rib_confirm_bitmap_overwrites = 1;
  set_text(&export_rib_convert_file_extension_string, ".tif");
  set_text(&export_rib_autoconvert_bitmap_format_string, ".tif");
  export_rib_texture_bitmap_depth = 24;
  export_rib_strip_filepaths = 0;
  export_rib_texture_x_res = 1;
  export_rib_texture_y_yres = 1;
  export_rib_convert_to_unix_paths = 1;
  export_rib_save_to_directory_type = 0;
  set_text(&export_rib_save_to_directory_specific_string, nullptr);
  set_text(&export_rib_prepend_filenames_with_specific_path_string, nullptr);
  export_rib_aa_enabled = 0;
  export_rib_nurbs_as_polys = 0;
  export_rib_bicubics_as_polys = 0;
  export_rib_output_meshes = 1;
  export_rib_output_nurbs = 1;
  export_rib_output_nurbs_trims = 1;
  export_rib_output_cameras = 1;
  export_rib_output_lights = 1;
  export_rib_label_with_actual_frame_num = 0;
  export_rib_anim_one_file_per_frame = 0;
  export_rib_enable_anim_output = 0;
  export_rib_anim_files_to_new_directory = 0;

  // Zeroed first because without a current scene the inquiry is skipped; the zeros then lead to
  // the fixed size below.
  std::int32_t size[2] = {0, 0};
  if (curr_scene) Lx_Inquire_Option(Lt_RESOLUTION, size, Lt_CMDEND);
  std::int32_t width = size[0], height = size[1];
  // The two are replaced together, so a half-valid size never gives a mixed picture shape: 640 by
  // 0 becomes 480 by 360, not 640 by 360, while 640 by 480 is kept.
  if (width <= 0 || height <= 0) {
    width = 480;
    height = 360;
  }
  export_rib_user_def_x_res = width;
  export_rib_user_def_y_res = height;
  // Both addresses are passed so that one call sets start and end as a pair; no constants are
  // stored for them here.
  Export_Scene_Animation_Range(&export_rib_start_time, &export_rib_end_time);

  export_rib_render_nth_frame = 1;
  // A number of digits, beside a frame step of 1 and a frame rate of 30; these are quantities and
  // not switches.
  export_rib_frame_numbering_num_digits = 3;
  export_rib_frame_rate = 30;
  export_rib_anim_range = 1;
  export_rib_num_x_samples = 2;
  export_rib_num_y_samples = 2;
  export_rib_image_size_mode = 0;
  set_text(&export_rib_output_image_filename, nullptr);
  set_text(&export_rib_specific_frames_to_render, nullptr);
}

// Ends with a call that works on the directories, so the order inside this reset matters, unlike
// in the resets made of assignments alone.
void Reset_SoftImage_GeomExportConverter_Variables() {
  export_si_enable_mesh_data = 1;
  export_si_enable_hierarchy = 1;
  export_si_enable_cameras = 1;
  export_si_enable_texture_coords = 1;
  export_si_enable_lights = 1;
  export_si_enable_bitmap_references = 1;
  export_si_enable_polygon_materials = 1;
  export_si_reverse_poly_orientation = 0;
  export_si_output_single_object_file = 0;
  export_si_create_export_directory = 0;
  export_si_triangulate_concave_polygons = 0;
  export_si_triangulate_all_polygons = 0;
  export_si_output_scene_file = 0;
  export_si_use_absolute_file_paths = 1;
  export_si_convert_texture_images = 1;
  export_si_output_animation_data = 1;
  export_si_confirm_bitmap_overwrites = 0;
  export_si_enable_normals = 1;
  export_si_enable_alphachannel_effect_sources = 1;
  export_si_enable_alphachannel_blending_masks = 1;
  export_si_output_nurb_trim_curves = 1;
  export_si_output_nurbs_as_polygons = 0;
  export_si_output_patches_as_polygons = 0;
  export_si_convert_to_unix_paths = 0;
  export_si_flip_all_normals = 0;
  export_si_flip_normals_of_polygonalized_nurbs = 0;
  export_si_flip_normals_of_polygonalized_patches = 0;
  export_si_lock_ambient2diffuse_texture = 1;
  export_si_texture_x_res = 1;
  export_si_texture_y_yres = 1;
  // The version itself as a float. It is not held times ten like the 3DMF, POV, VRML and DirectX
  // versions, so Option_Written_Whole's division has no place here.
  export_si_file_format_version = 3.7f;
  export_si_bump_map_intensity_multiplier = 200.0f;
  export_si_phong_multiplier = 1.0f;
  export_si_reflectmap_texture_intensity_multiplier = 1.0f;
  export_si_ambient_texture_intensity_multiplier = 1.0f;
  export_si_diffuse_texture_intensity_multiplier = 1.0f;
  export_si_specular_texture_intensity_multiplier = 1.0f;
  export_si_reflect_texture_intensity_multiplier = 1.0f;
  export_si_transparency_texture_intensity_multiplier = 1.0f;
  export_si_assumed_scene_ambient_intensity = 0.3f;
  export_si_time_scale_factor = 1;
  // Step counts for surfaces and trim curves; all three start at 3.
  export_si_surface_step_u = 3;
  export_si_surface_step_v = 3;
  export_si_trim_curve_step = 3;
  set_text(&export_si_resource_directory, nullptr);
  set_text(&export_si_rsrc_directory, nullptr);
  set_text(&export_si_database_name, nullptr);
  set_text(&export_si_database_explicit_directory, nullptr);
  set_text(&export_si_optional_bitmap_pathname_prefix, nullptr);
  // Has to stay last: the directory texts have just been cleared, and called earlier it would see
  // the texts of the previous export, or have its work undone by the clearing.
  Verify_SoftImage_Directory_Locations();
}

void Reset_OpenFlight_GeomExportConverter_Variables() {
  export_flt_enable_mesh_data = 1;
  export_flt_enable_hierarchy = 1;
  export_flt_enable_transforms = 1;
  export_flt_enable_texture_coords = 1;
  export_flt_enable_lights = 1;
  export_flt_enable_cameras = 1;
  export_flt_enable_bitmap_references = 1;
  export_flt_enable_polygon_materials = 1;
  export_flt_use_absolute_file_paths = 1;
  export_flt_convert_texture_images = 1;
  export_flt_enable_normals = 1;
  export_flt_anim_instances = 1;
  export_flt_triangulate_concave_polygons = 0;
  export_flt_triangulate_all_polygons = 0;
  export_flt_enable_dof_nodes = 0;
  export_flt_decal_textures = 0;
  export_flt_reverse_poly_orientation = 0;
  export_flt_create_export_directory = 0;
  export_flt_convert_to_unix_paths = 0;
  export_flt_confirm_bitmap_overwrites = 0;
  export_flt_enable_vertex_colors = 0;
  export_flt_flip_all_normals = 0;
  export_flt_enable_backfaces = 0;
  export_flt_output_y_up = 0;
  export_flt_enable_animation = 0;
  export_flt_swing_animation = 0;
  export_flt_texture_x_res = 1;
  export_flt_texture_y_res = 1;
  // Stored unscaled as a float, like the SoftImage version and unlike the versions kept as ten
  // times themselves.
  export_flt_file_format_version = 14.2f;
  export_flt_frame_rate = 30;
  // Both texts start as null, so no bitmap extension is preset here, unlike the ".tif", ".iff" and
  // ".bmp" of other formats.
  set_text(&export_flt_optional_bitmap_pathname_prefix, nullptr);
  set_text(&export_flt_bitmap_file_extention, nullptr);
}

void Reset_IGES_GeomExportConverter_Variables() {
  // An IGES entity number rather than a switch, as is the 144 for trimmed surfaces below. Another
  // number must be one the option's row takes, because Check_Taken_Value only prints a message and
  // leaves the value in place.
  export_iges_polygon_output_entity = 106;
  export_iges_output_triangles = 0;
  export_iges_reverse_polygon_orientations = 0;
  export_iges_output_normals = 1;
  export_iges_flip_normals = 0;
  export_iges_clamp_knots = 1;
  export_iges_nurbs_as_polygons = 0;
  export_iges_trimmed_output_entity = 144;
  set_text(&export_iges_author, nullptr);
  set_text(&export_iges_organization, nullptr);
  set_text(&export_iges_sender_id, nullptr);
  set_text(&export_iges_rcvr_id, nullptr);
  export_iges_model_scale = 1.0f;
  export_iges_tolerance = 0.000001f;
  export_iges_unit_scale = 1.0f;
  export_iges_units_type = 1;
  // Not ten times a version, although it looks like the other 10s: the IGES version is checked by
  // Check_Taken_Value, which does no scaling.
  export_iges_version = 10;
  export_iges_drafting_standard = 0;
  export_iges_output_composites_as_single_curve = 1;
  export_iges_output_modelspace_curves = 1;
  export_iges_flip_axes = 1;
  export_iges_output_single_object = 0;
  export_iges_output_ortho_views = 0;
  export_iges_output_perspect_views = 0;
  export_iges_position_objects_using_matrices = 0;
  export_iges_color_attr_method = 2;
  export_iges_solidified_objects_output_method = 0;
}

// The full reset, and the only way to reach the file-local ones. A new format's reset must be
// called here too, or its globals keep the values of the previous export. As it includes the RIB
// reset, the current scene should be in place before the call.
void Reset_GeomExportConverter_Variables() {
  Reset_3DMF_GeomExportConverter_Variables();
  reset_3ds();
  reset_alias();
  reset_lightscape();
  Reset_Lightwave_GeomExportConverter_Variables();
  Reset_DirectX_GeomExportConverter_Variables();
  reset_dxf();
  reset_opengl();
  reset_pov();
  Reset_OpenFlight_GeomExportConverter_Variables();
  Reset_Renderware_GeomExportConverter_Variables();
  reset_slp_and_stl();
  reset_truespace();
  reset_vrml();
  Reset_Wavefront_GeomExportConverter_Variables();
  Reset_RIB_GeomExportConverter_Variables();
  Reset_SoftImage_GeomExportConverter_Variables();
  // Belongs to no single format, so it is set here as well; the Renderware reset above has already
  // stored the same 1.
  export_line_ending = 1;
}
