// One small scene through every writer vx has, each file read back by a
// program of Debian's where one reads the format (assimp, osgconv, lib3ds's
// 3dsdump), by a reader of ours where none does (RenderWare), by vx itself
// otherwise; Cinema 4D and Detailer through the toolkit's export call and
// their table readers. The scene (tests/fixtures/every_writer/make_scene.py)
// holds two closed boxes of two surfaces, one textured, each with a
// degenerate face, one placed with mesh axes that scale and mirror, and a
// spot light. Every file must keep each face's surface, each box where the
// scene has it, each box facing outward, and the spot where it shines from.
// A 3D Studio box whose mesh axes scale and mirror, as 3D Studio writes
// one, goes through every writer too, and must stay where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_together.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/exporters/obj_read_back.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_export.h"
#include "translator/frontend/export_converters.h"

namespace {

using exporter_test::expect_point;
using exporter_test::numbers_after;
using obj_read_back::Face;
using vx_test_support::Read_File;
using vx_test_support::Run_Result;

// The scene's boxes: the block (the unit cube at x = -3) and the slab
// (2 x 1 x 1 at x = 4, placed with mesh axes).
struct Box {
  const char* name;
  std::vector<double> where;  // x0 x1 y0 y1 z0 z1
  double volume;
};
const Box kBoxes[] = {{"block", {-3, -2, 0, 1, 0, 1}, 1}, {"slab", {4, 6, 0, 1, 0, 1}, 2}};

const Box& box_of(const Face& f) { return obj_read_back::centre(f)[0] < 1 ? kBoxes[0] : kBoxes[1]; }

// The side of its box a face lies on ("+x", "-y"...).
std::string side_of(const Face& f) {
  const Box& b = box_of(f);
  const std::array<double, 3> c = obj_read_back::centre(f);
  std::string best;
  double most = -1;
  for (int k = 0; k < 3; ++k) {
    const double half = (b.where[2 * k + 1] - b.where[2 * k]) / 2;
    const double d = (c[k] - (b.where[2 * k] + half)) / half;
    if (std::fabs(d) > most) most = std::fabs(d), best = std::string(d < 0 ? "-" : "+") + "xyz"[k];
  }
  return best;
}

// The surface a face shows: "red" by its colour (and no map), "blue" by
// its colour or by its map of grain.tga (a writer may give a mapped
// surface white in place of the colour the map replaces); else what it
// shows.
std::string surface_of(const Face& f) {
  const auto& d = f.look.diffuse;
  std::string map = f.look.map;
  for (char& c : map) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool mapped = map.find("grain") != std::string::npos;
  const bool red = d[0] > 0.1 && d[1] < 0.05 && d[2] < 0.05;
  if (red && !mapped) return "red";
  if ((d[2] > 0.1 && d[0] < 0.05 && d[1] < 0.05) || (mapped && !red)) return "blue";
  std::ostringstream out;
  out << "(" << d[0] << " " << d[1] << " " << d[2] << ") " << f.look.map;
  return out.str();
}

// Red on the sides towards -y, +z and +x, blue on the others.
std::string scene_surface(const std::string& side) {
  return side == "-y" || side == "+z" || side == "+x" ? "red" : "blue";
}

// A writer, the folder it writes into and how its file comes back.
enum class Reader { Assimp, Osgconv, Vx, Rwx, Lw_Placed };
struct Writer {
  const char* what;
  const char* folder;
  std::vector<std::string> options;
  const char* extension;  // of the file read back
  Reader reader;
  bool z_up;      // the reader gives the file's z-up points (x, -z, y)
  bool surfaces;  // the file keeps the faces' surfaces
};
const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"STL (assimp)", "stl", {"-o=stl"}, ".stl", Reader::Assimp, true, false},
      {"SLP (vx)", "slp", {"-o=slp"}, ".slp", Reader::Vx, false, true},
      {"OBJ (assimp)", "wave", {"-o=wave"}, ".obj", Reader::Assimp, false, true},
      {"3D Studio (assimp)", "tds", {"-o=3ds"}, ".3ds", Reader::Assimp, false, true},
      {"DirectX (assimp)", "xof", {"-o=xof"}, ".x", Reader::Assimp, false, true},
      // osgconv turns VRML z up.
      {"VRML 1.0 (osgconv)", "vrml1", {"-o=vrml"}, ".wrl", Reader::Osgconv, true, true},
      {"VRML 2.0 (osgconv)", "vrml2", {"-o=vrml", "-out-vrml-file-version=2"}, ".wrl", Reader::Osgconv, true, true},
      {"RenderWare (rwx_to_obj.py)", "rw", {"-o=rw"}, ".rwx", Reader::Rwx, false, true},
      {"OpenFlight (osgconv)", "flt", {"-o=flt"}, ".flt", Reader::Osgconv, true, true},
      // osgconv reads LightWave objects (not their surfaces), placed by the
      // scene's keys; vx reads the surfaces.
      {"LightWave (osgconv, lw_scene_box.py)", "lw", {"-o=lw"}, ".lws", Reader::Lw_Placed, false, false},
      {"LightWave (vx)", "lw", {}, ".lws", Reader::Vx, false, true},
      {"Softimage (vx)", "soft", {"-o=soft"}, ".hrc", Reader::Vx, false, true},
      {"binary scene (vx)", "bdf", {"-o=lm_bdf"}, ".bdf", Reader::Vx, false, true},
  };
  return all;
}

