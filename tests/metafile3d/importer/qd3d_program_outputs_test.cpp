// Text metafiles through the real vx, with what it wrote read by Debian's
// own programs: admesh for STL, assimp for OBJ and DirectX, tiffinfo and
// ImageMagick for the pixmaps a texture shader leaves beside its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/translator/importers/importer_test_support.h"

namespace {

using namespace importer_test;

std::string metafile(const std::string& body) { return "3DMetafile ( 1 6 Normal > )\n" + body; }

struct Box_Range {
  double min[3], max[3];
};

// admesh's extent of an STL file (the STL writer's axes: scene (x, y, z)
// is written as (x, -z, y)).
Box_Range admesh_extent(const std::string& text) {
  Box_Range r{};
  const char* axes = "XYZ";
  for (int a = 0; a < 3; ++a) {
    const std::string key = std::string("Min ") + axes[a] + " = ";
    const auto at = text.find(key);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no " << key << " in\n" << text;
      return r;
    }
    std::sscanf(text.c_str() + at + key.size(), "%lf, Max %*c = %lf", &r.min[a], &r.max[a]);
  }
  return r;
}

class QD3D_Program_Outputs : public Vx_Run {
 protected:
  vx_test_support::Run_Result convert(const std::string& name, const std::string& body,
                                      std::vector<std::string> options) {
    vx_test_support::Write_File(dir / name, metafile(body));
    options.insert(options.begin(), {"-i", "3dmf"});
    options.push_back("-od=out");
    options.push_back(name);
    return vx(options);
  }
  std::string admesh(const std::string& stl) {
    const auto r = run("/usr/bin/admesh", {"out/" + stl});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  }
  std::string text_of(const std::string& path) {
    std::ifstream in(dir / path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(QD3D_Program_Outputs, PrimitivesWithoutDataHaveTheirDefaultShapes) {
  struct Case {
    const char* name;
    const char* body;
    int facets;               // 0: not checked
    double volume;            // 0: not checked
    Box_Range scene;          // in the scene's axes
  } cases[] = {
      // The unit cube, closed and outward (admesh's volume is signed).
      {"box", "Container ( Box ( ) )\n", 12, 1.0, {{0, 0, 0}, {1, 1, 1}}},
      // Along +X from its base at the origin.
      {"cone", "Container ( Cone ( ) )\n", 0, 0, {{0, -1, -1}, {1, 1, 1}}},
      // Orientation (0, 1, 0), major (0, 0, 3), minor (1, 0, 0).
      {"cone_axes", "Container ( Cone ( 0 1 0 0 0 3 1 0 0 0 0 0 ) )\n", 0, 0, {{-1, 0, -3}, {1, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = convert(std::string(c.name) + ".3dmf", c.body, {"-o=stl"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = admesh(std::string(c.name) + ".stl");
    if (c.facets) EXPECT_NE(report.find("Number of facets                 :    12"), std::string::npos) << report;
    if (c.volume) EXPECT_NE(report.find("Volume   :  1.000000"), std::string::npos) << report;
    const Box_Range stl = admesh_extent(report);
    const double scene_min[3] = {stl.min[0], stl.min[2], -stl.max[1]};
    const double scene_max[3] = {stl.max[0], stl.max[2], -stl.min[1]};
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(scene_min[a], c.scene.min[a], 0.02) << "axis " << a;
      EXPECT_NEAR(scene_max[a], c.scene.max[a], 0.02) << "axis " << a;
    }
  }
}

// Face colours a, a, b, b, c, c of a Box land on its faces b, a, c, a, c, b.
TEST_F(QD3D_Program_Outputs, BoxFaceColoursFollowTheFaceOrderIntoObj) {
  auto set = [](const char* rgb) {
    return std::string("  Container ( AttributeSet ( ) DiffuseColor ( ") + rgb + " ) )\n";
  };
  const auto r = convert("faces.3dmf",
                         "Container (\n Box ( )\n Container (\n  FaceAttributeSetList ( 6 Include 6 0 1 2 3 4 5 )\n" +
                             set("1 0 0") + set("1 0 0") + set("0 1 0") + set("0 1 0") + set("0 0 1") +
                             set("0 0 1") + " )\n)\n",
                         {"-o=wave"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = run("/usr/bin/assimp", {"info", "out/faces.obj"});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  // The three colours the faces use.
  EXPECT_NE(info.out.find("Materials:          3\n"), std::string::npos) << info.out;

  // The strongest channel of each material's Kd, face by face.
  std::map<std::string, char> channel;
  std::istringstream mtl(text_of("out/faces.mtl"));
  std::string line, current;
  while (std::getline(mtl, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "newmtl") words >> current;
    if (key == "Kd") {
      double k[3];
      words >> k[0] >> k[1] >> k[2];
      channel[current] = k[0] > k[1] && k[0] > k[2] ? 'r' : k[1] > k[2] ? 'g' : 'b';
    }
  }
  std::string faces;
  std::istringstream obj(text_of("out/faces.obj"));
  while (std::getline(obj, line)) {
    if (line.rfind("usemtl ", 0) == 0) current = line.substr(7);
    if (line.rfind("f ", 0) == 0) faces += channel[current];
  }
  EXPECT_EQ(faces, "grbrbg");
}

// Caps 3: an "empty node" holds both caps, which share one object; the
// cylinder is its own object beside it.
TEST_F(QD3D_Program_Outputs, CylinderCapsHangUnderAnEmptyNodeThatAssimpSees) {
  const auto r = convert("capped.3dmf", "Container ( Cylinder ( ) Caps ( Bottom|Top ) )\n",
                         {"-o=xof", "-out-xof-binary-output=off"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = run("/usr/bin/assimp", {"info", "out/capped.x"});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  const auto tree = info.out.substr(info.out.find("Node hierarchy:"));
  const auto node = tree.find("Frame_empty_node");
  const auto bottom = tree.find("Frame_bottom_cap (mesh ");
  const auto top = tree.find("Frame_top_cap (mesh ");
  ASSERT_NE(node, std::string::npos) << tree;
  ASSERT_NE(bottom, std::string::npos) << tree;
  ASSERT_NE(top, std::string::npos) << tree;
  EXPECT_LT(node, bottom);
  EXPECT_LT(node, top);
  auto mesh_of = [&](std::size_t at) { return std::atoi(tree.c_str() + tree.find("(mesh ", at) + 6); };
  EXPECT_EQ(mesh_of(bottom), mesh_of(top));
  const auto cylinder = tree.find("Frame_cylinder (mesh ");
  ASSERT_NE(cylinder, std::string::npos) << tree;
  EXPECT_NE(mesh_of(cylinder), mesh_of(top));
}

// A reference with a Macintosh path reads the file it names (relative to
// the referencing file); a file naming itself is skipped with the message.
TEST_F(QD3D_Program_Outputs, ExternalReferencesReadTheNamedFileOnce) {
  vx_test_support::Write_File(dir / "b.3dmf", metafile("Container ( Box ( ) )\n"));
  const auto a = convert("a.3dmf",
                         "Container ( Cone ( ) )\nContainer (\n Reference ( 0 )\n MacintoshPath ( \"b.3dmf\" )\n)\n",
                         {"-o=wave"});
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  const std::string obj = text_of("out/a.obj");
  EXPECT_NE(obj.find("\no box\n"), std::string::npos) << obj;
  EXPECT_NE(obj.find("\no cone\n"), std::string::npos) << obj;

  const auto self = convert("self.3dmf",
                            "Container ( Cone ( ) )\nContainer (\n Reference ( 0 )\n MacintoshPath ( \"self.3dmf\" )\n)\n",
                            {"-o=wave"});
  ASSERT_EQ(self.status, 0) << self.out << self.err;
  EXPECT_NE(self.out.find("Could not resolve QD3D reference. Skipping."), std::string::npos) << self.out;
  EXPECT_NE(text_of("out/self.obj").find("\no cone\n"), std::string::npos);
}

// A texture shader of 2 by 2 RGB24 pixels: red, green, blue and grey.
constexpr char kRgb24Shader[] =
    "Container (\n TextureShader ( )\n"
    " PixmapTexture ( 2 2 6 24 RGB24 BigEndian BigEndian 0xFF000000FF000000FF808080 )\n)\n";

// A plain vx keeps textures: each pixmap becomes <first four letters><n>.tif
// beside the input, linked from the material; RGB24 has three samples,
// RGB32 four; the pixels are those of the file.
TEST_F(QD3D_Program_Outputs, PixmapTexturesBecomeTiffFilesBesideTheInput) {
  const std::string body =
      std::string(kRgb24Shader) + "Container ( Box ( ) AttributeSet ( ) DiffuseColor ( 1 1 1 ) )\n"
      "Container (\n TextureShader ( )\n"
      " PixmapTexture ( 2 2 8 32 RGB32 BigEndian BigEndian 0x00FF000000FFFF000000FF0000808080 )\n)\n"
      "Container ( Box ( 1 0 0 0 1 0 0 0 1 2 0 0 ) AttributeSet ( ) DiffuseColor ( 1 1 1 ) )\n";
  const auto r = convert("chair.3dmf", body,
                         {"-o=wave", "-in-3dmf-texture-dest-directory-type=use-input-file-directory"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string mtl = text_of("out/chair.mtl");
  // The images lie beside the input, the MTL file in out/: named from there.
  EXPECT_NE(mtl.find("map_Kd ../chai0.tif\n"), std::string::npos) << mtl;
  EXPECT_NE(mtl.find("map_Kd ../chai1.tif\n"), std::string::npos) << mtl;

  struct Image {
    const char* tif;
    const char* samples;
    unsigned char pixels[12];
  } images[] = {{"chai0.tif", "Samples/Pixel: 3", {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128}},
                {"chai1.tif", "Samples/Pixel: 4", {255, 0, 0, 255, 255, 0, 0, 255, 0, 128, 128, 128}}};
  for (const Image& image : images) {
    SCOPED_TRACE(image.tif);
    const auto info = run("/usr/bin/tiffinfo", {image.tif});
    ASSERT_EQ(info.status, 0) << info.out << info.err;
    EXPECT_NE(info.out.find(image.samples), std::string::npos) << info.out;
    std::ofstream(dir / "expected.ppm", std::ios::binary)
        << "P6\n2 2\n255\n" << std::string(reinterpret_cast<const char*>(image.pixels), 12);
    // Colour channels only: RGB32's fourth byte is not part of the picture.
    const auto diff = run("/usr/bin/compare", {"-metric", "AE", "-alpha", "off", image.tif, "expected.ppm", "null:"});
    EXPECT_EQ(diff.err, "0") << diff.out << diff.err;
  }

  // Once a read option is given, only the kinds it names are read.
  const auto plain = convert("stool.3dmf", body, {"-o=wave", "-in-3dmf-read-geometry=on"});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_EQ(text_of("out/stool.mtl").find("map_Kd"), std::string::npos);
}

// A name vx makes for an image a file holds by its pixels never replaces a
// file that stands there, unless it is that very image: chair_red and
// chair_green both name their image "chai" and a number, and the second
// run's takes the next free one, each model naming its own; a third run of
// chair_red takes the image it made before as it stands. By default the
// images go where the outputs go.
TEST_F(QD3D_Program_Outputs, PixmapImagesOfTwoRunsIntoOneFolderKeepEachTheirOwn) {
  auto chair = [](const std::string& pixel) {
    return "Container (\n TextureShader ( )\n PixmapTexture ( 2 2 6 24 RGB24 BigEndian BigEndian 0x" + pixel + pixel +
           pixel + pixel + " )\n)\nContainer ( Box ( ) AttributeSet ( ) DiffuseColor ( 1 1 1 ) )\n";
  };
  struct Run {
    const char* input;
    const char* pixel;
    const char* image;  // the image its material names
  } const runs[] = {
      {"chair_red.3dmf", "FF0000", "chai0.tif"},
      {"chair_green.3dmf", "00FF00", "chai1.tif"},
      {"chair_red.3dmf", "FF0000", "chai0.tif"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.input);
    const auto r = convert(run.input, chair(run.pixel), {"-o=wave", "-backupfiles=on"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string input = run.input;
    const std::string mtl = text_of("out/" + input.substr(0, input.find('.')) + ".mtl");
    EXPECT_NE(mtl.find(std::string("map_Kd ") + run.image + "\n"), std::string::npos) << mtl;
  }
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
    if (e.path().filename().string().rfind("chair_", 0) != 0) made.push_back(e.path().filename().string());
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"chai0.tif", "chai1.tif"}));
  for (const auto& [image, colour] : {std::pair{"chai0.tif", "red"}, std::pair{"chai1.tif", "lime"}}) {
    const auto diff = run("/usr/bin/compare", {"-metric", "AE", "-alpha", "off", std::string("out/") + image, "-size",
                                               "2x2", std::string("xc:") + colour, "null:"});
    EXPECT_EQ(diff.err, "0") << image << ": " << diff.out << diff.err;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_NE(e.path().extension(), ".tif") << "beside the inputs: " << e.path();
}

// The corners of an ASCII PLY file that assimp wrote: x, y, z, then the
// other properties of each vertex (nx ny nz, s t when present), and the
// names of the properties.
struct Ply {
  std::vector<std::string> properties;
  std::vector<std::vector<double>> vertices;
};

Ply read_ply(const std::string& text) {
  Ply ply;
  std::istringstream in(text);
  std::string line;
  long count = 0;
  while (std::getline(in, line) && line != "end_header") {
    std::istringstream words(line);
    std::string key, kind, name;
    words >> key;
    if (key == "element" && (words >> kind) && kind == "vertex") words >> count;
    if (key == "property" && (words >> kind >> name) && kind != "list" && count && ply.vertices.empty())
      ply.properties.push_back(name);
  }
  for (long v = 0; v < count && std::getline(in, line); ++v) {
    std::istringstream words(line);
    std::vector<double> values(ply.properties.size());
    for (double& x : values) words >> x;
    ply.vertices.push_back(values);
  }
  return ply;
}

// A quad whose vertex attribute set list gives a normal and a UV to three
// of its four vertices keeps them in the OBJ file, as assimp reads it; the
// fourth corner has the quad's facet normal and its neighbour's UV.
TEST_F(QD3D_Program_Outputs, AQuadWithAttributesOnThreeCornersKeepsThem) {
  auto set = [](const char* uv) {
    return std::string("  Container ( AttributeSet ( ) Normal ( 0.6 0 0.8 ) SurfaceUV ( ") + uv + " ) )\n";
  };
  const auto r = convert("quad.3dmf",
                         "Container (\n Mesh ( 4 0 0 0 1 0 0 1 1 0 0 1 0 1 0 4 0 1 2 3 )\n Container (\n"
                         "  VertexAttributeSetList ( 4 Exclude 1 3 )\n" +
                             set("0 0") + set("1 0") + set("1 1") + " )\n)\n",
                         {"-o=wave"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto ply = run("/usr/bin/assimp", {"export", "out/quad.obj", "quad.ply", "-fply"});
  ASSERT_EQ(ply.status, 0) << ply.out << ply.err;
  const Ply read = read_ply(text_of("quad.ply"));
  ASSERT_EQ(read.properties, (std::vector<std::string>{"x", "y", "z", "nx", "ny", "nz", "s", "t"}));
  ASSERT_EQ(read.vertices.size(), 4u);
  for (const auto& v : read.vertices) {
    const bool fourth = v[0] == 0 && v[1] == 1;
    EXPECT_NEAR(v[3], fourth ? 0.0 : 0.6, 1e-4) << v[0] << " " << v[1];
    EXPECT_NEAR(v[5], fourth ? 1.0 : 0.8, 1e-4);
    // Each vertex's UV is its own position, the fourth's its neighbour's.
    EXPECT_NEAR(v[6], fourth ? 1.0 : v[0], 1e-4);
    EXPECT_NEAR(v[7], fourth ? 1.0 : v[1], 1e-4);
  }
}

// A Box outside any Container, and a Box in one without attributes, are
// made, and both take the texture of their level.
TEST_F(QD3D_Program_Outputs, BareAndPlainBoxesAreMadeWithTheLevelsTexture) {
  const std::string body =
      std::string(kRgb24Shader) + "Box ( )\n"
      "Container ( Box ( 1 0 0 0 1 0 0 0 1 2 0 0 ) )\n";
  const auto r = convert("shed.3dmf", body,
                         {"-o=wave", "-in-3dmf-texture-dest-directory-type=use-input-file-directory"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string obj = text_of("out/shed.obj");
  const std::string mtl = text_of("out/shed.mtl");
  std::vector<std::string> objects, materials;
  std::istringstream lines(obj);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("o ", 0) == 0) objects.push_back(line.substr(2));
    if (line.rfind("usemtl ", 0) == 0) materials.push_back(line.substr(7));
  }
  EXPECT_EQ(objects.size(), 2u) << obj;
  ASSERT_FALSE(materials.empty()) << obj;
  for (const std::string& m : materials) {
    const auto at = mtl.find("newmtl " + m + "\n");
    ASSERT_NE(at, std::string::npos) << m << "\n" << mtl;
    const auto end = mtl.find("newmtl ", at + 1);
    const std::string material = mtl.substr(at, end - at);
    EXPECT_NE(material.find("map_Kd ../shed0.tif\n"), std::string::npos) << m << "\n" << mtl;
    // The level gave no colour: the default's, not black.
    EXPECT_EQ(material.find("Kd 0 0 0\n"), std::string::npos) << material;
  }
  const auto info = run("/usr/bin/assimp", {"info", "out/shed.obj"});
  ASSERT_EQ(info.status, 0) << info.out << info.err;
  EXPECT_NE(info.out.find("Meshes:             2\n"), std::string::npos) << info.out;
}

// The importer's scene in its four forms (binary, byte-swapped, text and
// the binary one behind a MacBinary header) gives one OBJ, bar its comment
// lines and the material file's name.
TEST_F(QD3D_Program_Outputs, TheFourFormsOfOneSceneGiveOneObj) {
  for (const char* form : {"binary", "swapped", "text"}) copy_fixture("3dmf", std::string("importer_") + form + ".3dmf");
  const std::string data = text_of("importer_binary.3dmf");
  std::string head(128, '\0');
  const std::string name = "importer.3dmf";
  head[1] = static_cast<char>(name.size());
  head.replace(2, name.size(), name);
  head.replace(65, 8, "3DMFMACA");
  for (int i = 0; i < 4; ++i) head[83 + i] = static_cast<char>(data.size() >> (24 - 8 * i));
  std::ofstream(dir / "importer_macbinary.3dmf", std::ios::binary)
      << head << data << std::string((128 - data.size() % 128) % 128, '\0');

  std::map<std::string, std::string> kept;
  for (const char* form : {"binary", "swapped", "text", "macbinary"}) {
    SCOPED_TRACE(form);
    const std::string stem = std::string("importer_") + form;
    const auto r = vx({"-i", "3dmf", "-o=wave", "-od=out", stem + ".3dmf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream obj(text_of("out/" + stem + ".obj"));
    std::string line;
    while (std::getline(obj, line))
      if (line.rfind("#", 0) != 0 && line.rfind("mtllib ", 0) != 0) kept[form] += line + "\n";
    EXPECT_GT(kept[form].size(), 100000u);
  }
  EXPECT_TRUE(kept["swapped"] == kept["binary"]);
  EXPECT_TRUE(kept["text"] == kept["binary"]);
  EXPECT_TRUE(kept["macbinary"] == kept["binary"]);
}

// make_3dmf.py --references: five Containers of a tetrahedron each (number
// i between x = 2 i and 2 i + 1), then eight References to IDs 1 to 5, 1 to
// 3. Every Reference instances the tetrahedron of its own Container: in the
// STL each of the first three has 4 facets and 8 more, the last two 4 more.
TEST_F(QD3D_Program_Outputs, EachReferenceInstancesTheContainerItNames) {
  for (const char* form : {"binary", "text"}) {
    SCOPED_TRACE(form);
    const std::string name = std::string("refs_") + form;
    auto r = run("/usr/bin/python3", {fixture("3dmf", "make_3dmf.py"), "--references", "5", "8", form, name + ".3dmf"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = vx({"-i", "3dmf", "-o=stl", "-od=out", name + ".3dmf"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Could not resolve"), std::string::npos) << r.out;
    // Facets by the Container their corners lie in (-1: corners in two).
    std::map<int, int> facets;
    std::istringstream stl(text_of("out/" + name + ".stl"));
    std::string word;
    std::vector<int> corners;
    while (stl >> word) {
      if (word != "vertex") continue;
      double x, y, z;
      stl >> x >> y >> z;
      corners.push_back(static_cast<int>(std::floor(x / 2)));
      if (corners.size() < 3) continue;
      ++facets[corners[0] == corners[1] && corners[1] == corners[2] ? corners[0] : -1];
      corners.clear();
    }
    EXPECT_EQ(facets, (std::map<int, int>{{0, 12}, {1, 12}, {2, 12}, {3, 8}, {4, 8}}));
  }
}

// make_3dmf.py --face-sets: a strip of 12 faces whose odd faces have a set
// (face i diffuse ((i % 7) / 10, 0.5, 1)), listed as Exclude (the even
// faces) and as Include (the odd ones). Both give every odd face its own
// colour and the even faces none of them, in face order. (The OBJ's Kd is
// the colour times the surface's diffuse coefficient, so its green says
// the scale.)
TEST_F(QD3D_Program_Outputs, ExcludedFacesTakeNoSetAndTheOthersTheirOwn) {
  std::map<std::string, std::vector<std::string>> seen;
  for (const char* packing : {"exclude", "include"})
    for (const char* form : {"binary", "text"}) {
      const std::string name = std::string("faces_") + packing + "_" + form;
      SCOPED_TRACE(name);
      auto r = run("/usr/bin/python3", {fixture("3dmf", "make_3dmf.py"), "--face-sets", "12", packing, form,
                                        name + ".3dmf"});
      ASSERT_EQ(r.status, 0) << r.err;
      r = vx({"-i", "3dmf", "-o=wave", "-od=out", name + ".3dmf"});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      std::map<std::string, std::string> kd;
      std::istringstream mtl(text_of("out/" + name + ".mtl"));
      std::string line, current, key;
      while (std::getline(mtl, line)) {
        std::istringstream words(line);
        words >> key;
        if (key == "newmtl") words >> current;
        if (key == "Kd") std::getline(words, kd[current]);
      }
      std::vector<std::string> faces;
      std::istringstream obj(text_of("out/" + name + ".obj"));
      while (std::getline(obj, line)) {
        if (line.rfind("usemtl ", 0) == 0) current = line.substr(7);
        if (line.rfind("f ", 0) == 0) faces.push_back(kd[current]);
      }
      ASSERT_EQ(faces.size(), 12u);
      for (int i = 1; i < 12; i += 2) {
        double k[3] = {};
        ASSERT_EQ(std::sscanf(faces[i].c_str(), "%lf %lf %lf", &k[0], &k[1], &k[2]), 3) << "face " << i;
        ASSERT_GT(k[1], 0) << "face " << i;
        EXPECT_NEAR(k[0] * 0.5 / k[1], (i % 7) / 10.0, 1e-3) << "face " << i;
        EXPECT_NEAR(k[2] * 0.5 / k[1], 1.0, 1e-3) << "face " << i;
        EXPECT_NE(faces[i - 1], faces[i]) << "face " << i - 1 << " has no set";
      }
      for (int i = 2; i < 12; i += 2) EXPECT_EQ(faces[i], faces[0]) << "face " << i;
      seen[name] = faces;
    }
  EXPECT_EQ(seen["faces_exclude_binary"], seen["faces_include_binary"]);
  EXPECT_EQ(seen["faces_exclude_text"], seen["faces_exclude_binary"]);
}

}  // namespace
