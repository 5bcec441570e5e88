// What each importer receives from the front end: its option arrays slot
// by slot after "filename" (key, global, how the value is derived) with
// the start-up value of each global. The same rows serve the converter
// option files of importers that have no folder of their own yet.
#pragma once
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_option_globals.h"

// Ties option keys to global variables and start-up values in constant tables, one table per
// importer, so that the reset and the passing of options work from the same rows. The tables are
// constant, but the globals they point to are shared, changeable state.
// Reset_GeomImportConverter_Variables reaches the importer tables through Import_Formats() and
// names kUnpassedImportSettings itself, so a new table is reset only once a format carries it. The
// reset belongs before any option is read, because it puts start-up values over whatever the
// globals hold. The word lists here serve the Setting_State rows, whose start-up number is a
// position counted from 0.
inline constexpr const char* kDxfSurfaceModes[] = {"by_block", "by_layer", "by_colornum", "by_entity",
                                                   "by_default"};
// Order matters, and it is not the order of kDxfSurfaceModes: position 2 is by_specific_layer here
// but by_colornum there, and by_entity is 4 here but 3 there. A number taken from one list
// therefore means something else in the other. New words belong at the end, so that the existing
// numbers keep their meaning.
inline constexpr const char* kDxfObjectModes[] = {"by_block",  "by_layer",  "by_specific_layer",
                                                  "by_color",  "by_entity", "by_single"};
// Shared by two tables with different starts: kDxfSlots does not use it, k3dmfSlots starts at 0,
// use_execution_directory, and kStrataSlots at 1, use_input_file_directory. Reordering the words
// would change both importers at once. Neither starts at use_specific_directory, which fits the
// null start of texture_dest_directory in both tables.
inline constexpr const char* kTextureDirectoryTypes[] = {"use_execution_directory", "use_input_file_directory",
                                                         "use_specific_directory"};
// Used by kStrataSlots, which starts at 0, so low is in force until an option chooses another
// word. Moving a different word to the front would change that default without any edit to the
// table.
inline constexpr const char* kBezierSubdivisionTypes[] = {"low", "medium", "high", "custom"};
// kWavefrontSlots starts at 0, so the first word, use_material_else_group_name, is the default.
// The list must stay in step with the numbers that geom_wavefront_surface_src can hold.
inline constexpr const char* kWavefrontSurfaceSources[] = {"use_material_else_group_name", "use_material_name",
                                                           "use_group_name", "use_object_name"};
// The default is not the first word: kWavefrontSlots starts at 1, split_by_group_name, and a plain
// import therefore asks for splitting. Position 0, dont_split, has to be chosen explicitly.
inline constexpr const char* kWavefrontSplitMethods[] = {"dont_split",           "split_by_group_name",
                                                         "split_by_material_name", "split_by_texture_name",
                                                         "split_by_smoothing_number", "split_by_object_name"};

// Here select_flags is a plain integer row: the global itself holds 498 from the reset on. That
// differs from k3dmfSlots and kStrataSlots, where the global starts at 0 and a second variable
// tells whether it counts yet. Code that reads geom_3ds_import_select_flag directly needs no such
// check.
inline constexpr Converter_Setting k3dsSlots[] = {
    Setting_Switch("do_normal_smoothing", &geom_3ds_doing_normal_smoothing, 1),
    Setting_Switch("print_statistics", &geom_3ds_print_stats, 1),
    Setting_Switch("print_warnings", &geom_3ds_print_warnings, 0),
    Setting_Switch("output_debug_info", &geom_3ds_output_debug_info, 0),
    Setting_Integer("select_flags", &geom_3ds_import_select_flag, 498),
    Setting_Switch("import_keyframe0_only", &geom_3ds_import_keyframe0_only, 1),
};