class Every_Writer : public exporter_test::Exporter_Vx_Test {
 protected:
  void SetUp() override {
    Exporter_Vx_Test::SetUp();
    const Run_Result made = exporter_test::run_tool("/usr/bin/python3", {EVERY_WRITER_SCENE, dir.path.string()}, dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // vx writes an input in every format, each into its own folder (named
  // after the input's base too).
  void write_all(const std::string& input, const std::vector<std::string>& input_options) {
    for (const Writer& w : writers()) {
      if (w.options.empty()) continue;  // read from another writer's folder
      std::vector<std::string> arguments = input_options;
      arguments.push_back("-od=" + folder(w, input));
      arguments.insert(arguments.end(), w.options.begin(), w.options.end());
      arguments.push_back(input);
      const Run_Result r = vx(arguments);
      ASSERT_EQ(r.status, 0) << w.what << "\n" << r.out << r.err;
    }
  }
  static std::string folder(const Writer& w, const std::string& input) {
    return std::string(w.folder) + "_" + std::filesystem::path(input).stem().string();
  }
  // The faces of a written file as its reader gives them, in the scene's
  // axes.
  std::vector<Face> read_back(const Writer& w, const std::string& input) {
    const std::string base = std::filesystem::path(input).stem().string();
    const std::string where = folder(w, input), file = where + "/" + base + w.extension;
    std::vector<Face> faces;
    switch (w.reader) {
      case Reader::Assimp: faces = by_assimp(file); break;
      case Reader::Osgconv: faces = converted("/usr/bin/osgconv", {file, file + ".obj"}, file + ".obj"); break;
      case Reader::Rwx: faces = converted("/usr/bin/python3", {RWX_TO_OBJ, file, file + ".obj"}, file + ".obj"); break;
      case Reader::Lw_Placed:
        faces = converted("/usr/bin/python3", {LW_SCENE_BOX, file, "--obj", file + ".obj"}, file + ".obj");
        break;
      case Reader::Vx: {
        const Run_Result r = vx({"-o=wave", "-od=" + where + "/back", file});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        faces = obj_read_back::read_faces(dir / where / "back" / (base + ".obj"));
        break;
      }
    }
    if (w.z_up) obj_read_back::from_z_up(faces);
    return faces;
  }
  // The faces of an OBJ file a program wrote from one of ours.
  std::vector<Face> converted(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& obj) {
    const Run_Result r = exporter_test::run_tool(program, arguments, dir.path);
    EXPECT_EQ(r.status, 0) << program << " " << arguments[0] << "\n" << r.out << r.err;
    return obj_read_back::read_faces(dir / obj);
  }
  // assimp's scene as JSON, placed and its materials named apart by
  // assimp_json_to_obj.py.
  std::vector<Face> by_assimp(const std::string& file) {
    const Run_Result r = exporter_test::run_tool("/usr/bin/assimp", {"export", file, file + ".json", "-fassjson"}, dir.path);
    EXPECT_EQ(r.status, 0) << file << "\n" << r.out << r.err;
    return converted("/usr/bin/python3", {ASSIMP_JSON_TO_OBJ, file + ".json", file + ".obj"}, file + ".obj");
  }

  // Where each box is, that it faces outward, and (for files that keep
  // surfaces) each face's surface.
  void expect_scene(const std::vector<Face>& faces, bool surfaces, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(faces.empty());
    for (const Box& b : kBoxes) {
      std::vector<const Face*> own;
      for (const Face& f : faces)
        if (&box_of(f) == &b) own.push_back(&f);
      exporter_test::expect_box(obj_read_back::box_of(own), b.where, std::string(b.name) + " box");
      EXPECT_NEAR(obj_read_back::signed_volume(own), b.volume, 1e-3) << b.name << " faces outward";
    }
    if (!surfaces) return;
    int checked = 0;
    for (const Face& f : faces) {
      if (obj_read_back::area_of(f) < 1e-6) continue;  // a degenerate face a writer kept
      const std::string side = side_of(f);
      EXPECT_EQ(surface_of(f), scene_surface(side)) << box_of(f).name << " side " << side;
      ++checked;
    }
    EXPECT_GE(checked, 12);
  }
};

TEST_F(Every_Writer, EachFileKeepsSurfacesPlacementWindingAndTheSpot) {
  write_all("scene.scr", {"-i=lm_scr"});
  if (HasFatalFailure()) return;
  for (const Writer& w : writers()) expect_scene(read_back(w, "scene.scr"), w.surfaces, w.what);

  // The spot, from (0, 5, 2) at the origin: 3D Studio as lib3ds reads it
  // (z up: x, -z, y), VRML's own text, LightWave's first key (z turned
  // over) and the OpenFlight light osgconv reads (z up).
  const Run_Result dump = exporter_test::run_tool("/usr/bin/3dsdump", {"-l", "tds_scene/scene.3ds"}, dir.path);
  ASSERT_EQ(dump.status, 0) << dump.err;
  expect_point(numbers_after(dump.out, "position", "spot1"), {0, -2, 5}, "3D Studio spot");
  expect_point(numbers_after(dump.out, "spot ", "spot1"), {0, 0, 0}, "3D Studio spot target");
  for (const char* file : {"vrml1_scene/scene.wrl", "vrml2_scene/scene.wrl"}) {
    const std::string text = Read_File(dir / file);
    expect_point(numbers_after(text, "location", "spot1"), {0, 5, 2}, std::string(file) + " spot");
    const double d = std::sqrt(29.0);
    expect_point(numbers_after(text, "direction", "spot1"), {0, -5 / d, -2 / d}, std::string(file) + " spot aim");
  }
  expect_point(numbers_after(Read_File(dir / "lw_scene/scene.lws"), "  1\n", "LightName spot1"), {0, 5, -2}, "LightWave spot");
  const Run_Result osgt = exporter_test::run_tool("/usr/bin/osgconv", {"flt_scene/scene.flt", "flt_scene/scene.osgt"}, dir.path);
  ASSERT_EQ(osgt.status, 0) << osgt.err;
  expect_point(numbers_after(Read_File(dir / "flt_scene/scene.osgt"), "Position ", "osg::Light"), {0, -2, 5},
               "OpenFlight spot");
}

// A 3D Studio box placed with mesh axes that scale x by 2 and mirror y
// (and a key-framer node holding the same), as 3D Studio writes one: every
// file vx writes of it puts the box where assimp reads the original and
// turns its faces as assimp reads them there.
TEST_F(Every_Writer, ABoxOfMeshAxesThatScaleAndMirrorStaysWhereTheOriginalHasIt) {
  const std::vector<Face> original = by_assimp("axed.3ds");
  ASSERT_FALSE(original.empty());
  const std::vector<double> box = obj_read_back::box_of(obj_read_back::all_of(original));
  const double volume = obj_read_back::signed_volume(obj_read_back::all_of(original));
  ASSERT_NEAR(std::fabs(volume), 2, 1e-3);
  write_all("axed.3ds", {});
  if (HasFatalFailure()) return;
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.what);
    const std::vector<Face> faces = read_back(w, "axed.3ds");
    ASSERT_FALSE(faces.empty());
    exporter_test::expect_box(obj_read_back::box_of(obj_read_back::all_of(faces)), box, "box");
    EXPECT_NEAR(obj_read_back::signed_volume(obj_read_back::all_of(faces)), volume, 1e-3) << "turned as the original";
  }
}

