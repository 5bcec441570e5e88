// The trueSpace reader: the probe, the header test, the two passes over
// the chunks, refused and unknown chunks, statistics, the debug file, the
// option file, and damaged files, which are reported with their chunk and
// leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/translator/importers/truespace/cob_test_support.h"

namespace {

using namespace cob_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CobReader : public Cob_Import {
 protected:
  vx_test_support::Scratch_Dir dir;
};

TEST_F(CobReader, TheProbeAnswersOneOnlyForBinaryFiles) {
  Write_File(dir / "short.cob", "Caligari V00.01B");
  const struct {
    std::string path;
    int answer;
  } cases[] = {{fixture("scene.cob"), 1},
               {fixture("ascii.cob"), -2},
               {fixture("not_cob.cob"), -2},
               {(dir / "short.cob").string(), -2},
               {(dir / "missing.cob").string(), -1}};
  for (const auto& c : cases) {
    const char* names[] = {"validate_header_2", nullptr};
    const void* values[] = {c.path.c_str(), nullptr};
    std::int32_t status = 99;
    ImportConverter_Caligari(names, values, &status, nullptr);
    EXPECT_EQ(status, c.answer) << c.path;
  }
  EXPECT_EQ(instances(), 0);
}

TEST_F(CobReader, AsciiOtherHeadersAndMissingFilesFail) {
  EXPECT_EQ(import("ascii.cob"), 1);
  EXPECT_TRUE(messages_contain("This input file is in the ASCII format of the Caligari trueSpace file format. This "
                               "is not supported, only the binary format. Aborting.\n"));
  EXPECT_EQ(import("not_cob.cob"), 1);
  EXPECT_TRUE(messages_contain("The input file is either not a binary Caligari .cob file or a .scn file, or the "
                               "version number is not recognized.\n"));
  EXPECT_TRUE(scene_is_empty());

  EXPECT_EQ(import_path((dir / "missing.cob").string()), 1);
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_OPEN_READ"));
  // A read that fails (here: a folder) is a failure, not an empty success.
  EXPECT_EQ(import_path(dir.path.string()), 1);
  EXPECT_TRUE(scene_is_empty());
}

TEST_F(CobReader, DamagedFilesNameTheirChunkAndLeaveNothing) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"no_end.cob", "no_end.cob' is cut short: it ends at byte 551, before its \"END \" chunk, inside the chunk "
                     "header at byte 551; nothing before it is whole"},
      {"negative_length.cob", "Tried to skip over block 'Zzzz' which has an unknown block size. Aborting."},
      {"chunk_past_file.cob",
       "is cut short: it ends at byte 631, inside chunk 'PolH' (polygon chunk) at byte 551, which declares 400 bytes "
       "of data; nothing before it is whole"},
      {"vertex_count_past_chunk.cob",
       "Chunk 'PolH' (polygon chunk) at file offset 227h: its vertex count (100000) does not fit in the 390 bytes "
       "left of the chunk"},
      {"face_count_past_chunk.cob", "Chunk 'PolH' (polygon chunk) at file offset 227h: its face count (2147483647)"},
      {"name_past_chunk.cob", "Chunk 'Grou' (group chunk) at file offset 227h: its name runs past the end of its 15 "
                              "bytes of data"},
  };
  for (const auto& c : cases) {
    messages().clear();
    vx_reports::reports().clear();
    EXPECT_EQ(import(c.file), 1) << c.file;
    EXPECT_TRUE(import_io_test::said(c.message)) << c.file;
    EXPECT_TRUE(scene_is_empty()) << c.file;
  }
}

TEST_F(CobReader, EveryCutOfASceneFailsCleanly) {
  // Cut anywhere, the file has no "END " chunk: the first pass ends it
  // before anything is made.
  const std::string scene = bytes_of(fixture("scene.cob"));
  for (std::size_t cut = 0; cut + 20 < scene.size(); cut += 31) {
    Write_File(dir / "cut.cob", scene.substr(0, cut));
    ASSERT_EQ(import_path((dir / "cut.cob").string()), 1) << cut;
    ASSERT_TRUE(scene_is_empty()) << cut;
  }
}

