// DXF files through the real vx program, checked by Debian's readers: vx
// finds the format by itself, admesh counts the facets we predict, and as
// many as assimp's own DXF import writes, within the same box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/importers/dxf/dxf_obj_reading.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::listed_number;
using vx_test_support::Run_Result;

// What a model holds: entities by kind that the reader passes over, and
// counts of "faces" (3DFACEs), "paper" (entities of the layouts), "deep"
// and "cycle" (INSERTs skipped where blocks nest too deep, or that would
// place a block inside itself).
struct Held {
  std::map<std::string, long long> passed;
  std::map<std::string, long long> counts;
};

// The number the notice of vx's output that holds the text begins with,
// 0 when there is no such notice.
long long notice_number(const std::string& out, const std::string& text) {
  const std::string head = "!! NOTICE !! ";
  const std::size_t at = out.find(text);
  if (at == std::string::npos) return 0;
  const std::size_t start = out.rfind(head, at);
  return start == std::string::npos ? -1 : std::stoll(out.substr(start + head.size()));
}

// What vx's notices at the end of an import say it passed over, and the
// faces of the OBJ it wrote.
Held notices(const std::string& out, const std::vector<dxf_obj::Face>& faces) {
  Held held;
  const std::string list = "which were passed over: ";
  const std::size_t at = out.find(list);
  if (at != std::string::npos) {
    std::istringstream items(out.substr(at + list.size(), out.find(".\n", at) - at - list.size()));
    for (std::string item; std::getline(items >> std::ws, item, ',');) {
      std::istringstream words(item);
      long long count = 0;
      std::string kind;
      words >> count >> kind;
      held.passed[kind] = count;
    }
  }
  held.counts["faces"] = static_cast<long long>(faces.size());
  held.counts["paper"] = notice_number(out, "of paper space (the layouts)");
  held.counts["deep"] = notice_number(out, "skipped where blocks nest more than 64 deep");
  held.counts["cycle"] = notice_number(out, "skipped that would place a block inside itself");
  return held;
}

struct Box {
  double lo[3], hi[3];
};

// The box admesh reports ("Min X = ..., Max X = ...").
bool admesh_box(const std::string& listing, Box* box) {
  const char* axes[] = {"Min X =", "Min Y =", "Min Z ="};
  for (int k = 0; k < 3; ++k) {
    const std::size_t at = listing.find(axes[k]);
    if (at == std::string::npos) return false;
    if (std::sscanf(listing.c_str() + at + 7, " %lf, Max %*c = %lf", &box->lo[k], &box->hi[k]) != 2) return false;
  }
  return true;
}