// Materials whose names clean to one name by one writer's rule or another
// ("red #2" and "red #3" lose their number, "a b" and "a_b" meet where a
// blank is written as '_', "a#" where a '#' is): every file that keeps
// surfaces keeps all six, each face in its own material's colour (as a
// hue: SLP's reader gives its colours a diffuse coefficient of 0.4), as
// the file's reader gives it back. The LightWave objects are read by
// osgconv too, which keeps every surface's colour.
TEST_F(Every_Writer, MaterialsWhoseNamesCleanToOneKeepTheirColours) {
  const struct {
    const char* name;
    std::array<double, 3> colour;
  } materials[] = {{"red", {1, 0, 0}}, {"red #2", {0, 1, 0}}, {"red #3", {0, 0, 1}},
                   {"a b", {1, 1, 0}}, {"a_b", {0, 1, 1}},    {"a#", {1, 0, 1}}};
  constexpr std::size_t kMaterials = std::size(materials);
  std::string obj = "mtllib names.mtl\n", mtl;
  for (std::size_t i = 0; i < kMaterials; ++i) {
    const auto& m = materials[i];
    const int x = 2 * static_cast<int>(i);
    obj += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x) + " 1 0\n";
    obj += "usemtl " + std::string(m.name) + "\nf -3 -2 -1\n";
    std::ostringstream kd;
    kd << "newmtl " << m.name << "\nKd " << m.colour[0] << " " << m.colour[1] << " " << m.colour[2] << "\n";
    mtl += kd.str();
  }
  vx_test_support::Write_File(dir / "names.obj", obj);
  vx_test_support::Write_File(dir / "names.mtl", mtl);

  std::vector<const Writer*> writing, reading;
  for (const Writer& w : writers()) {
    if (!w.options.empty()) writing.push_back(&w);
    if (w.surfaces) reading.push_back(&w);
  }
  const std::vector<Run_Result> written = vx_test::Run_Together(writing.size(), [&](std::size_t i) {
    std::vector<std::string> arguments{"-od=" + folder(*writing[i], "names.obj")};
    arguments.insert(arguments.end(), writing[i]->options.begin(), writing[i]->options.end());
    arguments.push_back("names.obj");
    return vx(arguments);
  });
  for (std::size_t i = 0; i < writing.size(); ++i) ASSERT_EQ(written[i].status, 0) << writing[i]->what << written[i].err;
  const std::vector<std::vector<Face>> read =
      vx_test::Run_Together(reading.size(), [&](std::size_t i) { return read_back(*reading[i], "names.obj"); });
  for (std::size_t r = 0; r < reading.size(); ++r) {
    SCOPED_TRACE(reading[r]->what);
    std::vector<int> seen(kMaterials, 0);
    for (const Face& f : read[r]) {
      const auto i = static_cast<std::size_t>(obj_read_back::centre(f)[0] / 2);
      ASSERT_LT(i, kMaterials);
      ++seen[i];
      const auto& d = f.look.diffuse;
      const double brightest = std::max({d[0], d[1], d[2], 1e-9});
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(d[k] / brightest, materials[i].colour[k], 0.02)
            << "the face of '" << materials[i].name << "', material '" << f.material << "': " << d[0] << " " << d[1]
            << " " << d[2];
    }
    EXPECT_EQ(seen, std::vector<int>(kMaterials, 1));
  }

  // osgconv gives each surface of a LightWave object its own geometry,
  // coloured as the surface.
  std::vector<std::array<double, 3>> colours;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "lw_names")) {
    if (entry.path().extension() != ".lwo") continue;
    const std::filesystem::path osgt = entry.path().string() + ".osgt";
    const Run_Result r = exporter_test::run_tool("/usr/bin/osgconv", {entry.path().string(), osgt.string()}, dir.path);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = Read_File(osgt);
    for (std::size_t at = text.find("ColorArray"); at != std::string::npos; at = text.find("ColorArray", at + 1)) {
      const std::vector<double> c = numbers_after(text.substr(at), "vector 1 {\n");
      ASSERT_GE(c.size(), 3u) << text.substr(at, 200);
      colours.push_back({c[0], c[1], c[2]});
    }
  }
  ASSERT_EQ(colours.size(), kMaterials);
  for (const auto& m : materials)
    EXPECT_EQ(std::count_if(colours.begin(), colours.end(),
                            [&](const std::array<double, 3>& c) {
                              return std::fabs(c[0] - m.colour[0]) + std::fabs(c[1] - m.colour[1]) +
                                         std::fabs(c[2] - m.colour[2]) < 0.05;
                            }),
              1)
        << m.name;
}

