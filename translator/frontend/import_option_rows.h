// The "in-" options of the option language: for every importer its
// options in the order the parser compares them, each storing into one
// import setting. The one place these names are written.
#pragma once
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_option_globals.h"
#include "translator/frontend/option_table.h"

namespace import_option_rows {

// Builds a switch that stores into a whole 16-bit global. The overload is picked by the pointer's
// type, so the row always names the target member that matches the global's width. Members not
// named here, such as the bit, the check and the hook, keep their defaults. The address of a
// global is a constant expression, which lets the whole table be built at compile time.
constexpr Option_Row on_off(const char* name, std::int16_t* global) {
  return {.name = name, .form = Option_Form::Switch, .target = {.i16 = global}};
}
// The same switch for the one-byte globals of the two terrain importers. A std::uint8_t pointer
// does not convert to a std::int16_t pointer, so a row cannot pick the wrong width by accident:
// storing 16 bits through the address of a one-byte switch would overwrite its neighbour. A
// pointer to a 32-bit word matches neither overload and does not compile.
constexpr Option_Row on_off(const char* name, std::uint8_t* global) {
  return {.name = name, .form = Option_Form::Switch, .target = {.u8 = global}};
}
// A switch for one bit of a shared 32-bit word. The last argument is the mask itself, not a bit
// number: 0x80 for cameras, not 7. Several rows point at the same word, so a store must leave the
// other bits alone. With 0x1F2 in the 3D Studio word, switching cameras off has to give 0x172,
// which keeps lights, objects, materials, hierarchy and the rest.
constexpr Option_Row flag_bit(const char* name, std::int32_t* word, std::int32_t bit) {
  return {.name = name, .form = Option_Form::Switch, .target = {.i32 = word}, .bit = bit};
}
// Hook for the StudioPro selection rows. It ignores its three arguments, so it makes no difference
// whether the bit was switched on or off: both count as a choice by the user. The parameters are
// there only to fit the type of after_store. It is inline because the header may be included by
// several source files, and it only ever writes 1, so calling it again for the next bit changes
// nothing.
inline void note_sspro_select_flag(const Option_Row&, const std::string&, const Option_Source&) {
  geom_sspro_import_select_flag_given = 1;
}
// A bit of the Strata StudioPro selection, which is noted as given.
constexpr Option_Row sspro_flag_bit(const char* name, std::int32_t bit) {
  // The word is fixed here, so a caller passes only the name and the mask. Building StudioPro bits
  // through this helper, not through flag_bit directly, is what guarantees that each of them
  // carries the hook.
  Option_Row row = flag_bit(name, &geom_sspro_import_select_flag, bit);
  // Without the hook the bit would still change in the word, but the given flag would stay 0 and
  // the importer would receive its own default, which reads everything. Switching lights off would
  // then have no effect on the import.
  row.after_store = note_sspro_select_flag;
  return row;
}
// The metafile counterpart of the StudioPro hook. Each importer has its own function because each
// has its own flag; if the two shared one, a metafile option would mark the StudioPro word as
// chosen too, and that importer would get a word no option had touched.
inline void note_3dmf_select_flag(const Option_Row&, const std::string&, const Option_Source&) {
  geom_3dmf_import_select_flag_given = 1;
}
// A bit of the QuickDraw 3D selection, which is noted as given.
constexpr Option_Row qd3d_flag_bit(const char* name, std::int32_t bit) {
  // The masks passed in agree with the StudioPro ones: 0x2 geometry, 0x10 lights, 0x40 materials,
  // 0x80 cameras. The 3D Studio rows use flag_bit directly, as their word has no given flag to
  // set.
  Option_Row row = flag_bit(name, &geom_3dmf_import_select_flag, bit);
  // Assigned after flag_bit has filled the row, since that helper knows only the word and the
  // mask. The row is a local copy that is returned by value, so the hook is added to this row
  // alone.
  row.after_store = note_3dmf_select_flag;
  return row;
}
// The row carries no Number_Check, unlike those of number and count, so any limit on the angle has
// to come from the Angle form itself. Use this for the smoothing angles and number for other
// floats.
constexpr Option_Row angle(const char* name, float* global) {
  return {.name = name, .form = Option_Form::Angle, .target = {.f = global}};
}
// The check has no default value, so whoever adds a float option must decide whether 0 is legal.
// Two examples: in-dxf-weld-vertices-threshold takes 0 because it passes kAtLeastZero, while
// in-dem-height-scaling-factor passes kAboveZero and refuses it.
constexpr Option_Row number(const char* name, float* global, Number_Check check) {
  return {.name = name, .form = Option_Form::Number, .target = {.f = global}, .check = check};
}
// Counts: refused unless above 0 once truncated to the global's width.
constexpr Option_Row count(const char* name, std::int16_t* global) {
  // The truncation matters for large input. With a 16-bit target 65536 becomes 0 and is refused,
  // and 40000 becomes -25536 and is refused as well, but 65537 becomes 1 and passes the check.
  // Only in-dxf-num-arc-segments uses this overload.
  return {.name = name, .form = Option_Form::Whole_Number, .target = {.i16 = global},
          .check = Number_Check::Above_Zero};
}
// The 32-bit overload, used by the skip factors and sub-grid sizes of the two terrain importers.
// Here 65536 keeps its value and is accepted. As with on_off, the type of the global decides which
// overload is taken.
constexpr Option_Row count(const char* name, std::int32_t* global) {
  // The check is fixed in both overloads, so no count option can accept 0 by mistake; a whole
  // number for which 0 or less is legal needs a row of its own.
  return {.name = name, .form = Option_Form::Whole_Number, .target = {.i32 = global},
          .check = Number_Check::Above_Zero};
}
// Takes the address of the pointer and not the pointer, because an unset text is null and has no
// buffer to write into: a store has to replace the pointer itself. The row sets no check and no
// message.
constexpr Option_Row text(const char* name, char** global) {
  return {.name = name, .form = Option_Form::Text, .target = {.text = global}};
}
// The span only refers to the word list and does not copy it, so the list must live as long as the
// row. The lists below are namespace-scope constants and meet that; a list local to a function
// would leave the row with a dangling view. The target is 16-bit, so the numbers in a list have to
// fit that width.
constexpr Option_Row keyword(const char* name, std::int16_t* global, std::span<const Option_Keyword> words,
                             const char* message) {
  // The message is a format text with a single %s for the word that was not recognised. It names
  // the option in full, so when a keyword row is copied or renamed the name has to be changed in
  // two places.
  return {.name = name, .form = Option_Form::Keyword, .target = {.i16 = global}, .keywords = words,
          .message = message};
}

// Shared by the metafile and StudioPro texture directory options, so an added or renumbered word
// affects both importers. The number beside the word is what ends up in the global:
// use-input-file-directory gives 1.
inline constexpr Option_Keyword kDirectoryTypes[] = {
    {"use-execution-directory", 0}, {"use-input-file-directory", 1}, {"use-specific-directory", 2}};
// The words can be listed in any order, but the numbers belong to the setting handed to the
// importer and must not be renumbered to suit the list.
inline constexpr Option_Keyword kDxfSurfaceModes[] = {
    {"by-block", 0}, {"by-layer", 1}, {"by-colornum", 2}, {"by-entity", 3}, {"by-default", 4}};
// Kept separate from the surface modes although several words are the same, because the numbers
// differ: by-entity is 3 for surfaces and 4 for objects. Passing the wrong list would compile and
// silently select another mode, such as by-color in place of by-entity.
inline constexpr Option_Keyword kDxfObjectModes[] = {{"by-block", 0},  {"by-layer", 1},  {"by-specific-layer", 2},
                                                     {"by-color", 3},  {"by-entity", 4}, {"by-single", 5}};
// The word custom stores only 3. The number of subdivisions comes from
// in-sspro-bezier-subdivisions, which is a separate row, and neither option checks that the other
// was given.
inline constexpr Option_Keyword kBezierTypes[] = {{"low", 0}, {"medium", 1}, {"high", 2}, {"custom", 3}};
// Only the first word names a fallback: the material name, or else the group name. The other three
// name a single source each.
inline constexpr Option_Keyword kSurfaceSources[] = {
    {"use-mat-else-group-name", 0}, {"use-mat-name", 1}, {"use-group-name", 2}, {"use-object-name", 3}};
// Here position and number disagree: by-object-name stands third but means 5, and by-mat-name,
// fourth, means 2. Always take the number from the entry; using the index in the list would choose
// the wrong split for every word from the third on.
inline constexpr Option_Keyword kSplitMethods[] = {{"dont-split", 0},  {"by-group-name", 1}, {"by-object-name", 5},
                                                   {"by-mat-name", 2}, {"by-txtr-name", 3},  {"by-smoothing-num", 4}};

// Short names that keep the table rows readable. For thresholds and widths where 0 is a meaningful
// value; negative numbers are still refused.
constexpr Number_Check kAtLeastZero = Number_Check::At_Least_Zero;
// For scales, repeat counts, tolerances and divisors, where 0 is refused along with the negative
// numbers.
constexpr Number_Check kAboveZero = Number_Check::Above_Zero;

}  // namespace import_option_rows