class Dxf_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    vx_test_support::Write_Empty_Option_Files(dir);
  }
  void copy(const std::string& name) {
    fs::copy_file(std::string(VX_FIXTURES_DIR) + "/dxf/" + name, dir / name, fs::copy_options::overwrite_existing);
  }
  Run_Result vx(const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Run_Result tool(const std::string& program, const std::vector<std::string>& arguments) {
    return vx_test_support::Run_Program(program, arguments, dir.path);
  }
  // Translates name.dxf to one STL solid; the facets admesh counts in it.
  long long our_facets(const std::string& name, Box* box = nullptr) {
    copy(name + ".dxf");
    const Run_Result r = vx({"-o=stl", "-out-stl-output-single-entity=on", "-od=out", name + ".dxf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result check = tool("/usr/bin/admesh", {"out/" + name + ".stl"});
    EXPECT_EQ(check.status, 0) << check.err;
    if (box) {
      EXPECT_TRUE(admesh_box(check.out, box)) << check.out;
    }
    return listed_number(check.out, "Number of facets");
  }
  // What the model of name.dxf holds, as ezdxf reads it (entity_counts.py).
  Held ezdxf_held(const std::string& name) {
    const Run_Result r =
        tool("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/dxf/entity_counts.py", name + ".dxf"});
    EXPECT_EQ(r.status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << r.err;
    Held held;
    std::istringstream lines(r.out);
    for (std::string word; lines >> word;) {
      if (word == "passed") {
        std::string kind;
        lines >> kind;
        lines >> held.passed[kind];
      } else {
        lines >> held.counts[word];
      }
    }
    return held;
  }
  long long assimp_facets(const std::string& name, Box* box = nullptr) {
    const Run_Result r = tool("/usr/bin/assimp", {"export", name + ".dxf", "assimp_" + name + ".stl", "-fstl"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Run_Result check = tool("/usr/bin/admesh", {"assimp_" + name + ".stl"});
    EXPECT_EQ(check.status, 0) << check.err;
    if (box) {
      EXPECT_TRUE(admesh_box(check.out, box)) << check.out;
    }
    return listed_number(check.out, "Number of facets");
  }

  vx_test_support::Scratch_Dir dir;
};

TEST_F(Dxf_Program, FoundWithoutAFormatAndCountedAsAssimpCounts) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  Box ours{}, theirs{};
  const long long facets = our_facets("drawing_lf", &ours);
  EXPECT_EQ(facets, 12 + 4 + 6);
  EXPECT_EQ(assimp_facets("drawing_lf", &theirs), facets);
  // Our STL is in the drawing's Z-up axes, assimp's in Y-up: (x, z, -y).
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(ours.lo[0] + k * (ours.hi[0] - ours.lo[0]), theirs.lo[0] + k * (theirs.hi[0] - theirs.lo[0]), 1e-4);
  EXPECT_NEAR(ours.lo[2], theirs.lo[1], 1e-4);
  EXPECT_NEAR(ours.hi[2], theirs.hi[1], 1e-4);
  EXPECT_NEAR(ours.lo[1], -theirs.hi[2], 1e-4);
  EXPECT_NEAR(ours.hi[1], -theirs.lo[2], 1e-4);
  // The binary twins translate to the same facets.
  EXPECT_EQ(our_facets("drawing_r12"), facets);
  EXPECT_EQ(our_facets("drawing_r2000"), facets);
}

TEST_F(Dxf_Program, MeshesAndInsertsAsAssimpCountsThem) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  // Six quads of the tube, two caps and a triangle.
  EXPECT_EQ(our_facets("polyface"), 4 * 2 + 2 * 2 + 1);
  EXPECT_EQ(assimp_facets("polyface"), 13);
  // Three cubes of twelve triangles.
  EXPECT_EQ(our_facets("inserts"), 36);
  EXPECT_EQ(assimp_facets("inserts"), 36);
}

// Block references placed as ezdxf's virtual_entities() places them (the
// block's base point, scale, rotation and MINSERT grid). assimp's box of
// inserts.dxf reaches x = 43 (it scales the insertion point (20, 0, 0) with
// the block); ezdxf's, and ours, x = 22.
TEST_F(Dxf_Program, InsertsPlacedAsEzdxfPlacesThem) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  for (const char* name : {"inserts", "minsert"}) {
    SCOPED_TRACE(name);
    Box ours{}, theirs{};
    our_facets(name, &ours);
    const Run_Result r = tool("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/dxf/drawing_extent.py",
                                                   std::string(name) + ".dxf"});
    ASSERT_EQ(r.status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << r.err;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf %lf %lf", &theirs.lo[0], &theirs.lo[1], &theirs.lo[2],
                          &theirs.hi[0], &theirs.hi[1], &theirs.hi[2]),
              6)
        << r.out;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ours.lo[k], theirs.lo[k], 1e-4) << k;
      EXPECT_NEAR(ours.hi[k], theirs.hi[k], 1e-4) << k;
    }
  }
}