// For select_flags the global alone is not enough to know the value in force. After the reset the
// word is 0 and the given marker is 0, so 210 applies; once the marker is set, the word itself
// applies. Keeping a marker instead of testing the word for 0 lets an untouched word be told from
// one that options have brought to 0. The marker is cleared through kUnpassedImportSettings, so
// that table must be reset along with this one, or a marker left set would pair with a word of 0.
inline constexpr Converter_Setting k3dmfSlots[] = {
    Setting_Switch("print_statistics", &geom_3dmf_print_stats, 1),
    Setting_Switch("print_warnings", &geom_3dmf_print_warnings, 0),
    Setting_Switch("output_debug_info", &geom_3dmf_output_debug_info, 0),
    // As for Strata StudioPro: the importer's own default (every kind of
    // item, textures included) until a read option is given.
    Setting_Integer_Until_Given("select_flags", &geom_3dmf_import_select_flag, 0,
                                &geom_3dmf_import_select_flag_given, 210),
    Setting_Switch("confirm_txtr_overwrites", &geom_3dmf_import_confirm_txtr_overwrites, 1),
    Setting_Text("texture_dest_directory", &geom_3dmf_textures_directory, nullptr),
    Setting_State("texture_dest_directory_type", &geom_3dmf_texture_directory_dst, kTextureDirectoryTypes, 0),
    Setting_Switch("ignore_transparency", &geom_3dmf_ignore_transparency, 0),
};

// Unlike the verbose rows of kCad3dSlots, kDxfSlots and kIgesSlots, this one names no Setting_Rule
// and so takes the default handling. Copying a verbose row from one of those tables would bring
// Setting_Rule::Verbose with it.
inline constexpr Converter_Setting kAliasSlots[] = {
    Setting_Switch("verbose", &geom_alias_verbose, 0),
    Setting_Switch("list_objects", &geom_alias_list_objects, 0),
};

// Keys and globals do not always share a name: calcnormals sets geom_cad3d_compute_normals and
// list_objects sets geom_cad3d_describe_objects. The row is the link between them, so look a
// setting up here and not by guessing one name from the other. Normals are on at the start, with a
// smoothing angle of 45.0.
inline constexpr Converter_Setting kCad3dSlots[] = {
    Setting_Switch("verbose", &geom_cad3d_verbose, 0, Setting_Rule::Verbose),
    Setting_Switch("calcnormals", &geom_cad3d_compute_normals, 1),
    Setting_Number("smoothing_angle", &geom_cad3d_smoothing_angle, 45.0),
    Setting_Switch("list_objects", &geom_cad3d_describe_objects, 0),
};

// Both creation modes start at 1, which is by_layer in either word list, so surfaces and objects
// are divided alike by default. specific_layer_name starts null, which fits because
// by_specific_layer is position 2 and not the default. Welding is off, yet its threshold already
// holds 0.001, so turning on weld_vertices alone still gives a nonzero distance. Outward and
// inward normals are two independent switches, both 0, so neither direction is asked for until an
// option sets one. The focus prefixes start with real texts, unlike the other text row.
inline constexpr Converter_Setting kDxfSlots[] = {
    Setting_Switch("verbose", &geom_dxf_verbose, 0, Setting_Rule::Verbose),
    Setting_Switch("list_names", &geom_dxf_list_names, 0),
    Setting_Switch("list_parsing_stats", &geom_dxf_list_parsing_stats, 0),
    Setting_Switch("ignore_off_layers", &geom_dxf_ignore_off_layers, 1),
    Setting_Switch("ignore_frozen_layers", &geom_dxf_ignore_frozen_layers, 1),
    Setting_Switch("print_warnings", &geom_dxf_print_warnings, 0),
    Setting_Switch("reverse_faces", &geom_dxf_reverse_faces, 0),
    Setting_Switch("num_arc_segments", &geom_dxf_num_arc_segments, 30),
    Setting_Switch("add_end_faces", &geom_dxf_add_end_faces, 0),
    Setting_Switch("unify_normals", &geom_dxf_unify_normals, 0),
    Setting_Switch("weld_vertices", &geom_dxf_weld_vertices, 0),
    Setting_Switch("compute_normals", &geom_dxf_compute_normals, 1),
    Setting_Switch("read_camera_views", &geom_dxf_read_camera_views, 0),
    Setting_State("surface_creation_mode", &geom_dxf_surface_creation_mode, kDxfSurfaceModes, 1),
    Setting_State("object_creation_mode", &geom_dxf_object_creation_mode, kDxfObjectModes, 1),
    Setting_Number("weld_vertices_threshold", &geom_dxf_weld_vertices_threshold, 0.001),
    Setting_Number("smoothing_angle", &geom_dxf_smoothing_angle, 45.0),
    Setting_Number("line_arc_dummy_width", &geom_dxf_line_arc_dummy_width, 0.005),
    Setting_Text("specific_layer_name", &geom_dxf_specific_layer_name, nullptr),
    Setting_Text("focus_in_prefix", &geom_dxf_focus_in_prefix, "foc_in"),
    Setting_Text("focus_out_prefix", &geom_dxf_focus_out_prefix, "foc_out"),
    Setting_Switch("orient_normals_outward", &geom_dxf_point_normals_outward, 0),
    Setting_Switch("orient_normals_inward", &geom_dxf_point_normals_inward, 0),
};

