// User-defined primitives: the request sequence a client sees, contours and
// holes as the pipeline receives them, the refusals of bad answers, the
// bounding box and the smoothing pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render_test_support.h"
#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/scene/primitive_api.h"

namespace {

using render_test::RenderTest;

// One vertex answer: position and the status that goes with it.
struct Answer {
  float p[3];
  std::int16_t status;
};

// The scripted client: its polygons (each a list of vertex answers, the
// first answer of a polygon carrying the polygon status), and what it saw.
struct Client {
  std::vector<std::vector<Answer>> polygons;
  // One status per polygon, looked up by the polygon's index. Left empty, it makes the callback
  // answer LX_UDP_OK for each polygon; otherwise it needs an entry for each.
  std::vector<std::int16_t> polygon_status;
  std::vector<std::int16_t> requests;
  std::int16_t mask = 0;
  float angle = 30, tolerance = 0.001f;
  float face_normal[3] = {0, 0, 1};
  bool give_face_normal = false;
  std::int32_t result_polygons = 0, result_vertices = 0;
  bool result_welded = false, result_normals = false;
  // poly is the index of the next polygon to hand out, so the one being walked is poly - 1; vert
  // is the next vertex in it.
  std::size_t poly = 0, vert = 0;
} client;

// Answers from the global client and logs each request before answering it, so requests holds the
// exact order asked.
void callback(UserDefinedPrim_CBI_Struct* r) {
  Client& c = client;
  c.requests.push_back(r->request);
  switch (r->request) {
    case LX_UDP_INIT:
      // This rewind lets the same script be played again by a later walk.
      c.poly = 0;
      c.vert = 0;
      break;
    case LX_UDP_PROCESS_QUERY:
      r->processing_mask = c.mask;
      r->smoothing_angle = c.angle;
      r->coordinate_tolerance = c.tolerance;
      r->normal_tolerance = c.tolerance;
      break;
    case LX_UDP_PROCESS_RESULT:
      c.result_polygons = r->polygon_count;
      c.result_vertices = r->vertex_count;
      c.result_welded = r->welded_coordinates != nullptr;
      c.result_normals = r->smoothed_normals != nullptr;
      break;
    case LX_UDP_NEXT_POLYGON:
      if (c.poly >= c.polygons.size()) {
        r->status = LX_UDP_NO_MORE;
        break;
      }
      r->status = c.polygon_status.empty() ? LX_UDP_OK : c.polygon_status[c.poly];
      if (c.give_face_normal) {
        r->face_normal = c.face_normal;
        r->answered |= LX_UDP_FACE_NORMAL_UNIT;
      }
      c.vert = 0;
      ++c.poly;
      break;
    // Needs a polygon handed out since the last init, or poly - 1 would index before the first
    // one. A contour whose last answer is LX_UDP_OK ends here with LX_UDP_NO_MORE on the request
    // after it.
    case LX_UDP_NEXT_VERTEX: {
      const auto& poly = c.polygons[c.poly - 1];
      if (c.vert >= poly.size()) {
        r->status = LX_UDP_NO_MORE;
        break;
      }
      const Answer& a = poly[c.vert++];
      // Points into the client's own vectors, which must therefore stay unchanged while a walk is
      // running.
      r->position = const_cast<float*>(a.p);
      r->status = a.status;
      break;
    }
    default:
      break;
  }
}

// A contour's vertices with the closing status on the last.
std::vector<Answer> contour(std::vector<std::array<float, 3>> pts, std::int16_t last) {
  std::vector<Answer> out;
  for (const auto& p : pts) out.push_back({{p[0], p[1], p[2]}, LX_UDP_OK});
  // Needs at least one point, as back() has no meaning on an empty vector.
  out.back().status = last;
  return out;
}

// What one contour looked like when it reached the pipeline. record() fills it by position, so the
// field order matters.
struct Seen {
  std::int16_t vertices, closed, hole, more;
  bool facet;
  float normal[3];
};
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}
void record(LX_SendPolyData_Info* info) {
  const LX_Poly_Pipeline_Info* p = info->polygon;
  Seen s{p->num_vertices, p->closed, p->hole, p->more_contours, p->facet_normal != nullptr, {0, 0, 0}};
  // Copied by value, so that nothing kept here points into the pipeline's record after the call.
  // Without a facet normal it stays zero.
  if (p->facet_normal) std::memcpy(s.normal, p->facet_normal, sizeof s.normal);
  seen().push_back(s);
}