TEST_F(Dxf_Program, PredictedFacets) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  // Meshes 3 x 4: 6, 9, 8 and 12 quads; a polyface of a quad and a triangle.
  EXPECT_EQ(our_facets("meshes"), 2 * (6 + 9 + 8 + 12) + 2 + 1);
  // A MINSERT of 3 x 2 cubes.
  EXPECT_EQ(our_facets("minsert"), 6 * 12);
  // A disc of 30, a tube of 30 walls, a thick quarter arc of 8 walls, a
  // thick full arc made a tube, a closed prism of 4 sides, a wide polyline
  // of 1 straight and 16 arc segments, a closed polyline of 11 points with
  // one bulge, a SOLID and a LINE strip.
  EXPECT_EQ(our_facets("curves"), 30 + 60 + 16 + 60 + 8 + 34 + 9 + 2 + 2);
  // The LWPOLYLINE is passed over, the faces around it stay.
  EXPECT_EQ(our_facets("lwpolyline"), 2 + 1);
}

// Drawings made by ezdxf (make_dxf_fixtures.py: figures.dxf, thick_outlines.dxf,
// colours.dxf), translated by vx into OBJ and held against the figures CAD
// programs give: one layer a case. ezdxf's own reading of the same files
// (ezdxf_figures.py) is taken once for all tests.
class Dxf_Figures : public Dxf_Program {
 protected:
  static void SetUpTestSuite() {
    const std::string fixtures = std::string(VX_FIXTURES_DIR) + "/dxf/";
    const Run_Result r = vx_test_support::Run_Program(
        "/usr/bin/python3", {fixtures + "ezdxf_figures.py", fixtures + "figures.dxf", fixtures + "colours.dxf"},
        fs::temp_directory_path());
    ezdxf_status = r.status;
    ezdxf_listing = r.out + r.err;
  }
  // The faces vx writes for name.dxf with the given options.
  std::vector<dxf_obj::Face> translated(const std::string& name, std::vector<std::string> options) {
    copy(name + ".dxf");
    options.insert(options.begin(), {"-o=wave", "-od=out"});
    options.push_back(name + ".dxf");
    const Run_Result r = vx(options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return dxf_obj::read_faces(dir / "out" / (name + ".obj"));
  }
  // ezdxf's lines that begin with the word.
  static std::vector<std::istringstream> ezdxf_lines(const char* word) {
    std::vector<std::istringstream> out;
    std::istringstream lines(ezdxf_listing);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(std::string(word) + " ", 0) == 0) out.emplace_back(line.substr(std::strlen(word) + 1));
    return out;
  }
  static inline int ezdxf_status = -1;
  static inline std::string ezdxf_listing;
};

enum class Measure { Box, Point, Area };

struct Figure {
  const char* layer;
  Measure measure;
  std::array<double, 6> values;  // a box (min, max), a point, or an area
};

