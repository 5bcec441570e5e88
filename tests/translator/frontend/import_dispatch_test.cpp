// Import dispatch: the option arrays every importer receives, compared with
// golden tables; the value rules; settings arriving from the option files
// and the command line; importers that are not in the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/format_detection.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_option_slots.h"

using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

using Listing = std::vector<std::string>;

// Flattens the importer's parallel arrays into "name=value" strings, so that a whole option array
// can be compared as one vector. The names array carries no length: the loop ends at its first
// null name. Values are untyped pointers, so a slot can only be read once it is known whether it
// holds a text or an integer.
Listing listing(const char* const* names, const void* const* values, const bool* is_text = nullptr) {
  Listing out;
  for (int i = 0; names[i]; ++i) {
    // Without an is_text array only slot 0, the filename, is read as a text. A caller whose other
    // slots hold texts must pass the flags, or those pointers would be read as integers.
    bool text = is_text ? is_text[i] : (i == 0);
    std::string value;
    if (text)
      value = values[i] ? "\"" + std::string(Converter_Option_Text(values[i])) + "\"" : "null";
    else
      value = std::to_string(Converter_Option_Integer(values[i]));
    // A text slot that is null gives a bare null, while an empty text gives a pair of quotes, so
    // the tables can tell an unset text from an empty one.
    out.push_back(std::string(names[i]) + "=" + value);
  }
  return out;
}

// Builds the arrays for one format from the settings as they stand at the moment of the call, then
// lists them. Tests change a global setting and call this again to see its effect; nothing is kept
// between calls.
Listing built(Format_Code format, const char* path) {
  Converter_Options options;
  EXPECT_TRUE(Build_Import_Converter_Options(format, path, options)) << format;
  // The slot just past the last option must hold a null name, because that null is what ends the
  // loop in listing and tells an importer where the array stops.
  EXPECT_EQ(options.names[static_cast<std::size_t>(options.count)], nullptr);
  return listing(options.names.data(), options.values.data(), options.is_text.data());
}

// The option settings are globals shared by the whole test program. The fixture puts them back to
// their start-up values both before and after each test, so a test neither sees what an earlier
// one set nor leaves its own changes behind.
class ImportDispatch : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    Reset_GeomImportConverter_Variables();
    // Softimage paths are joined to the start directory. A fixed one keeps the expected filename,
    // "/start/here/f.hrc", the same wherever the tests are run.
    Set_Front_End_Text(&cwd_directory, "/start/here");
  }
  void TearDown() override {
    Reset_GeomImportConverter_Variables();
    Set_Front_End_Defaults();
    Toolkit_Test::TearDown();
  }
};

// One row of the golden table: the input path handed over and the full array expected for it.
// Order counts as well as content, and ValueRules picks options by their position in these same
// arrays, so a change of order here has to be followed there.
struct Golden {
  Format_Code format;
  const char* path;
  Listing arrays;
};

