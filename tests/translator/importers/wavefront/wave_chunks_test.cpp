// OBJ text read in chunks of whole lines whose point and face lines are
// read ahead on several workers: the tables, the line numbers and the messages are
// those of one thread reading the file line by line, wherever the chunks'
// borders fall.
#include <cstdio>

#include "tests/support/chunked_runs.h"
#include "tests/translator/importers/wavefront/wave_test_support.h"
#include "toolkit/runtime/text_chunks.h"
#include "translator/importers/wavefront/wave_point_lines.h"

namespace wave_test {
namespace {

class Wave_Chunks : public Wave_Test {};

std::string bits(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%a ", static_cast<double>(f));
  return text;
}

template <class List>
std::string numbers(const List& list) {
  std::string out;
  for (const auto& row : list) {
    for (const auto value : row) out += bits(static_cast<float>(value));
    out += "\n";
  }
  return out;
}

std::string ints(const std::vector<std::int32_t>& list) {
  std::string out;
  for (const std::int32_t i : list) out += std::to_string(i) + ",";
  return out + "\n";
}

// The tables the parse left and every message, in one text.
std::string tables_and_messages() {
  const Parsed& p = parsed();
  std::string out = numbers(p.vertices) + numbers(p.normals) + numbers(p.texture_vertices) +
                    numbers(p.parameter_vertices) + ints(p.vertex_indices) + ints(p.texture_indices) +
                    ints(p.normal_indices);
  for (const Parsed::Face& f : p.faces)
    out += ints(f.v) + ints(f.t) + ints(f.n) + f.material + "|" + f.mapping + "|" + f.group + "|" + f.object + "|" +
           std::to_string(f.smoothing) + "|" + std::to_string(f.flags) + "\n";
  for (const auto& [kind, text] : p.names) out += std::to_string(kind) + " " + text + "\n";
  out += "lines " + std::to_string(p.line_number) + ", polygons " + std::to_string(p.polygons_read) + "\n";
  for (const std::string& m : messages()) out += "message " + m;
  for (const auto& r : toolkit_reports()) out += "report " + r.key + " " + r.text + "\n";
  return out;
}

const char kPoints[] =
    "# points\n"
    "v 0 0 0\n"
    "v 1 0 0 0.5\n"
    "\n"
    "  \t v\t1 1 0\n"
    "v 0 1 0\n"
    "vt 0.5\n"
    "vt 1 2 3 4\n"
    "vn 0 0 1\n"
    "vn 1e38 -1e-50 2.5e+3\n"
    "vp 0.25\n"
    "g wall left\n"
    "usemtl red\n"
    "s 2\n"
    "f 1/1/1 2//1 3\n"
    "f -1 -2 -3 -4\n"
    "bogus line\n"
    "v 1 2\n"
    "vn 1 2\n"
    "vt\n"
    "v\n"
    "v    \n"
    "vx 1 2 3\n"
    "v 1 2 x\n"
    "v +1 -.5 2.\n"
    "f 1 2 9\n";

const char kBackslashes[] =
    "v 0 0 0\n"
    "v 1 0 \\\n"
    "  0\n"
    "v 1 1 0\n"
    "f 1 2 \\\n"
    "3\n"
    "f 3\\2 ignored\n"
    "\n"
    "v 7 7 7\n"
    "v 0 1 0\n"
    "# a comment \\\n"
    "v 2 2 2\n"
    "v 1 2 \\ 3 \\\n"
    "v 5 5 5\n"
    "v 6 6 6\n"
    "f 1 2 3 4\n";

// Face lines read ahead and faces the parser reads itself, side by side:
// every corner form, numbers past int32 and past 18 digits, comments,
// bad and relative indices, padding, implicit texture indices.
const char kFaces[] =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\nvn 0 1 0\n"
    "f 1/1/1 2/2/1 3/3/1 4/1/2\n"
    "f 1//1 2//1 3//2\n"
    "f\t1/1\t2/2 3/3   \n"
    "  f 1 2 3 # a comment\n"
    "f 1 2 3! a comment\n"
    "f 1 2 3#x\n"
    "f 1/1/1 2 3/3\n"
    "f 1//1 2 3//2\n"
    "f 1 2 5\n"
    "f 1/9 2/1 3/1\n"
    "f 1//7 2//1 3//1\n"
    "f 2147483648 1 2\n"
    "f 1 2 3/2147483648\n"
    "f 1234567890123456789 1 2\n"
    "f -1 -2 -3\n"
    "f 1 2 +3\n"
    "f 1 2 3\v\n"
    "f\n"
    "f \n"
    "f #\n"
    "fo 1 2 3\n"
    "f1 2 3\n"
    "f 1\n"
    "usemap grid\n"
    "f 1 2 3\n"
    "f 1/2 2 3\n"
    "usemap off\n"
    "f 1 2 3 4\n";

TEST_F(Wave_Chunks, TextReadInChunksOnManyWorkersParsesWhatOneThreadParses) {
  std::string no_last_end = kPoints;
  no_last_end.pop_back();
  std::string nul_inside = kPoints;
  nul_inside.insert(nul_inside.find("v 0 1 0") + 5, 1, '\0');
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"LF", kPoints},
      {"CR LF", test_threads::With_Line_Ends(kPoints, "\r\n")},
      {"CR", test_threads::With_Line_Ends(kPoints, "\r")},
      {"byte-order mark", "\xEF\xBB\xBFv 9 9 9\n" + std::string(kPoints)},
      {"last line without its end", no_last_end},
      {"a NUL inside a point line", nul_inside},
      {"backslashes", kBackslashes},
      {"backslashes, CR LF", test_threads::With_Line_Ends(kBackslashes, "\r\n")},
      {"a backslash on the last line", "v 1 2 3\nv 4 5 \\"},
      {"faces", kFaces},
      {"faces, CR LF", test_threads::With_Line_Ends(kFaces, "\r\n")},
  };
  for (const Case& c : cases) {
    const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
        c.what,
        [&] {
          // Each run in a toolkit of its own, so that no name is taken.
          TearDown();
          SetUp();
          toolkit_reports().clear();
          obj_print_warnings = 1;
          obj_print_statistics = 1;
        },
        [&] {
          EXPECT_EQ(import("chunked.obj", c.text), 0) << c.what;
          return tables_and_messages();
        });
    EXPECT_NE(one_thread.find("lines "), std::string::npos) << c.what;
  }
}

