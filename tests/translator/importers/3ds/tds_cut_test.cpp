// 3D Studio files cut short or holding chunks of an unknown kind, against
// lib3ds (3dsdump): every cut of a scene of two objects and three
// materials that assimp writes, and of a box with a material, is said with
// the byte it ends at and keeps the objects and materials read whole
// before it, each object as lib3ds reads it from the whole file, and one
// with no object fails and leaves nothing (a material library keeps its
// materials); a chunk of an unknown kind
// at every chunk boundary is passed over, and every object is kept as
// lib3ds keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_together.h"
#include "tests/translator/importers/3ds/tds_test_files.h"
#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

using import_io_test::mesh_of;
using importer_test::names_of;
using vx_test_support::Read_File;
using vx_test_support::Run_Program;
using vx_test_support::Write_File;

// A mesh as lib3ds lists it: its name, its points (the file's axes) and
// the corners of its faces.
struct Lib3ds_Mesh {
  std::string name;
  std::vector<LdVector> points;
  std::vector<std::vector<int>> faces;
};

std::vector<Lib3ds_Mesh> lib3ds_meshes(const std::filesystem::path& dir, const std::string& file) {
  const auto r = Run_Program("/usr/bin/3dsdump", {"-t", file}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Lib3ds_Mesh> meshes;
  std::istringstream lines(r.out);
  bool points = false, faces = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.find(" vertices=") != std::string::npos) {
      meshes.push_back({first, {}, {}});
      points = faces = false;
    } else if (first == "point") {
      points = true;
    } else if (first == "facelist:") {
      points = false, faces = true;
    } else if (!meshes.empty() && points && !first.empty()) {
      LdVector p{std::stof(first), 0, 0};
      words >> p.y >> p.z;
      meshes.back().points.push_back(p);
    } else if (!meshes.empty() && faces && !first.empty()) {
      std::vector<int> face{std::stoi(first), 0, 0};
      words >> face[1] >> face[2];
      meshes.back().faces.push_back(face);
    }
  }
  return meshes;
}

// A chunk of the file: where it starts and ends, its id and its depth.
struct Chunk {
  std::size_t at, end;
  std::uint16_t id;
  int depth;
};

// Bytes before the first sub-chunk of a chunk that holds sub-chunks; -1
// for a chunk of data alone.
long children_after(const std::string& bytes, const Chunk& c) {
  switch (c.id) {
    case 0x4D4D: case 0x3D3D: case 0x3DAA: case 0xAFFF: case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA050:
    case 0x4100: case 0xB000: case 0xB002:
      return 0;
    case 0x4000:
      return static_cast<long>(bytes.find('\0', c.at + 6) - (c.at + 6) + 1);
    case 0x4120: {
      const auto n = static_cast<unsigned char>(bytes[c.at + 6]) | static_cast<unsigned char>(bytes[c.at + 7]) << 8;
      return 2 + 8 * n;
    }
    default:
      return -1;
  }
}

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// Every chunk of the tree, parents before their children.
void walk(const std::string& bytes, std::size_t at, std::size_t end, int depth, std::vector<Chunk>& out) {
  while (at + 6 <= end) {
    const Chunk c{at, at + u32_at(bytes, at + 2),
                  static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                             static_cast<unsigned char>(bytes[at + 1]) << 8),
                  depth};
    if (c.end > end || c.end < at + 6) return;
    out.push_back(c);
    if (const long head = children_after(bytes, c); head >= 0)
      walk(bytes, c.at + 6 + static_cast<std::size_t>(head), c.end, depth + 1, out);
    at = c.end;
  }
}

// A 3D Studio file, its chunks and lib3ds's reading of its meshes.
struct Scene_File {
  std::string bytes;
  std::vector<Chunk> chunks;
  std::vector<Lib3ds_Mesh> theirs;
};