// The rows are compared in this order, so keep it when adding one. A new option also needs its
// global declared in the header and defined in the source file; the array takes its size from the
// rows. Three rows are written out because no helper fits: in-dxf-scan-file has the form None and
// a fixed value of 1 for scan_dxf_files, in-sspro-bezier-subdivisions uses the Integer form, and
// in-true-remove-dbl-sided-polygons has a separate name for messages. Names mix hyphens and
// underscores, as in in-soft-load_nurb-surfaces, and have to be typed exactly so.
inline constexpr Option_Row kImportOptions[] = {
    // 3D Studio
    import_option_rows::on_off("in-3ds-smooth", &geom_3ds_doing_normal_smoothing),
    import_option_rows::on_off("in-3ds-print-stats", &geom_3ds_print_stats),
    import_option_rows::on_off("in-3ds-print-warn", &geom_3ds_print_warnings),
    import_option_rows::on_off("in-3ds-debug", &geom_3ds_output_debug_info),
    import_option_rows::flag_bit("in-3ds-read-cameras", &geom_3ds_import_select_flag, 0x80),
    import_option_rows::flag_bit("in-3ds-read-lights", &geom_3ds_import_select_flag, 0x10),
    import_option_rows::flag_bit("in-3ds-read-objects", &geom_3ds_import_select_flag, 0x2),
    import_option_rows::flag_bit("in-3ds-read-materials", &geom_3ds_import_select_flag, 0x40),
    import_option_rows::flag_bit("in-3ds-read-other", &geom_3ds_import_select_flag, 0x100),
    import_option_rows::flag_bit("in-3ds-read-hierarchy", &geom_3ds_import_select_flag, 0x20),
    import_option_rows::on_off("in-3ds-import-keyframe0-only", &geom_3ds_import_keyframe0_only),

    // QuickDraw 3D metafile
    import_option_rows::on_off("in-3dmf-print-stats", &geom_3dmf_print_stats),
    import_option_rows::on_off("in-3dmf-ignore-transparency", &geom_3dmf_ignore_transparency),
    import_option_rows::on_off("in-3dmf-print-warn", &geom_3dmf_print_warnings),
    import_option_rows::on_off("in-3dmf-debug", &geom_3dmf_output_debug_info),
    import_option_rows::on_off("in-3dmf-confirm-txtr-overwrites", &geom_3dmf_import_confirm_txtr_overwrites),
    import_option_rows::qd3d_flag_bit("in-3dmf-read-cameras", 0x80),
    import_option_rows::qd3d_flag_bit("in-3dmf-read-lights", 0x10),
    import_option_rows::qd3d_flag_bit("in-3dmf-read-geometry", 0x2),
    import_option_rows::qd3d_flag_bit("in-3dmf-read-materials", 0x40),
    import_option_rows::text("in-3dmf-texture-dest-directory", &geom_3dmf_textures_directory),
    import_option_rows::keyword("in-3dmf-texture-dest-directory-type", &geom_3dmf_texture_directory_dst,
                                import_option_rows::kDirectoryTypes,
                                "Unrecognized token '%s' specified for the 'in-3dmf-texture-dest-directory-type' "
                                "option."),

    // Alias triangle file
    import_option_rows::on_off("in-alias-verbose", &geom_alias_verbose),
    import_option_rows::on_off("in-alias-list-objects", &geom_alias_list_objects),

    // CAD-3D
    import_option_rows::on_off("in-cad3d-verbose", &geom_cad3d_verbose),
    import_option_rows::on_off("in-cad3d-calcnormals", &geom_cad3d_compute_normals),
    import_option_rows::on_off("in-cad3d-list-objects", &geom_cad3d_describe_objects),
    import_option_rows::angle("in-cad3d-smoothing-angle", &geom_cad3d_smoothing_angle),

    // USGS DEM
    import_option_rows::on_off("in-dem-center-at-origin", &geom_dem_translate_data),
    import_option_rows::on_off("in-dem-print-statistics", &geom_dem_print_statistics),
    import_option_rows::on_off("in-dem-add-default-camera", &geom_dem_default_camera),
    import_option_rows::count("in-dem-skip-factor", &geom_dem_skip_factor),
    import_option_rows::count("in-dem-sub-grid-size", &geom_dem_grid_size),
    import_option_rows::number("in-dem-height-scaling-factor", &geom_dem_y_scaling_factor,
                               import_option_rows::kAboveZero),
    import_option_rows::on_off("in-dem-list-header-info", &geom_dem_list_header_info),
    import_option_rows::on_off("in-dem-add-2d-txtr-coords", &geom_dem_add_2d_txtr_coords),
    import_option_rows::on_off("in-dem-add-default-3d-texture", &geom_dem_add_default_3d_texture),
    import_option_rows::on_off("in-dem-add-default-2d-texture", &geom_dem_add_default_2d_texture),
    import_option_rows::on_off("in-dem-create-one-object", &geom_dem_output_one_object_only),
    import_option_rows::on_off("in-dem-triangulate-data", &geom_dem_triangulate_data),
    import_option_rows::number("in-dem-texture-2d-u-repeat", &geom_dem_2d_texture_u_repeat,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-dem-texture-2d-v-repeat", &geom_dem_2d_texture_v_repeat,
                               import_option_rows::kAboveZero),

    // VistaPro DEM
    import_option_rows::on_off("in-vpro-print-statistics", &geom_vpro_print_statistics),
    import_option_rows::on_off("in-vpro-add-default-camera", &geom_vpro_default_camera),
    import_option_rows::count("in-vpro-skip-factor", &geom_vpro_skip_factor),
    import_option_rows::count("in-vpro-sub-grid-size", &geom_vpro_grid_size),
    import_option_rows::number("in-vpro-height-scaling-factor", &geom_vpro_y_scaling_factor,
                               import_option_rows::kAboveZero),
    import_option_rows::on_off("in-vpro-add-2d-txtr-coords", &geom_vpro_add_2d_txtr_coords),
    import_option_rows::on_off("in-vpro-add-default-3d-texture", &geom_vpro_add_default_3d_texture),
    import_option_rows::on_off("in-vpro-add-default-2d-texture", &geom_vpro_add_default_2d_texture),
    import_option_rows::on_off("in-vpro-create-one-object", &geom_vpro_output_one_object_only),
    import_option_rows::on_off("in-vpro-triangulate-data", &geom_vpro_triangulate_data),
    import_option_rows::number("in-vpro-texture-2d-u-repeat", &geom_vpro_2d_texture_u_repeat,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-vpro-texture-2d-v-repeat", &geom_vpro_2d_texture_v_repeat,
                               import_option_rows::kAboveZero),

    // DXF
    {.name = "in-dxf-scan-file", .form = Option_Form::None, .target = {.i16 = &scan_dxf_files}, .fixed = 1},
    import_option_rows::keyword("in-dxf-surface-creation-mode", &geom_dxf_surface_creation_mode,
                                import_option_rows::kDxfSurfaceModes,
                                "Unrecognized token '%s' specified for the 'in-dxf-surface-creation-mode' option."),
    import_option_rows::keyword("in-dxf-object-creation-mode", &geom_dxf_object_creation_mode,
                                import_option_rows::kDxfObjectModes,
                                "Unrecognized token '%s' specified for the 'in-dxf-object-creation-mode' option."),
    import_option_rows::on_off("in-dxf-verbose", &geom_dxf_verbose),
    import_option_rows::on_off("in-dxf-list-names", &geom_dxf_list_names),
    import_option_rows::on_off("in-dxf-list-parsing-stats", &geom_dxf_list_parsing_stats),
    import_option_rows::on_off("in-dxf-ignore-off-layers", &geom_dxf_ignore_off_layers),
    import_option_rows::on_off("in-dxf-ignore-frozen-layers", &geom_dxf_ignore_frozen_layers),
    import_option_rows::on_off("in-dxf-print-warnings", &geom_dxf_print_warnings),
    import_option_rows::on_off("in-dxf-reverse-faces", &geom_dxf_reverse_faces),
    import_option_rows::count("in-dxf-num-arc-segments", &geom_dxf_num_arc_segments),
    import_option_rows::on_off("in-dxf-add-end-faces", &geom_dxf_add_end_faces),
    import_option_rows::on_off("in-dxf-unify-normals", &geom_dxf_unify_normals),
    import_option_rows::on_off("in-dxf-orient-normals-outward", &geom_dxf_point_normals_outward),
    import_option_rows::on_off("in-dxf-orient-normals-inward", &geom_dxf_point_normals_inward),
    import_option_rows::on_off("in-dxf-weld-vertices", &geom_dxf_weld_vertices),
    import_option_rows::on_off("in-dxf-compute-normals", &geom_dxf_compute_normals),
    import_option_rows::on_off("in-dxf-read-camera-views", &geom_dxf_read_camera_views),
    import_option_rows::number("in-dxf-weld-vertices-threshold", &geom_dxf_weld_vertices_threshold,
                               import_option_rows::kAtLeastZero),
    import_option_rows::angle("in-dxf-smoothing-angle", &geom_dxf_smoothing_angle),
    import_option_rows::number("in-dxf-line-arc-dummy-width", &geom_dxf_line_arc_dummy_width,
                               import_option_rows::kAtLeastZero),
    import_option_rows::text("in-dxf-specific-layer-name", &geom_dxf_specific_layer_name),
    import_option_rows::text("in-dxf-focus-in-prefix", &geom_dxf_focus_in_prefix),
    import_option_rows::text("in-dxf-focus-out-prefix", &geom_dxf_focus_out_prefix),

    // IGES 4.0
    import_option_rows::on_off("in-iges40-compute-normals", &geom_iges40_compute_normals),
    import_option_rows::on_off("in-iges40-debug-mode", &geom_iges40_debug_mode),
    import_option_rows::on_off("in-iges40-verbose", &geom_iges40_verbose_mode),
    import_option_rows::on_off("in-iges40-report-unsup-entities", &geom_iges40_report_unsupported_entitites),
    import_option_rows::angle("in-iges40-smoothing-angle", &geom_iges40_smoothing_angle),

    // IGES
    import_option_rows::on_off("in-iges-compute-normals", &geom_iges_compute_normals),
    import_option_rows::on_off("in-iges-debug-mode", &geom_iges_debug_mode),
    import_option_rows::on_off("in-iges-verbose", &geom_iges_verbose_mode),
    import_option_rows::on_off("in-iges-report-unsup-entities", &geom_iges_report_unsupported_entitites),
    import_option_rows::angle("in-iges-smoothing-angle", &geom_iges_smoothing_angle),
    import_option_rows::on_off("in-iges-flip-axes", &geom_iges_flip_axes),
    import_option_rows::on_off("in-iges-report-statistics", &geom_iges_report_statistics),
    import_option_rows::on_off("in-iges-create-materials", &geom_iges_create_materials),
    import_option_rows::on_off("in-iges-convert-circle-to-disc", &geom_iges_convert_circle_to_disc),
    import_option_rows::on_off("in-iges-convert-closed-curves-to-faces", &geom_iges_convert_closed_curves_to_faces),
    import_option_rows::on_off("in-iges-tesselate-during-input", &geom_iges_tesselate_during_input),
    import_option_rows::on_off("in-iges-perform-surface-knot-removal", &geom_iges_perform_surface_knot_removal),
    import_option_rows::on_off("in-iges-perform-curve-knot-removal", &geom_iges_perform_curve_knot_removal),
    import_option_rows::number("in-iges-composite-curve-tolerance", &geom_iges_compcurve_tol,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-iges-min-circle-radius", &geom_iges_min_circle_radius,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-iges-vertex-welding-threshold", &geom_iges_vertex_welding_threshold,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-iges-surface-knot-removal-tolerance", &geom_iges_surface_knot_removal_tolerance,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-iges-curve-knot-removal-tolerance", &geom_iges_curve_knot_removal_tolerance,
                               import_option_rows::kAboveZero),

    // Imagine
    import_option_rows::on_off("in-ima-unify-normals", &geom_imagine_unify_normals),
    import_option_rows::on_off("in-ima-orient-normals-outward", &geom_imagine_point_normals_outward),
    import_option_rows::on_off("in-ima-compute-normals", &geom_imagine_compute_normals),
    import_option_rows::angle("in-ima-smoothing-angle", &geom_imagine_smoothing_angle),

    // LightWave
    import_option_rows::text("in-lw-newtek-root-directory", &geom_lw_newtek_directory),
    import_option_rows::on_off("in-lw-import-keyframe0-only", &geom_lw_import_keyframe0_only),
    import_option_rows::on_off("in-lw-compute-normals", &geom_lw_compute_normals),
    import_option_rows::on_off("in-lw-print-stats", &geom_lw_print_statistics_var),
    import_option_rows::angle("in-lw-smoothing-angle", &geom_lw_smoothing_angle),
    import_option_rows::on_off("in-lw-debug", &geom_lw_output_debug_info),
    import_option_rows::on_off("in-lw-break-apart-by-surf-name", &geom_lw_explode_obj_by_surf_name),
    import_option_rows::on_off("in-lw-make-surface-names-unique", &geom_lw_make_surface_names_unique),

    // NFF
    import_option_rows::on_off("in-nff-report-statistics", &geom_nff_report_statistics),

    // OpenFlight
    import_option_rows::on_off("in-flt-tag-special-nodes", &geom_openflight_tag_special_nodes),
    import_option_rows::on_off("in-flt-set-textured-objects-fully-diffuse",
                               &geom_openflight_set_textured_objects_fully_diffuse),
    import_option_rows::on_off("in-flt-import-polymesh", &geom_openflight_import_polymesh),
    import_option_rows::on_off("in-flt-import-lights", &geom_openflight_import_lights),
    import_option_rows::on_off("in-flt-import-surfaces", &geom_openflight_import_surfaces),
    import_option_rows::on_off("in-flt-import-textures", &geom_openflight_import_textures),
    import_option_rows::on_off("in-flt-report-stats", &geom_openflight_report_stats),
    import_option_rows::on_off("in-flt-write-debug", &geom_openflight_write_debug),
    import_option_rows::on_off("in-flt-strip-filepaths", &geom_openflight_strip_filepaths),

    // Pro/Engineer SLP
    import_option_rows::on_off("in-slp-report-statistics", &geom_slp_report_statistics),
    import_option_rows::on_off("in-slp-explode-object", &geom_slp_explode_object),
    import_option_rows::on_off("in-slp-weld-vertices-enable", &geom_slp_weld_vertices_enable),
    import_option_rows::on_off("in-slp-combine-normals", &geom_slp_combine_normals),
    import_option_rows::on_off("in-slp-reverse-poly-orientations", &geom_slp_reverse_poly_orientations),
    import_option_rows::number("in-slp-weld-vertices-threshold", &geom_slp_weld_vertices_threshold,
                               import_option_rows::kAtLeastZero),

    // Softimage
    import_option_rows::on_off("in-soft-print-stats", &geom_soft_print_stats),
    import_option_rows::on_off("in-soft-debug", &geom_soft_output_debug_info),
    import_option_rows::on_off("in-soft-strip-path-from-bitmaps", &geom_soft_strip_path_from_bitmaps),
    import_option_rows::on_off("in-soft-list-unsupported-entities", &geom_soft_list_unsupported_entities),
    import_option_rows::on_off("in-soft-load-meshes", &geom_soft_load_meshes),
    import_option_rows::on_off("in-soft-load-cameras", &geom_soft_load_cameras),
    import_option_rows::on_off("in-soft-load_nurb-surfaces", &geom_soft_load_nurb_surfaces),
    import_option_rows::on_off("in-soft-load-lights", &geom_soft_load_lights),
    import_option_rows::on_off("in-soft-load_trim-curves", &geom_soft_load_trim_curves),
    import_option_rows::on_off("in-soft-load-materials", &geom_soft_load_materials),
    import_option_rows::on_off("in-soft-load-patches", &geom_soft_load_patches),
    import_option_rows::on_off("in-soft-load-2d-textures", &geom_soft_load_2d_textures),
    import_option_rows::number("in-soft-bump_mapping-divisor", &geom_soft_bump_mapping_divisor,
                               import_option_rows::kAboveZero),
    import_option_rows::text("in-soft-resource-dir-path", &geom_soft_resource_dir_path),

    // STL
    import_option_rows::on_off("in-stl-report-statistics", &geom_stl_report_statistics),
    import_option_rows::on_off("in-stl-reverse-poly-orientation", &geom_stl_reverse_poly_orientation),
    import_option_rows::on_off("in-stl-weld-vertices", &geom_stl_weld_vertices),
    import_option_rows::on_off("in-stl-compute-normals", &geom_stl_smooth_vertices),
    import_option_rows::on_off("in-stl-flip-axes", &geom_stl_flip_axes),
    import_option_rows::angle("in-stl-smoothing-angle", &geom_stl_smoothing_angle),
    import_option_rows::number("in-stl-vertices-threshold", &geom_stl_weld_vertices_threshold,
                               import_option_rows::kAtLeastZero),

    // Strata StudioPro
    import_option_rows::keyword("in-sspro-bezier-subdiv-type", &geom_sspro_import_bezier_subdiv_type,
                                import_option_rows::kBezierTypes,
                                "Unrecognized token '%s' specified for the 'in-sspro-bezier-subdiv-type' option."),
    {.name = "in-sspro-bezier-subdivisions", .form = Option_Form::Integer,
     .target = {.i32 = &geom_sspro_import_bezier_subdiv}, .fixed = 6,
     .message = "Unrecognized token '%s' specified for the 'in-sspro-bezier-subdivisions' option."},
    import_option_rows::on_off("in-sspro-confirm-txtr-overwrites", &geom_sspro_import_confirm_txtr_overwrites),
    import_option_rows::on_off("in-sspro-output-debug-info", &geom_sspro_import_output_debug_info),
    import_option_rows::on_off("in-sspro-report-stats", &geom_sspro_import_report_stats),
    import_option_rows::sspro_flag_bit("in-sspro-read-cameras", 0x80),
    import_option_rows::sspro_flag_bit("in-sspro-read-lights", 0x10),
    import_option_rows::sspro_flag_bit("in-sspro-read-geometry", 0x2),
    import_option_rows::sspro_flag_bit("in-sspro-read-materials", 0x40),
    import_option_rows::text("in-sspro-texture-dest-directory", &geom_sspro_textures_directory),
    import_option_rows::keyword("in-sspro-texture-dest-directory-type", &geom_sspro_texture_directory_dst,
                                import_option_rows::kDirectoryTypes,
                                "Unrecognized token '%s' specified for the 'in-sspro-texture-dest-directory-type' "
                                "option."),

    // trueSpace
    import_option_rows::on_off("in-true-smooth", &geom_caligari_doing_normal_smoothing),
    import_option_rows::on_off("in-true-print-stats", &geom_caligari_print_stats),
    import_option_rows::on_off("in-true-print-warn", &geom_caligari_print_warnings),
    import_option_rows::on_off("in-true-debug", &geom_caligari_output_debug_info),
    {.name = "in-true-remove-dbl-sided-polygons", .form = Option_Form::Switch,
     .target = {.i16 = &geom_caligari_remove_double_sided_polys},
     .message_name = "in-true-remove_dbl_sided_polygons"},

    // Wavefront OBJ
    import_option_rows::on_off("in-wave-do-smoothing", &geom_wavefront_doing_normal_smoothing),
    import_option_rows::on_off("in-wave-print-stats", &geom_wavefront_print_stats),
    import_option_rows::on_off("in-wave-print-warn", &geom_wavefront_print_warnings),
    import_option_rows::angle("in-wave-smoothing-angle", &geom_wavefront_smoothing_angle),
    import_option_rows::on_off("in-wave-compute-avg-normals", &geom_wavefront_compute_averaged_normals),
    import_option_rows::keyword("in-wave-surf-name-src", &geom_wavefront_surface_src,
                                import_option_rows::kSurfaceSources,
                                "Unrecognized token '%s' specified for the 'in-wave-surf-name-src' option."),
    import_option_rows::keyword("in-wave-split-method", &geom_wavefront_split_method,
                                import_option_rows::kSplitMethods,
                                "Unrecognized token '%s' specified for the 'in-wave-split-method' option."),
    import_option_rows::on_off("in-wave-make-material-names-unique", &geom_wavefront_make_mat_names_unique),
    import_option_rows::on_off("in-wave-read-nurb-patches", &geom_wavefront_read_nurb_patches),
    import_option_rows::on_off("in-wave-flip-y-axis-up", &geom_wavefront_flip_y_axis_up),
    import_option_rows::on_off("in-wave-read-material-file", &geom_wavefront_read_mat_file),
    import_option_rows::on_off("in-wave-read-materialfile-texture-info", &geom_wavefront_read_mat_txtr_info),
    import_option_rows::number("in-wave-ambient-color-scale", &geom_wavefront_mat_ambient_scale,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-wave-diffuse-color-scale", &geom_wavefront_mat_diffuse_scale,
                               import_option_rows::kAboveZero),
    import_option_rows::number("in-wave-specular-color-scale", &geom_wavefront_mat_specular_scale,
                               import_option_rows::kAboveZero),
};
