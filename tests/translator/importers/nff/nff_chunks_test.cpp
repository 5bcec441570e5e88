// NFF text read in chunks of whole lines whose words are turned into
// numbers on several workers: the scene, the messages with their line
// numbers and the progress polls are those of one thread reading the file
// word by word, wherever the chunks' borders fall.
#include <cstdio>

#include "tests/support/chunked_runs.h"
#include "tests/translator/importers/importer_test_support.h"
#include "toolkit/scene/scene_record.h"
#include "translator/importers/nff/nff_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Write_File;

std::vector<std::string>& polls() {
  static std::vector<std::string> kept;
  return kept;
}

int keep_poll(Import_Progress_Record* r) {
  polls().push_back(std::to_string(r->bytes_read) + "/" + std::to_string(r->file_length) + " " +
                    std::to_string(r->count2));
  return 0;
}

std::string bits(const float* values, int n) {
  std::string out;
  char number[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(number, sizeof number, "%a ", static_cast<double>(values[i]));
    out += number;
  }
  return out;
}

// What an import left: every object with its mesh to the last bit, the
// lights, the camera and the background, then every message and poll.
std::string scene_and_messages() {
  std::string out;
  for (const Comm_Type* node = curr_scene->objects.head; node; node = node->next) {
    float low[3] = {}, high[3] = {};
    Lx_Inquire_Object(node->name, Lt_BOUNDINGBOX, low, high, Lt_CMDEND);
    out += std::string("object ") + node->name + " " + bits(low, 3) + bits(high, 3) + "\n";
    const LX_IndexedPolygons_Struct* mesh = mesh_of(node->name);
    if (!mesh) continue;
    std::int64_t corners = 0;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      out += std::to_string(mesh->vertices_per_polygon[p]) + ",";
      corners += mesh->vertices_per_polygon[p];
    }
    out += "\n";
    for (std::int32_t i = 0; i < mesh->vertices.count; ++i) out += bits(&mesh->vertices.values[i].x, 3);
    out += "\n";
    for (std::int32_t i = 0; i < mesh->normals.count; ++i) out += bits(&mesh->normals.values[i].x, 3);
    out += "\n";
    for (std::int64_t i = 0; mesh->normals.indices && i < corners; ++i)
      out += std::to_string(mesh->normals.indices[i]) + ",";
    out += "\n";
  }
  for (const Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    float from[3] = {};
    Lx_Inquire_Light(node->name, Lt_SHINEFROM, from, Lt_CMDEND);
    out += std::string("light ") + node->name + " " + bits(from, 3) + "\n";
  }
  for (const Comm_Type* node = curr_scene->cameras.head; node; node = node->next) {
    float from[3] = {}, window[2] = {};
    Lx_Inquire_Camera(node->name, Lt_LOOKFROM, from, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
    out += std::string("camera ") + node->name + " " + bits(from, 3) + bits(window, 2) + "\n";
  }
  float background[3] = {};
  Lx_Inquire_Background(Lt_COLOR, background, Lt_CMDEND);
  out += "background " + bits(background, 3) + "\n";
  for (const std::string& m : messages()) out += "message " + m;
  for (const auto& r : toolkit_reports()) out += "report " + r.key + " " + r.text + "\n";
  for (const std::string& p : polls()) out += "poll " + p + "\n";
  return out;
}

// Records over several lines, a comment, a cone skipped with its lines, a
// fill, a stray word read again as a record word, broken records dropped
// with their lines.
const char kRecords[] =
    "# a comment 1 2 3\n"
    "v\n"
    "from 0 0 10\n"
    "at 0 0 0\n"
    "up 0 1 0\n"
    "angle 45\n"
    "hither 1\n"
    "resolution 512 512\n"
    "b 0.1 0.2\n"
    "0.3\n"
    "l 1 2 3\n"
    "l 4\n"
    "5 6\n"
    "c\n"
    "0 0 0 1\n"
    "0 0 1 1\n"
    "f 1 0 0 0.5 0.5 0 0 1.5\n"
    "p 3\n"
    "0 0 0\n"
    "1 0 0\n"
    "0 1 0\n"
    "p 4 0 0 1 1 0 1 1 1 1 0 1 1\n"
    "pp 3\n"
    "0 0 2 0 0 1\n"
    "1 0 2 0 1 0\n"
    "0 1 2 1 0 0\n"
    "s 0 0 0 1\n"
    "p 3 0 0 0 1 x 0\n"
    "0 1 0\n"
    "17 stray numbers on a line\n"
    "p 3\n"
    "0 0 5\n"
    "1 0 5\n"
    "0 1 5\n"
    "s 1 1 1 -2\n"
    "p 0\n"
    "p -1\n"
    "pp three\n"
    "l 1 2 1e3x\n"
    "v from 1 2 3 at 0 0 0 up 0 0 1 angle 30 hither 0 resolution 1 x\n"
    "p 3 1 1 1 2 2 2\n"
    "3 3 3\n";