// A number the scene cannot hold, in a point line read ahead or one the
// parser reads, refuses the file on every crew with the same message.
TEST_F(Wave_Chunks, ANumberTheSceneCannotHoldRefusesTheFileOnEveryCrew) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "v " + std::to_string(i) + " 0 0\nf 1 2 3\n";
  // A line joined to the next counts as the last of them.
  const struct {
    const char* line;
    const char* said;
  } cases[] = {{"v 1 inf 0", "line 81 holds the number 'inf'"},
               {"vt 0.5 -1e39", "line 81 holds the number '-1e39'"},
               {"vn nan 0 1", "line 81 holds the number 'nan'"},
               {"v 1 2 \\\n 1e40", "line 82 holds the number '1e40'"}};
  for (const auto& [bad, said] : cases) {
    const std::string text = lines + bad + "\n" + lines;
    const std::string one_thread = test_threads::Expect_Same_On_Every_Crew(
        bad,
        [&] {
          TearDown();
          SetUp();
          toolkit_reports().clear();
        },
        [&] {
          EXPECT_EQ(import("chunked.obj", text), 1) << bad;
          return tables_and_messages();
        });
    EXPECT_NE(one_thread.find(std::string("' failed: ") + said), std::string::npos) << bad << one_thread;
  }
}

// A chunk ends only after a line without a backslash (empty lines aside),
// and the lines read ahead are the point lines the parser would accept.
TEST_F(Wave_Chunks, ChunksEndAfterLinesWithoutBackslashesAndPointLinesAreReadAhead) {
  const struct Cut {
    std::string text;
    bool may;
  } cuts[] = {
      {"v 1 2 3\n", true},    {"f 1 2 \\\n", false}, {"f 1 \\ 2\n\n\r\n", false},
      {"# x \\\n", false},    {"\n\n", true},        {"f 1 \\\nf 2 3\r\n", true},
  };
  for (const Cut& c : cuts) EXPECT_EQ(Wave_Chunk_Cut(c.text, c.text.size(), false), c.may) << c.text;

  const std::string text = "v 1 2 3\n\n  vt 0.5\r\nvn 1 2\nvp 1\nf 1 \\ 2\nvn 0 0 1\nv 1 2 3 4";
  LX_Text_Chunk chunk;
  chunk.capacity = chunk.size = text.size();
  chunk.bytes.reset(new char[text.size() + 1]);
  std::memcpy(chunk.bytes.get(), text.data(), text.size());
  Wave_Chunk_Points points;
  Wave_Read_Chunk_Points(chunk, points);
  std::string read;
  for (const Wave_Point_Line& p : points.points)
    read += std::to_string(p.line) + p.kind + std::to_string(p.count) + " ";
  EXPECT_EQ(read, "0v3 1t1 5n3 6v4 ");

  // Faces: only those whose corners all read plainly, numbers within int32.
  const std::string faces_text = "f 1/2/3 4//5 6\n f\t7/8 9/10 # c\nf 1 -2 3\nf 1 2 3#x\nf\nf 2147483648\nfo 1 2\nf 1 2 3";
  chunk.capacity = chunk.size = faces_text.size();
  chunk.bytes.reset(new char[faces_text.size() + 1]);
  std::memcpy(chunk.bytes.get(), faces_text.data(), faces_text.size());
  Wave_Read_Chunk_Points(chunk, points);
  read.clear();
  for (const Wave_Face_Line& f : points.faces) {
    read += std::to_string(f.line) + ":";
    for (std::uint32_t i = 0; i < f.count; ++i) {
      const Wave_Ahead_Corner& c = points.corners[f.first + i];
      read += std::to_string(c.v) + "/" + (c.has_t ? std::to_string(c.t) : "") + "/" +
              (c.has_n ? std::to_string(c.n) : "") + " ";
    }
  }
  EXPECT_EQ(read, "0:1/2/3 4//5 6// 1:7/8/ 9/10/ 7:1// 2// 3// ");

  // A chunk of nothing but lines read ahead (empty lines aside) is taken
  // without the parser reading its lines.
  const struct Whole {
    std::string text;
    bool all_ahead;
  } wholes[] = {{"v 1 2 3\n\r\nvt 1\nf 1 2 3\n", true},
                {"v 1 2 3\n# c\nf 1 2 3\n", false},
                {"v 1 2 3\nf 1 2 3 \\\n", false},
                {"v 1 2\n", false},
                {"f -1 -2 -3\n", false},
                {"\n", true}};
  for (const Whole& w : wholes) {
    chunk.capacity = chunk.size = w.text.size();
    chunk.bytes.reset(new char[w.text.size() + 1]);
    std::memcpy(chunk.bytes.get(), w.text.data(), w.text.size());
    Wave_Read_Chunk_Points(chunk, points);
    EXPECT_EQ(points.all_ahead, w.all_ahead) << w.text;
  }
}

}  // namespace
}  // namespace wave_test
