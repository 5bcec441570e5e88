// What every exporter receives: its complete option list with the start
// values (one golden list per format, run through the real export driver
// and Lx_Export), and the values that the lists compute from their globals.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fake_converters.h"
#include "frontend_test_support.h"
#include "toolkit/runtime/run_inputs.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/export_option_defaults.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/export_option_lists.h"
#include "translator/frontend/front_end_main.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/frontend_globals.h"

namespace {

using fake_converters::received;

// "name=value" words: a number is an integer slot, a quoted text or null a
// text slot.
struct Golden {
  // Written to out_file_format before the driver runs. The codes have gaps (there is no 1 or 4
  // here, for instance), so this is not an index into kGolden.
  Format_Code format;
  // Expected ending of the output file. It replaces everything after the first dot of the input
  // name, so "scene.v1.dxf" must come out as "scene.3ds" for format 0. It does not identify a
  // format: 6 and 12 both use ".c".
  const char* extension;
  // Words are split at whitespace, so line breaks and indentation inside the raw strings mean
  // nothing, but a value must not contain a blank. The order of the words does matter: it has to
  // be the order in which the converter receives the options.
  const char* list;
};

// One entry per format. The count is compared with Export_Option_Lists() at the end of the first
// test, so a list added to the driver needs an entry here too. Option names must be copied exactly
// as each format spells them: some take "texture_y_res", others "texture_y_yres".
const Golden kGolden[] = {
    {0, ".3ds",
     R"(enable_mesh_data=1 enable_hierarchy=1 enable_cameras=1 enable_texture_coords=1 enable_lights=1
        enable_bitmap_references=1 enable_polygon_materials=1 enable_smoothing=1 convert_file_extension_string=".tif"
        auto_convert_bitmaps=0 confirm_bitmap_overwrites=1 convert_bitmap_file_extensions=1
        autoconvert_bitmap_format_string=".tif" enable_viewprot_info=1 enable_keyframe_data=1 texture_bitmap_depth=24
        texture_x_res=1 texture_y_res=1 optimize_coordinates=1)"},
    {2, ".dxf",
     R"(reverse_poly_orientation=0 force_triangulation=0 layer_separation_mode="by_object_name"
        output_entity_type="polyface_mesh" line_ending_type="lf")"},
    {3, ".igs",
     R"(polygon_output_entity=0 output_triangles=0 reverse_polygon_orientations=0 output_normals=0 flip_normals=0
        clamp_knots=0 nurbs_as_polygons=0 trimmed_output_entity=0 author=null organization=null sender_id=null
        rcvr_id=null model_scale="0" tolerance="0" unit_scale="0" units_type=0 version=0 drafting_standard=0
        output_composites_as_single_curve=0 output_modelspace_curves=0 flip_axes=0 output_single_object=0
        output_ortho_views=0 output_perspect_views=0 position_objects_using_matrices=0 color_attr_method=0
        solidified_objects_output_method=0 line_ending_type="lf")"},
    {5, ".lp",
     R"(enable_mesh_data=1 enable_cameras=1 enable_texture_coords=1 enable_lights=1 enable_bitmap_references=1
        enable_polygon_materials=1 enable_smoothing=1 convert_file_extension_string=".tif" auto_convert_bitmaps=0
        confirm_bitmap_overwrites=1 convert_bitmap_file_extensions=1 autoconvert_bitmap_format_string=".tif"
        texture_bitmap_depth=24 texture_x_res=1 texture_y_res=1 lite_dist="0" layer_mode="single" layer_name=null
        block_mode="none" block_name=null master_units="Millimeters" scale="0" line_ending_type="lf")"},
    {6, ".c",
     R"(enable_mesh_data=1 enable_hierarchy=1 enable_cameras=1 enable_texture_coords=1 enable_lights=1
        enable_bitmap_references=1 enable_polygon_materials=1 reverse_poly_orientation=0 output_single_object_file=0
        create_export_directory=0 double_sided_surfaces=1 triangulate_concave_polygons=0 triangulate_all_polygons=0
        confirm_file_overwrites=0 use_short_filenames=0 output_scene_file=1 max_vertices_per_polygon=65535
        use_absolute_file_paths=0 enable_animation=0 auto_convert_bitmaps=0 convert_bitmap_file_xtns=0
        confirm_bitmap_overwrites=1 convert_file_extension_string=".iff" autoconvert_bitmap_format_string=".iff"
        texture_bitmap_depth=24 strip_filepaths=0 texture_x_res=1 texture_y_yres=1 convert_to_unix_paths=0
        save_to_directory_type=0 save_to_directory_specific_string=null
        prepend_filenames_with_specific_path_string=null luminous_override_enable=0 diffuse_override_enable=0
        specular_override_enable=0 reflection_override_enable=0 smoothing_angle="89.5" luminous_coeff_mult="1"
        specular_coeff_mult="1" diffuse_coeff_mult="1" reflection_coeff_mult="1" diffuse_color_mult="1"
        glossiness_mult="1" luminous_coeff_override_val="0" diffuse_coeff_override_val="0.4"
        specular_coeff_override_val="0.7" reflection_coeff_override_val="0" enable_uview_embedded_uv_coords=0
        enable_uview_external_uv_coords=0 line_ending_type="lf")"},
    {7, ".rib",
     R"(output_texture_data=0 embed_surftxtr_info=0 triangulate_concave_polygons=0 triangulate_non_quads=0
        output_vertex_normals=1 output_texture_coords=1 output_txtr_filename_refs=1 output_bmrt_commands=0
        output_shader_references=1 flip_all_normals=0 reverse_poly_orientation=0 auto_convert_bitmaps=0
        convert_bitmap_file_xtns=0 confirm_bitmap_overwrites=1 convert_file_extension_string=".tif"
        autoconvert_bitmap_format_string=".tif" texture_bitmap_depth=24 strip_filepaths=0 texture_x_res=1
        texture_y_yres=1 convert_to_unix_paths=1 save_to_directory_type=0 save_to_directory_specific_string=null
        prepend_filenames_with_specific_path_string=null aa_enabled=0 nurbs_as_polys=0 bicubics_as_polys=0
        output_meshes=1 output_nurbs=1 output_nurbs_trims=1 output_cameras=1 output_lights=1
        label_with_actual_frame_num=0 anim_one_file_per_frame=0 enable_anim_output=0 anim_files_to_new_directory=0
        frame_numbering_num_digits=3 anim_range=1 image_size_mode=0 start_time=0 end_time=16000 num_x_samples=2
        num_y_samples=2 user_def_x_res=480 user_def_y_res=360 render_nth_frame=1 frame_rate=30
        output_image_filename=null specific_frames_to_render=null line_ending_type="lf")"},
    {8, ".obj",
     R"(output_material_file=1 backup_files=0 triangulate_concave_polygons=0 triangulate_non_quads=0
        output_vertex_normals=1 output_texture_coords=1 optimize_texture_coords=1 optimize_normals=1
        output_material_references=1 output_group_names=1 output_object_names=1 output_comments=1 line_length=78
        flip_all_normals=0 reverse_poly_orientation=0 auto_convert_bitmaps=0 convert_bitmap_file_xtns=0
        confirm_bitmap_overwrites=1 convert_file_extension_string=".tif" autoconvert_bitmap_format_string=".tif"
        texture_bitmap_depth=24 strip_filepaths=0 texture_x_res=1 texture_y_yres=1 convert_to_unix_paths=0
        save_to_directory_type=0 save_to_directory_specific_string=null
        prepend_filenames_with_specific_path_string=null line_ending_type="lf")"},
    {9, ".wrl",
     R"(output_texture_data=0 embed_texture_images=0 add_url_prefix=0 url_string="" file_version=10
        line_ending_type="lf")"},
    {12, ".c",
     R"(output_vertex_normals=0 output_vertex_colors=0 output_vertex_textures=0 output_materials=0
        line_ending_type="lf")"},
    {14, ".pov", R"(convert2targa=1 file_version=30 line_ending_type="lf")"},
    {17, ".slp",
     R"(reverse_poly_orientation=0 output_single_object=0 output_stl_file=0 flip_normals=0 line_ending_type="lf")"},
    {18, ".stl",
     R"(reverse_poly_orientation=0 output_single_object=0 output_stl_file=1 binary_output=0 flip_normals=0
        line_ending_type="lf")"},
    {19, ".cob",
     R"(autofacet_angle=40 file_format=0 maximum_scale_size_option=0 center_at_origin=0 sit_on_Z_plane=0
        max_scale_size="2" output_hierarchy_info=1 output_materials=1 output_uv_coords=1 output_cam_vews=1
        output_txtr_refs=1 output_lights=0 units=2 max_scale_absolute="1")"},
    {20, ".tri", R"(output_txtr_refs=1 flip_z_axis_up=0 world_scale_factor="1")"},
    {23, ".3dmf",
     R"(embed_texture_images=0 triangulate_polygons=0 reverse_poly_orientation=0 tesselate_NURBs=0 binary_output=0
        file_version=10 select_flags=15570 add_default_lights=0 output_comments=1 multiply_in_shading_coeffs=0
        enable_amb_coeff_override=0 ena_specular_control_override=0 amb_coeff_override_value="1"
        specular_control_override_value="40" line_ending_type="lf")"},
    {24, ".x",
     R"(convert_texture_images=0 triangulate_polygons=1 reverse_poly_orientation=0 include_templates=1
        binary_output=1 file_version=10 select_flags=7232 output_animation_data=1 encapsulate_with_frames=1
        output_xform_matrices=1 enable_texture_references=1 texture_x_res=0 texture_y_yres=0 texture_format_type=0
        world_scale_factor="1" alpha_color_delta="0" alpha_color_max="1" flip_all_normals=0
        allow_geometry_mods_for_uv=1 output_single_mesh=0 setdiffuse2white=0 setspecular2white=0
        setemissive2black=0 set_alphato1=0 textured_faces_are_white=1 txtr_bitmap_depth=24 time_scale_factor=1
        output_abs_bitmap_filepaths=1 invert_texture_v_coords=1 prepend_filenames_with_specific_path_string=null
        use_forward_slash_paths=1 line_ending_type="lf")"},
    {25, ".hrc",
     R"(enable_mesh_data=1 enable_hierarchy=1 enable_cameras=1 enable_texture_coords=1 enable_lights=1
        enable_bitmap_references=1 enable_polygon_materials=1 reverse_poly_orientation=0 output_single_object_file=0
        create_export_directory=0 triangulate_concave_polygons=0 triangulate_all_polygons=0 output_scene_file=0
        use_absolute_file_paths=1 convert_texture_images=1 texture_x_res=1 texture_y_yres=1 file_format_version="3.7"
        si_resource_directory=null DatabaseDir.rsrc_directory=null curr_database_name=null
        curr_database_explicit_directory=null output_animation_data=1 confirm_bitmap_overwrites=0 enable_normals=1
        enable_alphachannel_effect_sources=1 enable_alphachannel_blending_masks=1 output_nurbs_as_polygons=0
        output_nurb_trim_curves=1 output_patches_as_polygons=0 flip_all_normals=0
        flip_normals_of_polygonalized_nurbs=0 flip_normals_of_polygonalized_patches=0
        lock_ambient2diffuse_texture=1 time_scale_factor=1 optional_bitmap_pathname_prefix=null
        phong_multiplier="1" bump_map_intensity_multiplier="200" reflectmap_texture_intensity_multiplier="1"
        ambient_texture_intensity_multiplier="1" diffuse_texture_intensity_multiplier="1"
        specular_texture_intensity_multiplier="1" reflect_texture_intensity_multiplier="1"
        transparency_texture_intensity_multiplier="1" assumed_scene_ambient_intensity="0.3" surface_step_u=3
        surface_step_v=3 trim_curve_step=3 convert_to_unix_paths=0)"},
    {27, ".flt",
     R"(enable_mesh_data=1 enable_hierarchy=1 enable_transforms=1 enable_texture_coords=1 enable_lights=1
        enable_bitmap_references=1 enable_polygon_materials=1 reverse_poly_orientation=0 create_export_directory=0
        triangulate_concave_polygons=0 triangulate_all_polygons=0 use_absolute_file_paths=1 convert_texture_images=1
        texture_x_res=1 texture_y_res=1 file_format_version="14.2" confirm_bitmap_overwrites=0 enable_normals=1
        flip_all_normals=0 optional_bitmap_pathname_prefix=null bitmap_file_extention=null enable_backfaces=0
        output_y_up=0 decal_textures=0 enable_animation=0 anim_instances=1 frame_rate=30 swing_animation=0
        enable_cameras=1 convert_to_unix_paths=0 enable_dof_nodes=0 enable_vertex_colors=0)"},
    {28, ".rwx",
     R"(texture_x_res=1 texture_y_res=1 binary_output=0 scale_maximum="2" scale_absolute="1" scale_option=0
        enable_bitmap_refs=1 enable_mesh_data=1 enable_hierarchy=1 enable_texture_coords=1 enable_normals=1
        enable_polygon_materials=1 output_comments=1 use_dos_filenames=0 strip_filepaths=0 doublesided_materials=1
        auto_convert_bitmaps=0 confirm_bitmap_overwrites=1 convert_bitmap_file_xtns=1 texture_bitmap_depth=24
        autoconvert_bitmap_format_string=".bmp" convert_file_extension_string=".bmp" geometry_sample=2
        light_sample=1 texture_mode=7 triangulate_polygons=0 reverse_poly_orientation=0 line_ending_type="lf")"},
};

// Stream extraction skips any run of blanks and newlines, so a golden list broken over several
// indented lines gives the same words as one written on a single line. Empty text gives an empty
// vector.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> all;
  for (std::string w; in >> w;) all.push_back(w);
  return all;
}