// The arrays of every importer with the start-up settings.
const Golden kGoldenDefaults[] = {
    {0, "f.3ds",
     {"filename=\"f.3ds\"", "do_normal_smoothing=1", "print_statistics=1", "print_warnings=0", "output_debug_info=0",
      "select_flags=498", "import_keyframe0_only=1"}},
    {1, "f.3d2", {"filename=\"f.3d2\"", "verbose=0", "calcnormals=1", "smoothing_angle=\"45\"", "list_objects=0"}},
    {2, "f.dxf",
     {"filename=\"f.dxf\"",
      "verbose=0",
      "list_names=0",
      "list_parsing_stats=0",
      "ignore_off_layers=1",
      "ignore_frozen_layers=1",
      "print_warnings=0",
      "reverse_faces=0",
      "num_arc_segments=30",
      "add_end_faces=0",
      "unify_normals=0",
      "weld_vertices=0",
      "compute_normals=1",
      "read_camera_views=0",
      "surface_creation_mode=\"by_layer\"",
      "object_creation_mode=\"by_layer\"",
      "weld_vertices_threshold=\"0.001\"",
      "smoothing_angle=\"45\"",
      "line_arc_dummy_width=\"0.005\"",
      "specific_layer_name=null",
      "focus_in_prefix=\"foc_in\"",
      "focus_out_prefix=\"foc_out\"",
      "orient_normals_outward=0",
      "orient_normals_inward=0"}},
    {3, "f.igs",
     {"filename=\"f.igs\"",
      "compute_normals=1",
      "debug_mode=0",
      "verbose=0",
      "smoothing_angle=\"45\"",
      "report_unsupported_entities=0",
      "component_curve_tolerance=\"5e-06\"",
      "minimum_circle_radius=\"0.0001\"",
      "flip_axes=1",
      "report_statistics=1",
      "create_materials=1",
      "iges_convert_circle_to_disc=0",
      "iges_convert_closed_curves_to_faces=0",
      "minimum_circle_radius=\"0.0001\"",
      "iges_vertex_welding_threshold=\"0.00015\"",
      "tesselate_during_input=0",
      "perform_surface_knot_removal=0",
      "perform_curve_knot_removal=0",
      "surface_knot_removal_tolerance=\"0.0001\"",
      "curve_knot_removal_tolerance=\"0.0001\""}},
    {4, "f.iob",
     {"filename=\"f.iob\"", "compute_normals=1", "unify_normals=0", "orient_normals_outward=0",
      "smoothing_angle=\"45\""}},
    {5, "f.lsa", {"filename=\"f.lsa\""}},
    {6, "f.lwo",
     {"filename=\"f.lwo\"", "compute_normals=1", "output_debug_info=0", "print_warnings=0", "print_statistics=1",
      "smoothing_angle=\"45\"", "explode_obj_by_surf_names=1", "make_surface_names_unique=1",
      "newtek_root_directory=null", "import_keyframe0_only=1"}},
    {8, "f.obj",
     {"filename=\"f.obj\"", "do_normal_smoothing=1", "print_statistics=1", "print_warnings=0",
      "smoothing_angle=\"45\"", "compute_averaged_normals=1", "surface_name_source=\"use_material_else_group_name\"",
      "splitting_method=\"split_by_group_name\"", "read_nurb_patches=1", "flip_y_axis_up=0"}},
    {13, "f.dem",
     {"filename=\"f.dem\"", "center_at_origin=1", "print_statistics=1", "add_default_camera=1", "skip_factor=3",
      "sub_grid_size=30", "height_scaling_factor=\"1\"", "list_header_info=1", "add_2d_txtr_coords=1",
      "add_default_3d_texture=1", "create_one_object=0", "add_default_2d_texture=0", "texture_2d_u_repeat=\"5\"",
      "texture_2d_v_repeat=\"5\"", "triangulate_data=0"}},
    {15, "f.dem",
     {"filename=\"f.dem\"", "triangulate_data=0", "print_statistics=0", "add_default_camera=0", "skip_factor=2",
      "sub_grid_size=30", "height_scaling_factor=\"1\"", "add_2d_txtr_coords=0", "add_default_3d_texture=0",
      "create_one_object=0", "add_default_2d_texture=0", "texture_2d_u_repeat=\"5\"", "texture_2d_v_repeat=\"5\""}},
    {16, "f.nff", {"filename=\"f.nff\"", "report_statistics=0"}},
    {17, "f.slp",
     {"filename=\"f.slp\"", "report_statistics=0", "explode_object=0", "weld_vertices_enable=0", "combine_normals=0",
      "reverse_poly_orientations=0", "weld_vertices_threshold=\"0\""}},
    {18, "f.stl",
     {"filename=\"f.stl\"", "report_statistics=0", "reverse_polygon_orientation=0", "weld_vertices=0",
      "compute_normals=0", "flip_axes=1", "smoothing_angle=\"0\"", "weld_vertices_threshold=\"0\""}},
    {19, "f.cob",
     {"filename=\"f.cob\"", "do_normal_smoothing=0", "print_statistics=0", "print_warnings=0", "output_debug_info=0",
      "remove_dbl_sided_polygons=0"}},
    {20, "f.tri", {"filename=\"f.tri\"", "verbose=0", "list_objects=0"}},
    {21, "f.vis",
     {"filename=\"f.vis\"", "select_flags=210", "bezier_subdiv_type=\"low\"", "bezier_subdivisions=6",
      "confirm_txtr_overwrites=1", "output_debug_info=0", "report_stats=1", "texture_dest_directory=null",
      "texture_dest_directory_type=\"use_input_file_directory\""}},
    {23, "f.3dmf",
     {"filename=\"f.3dmf\"", "print_statistics=1", "print_warnings=0", "output_debug_info=0", "select_flags=210",
      "confirm_txtr_overwrites=1", "texture_dest_directory=null",
      "texture_dest_directory_type=\"use_execution_directory\"", "ignore_transparency=0"}},
    {25, "f.hrc",
     {"filename=\"/start/here/f.hrc\"", "print_statistics=1", "strip_path_from_bitmaps=0",
      "list_unsupported_entities=0", "load_meshes=1", "load_cameras=1", "load_nurb_surfaces=1", "load_lights=1",
      "load_trim_curves=1", "load_materials=1", "load_patches=1", "load_2d_textures=1",
      "bump_mapping_divisor=\"200\"", "resource_dir_path=null"}},
    {27, "f.flt",
     {"filename=\"f.flt\"", "tag_special_nodes=1", "import_polymesh=1", "import_lights=1", "import_surfaces=1",
      "import_textures=1", "report_stats=1", "write_debug=0", "strip_filepaths=0",
      "set_textured_objects_fully_diffuse=1"}},
};

