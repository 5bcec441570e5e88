// The Wavefront statement parser: what each statement leaves in the tables,
// line ends and line numbers, continuations, relative and bad indices, the
// current names and smoothing numbers, and the messages of bad statements.
#include "tests/translator/importers/wavefront/wave_test_support.h"

namespace wave_test {
namespace {

using Ints = std::vector<std::int32_t>;

// Each test imports an OBJ text and compares the parser's tables, read through parsed(), and the
// collected messages with what the statements should leave; a few go on to the mesh in the scene.
// Messages pile up until cleared, and parsed() shows the latest import, so tests with several
// imports clear the one and copy the other. Switches such as obj_print_warnings are globals that
// must be set before the import they affect.
class Wave_Parser : public Wave_Test {};

const char kSample[] =
    "# sample\n"
    "v 0 0 0\n"
    "v 1 0 0\n"
    "\n"
    "v 1 1 0\n"
    "vt 0.5\n"
    "vn 0 0 1\n"
    "g wall left\n"
    "usemtl red\n"
    "s 2\n"
    "f 1/1/1 2//1 3\n"
    "bogus line\n"
    "f 1 2 \\\n"
    "  3\n"
    "v 1 2\n";

TEST_F(Wave_Parser, LineEndsOfEveryKindGiveTheSameTablesAndLineNumbers) {
  std::vector<Parsed> results;
  std::vector<std::string> outputs;
  for (const char* end : {"\n", "\r", "\r\n"}) {
    std::string text;
    // Each newline of the sample is replaced by the line end under test; the other characters stay
    // as they are.
    for (const char* c = kSample; *c; ++c) text += *c == '\n' ? std::string(end) : std::string(1, *c);
    messages().clear();
    ASSERT_EQ(import("sample.obj", text), 0);
    ASSERT_TRUE(parsed().taken);
    // A copy is kept, since the next import refills what parsed() returns.
    results.push_back(parsed());
    outputs.push_back(all_messages());
  }
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].vertex_indices, results[0].vertex_indices);
    EXPECT_EQ(results[i].texture_indices, results[0].texture_indices);
    EXPECT_EQ(results[i].normal_indices, results[0].normal_indices);
    EXPECT_EQ(results[i].vertices, results[0].vertices);
    EXPECT_EQ(results[i].line_number, results[0].line_number);
    // The messages carry line numbers, so equal texts also show that a carriage return with a
    // newline is one line end.
    EXPECT_EQ(outputs[i], outputs[0]);
  }
  // Empty lines are not counted: "v 1 2" is the 14th line that has text.
  EXPECT_EQ(results[0].line_number, 14);
  EXPECT_NE(outputs[0].find("Parse error on line 14: Vertex coordinate ('v') requires 3 or 4 values"),
            std::string::npos);
  // The continued face took the corners of both lines.
  ASSERT_EQ(results[0].faces.size(), 2u);
  EXPECT_EQ(results[0].faces[1].v, (Ints{1, 2, 3}));
}

