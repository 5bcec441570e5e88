// The export driver in-process: output names and directories, backups,
// formats without an exporter, failed and interrupted exports leaving no
// file, and the polygon processing before the export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fake_converters.h"
#include "frontend_test_support.h"
#include "tests/toolkit/geometry/mesh_test_support.h"
#include "toolkit/export/export_registry.h"
#include "toolkit/files/bdf_codecs.h"
#include "toolkit/runtime/run_inputs.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"

namespace fs = std::filesystem;

namespace {

using fake_converters::received;

std::vector<std::string>& report_keys() {
  static std::vector<std::string> keys;
  return keys;
}
// The keys of reports above information (progress lines are passed by).
void keep_report(LdErrorReport* report) {
  if (report->type > LX_INFO) report_keys().push_back(report->label ? report->label : "");
}
int count_key(const std::string& key) {
  int n = 0;
  for (const auto& k : report_keys()) n += k == key;
  return n;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Names in a directory, sorted, joined by spaces.
std::string listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

class ExportDriver : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    Set_Front_End_Defaults();
    export_test_globals::Clear_Export_Globals();
    Reset_GeomExportConverter_Variables();
    Set_Front_End_Text(&cwd_directory, dir.path.c_str());
    quiet = 1;
    report_keys().clear();
    Lv_Error_Handler = keep_report;
    fake_converters::Register_Recorder_For_Every_Format();
    fake_converters::behaviour = fake_converters::Export_Behaviour::write;
    received = {};
  }
  void TearDown() override {
    Set_Front_End_Defaults();
    export_test_globals::Clear_Export_Globals();
    Toolkit_Test::TearDown();
  }
  // The file the exporter was told to write, for a source name.
  std::string output_for(const char* source, Format_Code format) {
    received = {};
    out_file_format = format;
    EXPECT_EQ(SetupAndCallExportConverter(source), 0) << source;
    return received.filename;
  }
  vx_test_support::Scratch_Dir dir;
};

TEST_F(ExportDriver, OutputNames) {
  const std::string here = dir.path.string();
  EXPECT_EQ(output_for("/data/in/scene.dxf", 8), here + "/scene.obj");  // the input lay elsewhere
  EXPECT_EQ(output_for("/data/a.b.c.dxf", 24), here + "/a.x");           // cut at the first '.'
  EXPECT_EQ(output_for("out/dir/all", 9), here + "/all.wrl");           // an input's directory is not the output's
  EXPECT_EQ(output_for("scene.dxf", 19), here + "/scene.cob");
  export_truespace_file_format = 1;
  EXPECT_EQ(output_for("scene.dxf", 19), here + "/scene.scn");
  EXPECT_EQ(output_for("scene.dxf", 6), here + "/scene.c");
  Set_Front_End_Text(&cwd_directory, (here + "/").c_str());
  EXPECT_EQ(output_for("scene.dxf", 0), here + "/scene.3ds");
  // Without a starting directory the source name is used as it is.
  Set_Front_End_Text(&cwd_directory, nullptr);
  EXPECT_EQ(output_for("some/where/scene.dxf", 18), "some/where/scene.stl");

  Set_Front_End_Text(&cwd_directory, here.c_str());
  Set_Front_End_Text(&output_directory, (here + "/out").c_str());
  EXPECT_EQ(output_for("/data/scene.dxf", 8), here + "/out/scene.obj");
  // A Softimage scene ignores the output directory.
  export_si_output_scene_file = 1;
  EXPECT_EQ(output_for("/data/scene.dxf", 25), here + "/scene.hrc");
}

TEST_F(ExportDriver, OutputDirectoryMadeLevelByLevelWithTheUmask) {
  const fs::path parent = dir / "private";
  fs::create_directory(parent);
  ::chmod(parent.c_str(), 0700);
  const mode_t temporary_mode = mode_of(dir.path.parent_path());
  const mode_t old_mask = ::umask(027);
  Set_Front_End_Text(&output_directory, (parent / "a" / "b" / "c").c_str());
  EXPECT_EQ(output_for("scene.dxf", 8), (parent / "a/b/c/scene.obj").string());
  ::umask(old_mask);
  EXPECT_EQ(mode_of(parent), 0700u);  // an existing level keeps its mode
  EXPECT_EQ(mode_of(parent / "a"), 0750u);
  EXPECT_EQ(mode_of(parent / "a/b/c"), 0750u);
  // The temporary folder (TMPDIR, of any mode), one of the existing levels, too.
  EXPECT_EQ(mode_of(dir.path.parent_path()), temporary_mode);
}