TEST_F(ImportDispatch, EveryImporterReceivesItsGoldenArrays) {
  int formats = 0;
  for (const Golden& golden : kGoldenDefaults) {
    // The vectors are compared element by element, so a missing, extra or moved option fails as
    // well as a wrong value. An option that is sent twice must be listed twice, as
    // minimum_circle_radius is for format 3.
    EXPECT_EQ(built(golden.format, golden.path), golden.arrays) << "format " << golden.format;
    ++formats;
  }
  // The table's row count is held against the list of import formats, so an importer added to that
  // list fails here until it gets a golden row of its own.
  EXPECT_EQ(formats, static_cast<int>(Import_Formats().size()));  // no importer left out
  Converter_Options none;
  EXPECT_FALSE(Build_Import_Converter_Options(30, "f.igs", none));  // IGES 4.0 has no importer
  EXPECT_FALSE(Build_Import_Converter_Options(FORMAT_LM_BDF, "f.bdf", none));
  // A refused format must add no options: after both refusals the same object still counts 0.
  EXPECT_EQ(none.count, 0);
}

// Each step sets globals and builds the arrays afresh. The changes pile up within the test: quiet,
// for one, is not set back before the steps that follow it. The subscripts are positions in the
// golden arrays, with 0 the filename.
TEST_F(ImportDispatch, ValueRules) {
  // Verbose only while not quiet.
  geom_dxf_verbose = 1;
  EXPECT_EQ(built(2, "f.dxf")[1], "verbose=1");
  quiet = 1;
  EXPECT_EQ(built(2, "f.dxf")[1], "verbose=0");
  geom_alias_verbose = 1;  // the Alias switch is not subject to quiet
  EXPECT_EQ(built(20, "f.tri")[1], "verbose=1");

  // One object for every DEM bound for 3D Studio.
  out_file_format = 0;
  // The same option stands at 10 for format 13 and at 9 for format 15, since the two arrays list
  // different options ahead of it.
  EXPECT_EQ(built(13, "f.dem")[10], "create_one_object=1");
  EXPECT_EQ(built(15, "f.dem")[9], "create_one_object=1");
  out_file_format = 2;
  EXPECT_EQ(built(13, "f.dem")[10], "create_one_object=0");

  // LightWave warnings are never asked for.
  geom_lw_print_warnings = 1;
  EXPECT_EQ(built(6, "f.lwo")[3], "print_warnings=0");

  // Strata StudioPro: the importer's own selection until an option sets a
  // bit, then the bits as given (from 0).
  EXPECT_EQ(built(21, "f.vis")[1], "select_flags=210");
  // 0x80 is 128, a bit that 210 (128 + 64 + 16 + 2) already holds. The expected 128 therefore
  // shows that the given bits replace the importer's own selection; adding them to it would still
  // give 210.
  geom_sspro_import_select_flag = 0x80;
  // The flag and its given mark are separate variables. The mark is what makes the flag count, so
  // a test that sets the bits directly must set the mark too.
  geom_sspro_import_select_flag_given = 1;
  EXPECT_EQ(built(21, "f.vis")[1], "select_flags=128");
  // The reset has to clear the given mark along with the bits; with the mark left at 1, the
  // selection would not go back to 210.
  Reset_GeomImportConverter_Variables();
  EXPECT_EQ(geom_sspro_import_select_flag_given, 0);
  EXPECT_EQ(built(21, "f.vis")[1], "select_flags=210");
  // QuickDraw 3D likewise (a plain vx carries textures).
  geom_3dmf_import_select_flag = 0x2;
  // As above, 0x2 is already among the bits of 210, so a result of 2 can only come from replacing
  // the selection.
  geom_3dmf_import_select_flag_given = 1;
  EXPECT_EQ(built(23, "f.3dmf")[4], "select_flags=2");
  Reset_GeomImportConverter_Variables();
  EXPECT_EQ(geom_3dmf_import_select_flag_given, 0);
  EXPECT_EQ(built(23, "f.3dmf")[4], "select_flags=210");

  // Softimage paths: relative ones joined to the start directory.
  EXPECT_EQ(built(25, "~/models/f.hrc")[0], "filename=\"~/models/f.hrc\"");
  EXPECT_EQ(built(25, "/abs/f.hrc")[0], "filename=\"/abs/f.hrc\"");
  // Joining also tidies the path: the doubled slash in "sub//f.hrc" comes out as a single one. The
  // absolute path and the one starting with a tilde are passed on as they are.
  EXPECT_EQ(built(25, "sub//f.hrc")[0], "filename=\"/start/here/sub/f.hrc\"");
  // The importer runs inside the file's directory: its resource directory
  // is joined to the start directory too.
  Set_Front_End_Text(&geom_soft_resource_dir_path, "dbdk/data");
  EXPECT_EQ(built(25, "f.hrc").back(), "resource_dir_path=\"/start/here/dbdk/data\"");
  Set_Front_End_Text(&geom_soft_resource_dir_path, "/abs/rsrc");
  EXPECT_EQ(built(25, "f.hrc").back(), "resource_dir_path=\"/abs/rsrc\"");
  Set_Front_End_Text(&geom_soft_resource_dir_path, nullptr);
  // With no start directory there is nothing to join to, and the relative name goes through
  // unchanged.
  Set_Front_End_Text(&cwd_directory, nullptr);
  EXPECT_EQ(built(25, "f.hrc")[0], "filename=\"f.hrc\"");

  // Two floats of one array are two separate texts.
  geom_stl_smoothing_angle = 30.0f;
  // Both values are set before the one build. If the two slots shared a text buffer, they would
  // show the same number instead of 30 and 0.25. Both numbers are exact in binary, so their texts
  // are short.
  geom_stl_weld_vertices_threshold = 0.25f;
  Listing stl = built(18, "f.stl");
  EXPECT_EQ(stl[6], "smoothing_angle=\"30\"");
  EXPECT_EQ(stl[7], "weld_vertices_threshold=\"0.25\"");
}