// The received options written as the golden words, each slot read as the
// golden says (text pointer or integer).
std::string render(const std::vector<std::pair<std::string, void*>>& options, const std::vector<std::string>& golden) {
  // The slots are plain void pointers and do not say what they hold, so the kind of each option is
  // learned from how its golden value is spelled.
  std::map<std::string, bool> is_text;
  for (const auto& w : golden) {
    // Splits at the first '=', so a value may contain further ones. For url_string="" the name is
    // url_string and the value is the two quote characters, which makes it a text slot.
    const std::size_t eq = w.find('=');
    const std::string value = w.substr(eq + 1);
    // "null" marks a text slot whose pointer is null. An integer slot holding zero must be written
    // as 0, or the golden would declare it to be text.
    is_text[w.substr(0, eq)] = value == "null" || value.starts_with('"');
  }
  std::string out;
  for (const auto& [name, value] : options) {
    std::string v;
    // A name missing from the golden is inserted here as false and printed as an integer; the
    // comparison then fails because of the extra word. A slot taken for text is dereferenced, so a
    // golden that quotes an integer option would make this read from a small number used as an
    // address.
    if (is_text[name])
      v = value ? "\"" + std::string(static_cast<const char*>(value)) + "\"" : "null";
    else
      v = std::to_string(reinterpret_cast<std::intptr_t>(value));
    // Puts one blank between words and none at the ends, exactly as join() does; the two results
    // can only be equal if both keep to this.
    out += (out.empty() ? "" : " ") + name + "=" + v;
  }
  return out;
}