// Elevation from the POLYLINE header's group 30 (group 38 as before); a
// MINSERT turned as a whole; angles in double precision (a face 1000 from
// its block's origin turned 180 degrees, an ARC of radius 1000, a CIRCLE's
// corners every 12 degrees); wide corners mitred, a sharp one bevelled,
// and mitred alike where a vertex repeats (the last of a closed outline
// repeating its first); bulges meeting arc to arc. Wide polylines are
// measured by the area their faces cover, which an overlap cannot make up
// for a notch elsewhere.
TEST_F(Dxf_Figures, PointsLandWhereCadProgramsPutThem) {
  ASSERT_EQ(ezdxf_status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << ezdxf_listing;
  const auto faces = translated("figures", {});
  // The sharp corner at (4, 0) between (0, 0) and (0, 1), 0.5 wide: the
  // first segment ends square at (4, +-0.25), the second starts square
  // along its normal (-1, -4) / sqrt(17), and a triangle from (4, 0)
  // closes the outer side; no point runs past the mitre limit.
  const double nx = -0.25 / std::sqrt(17.0), ny = -1 / std::sqrt(17.0);
  const Figure figures[] = {
      {"elevation", Measure::Box, {0, 0, 5, 2, 1, 5}},
      {"elevation_ocs", Measure::Box, {-2, 0, -4, 0, 1, -3}},
      {"elevation_38", Measure::Box, {0, 0, 7, 2, 1, 7}},
      {"minsert_turned", Measure::Box, {-6, 0, 0, 0, 5, 0}},
      {"turned_90", Measure::Box, {-1, 0, 0, 0, 1, 0}},
      {"turned_180", Measure::Box, {-1001, -1, 0, -1000, 0, 0}},
      {"arc", Measure::Box, {0, 0, 0, 1000, 1000, 1}},
      {"circle", Measure::Point, {-1, 0, 0}},
      {"wide_corner", Measure::Point, {3.75, 0.25, 0}},
      {"wide_corner", Measure::Point, {4.25, -0.25, 0}},
      {"wide_corner", Measure::Area, {0.5 * 7}},
      {"sharp_corner", Measure::Point, {4, 0.25, 0}},
      {"sharp_corner", Measure::Point, {4, -0.25, 0}},
      {"sharp_corner", Measure::Point, {4 + nx, ny, 0}},
      {"sharp_corner", Measure::Point, {4 - nx, -ny, 0}},
      {"sharp_corner", Measure::Point, {4, 0, 0}},
      {"sharp_corner", Measure::Box, {nx, -0.25, 0, 4 - nx, 1 - ny, 0}},
      // Tapered segments meet where their edges do: the outer corner at
      // (11.709, -1.671), not half the width off the corner's bisector.
      {"tapered_corner", Measure::Point, {10 + 1.5 + 1.65 / 0.9875 * 0.125, -1.65 / 0.9875, 0}},
      {"tapered_corner", Measure::Area, {38.0126582278}},
      // Width 1 round a square of 10 and a right triangle of legs 10.
      {"closed_square", Measure::Area, {40}},
      {"closed_square", Measure::Point, {-0.5, -0.5, 0}},
      {"closed_square", Measure::Point, {0.5, 0.5, 0}},
      {"closed_45", Measure::Area, {20 + 10 * std::sqrt(2.0)}},
      {"repeated_vertex", Measure::Area, {20}},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.layer);
    const auto layer = dxf_obj::faces_of(faces, f.layer);
    ASSERT_FALSE(layer.empty());
    if (f.measure == Measure::Box) {
      const auto box = dxf_obj::box_of(layer);
      EXPECT_TRUE(dxf_obj::near(box, f.values, 1e-6)) << dxf_obj::text(box) << " instead of " << dxf_obj::text(f.values);
    } else if (f.measure == Measure::Point) {
      EXPECT_TRUE(dxf_obj::has_point(layer, {f.values[0], f.values[1], f.values[2]}, 1e-6))
          << f.values[0] << " " << f.values[1] << " " << f.values[2];
    } else {
      EXPECT_NEAR(dxf_obj::covered_area(layer), f.values[0], 1e-5);
    }
  }
  // ezdxf's boxes, points and faces of the same layers: a box for each of
  // the six layers ezdxf_figures.py measures, the circle's 30 corners, the
  // corners of TraceBuilder's faces of the straight wide polylines (two
  // faces at each wide corner, four round the square, three round the
  // triangle, two along the repeated vertex), and the area those faces and
  // the bulged ones cover.
  int boxes = 0, points = 0;
  for (auto& line : ezdxf_lines("box")) {
    std::string layer;
    std::array<double, 6> want{};
    line >> layer >> want[0] >> want[1] >> want[2] >> want[3] >> want[4] >> want[5];
    const auto box = dxf_obj::box_of(dxf_obj::faces_of(faces, layer));
    EXPECT_TRUE(dxf_obj::near(box, want, 1e-6))
        << layer << ": " << dxf_obj::text(box) << " instead of ezdxf's " << dxf_obj::text(want);
    ++boxes;
  }
  for (auto& line : ezdxf_lines("point")) {
    std::string layer;
    dxf_obj::Point want;
    line >> layer >> want.x >> want.y >> want.z;
    EXPECT_TRUE(dxf_obj::has_point(dxf_obj::faces_of(faces, layer), want, 1e-6))
        << "ezdxf's point of " << layer << ": " << want.x << " " << want.y << " " << want.z;
    ++points;
  }
  std::map<std::string, std::vector<dxf_obj::Face>> traced;
  for (auto& line : ezdxf_lines("face")) {
    std::string layer;
    line >> layer;
    dxf_obj::Face face;
    for (dxf_obj::Point p; line >> p.x >> p.y >> p.z;) face.corners.push_back(p);
    traced[layer].push_back(face);
  }
  for (const auto& [layer, theirs] : traced) {
    std::vector<const dxf_obj::Face*> their_faces;
    for (const dxf_obj::Face& f : theirs) their_faces.push_back(&f);
    EXPECT_NEAR(dxf_obj::covered_area(dxf_obj::faces_of(faces, layer)), dxf_obj::covered_area(their_faces), 1e-5)
        << "the area ezdxf's faces of " << layer << " cover";
  }
  EXPECT_EQ(boxes, 6) << ezdxf_listing;
  EXPECT_EQ(points, 30 + 8 + 8 + 16 + 12 + 8) << ezdxf_listing;
  EXPECT_EQ(traced.size(), 7u) << ezdxf_listing;
}

