// The start-up and file loop of vx run in-process with stand-in converters:
// defaults, exit status after failed files, reinitialisation between files,
// setenv surviving it, "-of", directories and the script "Quit".
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "frontend_test_support.h"
#include "toolkit/export/output_file.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"

using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// The converters are plain function pointers and can carry no state of their own, so what they
// were asked and how they shall answer is kept in this one global. SetUp() clears it, and a test
// that runs the program several times assigns a new one in between.
struct Fake_Converters {
  std::vector<std::string> imports;  // name as given, then " in " and the directory
  std::vector<std::string> exports;
  std::vector<long long> export_times;  // the scene's current time at each export
  std::vector<std::string> env_seen;
  // One entry for each import, taken before that import adds its own warning.
  std::vector<bool> log_had_earlier_warning;
  std::vector<std::string> failing_imports;
  bool fail_exports = false;
  int script_result = 0;
} fake;

// An unset variable becomes a visible word, so it differs from an empty one and can be compared as
// a string.
std::string environment(const char* name) {
  const char* value = nullptr;
  Lx_Inquire_Environment(name, &value);
  return value ? value : "(unset)";
}

// Records what it finds first and leaves its own traces afterwards: a warning in the log, a scene
// setting and a later scene time. What the next import then finds tells whether the toolkit and
// the log were started afresh in between.
int fake_import(Format_Code, const char* name) {
  fake.imports.push_back(std::string(name) + " in " + std::filesystem::current_path().filename().string());
  fake.env_seen.push_back(environment("LM_VX_SEEN") + "," + environment("LM_VX_FILE") + "," +
                          environment("LM_VX_SCENE"));
  // Must come before the report below, which writes the very words searched for here.
  fake.log_had_earlier_warning.push_back(
      vx_test_support::Read_File(front_end_error_log).find("earlier import") != std::string::npos);
  Lx_Report_Error(LX_WARNING, "ERR_CONVERTER_NOT_AVAILABLE", "fake_import()", "earlier import", "warning");
  Lx_Set_Environment("LM_VX_SCENE", "set by an import");
  // The export must not see this time. The test with one output file expects 0 there.
  Lx_Anim_EvaluateSceneAtTime(480);  // an importer that leaves the scene posed later
  // Names are compared as the front end passes them, which is the bare file name, since importers
  // run inside the file's directory.
  for (const auto& f : fake.failing_imports)
    if (f == name) return 1;
  return 0;
}

int fake_export(const char* path) {
  // Recorded before the result is chosen, so a failing export is listed too.
  fake.exports.push_back(path);
  fake.export_times.push_back(curr_scene->anim_current);
  return fake.fail_exports ? 1 : 0;
}

Format_Code fake_detect(const char*) { return 2; }
int fake_bdf(const char*) { return 0; }
int fake_script(const char*) { return fake.script_result; }
void fake_scan(const char*) {}

// The members are filled by position: detect, import, export, bdf, script, scan. A test that needs
// another export builds its own set in the same order.
constexpr Front_End_Converters kFakes{fake_detect, fake_import, fake_export, fake_bdf, fake_script, fake_scan};

// Each test works in a scratch directory of its own, which is both the current directory and the
// place the two search paths point to, so a file written there is found by its bare name.
class FrontEndMain : public ::testing::Test {
 protected:
  FrontEndMain()
      : here(dir.path),
        default_path("LM_SEARCHPATH_DEFAULT", dir.path.c_str()),
        objects_path("LM_SEARCHPATH_OBJECTS", dir.path.c_str()) {}

  void SetUp() override { fake = Fake_Converters{}; }
  // Front_End_Main() leaves its toolkit running and its options in globals, so both are put back
  // for the next test.
  void TearDown() override {
    Lx_Reset();
    Set_Front_End_Defaults();
  }

  // Runs the program in this process with "vx" as its own name in front. Each call overwrites out
  // and err, so they have to be checked before the next run.
  int run(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "vx");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = Front_End_Main(static_cast<int>(arguments.size()), arguments.data(), kFakes);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }

  // The order of these members matters. The directory is made first because the others take its
  // path, and it is removed last, after the old current directory and environment are back.
  Scratch_Dir dir;
  vx_test_support::Current_Directory here;
  vx_test_support::Scoped_Env default_path;
  vx_test_support::Scoped_Env objects_path;
  std::string out, err;
};