// A registry whose DXF and STL entries record what they receive.
struct Recorded {
  // One listing for each call of a recording entry, in call order. The entries are plain
  // functions, so they report through this global; a test assigns a fresh Recorded before it
  // counts calls.
  std::vector<Listing> calls;
  // The status the recording entries hand back. A test sets it before the call to play an
  // importer's result.
  std::int32_t answer = 0;
} recorded;

// The format code is a template argument because the entry's own parameters do not say which
// format it was called for. Each code gives a function of its own that fits the registry's entry
// slot.
template <Format_Code Code>
void recording_entry(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  // Which slots carry texts follows from the format's settings.
  const Import_Format* format = Find_Import_Format(Code);
  // The initializer sets slot 0, the filename, to true and leaves the rest false.
  bool text[Converter_Options::kSlots] = {true};
  for (std::size_t i = 0; i < format->settings.size(); ++i) {
    const Converter_Setting& s = format->settings[i];
    // Setting i lands in slot i + 1, because the filename comes first. Texts, floats and settings
    // with named states all travel as texts; what remains is read as an integer.
    text[i + 1] = s.target.text || s.target.f || !s.states.empty();
  }
  // The listing holds strings of its own, so it can still be checked after the caller's arrays are
  // gone.
  recorded.calls.push_back(listing(names, values, text));
  *status = recorded.answer;
}

// Starts from the default registry and replaces two entries, indexed by format code, so every
// other format keeps its usual importer.
Import_Registry recording_registry() {
  Import_Registry registry = Default_Import_Registry();
  registry.converters[2].entry = recording_entry<2>;
  registry.converters[18].entry = recording_entry<18>;
  return registry;
}