// A single setting is still kept as an array, so that this importer goes through the same reset
// and passing as those with many rows.
inline constexpr Converter_Setting kNffSlots[] = {
    Setting_Switch("report_statistics", &geom_nff_report_statistics, 0),
};

// The switches start at the importer's own defaults: at 0 a plain import
// would make nothing and still succeed. Each stays settable off.
inline constexpr Converter_Setting kOpenFlightSlots[] = {
    Setting_Switch("tag_special_nodes", &geom_openflight_tag_special_nodes, 1),
    Setting_Switch("import_polymesh", &geom_openflight_import_polymesh, 1),
    Setting_Switch("import_lights", &geom_openflight_import_lights, 1),
    Setting_Switch("import_surfaces", &geom_openflight_import_surfaces, 1),
    Setting_Switch("import_textures", &geom_openflight_import_textures, 1),
    Setting_Switch("report_stats", &geom_openflight_report_stats, 1),
    Setting_Switch("write_debug", &geom_openflight_write_debug, 0),
    Setting_Switch("strip_filepaths", &geom_openflight_strip_filepaths, 0),
    Setting_Switch("set_textured_objects_fully_diffuse", &geom_openflight_set_textured_objects_fully_diffuse, 1),
};

// The key here is weld_vertices_enable, while kDxfSlots and kStlSlots call theirs weld_vertices,
// so keys cannot be carried over between importers. The switch and the threshold are separate
// rows: enabling welding leaves the threshold at 0.0 until its own option sets it.
inline constexpr Converter_Setting kSlpSlots[] = {
    Setting_Switch("report_statistics", &geom_slp_report_statistics, 0),
    Setting_Switch("explode_object", &geom_slp_explode_object, 0),
    Setting_Switch("weld_vertices_enable", &geom_slp_weld_vertices_enable, 0),
    Setting_Switch("combine_normals", &geom_slp_combine_normals, 0),
    Setting_Switch("reverse_poly_orientations", &geom_slp_reverse_poly_orientations, 0),
    Setting_Number("weld_vertices_threshold", &geom_slp_weld_vertices_threshold, 0.0),
};

// The load_ rows all start at 1, so a plain import asks for every kind of item listed here and
// options serve to leave kinds out. A new load_ row that started at 0 would be skipped by default,
// against that pattern. geom_soft_output_debug_info is deliberately absent: it has its start-up
// value in kUnpassedImportSettings, and adding it here would give the importer one more slot.
inline constexpr Converter_Setting kSoftimageSlots[] = {
    Setting_Switch("print_statistics", &geom_soft_print_stats, 1),
    Setting_Switch("strip_path_from_bitmaps", &geom_soft_strip_path_from_bitmaps, 0),
    Setting_Switch("list_unsupported_entities", &geom_soft_list_unsupported_entities, 0),
    Setting_Switch("load_meshes", &geom_soft_load_meshes, 1),
    Setting_Switch("load_cameras", &geom_soft_load_cameras, 1),
    Setting_Switch("load_nurb_surfaces", &geom_soft_load_nurb_surfaces, 1),
    Setting_Switch("load_lights", &geom_soft_load_lights, 1),
    Setting_Switch("load_trim_curves", &geom_soft_load_trim_curves, 1),
    Setting_Switch("load_materials", &geom_soft_load_materials, 1),
    Setting_Switch("load_patches", &geom_soft_load_patches, 1),
    Setting_Switch("load_2d_textures", &geom_soft_load_2d_textures, 1),
    Setting_Number("bump_mapping_divisor", &geom_soft_bump_mapping_divisor, 200.0),
    Setting_Text("resource_dir_path", &geom_soft_resource_dir_path, nullptr),
};