// Brings a golden list to the one-blank spacing of render(), so that a whole list can be compared
// as one string and a failure shows both lists in full.
std::string join(const std::vector<std::string>& all) {
  std::string out;
  for (const auto& w : all) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Gives each test the same start: front-end defaults, a scratch directory as current directory,
// export globals cleared and then reset, and a recorder in place of the real converters. The tests
// change process-wide globals freely and rely on this to be independent of one another.
class ExportOptionLists : public vx_test_support::Toolkit_Test {
 protected:
  // The order counts. The current directory is set after the defaults, so they cannot overwrite
  // it, and the globals are cleared before the reset, which would otherwise lose its start values.
  // Clearing matters by itself as well: some formats are not covered by this reset, which is why
  // the .igs golden has polygon_output_entity=0 where the format's own reset gives 106.
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    Set_Front_End_Text(&cwd_directory, dir.path.c_str());
    export_test_globals::Clear_Export_Globals();
    Reset_GeomExportConverter_Variables();
    fake_converters::Register_Recorder_For_Every_Format();
    // The record is a global that outlives a test, so calls and options left by an earlier one are
    // dropped here.
    received = {};
  }
  // Undoes the global changes before the base class tears down its part, the reverse of the order
  // in SetUp.
  void TearDown() override {
    Set_Front_End_Defaults();
    export_test_globals::Clear_Export_Globals();
    Toolkit_Test::TearDown();
  }
  // A member, so it exists before SetUp takes its path and is destroyed only after TearDown has
  // run. Each test gets its own, since a fixture object is built per test.
  vx_test_support::Scratch_Dir dir;
};