TEST_F(FrontEndMain, StartUpDefaults) {
  // The missing file makes the run fail, yet the options were set at start-up and stay in the
  // globals, where they can be checked.
  EXPECT_EQ(run({"-i", "dxf", "-o", "dxf", "missing.dxf"}), 1);
  EXPECT_NE(err.find("Could not find input file 'missing.dxf' in any of the default search directories: No such "
                     "file or directory.\n"),
            std::string::npos);
  EXPECT_NE(out.find("Initialization error: Could not find files 'setup.sgi' or 'setup.ini'."), std::string::npos);
  EXPECT_EQ(poly_process_weld_threshold, -1.0f);
  EXPECT_EQ(poly_process_unify_normals, 0);
  EXPECT_EQ(poly_process_flip_normals, 2);
  EXPECT_EQ(poly_process_smoothing_angle, 0.0f);
  EXPECT_EQ(poly_process_combine_threshold, -1.0f);
  EXPECT_EQ(poly_process_flipallnormals, 0);
  EXPECT_EQ(poly_process_removedblsided_threshold, -1.0f);
  EXPECT_EQ(export_anim_resample_keyframes, 1);
  EXPECT_EQ(export_anim_channel_enables, 4095);
  EXPECT_EQ(export_anim_reduce_keys, 1);
  EXPECT_EQ(export_anim_time_interval, 2);
  EXPECT_EQ(export_anim_reduction_distance, 0.5f);
  EXPECT_EQ(export_anim_reduction_angle, 5.0f);
  EXPECT_EQ(nurbs_use_adaptive_subdivision, 1);
  EXPECT_EQ(nurbs_uniform_u_subdiv, 7);
  EXPECT_EQ(nurbs_uniform_v_subdiv, 7);
  EXPECT_EQ(nurbs_adaptive_surface_deviation, 0.002f);
  EXPECT_EQ(nurbs_adaptive_curve_deviation, 0.001f);
  EXPECT_EQ(scan_dxf_files, 0);
  EXPECT_EQ(export_backup_files, 0);
  EXPECT_EQ(input_directory, nullptr);
  EXPECT_EQ(output_directory, nullptr);
  EXPECT_EQ(output_filename, nullptr);
  EXPECT_EQ(confirm_overwrites, 1);
  EXPECT_EQ(quiet, 0);
  EXPECT_EQ(always_assume_complex_polys, 0);
  EXPECT_EQ(always_use_triangulator2, 0);
  // An assertion that stops the test, because the next line builds a path from this pointer and
  // must not get null.
  ASSERT_NE(cwd_directory, nullptr);
  EXPECT_EQ(std::filesystem::path(cwd_directory), std::filesystem::current_path());
  // The folder of the program's own file, though "vx" names none.
  ASSERT_NE(program_directory, nullptr);
  // The program runs inside the test, so /proc/self/exe names the test's own binary. The directory
  // is expected to end in a slash.
  EXPECT_EQ(std::string(program_directory),
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST_F(FrontEndMain, TheFrontEndsSettingsAreInTheScene) {
  Write_File(dir / "good.dxf", "x");
  ASSERT_EQ(run({"-o", "dxf", "good.dxf"}), 0) << err;
  float deviation = 0;
  std::int32_t u = 0, v = 0;
  LdToken confirm = nullptr;
  // Three questions in one call, parted by Lt_CMDSEP and closed by Lt_CMDEND. The arguments are
  // variadic, so the compiler does not check that each pointer has the type its token calls for.
  ASSERT_EQ(Lx_Inquire_Option(Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, &deviation, Lt_CMDSEP, Lt_SUBDIVISIONS,
                              Lt_NURBPATCH, Lt_USUBDIV, &u, Lt_VSUBDIV, &v, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES,
                              Lt_ENABLED, &confirm, Lt_CMDEND),
            0);
  EXPECT_EQ(deviation, 0.002f);  // the scene's own default is 0.003
  EXPECT_EQ(u, 7);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(confirm, Lt_ON);
}

TEST_F(FrontEndMain, AFailedImportOrExportMakesTheRunFailAfterTheOtherFiles) {
  Write_File(dir / "bad.dxf", "x");
  Write_File(dir / "good.dxf", "x");
  fake.failing_imports = {"bad.dxf"};
  EXPECT_EQ(run({"-o", "dxf", "bad.dxf", "good.dxf"}), 1);
  EXPECT_EQ(fake.imports.size(), 2u);
  // The failed file is not exported, while the one after it still is.
  EXPECT_EQ(fake.exports, std::vector<std::string>{"good.dxf"});
  EXPECT_NE(err.find("Error reading from input file '"), std::string::npos);
  EXPECT_NE(err.find("bad.dxf'.\n"), std::string::npos);

  // This also empties the list of failing imports. The same two files now succeed, which shows
  // that the failure of the last run is not carried into the next one in the same process.
  fake = Fake_Converters{};
  EXPECT_EQ(run({"-o", "dxf", "bad.dxf", "good.dxf"}), 0);
  EXPECT_EQ(fake.exports, (std::vector<std::string>{"bad.dxf", "good.dxf"}));

  fake = Fake_Converters{};
  fake.fail_exports = true;
  // A failed export and a missing file in one run: the export was tried, and the status is 1.
  EXPECT_EQ(run({"-o", "dxf", "good.dxf", "missing.dxf"}), 1);
  EXPECT_EQ(fake.exports, std::vector<std::string>{"good.dxf"});
}

TEST_F(FrontEndMain, EachFileAfterAnExportStartsAFreshToolkitWithTheSetenvSettings) {
  Write_File(dir / "a.dxf", "x");
  Write_File(dir / "b.dxf", "x");
  Write_File(dir / "envvar.ini",
             "setenv LM_VX_SEEN = \"from the file\"\nsetenv LM_VX_FILE = first\nsetenv LM_VX_FILE = second\n");
  // "command line" is a single argument with a space in it. It wins over the value that envvar.ini
  // gives to the same variable.
  EXPECT_EQ(run({"-o", "dxf", "setenv", "LM_VX_SEEN", "=", "command line", "a.dxf", "b.dxf"}), 0);
  // The scene's own setting is gone after the reinitialisation; the
  // recorded settings are back, the later of two holding.
  EXPECT_EQ(fake.env_seen, (std::vector<std::string>{"command line,second,(unset)", "command line,second,(unset)"}));
  // errors.log was started afresh before the second file.
  EXPECT_EQ(fake.log_had_earlier_warning, (std::vector<bool>{false, false}));
  // The second import leaves the same warning, so the log holds it at the end although it was
  // restarted.
  EXPECT_NE(vx_test_support::Read_File(dir / "errors.log").find("[WARNING]:\n--> fake_import(): the earlier import"),
            std::string::npos);
}

TEST_F(FrontEndMain, OneOutputFileGathersEveryInputIntoOneScene) {
  Write_File(dir / "a.dxf", "x");
  Write_File(dir / "b.dxf", "x");
  EXPECT_EQ(run({"-o", "3ds", "-of", "=", "all.3ds", "a.dxf", "b.dxf"}), 0);
  // The second import still sees the setting made by the first one, because there was no export
  // between them.
  EXPECT_EQ(fake.env_seen[1], "(unset),(unset),set by an import");  // no reinitialisation
  EXPECT_EQ(fake.log_had_earlier_warning, (std::vector<bool>{false, true}));
  EXPECT_EQ(fake.exports, std::vector<std::string>{"all.3ds"});
  // Each import is posed at time 0 before the export sees it.
  EXPECT_EQ(fake.export_times, std::vector<long long>{0});
}

TEST_F(FrontEndMain, ImportersRunInsideTheFilesDirectory) {
  Write_File(dir / "sub" / "a.dxf", "x");
  Write_File(dir / "in" / "b.dxf", "x");
  std::string absolute = (dir / "sub" / "a.dxf").string();
  // With -id, the folder of a relative name is replaced by the input directory, so
  // "elsewhere/b.dxf" is found as "in/b.dxf". An absolute name keeps its own folder. The one file
  // not found makes the status 1.
  EXPECT_EQ(run({"-o", "dxf", "-id", "=", "in", "sub/a.dxf", "elsewhere/b.dxf", absolute.c_str()}), 1);
  // "sub/a.dxf" is looked for in the input directory as "in/a.dxf" and not found.
  EXPECT_NE(err.find("Could not find input file 'in/a.dxf'"), std::string::npos);
  // The importer gets a bare name and a changed current directory, while the exporter gets the
  // path as seen from where the run started.
  EXPECT_EQ(fake.imports, (std::vector<std::string>{"b.dxf in in", "a.dxf in sub"}));
  EXPECT_EQ(fake.exports, (std::vector<std::string>{"in/b.dxf", absolute}));
  EXPECT_EQ(std::filesystem::current_path(), dir.path);
  // The log stays where the run started, also while an importer works elsewhere.
  EXPECT_TRUE(std::filesystem::exists(dir / "errors.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "errors.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "in" / "errors.log"));
}

TEST_F(FrontEndMain, ScriptQuitEndsTheProgram) {
  Write_File(dir / "s.scr", "quit\n");
  // The result by which a script converter says that the script asked to quit.
  fake.script_result = 8;
  EXPECT_EQ(run({"-i", "lm_scr", "-o", "dxf", "s.scr", "t.scr"}), 0);
  // t.scr was never written. The exact comparison shows that it was not even looked for, since
  // there is no warning about it.
  EXPECT_EQ(err, "'Quit' command found in script file 's.scr'. Now terminating program.\n");
  EXPECT_TRUE(fake.exports.empty());

  fake = Fake_Converters{};
  fake.script_result = 8;
  // Quitting keeps an earlier failure: the missing script turns the status from 0 to 1.
  EXPECT_EQ(run({"-i", "lm_scr", "-o", "dxf", "missing.scr", "s.scr"}), 1);
  EXPECT_NE(err.find("WARNING: Could not locate or open script file 'missing.scr'.\n"), std::string::npos);
}

TEST_F(FrontEndMain, CommandLineErrors) {
  Write_File(dir / "a.dxf", "x");
  EXPECT_EQ(run({"a.dxf"}), 1);
  EXPECT_EQ(err, "No export geometry type was specified (ie: '-o dxf').\n");

  // The whole command line is checked first: nothing is read or written.
  EXPECT_EQ(run({"-o", "dxf", "a.dxf", "-Quiet", "=", "on"}), 1);
  EXPECT_TRUE(fake.imports.empty());
  EXPECT_TRUE(fake.exports.empty());
  EXPECT_NE(err.find("Option '-Quiet' must be specified _before_ the filenames.\n"), std::string::npos);

  std::string missing = "@" + (dir / "none.txt").string();
  fake = Fake_Converters{};
  // A command file that cannot be opened makes the run fail at its end, but the remaining
  // arguments are still carried out.
  EXPECT_EQ(run({missing.c_str(), "-o", "dxf", "a.dxf"}), 1);
  EXPECT_EQ(fake.exports, std::vector<std::string>{"a.dxf"});
  EXPECT_NE(err.find("Could not open command file"), std::string::npos);
}

TEST_F(FrontEndMain, NoFileNamesPrintTheUsage) {
  // Asking for no file is no error: the usage goes to standard output and the status is 0.
  EXPECT_EQ(run({"-o", "dxf"}), 0);
  EXPECT_NE(out.find("Usage: \"vx [import options] [export options] [@filename] list_of_input_files\""),
            std::string::npos);
  EXPECT_EQ(run({}), 0);
  EXPECT_NE(out.find("\"list_of_input_files\" is one or more geometry files"), std::string::npos);
}

// Exports whose memory runs out while their file is written: a shortage
// met by the C++ allocator unwinds, one the toolkit's allocator reports is
// fatal there and then.
int export_short_of_memory(const char* path) {
  LX_Output_File out;
  if (!out.Open(std::string(path) + ".x", "export_short_of_memory()")) return 1;
  REMOTE_FPUTS("half an output", out.Stream());
  // Thrown while the output is still open, so only the destructor of LX_Output_File gets to deal
  // with the half-written file.
  throw std::bad_alloc();
}

int export_fatally_short_of_memory(const char* path) {
  LX_Output_File out;
  if (!out.Open(std::string(path) + ".x", "export_fatally_short_of_memory()")) return 1;
  REMOTE_FPUTS("half an output", out.Stream());
  // 1LL << 40 is 1099511627776, the number of bytes the expected message names. The test expects
  // the process to end here with status 1, so the return below serves the compiler.
  Lx_Report_Error(LX_FATAL, "FATAL_OUT_OF_MEM", "export_fatally_short_of_memory()", 1LL << 40);
  return 1;
}

// One function for both ways of running: directly in the test, and in the child process of the
// death test.
int export_good_dxf(const Front_End_Converters& converters) {
  const char* argv[] = {"vx", "-o", "dxf", "good.dxf"};
  return Front_End_Main(4, argv, converters);
}

// A shortage that unwinds out of an input's export is said for it, and the
// run fails without ending there (a later input would still be read); one
// reported fatally ends the run. Either leaves the old output as it was.
TEST_F(FrontEndMain, OutOfMemorySaysSoAndLeavesNoUnfinishedFile) {
  // In this style the death test's child is a newly started process that runs the test again up to
  // its EXPECT_EXIT, not a plain fork of the present one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Write_File(dir / "good.dxf", "x");
  struct Case {
    const char* what;
    int (*export_scene)(const char*);
    const char* said;
    bool fatal;
  } cases[] = {{"unwound", export_short_of_memory,
                "[RECOVERABLE ERROR]:\n--> vx: out of memory; what was being made is not kept.", false},
               {"reported", export_fatally_short_of_memory, "out of memory allocating 1099511627776 bytes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, so that one case cannot spoil or hide the result of the other.
    Write_File(dir / "good.dxf.x", "old output\n");
    const Front_End_Converters converters{fake_detect, fake_import, c.export_scene, fake_bdf, fake_script, fake_scan};
    // A fatal report ends the process, so it needs a child. There the text is matched as a pattern
    // against standard error, while the other text, with its brackets, is looked for with a plain
    // find.
    if (c.fatal) {
      EXPECT_EXIT(export_good_dxf(converters), ::testing::ExitedWithCode(1), c.said);
    } else {
      testing::internal::CaptureStderr();
      const int status = export_good_dxf(converters);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, 1);
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    EXPECT_EQ(vx_test_support::Read_File(dir / "good.dxf.x"), "old output\n");
    // Temporary files carry ".vxtmp" in their names, so a name with it would be an unfinished
    // output left behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
      EXPECT_EQ(entry.path().filename().string().find(".vxtmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