TEST_F(ExportDriver, OutputDirectoryThatCannotBeMade) {
  vx_test_support::Write_File(dir / "file.txt", "not a directory");
  for (const std::string& od : {(dir / "file.txt" / "sub").string(), std::string("/proc/vx_export_test/out")}) {
    SCOPED_TRACE(od);
    report_keys().clear();
    received = {};
    Set_Front_End_Text(&output_directory, od.c_str());
    out_file_format = 8;
    EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 1);
    EXPECT_EQ(count_key("ERR_CREATE_OUTPUT_DIRECTORY"), 1);
    EXPECT_EQ(received.calls, 0);
  }
  EXPECT_EQ(listing(dir.path), "file.txt");
}

// An output directory that exists but takes no files: the exporter's open
// fails, the export fails and nothing is left behind.
TEST_F(ExportDriver, UnwritableOutputDirectory) {
  fake_converters::Register_Fake_Exporter();
  fs::path target = "/proc";  // takes no new files, not even from root
  if (::geteuid() != 0) {
    target = dir / "locked";
    fs::create_directory(target);
    ::chmod(target.c_str(), 0500);
  }
  Set_Front_End_Text(&output_directory, target.c_str());
  out_file_format = 8;
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 1);
  EXPECT_EQ(count_key("OUTERR_FILE_OPEN_WRITE"), 1);
  EXPECT_FALSE(fs::exists(target / "scene.obj"));
}

TEST_F(ExportDriver, FailedOrInterruptedExportsLeaveTheOldFileAlone) {
  fake_converters::Register_Fake_Exporter();
  out_file_format = 8;
  vx_test_support::Write_File(dir / "scene.obj", "old");
  for (auto behaviour : {fake_converters::Export_Behaviour::fail_open, fake_converters::Export_Behaviour::user_abort}) {
    fake_converters::behaviour = behaviour;
    EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 1);
    EXPECT_EQ(listing(dir.path), "scene.obj");
    EXPECT_EQ(vx_test_support::Read_File(dir / "scene.obj"), "old");
  }
  EXPECT_EQ(count_key("OUTERR_FILE_INTERRUPTED"), 1);
  fake_converters::behaviour = fake_converters::Export_Behaviour::write;
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  EXPECT_NE(vx_test_support::Read_File(dir / "scene.obj").find("# fake Wavefront listing"), std::string::npos);
}

TEST_F(ExportDriver, BackupOfAnOldFile) {
  fake_converters::Register_Fake_Exporter();
  vx_test_support::Write_File(dir / "scene.obj", "old");
  export_backup_files = 1;
  out_file_format = 8;
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  EXPECT_EQ(listing(dir.path), "scene.bak scene.obj");
  EXPECT_EQ(vx_test_support::Read_File(dir / "scene.bak"), "old");
  LX_Forget_Run_Inputs();  // a second run
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  EXPECT_EQ(listing(dir.path), "scene.bak scene.bk1 scene.obj");
}