// select_flags follows the same two-variable scheme as in k3dmfSlots, with its own marker,
// geom_sspro_import_select_flag_given, so an option for one importer leaves the other on its
// default. The subdivision type and the subdivision count are separate settings: they start at 0,
// which is low, and at 6, and changing one does not rewrite the other.
inline constexpr Converter_Setting kStrataSlots[] = {
    // The importer's own default reads every kind of item; the front end's
    // word starts at 0 for its bit options.
    Setting_Integer_Until_Given("select_flags", &geom_sspro_import_select_flag, 0,
                                &geom_sspro_import_select_flag_given, 210),
    Setting_State("bezier_subdiv_type", &geom_sspro_import_bezier_subdiv_type, kBezierSubdivisionTypes, 0),
    Setting_Integer("bezier_subdivisions", &geom_sspro_import_bezier_subdiv, 6),
    Setting_Switch("confirm_txtr_overwrites", &geom_sspro_import_confirm_txtr_overwrites, 1),
    Setting_Switch("output_debug_info", &geom_sspro_import_output_debug_info, 0),
    Setting_Switch("report_stats", &geom_sspro_import_report_stats, 1),
    Setting_Text("texture_dest_directory", &geom_sspro_textures_directory, nullptr),
    Setting_State("texture_dest_directory_type", &geom_sspro_texture_directory_dst, kTextureDirectoryTypes, 1),
};

// The axis flip is the only row that starts switched on; the angle and the threshold start at 0.0.
// The compute_normals key sets geom_stl_smooth_vertices, so a search for a global named after the
// key finds nothing for STL. The angle here is 0.0 where kDxfSlots, kCad3dSlots and others start
// at 45.0, so turning on compute_normals does not bring that angle with it.
inline constexpr Converter_Setting kStlSlots[] = {
    Setting_Switch("report_statistics", &geom_stl_report_statistics, 0),
    Setting_Switch("reverse_polygon_orientation", &geom_stl_reverse_poly_orientation, 0),
    Setting_Switch("weld_vertices", &geom_stl_weld_vertices, 0),
    Setting_Switch("compute_normals", &geom_stl_smooth_vertices, 0),
    // STL is Z-up and the scene Y-up: turned as the STL export turns back.
    Setting_Switch("flip_axes", &geom_stl_flip_axes, 1),
    Setting_Number("smoothing_angle", &geom_stl_smoothing_angle, 0.0),
    Setting_Number("weld_vertices_threshold", &geom_stl_weld_vertices_threshold, 0.0),
};

// The first four keys are those of k3dsSlots, but the start-up values differ: do_normal_smoothing
// and print_statistics are 1 there and 0 here. Sharing those rows between the two tables would
// change a default, and the globals are separate as well. With every row at 0, a plain import asks
// for none of these extras.
inline constexpr Converter_Setting kTrueSpaceSlots[] = {
    Setting_Switch("do_normal_smoothing", &geom_caligari_doing_normal_smoothing, 0),
    Setting_Switch("print_statistics", &geom_caligari_print_stats, 0),
    Setting_Switch("print_warnings", &geom_caligari_print_warnings, 0),
    Setting_Switch("output_debug_info", &geom_caligari_output_debug_info, 0),
    Setting_Switch("remove_dbl_sided_polygons", &geom_caligari_remove_double_sided_polys, 0),
};

// The texture repeats start at the importer's own 5, since their options
// refuse 0.
inline constexpr Converter_Setting kUsgsDemSlots[] = {
    Setting_Byte("center_at_origin", &geom_dem_translate_data, 1),
    Setting_Byte("print_statistics", &geom_dem_print_statistics, 1),
    Setting_Byte("add_default_camera", &geom_dem_default_camera, 1),
    Setting_Integer("skip_factor", &geom_dem_skip_factor, 3),
    Setting_Integer("sub_grid_size", &geom_dem_grid_size, 30),
    Setting_Number("height_scaling_factor", &geom_dem_y_scaling_factor, 1.0),
    Setting_Byte("list_header_info", &geom_dem_list_header_info, 1),
    Setting_Byte("add_2d_txtr_coords", &geom_dem_add_2d_txtr_coords, 1),
    Setting_Byte("add_default_3d_texture", &geom_dem_add_default_3d_texture, 1),
    Setting_Byte("create_one_object", &geom_dem_output_one_object_only, 0, Setting_Rule::One_Object),
    Setting_Byte("add_default_2d_texture", &geom_dem_add_default_2d_texture, 0),
    Setting_Number("texture_2d_u_repeat", &geom_dem_2d_texture_u_repeat, 5.0),
    Setting_Number("texture_2d_v_repeat", &geom_dem_2d_texture_v_repeat, 5.0),
    Setting_Byte("triangulate_data", &geom_dem_triangulate_data, 0),
};

