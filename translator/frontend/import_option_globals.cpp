// The import settings of the front end; their start-up values come from
// Reset_GeomImportConverter_Variables (import_option_slots.cpp).
#include "translator/frontend/import_option_globals.h"

// 3D Studio
std::int16_t geom_3ds_doing_normal_smoothing = {};
// The empty braces give zero, or null for a pointer, before any code runs. Until the reset has
// run, every switch defined here therefore reads as off and every number as 0, including numbers
// whose options refuse 0. The header is included above, so a definition whose type no longer
// agrees with its extern declaration fails to compile.
std::int16_t geom_3ds_print_stats = {};
std::int16_t geom_3ds_print_warnings = {};
std::int16_t geom_3ds_output_debug_info = {};
// A set of bits, one per kind of item, each switched by its own option: 0x2 objects, 0x10 lights,
// 0x20 hierarchy, 0x40 materials, 0x80 cameras and 0x100 the rest. With all six on the word is
// 0x1F2. It has no companion recording that an option touched it, as the metafile and StudioPro
// words have.
std::int32_t geom_3ds_import_select_flag = {};
std::int16_t geom_3ds_import_keyframe0_only = {};

// QuickDraw 3D metafile
std::int16_t geom_3dmf_print_stats = {};
std::int16_t geom_3dmf_print_warnings = {};
std::int16_t geom_3dmf_output_debug_info = {};
std::int32_t geom_3dmf_import_select_flag = {};
// Set to 1 by the after_store hook on the metafile's selection rows; no row puts it back to 0. A
// selection word of 0 is ambiguous without it, since it may be untouched or have had its last bit
// switched off.
std::int16_t geom_3dmf_import_select_flag_given = {};
std::int16_t geom_3dmf_import_confirm_txtr_overwrites = {};
// Null stands for no directory given, so the pointer has to be tested before the text is read.
char* geom_3dmf_textures_directory = {};
std::int16_t geom_3dmf_texture_directory_dst = {};
std::int16_t geom_3dmf_ignore_transparency = {};

// Alias triangle file
std::int16_t geom_alias_verbose = {};
std::int16_t geom_alias_list_objects = {};

// CAD-3D
std::int16_t geom_cad3d_verbose = {};
std::int16_t geom_cad3d_compute_normals = {};
float geom_cad3d_smoothing_angle = {};
std::int16_t geom_cad3d_describe_objects = {};

// DXF
std::int16_t geom_dxf_verbose = {};
std::int16_t geom_dxf_list_names = {};
std::int16_t geom_dxf_list_parsing_stats = {};
std::int16_t geom_dxf_ignore_off_layers = {};
std::int16_t geom_dxf_ignore_frozen_layers = {};
std::int16_t geom_dxf_print_warnings = {};
std::int16_t geom_dxf_reverse_faces = {};
// The one count option with a 16-bit target fills this, so the largest count it can hold is 32767.
// The terrain counts further down are 32-bit.
std::int16_t geom_dxf_num_arc_segments = {};
std::int16_t geom_dxf_add_end_faces = {};
std::int16_t geom_dxf_unify_normals = {};
std::int16_t geom_dxf_weld_vertices = {};
std::int16_t geom_dxf_compute_normals = {};
std::int16_t geom_dxf_read_camera_views = {};
std::int16_t geom_dxf_surface_creation_mode = {};
std::int16_t geom_dxf_object_creation_mode = {};
float geom_dxf_weld_vertices_threshold = {};
float geom_dxf_smoothing_angle = {};
float geom_dxf_line_arc_dummy_width = {};
char* geom_dxf_specific_layer_name = {};
char* geom_dxf_focus_in_prefix = {};
char* geom_dxf_focus_out_prefix = {};
std::int16_t geom_dxf_point_normals_outward = {};
// The inward and outward switches are stored independently: turning one on does not turn the other
// off, so both can be 1 at once.
std::int16_t geom_dxf_point_normals_inward = {};

// Haines NFF
std::int16_t geom_nff_report_statistics = {};