class NffChunks : public Import_IO_Test {};

// A toolkit of its own for each run, whose reports and messages are kept.
void fresh_run() {
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture(import_io_test::keep_toolkit_report);
  messages().clear();
  toolkit_reports().clear();
  polls().clear();
  Import_IO_Callbacks callbacks{24, nullptr, nullptr, keep_poll, nullptr, keep_message};
  Import_IO_Set_Callbacks(&callbacks);
}

TEST_F(NffChunks, ReadInChunksOnManyWorkersGivesWhatOneThreadGives) {
  std::string many;
  for (int i = 0; i < 80; ++i)
    many += "p 3\n" + std::to_string(i) + " 0 0\n" + std::to_string(i) + ".5 1e-3 0\n" + std::to_string(i) +
            " 1 -2.5e1\n";
  std::string blanks = kRecords;
  for (std::size_t i = 0; i < blanks.size(); i += 3)
    if (blanks[i] == ' ') blanks[i] = i % 2 ? '\v' : '\f';
  std::string cut = kRecords;
  cut.resize(cut.rfind("2 2 2"));
  // Blocks of corners numbered on several workers, whose boxes are
  // joined: the lowest and highest values (0 and -0 alike) in several.
  std::string large = "p 3 -0 0 0 0 -0 0 0 0 -0\n";
  for (int i = 0; i < 50000; ++i) large += "p 3 1 2 3 2 1 3 3 2 1\n";
  large += "p 3 0 -0 0 -0 0 0 -5 0 7\n";
  const std::string long_word = "p 3 0 0 0 1 0 0 " + std::string(300, '0') + "1 1 0\n";
  const struct Case {
    const char* what;
    std::string text;
    const char* first_line = nullptr;  // the object and its box, where it matters
  } cases[] = {
      {"LF", kRecords},
      {"CR LF", test_threads::With_Line_Ends(kRecords, "\r\n")},
      {"CR", test_threads::With_Line_Ends(kRecords, "\r")},
      {"byte-order mark", "\xEF\xBB\xBF" + test_threads::With_Line_Ends(kRecords, "\r\n")},
      {"vertical tabs and form feeds as blanks", blanks},
      {"cut inside a record", cut},
      {"a count beyond the bytes left", many + "p 30000\n0 0 0\n1 1 1\n"},
      {"a patch count beyond the bytes left", std::string(kRecords) + "pp 4\n0 0 0 0 0 1\n0 0 0 0 0 1\n1 1 1 0 0 1\n"},
      {"many polygons, polled", many + kRecords},
      {"more corners than a block", large,
       "object single polygons -0x1.4p+2 0x0p+0 0x0p+0 0x1.8p+1 0x1p+1 0x1.cp+2 "},
      {"long words", long_word + "# " + std::string(500, 'x') + "\n" + long_word},
  };
  vx_test_support::Scratch_Dir dir;
  for (const Case& c : cases) {
    Write_File(dir / "chunked.nff", c.text);
    const std::string path = (dir / "chunked.nff").string();
    const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
        c.what,
        fresh_run,
        [&] {
          EXPECT_EQ(run_entry(ImportConverter_Haines_NFF, path), 0);
          return scene_and_messages();
        });
    EXPECT_NE(one_thread.find("object "), std::string::npos) << c.what << "\n" << one_thread;
    if (c.first_line) {
      EXPECT_EQ(one_thread.substr(0, one_thread.find('\n')), c.first_line) << c.what;
    }
  }
}

// A number the scene cannot hold refuses the file on every crew with the
// same message, naming its line and the number.
TEST_F(NffChunks, ANumberTheSceneCannotHoldRefusesTheFileOnEveryCrew) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "p 3\n" + std::to_string(i) + " 0 0\n1 1 0\n0 1 0\n";
  vx_test_support::Scratch_Dir dir;
  for (const char* bad : {"inf", "-1e39", "nan"}) {
    Write_File(dir / "chunked.nff", many + "p 3 0 0 0 1 0 0\n0 " + bad + " 0\n" + many);
    const std::string path = (dir / "chunked.nff").string();
    const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
        bad,
        fresh_run,
        [&] {
          EXPECT_EQ(run_entry(ImportConverter_Haines_NFF, path), 1);
          return scene_and_messages();
        });
    EXPECT_NE(one_thread.find("' failed: line 162 holds the number '" + std::string(bad) + "'"), std::string::npos)
        << one_thread;
    EXPECT_EQ(one_thread.find("object "), std::string::npos) << one_thread;
  }
}

}  // namespace