// The numbers start at the importer's own values: a skip factor, grid size,
// height scale or repeat of 0 is refused by its option and breaks the import.
inline constexpr Converter_Setting kVistaProSlots[] = {
    Setting_Byte("triangulate_data", &geom_vpro_triangulate_data, 0),
    Setting_Byte("print_statistics", &geom_vpro_print_statistics, 0),
    Setting_Byte("add_default_camera", &geom_vpro_default_camera, 0),
    Setting_Integer("skip_factor", &geom_vpro_skip_factor, 2),
    Setting_Integer("sub_grid_size", &geom_vpro_grid_size, 30),
    Setting_Number("height_scaling_factor", &geom_vpro_y_scaling_factor, 1.0),
    Setting_Byte("add_2d_txtr_coords", &geom_vpro_add_2d_txtr_coords, 0),
    Setting_Byte("add_default_3d_texture", &geom_vpro_add_default_3d_texture, 0),
    Setting_Byte("create_one_object", &geom_vpro_output_one_object_only, 0, Setting_Rule::One_Object),
    Setting_Byte("add_default_2d_texture", &geom_vpro_add_default_2d_texture, 0),
    Setting_Number("texture_2d_u_repeat", &geom_vpro_2d_texture_u_repeat, 5.0),
    Setting_Number("texture_2d_v_repeat", &geom_vpro_2d_texture_v_repeat, 5.0),
};

// "minimum_circle_radius" is passed twice, as the importer has always had it.
inline constexpr Converter_Setting kIgesSlots[] = {
    Setting_Switch("compute_normals", &geom_iges_compute_normals, 1),
    Setting_Switch("debug_mode", &geom_iges_debug_mode, 0),
    Setting_Switch("verbose", &geom_iges_verbose_mode, 0, Setting_Rule::Verbose),
    Setting_Number("smoothing_angle", &geom_iges_smoothing_angle, 45.0),
    Setting_Switch("report_unsupported_entities", &geom_iges_report_unsupported_entitites, 0),
    Setting_Number("component_curve_tolerance", &geom_iges_compcurve_tol, 5e-06),
    Setting_Number("minimum_circle_radius", &geom_iges_min_circle_radius, 0.0001),
    Setting_Switch("flip_axes", &geom_iges_flip_axes, 1),
    Setting_Switch("report_statistics", &geom_iges_report_statistics, 1),
    Setting_Switch("create_materials", &geom_iges_create_materials, 1),
    Setting_Switch("iges_convert_circle_to_disc", &geom_iges_convert_circle_to_disc, 0),
    Setting_Switch("iges_convert_closed_curves_to_faces", &geom_iges_convert_closed_curves_to_faces, 0),
    Setting_Number("minimum_circle_radius", &geom_iges_min_circle_radius, 0.0001),
    Setting_Number("iges_vertex_welding_threshold", &geom_iges_vertex_welding_threshold, 0.00015),
    Setting_Switch("tesselate_during_input", &geom_iges_tesselate_during_input, 0),
    Setting_Switch("perform_surface_knot_removal", &geom_iges_perform_surface_knot_removal, 0),
    Setting_Switch("perform_curve_knot_removal", &geom_iges_perform_curve_knot_removal, 0),
    Setting_Number("surface_knot_removal_tolerance", &geom_iges_surface_knot_removal_tolerance, 0.0001),
    Setting_Number("curve_knot_removal_tolerance", &geom_iges_curve_knot_removal_tolerance, 0.0001),
};

// Only compute_normals starts on, paired with an angle of 45.0. Unlike kDxfSlots, there is an
// outward switch but no inward one, so an orient_normals_inward option has no slot in this table.
inline constexpr Converter_Setting kImagineSlots[] = {
    Setting_Switch("compute_normals", &geom_imagine_compute_normals, 1),
    Setting_Switch("unify_normals", &geom_imagine_unify_normals, 0),
    Setting_Switch("orient_normals_outward", &geom_imagine_point_normals_outward, 0),
    Setting_Number("smoothing_angle", &geom_imagine_smoothing_angle, 45.0),
};