TEST_F(ImportDispatch, CallsTheEntryWithTheArraysAndPassesItsStatusOn) {
  recorded = Recorded{};
  Import_Registry registry = recording_registry();
  geom_dxf_specific_layer_name = nullptr;
  EXPECT_EQ(SetupAndCallImportConverter(2, "PART.DXF", registry), 0);
  ASSERT_EQ(recorded.calls.size(), 1u);
  // The settings have not changed since the call, so building the arrays again must give just what
  // the entry received. The upper-case "PART.DXF" also shows that the extension check ignores
  // case.
  EXPECT_EQ(recorded.calls[0], built(2, "PART.DXF"));

  // 0x10003 is 65539; without its upper bits it leaves 3, the value expected back.
  recorded.answer = 0x10003;  // only the low 16 bits are the result
  EXPECT_EQ(SetupAndCallImportConverter(18, "f.stl", registry), 3);
}

TEST_F(ImportDispatch, ImportersNotInTheBuildFailWithAMessage) {
  testing::internal::CaptureStderr();
  int iges40 = SetupAndCallImportConverter(30, "part.igs");
  // The metafile importer is in the build: a missing file is its own failure.
  int metafile = SetupAndCallImportConverter(23, "model.3dmf");
  // The captured text covers both calls, so the checks below look for each importer's own message
  // in it and do not compare the whole.
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(iges40, 1);
  EXPECT_NE(err.find("SetupAndCallImportConverter(): the iges40 importer is not available in this build.\n"),
            std::string::npos);
  EXPECT_EQ(metafile, 1);
  EXPECT_EQ(err.find("the 3dmf importer is not available"), std::string::npos);
}