// Closed outlines with thickness and end faces enclose their volume with
// every face outward, whichever way round they are drawn: a rectangle
// 2 x 1 drawn both ways, downward, turned over by its extrusion, with a
// bulge (a half circle of 16 chords); SOLIDs both ways (no bottom: it lies
// at z = 0, where it would add nothing); a CIRCLE of 30 sides; a wide
// segment.
TEST_F(Dxf_Figures, ThickOutlinesAreBuiltOutward) {
  const auto faces = translated("thick_outlines", {"-in-dxf-add-end-faces=on"});
  const struct {
    const char* layer;
    double volume;
  } outlines[] = {
      {"outline", 2},       {"outline_cw", 2},
      {"outline_down", 2},  {"outline_ocs", 2},
      {"outline_bulged", 2 + 8 * 0.25 * std::sin(M_PI / 16)},
      {"solid", 2},         {"solid_cw", 2},
      {"circle", 15 * std::sin(2 * M_PI / 30)},
      {"wide_segment", 2},
  };
  for (const auto& o : outlines) {
    SCOPED_TRACE(o.layer);
    const auto layer = dxf_obj::faces_of(faces, o.layer);
    ASSERT_FALSE(layer.empty());
    EXPECT_NEAR(dxf_obj::signed_volume(layer), o.volume, 1e-4);
  }
}