class UserDefined : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The client is a global that outlives each test, so it is reset before the primitive that
    // calls it is defined.
    client = Client{};
    seen().clear();
    ASSERT_EQ(Lx_Object_Define("udp", Lt_CMDEND), 0);
    const LdInt w1 = 7, w2 = 9;
    ASSERT_EQ(Lx_Primitive(Lt_USERDEFINED, reinterpret_cast<void*>(callback), &w1, &w2, Lt_CMDEND), 0);
    Lx_Object_End(Lt_CMDEND);
    prim_ = render_test::first_primitive("udp");
  }
  // Clears only what was observed. The script, mask and angle stay, so a test can draw twice or
  // change one answer in between.
  void draw() {
    seen().clear();
    client.requests.clear();
    Do_SendPolygonData(prim_, record, nullptr, nullptr, nullptr, 0, 0, 0);
  }
  LX_Prim_Node* prim_ = nullptr;
};

const std::vector<std::array<float, 3>> kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
// Wound clockwise seen from +z, against the counter-clockwise square, so a normal computed from
// the hole itself would point to -z.
const std::vector<std::array<float, 3>> kHole = {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};

TEST_F(UserDefined, EachDrawingAsksInTheSameOrder) {
  client.polygons = {contour(kSquare, LX_UDP_LAST_VERTEX)};
  client.polygon_status = {LX_UDP_LAST_POLYGON};
  draw();
  // The 6 is the polygon request and the 7s are the vertex requests, one per corner. The two
  // "last" statuses end the walk at once, so there is no fifth 7 and no second 6.
  const std::vector<std::int16_t> expected = {0, 3, 1, 0, 6, 7, 7, 7, 7, 1};
  EXPECT_EQ(client.requests, expected);
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].vertices, 4);
  draw();
  EXPECT_EQ(client.requests, expected);
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(UserDefined, NoPolygonAtAllIsReported) {
  draw();
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(vx_reports::count("ERR_UDP_NO_POLYS"), 1);
}

TEST_F(UserDefined, AHoleSharesTheOuterContoursFaceNormal) {
  auto polygon = contour(kSquare, LX_UDP_HOLE_FOLLOWS);
  const auto hole = contour(kHole, LX_UDP_LAST_VERTEX);
  // A hole is no polygon of its own to the client: its four answers follow the outer four in the
  // same vertex list.
  polygon.insert(polygon.end(), hole.begin(), hole.end());
  client.polygons = {polygon};
  draw();
  ASSERT_EQ(seen().size(), 2u);
  EXPECT_EQ(seen()[0].more, 1);
  EXPECT_EQ(seen()[0].hole, 0);
  EXPECT_EQ(seen()[1].hole, 1);
  ASSERT_TRUE(seen()[0].facet && seen()[1].facet);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen()[0].normal[i], seen()[1].normal[i]);
  EXPECT_NEAR(seen()[0].normal[2], 1.0f, 1e-6);
}

TEST_F(UserDefined, StatusTwoEndsAHoleAndATwoVertexContourIsAnOpenOutline) {
  // The hole of the first polygon is ended by "no more vertices": the
  // second polygon is a polygon of its own again.
  auto first = contour(kSquare, LX_UDP_HOLE_FOLLOWS);
  // Its last answer is plain LX_UDP_OK, so the ninth vertex request finds all eight answers used
  // and gets LX_UDP_NO_MORE.
  const auto hole = contour(kHole, LX_UDP_OK);
  first.insert(first.end(), hole.begin(), hole.end());
  client.polygons = {first, contour({{0, 0, 0}, {1, 1, 1}}, LX_UDP_LAST_VERTEX)};
  draw();
  ASSERT_EQ(seen().size(), 3u);
  EXPECT_EQ(seen()[1].hole, 1);
  EXPECT_EQ(seen()[2].hole, 0);
  EXPECT_EQ(seen()[2].vertices, 2);
  EXPECT_EQ(seen()[2].closed, 0);
  // The next polygon's record is closed again.
  client.polygons = {contour(kSquare, LX_UDP_LAST_VERTEX)};
  draw();
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].closed, 1);
}

