// The import settings of the front end: one global per setting of every
// importer, set by the "in-" options and the option files and handed to
// the importer as its option arrays. Switches are 16-bit (8-bit for the
// two terrain importers), select-flag words 32-bit, numbers floats, texts
// owned (null when unset).
#pragma once
#include <cstdint>

// 3D Studio
extern std::int16_t geom_3ds_doing_normal_smoothing;
extern std::int16_t geom_3ds_print_stats;
extern std::int16_t geom_3ds_print_warnings;
extern std::int16_t geom_3ds_output_debug_info;
// Test single kinds with a mask, not by comparing the word: cameras are selected when the word and
// 0x80 give a nonzero result, whatever the other bits are.
extern std::int32_t geom_3ds_import_select_flag;
extern std::int16_t geom_3ds_import_keyframe0_only;

// QuickDraw 3D metafile
extern std::int16_t geom_3dmf_print_stats;
extern std::int16_t geom_3dmf_print_warnings;
extern std::int16_t geom_3dmf_output_debug_info;
// Four kinds have a bit here: 0x2 geometry, 0x10 lights, 0x40 materials and 0x80 cameras, which
// make 0xD2 together. The hierarchy and other bits of the 3D Studio word have no metafile option.
extern std::int32_t geom_3dmf_import_select_flag;
// 1 once any metafile selection option was stored, also when that option switched its bit off.
// Look at it before trusting the word above as the user's choice.
extern std::int16_t geom_3dmf_import_select_flag_given;
extern std::int16_t geom_3dmf_import_confirm_txtr_overwrites;
extern char* geom_3dmf_textures_directory;
// 0 is the execution directory, 1 the directory of the input file and 2 a specific directory. The
// directory text is a separate option, and giving it does not change this number.
extern std::int16_t geom_3dmf_texture_directory_dst;
extern std::int16_t geom_3dmf_ignore_transparency;

// Alias triangle file
extern std::int16_t geom_alias_verbose;
extern std::int16_t geom_alias_list_objects;

// CAD-3D
extern std::int16_t geom_cad3d_verbose;
extern std::int16_t geom_cad3d_compute_normals;
extern float geom_cad3d_smoothing_angle;
extern std::int16_t geom_cad3d_describe_objects;

// DXF
extern std::int16_t geom_dxf_verbose;
extern std::int16_t geom_dxf_list_names;
extern std::int16_t geom_dxf_list_parsing_stats;
extern std::int16_t geom_dxf_ignore_off_layers;
extern std::int16_t geom_dxf_ignore_frozen_layers;
extern std::int16_t geom_dxf_print_warnings;
extern std::int16_t geom_dxf_reverse_faces;
// The range check works on the 16-bit value, so an accepted count lies between 1 and 32767.
extern std::int16_t geom_dxf_num_arc_segments;
extern std::int16_t geom_dxf_add_end_faces;
extern std::int16_t geom_dxf_unify_normals;
extern std::int16_t geom_dxf_weld_vertices;
extern std::int16_t geom_dxf_compute_normals;
extern std::int16_t geom_dxf_read_camera_views;
// 0 by block, 1 by layer, 2 by colour number, 3 by entity, 4 by default. The object mode below
// numbers its choices differently, so the two values cannot be compared or copied across.
extern std::int16_t geom_dxf_surface_creation_mode;
// 0 by block, 1 by layer, 2 by specific layer, 3 by colour, 4 by entity, 5 single.
extern std::int16_t geom_dxf_object_creation_mode;
// 0 is a legal value here, so code using it must not divide by it.
extern float geom_dxf_weld_vertices_threshold;
extern float geom_dxf_smoothing_angle;
extern float geom_dxf_line_arc_dummy_width;
// Storing a layer name leaves the object creation mode as it is; the by-specific-layer mode, 2,
// has to be chosen with its own option.
extern char* geom_dxf_specific_layer_name;
extern char* geom_dxf_focus_in_prefix;
extern char* geom_dxf_focus_out_prefix;
extern std::int16_t geom_dxf_point_normals_outward;
// Not the opposite of the outward switch but a second, independent one, so a reader has to cope
// with both on and both off.
extern std::int16_t geom_dxf_point_normals_inward;

// Haines NFF
extern std::int16_t geom_nff_report_statistics;