TEST_F(CobReader, RefusedVersionsAndUnknownChunksAreSkipped) {
  ASSERT_EQ(import("versions.cob"), 0);
  EXPECT_NE(import_io_test::mesh_of("newer"), nullptr);  // 0.8: major version 0
  EXPECT_EQ(import_io_test::object("older"), nullptr);   // 1.8
  // Reported in both passes.
  EXPECT_TRUE(message_count_is(
      "Polygon data chunk, revision 1.8, is not supported by this software. Skipping chunk.\n", 2));
  EXPECT_FALSE(messages_contain("Skipping unknown main level opcode 'Unit'"));

  ASSERT_EQ(import("versions.cob", {{"print_warnings", 1}}), 0);
  EXPECT_TRUE(messages_contain("Offset 42e. Skipping unknown main level opcode 'Unit'.\n"));
  EXPECT_TRUE(messages_contain("Offset 227. Skipping polygon chunk opcode 'PolH'.\n"));
}

TEST_F(CobReader, StatisticsBlock) {
  ASSERT_EQ(import("scene.cob", {{"print_statistics", 1}}), 0);
  const std::string block =
      "Caligari trueSpace import parsing statistics:\n"
      "\tNumber of objects created = 4\n"
      "\tNumber of polygons output = 24\n"
      "\tNumber of cameras created = 2\n"
      "\tNumber of lights created = 3\n"
      "\tNumber of surfaces created = 3\n";
  std::string printed;
  for (const auto& m : messages()) printed += m;
  EXPECT_NE(printed.find(block), std::string::npos) << printed;

  messages().clear();
  ASSERT_EQ(import("scene.cob", {{"print_statistics", 0}}), 0);
  EXPECT_FALSE(messages_contain("parsing statistics"));
}

TEST_F(CobReader, DebugFileGoesToTheWorkingFolder) {
  Lx_Set_Environment("LM_WORKING_DIR", dir.path.string().c_str());
  ASSERT_EQ(import("scene.cob", {{"output_debug_info", 1}}), 0);
  const std::string debug = Read_File(dir / "debugcob.txt");
  EXPECT_NE(debug.find("Offset 20. Reading packet, opcode = 'Mat1', length = "), std::string::npos);
  EXPECT_NE(debug.find("\tParent = 10, chunk id = 11, minor version = 5\n"), std::string::npos);
  EXPECT_NE(debug.find("\tMaterial number =  3\n"), std::string::npos);
  EXPECT_NE(debug.find("\tLight = sun\n"), std::string::npos);
  EXPECT_NE(debug.find("\tViewport flags for: Perspective view\n"), std::string::npos);
  EXPECT_NE(debug.find("Viewport information for: Camera view\n"), std::string::npos);
  EXPECT_NE(debug.find("Camera: cam1\n\tLocal axes matrix:\n"), std::string::npos);
  // The unknown chunk's skip line in both passes.
  std::size_t skips = 0;
  for (std::size_t at = debug.find("Skipping unknown main level opcode 'Zzzz'"); at != std::string::npos;
       at = debug.find("Skipping unknown main level opcode 'Zzzz'", at + 1))
    ++skips;
  EXPECT_EQ(skips, 2u);

  // A fatal message is kept there too.
  ASSERT_EQ(import("no_end.cob", {{"output_debug_info", 1}}), 1);
  EXPECT_NE(Read_File(dir / "debugcob.txt").find("before its \"END \" chunk"), std::string::npos);

  // Without the variable the file is made in the current folder.
  Lx_Set_Environment("LM_WORKING_DIR", "");
  vx_test_support::Scratch_Dir here;
  vx_test_support::Current_Directory in(here.path);
  ASSERT_EQ(import("holes.cob", {{"output_debug_info", 1}}), 0);
  EXPECT_TRUE(std::filesystem::exists(here / "debugcob.txt"));
}

TEST_F(CobReader, OptionFileKeepsTheSixOptions) {
  cob_init_import_variables();
  cob_doing_normal_smoothing = 1;
  cob_print_warnings = cob_output_debug_info = cob_remove_double_sided_polys = 0;
  cob_remove_redundant_materials = 1;
  cob_print_statistics = 1;
  std::string file = (dir / "true.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_Caligari(file, nullptr), 0);
  EXPECT_EQ(Read_File(file),
            "# Default options for the Caligari trueSpace geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "do_normal_smoothing = 1\nprint_statistics = 1\nprint_warnings = 0\noutput_debug_info = 0\n"
            "remove_dbl_sided_polygons = 0\nremove_redundant_materials = 1\n");
  cob_remove_redundant_materials = 0;
  cob_print_statistics = 0;
  ASSERT_EQ(RestoreImportConvertOptions_Caligari(file, nullptr), 0);
  EXPECT_EQ(cob_remove_redundant_materials, 1);
  EXPECT_EQ(cob_print_statistics, 1);
  std::string missing = (dir / "none.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_Caligari(missing, nullptr), 1);
  cob_remove_redundant_materials = 0;
  cob_print_statistics = 0;
}

}  // namespace