// In the tests the program's end arrives as a Front_End_Exit_Request that carries the status. The
// cases cover formats with one, two and three accepted extensions, each worded differently, and
// "a.dxf.bak" shows that only the end of the name counts.
TEST_F(ImportDispatch, AWrongExtensionEndsTheProgram) {
  struct Case {
    Format_Code format;
    const char* path;
    const char* message;
  } cases[] = {
      {2, "a.dxf.bak", "Filename 'a.dxf.bak' does not end with the file extension '.dxf'. Aborting.\n"},
      {3, "a.ige", "Filename 'a.ige' does not end with the file extensions '.igs' or '.iges'. Aborting.\n"},
      {0, "a.txt", "Filename 'a.txt' does not end with the file extensions '.3ds', '.mli' or '.prj'. Aborting.\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Stays -1 if the call returns normally, since its return value is dropped; only a caught exit
    // request can bring the 1 expected below.
    int status = -1;
    try {
      SetupAndCallImportConverter(c.format, c.path);
    } catch (const Front_End_Exit_Request& request) {
      status = request.status;
    }
    EXPECT_EQ(status, 1) << c.path;
    // The whole of the error stream is compared, so anything printed besides the message fails the
    // case.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
  // LightWave names are not checked: the importer is called, and it is the
  // one that finds no such file.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SetupAndCallImportConverter(6, "scene.any"), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("does not end with"), std::string::npos) << err;
  EXPECT_NE(err.find("ImportConverter_Lightwave(): cannot open the Lightwave file 'scene.any' for reading."),
            std::string::npos)
      << err;
}

TEST_F(ImportDispatch, SoftimageResourcesAreFoundBelowSiLocationOnly) {
  Scratch_Dir dir;
  // The directory must really exist: the lookup goes to 3d/bin/rsrc below SI_LOCATION.
  std::filesystem::create_directories(dir / "si" / "3d" / "bin" / "rsrc");
  {
    vx_test_support::Scoped_Env location("SI_LOCATION", (dir / "si").c_str());
    Verify_SoftImage_Directory_Locations();
    ASSERT_NE(geom_soft_resource_dir_path, nullptr);
    EXPECT_EQ(std::string(geom_soft_resource_dir_path), (dir / "si" / "3d" / "bin" / "rsrc").string());

    // An existing setting stays.
    Set_Front_End_Text(&geom_soft_resource_dir_path, dir.path.c_str());
    // SI_LOCATION still points to a folder with resources here, so this shows that a path already
    // set wins over one that could be found.
    Verify_SoftImage_Directory_Locations();
    EXPECT_EQ(std::string(geom_soft_resource_dir_path), dir.path.string());
  }
  // No SI_LOCATION, no such directory: nothing is made up.
  Set_Front_End_Text(&geom_soft_resource_dir_path, (dir / "gone").c_str());
  vx_test_support::Scoped_Env unset("SI_LOCATION", nullptr);
  Verify_SoftImage_Directory_Locations();
  // A set path stays even though no such directory exists; the call does not clear it.
  EXPECT_EQ(std::string(geom_soft_resource_dir_path), (dir / "gone").string());
  Set_Front_End_Text(&geom_soft_resource_dir_path, nullptr);
  Verify_SoftImage_Directory_Locations();
  EXPECT_EQ(geom_soft_resource_dir_path, nullptr);
}

// The whole road: defaults, then setup.ini, then the command line, into
// the arrays the importer receives.
Import_Registry road_registry;
// The front end's converter table takes plain functions with no place for a registry, so this and
// road_detect reach the recording one through the global road_registry, which must be filled
// before Front_End_Main runs.
int road_import(Format_Code format, const char* name) { return SetupAndCallImportConverter(format, name, road_registry); }
// The stages this test does not look at are stubs that report success, so the run ends with 0 when
// detection and import do.
int road_export(const char*) { return 0; }
Format_Code road_detect(const char* path) { return Determine_Input_File_Format(path, road_registry); }
int road_bdf(const char*) { return 0; }
int road_script(const char*) { return 0; }
void road_scan(const char*) {}


// This test does not use the ImportDispatch fixture: Front_End_Main is to set up its own defaults
// and read the option files. It therefore clears the globals itself at the end.
TEST(ImportDispatchRoad, SettingsFromTheOptionFilesAndTheCommandLineReachTheImporter) {
  Scratch_Dir dir;
  vx_test_support::Current_Directory here(dir.path);
  vx_test_support::Scoped_Env default_path("LM_SEARCHPATH_DEFAULT", dir.path.c_str());
  vx_test_support::Scoped_Env objects_path("LM_SEARCHPATH_OBJECTS", dir.path.c_str());
  Write_File(dir / "setup.ini",
             "-in-dxf-verbose = on\n-in-dxf-surface-creation-mode = BY-ENTITY\n-in-dxf-smoothing-angle = 10\n"
             "-in-dxf-specific-layer-name = \"Walls and doors\"\n-in-dxf-focus-in-prefix = \"\"\n");
  // A second option file, to show that settings from both files reach the same importer. The
  // fraction is dropped on the way to the integer slot: 12.7 arrives as 12.
  Write_File(dir / "envvar.ini", "-in-dxf-num-arc-segments = 12.7\n");
  Write_File(dir / "plan.dxf", "0\nEOF\n");
  recorded = Recorded{};
  road_registry = recording_registry();
  const Front_End_Converters converters{road_detect, road_import, road_export, road_bdf, road_script, road_scan};
  // The options come in both spellings, with the equals sign as an argument of its own and joined
  // to name and value. The smoothing angle is also in setup.ini as 10, so the 22.5 given here
  // shows which source wins.
  std::vector<const char*> argv = {"vx", "-o", "dxf", "-i", "dxf", "-in-dxf-smoothing-angle", "=", "22.5",
                                   "-in-dxf-focus-out-prefix=fo", "plan.dxf"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = Front_End_Main(static_cast<int>(argv.size()), argv.data(), converters);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << out << err;
  ASSERT_EQ(recorded.calls.size(), 1u);
  const Listing& dxf = recorded.calls[0];
  EXPECT_EQ(dxf[0], "filename=\"plan.dxf\"");
  EXPECT_EQ(dxf[1], "verbose=1");
  EXPECT_EQ(dxf[8], "num_arc_segments=12");
  // The value was written BY-ENTITY in the file; the importer gets the state's own spelling, in
  // lower case with an underscore.
  EXPECT_EQ(dxf[14], "surface_creation_mode=\"by_entity\"");
  EXPECT_EQ(dxf[17], "smoothing_angle=\"22.5\"");  // the command line comes last
  EXPECT_EQ(dxf[19], "specific_layer_name=\"Walls and doors\"");
  EXPECT_EQ(dxf[20], "focus_in_prefix=null");  // an empty value clears the text
  EXPECT_EQ(dxf[21], "focus_out_prefix=\"fo\"");
  // The run leaves its options in the globals, so they are put back for whatever test comes next
  // in this program.
  Lx_Reset();
  Reset_GeomImportConverter_Variables();
  Set_Front_End_Defaults();
}

}  // namespace
