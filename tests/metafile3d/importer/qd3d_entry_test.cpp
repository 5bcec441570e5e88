// The 3DMF importer's entry: the probe, the reader's code texts, options
// and the option file, a clean and a damaged file, the debug file, an
// abort that must close the stream, and files built to make the importer
// loop or run out of memory.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <map>
#include <cstdlib>

#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/qd3d_import.h"
#include "tests/metafile3d/importer/qd3d_test_files.h"
#include "tests/support/hang_guard.h"
#include "tests/translator/importers/importer_test_support.h"

namespace {

using namespace importer_test;
using namespace qd3d_test;

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class QD3D_Entry : public Import_IO_Test {
 protected:
  int import(const std::string& path, std::vector<Option> options = {}) {
    options.push_back({"ignore_transparency", 0});
    return run_entry(ImportConverter_QD3D, path, options);
  }
  std::string printed() const {
    std::string all;
    for (const auto& m : messages()) all += m;
    return all;
  }
  void TearDown() override {
    Lx_Set_Environment("LM_WORKING_DIR", "");
    Import_IO_Test::TearDown();
  }
};

TEST_F(QD3D_Entry, ProbeFindsEachSignatureAtZeroOr128) {
  const std::string pad(128, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    int answer;
  } cases[] = {
      {"binary.3dmf", "3DMF" + std::string(20, '\0'), 1},
      {"swapped.3dmf", "FMD3" + std::string(20, '\0'), 1},
      {"macbinary.3dmf", pad + "3DMF", 1},
      {"text.3dmf", "3DMetafile ( 1 6 Normal )\n", 1},
      {"text_behind.3dmf", pad + "3DMetafile ( 1 6 Normal )\n", 1},
      {"three.3dmf", "3DM", -2},
      {"cut_text.3dmf", pad + "3DMeta", -2},
      {"other.3dmf", std::string(200, 'a'), -2},
  };
  for (const Case& c : cases) EXPECT_EQ(probe(ImportConverter_QD3D, write(c.name, c.bytes)), c.answer) << c.name;
  EXPECT_EQ(probe(ImportConverter_QD3D, (scratch_dir() / "missing.3dmf").string()), -1);
}

TEST_F(QD3D_Entry, ReaderCodesPrintTheirTextsAsWritten) {
  EXPECT_STREQ(qd3d_reader_error_text(12004), "Can't parse file\n");
  EXPECT_STREQ(qd3d_reader_error_text(12007), "Ilegal object name found\n");
  EXPECT_STREQ(qd3d_reader_error_text(12015), "Too many storage obejcts found\n");
  EXPECT_STREQ(qd3d_reader_error_text(12045), "ftell() failed\n");
  EXPECT_EQ(qd3d_reader_error_text(12052), nullptr);
  EXPECT_EQ(qd3d_reader_error_text(0), nullptr);
  int with_text = 0;
  for (std::int32_t code = 11990; code < 12060; ++code) with_text += qd3d_reader_error_text(code) != nullptr;
  EXPECT_EQ(with_text, 52);  // 12000 to 12053 but 12039 (a cut is said as every cut file is) and 12052
}

TEST_F(QD3D_Entry, OptionFileRoundTripAndRestoreRules) {
  const std::string probe_path = write("p.3dmf", "3DMF" + std::string(20, '\0'));
  // Values given through the arrays stay for later calls.
  run_entry(ImportConverter_QD3D, probe_path,
            {{"print_statistics", 0}, {"select_flags", 0x12345678}, {"texture_dest_directory", 0, "  /tmp/tx  "},
             {"texture_dest_directory_type", 0, "use_specific_directory"}, {kProbeOptionName, 0, probe_path.c_str()}});
  EXPECT_EQ(qd3d_print_statistics, 0);
  EXPECT_EQ(qd3d_import_select_flag, 0x12345678);
  EXPECT_STREQ(qd3d_textures_directory, "/tmp/tx");
  EXPECT_EQ(qd3d_texture_directory_dst, 2);

  std::string path = (scratch_dir() / "qd3d.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_QD3D(path, nullptr), 0);
  const std::string saved = read(path);
  EXPECT_NE(saved.find("# Default options for the Apple Quickdraw 3D geometry import converter.\n"), std::string::npos);
  EXPECT_NE(saved.find("select_flags = 305419896\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("texture_dest_directory_type = use_specific_directory\n"), std::string::npos);
  EXPECT_NE(saved.find("texture_dest_directory = \"/tmp/tx\"\n"), std::string::npos);
  EXPECT_LT(saved.find("output_debug_info"), saved.find("print_statistics"));

  run_entry(ImportConverter_QD3D, probe_path,
            {{"print_statistics", 1}, {"select_flags", 7}, {"texture_dest_directory", 0, "   "},
             {kProbeOptionName, 0, probe_path.c_str()}, {"print_warnings", 1}});
  EXPECT_STREQ(qd3d_textures_directory, "/tmp/tx");  // blanks leave the directory
  EXPECT_EQ(qd3d_print_warnings, 0);                 // after the probe: not taken
  ASSERT_EQ(RestoreImportConvertOptions_QD3D(path, nullptr), 0);
  EXPECT_EQ(qd3d_print_statistics, 0);
  EXPECT_EQ(qd3d_import_select_flag, 0x12345678);

  std::string cut = write("cut.ini", "[Preferences]\nselect_flags = 64\nno equals here\nprint_statistics = 1\n");
  ASSERT_EQ(RestoreImportConvertOptions_QD3D(cut, nullptr), 0);
  EXPECT_EQ(qd3d_import_select_flag, 64);
  EXPECT_EQ(qd3d_print_statistics, 0);  // after the malformed line: not read

  std::string empty_dir = write("dir.ini", "texture_dest_directory = \"\"\n");
  ASSERT_EQ(RestoreImportConvertOptions_QD3D(empty_dir, nullptr), 0);
  EXPECT_EQ(qd3d_textures_directory, nullptr);
  std::string missing = (scratch_dir() / "none.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_QD3D(missing, nullptr), 1);
  qd3d_print_statistics = 1;
}

TEST_F(QD3D_Entry, CleanFileWithoutGeometryGivesTheRootInstance) {
  const std::string text = write("clean.3dmf", "3DMetafile ( 1 6 Normal > )\nCString ( \"hello\" )\n");
  ASSERT_EQ(import(text), 0) << printed();
  EXPECT_NE(instance("clean"), nullptr);
  const std::string bin = write("cleanbin.3dmf", header() + obj("strc", std::string("hi\0\0", 4)));
  ASSERT_EQ(import(bin), 0) << printed();
  EXPECT_NE(instance("cleanbin"), nullptr);
  EXPECT_NE(printed().find("\nQuickDraw 3D parsing statistics:\n\tPolygons            = 0\n"), std::string::npos);
}

TEST_F(QD3D_Entry, ShortObjectEndsTheReadButKeepsWhatCameBefore) {
  // The third object is a Triangle two floats short.
  const std::string path = write("short.3dmf", header() + obj("strc", std::string("hi\0\0", 4)) +
                                                   obj("trng", floats({0, 0, 0, 1, 0, 0, 0})) + box());
  EXPECT_EQ(import(path), 12004);
  const std::string out = printed();
  EXPECT_NE(out.find("Read failed for object #3. Error = 12004.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Can't parse file\n"), std::string::npos);
  EXPECT_NE(out.find("QuickDraw 3D parsing statistics:"), std::string::npos);
  EXPECT_NE(instance("short"), nullptr);  // made before the failure, kept
}

// A file that ends inside a group (its EndGroup records cut off) keeps
// what it holds and says it was cut short; a whole one says nothing.
TEST_F(QD3D_Entry, AFileEndingInsideAGroupIsSaidToBeCut) {
  const std::string grouped = header() + begin_group("grop") + cntr(box());
  const std::string text = "3DMetafile ( 1 6 Normal > )\nBeginGroup ( Group ( ) )\nContainer ( Box ( 1 0 0 0 1 0 0 0 1 0 0 0 ) )\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;  // after the byte the file ends at; null: nothing
  };
  const Case cases[] = {
      {"whole.3dmf", grouped + end_group(), nullptr},
      {"cut1.3dmf", grouped, ", inside 1 group, without its EndGroup; what it holds is read."},
      {"cut2.3dmf", header() + begin_group("dspg") + grouped + end_group(),
       ", inside 1 group, without its EndGroup;"},
      {"cut3.3dmf", header() + begin_group("dspg") + grouped,
       ", inside 2 groups, without their EndGroups;"},
      {"cuttext.3dmf", text, ", inside 1 group, without its EndGroup;"},
      {"wholetext.3dmf", text + "EndGroup ( )\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages().clear();
    vx_reports::reports().clear();
    const int before = objects();
    ASSERT_EQ(import(write(c.name, c.bytes)), 0) << printed();
    EXPECT_GT(objects(), before);
    std::string said = printed();
    for (const auto& r : vx_reports::reports()) said += r.text;
    if (c.said)
      EXPECT_NE(said.find(std::string(c.name) + "' is cut short: it ends at byte " + std::to_string(c.bytes.size()) +
                          c.said),
                std::string::npos)
          << said;
    else
      EXPECT_EQ(said.find("is cut short"), std::string::npos) << said;
  }
}

// Every cut of a group of a box after the header: said with the byte it
// ends at, inside an object (the objects before it kept) or inside the
// group; the import goes on with what was read once the box is whole. Cut
// before, it keeps only objects that are no part of the scene (the group's
// start): nothing is read, and the input fails.
TEST_F(QD3D_Entry, EveryCutInsideAnObjectOrAGroupIsSaid) {
  const std::string whole = header() + begin_group("grop") + cntr(box()) + end_group();
  const std::size_t box_whole = whole.size() - end_group().size();
  const std::filesystem::path path = scratch_dir() / "cut.3dmf";
  import_io_test::every_cut(path, whole, header().size() + 1, [&](std::size_t length) {
    messages().clear();
    const int status = import(path.string());
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    if (length == whole.size()) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(cut, nullptr);
      return;
    }
    ASSERT_NE(cut, nullptr) << length;
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", inside "), std::string::npos)
        << cut->text;
    EXPECT_EQ(status, length < box_whole ? 1 : 0) << cut->text;
    if (length < box_whole) {
      EXPECT_NE(cut->text.find("nothing before it is whole"), std::string::npos) << cut->text;
      EXPECT_TRUE(import_io_test::nothing_imported()) << length;
    }
  });
}

// A binary file cut inside its 24-byte header, or inside or before the
// table of contents its header names, is said to be cut, at its last byte,
// as every reader says it: not as a reader code.
TEST_F(QD3D_Entry, AFileCutBeforeItsFirstObjectIsSaidToBeCut) {
  // A table of contents after the header, cut after its first word.
  const std::string toc_cut =
      obj("3DMF", std::string("\0\1\0\6", 4) + be32(0) + be32(0) + be32(24)) + "toc " + be32(100);
  struct Case {
    std::string bytes;
    const char* inside;
  } cases[] = {
      {header().substr(0, 4), "inside its 24-byte header"},
      {header().substr(0, 12), "inside its 24-byte header"},
      {header().substr(0, 23), "inside its 24-byte header"},
      {toc_cut, "inside a table of contents its header names"},
      // A table of contents named past the end.
      {obj("3DMF", std::string("\0\1\0\6", 4) + be32(0) + be32(0) + be32(4096)) + cntr(box()),
       "before the table of contents its header names at byte 4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    messages().clear();
    vx_reports::reports().clear();
    EXPECT_EQ(import(write("head.3dmf", c.bytes)), 1);
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    ASSERT_NE(cut, nullptr) << printed();
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(c.bytes.size()) + ", " + c.inside),
              std::string::npos)
        << cut->text;
    EXPECT_EQ(printed().find("12037"), std::string::npos) << printed();
    EXPECT_EQ(printed().find("EOF found"), std::string::npos) << printed();
    EXPECT_EQ(printed().find("fSeek"), std::string::npos) << printed();
  }
}

TEST_F(QD3D_Entry, NotAMetafileIsRefused) {
  const std::string path = write("x.3dmf", "x");
  EXPECT_EQ(import(path), 1);
  EXPECT_NE(printed().find("Input file is not in the Apple QuickDraw 3D format. Aborting.\n"), std::string::npos);
  EXPECT_EQ(instance("x"), nullptr);
}

TEST_F(QD3D_Entry, DebugFileGoesToTheWorkingDirectory) {
  const auto dir = scratch_dir() / "work";
  std::filesystem::create_directories(dir);
  Lx_Set_Environment("LM_WORKING_DIR", dir.c_str());
  const std::string path = write("dbg.3dmf", header() + cntr(box()) + begin_group("grop") + end_group());
  ASSERT_EQ(import(path, {{"output_debug_info", 1}}), 0) << printed();
  const std::string trace = read((dir / "debug_qd.txt").string());
  EXPECT_NE(trace.find("\tMetafile header information:\n\t\tMajor file version: 1\n\t\tMinor file version: 6\n"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("Object type: cntr\n\t{ /* ObjectContainerBegin */\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Sending box data to the renderer.\n"), std::string::npos);
  EXPECT_NE(trace.find("} /* EndGroup */\n"), std::string::npos);
  run_entry(ImportConverter_QD3D, path, {{"output_debug_info", 0}, {kProbeOptionName, 0, path.c_str()}});
}

int abort_at_once(Import_Progress_Record*) { return 1; }

TEST_F(QD3D_Entry, AbortClosesTheStreamAndRemovesWhatWasMade) {
  const std::string path = write("abort.3dmf", header() + cntr(box()));
  const int before = open_descriptors();
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, abort_at_once, nullptr, keep_message};
  Import_IO_Set_Callbacks(&callbacks);
  EXPECT_EQ(import(path), 1);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(instance("abort"), nullptr);
  EXPECT_EQ(QD3D_GetStackTop(), nullptr);
}

// Files made to exhaust the importer end with a message or read through,
// quickly and without a crash.
TEST_F(QD3D_Entry, HostileFilesEndCleanly) {
  std::string end_groups = header() + cntr(box());
  for (int i = 0; i < 10000; ++i) end_groups += end_group();
  std::string nested = header();
  for (int i = 0; i < 100000; ++i) nested += begin_group("info");
  nested += cntr(box());
  std::string nested_named = header();
  for (int i = 0; i < 20000; ++i) nested_named += begin_group("grop");
  const std::string huge_mesh = header() + obj("mesh", words({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0}));
  const std::string huge_grid = header() + cntr(obj("trig", words({65536, 65536}) + floats({0, 0, 0})));
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"endgroups.3dmf", end_groups, 0},
      {"nested.3dmf", nested, 0},
      // Groups the file never ends, holding nothing: nothing is read.
      {"nested_named.3dmf", nested_named, 1},
      {"huge_mesh.3dmf", huge_mesh, 12004},
      {"huge_grid.3dmf", huge_grid, 12004},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(import(write(c.name, c.bytes)), c.status) << c.name << printed();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(vx_test_support::kHangSeconds)) << c.name;
    EXPECT_EQ(QD3D_GetStackTop(), nullptr) << c.name;
  }
}

}  // namespace