// The old file is kept under its backup name where it is, and only as the
// new one takes its place: a file of the output's name in the current
// folder (where a search along the working folder finds a name first)
// stays as it is when the output goes elsewhere, and a failed export
// leaves the old output under its own name.
TEST_F(ExportDriver, ABackupIsOfTheFileReplacedAsItIsReplaced) {
  fake_converters::Register_Fake_Exporter();
  vx_test_support::Current_Directory here(dir.path);
  export_backup_files = 1;
  out_file_format = 8;
  vx_test_support::Write_File(dir / "scene.obj", "here");
  Set_Front_End_Text(&output_directory, (dir / "out").c_str());
  EXPECT_EQ(SetupAndCallExportConverter((dir / "scene.dxf").c_str()), 0);
  EXPECT_EQ(listing(dir.path), "out scene.obj");
  EXPECT_EQ(vx_test_support::Read_File(dir / "scene.obj"), "here");
  EXPECT_EQ(listing(dir / "out"), "scene.obj");

  LX_Forget_Run_Inputs();
  vx_test_support::Write_File(dir / "out/scene.obj", "old");
  for (auto behaviour : {fake_converters::Export_Behaviour::fail_open, fake_converters::Export_Behaviour::user_abort}) {
    fake_converters::behaviour = behaviour;
    EXPECT_EQ(SetupAndCallExportConverter((dir / "scene.dxf").c_str()), 1);
    EXPECT_EQ(listing(dir / "out"), "scene.obj");
    EXPECT_EQ(vx_test_support::Read_File(dir / "out/scene.obj"), "old");
  }
  fake_converters::behaviour = fake_converters::Export_Behaviour::write;
  EXPECT_EQ(SetupAndCallExportConverter((dir / "scene.dxf").c_str()), 0);
  EXPECT_EQ(listing(dir / "out"), "scene.bak scene.obj");
  EXPECT_EQ(vx_test_support::Read_File(dir / "out/scene.bak"), "old");
  EXPECT_EQ(vx_test_support::Read_File(dir / "scene.obj"), "here");
}

TEST_F(ExportDriver, FormatsWithoutAnExporter) {
  out_file_format = 1;  // cad3d: read, never written
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 1);
  EXPECT_EQ(count_key("ERR_CONVERTER_NOT_AVAILABLE"), 1);
  EXPECT_EQ(received.calls, 0);

  // A format whose exporter is not in the build.
  LX_Register_Exporter(Lt_VRML, nullptr);
  out_file_format = 9;
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 1);
  EXPECT_EQ(count_key("ERR_CONVERTER_NOT_AVAILABLE"), 2);
  EXPECT_EQ(listing(dir.path), "");

  // The binary scene file ends the program when it cannot be written (here:
  // its global options block without a writer).
  out_file_format = 10;
  const LX_BDF_Codec options = LX_BDF_Codec_Of(1030);
  LX_BDF_Register_Codec(1030, options.read, nullptr);
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    SetupAndCallExportConverter("scene.dxf");
  } catch (const Front_End_Exit_Request& request) {
    status = request.status;
  }
  LX_BDF_Register_Codec(1030, options.read, options.write);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing to Lumora BDF file '" + (dir / "scene.bdf").string() + "'.\n");
  EXPECT_EQ(status, 1);
}

// The driver's format table against the "-o" keywords and the registry.
TEST_F(ExportDriver, FormatTableMatchesTheKeywordsAndTheRegistry) {
  for (const Format_Keyword& keyword : kExportFormatKeywords) {
    const Export_Format* format = Find_Export_Format(keyword.code);
    if (keyword.code == 1) {
      EXPECT_EQ(format, nullptr);  // cad3d is only read
      continue;
    }
    ASSERT_NE(format, nullptr) << keyword.keyword;
    if (format->token) {
      EXPECT_TRUE(LX_Is_Export_Format(Lx_Inquire_Token(format->token))) << format->token;
    }
  }
  EXPECT_EQ(std::size(kExportFormats), std::size(kExportFormatKeywords) - 1);
}

// Only an STL file written right after the import, with no polygon
// operation before it, leaves the importer's vertex normals unread.
TEST_F(ExportDriver, VertexNormalsAreUnreadOnlyOnTheWayToAnStlFile) {
  struct Case {
    Format_Code format;
    const char* single_output;
    float weld;
    bool read;
  } cases[] = {{18, nullptr, -1.0f, false}, {17, nullptr, -1.0f, true}, {8, nullptr, -1.0f, true},
               {18, "all.stl", -1.0f, true}, {18, nullptr, 0.0f, true}};
  for (const Case& c : cases) {
    Set_Front_End_Defaults();
    out_file_format = c.format;
    Set_Front_End_Text(&output_filename, c.single_output);
    poly_process_weld_threshold = c.weld;
    EXPECT_EQ(Export_Reads_Vertex_Normals(), c.read) << c.format << " " << c.weld;
  }
}