// The first face names one texture index and two normals for its three corners. The lists are
// filled up with 1, giving 2, 1, 1 and 3, 5, 1, and the shortfall is reported.
TEST_F(Wave_Parser, FaceCornersInEveryFormArePaddedToTheVertexCount) {
  obj_print_warnings = 1;
  ASSERT_EQ(import("f.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 2\nv 3 3 3\n"
                   "vt 0 0\nvt 1 0\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 1 1 0\nvn 0 1 1\n"
                   "f 1/2/3 4//5 6\n"
                   "f 1 x 2\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 2u);
  EXPECT_EQ(p.faces[0].v, (Ints{1, 4, 6}));
  EXPECT_EQ(p.faces[0].t, (Ints{2, 1, 1}));
  EXPECT_EQ(p.faces[0].n, (Ints{3, 5, 1}));
  // The unreadable corner "x" is reported and skipped, while the corner after it is still read.
  EXPECT_EQ(p.faces[1].v, (Ints{1, 2}));
  // A face that names no texture index at all keeps an empty list; only a list that was begun is
  // filled up.
  EXPECT_TRUE(p.faces[1].t.empty());
  const std::string out = all_messages();
  EXPECT_NE(out.find("Polygon # 1 does not have an equal number of vertex and texture indices (3 expected, 1 found)"),
            std::string::npos);
  EXPECT_NE(out.find("Polygon # 1 does not have an equal number of vertex and normal indices (3 expected, 2 found)"),
            std::string::npos);
  EXPECT_NE(out.find("Parse error on line 15: Polygon face requires 1, 2, or 3 indices"), std::string::npos);
}

// Corners of digits and slashes are read in one pass; anything else in a
// corner (a letter, a control character, a very long number) must read as
// the general forms read it.
TEST_F(Wave_Parser, UnusualCornersReadAsTheGeneralFormsReadThem) {
  // Indices are gathered in the order found, not by corner, and the 1s go at the end. In "3/1/x
  // 2/3/2 1/2/3" the first corner has no readable normal, so 2 and 3 move forward and the list is
  // 2, 3, 1.
  struct Case {
    const char* face;
    Ints v, t, n;
  } cases[] = {
      {"f 1/ 2// 3/2/", {1, 2, 3}, {2, 1, 1}, {}},
      {"f 3/1/x 2/3/2 1/2/3", {3, 2, 1}, {1, 3, 2}, {2, 3, 1}},
      {"f 000000000000000000001 2/3 0000000000000000000003", {1, 2, 3}, {3, 1, 1}, {}},
      {"f 1/\v2 2//\f3 3/x/1", {1, 2, 3}, {2, 1, 1}, {3, 1, 1}},
      {"f 1/2/3\t2/3/1\t3/1/2", {1, 2, 3}, {2, 3, 1}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    messages().clear();
    const std::string text =
        std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n") + c.face + "\n";
    ASSERT_EQ(import("corners.obj", text), 0) << c.face;
    const Parsed& p = parsed();
    ASSERT_EQ(p.faces.size(), 1u) << c.face;
    EXPECT_EQ(p.faces[0].v, c.v) << c.face;
    EXPECT_EQ(p.faces[0].t, c.t) << c.face;
    EXPECT_EQ(p.faces[0].n, c.n) << c.face;
  }
}

TEST_F(Wave_Parser, FacesEndAtCommentsAndEmptyFacesMakeNoPolygon) {
  // Both "#" and "!" end the list of corners, so the 4 and the last 2 are not read as indices.
  ASSERT_EQ(import("c.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3 # a comment 4\nf\nf # nothing\nf 3 2 1 ! 2\n"), 0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 2u);
  EXPECT_EQ(p.faces[0].v, (Ints{1, 2, 3}));
  EXPECT_EQ(p.faces[1].v, (Ints{3, 2, 1}));
  // Neither empty face counts as a polygon. They get different messages: one line ends right after
  // the keyword, the other goes on to a comment.
  EXPECT_EQ(p.polygons_read, 2);
  const std::string out = all_messages();
  EXPECT_NE(out.find("Parse error on line 5: Premature end of line while parsing a polygon face ('f')"),
            std::string::npos);
  EXPECT_NE(out.find("Parse error on line 6: Polygon face indice list is empty"), std::string::npos);
}

TEST_F(Wave_Parser, ContinuationsJoinLinesAndCountThem) {
  ASSERT_EQ(import("k.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                   "f 1 2 \\\n3 4\n"
                   "f 4\\3 ignored\n2\n"
                   "v 1 2\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 2u);
  EXPECT_EQ(p.faces[0].v, (Ints{1, 2, 3, 4}));
  // A backslash inside a word ends it and continues on the next line.
  EXPECT_EQ(p.faces[1].v, (Ints{4, 2}));
  EXPECT_NE(all_messages().find("Parse error on line 9:"), std::string::npos);
}

// A negative index is the count read so far plus one plus the index. With three vertices -3 is 1
// and -1 is 3; after the fourth is read, -1 is 4 and -4 is 1. Texture and normal indices count in
// their own tables, so with two texture vertices -2 is 1.
TEST_F(Wave_Parser, RelativeIndicesCountBackFromTheLastVertexReadSoFar) {
  ASSERT_EQ(import("r.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
                   "f -3/-2/-1 -2/-1/-1 -1/-2/-1\n"
                   "v 5 5 5\n"
                   "f -1 -2 -4\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 2u);
  EXPECT_EQ(p.faces[0].v, (Ints{1, 2, 3}));
  EXPECT_EQ(p.faces[0].t, (Ints{1, 2, 1}));
  EXPECT_EQ(p.faces[0].n, (Ints{1, 1, 1}));
  EXPECT_EQ(p.faces[1].v, (Ints{4, 3, 1}));
}

// Bad vertex indices drop their face with one message; the import goes on.
TEST_F(Wave_Parser, BadVertexIndicesDropTheFaceWithOneMessage) {
  // Zero and an index reaching back too far are refused at once, against the vertices read so far.
  // A positive index may name a vertex that comes later, so 99 is judged against the whole file,
  // as its message shows. The last number does not fit even 64 bits.
  struct Case {
    const char* face;
    const char* message;
  } cases[] = {
      {"f 0 1 2", "Vertex index 0 names no vertex (3 read so far); the face is left out."},
      {"f 1 2 -5", "Vertex index -5 names no vertex (3 read so far); the face is left out."},
      {"f 1 99 2", "vertex index 99 names no vertex (the file has 3)"},
      {"f 1 2 99999999999999999999", "names no vertex"},
  };
  for (const Case& c : cases) {
    messages().clear();
    // A good face stands on each side of the bad one, which shows that reading goes on after it.
    const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n") + c.face + "\nf 3 2 1\n";
    ASSERT_EQ(import("bad.obj", text), 0) << c.face;
    const std::string out = all_messages();
    EXPECT_EQ(count_in(out, "the face is left out"), 1) << c.face << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.face << "\n" << out;
    // The other faces reach the scene.
    LX_IndexedPolygons_Struct* mesh = mesh_of("bad");
    ASSERT_NE(mesh, nullptr) << c.face;
    EXPECT_EQ(mesh->polygons, 2) << c.face;
    // The next case imports the same file name, so the scene is emptied to keep its lookup from
    // finding this mesh.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
  }
}

TEST_F(Wave_Parser, BadTextureAndNormalIndicesLeaveOnlyThatAttributeOut) {
  ASSERT_EQ(import("tn.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\n"
                   "f 1/1/1 2/1/1 3/1/1\n"
                   "f 1/0/1 2/1/1 3/1/1\n"
                   "f 1/1/1 2/1/7 3/1/1\n"),
            0);
  const std::string out = all_messages();
  EXPECT_EQ(count_in(out, "keeps no texture coordinates"), 1) << out;
  EXPECT_EQ(count_in(out, "keeps no normals of its own"), 1) << out;
  LX_IndexedPolygons_Struct* mesh = mesh_of("tn");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 3);
  // One bad index takes the attribute from the whole face: the texture 0 in the second face gives
  // -1 at all three corners, while that face's normals stay.
  EXPECT_EQ(indices_of(mesh, mesh->textures), (Ints{1, 1, 1, -1, -1, -1, 1, 1, 1}));
  // The normal 7 does the same to the third face's normals and leaves its texture indices alone.
  EXPECT_EQ(indices_of(mesh, mesh->normals), (Ints{1, 1, 1, 1, 1, 1, -1, -1, -1}));
}

TEST_F(Wave_Parser, FacesOfMoreCornersThanAMeshHoldsAreDropped) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nf";
  // The indices alternate between 2 and 1 and all name vertices, so the number of corners is the
  // only reason to refuse the face. The limit, 32767, is the largest signed 16-bit value.
  for (int i = 0; i < 40000; ++i) text += i % 2 ? " 1" : " 2";
  text += "\n";
  ASSERT_EQ(import("big.obj", text), 0);
  EXPECT_NE(all_messages().find("Polygon face has 40000 corners (at most 32767 are allowed)"), std::string::npos);
  ASSERT_NE(mesh_of("big"), nullptr);
  EXPECT_EQ(mesh_of("big")->polygons, 1);
}

TEST_F(Wave_Parser, GroupObjectAndSmoothingStateCarriesToLaterFaces) {
  obj_doing_normal_smoothing = 1;
  ASSERT_EQ(import("g.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\n"
                   "g cube\nf 1 2 3\n"
                   "g default\nf 1 2 3\n"
                   "g\nf 1 2 3\n"
                   "g wall   left # rest\no thing one\ns 4\nf 1 2 3\n"
                   "g cube\no\ns off\nf 1 2 3\n"
                   "s 0\nf 1 2 3\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 6u);
  EXPECT_EQ(p.faces[0].group, "cube");
  // "g default" leaves the current group as it was, whereas the bare "g" after it clears the
  // group.
  EXPECT_EQ(p.faces[1].group, "cube");
  EXPECT_EQ(p.faces[2].group, "<none>");
  // A run of blanks in a name becomes one space, and the name ends before the comment.
  EXPECT_EQ(p.faces[3].group, "wall left");
  EXPECT_EQ(p.faces[3].object, "thing one");
  EXPECT_EQ(p.faces[3].smoothing, 4);
  EXPECT_EQ(p.faces[4].group, "cube");
  EXPECT_EQ(p.faces[4].object, "<none>");
  EXPECT_EQ(p.faces[4].smoothing, 0);
  EXPECT_EQ(p.faces[5].smoothing, 0);
  // "cube" and "wall left": coming back to "cube" adds no entry, nor does "default".
  EXPECT_EQ(p.group_names, 2);
  EXPECT_EQ(p.object_names, 1);
  // "s 0" is a number like any other; "s off" records nothing.
  EXPECT_EQ(p.smoothing_numbers, (std::vector<std::int16_t>{4, 0}));
}

TEST_F(Wave_Parser, MaterialsAndMappingsMakePairNames) {
  ASSERT_EQ(import("m.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                   "usemtl red\nusemap brick\nf 1 2 3\n"
                   "usemap off\nf 1 2 3\n"
                   "usemap wood\nusemtl red\nf 1/3 2/2 3/1\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.faces.size(), 3u);
  // A material and a mapping in use together are joined with three underscores into one name.
  EXPECT_EQ(p.faces[0].material, "red___brick");
  EXPECT_EQ(p.faces[0].t, (Ints{1, 2, 3}));  // taken from the vertex numbers
  EXPECT_EQ(p.faces[1].material, "red");
  // With the mapping off, a face without texture indices stays without them; the numbers were
  // borrowed from the vertices only while "brick" was current.
  EXPECT_TRUE(p.faces[1].t.empty());
  // The name puts the material first whichever statement came last; here usemap stands before
  // usemtl.
  EXPECT_EQ(p.faces[2].material, "red___wood");
  EXPECT_EQ(p.faces[2].t, (Ints{3, 2, 1}));
  // "red" alone, "red___brick" and "red___wood" are three entries, though the file names one
  // material.
  EXPECT_EQ(p.material_names, 3);
  EXPECT_EQ(p.mapping_names, 2);  // "off" is not counted
}

TEST_F(Wave_Parser, PointStatementsAndTheirErrors) {
  // With this switch on, a point (x, y, z) is stored as (x, z, -y), so 1 2 3 becomes 1, 3, -2.
  // Normals turn the same way.
  obj_flip_y_axis_up = 1;
  ASSERT_EQ(import("p.obj", "v 1 2 3\nv 1 2 3 0.5\nvn 0 1 0\nvt 0.5\nvt 1 2 3 4\nvp 0.25\nvp 1 2\nvn 1 2\nvt\n"), 0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.vertices.size(), 2u);
  // A vertex without a fourth value gets the marker kWaveNoWeight, which keeps it apart from one
  // whose weight was written.
  EXPECT_EQ(p.vertices[0], (std::array<float, 4>{1, 3, -2, kWaveNoWeight}));
  EXPECT_EQ(p.vertices[1][3], 0.5f);
  EXPECT_EQ(p.normals, (std::vector<std::array<float, 3>>{{0, 0, -1}}));
  // Missing texture values become 0 and a fourth is dropped.
  EXPECT_EQ(p.texture_vertices, (std::vector<std::array<float, 3>>{{0.5f, 0, 0}, {1, 2, 3}}));
  // A missing second parameter value becomes 0, but a missing third becomes 1.
  EXPECT_EQ(p.parameter_vertices, (std::vector<std::array<double, 3>>{{0.25, 0, 1}, {1, 2, 1}}));
  const std::string out = all_messages();
  EXPECT_NE(out.find("Parse error on line 8: Vertex normal ('vn') requires 3 values"), std::string::npos);
  EXPECT_NE(out.find("Parse error on line 9: Premature end of line while parsing a vertex texture coordinate ('vt')"),
            std::string::npos);
}

TEST_F(Wave_Parser, SkippedLinesAreWarnedOnlyWithWarningsOn) {
  const char text[] = "v 0 0 0\nl 1 2\np 1\nmaplib x\ncon 1 2 3 4\nctech cparm 1\nvx 1 2 3\n";
  ASSERT_EQ(import("s.obj", text), 0);
  EXPECT_EQ(all_messages(), "");
  messages().clear();
  // The same text is read again with the switch on, so the switch alone accounts for the new
  // messages.
  obj_print_warnings = 1;
  ASSERT_EQ(import("s.obj", text), 0);
  const std::string out = all_messages();
  EXPECT_NE(out.find("Warning, skipping line # 2: l 1 2.\n"), std::string::npos);
  EXPECT_NE(out.find("Warning, skipping line # 4: maplib x.\n"), std::string::npos);
  EXPECT_NE(out.find("Warning, skipping line # 7: vx 1 2 3.\n"), std::string::npos);
  // "con" and "ctech" are passed over without a word even with warnings on.
  EXPECT_EQ(out.find("con 1 2 3 4"), std::string::npos);
  EXPECT_EQ(out.find("ctech"), std::string::npos);
}

// A tab ends a keyword, and parts a statement's values, as a space does:
// every statement written with tabs fills the tables as written with spaces.
TEST_F(Wave_Parser, TabsServeAsBlanksInEveryStatement) {
  obj_doing_normal_smoothing = 1;
  const std::string spaced =
      "v 0 0 0\nv 4 0 0\nv 0 3 0 0.5\nvt 0.5 0.25\nvn 0 0 1\nvp 0.25 0.5\nvp 1 0\nvp 1 1\nvp 0 1\n"
      "g wall left\no thing\ns 2\nusemtl red\nusemap brick\nf 1/1/1 2/1/1 3/1/1\nfo 3 2 1\n"
      "s off\nusemap off\ng cube\nf -3 -2 -1\n"
      "cstype rat bspline\ndeg 1\ncurv2 1 2 3 4\nparm u 0 0 1 2 3 3\nend\n"
      "cstype bezier\nbmat u 1 0 0 1\nstep 2 3\n";
  // Every space is replaced, including the one inside the group name, which must still come out as
  // "wall left".
  std::string tabbed = spaced;
  for (char& c : tabbed)
    if (c == ' ') c = '\t';
  Parsed results[2];
  for (int k = 0; k < 2; ++k) {
    messages().clear();
    ASSERT_EQ(import(k ? "tabbed.obj" : "spaced.obj", k ? tabbed : spaced), 0);
    // Without this check two imports that failed alike would compare as equal.
    EXPECT_EQ(all_messages().find("Parse error"), std::string::npos) << all_messages();
    results[k] = parsed();
  }
  const Parsed& a = results[0];
  const Parsed& b = results[1];
  ASSERT_EQ(a.vertices.size(), 3u);
  // "fo" makes a face just as "f" does, so there are three.
  EXPECT_EQ(a.faces.size(), 3u);
  EXPECT_EQ(a.vertices, b.vertices);
  EXPECT_EQ(a.texture_vertices, b.texture_vertices);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.parameter_vertices, b.parameter_vertices);
  ASSERT_EQ(a.faces.size(), b.faces.size());
  for (std::size_t i = 0; i < a.faces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.faces[i].v, b.faces[i].v);
    EXPECT_EQ(a.faces[i].t, b.faces[i].t);
    EXPECT_EQ(a.faces[i].n, b.faces[i].n);
    EXPECT_EQ(a.faces[i].material, b.faces[i].material);
    EXPECT_EQ(a.faces[i].group, b.faces[i].group);
    EXPECT_EQ(a.faces[i].object, b.faces[i].object);
    EXPECT_EQ(a.faces[i].smoothing, b.faces[i].smoothing);
  }
  EXPECT_EQ(a.faces[0].group, "wall left");
  EXPECT_EQ(a.faces[0].material, "red___brick");
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.smoothing_numbers, b.smoothing_numbers);
  ASSERT_GE(a.curves.size(), 2u);
  ASSERT_EQ(a.curves.size(), b.curves.size());
  EXPECT_EQ(a.curves[0].indices, b.curves[0].indices);
  EXPECT_EQ(a.curves[0].knots_u, b.curves[0].knots_u);
  EXPECT_TRUE(b.curves[0].rational);
  EXPECT_EQ(b.curves[0].basis, 3);
  EXPECT_EQ(a.num_curves, b.num_curves);
  // The cstype statements above work through these globals, so they are set by hand for the tests
  // that follow.
  wave_basis_type = 1;
  wave_rational = 0;
}

TEST_F(Wave_Parser, FreeFormStatementsFillTheCurveRecords) {
  ASSERT_EQ(import("n.obj",
                   "vp 0 0\nvp 1 0\nvp 1 1\nvp 0 1\n"
                   "cstype rat bspline\n"
                   "deg 3\n"
                   "curv2 1 2.5 3 4\n"
                   "param x 0 0 1 1\n"
                   "end\n"
                   "cstype taylor\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_GE(p.curves.size(), 2u);
  // The fraction 2.5 cannot be an index, and the 1 before it is lost with it; only 3 and 4 stay in
  // the record.
  EXPECT_EQ(p.curves[0].indices, (Ints{3, 4}));
  // The "x" is reported and the direction taken as u; the four numbers after it are still stored
  // as knots.
  EXPECT_EQ(p.curves[0].knots_u, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(p.curves[0].basis, 3);
  EXPECT_TRUE(p.curves[0].rational);
  EXPECT_EQ(p.num_curves, 1);
  const std::string out = all_messages();
  EXPECT_EQ(count_in(out, "buggy version of Rhino"), 1);
  EXPECT_NE(out.find("Expecting a 'u' or 'v' parameter after 'param' argument. Assuming 'u'."), std::string::npos);
  EXPECT_NE(out.find("'param' statement requires 1 or more single-valued knot values."), std::string::npos);
  // 2 indices, degree 3 and 4 knots do not make a B-spline.
  EXPECT_NE(out.find("Curve is not valid."), std::string::npos);
  EXPECT_NE(out.find("Parse error on line 10: Only Bezier and B-Spline curves & surface types are supported."),
            std::string::npos);
  wave_basis_type = 1;
  wave_rational = 0;
}

// Numbers beyond what the records hold: control point indices far out of
// range and a basis matrix of more than 16 values.
TEST_F(Wave_Parser, FreeFormNumbersOutOfRangeAreBounded) {
  std::string bmat = "bmat u";
  // Forty values are written and the record holds 16, so the other 24 each bring a message, as
  // counted below.
  for (int i = 0; i < 40; ++i) bmat += " " + std::to_string(i);
  ASSERT_EQ(import("f.obj", "vp 0 0\nvp 1 0\ncstype bspline\ndeg 1\ncurv2 1e30 -1e30 2\n" + bmat +
                                "\nparm u 0 0 1 1\nend\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_GE(p.curves.size(), 1u);
  // The huge value stops at the largest 32-bit integer, the hugely negative one ends as 1, and the
  // 2 after them is read as usual.
  EXPECT_EQ(p.curves[0].indices, (Ints{2147483647, 1, 2}));
  EXPECT_EQ(count_in(all_messages(), "'bmat' statement requires 1 or more single-valued matrix values."), 24);
  wave_basis_type = 1;
  wave_rational = 0;
}

// A degree beyond 16 bits was once cut by an undefined conversion: such a
// "deg" statement, and one below 0 or not a number, is refused whole.
TEST_F(Wave_Parser, DegreesTheRecordCannotHoldAreRefused) {
  // Only the first statement is accepted. The other five each have a value that is too large,
  // negative or not a number.
  ASSERT_EQ(import("d.obj", "vp 0 0\nvp 1 0\ndeg 2 3\ndeg 37672\ndeg 1 -1\ndeg nan\ndeg 4 1e40\ndeg 32768\n"
                            "curv2 1 2\nend\n"),
            0);
  const Parsed& p = parsed();
  ASSERT_GE(p.curves.size(), 1u);
  // "deg 1 -1" and "deg 4 1e40" begin with a usable value, so a 2 here shows that a refused
  // statement does not change even the first degree.
  EXPECT_EQ(p.curves[0].degree_u, 2);
  EXPECT_EQ(p.curves[0].degree_v, 3);
  EXPECT_EQ(count_in(all_messages(), "The 'deg' (degree) values must lie between 0 and 32767"), 5);
}

TEST_F(Wave_Parser, TrimLoopsDropBadTriplesAndSurfacesWithWrongCountsAreReported) {
  // The surface has no "end", and its trim loops are read from the patch record as the statements
  // left them. The first triple of the trim runs from 0 to 0 and is dropped; the second, 0.2 to
  // 0.8, is kept.
  ASSERT_EQ(import("t.obj",
                   "v 0 0 0\nvp 0 0\nvp 1 1\n"
                   "curv2 1 2\nend\n"
                   "surf 0 1 0 1 1 1/1/1 -1\n"
                   "trim 0 0 1 0.2 0.8 1\n"
                   "hole 0 1 1\nhole 0 1 5\n",
                   {}),
            0);
  const Parsed& p = parsed();
  ASSERT_EQ(p.patch.trims.size(), 1u);
  const WAVE_Trim_Group& trim = p.patch.trims.front();
  ASSERT_EQ(trim.entries.size(), 1u);
  EXPECT_EQ(trim.entries[0].curve, -1);  // the kept one of a loop that lost one
  // Holes are held newest first, so the front one comes from the last line of the text. It keeps
  // its place as an empty loop after losing its only curve.
  ASSERT_EQ(trim.holes.size(), 2u);
  EXPECT_TRUE(trim.holes.front().entries.empty());  // offset 5 with one curve read
  EXPECT_EQ(trim.holes.back().entries.size(), 1u);
  EXPECT_EQ(p.patch.indices.size(), 3u);
  EXPECT_EQ(p.patch.indices[1].texture, 1);
  // A control point written as a plain number has the marker for its normal, which differs from an
  // index that was given and is bad.
  EXPECT_EQ(p.patch.indices[0].normal, kWaveIndexNotGiven);
  const std::string out = all_messages();
  EXPECT_NE(out.find("Bad trim curve u0/u1 found on line # 7 (both are 0)."), std::string::npos);
  EXPECT_NE(out.find("Bad hole curve offset found on line # 9 (value is 5 which is out of range)."),
            std::string::npos);

  messages().clear();
  // No deg statement comes before this surface, and its four control points are reported as the
  // wrong number.
  ASSERT_EQ(import("u.obj", "v 0 0 0\nsurf 0 1 0 1 1 1 1 1\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n"), 0);
  EXPECT_NE(all_messages().find("Number of control points incorrect for NURB patch."), std::string::npos);
}

TEST_F(Wave_Parser, StatisticsTextIsExact) {
  obj_print_statistics = 1;
  // The first two faces share smoothing number 1 and touch vertices 1 to 4, hence four averaged
  // normals. Only the last face has texture indices, hence three. The material names are "m" and
  // its pair with "tex".
  ASSERT_EQ(import("stats.obj",
                   "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n"
                   "g a\nusemtl m\ns 1\nf 1 2 3\ng b\nf 1 3 4\n"
                   "o thing\nusemap tex\nf 1/1 2/1 3/1\n",
                   {{"splitting_method", "dont_split"}}),
            0);
  const std::string out = all_messages();
  const std::string want =
      "\nWavefront import parsing statistics:\n"
      "\tPolygons            = 3\n"
      "\tVertex coordinates  = 4\n"
      "\tVertex indices      = 9\n"
      "\tVertex normals      = 0\n"
      "\tNew vertex averaged normals = 4 (created from smoothing groups)\n"
      "\tNormal indices      = 9\n"
      "\tTexture coordinates = 1\n"
      "\tTexture indices     = 3\n"
      "\tNumber of unique group names found = 2\n"
      "\tNumber of unique object names found = 1\n"
      "\tNumber of unique material names found = 2\n"
      "\tNumber of unique texture names found = 1\n"
      "\tNumber of unique smoothing groups found = 1\n"
      "\tNumber of lines parsed = 14\n";
  // The block is compared with the end of the output, as other messages may come before it.
  // Without this check a shorter output would make the subtraction below wrap round.
  ASSERT_GE(out.size(), want.size());
  EXPECT_EQ(out.substr(out.size() - want.size()), want) << out;
}

TEST_F(Wave_Parser, StatisticsWithoutNormalsTellWhoComputesThem) {
  obj_print_statistics = 1;
  // No normals and no smoothing number: the line about the renderer must stand between the normal
  // indices and the texture coordinates, so the three lines are searched for as one piece.
  ASSERT_EQ(import("plain.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"), 0);
  const std::string out = all_messages();
  EXPECT_NE(out.find("\tNormal indices      = 3\n\tSmoothed normals were computed by the renderer (angle = 45).\n"
                     "\tTexture coordinates = 0\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace wave_test