namespace {

using namespace importer_test;

class QD3D_Program : public Vx_Run {};

TEST_F(QD3D_Program, CleanFileSucceedsAndAShortObjectFailsTheFile) {
  vx_test_support::Write_File(dir / "clean.3dmf", "3DMetafile ( 1 6 Normal > )\nCString ( \"hi\" )\n");
  vx_test_support::Write_File(dir / "short.3dmf", "3DMetafile ( 1 6 Normal > )\nContainer ( Box ( 1 0 0 0 1 0 0 0 1 0 0 0 ) )\n"
                                                  "Triangle ( 1 2 )\n");
  const auto clean = vx({"-i", "3dmf", "-o=wave", "-od=out", "clean.3dmf"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "clean.obj"));
  const auto bad = vx({"-i", "3dmf", "-o=wave", "-od=out", "short.3dmf"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Read failed for object #5. Error = 12004.\nCan't parse file\n"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("QuickDraw 3D parsing statistics:"), std::string::npos);
  EXPECT_NE(bad.err.find("Error reading from input file 'short.3dmf'."), std::string::npos) << bad.err;
}

// The scene that reaches every output, through vx to STL in each form;
// Debian's assimp reads what was written.
TEST_F(QD3D_Program, EveryFormOfTheImporterSceneBecomesStlThatAssimpReads) {
  std::map<std::string, long> faces;
  for (const char* form : {"binary", "swapped", "text"}) {
    SCOPED_TRACE(form);
    const std::string name = std::string("importer_") + form;
    copy_fixture("3dmf", name + ".3dmf");
    const auto r = vx({"-i", "3dmf", "-o=stl", "-od=out", name + ".3dmf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("writing 'trimesh': 2 polygons."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("writing 'cylinder': 48 polygons."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exported 21 objects"), std::string::npos) << r.out;
    const auto info = run("/usr/bin/assimp", {"info", "out/" + name + ".stl"});
    ASSERT_EQ(info.status, 0) << info.out << info.err;
    EXPECT_NE(info.out.find("Meshes:             18\n"), std::string::npos) << info.out;
    const auto at = info.out.find("Faces:");
    ASSERT_NE(at, std::string::npos) << info.out;
    faces[form] = std::strtol(info.out.c_str() + at + 6, nullptr, 10);
    EXPECT_GT(faces[form], 8000) << info.out;
  }
  EXPECT_EQ(faces["binary"], faces["swapped"]);
  EXPECT_EQ(faces["text"], faces["binary"]);
}

}  // namespace