// OpenFlight
std::int16_t geom_openflight_tag_special_nodes = {};
std::int16_t geom_openflight_import_polymesh = {};
std::int16_t geom_openflight_import_lights = {};
std::int16_t geom_openflight_import_surfaces = {};
std::int16_t geom_openflight_import_textures = {};
std::int16_t geom_openflight_report_stats = {};
std::int16_t geom_openflight_write_debug = {};
std::int16_t geom_openflight_strip_filepaths = {};
std::int16_t geom_openflight_set_textured_objects_fully_diffuse = {};

// Pro/Engineer SLP
std::int16_t geom_slp_report_statistics = {};
std::int16_t geom_slp_explode_object = {};
std::int16_t geom_slp_weld_vertices_enable = {};
std::int16_t geom_slp_combine_normals = {};
std::int16_t geom_slp_reverse_poly_orientations = {};
// Its option accepts 0 but no negative number, like the DXF and STL welding thresholds.
float geom_slp_weld_vertices_threshold = {};

// Softimage
std::int16_t geom_soft_print_stats = {};
std::int16_t geom_soft_output_debug_info = {};
std::int16_t geom_soft_strip_path_from_bitmaps = {};
std::int16_t geom_soft_list_unsupported_entities = {};
std::int16_t geom_soft_load_meshes = {};
std::int16_t geom_soft_load_cameras = {};
std::int16_t geom_soft_load_nurb_surfaces = {};
std::int16_t geom_soft_load_lights = {};
std::int16_t geom_soft_load_trim_curves = {};
std::int16_t geom_soft_load_materials = {};
std::int16_t geom_soft_load_patches = {};
std::int16_t geom_soft_load_2d_textures = {};
// Used as a divisor going by its name, and its option refuses 0 and negative numbers; the zero
// given here has to be replaced before an import uses it.
float geom_soft_bump_mapping_divisor = {};
char* geom_soft_resource_dir_path = {};

// Strata StudioPro
std::int32_t geom_sspro_import_select_flag = {};
std::int16_t geom_sspro_import_select_flag_given = {};
std::int16_t geom_sspro_import_bezier_subdiv_type = {};
// Kept apart from the subdivision type above: choosing a type stores only the type, and giving a
// number stores only the number, so neither option updates the other.
std::int32_t geom_sspro_import_bezier_subdiv = {};
std::int16_t geom_sspro_import_confirm_txtr_overwrites = {};
std::int16_t geom_sspro_import_output_debug_info = {};
std::int16_t geom_sspro_import_report_stats = {};
char* geom_sspro_textures_directory = {};
std::int16_t geom_sspro_texture_directory_dst = {};

// STL
std::int16_t geom_stl_report_statistics = {};
std::int16_t geom_stl_reverse_poly_orientation = {};
std::int16_t geom_stl_weld_vertices = {};
// Despite the name, the option that stores here is in-stl-compute-normals.
std::int16_t geom_stl_smooth_vertices = {};
std::int16_t geom_stl_flip_axes = {};
float geom_stl_smoothing_angle = {};
float geom_stl_weld_vertices_threshold = {};
// The trueSpace settings begin here. Their options start with in-true-, not with the caligari of
// the globals.
std::int16_t geom_caligari_doing_normal_smoothing = {};
std::int16_t geom_caligari_print_stats = {};
std::int16_t geom_caligari_print_warnings = {};
std::int16_t geom_caligari_output_debug_info = {};
std::int16_t geom_caligari_remove_double_sided_polys = {};

// USGS DEM
std::uint8_t geom_dem_translate_data = {};
std::uint8_t geom_dem_print_statistics = {};
std::uint8_t geom_dem_default_camera = {};
// A 32-bit count whose option refuses 0 and below, so after a successful option it is at least 1.
std::int32_t geom_dem_skip_factor = {};
std::int32_t geom_dem_grid_size = {};
float geom_dem_y_scaling_factor = {};
std::uint8_t geom_dem_list_header_info = {};
std::uint8_t geom_dem_add_2d_txtr_coords = {};
std::uint8_t geom_dem_add_default_3d_texture = {};
std::uint8_t geom_dem_output_one_object_only = {};
std::uint8_t geom_dem_add_default_2d_texture = {};
float geom_dem_2d_texture_u_repeat = {};
float geom_dem_2d_texture_v_repeat = {};
std::uint8_t geom_dem_triangulate_data = {};