// Runs the whole way from the driver to the recorder for each format, then compares names, order
// and values in one string. A missing, extra or moved option fails just as a wrong value does.
TEST_F(ExportOptionLists, EveryFormatReceivesItsWholeListWithTheStartValues) {
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(testing::Message() << "format " << g.format);
    // Emptied per format, so that the call count checked below is that of this format alone.
    received = {};
    out_file_format = g.format;
    LX_Forget_Run_Inputs();  // each format as in a run of its own
    // The input lies in another directory and has two dots in its name on purpose: the output is
    // expected in the scratch directory, without "/elsewhere" and without ".v1". A return of 0
    // means success.
    ASSERT_EQ(SetupAndCallExportConverter("/elsewhere/scene.v1.dxf"), 0);
    // Exactly one call is required before the record is read. As an ASSERT it ends the test, so
    // the formats after a failing one are not tried.
    ASSERT_EQ(received.calls, 1);
    EXPECT_EQ(received.filename, (dir.path / (std::string("scene") + g.extension)).string());
    const auto golden = words(g.list);
    EXPECT_EQ(render(received.options, golden), join(golden));
  }
  // Every list the driver knows has its golden.
  EXPECT_EQ(Export_Option_Lists().size(), std::size(kGolden));
}

// The arrays as the builder leaves them: the values computed from globals.
TEST_F(ExportOptionLists, ComputedValues) {
  // Each case changes a few globals, builds the list of one format and looks at a single named
  // slot of it.
  struct Case {
    const char* what;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer. It
    // is called after the resets, so what it sets is what the builder sees.
    void (*set)();
    Format_Code format;
    const char* name;
    const char* expected;  // rendered as in the golden lists
    // Says how to read the slot, as the spelling of the golden value does in render(): true for a
    // text pointer, false for an integer kept in the pointer itself.
    bool text;
  };
  // Angles are cut toward zero, not rounded: 40.7 gives 40 and -3.9 gives -3, where rounding down
  // would give -4. Floats become text with six significant digits, so 123456789 reads 1.23457e+08.
  // The .x mask falls from its start value 7232 to 5184, a difference of 2048, the one bit that
  // the vertex colors account for.
  const Case cases[] = {
      {"crlf", [] { export_line_ending = 2; }, 2, "line_ending_type", "\"crlf\"", true},
      {"cr", [] { export_line_ending = 0; }, 9, "line_ending_type", "\"cr\"", true},
      {"lite scale", [] { export_lslp_lite_intensity_scaling_type = 1, export_lslp_lite_scale = 2.5f; }, 5,
       "lite_scale", "\"2.5\"", true},
      {"meters for an unknown unit", [] { export_lslp_master_units = 7; }, 5, "master_units", "\"Meters\"", true},
      {"miles", [] { export_lslp_master_units = 6; }, 5, "master_units", "\"Miles\"", true},
      {"layers by mesh", [] { export_lslp_layer_mode = 1; }, 5, "layer_mode", "\"by_mesh\"", true},
      {"blocks single", [] { export_lslp_block_mode = 1; }, 5, "block_mode", "\"single\"", true},
      {"one layer", [] { export_dxf_layer_separation_mode = 2; }, 2, "layer_separation_mode", "\"one_layer\"", true},
      {"3dface", [] { export_dxf_output_entity_type = 1; }, 2, "output_entity_type", "\"3dface\"", true},
      {"url", [] { Set_Front_End_Text(&export_vrml_url_string, "http://x/"); }, 9, "url_string", "\"http://x/\"",
       true},
      {"truncated angle", [] { export_truespace_autofacet_angle = 40.7f; }, 19, "autofacet_angle", "40", false},
      {"negative angle", [] { export_truespace_autofacet_angle = -3.9f; }, 19, "autofacet_angle", "-3", false},
      {"3dmf mask", [] {
         // The reset has to come first; called after the assignments it would put the start values
         // back.
         Reset_3DMF_GeomExportConverter_Variables();
         // Six flags are switched off here and six bits leave the mask: the golden start value
         // 15570 is 8192 + 4096 + 2048 + 1024 + 128 + 64 + 16 + 2, and the expected 130 is the
         // remaining 128 + 2.
         export_3dmf_output_lights = export_3dmf_output_polygon_materials = export_3dmf_output_vertex_normals = 0;
         export_3dmf_output_vertex_colors = export_3dmf_output_vertex_texture_coords = 0;
         export_3dmf_output_vertex_tangents = 0;
       }, 23, "select_flags", "130", false},
      {"xof mask", [] { export_xof_output_vertex_colors = 0; }, 24, "select_flags", "5184", false},
      {"large float", [] { export_lw_smoothing_angle = 123456789.0f; }, 6, "smoothing_angle", "\"1.23457e+08\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Repeated for each case, since SetUp runs only once per test and the globals set by one case
    // would otherwise reach the next.
    export_test_globals::Clear_Export_Globals();
    Reset_GeomExportConverter_Variables();
    // Set after the clearing, which touches the export globals, and before c.set(), so that the
    // "crlf" and "cr" cases can replace it.
    export_line_ending = 1;
    c.set();
    // Slot 0 belongs to the file name and is filled by the caller; the builder's options start at
    // slot 1. The remaining elements are null by initialization, and the first null name ends the
    // list.
    const char* names[EXPORT_OPTION_SLOTS] = {"filename"};
    void* values[EXPORT_OPTION_SLOTS] = {const_cast<char*>("out")};
    // Calls the builder directly, without the driver or a converter, so the slots are seen exactly
    // as it leaves them.
    SetupExportConverterOptions(c.format, names, values);
    int found = -1;
    // Starts behind the file name and stops at the null name. Should a name occur twice, the last
    // one is taken.
    for (int i = 1; names[i]; ++i)
      if (std::string(names[i]) == c.name) found = i;
    // Must stay ahead of the lookup below: -1 means that the option is not in the list, and
    // values[-1] would be read outside the array.
    ASSERT_GT(found, 0);
    const std::string value = c.text ? (values[found] ? "\"" + std::string(static_cast<char*>(values[found])) + "\""
                                                      : std::string("null"))
                                     : std::to_string(reinterpret_cast<std::intptr_t>(values[found]));
    EXPECT_EQ(value, c.expected);
  }
  // "lite_dist" and "lite_scale" take the same slot, one at a time.
  export_test_globals::Clear_Export_Globals();
  // The last case has left its own values in the globals, so the start values are restored before
  // the slot positions are checked.
  Reset_GeomExportConverter_Variables();
  const char* names[EXPORT_OPTION_SLOTS] = {"filename"};
  void* values[EXPORT_OPTION_SLOTS] = {};
  SetupExportConverterOptions(5, names, values);
  // Slot 16 because fifteen options come before it in the .lp list, with the file name in slot 0.
  // The "lite scale" case above gets the other name by setting the scaling type to 1.
  EXPECT_STREQ(names[16], "lite_dist");
  for (int i = 1; names[i]; ++i) EXPECT_STRNE(names[i], "lite_scale");
  // The list ends with a null name right after "line_ending_type".
  export_line_ending = 2;
  const char* dxf_names[EXPORT_OPTION_SLOTS] = {"filename"};
  void* dxf_values[EXPORT_OPTION_SLOTS] = {};
  // Nothing is reset in between: only the line ending has changed since the .lp list was built,
  // and the .dxf list goes into fresh arrays.
  SetupExportConverterOptions(2, dxf_names, dxf_values);
  // The .dxf list has four options before this one, so it lands in slot 5 and the end of the list
  // in slot 6.
  EXPECT_STREQ(dxf_names[5], "line_ending_type");
  EXPECT_STREQ(static_cast<char*>(dxf_values[5]), "crlf");
  EXPECT_EQ(dxf_names[6], nullptr);
}

TEST_F(ExportOptionLists, FormatsWithoutAListFillNothing) {
  // Codes with no entry in kGolden: gaps between the known formats, and 40, which lies above the
  // highest one, 28.
  for (Format_Code code : {1, 10, 11, 13, 15, 16, 40}) {
    const char* names[EXPORT_OPTION_SLOTS] = {"filename"};
    void* values[EXPORT_OPTION_SLOTS] = {const_cast<char*>("out")};
    SetupExportConverterOptions(code, names, values);
    // Checking one name is enough, because readers of the list stop at the first null name. The
    // code is printed on failure, as the loop sets no trace.
    EXPECT_EQ(names[1], nullptr) << code;
  }
}

// The resets that the start-up reset leaves out, and OpenFlight's.
TEST_F(ExportOptionLists, SoftimageOpenFlightAndIgesResets) {
  // SetUp has already done the general reset; these three then put in each format's own start
  // values. For .igs the effect is plain to see: normals, knot clamping and version go from 0 to
  // 1, 1 and 10.
  Reset_IGES_GeomExportConverter_Variables();
  Reset_OpenFlight_GeomExportConverter_Variables();
  Reset_SoftImage_GeomExportConverter_Variables();
  struct Case {
    Format_Code format;
    // Only part of the format's list, unlike the goldens in kGolden, so an option left out here is
    // not checked by this test.
    const char* golden;
  };
  const Case cases[] = {
      {3, R"(polygon_output_entity=106 output_normals=1 clamp_knots=1 trimmed_output_entity=144 model_scale="1"
             tolerance="1e-06" unit_scale="1" units_type=1 version=10 output_composites_as_single_curve=1
             output_modelspace_curves=1 flip_axes=1 color_attr_method=2 author=null)"},
      {27, R"(enable_mesh_data=1 enable_transforms=1 enable_cameras=1 use_absolute_file_paths=1 anim_instances=1
              enable_normals=1 texture_x_res=1 texture_y_res=1 file_format_version="14.2" frame_rate=30
              enable_dof_nodes=0 enable_backfaces=0)"},
      {25, R"(enable_mesh_data=1 output_scene_file=0 use_absolute_file_paths=1 convert_texture_images=1
              output_animation_data=1 enable_normals=1 output_nurb_trim_curves=1 lock_ambient2diffuse_texture=1
              texture_x_res=1 file_format_version="3.7" bump_map_intensity_multiplier="200" phong_multiplier="1"
              assumed_scene_ambient_intensity="0.3" time_scale_factor=1 surface_step_u=3 trim_curve_step=3
              si_resource_directory=null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const char* names[EXPORT_OPTION_SLOTS] = {"filename"};
    void* values[EXPORT_OPTION_SLOTS] = {};
    SetupExportConverterOptions(c.format, names, values);
    std::vector<std::pair<std::string, void*>> all;
    // Copies the list without the file name into the name and value pairs that render() takes, the
    // same form in which the recorder keeps them.
    for (int i = 1; names[i]; ++i) all.emplace_back(names[i], values[i]);
    const auto golden = words(c.golden);
    // Only the slots the case names.
    std::vector<std::pair<std::string, void*>> picked;
    // The golden is the outer loop, so the picked slots follow its order and not the builder's;
    // this test says nothing about order. A name the builder did not write adds no slot, which
    // leaves the rendered text short and fails the comparison.
    for (const auto& w : golden)
      for (const auto& slot : all)
        if (slot.first == w.substr(0, w.find('='))) picked.push_back(slot);
    EXPECT_EQ(render(picked, golden), join(golden));
  }
}

// Resolution and animation range come from the scene when the RIB options
// are reset.
TEST_F(ExportOptionLists, RibResetReadsTheScene) {
  curr_scene->resolution_x = 640;
  curr_scene->resolution_y = 480;
  curr_scene->anim_start = 4800;
  curr_scene->anim_end = 9600;
  // The scene is read at the moment of the reset, so its fields have to be set before this call.
  Reset_RIB_GeomExportConverter_Variables();
  EXPECT_EQ(export_rib_user_def_x_res, 640);
  EXPECT_EQ(export_rib_user_def_y_res, 480);
  EXPECT_EQ(export_rib_start_time, 4800);
  EXPECT_EQ(export_rib_end_time, 9600);
  // Only the width is cleared; the scene's height is still 480. The expected height of 360
  // therefore shows that a missing width makes the reset drop both and fall back to 480 by 360,
  // the start values in the .rib golden. The 480 expected for the width is that fallback, not the
  // scene's height.
  curr_scene->resolution_x = 0;
  Reset_RIB_GeomExportConverter_Variables();
  EXPECT_EQ(export_rib_user_def_x_res, 480);
  EXPECT_EQ(export_rib_user_def_y_res, 360);
}

}  // namespace