// --- polygon processing ---------------------------------------------------

class PolygonProcessing : public ExportDriver {
 protected:
  void SetUp() override {
    ExportDriver::SetUp();
    ASSERT_EQ(fake_converters::Import_Cube(2, "one.dxf"), 0);
    ASSERT_EQ(fake_converters::Import_Cube(2, "two.dxf"), 0);
  }
  static int vertices(const char* object) {
    const auto* mesh = mesh_test::mesh_of(object);
    return mesh ? mesh->vertices.count : -1;
  }
};

TEST_F(PolygonProcessing, NothingAskedNothingDone) {
  testing::internal::CaptureStdout();
  quiet = 0;
  Polygon_Processing_Stats s = Process_Polygons_Before_Export();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s.welded + s.reoriented + s.flipped + s.smoothed_normals + s.combined + s.double_sided, 0);
  EXPECT_EQ(vertices("one"), 24);
}

TEST_F(PolygonProcessing, WeldingRunsOnEveryObjectAndIsReported) {
  add_object("empty");  // an object without primitives is passed by
  poly_process_weld_threshold = 0.0f;
  quiet = 0;
  testing::internal::CaptureStdout();
  Polygon_Processing_Stats s = Process_Polygons_Before_Export();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(vertices("one"), 8);
  EXPECT_EQ(vertices("two"), 8);
  EXPECT_EQ(s.welded, 32);
  EXPECT_EQ(out,
            "\nPolygon processing statistics:\n\t32 vertices welded.\n\t0 polygons re-oriented.\n\t0 polygons "
            "flipped.\n\t0 unique normals created by auto-smoothing.\n\t0 other coordinates deleted.\n\t0 double "
            "sided polygons removed.");
  EXPECT_TRUE(report_keys().empty()) << report_keys().front();
}

TEST_F(PolygonProcessing, OrientationSmoothingAndFlipsInTheirOrder) {
  poly_process_weld_threshold = 0.0f;  // orientation needs shared edges
  poly_process_unify_normals = 1;
  poly_process_flip_normals = 0;       // inward
  poly_process_smoothing_angle = 30.0f;
  poly_process_flipallnormals = 1;
  Polygon_Processing_Stats s = Process_Polygons_Before_Export();
  EXPECT_EQ(s.welded, 32);
  // The cube is built outward: turning it inward flips its six faces, and
  // flipping all normals afterwards six more, per object.
  EXPECT_EQ(s.flipped, 24);
  EXPECT_GT(s.smoothed_normals, 0);
  const auto* mesh = mesh_test::mesh_of("one");
  ASSERT_NE(mesh, nullptr);
  EXPECT_VALID_MESH(mesh);
  EXPECT_TRUE(report_keys().empty()) << report_keys().front();
}

// An operation that removes an object must not disturb the others.
TEST_F(PolygonProcessing, AnObjectRemovedOnTheWay) {
  mesh_test::Spec flat;
  flat.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  flat.vpp = {3, 3};
  flat.indices = {1, 2, 3, 3, 2, 1};  // the same triangle facing both ways
  ASSERT_NE(mesh_test::build(flat, "paper"), nullptr);
  poly_process_removedblsided_threshold = 0.0f;
  Process_Polygons_Before_Export();
  EXPECT_EQ(vertices("one"), 24);
  EXPECT_EQ(vertices("two"), 24);
}

TEST_F(PolygonProcessing, RunsBeforeTheExport) {
  fake_converters::Register_Fake_Exporter();
  poly_process_weld_threshold = 0.0f;
  out_file_format = 8;
  EXPECT_EQ(SetupAndCallExportConverter("scene.dxf"), 0);
  const std::string text = vx_test_support::Read_File(dir / "scene.obj");
  EXPECT_NE(text.find("o one\n# 8 vertices 6 polygons\n"), std::string::npos) << text;
  EXPECT_NE(text.find("o two\n# 8 vertices 6 polygons\n"), std::string::npos) << text;
}

}  // namespace
