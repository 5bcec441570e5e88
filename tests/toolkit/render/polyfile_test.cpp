// The polygon dump file: header and trailer by format, the lines of a
// polygon (colours, normals, texture, tangents, vertices) and of a line,
// points moved to world space, and a stream that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render_test_support.h"
#include "toolkit/render/polyfile.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"

namespace {

using render_test::RenderTest;

std::string contents(std::FILE* f) {
  // The stream was just written to, and C requires a repositioning call before reading from it;
  // this also puts the read at the start.
  std::rewind(f);
  std::string text;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Gives each test its own temporary file, which the C library removes when it is closed. The base
// SetUp runs first and the base TearDown last.
class Polyfile : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    // Without transforms the coordinates are written as given; a test that wants world space sets
    // its own matrices.
    curr_scene->point_xform = nullptr;
    curr_scene->normal_xform = nullptr;
  }
  void TearDown() override {
    std::fclose(file_);
    RenderTest::TearDown();
  }
  std::FILE* file_ = nullptr;
};

TEST_F(Polyfile, ScriptFormatWrapsTheBlocksInAnObjectDefinition) {
  LdHVector v[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
  LdHVector c[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
  LX_Poly_Pipeline_Info p{};
  p.vertices = v;
  p.colours = c;
  curr_scene->polyfile_format = LX_POLYFILE_SCRIPT_FORMAT;
  ASSERT_EQ(initialize_polyfile(file_), 0);
  // The counts are vertices, normals and colours, and the last argument turns textures on. Three
  // colours for three vertices put a colour line before each vertex.
  ASSERT_EQ(append_to_polyfile(file_, &p, 3, 0, 3, 0), 0);
  ASSERT_EQ(finish_polyfile(file_), 0);
  EXPECT_EQ(contents(file_),
            "# File exported from the Lumora Rendering Library\n\n"
            "define object lumora_obj\n"
            "\tpolygon\n"
            "\t\tcolour 1 0 0 1\n\t\tvertex (0, 0, 0)\n"
            "\t\tcolour 0 1 0 1\n\t\tvertex (1, 0, 0)\n"
            "\t\tcolour 0 0 1 0.5\n\t\tvertex (0, 1, 0)\n"
            "\tend\n"
            "end\n");
}

TEST_F(Polyfile, OneNormalTexturesTangentsAndWorldSpace) {
  // The last vertex has w = 2, so the translation counts twice: x becomes 0 + 2 * 10 = 20, and the
  // result is written without dividing by w.
  LdHVector v[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 2}};
  LdHVector n[1] = {{0, 0, 1, 0}};
  LdHVector u[3] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  LdHVector w[3] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
  LdVector t[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  LX_Poly_Pipeline_Info p{};
  p.vertices = v;
  p.normals = n;
  p.textures = t;
  p.has_tangents = 1;
  p.utangents = u;
  p.vtangents = w;
  // Points are row vectors, so the translation sits in the fourth row: x = 1 becomes 11.
  LdMatrix move{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
  // Takes the x axis to (0, 1, 0) and the y axis to (-1, 0, 0), and leaves z alone. Both tangents
  // visibly turn, which shows they go through the normal transform, while the normal itself stays
  // (0, 0, 1).
  LdMatrix turn{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  curr_scene->point_xform = &move;
  curr_scene->normal_xform = &turn;
  curr_scene->polyfile_format = 0;
  ASSERT_EQ(initialize_polyfile(file_), 0);
  // A single normal is written once, ahead of the first vertex, while textures and tangents repeat
  // for every vertex.
  ASSERT_EQ(append_to_polyfile(file_, &p, 3, 1, 0, 1), 0);
  ASSERT_EQ(finish_polyfile(file_), 0);
  EXPECT_EQ(contents(file_),
            "# File exported from the Lumora Rendering Library\n\n"
            "\tpolygon\n"
            "\t\tnormal (0, 0, 1)\n\t\ttexture 0 0\n\t\ttangents 0 1 0  -1 0 0\n\t\tvertex (10, 0, 0)\n"
            "\t\ttexture 1 0\n\t\ttangents 0 1 0  -1 0 0\n\t\tvertex (11, 0, 0)\n"
            "\t\ttexture 0 1\n\t\ttangents 0 1 0  -1 0 0\n\t\tvertex (20, 1, 0)\n"
            "\tend\n");
}

TEST_F(Polyfile, TwoVerticesAreALine) {
  LdHVector v[2] = {{0, 0, 0, 1}, {1, 2, 3, 1}};
  LdHVector c[1] = {{1, 1, 1, 1}};
  LX_Poly_Pipeline_Info p{};
  p.vertices = v;
  p.colours = c;
  // No header is written first, so the output is the line alone. Both end points share one row,
  // and the single colour comes before them.
  ASSERT_EQ(append_to_polyfile(file_, &p, 2, 0, 1, 0), 0);
  EXPECT_EQ(contents(file_), "\tcolour 1 1 1 1\n\tline (0, 0, 0) (1, 2, 3)\n");
}

TEST_F(Polyfile, AStreamThatCannotBeWrittenIsReported) {
  // Opened for reading only, so the very first write of the header fails.
  std::FILE* read_only = std::fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(initialize_polyfile(read_only), 1);
  std::fclose(read_only);
  EXPECT_EQ(vx_reports::count("ERR_POLYFILE_WRITE"), 1);
}

}  // namespace