// By-block colour comes from the INSERT (its layer's only when the INSERT
// is by layer); colour indices show the standard palette and are named
// after it.
TEST_F(Dxf_Figures, ColoursAsCadProgramsShowThem) {
  ASSERT_EQ(ezdxf_status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << ezdxf_listing;
  const auto faces = translated("colours", {"-in-dxf-surface-creation-mode=by-colornum"});
  // Surfaces carry the colour scaled by their diffuse level: white's.
  const dxf_obj::Face* white = dxf_obj::face_centred_at(faces, 7 + 1.0 / 3, 10 + 1.0 / 3);
  ASSERT_NE(white, nullptr);
  const double level = white->diffuse[0];
  EXPECT_GT(level, 0);
  int compared = 0;
  for (auto& line : ezdxf_lines("colour")) {
    double x, y, rgb[3];
    line >> x >> y >> rgb[0] >> rgb[1] >> rgb[2];
    const dxf_obj::Face* f = dxf_obj::face_centred_at(faces, x, y);
    ASSERT_NE(f, nullptr) << x << " " << y;
    const bool same = std::fabs(f->diffuse[0] - level * rgb[0] / 255) < 1e-4 &&
                      std::fabs(f->diffuse[1] - level * rgb[1] / 255) < 1e-4 &&
                      std::fabs(f->diffuse[2] - level * rgb[2] / 255) < 1e-4;
    EXPECT_TRUE(same) << "face at " << x << " " << y << " (" << f->material << "): " << f->diffuse[0] / level * 255
                      << " " << f->diffuse[1] / level * 255 << " " << f->diffuse[2] / level * 255 << " instead of "
                      << rgb[0] << " " << rgb[1] << " " << rgb[2];
    ++compared;
  }
  EXPECT_EQ(compared, 4 + 255);
  EXPECT_EQ(dxf_obj::face_centred_at(faces, 8 + 1.0 / 3, 10 + 1.0 / 3)->material, "color_gray");
  EXPECT_EQ(dxf_obj::face_centred_at(faces, 9 + 1.0 / 3, 10 + 1.0 / 3)->material, "color_light_gray");
}

// Only the model space is imported: the entities of the layouts (group 67,
// and in R2000 a layout's block) are passed over, and the model's face
// alone is left, in the box ezdxf gives the model space.
TEST_F(Dxf_Program, PaperSpaceIsNotPartOfTheModel) {
  ASSERT_TRUE(fs::exists("/usr/bin/admesh")) << "admesh is needed (scripts/install-deps.sh)";
  for (const std::string name : {"paper_space_r12", "paper_space_r2000"}) {
    SCOPED_TRACE(name);
    copy(name + ".dxf");
    Box ours{}, theirs{};
    EXPECT_EQ(our_facets(name, &ours), 2);
    const Run_Result extent = tool("/usr/bin/python3", {std::string(VX_FIXTURES_DIR) + "/dxf/drawing_extent.py",
                                                        name + ".dxf"});
    ASSERT_EQ(extent.status, 0) << "python3-ezdxf is needed (scripts/install-deps.sh): " << extent.err;
    ASSERT_EQ(std::sscanf(extent.out.c_str(), "%lf %lf %lf %lf %lf %lf", &theirs.lo[0], &theirs.lo[1], &theirs.lo[2],
                          &theirs.hi[0], &theirs.hi[1], &theirs.hi[2]),
              6);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ours.lo[k], theirs.lo[k], 1e-6) << k;
      EXPECT_NEAR(ours.hi[k], theirs.hi[k], 1e-6) << k;
    }
  }
}

// The notices at the end of an import count what the model holds and the
// reader passes over, as ezdxf reads the model: entities by kind, each of
// a block once for every INSERT that places it (an entity of a block
// marked as paper space is the model's when the model places the block;
// nothing of a block only a layout places, or none does), the entities of
// the layouts, the INSERTs skipped where blocks nest more than 64 deep or
// that would place a block inside itself; and the model's faces are as
// many as ezdxf's, a block named "$PAPER_SPACE_FRAME" among them, and
// those of the model's own block (an R2000 block of the user's named
// "$PAPER_SPACE" too).
TEST_F(Dxf_Program, WhatTheModelHoldsIsCountedAsEzdxfCounts) {
  for (const std::string name : {"passed_over", "lwpolylines", "paper_space_r12", "paper_space_r2000",
                                 "blocks_space_r12", "blocks_space_r2000", "cycles", "deep_blocks", "deep_only",
                                 "model_space_block_r12", "model_space_block_r2000"}) {
    SCOPED_TRACE(name);
    copy(name + ".dxf");
    const Run_Result r = vx({"-o=wave", "-od=out", name + ".dxf"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Held ours = notices(r.out, dxf_obj::read_faces(dir / "out" / (name + ".obj")));
    const Held theirs = ezdxf_held(name);
    EXPECT_EQ(ours.passed, theirs.passed) << r.out;
    EXPECT_EQ(ours.counts, theirs.counts) << r.out;
  }
  // A drawing of LWPOLYLINEs alone, or of faces all too deep, says why it
  // holds no polygons, and then what was passed over.
  for (const std::string name : {"lwpolylines", "deep_only"}) {
    const Run_Result r = vx({"-o=stl", "-od=out", name + ".dxf"});
    EXPECT_LT(r.out.find("No polygons were found in the DXF file."), r.out.find("!! NOTICE !!")) << r.out;
  }
}

TEST_F(Dxf_Program, ScanListsNames) {
  copy("inserts.dxf");
  const Run_Result r = vx({"-in-dxf-scan-file", "inserts.dxf"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("--> Block names found in the DXF file:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tbox\n"), std::string::npos) << r.out;
}

}  // namespace