// OpenFlight
extern std::int16_t geom_openflight_tag_special_nodes;
extern std::int16_t geom_openflight_import_polymesh;
extern std::int16_t geom_openflight_import_lights;
extern std::int16_t geom_openflight_import_surfaces;
extern std::int16_t geom_openflight_import_textures;
extern std::int16_t geom_openflight_report_stats;
extern std::int16_t geom_openflight_write_debug;
extern std::int16_t geom_openflight_strip_filepaths;
extern std::int16_t geom_openflight_set_textured_objects_fully_diffuse;

// Pro/Engineer SLP
extern std::int16_t geom_slp_report_statistics;
extern std::int16_t geom_slp_explode_object;
extern std::int16_t geom_slp_weld_vertices_enable;
extern std::int16_t geom_slp_combine_normals;
extern std::int16_t geom_slp_reverse_poly_orientations;
// Stored whether or not welding is enabled, as the enabling switch is a separate option.
extern float geom_slp_weld_vertices_threshold;

// Softimage
extern std::int16_t geom_soft_print_stats;
extern std::int16_t geom_soft_output_debug_info;
extern std::int16_t geom_soft_strip_path_from_bitmaps;
extern std::int16_t geom_soft_list_unsupported_entities;
extern std::int16_t geom_soft_load_meshes;
extern std::int16_t geom_soft_load_cameras;
extern std::int16_t geom_soft_load_nurb_surfaces;
extern std::int16_t geom_soft_load_lights;
extern std::int16_t geom_soft_load_trim_curves;
extern std::int16_t geom_soft_load_materials;
extern std::int16_t geom_soft_load_patches;
extern std::int16_t geom_soft_load_2d_textures;
extern float geom_soft_bump_mapping_divisor;
extern char* geom_soft_resource_dir_path;

// Strata StudioPro
extern std::int32_t geom_sspro_import_select_flag;
// 1 once an option set or cleared a bit of it: until then the importer
// receives its own default, which reads every kind of item.
extern std::int16_t geom_sspro_import_select_flag_given;
// 0 low, 1 medium, 2 high, 3 custom.
extern std::int16_t geom_sspro_import_bezier_subdiv_type;
// A whole number held in 32 bits; its option uses the Integer form, not the count form of the
// other whole numbers.
extern std::int32_t geom_sspro_import_bezier_subdiv;
extern std::int16_t geom_sspro_import_confirm_txtr_overwrites;
extern std::int16_t geom_sspro_import_output_debug_info;
extern std::int16_t geom_sspro_import_report_stats;
extern char* geom_sspro_textures_directory;
extern std::int16_t geom_sspro_texture_directory_dst;

// STL
extern std::int16_t geom_stl_report_statistics;
extern std::int16_t geom_stl_reverse_poly_orientation;
extern std::int16_t geom_stl_weld_vertices;
// Switched by in-stl-compute-normals; the smoothing angle has its own option and does not turn
// this on.
extern std::int16_t geom_stl_smooth_vertices;
extern std::int16_t geom_stl_flip_axes;
extern float geom_stl_smoothing_angle;
extern float geom_stl_weld_vertices_threshold;

// trueSpace
extern std::int16_t geom_caligari_doing_normal_smoothing;
extern std::int16_t geom_caligari_print_stats;
extern std::int16_t geom_caligari_print_warnings;
extern std::int16_t geom_caligari_output_debug_info;
// Messages about this option spell its name with underscores, through the message_name of its row,
// while the option itself is written with hyphens.
extern std::int16_t geom_caligari_remove_double_sided_polys;

// USGS DEM
extern std::uint8_t geom_dem_translate_data;
extern std::uint8_t geom_dem_print_statistics;
extern std::uint8_t geom_dem_default_camera;
// At least 1 once its option was accepted. The VistaPro group has its own copy, so setting one
// terrain importer leaves the other unchanged.
extern std::int32_t geom_dem_skip_factor;
extern std::int32_t geom_dem_grid_size;
// Must be above 0, so heights can be neither flattened to nothing nor mirrored through the option.
extern float geom_dem_y_scaling_factor;
extern std::uint8_t geom_dem_list_header_info;
extern std::uint8_t geom_dem_add_2d_txtr_coords;
extern std::uint8_t geom_dem_add_default_3d_texture;
extern std::uint8_t geom_dem_output_one_object_only;
extern std::uint8_t geom_dem_add_default_2d_texture;
extern float geom_dem_2d_texture_u_repeat;
extern float geom_dem_2d_texture_v_repeat;
extern std::uint8_t geom_dem_triangulate_data;