class Tds_Cut : public import_io_test::Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    // Two objects and three materials as assimp writes them, ended by
    // key-framer nodes.
    Write_File(dir / "two.obj",
               "mtllib two.mtl\no first\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3 4\n"
               "o second\nv 0 0 2\nv 1 0 2\nv 0 1 2\nusemtl blue\nf 5 6 7\n");
    Write_File(dir / "two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    const auto made = Run_Program("/usr/bin/assimp", {"export", "two.obj", "two.3ds"}, dir.path);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    two = scene_file("two.3ds");
    ASSERT_EQ(two.theirs.size(), 2u);
    // A box with a material, material groups, smoothing and texture
    // coordinates, and an ambient light after it.
    using namespace tds_test_files;
    Write_File(dir / "box.3ds",
               scene(material("Red", chunk(0xA020, color_24(255, 0, 0)) + chunk(0xA040, percent(50))) +
                     named_object("box", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                                              faces({{0, 1, 2}, {0, 2, 3}}, face_material("Red", {0, 1}) + smoothing({1, 1})) +
                                              uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}))) +
                     chunk(0x2100, color_f(0.2f, 0.2f, 0.2f))));
    box = scene_file("box.3ds");
    ASSERT_EQ(box.theirs.size(), 1u);
    // A material library of two materials.
    Write_File(dir / "lib.mli", chunk(0x3DAA, material("Red", chunk(0xA020, color_24(255, 0, 0))) +
                                                  material("Blue", chunk(0xA020, color_24(0, 0, 255)))));
    library = scene_file("lib.mli");
  }
  Scene_File scene_file(const std::string& name) {
    Scene_File f;
    f.bytes = Read_File(dir / name);
    walk(f.bytes, 0, f.bytes.size(), 0, f.chunks);
    f.theirs = lib3ds_meshes(dir.path, name);
    return f;
  }
  int import(const std::string& file) {
    const char* names[] = {"filename", "print_warnings", "select_flags", "import_keyframe0_only", nullptr};
    const std::string path = (dir / file).string();
    const void* values[] = {path.c_str(), reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{0x1F2}),
                            reinterpret_cast<const void*>(std::intptr_t{0}), nullptr};
    std::int32_t status = -7;
    ImportConverter_3D_Studio(names, values, &status, nullptr);
    return status;
  }
  static std::size_t whole(const Scene_File& f, std::uint16_t id, std::size_t length) {
    std::size_t n = 0;
    for (const Chunk& c : f.chunks) n += c.id == id && c.end <= length;
    return n;
  }
  // The object of lib3ds's mesh, corner by corner as the toolkit's axes
  // (x, z, -y) turn them.
  void expect_as_lib3ds(const Lib3ds_Mesh& m) {
    const LX_IndexedPolygons_Struct* mesh = mesh_of(m.name.c_str());
    ASSERT_NE(mesh, nullptr) << m.name;
    ASSERT_EQ(mesh->polygons, static_cast<std::int32_t>(m.faces.size())) << m.name;
    for (std::size_t f = 0; f < m.faces.size(); ++f)
      for (std::size_t k = 0; k < 3; ++k) {
        const LdVector& p = m.points[static_cast<std::size_t>(m.faces[f][k])];
        const LdVector& v = mesh->vertices.values[mesh->vertices.indices[3 * f + k] - 1];
        EXPECT_EQ(v.x, p.x) << m.name << " face " << f;
        EXPECT_EQ(v.y, p.z) << m.name << " face " << f;
        EXPECT_EQ(v.z, -p.y) << m.name << " face " << f;
      }
  }

  vx_test_support::Scratch_Dir dir;
  Scene_File two, box, library;
};