// VistaPro DEM
std::uint8_t geom_vpro_triangulate_data = {};
// Switches of both terrain groups are one byte wide. The pointer type selects the matching on_off
// overload, so a change of width here has to be made in the header too and then changes which
// target member the row uses.
std::uint8_t geom_vpro_print_statistics = {};
std::uint8_t geom_vpro_default_camera = {};
std::int32_t geom_vpro_skip_factor = {};
std::int32_t geom_vpro_grid_size = {};
float geom_vpro_y_scaling_factor = {};
std::uint8_t geom_vpro_add_2d_txtr_coords = {};
std::uint8_t geom_vpro_add_default_3d_texture = {};
std::uint8_t geom_vpro_output_one_object_only = {};
std::uint8_t geom_vpro_add_default_2d_texture = {};
float geom_vpro_2d_texture_u_repeat = {};
float geom_vpro_2d_texture_v_repeat = {};

// IGES
std::int16_t geom_iges_compute_normals = {};
std::int16_t geom_iges_debug_mode = {};
std::int16_t geom_iges_verbose_mode = {};
float geom_iges_smoothing_angle = {};
std::int16_t geom_iges_report_unsupported_entitites = {};
float geom_iges_compcurve_tol = {};
float geom_iges_min_circle_radius = {};
std::int16_t geom_iges_flip_axes = {};
std::int16_t geom_iges_report_statistics = {};
std::int16_t geom_iges_create_materials = {};
std::int16_t geom_iges_convert_circle_to_disc = {};
std::int16_t geom_iges_convert_closed_curves_to_faces = {};
// Unlike the DXF, SLP and STL welding thresholds, this one must be above 0: its option refuses 0
// itself.
float geom_iges_vertex_welding_threshold = {};
std::int16_t geom_iges_tesselate_during_input = {};
std::int16_t geom_iges_perform_surface_knot_removal = {};
std::int16_t geom_iges_perform_curve_knot_removal = {};
float geom_iges_surface_knot_removal_tolerance = {};
float geom_iges_curve_knot_removal_tolerance = {};

// IGES 4.0 (no importer reads these)
std::int16_t geom_iges40_compute_normals = {};
std::int16_t geom_iges40_debug_mode = {};
std::int16_t geom_iges40_verbose_mode = {};
std::int16_t geom_iges40_report_unsupported_entitites = {};
float geom_iges40_smoothing_angle = {};

// Imagine
std::int16_t geom_imagine_compute_normals = {};
std::int16_t geom_imagine_unify_normals = {};
std::int16_t geom_imagine_point_normals_outward = {};
float geom_imagine_smoothing_angle = {};

// LightWave
std::int16_t geom_lw_compute_normals = {};
std::int16_t geom_lw_output_debug_info = {};
std::int16_t geom_lw_print_warnings = {};
std::int16_t geom_lw_print_statistics_var = {};
float geom_lw_smoothing_angle = {};
std::int16_t geom_lw_explode_obj_by_surf_name = {};
std::int16_t geom_lw_make_surface_names_unique = {};
char* geom_lw_newtek_directory = {};
std::int16_t geom_lw_import_keyframe0_only = {};

// Wavefront
std::int16_t geom_wavefront_doing_normal_smoothing = {};
std::int16_t geom_wavefront_print_stats = {};
std::int16_t geom_wavefront_print_warnings = {};
float geom_wavefront_smoothing_angle = {};
std::int16_t geom_wavefront_compute_averaged_normals = {};
std::int16_t geom_wavefront_surface_src = {};
// Holds one of the numbers in kSplitMethods, from 0 for dont-split to 5 for by-object-name.
std::int16_t geom_wavefront_split_method = {};
std::int16_t geom_wavefront_read_nurb_patches = {};
std::int16_t geom_wavefront_flip_y_axis_up = {};
std::int16_t geom_wavefront_make_mat_names_unique = {};
std::int16_t geom_wavefront_read_mat_file = {};
std::int16_t geom_wavefront_read_mat_txtr_info = {};
float geom_wavefront_mat_ambient_scale = {};
float geom_wavefront_mat_diffuse_scale = {};
// The three colour scales have separate options, each refusing 0, so a colour cannot be blacked
// out by giving a scale of 0.
float geom_wavefront_mat_specular_scale = {};