// print_warnings is the one row here with a special rule, Setting_Rule::Always_Zero. Its global
// can be reset like the others, but the rule must be kept in mind before treating that global as
// what the importer receives. newtek_root_directory starts null, so code that reads
// geom_lw_newtek_directory has to expect no directory until an option gives one.
inline constexpr Converter_Setting kLightWaveSlots[] = {
    Setting_Switch("compute_normals", &geom_lw_compute_normals, 1),
    Setting_Switch("output_debug_info", &geom_lw_output_debug_info, 0),
    Setting_Switch("print_warnings", &geom_lw_print_warnings, 0, Setting_Rule::Always_Zero),
    Setting_Switch("print_statistics", &geom_lw_print_statistics_var, 1),
    Setting_Number("smoothing_angle", &geom_lw_smoothing_angle, 45.0),
    Setting_Switch("explode_obj_by_surf_names", &geom_lw_explode_obj_by_surf_name, 1),
    Setting_Switch("make_surface_names_unique", &geom_lw_make_surface_names_unique, 1),
    Setting_Text("newtek_root_directory", &geom_lw_newtek_directory, nullptr),
    Setting_Switch("import_keyframe0_only", &geom_lw_import_keyframe0_only, 1),
};

// Further geom_wavefront_ globals, for material names, material files and scale factors, sit in
// kUnpassedImportSettings. Moving one of them here would not just regroup it but add a slot to
// what the importer is given, so the importer must be ready for it. Normal smoothing and averaged
// normals are separate switches, both 1 at the start, and turning one off leaves the other on.
inline constexpr Converter_Setting kWavefrontSlots[] = {
    Setting_Switch("do_normal_smoothing", &geom_wavefront_doing_normal_smoothing, 1),
    Setting_Switch("print_statistics", &geom_wavefront_print_stats, 1),
    Setting_Switch("print_warnings", &geom_wavefront_print_warnings, 0),
    Setting_Number("smoothing_angle", &geom_wavefront_smoothing_angle, 45.0),
    Setting_Switch("compute_averaged_normals", &geom_wavefront_compute_averaged_normals, 1),
    Setting_State("surface_name_source", &geom_wavefront_surface_src, kWavefrontSurfaceSources, 0),
    Setting_State("splitting_method", &geom_wavefront_split_method, kWavefrontSplitMethods, 1),
    Setting_Switch("read_nurb_patches", &geom_wavefront_read_nurb_patches, 1),
    Setting_Switch("flip_y_axis_up", &geom_wavefront_flip_y_axis_up, 0),
};

// Settings that the option language sets but no importer receives; they
// only get their start-up values here.
inline constexpr Converter_Setting kUnpassedImportSettings[] = {
    Setting_Switch("make_material_names_unique", &geom_wavefront_make_mat_names_unique, 1),
    Setting_Switch("read_material_file", &geom_wavefront_read_mat_file, 1),
    Setting_Switch("read_material_texturemap_info", &geom_wavefront_read_mat_txtr_info, 1),
    Setting_Number("ambient_scale_factor", &geom_wavefront_mat_ambient_scale, 1.0),
    Setting_Number("diffuse_scale_factor", &geom_wavefront_mat_diffuse_scale, 1.0),
    Setting_Number("specular_scale_factor", &geom_wavefront_mat_specular_scale, 1.0),
    Setting_Switch("output_debug_info", &geom_soft_output_debug_info, 0),
    Setting_Switch("sspro_select_flags_given", &geom_sspro_import_select_flag_given, 0),
    Setting_Switch("3dmf_select_flags_given", &geom_3dmf_import_select_flag_given, 0),
    Setting_Switch("compute_normals", &geom_iges40_compute_normals, 1),
    Setting_Number("smoothing_angle", &geom_iges40_smoothing_angle, 45.0),
    Setting_Switch("debug_mode", &geom_iges40_debug_mode, 0),
    Setting_Switch("verbose", &geom_iges40_verbose_mode, 0),
    Setting_Switch("report_unsupported_entities", &geom_iges40_report_unsupported_entitites, 0),
};

// Gives every import setting its start-up value, releasing owned texts.
void Reset_GeomImportConverter_Variables();