// A scene cut before its first whole object keeps nothing, the materials
// read whole before the cut neither: an empty model is no part of the
// scene. A material library keeps the materials read whole.
TEST_F(Tds_Cut, EveryCutIsSaidAndKeepsWhatWasReadWhole) {
  for (const Scene_File* f : {&two, &box, &library})
    import_io_test::every_cut(dir / (f == &library ? "cut.mli" : "cut.3ds"), f->bytes, 0, [&](std::size_t length) {
      const int status = import(f == &library ? "cut.mli" : "cut.3ds");
      const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
      if (length == f->bytes.size()) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(cut, nullptr);
        for (const Lib3ds_Mesh& m : f->theirs) expect_as_lib3ds(m);
        return;
      }
      if (length < 6) {  // no chunk head to know the file by
        EXPECT_EQ(status, 1) << length;
        EXPECT_TRUE(import_io_test::nothing_imported()) << length;
        return;
      }
      const std::size_t objects = whole(*f, 0x4000, length);
      const std::size_t materials = f == &library || objects > 0 ? whole(*f, 0xAFFF, length) : 0;
      ASSERT_NE(cut, nullptr) << "cut at " << length;
      EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", inside "), std::string::npos)
          << cut->text;
      if (objects + materials == 0) {
        EXPECT_EQ(status, 1) << cut->text;
        EXPECT_NE(cut->text.find("nothing before it is whole"), std::string::npos) << cut->text;
        EXPECT_TRUE(import_io_test::nothing_imported()) << length;
        return;
      }
      EXPECT_EQ(status, 0) << cut->text;
      EXPECT_EQ(cut->type, LX_WARNING);
      const std::string kept = LX_Kept_Before_Cut({{static_cast<long long>(objects), "object", "objects"},
                                                   {static_cast<long long>(materials), "material", "materials"}});
      EXPECT_NE(cut->text.find("; " + kept + ".\n"), std::string::npos) << cut->text;
      EXPECT_EQ(names_of(curr_scene->objects).size(), objects) << length;
      for (std::size_t i = 0; i < objects; ++i) expect_as_lib3ds(f->theirs[i]);
    });
}

// The chunk of an unknown kind goes in at every boundary between the
// chunks of a chunk that holds chunks (before the first, between two,
// after the last), its parents' lengths grown by it.
TEST_F(Tds_Cut, AnUnknownChunkAtEveryBoundaryIsPassedOver) {
  const std::string unknown = std::string("\x77\x77\x0e\0\0\0", 6) + "unknown!";
  std::vector<std::size_t> boundaries;
  for (const Chunk& c : two.chunks) {
    if (c.depth > 0) boundaries.push_back(c.at);
    if (children_after(two.bytes, c) >= 0) boundaries.push_back(c.end);
  }
  std::sort(boundaries.begin(), boundaries.end());
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  std::vector<std::string> files;
  for (std::size_t b : boundaries) {
    std::string data = two.bytes.substr(0, b) + unknown + two.bytes.substr(b);
    for (const Chunk& c : two.chunks)
      if (children_after(two.bytes, c) >= 0 && c.at < b && b <= c.end &&
          b >= c.at + 6 + static_cast<std::size_t>(children_after(two.bytes, c)))
        put_u32(data, c.at + 2, u32_at(data, c.at + 2) + static_cast<std::uint32_t>(unknown.size()));
    files.push_back("unknown_" + std::to_string(files.size()) + ".3ds");
    Write_File(dir / files.back(), data);
  }
  const auto lib3ds = vx_test::Run_Together(files.size(), [&](std::size_t i) { return lib3ds_meshes(dir.path, files[i]); });
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE("unknown chunk at byte " + std::to_string(boundaries[i]));
    import_io_test::fresh_scene();
    EXPECT_EQ(import(files[i]), 0);
    EXPECT_TRUE(import_io_test::said("Skipping")) << boundaries[i];
    EXPECT_EQ(vx_reports::find("ERR_FILE_CUT_SHORT"), nullptr);
    ASSERT_EQ(lib3ds[i].size(), 2u);
    for (const Lib3ds_Mesh& m : lib3ds[i]) expect_as_lib3ds(m);
  }
}

}  // namespace