// VistaPro DEM
extern std::uint8_t geom_vpro_triangulate_data;
extern std::uint8_t geom_vpro_print_statistics;
extern std::uint8_t geom_vpro_default_camera;
// Same rule as the USGS factor: a count above 0, checked at the full 32 bits.
extern std::int32_t geom_vpro_skip_factor;
extern std::int32_t geom_vpro_grid_size;
extern float geom_vpro_y_scaling_factor;
extern std::uint8_t geom_vpro_add_2d_txtr_coords;
extern std::uint8_t geom_vpro_add_default_3d_texture;
extern std::uint8_t geom_vpro_output_one_object_only;
extern std::uint8_t geom_vpro_add_default_2d_texture;
extern float geom_vpro_2d_texture_u_repeat;
extern float geom_vpro_2d_texture_v_repeat;

// IGES
extern std::int16_t geom_iges_compute_normals;
extern std::int16_t geom_iges_debug_mode;
extern std::int16_t geom_iges_verbose_mode;
extern float geom_iges_smoothing_angle;
extern std::int16_t geom_iges_report_unsupported_entitites;
extern float geom_iges_compcurve_tol;
// Its option takes only radii above 0, as do those of the other IGES tolerances and thresholds.
extern float geom_iges_min_circle_radius;
extern std::int16_t geom_iges_flip_axes;
extern std::int16_t geom_iges_report_statistics;
extern std::int16_t geom_iges_create_materials;
extern std::int16_t geom_iges_convert_circle_to_disc;
extern std::int16_t geom_iges_convert_closed_curves_to_faces;
extern float geom_iges_vertex_welding_threshold;
extern std::int16_t geom_iges_tesselate_during_input;
extern std::int16_t geom_iges_perform_surface_knot_removal;
extern std::int16_t geom_iges_perform_curve_knot_removal;
extern float geom_iges_surface_knot_removal_tolerance;
extern float geom_iges_curve_knot_removal_tolerance;

// IGES 4.0 (no importer reads these)
extern std::int16_t geom_iges40_compute_normals;
// The in-iges40- options still have rows in the option table, so they are recognised and stored
// here, separately from the in-iges- settings.
extern std::int16_t geom_iges40_debug_mode;
extern std::int16_t geom_iges40_verbose_mode;
extern std::int16_t geom_iges40_report_unsupported_entitites;
extern float geom_iges40_smoothing_angle;

// Imagine
extern std::int16_t geom_imagine_compute_normals;
extern std::int16_t geom_imagine_unify_normals;
extern std::int16_t geom_imagine_point_normals_outward;
extern float geom_imagine_smoothing_angle;

// LightWave
extern std::int16_t geom_lw_compute_normals;
extern std::int16_t geom_lw_output_debug_info;
extern std::int16_t geom_lw_print_warnings;
extern std::int16_t geom_lw_print_statistics_var;
extern float geom_lw_smoothing_angle;
extern std::int16_t geom_lw_explode_obj_by_surf_name;
extern std::int16_t geom_lw_make_surface_names_unique;
// Filled by in-lw-newtek-root-directory; null when that was not given.
extern char* geom_lw_newtek_directory;
extern std::int16_t geom_lw_import_keyframe0_only;

// Wavefront
extern std::int16_t geom_wavefront_doing_normal_smoothing;
extern std::int16_t geom_wavefront_print_stats;
extern std::int16_t geom_wavefront_print_warnings;
extern float geom_wavefront_smoothing_angle;
extern std::int16_t geom_wavefront_compute_averaged_normals;
// 0 takes the material name or else the group name, 1 the material name, 2 the group name, 3 the
// object name.
extern std::int16_t geom_wavefront_surface_src;
// 0 no split, 1 by group name, 2 by material name, 3 by texture name, 4 by smoothing number, 5 by
// object name.
extern std::int16_t geom_wavefront_split_method;
extern std::int16_t geom_wavefront_read_nurb_patches;
extern std::int16_t geom_wavefront_flip_y_axis_up;
extern std::int16_t geom_wavefront_make_mat_names_unique;
extern std::int16_t geom_wavefront_read_mat_file;
extern std::int16_t geom_wavefront_read_mat_txtr_info;
// This and the next two scales are independent numbers above 0; at 1 a plain multiplication leaves
// the colour as it was.
extern float geom_wavefront_mat_ambient_scale;
extern float geom_wavefront_mat_diffuse_scale;
extern float geom_wavefront_mat_specular_scale;
