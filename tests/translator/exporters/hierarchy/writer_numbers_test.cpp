// What the writers of node placements (3D Studio, LightWave, Softimage)
// put in their files for mesh axes that scale, for a node flattened to a
// line or to nothing, for random hierarchies of tiny and large values, and
// below a sheared node down a long chain. The files come from the real vx
// program; assimp reads 3D Studio, lw_scene_box.py (through osgconv)
// places LightWave scenes, and vx's own importer reads Softimage back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_together.h"
#include "tests/translator/exporters/exporter_test_support.h"

namespace {

using exporter_test::expect_box;
using exporter_test::obj_box;
using exporter_test::run_tool;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

const char kUnitCube[] = "define object cube {\n  box (centervertex = (0.5, 0.5, 0.5), length = 1, width = 1, height = 1);\n}\n";

std::string matrix_text(const float (&m)[12]) {
  std::ostringstream out;
  out.precision(9);
  out << "((" << m[0] << ", " << m[1] << ", " << m[2] << "), (" << m[3] << ", " << m[4] << ", " << m[5] << "), ("
      << m[6] << ", " << m[7] << ", " << m[8] << "), (" << m[9] << ", " << m[10] << ", " << m[11] << "))";
  return out.str();
}

float little_float(const std::string& b, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

float big_float(const std::string& b, std::size_t at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::uint32_t little(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The numbers of a 3D Studio file that are no finite number: points, mesh
// matrices and the keys of position, rotation and scale tracks. -1 when a
// chunk's length runs past its parent.
long tds_nonfinite(const std::string& b, std::size_t from, std::size_t to) {
  long bad = 0;
  const auto count = [&](std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!std::isfinite(little_float(b, at + 4 * i))) ++bad;
  };
  for (std::size_t at = from; at + 6 <= to;) {
    const auto id = static_cast<std::uint16_t>(little(b, at, 2));
    const std::uint32_t length = little(b, at + 2, 4);
    if (length < 6 || at + length > to) return -1;
    const std::size_t body = at + 6, end = at + length;
    if (id == 0x4D4D || id == 0x3D3D || id == 0x4100 || id == 0xB000 || (id >= 0xB001 && id <= 0xB007)) {
      const long inner = tds_nonfinite(b, body, end);
      if (inner < 0) return -1;
      bad += inner;
    } else if (id == 0x4000) {
      const long inner = tds_nonfinite(b, body + std::strlen(b.data() + body) + 1, end);
      if (inner < 0) return -1;
      bad += inner;
    } else if (id == 0x4110) {
      count(body + 2, std::min<std::size_t>(3 * little(b, body, 2), (end - body - 2) / 4));
    } else if (id == 0x4160) {
      count(body, 12);
    } else if (id == 0xB020 || id == 0xB021 || id == 0xB022) {
      const std::size_t values = id == 0xB021 ? 4 : 3;
      const std::uint32_t keys = little(b, body + 10, 4);
      std::size_t key = body + 14;
      for (std::uint32_t k = 0; k < keys && key + 6 + 4 * values <= end; ++k, key += 6 + 4 * values)
        count(key + 6, values);
    }
    at = end;
  }
  return bad;
}

// Those of a LightWave object (LWOB): its points.
long lwo_nonfinite(const std::string& b) {
  long bad = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::uint32_t size = 0;
    for (int i = 4; i < 8; ++i) size = size << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    if (b.compare(at, 4, "PNTS") == 0)
      for (std::size_t p = at + 8; p + 4 <= at + 8 + size && p + 4 <= b.size(); p += 4)
        if (!std::isfinite(big_float(b, p))) ++bad;
    at += 8 + size + (size & 1);
  }
  return bad;
}

// Those of a text (a LightWave scene, an OBJ): words that read as "nan"
// or "inf" in any case and sign.
long text_nonfinite(const std::string& text) {
  long bad = 0;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word.find("nan") != std::string::npos || word.find("inf") != std::string::npos) ++bad;
  }
  return bad;
}

