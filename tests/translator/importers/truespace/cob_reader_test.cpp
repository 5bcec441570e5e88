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

// Where each chunk of a file ends, up to its "END " chunk.
std::vector<std::size_t> chunk_ends(const std::string& file) {
  std::vector<std::size_t> ends;
  for (std::size_t at = kCobHeaderBytes; at + kCobChunkHeaderBytes <= file.size();) {
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(file[at + 16 + i]);
    if (file.compare(at, 4, "END ") == 0) break;
    at += kCobChunkHeaderBytes + length;
    ends.push_back(at);
  }
  return ends;
}

class CobReader : public Cob_Import {
 protected:
  vx_test_support::Scratch_Dir dir;
};

// The probe takes a trueSpace file of either form: the ASCII one is then
// refused by the reader, saying why, rather than left undetermined.
TEST_F(CobReader, TheProbeAnswersOneForEitherForm) {
  Write_File(dir / "short.cob", "Caligari V00.01B");
  const struct {
    std::string path;
    int answer;
  } cases[] = {{fixture("scene.cob"), 1},
               {fixture("ascii.cob"), 1},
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
      {"negative_length.cob", "Tried to skip over block 'Zzzz' which has an unknown block size. Aborting."},
      {"vertex_count_past_chunk.cob",
       "Chunk 'PolH' (polygon chunk) at file offset 227h: its vertex count (100000) does not fit in the 390 bytes "
       "left of the chunk"},
      {"face_count_past_chunk.cob", "Chunk 'PolH' (polygon chunk) at file offset 227h: its face count (2147483647)"},
      {"name_past_chunk.cob", "Chunk 'Grou' (group chunk) at file offset 227h: its name runs past the end of its 15 "
                              "bytes of data"},
  };
  for (const auto& c : cases) {
    import_io_test::fresh_scene();
    EXPECT_EQ(import(c.file), 1) << c.file;
    EXPECT_TRUE(import_io_test::said(c.message)) << c.file;
    EXPECT_TRUE(scene_is_empty()) << c.file;
  }
}

// Files cut short, which have no "END " chunk: the chunks before the cut
// are read, and said to be kept, or the file fails with nothing whole.
TEST_F(CobReader, FilesCutShortKeepTheChunksReadWhole) {
  const struct {
    const char* file;
    const char* message;
    int status;
  } cases[] = {
      {"no_end.cob", "no_end.cob' is cut short: it ends at byte 551, before its \"END \" chunk, inside the chunk "
                     "header at byte 551; the 1 object read whole before it is kept", 0},
      {"chunk_past_file.cob",
       "is cut short: it ends at byte 631, inside chunk 'PolH' (polygon chunk) at byte 551, which declares 400 bytes "
       "of data; the 1 object read whole before it is kept", 0},
  };
  for (const auto& c : cases) {
    import_io_test::fresh_scene();
    EXPECT_EQ(import(c.file), c.status) << c.file;
    EXPECT_TRUE(import_io_test::said(c.message)) << c.file;
  }
}

// Cuts of a scene, each said with the byte it ends at: what is kept
// is what the chunks whole before the cut make, as in a file of those
// chunks and the "END " chunk; with nothing made the file fails and
// leaves nothing.
TEST_F(CobReader, CutsKeepWhatTheirWholeChunksMake) {
  const std::string scene = bytes_of(fixture("scene.cob"));
  const std::vector<std::size_t> ends = chunk_ends(scene);
  ASSERT_EQ(ends.back() + kCobChunkHeaderBytes, scene.size());
  const std::string end_chunk = scene.substr(ends.back());
  // What the first n chunks make, from a file of them ended by "END ".
  std::vector<std::string> made;
  for (std::size_t n = 0; n <= ends.size(); ++n) {
    const std::filesystem::path folder = dir / "first" / std::to_string(n);
    std::filesystem::create_directories(folder);
    Write_File(folder / "cut.cob", scene.substr(0, n ? ends[n - 1] : kCobHeaderBytes) + end_chunk);
    import_io_test::fresh_scene();
    EXPECT_EQ(import_path((folder / "cut.cob").string()), 0) << n;
    made.push_back(import_io_test::scene_summary());
  }
  // A scene import costs a texture search: the cuts are those at each chunk
  // boundary, inside the header after it and in the data before it, not
  // every length.
  std::vector<std::size_t> lengths{0, kCobHeaderBytes - 1};
  for (std::size_t end : ends) lengths.insert(lengths.end(), {end - 1, end, end + kCobChunkHeaderBytes / 2});
  for (std::size_t length : lengths) {
    Write_File(dir / "cut.cob", scene.substr(0, length));
    import_io_test::fresh_scene();
    const int status = import_path((dir / "cut.cob").string());
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    if (length < kCobHeaderBytes) {  // no trueSpace file
      EXPECT_EQ(status, 1) << length;
      EXPECT_EQ(cut, nullptr) << length;
      continue;
    }
    ASSERT_NE(cut, nullptr) << length;
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
    std::size_t whole = 0;
    while (whole < ends.size() && ends[whole] <= length) ++whole;
    if (made[whole] == made[0]) {  // nothing but the import's root
      EXPECT_EQ(status, 1) << cut->text;
      EXPECT_TRUE(scene_is_empty()) << length;
      continue;
    }
    EXPECT_EQ(status, 0) << cut->text;
    EXPECT_EQ(import_io_test::scene_summary(), made[whole]) << length;
  }
}

// A chunk of an unknown kind at each chunk boundary of a scene is passed
// over by its length, said once where it stands, and the scene is read
// as without it.
TEST_F(CobReader, AnUnknownChunkAtEachBoundaryIsPassedOver) {
  const std::string scene = bytes_of(fixture("scene.cob"));
  ASSERT_EQ(import_path(fixture("scene.cob"), {{"print_warnings", 1}}), 0);
  const std::string whole = import_io_test::scene_summary();
  const int passed_over = vx_reports::count("ERR_FILE_RECORD_PASSED_OVER");  // the scene's own 'Zzzz'
  std::filesystem::create_directory(dir / "unknown");
  const std::filesystem::path file = dir / "unknown" / "scene.cob";  // the root instance is named by the file
  // "Qqqq" 1.0, id 9999, no parent, 4 bytes of data.
  const std::string unknown = std::string("Qqqq\1\0\0\0\x0f\x27\0\0\0\0\0\0\4\0\0\0abcd", 24);
  std::vector<std::size_t> at = chunk_ends(scene);
  at.insert(at.begin(), kCobHeaderBytes);
  for (std::size_t b : at) {
    Write_File(file, scene.substr(0, b) + unknown + scene.substr(b));
    import_io_test::fresh_scene();
    ASSERT_EQ(import_path(file.string(), {{"print_warnings", 1}}), 0) << b;
    EXPECT_EQ(import_io_test::scene_summary(), whole) << b;
    EXPECT_EQ(vx_reports::count("ERR_FILE_RECORD_PASSED_OVER"), passed_over + 1) << b;
    EXPECT_TRUE(import_io_test::said("holds a chunk of the unknown kind 'Qqqq', 4 bytes long at byte " +
                                     std::to_string(b) + ";"))
        << b;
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
  // An unknown chunk is said once, as a record passed over.
  EXPECT_TRUE(import_io_test::said("holds a chunk of the unknown kind 'Unit', 2 bytes long at byte 1070; it is "
                                   "passed over"));
  EXPECT_EQ(vx_reports::count("ERR_FILE_RECORD_PASSED_OVER"), 1);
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

  // A cut is kept there too.
  ASSERT_EQ(import("no_end.cob", {{"output_debug_info", 1}}), 0);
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