// Cinema 4D and Detailer files come from the toolkit's export call, of the
// scene vx wrote as a binary scene file: the Cinema 4D walker finds both
// boxes where the scene has them (its axes turn z over), and the Detailer
// reader's tables add up, with each box's triangles.
TEST_F(Every_Writer, TheToolkitsOwnWritersKeepThePlacement) {
  const Run_Result r = vx({"-i=lm_scr", "-o=lm_bdf", "-od=bdf", "scene.scr"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Register_Export_Converters();
  int status = 1;
  Lx_BDF_Read((dir / "bdf/scene.bdf").c_str(), &status, Lt_CMDEND);
  ASSERT_EQ(status, 0);
  const auto export_as = [&](LdToken format, const std::string& name) {
    const std::string path = file(name);
    std::vector<const char*> names{"filename", "create_export_directory", nullptr};
    std::vector<void*> values{const_cast<char*>(path.c_str()), nullptr, nullptr};
    int result = -1;
    Lx_Export(&result, format, Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
    return result;
  };
  ASSERT_EQ(export_as(Lt_CINEMA4D, "scene.c4d"), 0);
  const auto c4d = exporter_test::key_value_lines(C4D_WALKER, file("scene.c4d"));
  ASSERT_EQ(c4d.count("error"), 0u) << c4d.find("error")->second;
  std::istringstream box(c4d.find("box") == c4d.end() ? "" : c4d.find("box")->second);
  std::vector<double> b;
  for (double v; box >> v;) b.push_back(v);
  expect_point(b, {-3, 0, -1, 6, 1, 0}, "Cinema 4D box");

  ASSERT_EQ(export_as(Lt_DETAILER, "scene.mdl"), 0);
  const auto detailer = exporter_test::key_value_lines(DETAILER_READER, file("scene.mdl"));
  ASSERT_EQ(detailer.count("error"), 0u) << detailer.find("error")->second;
  const auto triangles = detailer.find("triangles_per_object");
  ASSERT_NE(triangles, detailer.end());
  // The block's sliver went with the collection's weld; the slab, handed
  // over whole, keeps its own (a triangle of no area).
  EXPECT_EQ(triangles->second, "1:12 2:13");
}

}  // namespace