class WriterNumbers : public exporter_test::Vx_Folder_Test {
 protected:
  std::vector<double> assimp_box(const std::string& file) {
    const Run_Result r = run_tool("/usr/bin/assimp", {"export", file, file + ".obj"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return obj_box(Read_File(dir / (file + ".obj")));
  }
  void run(const std::vector<std::string>& arguments) {
    const Run_Result r = vx(arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // Independent runs started together, each writing folders of its own.
  void run_together(const std::vector<std::vector<std::string>>& runs) {
    vx_test_support::Write_Empty_Option_Files(dir);
    const std::vector<Run_Result> results = vx_test::Run_Together(runs.size(), [&](std::size_t i) {
      return vx_test_support::Run_Vx(runs[i], dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
    });
    for (const Run_Result& r : results) ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  void make_3ds(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {MAKE_3DS_FILES};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const Run_Result r = run_tool("/usr/bin/python3", all, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

// A 3D Studio file whose mesh axes scale (2, 1, 1) and move, its node
// holding the same, as 3D Studio writes it: written again, with and
// without animation data, assimp finds the box where it finds the
// original's; and a null scaled (2, 1, 1) over a cube, written to 3D
// Studio and that file again, keeps its x.
TEST_F(WriterNumbers, MeshAxesThatScaleComeBackWhereTheSceneHasThem) {
  make_3ds({"--scaled-axes", "axes.3ds"});
  if (HasFatalFailure()) return;
  const std::vector<double> original = assimp_box("axes.3ds");
  ASSERT_EQ(original.size(), 6u);
  EXPECT_NEAR(original[0], 2.0, 1e-4);
  EXPECT_NEAR(original[1], 4.0, 1e-4);
  run({"-o=3ds", "-od=keys", "axes.3ds"});
  run({"-o=3ds", "-od=still", "-out-3ds-enable-animation-data=off", "axes.3ds"});
  if (HasFatalFailure()) return;
  expect_box(assimp_box("keys/axes.3ds"), original, "with animation data");
  expect_box(assimp_box("still/axes.3ds"), original, "without animation data");
  run({"-o=3ds", "-od=again", "keys/axes.3ds"});
  if (HasFatalFailure()) return;
  expect_box(assimp_box("again/axes.3ds"), original, "3D Studio to 3D Studio twice");

  Write_File(dir / "null.scr", std::string(kUnitCube) +
                                   "nullnode (instance = g1);\nattach (childinstance = g1);\n"
                                   "matrix (instance = g1, ((2, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0)));\n"
                                   "add instance (b, cube);\nattach (childinstance = b, parentinstance = g1);\n");
  run({"-i=lm_scr", "-o=wave", "-od=wave", "null.scr"});
  run({"-i=lm_scr", "-o=3ds", "-od=first", "null.scr"});
  if (HasFatalFailure()) return;
  run({"-o=3ds", "-od=second", "first/null.3ds"});
  if (HasFatalFailure()) return;
  const std::vector<double> where = obj_box(Read_File(dir / "wave" / "null.obj"));
  ASSERT_EQ(where.size(), 6u);
  EXPECT_NEAR(where[1] - where[0], 2.0, 1e-4);
  expect_box(assimp_box("first/null.3ds"), where, "the null's cube as 3D Studio");
  expect_box(assimp_box("second/null.3ds"), where, "the null's cube as 3D Studio twice");
}

// A null that flattens a cube to a line, a 3D Studio node keyed to scale
// (1, 0, 1e-30), and seeded random hierarchies of values no smaller than
// 1e-30: where the OBJ of a scene is finite, no number of its 3D Studio,
// LightWave or Softimage file is other than finite (Softimage read back).
TEST_F(WriterNumbers, NoWriterWritesANonFiniteNumberWhereTheObjIsFinite) {
  std::vector<std::string> scenes;
  Write_File(dir / "line.scr", std::string(kUnitCube) +
                                   "nullnode (instance = g1);\nattach (childinstance = g1);\n"
                                   "matrix (instance = g1, ((1, 0, 0), (0, 1e-25, 0), (0, 0, 0), (5, 0, 0)));\n"
                                   "add instance (b, cube);\nattach (childinstance = b, parentinstance = g1);\n");
  scenes.push_back("line");
  // Entries of every size from 1e-30 to 10 (ten to a power drawn evenly),
  // each sign.
  std::mt19937 random(1231);
  const auto pick = [&]() {
    const double v = std::pow(10.0, std::uniform_real_distribution<double>(-30.0, 1.0)(random));
    return static_cast<float>(std::uniform_int_distribution<int>(0, 1)(random) ? -v : v);
  };
  constexpr int kScenes = 150;
  for (int s = 0; s < kScenes; ++s) {
    std::string script = kUnitCube;
    const int depth = std::uniform_int_distribution<int>(1, 4)(random);
    std::string parent;
    for (int level = 0; level < depth; ++level) {
      float m[12];
      for (float& v : m) v = pick();
      const std::string name = "r" + std::to_string(s) + "n" + std::to_string(level);
      script += "nullnode (instance = " + name + ");\n";
      script += parent.empty() ? "attach (childinstance = " + name + ");\n"
                               : "attach (childinstance = " + name + ", parentinstance = " + parent + ");\n";
      script += "matrix (instance = " + name + ", " + matrix_text(m) + ");\n";
      // A cube at this level and one below the last.
      const std::string cube = "r" + std::to_string(s) + "c" + std::to_string(level);
      if (level + 1 == depth || std::uniform_int_distribution<int>(0, 1)(random))
        script += "add instance (" + cube + ", cube);\nattach (childinstance = " + cube + ", parentinstance = " + name +
                  ");\n";
      parent = name;
    }
    const std::string name = "random" + std::to_string(s);
    Write_File(dir / (name + ".scr"), script);
    scenes.push_back(name);
  }
  make_3ds({"--keyed-scale", "1", "0", "1e-30", "keyed.3ds"});
  if (HasFatalFailure()) return;
  // Every writer reads every scene, a half of them a run (each run still
  // reads its inputs one after the other) into a folder of its own, so
  // that names a run makes unique stay so; the runs are independent and
  // start together, and so do those that read the Softimage files back.
  constexpr std::size_t kHalves = 2;
  const auto half_of = [&](std::size_t half, const std::string& before, const std::string& after) {
    std::vector<std::string> inputs;
    for (std::size_t i = half; i < scenes.size(); i += kHalves) inputs.push_back(before + scenes[i] + after);
    return inputs;
  };
  // The folder of a format's half.
  const auto folder = [](const std::string& format, std::size_t half) { return format + std::to_string(half); };
  std::vector<std::vector<std::string>> writes;
  for (const std::string format : {"wave", "3ds", "lw", "soft"})
    for (std::size_t half = 0; half < kHalves; ++half) {
      writes.push_back({"-i=lm_scr", "-o=" + format, "-od=" + folder(format, half)});
      for (const std::string& input : half_of(half, "", ".scr")) writes.back().push_back(input);
    }
  writes.push_back({"-o=3ds", "-od=keyed", "keyed.3ds"});
  run_together(writes);
  if (HasFatalFailure()) return;
  std::vector<std::vector<std::string>> back;
  for (std::size_t half = 0; half < kHalves; ++half) {
    back.push_back({"-i=soft", "-o=wave", "-od=" + folder("soft_back", half)});
    for (const std::string& input : half_of(half, folder("soft", half) + "/", ".hrc")) back.back().push_back(input);
  }
  run_together(back);
  if (HasFatalFailure()) return;
  int finite_scenes = 0;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string& s = scenes[i];
    const std::size_t half = i % kHalves;
    if (text_nonfinite(Read_File(dir / folder("wave", half) / (s + ".obj"))) != 0) continue;
    ++finite_scenes;
    EXPECT_EQ(text_nonfinite(Read_File(dir / folder("lw", half) / (s + ".lws"))), 0) << s << ".lws";
    EXPECT_EQ(text_nonfinite(Read_File(dir / folder("soft_back", half) / (s + ".obj"))), 0) << s << " from Softimage";
    const std::string tds = Read_File(dir / folder("3ds", half) / (s + ".3ds"));
    EXPECT_EQ(tds_nonfinite(tds, 0, tds.size()), 0) << s << ".3ds";
  }
  const std::string keyed = Read_File(dir / "keyed" / "keyed.3ds");
  EXPECT_EQ(tds_nonfinite(keyed, 0, keyed.size()), 0) << "keyed.3ds";
  int objects = 0;
  for (std::size_t half = 0; half < kHalves; ++half)
    for (const auto& entry : std::filesystem::directory_iterator(dir / folder("lw", half))) {
      if (entry.path().extension() != ".lwo") continue;
      EXPECT_EQ(lwo_nonfinite(Read_File(entry.path())), 0) << entry.path().filename();
      ++objects;
    }
  EXPECT_GT(finite_scenes, kScenes / 2);
  EXPECT_GT(objects, 10);
}

// A sheared null over a chain of identity nulls with one turn half-way
// and a cube at the bottom, 8, 100 and 1,000 levels deep: LightWave (as
// lw_scene_box.py places it) and 3D Studio (as assimp reads it) put the
// cube where the OBJ has it.
TEST_F(WriterNumbers, ACubeBelowAShearedNullDownALongChainStaysInPlace) {
  const float shear[12] = {1, 5e-4f, 0, 0, 1, 0, 0, -1.398f, 1, 0, 0, 0};
  const float turn[12] = {0.8660254f, 0.5f, 0, -0.5f, 0.8660254f, 0, 0, 0, 1, 0, 1, 0};
  std::vector<std::string> inputs;
  for (const int depth : {8, 100, 1000}) {
    std::string script = kUnitCube;
    std::string parent;
    for (int level = 0; level < depth; ++level) {
      const std::string name = "d" + std::to_string(depth) + "n" + std::to_string(level);
      script += "nullnode (instance = " + name + ");\n";
      script += parent.empty() ? "attach (childinstance = " + name + ");\n"
                               : "attach (childinstance = " + name + ", parentinstance = " + parent + ");\n";
      if (level == 0) script += "matrix (instance = " + name + ", " + matrix_text(shear) + ");\n";
      if (level == depth / 2) script += "matrix (instance = " + name + ", " + matrix_text(turn) + ");\n";
      parent = name;
    }
    const std::string cube = "d" + std::to_string(depth) + "cube";
    script += "add instance (" + cube + ", cube);\nattach (childinstance = " + cube + ", parentinstance = " + parent +
              ");\n";
    const std::string name = "chain" + std::to_string(depth);
    Write_File(dir / (name + ".scr"), script);
    inputs.push_back(name + ".scr");
  }
  for (const std::string format : {"wave", "lw", "3ds"}) {
    std::vector<std::string> arguments = {"-i=lm_scr", "-o=" + format, "-od=" + format};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    run(arguments);
  }
  if (HasFatalFailure()) return;
  for (const int depth : {8, 100, 1000}) {
    const std::string name = "chain" + std::to_string(depth);
    const std::vector<double> where = obj_box(Read_File(dir / "wave" / (name + ".obj")));
    ASSERT_EQ(where.size(), 6u) << name;
    const Run_Result r = run_tool("/usr/bin/python3", {LW_SCENE_BOX, "lw/" + name + ".lws"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_box(exporter_test::box_numbers(r.out), where, name + " as LightWave");
    expect_box(assimp_box("3ds/" + name + ".3ds"), where, name + " as 3D Studio");
  }
}

}  // namespace