TEST_F(UserDefined, BadAnswersStopTheDrawingWithAReport) {
  client.polygons = {contour(kSquare, LX_UDP_LAST_VERTEX), contour(kSquare, 9)};
  draw();
  // Only the first square arrives: the second is dropped whole, although its first three vertices
  // were good. The shutdown request is still sent.
  EXPECT_EQ(seen().size(), 1u);
  EXPECT_EQ(vx_reports::count("ERR_UDP_BAD_STATUS_VTX"), 1);
  EXPECT_EQ(client.requests.back(), LX_UDP_SHUTDOWN);
  // The angle is given in the answer to the process query, so this refusal comes before even the
  // good first square is sent.
  client.mask = 2;
  client.angle = 200;
  draw();
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(vx_reports::count("ERR_UDP_VTXTHRS"), 1);
}

TEST_F(UserDefined, AClientThatNeverEndsOrGivesNoPositionStopsTheWalk) {
  // Vertices without a position: refused at once, in the box walk as well.
  client.polygons = {{{{0, 0, 0}, LX_UDP_OK}}};
  client.polygons[0].resize(1);
  float box[8];
  // Says OK to every request and never sets a position or an end, so the walk has to stop by
  // itself. The unary plus turns the lambda into a plain function pointer, which the cast needs.
  auto silent = [](UserDefinedPrim_CBI_Struct* r) { r->status = LX_UDP_OK; };
  auto* rec = static_cast<LX_UserDefinedPrim_Struct*>(prim_->data);
  rec->callback = reinterpret_cast<void*>(+silent);
  EXPECT_EQ(Get_UserDefinedPrim_BBox(prim_, box, 1), 0);
  draw();
  EXPECT_TRUE(seen().empty());
  // Reports are not cleared between the box walk and the drawing, so this counts both together.
  EXPECT_EQ(vx_reports::count("ERR_UDP_BAD_VTX"), 1);
}

TEST_F(UserDefined, SmoothingPassWeldsAndHandsBackTheResult) {
  // Two squares sharing an edge: 8 vertices given, 6 after the weld.
  client.polygons = {contour(kSquare, LX_UDP_LAST_VERTEX),
                     contour({{4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}}, LX_UDP_LAST_VERTEX)};
  // The shared corners (4,0,0) and (4,4,0) are given twice, hence 4 + 4 - 2 = 6. Welding merges
  // vertices, not polygons: both squares are still drawn.
  client.mask = 3;
  draw();
  EXPECT_EQ(seen().size(), 2u);
  EXPECT_EQ(client.result_polygons, 2);
  EXPECT_EQ(client.result_vertices, 6);
  EXPECT_TRUE(client.result_welded);
  EXPECT_TRUE(client.result_normals);
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(UserDefined, BoxFromAWalkOfTheVertices) {
  client.polygons = {contour(kSquare, LX_UDP_LAST_VERTEX)};
  float box[8];
  EXPECT_EQ(Get_UserDefinedPrim_BBox(prim_, box, 1), 1);
  // The low corner starts at index 0 and the high corner at index 4, so the square from 0 to 4
  // gives 4 in both box[4] and box[5].
  EXPECT_EQ(box[0], 0.0f);
  EXPECT_EQ(box[4], 4.0f);
  EXPECT_EQ(box[5], 4.0f);
  EXPECT_EQ(Get_UserDefinedPrim_BBox(prim_, box, 0), 0);
  // Deleting the primitive sends the free request once it was initialised.
  client.requests.clear();
  // The primitive goes with its object, so prim_ must not be used after this.
  Lx_Remove(Lt_OBJECT, "udp", Lt_CMDEND);
  ASSERT_FALSE(client.requests.empty());
  EXPECT_EQ(client.requests.back(), LX_UDP_FREE);
}

}  // namespace
