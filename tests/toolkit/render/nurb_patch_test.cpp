// NURB patches end to end: made through Lx_Primitive, delivered as polygons
// by the uniform evaluation and checked as geometry (area, box, points on
// the surface, cell counts, normals); the item and step checks that refuse
// a patch and leave nothing behind; the binary scene block written, read
// and written again byte for byte; the listing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render_test_support.h"
#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/text_output.h"

namespace {

using render_test::Delivered;
using render_test::delivered;
using render_test::RenderTest;

// The bicubic hill: points (i, j, 0), i, j = 0..3, z = 1 for the inner four,
// one Bezier span each way. Its area is 9.8464; its top (1.5, 1.5, 0.5625).
struct Hill {
  std::int32_t n = 4, order = 4;
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double points[48];
  Hill() {
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        double* p = points + 3 * (j * 4 + i);
        p[0] = i, p[1] = j, p[2] = (i == 1 || i == 2) && (j == 1 || j == 2) ? 1.0 : 0.0;
      }
  }
};

// The hill's z at (u, v) by Bernstein polynomials.
double hill_z(double u, double v) {
  auto b = [](double t) { return 3 * t * (1 - t) * (1 - t) + 3 * t * t * (1 - t); };
  return b(u) * b(v);
}

class NurbPatch : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    delivered().clear();
  }

  LX_Prim_Node* define(const char* name, const std::function<int()>& make, int* status = nullptr) {
    EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    const int s = make();
    if (status) *status = s;
    Lx_Object_End(Lt_CMDEND);
    return render_test::first_primitive(name);
  }

  LX_Prim_Node* hill(const char* name, std::int32_t usub = -1, std::int32_t vsub = -1) {
    return define(name, [&] {
      return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &h.n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &h.n, Lt_CMDSEP, Lt_UORDER,
                          &h.order, Lt_CMDSEP, Lt_VORDER, &h.order, Lt_CMDSEP, Lt_DBLUKNOTS, h.knots, Lt_CMDSEP,
                          Lt_DBLVKNOTS, h.knots, Lt_CMDSEP, Lt_DBLVERTICES, h.points, Lt_CMDSEP, Lt_USUBDIV, &usub,
                          Lt_CMDSEP, Lt_VSUBDIV, &vsub, Lt_CMDEND);
    });
  }

  std::vector<Delivered> polygons(LX_Prim_Node* prim) {
    delivered().clear();
    Do_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 1, 0);
    return delivered();
  }

  Hill h;
};

double area_of(const std::vector<Delivered>& polys) {
  double area = 0;
  for (const auto& p : polys) {
    for (std::size_t i = 1; i + 1 < p.points.size(); ++i) {
      const LdHVector &a = p.points[0], &b = p.points[i], &c = p.points[i + 1];
      const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
      const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
      area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
  }
  return area;
}

TEST_F(NurbPatch, TheHillIsDrawnOnItsSurface) {
  LX_Prim_Node* prim = hill("hill", 64, 64);
  ASSERT_NE(prim, nullptr);
  ASSERT_EQ(prim->kind, LX_PRIM_NURBPATCH);
  // Uniform by the patch's own mode, with its own grid.
  static_cast<LX_NurbPatch_Struct*>(prim->data)->mode = LX_NURB_MODE_UNIFORM;
  const auto polys = polygons(prim);
  ASSERT_EQ(polys.size(), 64u * 64u);
  EXPECT_NEAR(area_of(polys), 9.8464, 9.8464 * 0.005);
  float top = 0;
  for (const auto& p : polys) {
    ASSERT_EQ(p.vertices, 4);
    for (const auto& v : p.points) {
      top = std::max(top, v.z);
      // The hill is a graph over (x, y) = 3 (u, v).
      EXPECT_NEAR(v.z, hill_z(v.x / 3.0, v.y / 3.0), 1e-5);
    }
    ASSERT_EQ(p.normals, 4);
  }
  EXPECT_NEAR(top, 0.5625f, 1e-6);
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(NurbPatch, SceneSubdivisionsAndTriangulation) {
  LX_Prim_Node* prim = hill("hill");
  ASSERT_NE(prim, nullptr);
  // A uniform scene draws the scene's 7 x 7 grid.
  curr_scene->subdiv_kind = LX_NURB_MODE_UNIFORM;
  EXPECT_EQ(polygons(prim).size(), 49u);
  curr_scene->triangulate_patches = 1;
  const auto tris = polygons(prim);
  ASSERT_EQ(tris.size(), 98u);
  for (const auto& t : tris) EXPECT_EQ(t.vertices, 3);
}

TEST_F(NurbPatch, AnExportDeliveryKeepsOnlyMeshesMadeBeforeIt) {
  LX_Prim_Node* prim = hill("hill");
  ASSERT_NE(prim, nullptr);
  delivered().clear();
  EXPECT_EQ(LX_Export_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 1, 0), 0);
  const std::size_t sent = delivered().size();
  EXPECT_GT(sent, 49u) << render_test::problems();
  EXPECT_EQ(prim->temp_mesh, nullptr);
  // A mesh cached by an earlier delivery is used and kept.
  ASSERT_EQ(polygons(prim).size(), sent);
  LX_IndexedPolygons_Struct* cached = prim->temp_mesh;
  ASSERT_NE(cached, nullptr);
  delivered().clear();
  EXPECT_EQ(LX_Export_SendPolygonData(prim, render_test::record_polygon, nullptr, nullptr, nullptr, 0, 1, 0), 0);
  EXPECT_EQ(delivered().size(), sent);
  EXPECT_EQ(prim->temp_mesh, cached);
}

TEST_F(NurbPatch, AdaptiveTessellationFollowsTheSurfaceAndCutsHoles) {
  LX_Prim_Node* prim = hill("hill");
  ASSERT_NE(prim, nullptr);
  const auto polys = polygons(prim);
  ASSERT_NE(prim->temp_mesh, nullptr) << render_test::problems();
  ASSERT_GT(polys.size(), 49u);
  EXPECT_NEAR(area_of(polys), 9.8464, 9.8464 * 0.005);
  // Triangle centroids lie within the surface tolerance of the surface.
  const double eps = 0.003 * 3;
  for (const auto& p : polys) {
    ASSERT_EQ(p.vertices, 3);
    double x = 0, y = 0, z = 0;
    for (const auto& v : p.points) x += v.x / 3, y += v.y / 3, z += v.z / 3;
    EXPECT_NEAR(z, hill_z(x / 3.0, y / 3.0), eps);
  }

  // A flat 4 x 2 rectangle with a hole: a rational circle of radius 0.25 at
  // (0.5, 0.5) in (u, v), so the hole's area is 8 * pi / 16.
  std::int32_t n = 2, order = 2, loops = 1, curves[1] = {1}, counts[1] = {9}, orders[1] = {3};
  double knots[4] = {0, 0, 1, 1};
  double net[12] = {0, 0, 0, 4, 0, 0, 0, 2, 0, 4, 2, 0};
  const double r = 0.25, c = 0.5, w = std::sqrt(0.5);
  double circle[27] = {c + r, c, 0, c + r, c + r, 0, c, c + r, 0, c - r, c + r, 0, c - r, c,
                       0, c - r, c - r, 0, c, c - r, 0, c + r, c - r, 0, c + r, c, 0};
  double weights[9] = {1, w, 1, w, 1, w, 1, w, 1};
  double circle_knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  LX_Prim_Node* flat = define("holed", [&] {
    return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &n, Lt_CMDSEP, Lt_UORDER, &order,
                        Lt_CMDSEP, Lt_VORDER, &order, Lt_CMDSEP, Lt_DBLUKNOTS, knots, Lt_CMDSEP, Lt_DBLVKNOTS, knots,
                        Lt_CMDSEP, Lt_DBLVERTICES, net, Lt_CMDSEP, Lt_TRIMCURVES, Lt_NUMLOOPS, &loops, Lt_NUMCURVES,
                        curves, Lt_NUMCTRLPNTS, counts, Lt_ORDER, orders, Lt_DBLKNOTS, circle_knots, Lt_DBLVERTICES,
                        circle, Lt_DBLWEIGHTS, weights, Lt_CMDEND);
  });
  ASSERT_NE(flat, nullptr) << render_test::problems();
  EXPECT_NEAR(area_of(polygons(flat)), 8 - M_PI / 2, (8 - M_PI / 2) * 0.01) << render_test::problems();
  // Uniform: the scene's grid, trims ignored (the new mode drops the mesh).
  LX_NurbPatch_Settings uniform_mode;
  uniform_mode.has_subdiv_type = true;
  uniform_mode.subdiv_type = LX_NURB_MODE_UNIFORM;
  LX_NurbPatch_Modify(flat, uniform_mode);
  EXPECT_EQ(flat->temp_mesh, nullptr);
  curr_scene->triangulate_patches = 1;
  const auto uniform = polygons(flat);
  EXPECT_EQ(uniform.size(), 98u);
  EXPECT_NEAR(area_of(uniform), 8.0, 0.01);  // the domain's end is taken 1e-4 inside
}

TEST_F(NurbPatch, AFailedTessellationFallsBackOrDrawsNothing) {
  // A figure-eight boundary loop cannot be tessellated: the patch's state
  // becomes 1, the kit's error is reported, and it is drawn untrimmed
  // unless the scene ignores badly trimmed patches.
  std::int32_t n = 2, order = 2, loops = 1, curves[1] = {1}, counts[1] = {5}, orders[1] = {2};
  std::int16_t boundary[1] = {1};
  double knots[4] = {0, 0, 1, 1};
  double net[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  double eight[15] = {0.1, 0.1, 0, 0.9, 0.9, 0, 0.9, 0.1, 0, 0.1, 0.9, 0, 0.1, 0.1, 0};
  double eight_knots[7] = {0, 0, 0.25, 0.5, 0.75, 1, 1};
  LX_Prim_Node* prim = define("eight", [&] {
    return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &n, Lt_CMDSEP, Lt_UORDER, &order,
                        Lt_CMDSEP, Lt_VORDER, &order, Lt_CMDSEP, Lt_DBLUKNOTS, knots, Lt_CMDSEP, Lt_DBLVKNOTS, knots,
                        Lt_CMDSEP, Lt_DBLVERTICES, net, Lt_CMDSEP, Lt_TRIMCURVES, Lt_BOUNDARYCURVESUNKNOWN, Lt_ENABLED,
                        Lt_OFF, Lt_NUMLOOPS, &loops, Lt_TRIMLOOPISBOUNDARY, boundary, Lt_NUMCURVES, curves,
                        Lt_NUMCTRLPNTS, counts, Lt_ORDER, orders, Lt_DBLKNOTS, eight_knots, Lt_DBLVERTICES, eight,
                        Lt_CMDEND);
  });
  ASSERT_NE(prim, nullptr) << render_test::problems();
  EXPECT_EQ(polygons(prim).size(), 49u);
  EXPECT_EQ(static_cast<LX_NurbPatch_Struct*>(prim->data)->state, 1);
  EXPECT_GE(vx_reports::count("ERR_NLIB_ERR6"), 1) << render_test::problems();
  curr_scene->ignore_bad_trims = 1;
  EXPECT_EQ(polygons(prim).size(), 0u);
}

TEST_F(NurbPatch, TolerancesScaleWithTheExtentAndHaveAFloor) {
  struct Case {
    const char* name;
    double scale;
    double eps, epc;
  } cases[] = {{"extent 1000", 1000.0 / 3, 3.0, 1.0}, {"extent 0.01", 0.01 / 3, 1e-4, 1e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hill x;
    for (double& v : x.points) v *= c.scale;
    h = x;
    LX_Prim_Node* prim = hill(c.name);
    ASSERT_NE(prim, nullptr);
    auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
    p->surface_deviation = 0.003f;
    p->curve_deviation = 0.001f;
    NL_Memory a, b;
    N_inurbs(&a);
    N_inurbs(&b);
    LX_Nurb_Kit_View kv;
    ASSERT_EQ(LX_ConvertLumoraNURBS2NLib(p, kv, &a, &b), 0);
    double epc = 0, eps = 0;
    ASSERT_EQ(LX_Nurb_Tolerances(p, kv.surface, 1, &epc, &eps), 0);
    EXPECT_NEAR(eps, c.eps, c.eps * 1e-5);
    EXPECT_NEAR(epc, c.epc, c.epc * 1e-5);
    N_enurbs(&a);
    N_enurbs(&b);
  }
}

TEST_F(NurbPatch, ACollapsedEdgeGivesFiniteNormals) {
  // Every point of the first row at one place: the u derivative vanishes there.
  for (int i = 0; i < 4; ++i) h.points[3 * i] = 0, h.points[3 * i + 1] = 0;
  LX_Prim_Node* prim = hill("cone");
  ASSERT_NE(prim, nullptr);
  for (const auto& p : polygons(prim))
    for (const auto& n : p.normal_values) {
      ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
      EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0, 1e-4);
    }
}

TEST_F(NurbPatch, RefusedPatchesLeaveNothing) {
  struct Case {
    const char* name;
    std::function<void(Hill&, std::int32_t&)> spoil;
    const char* key;
  };
  const Case cases[] = {
      {"decreasing u knots", [](Hill& x, std::int32_t&) { x.knots[5] = 0.5; }, "ERR_NURB_UDEC"},
      {"order above the count", [](Hill&, std::int32_t& order) { order = 5; }, "ERR_NURB_COUNTS"},
      {"not a number", [](Hill& x, std::int32_t&) { x.points[7] = std::nan(""); }, "ERR_NURB_NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hill x;
    std::int32_t order = 4;
    c.spoil(x, order);
    vx_reports::reports().clear();
    int status = 0;
    LX_Prim_Node* prim = define(c.name, [&] {
      return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &x.n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &x.n, Lt_CMDSEP, Lt_UORDER,
                          &order, Lt_CMDSEP, Lt_VORDER, &x.order, Lt_CMDSEP, Lt_DBLUKNOTS, x.knots, Lt_CMDSEP,
                          Lt_DBLVKNOTS, x.knots, Lt_CMDSEP, Lt_DBLVERTICES, x.points, Lt_CMDEND);
    }, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(prim, nullptr);
    EXPECT_GE(vx_reports::count(c.key), 1) << render_test::problems();
  }
  // Each required item, left out, is named.
  vx_reports::reports().clear();
  int status = 0;
  EXPECT_EQ(define("no knots", [&] {
              return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &h.n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &h.n, Lt_CMDSEP,
                                  Lt_UORDER, &h.order, Lt_CMDSEP, Lt_VORDER, &h.order, Lt_CMDEND);
            }, &status),
            nullptr);
  EXPECT_EQ(vx_reports::count("ERR_NURB_NO_PARAM5"), 1);
}

TEST_F(NurbPatch, ConstructionStepsCheckCountsAndWeights) {
  ASSERT_EQ(Lx_Object_Define("steps", Lt_CMDEND), 0);
  LX_NurbPatch_Struct* p = alloc_nurb_patch(1, 2, 2, 2, 2, -1, -1, 1, 0.5, 0.5, 0, 0, 0, 1, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(vx_reports::count("ERR_NURB_UMIN"), 1);  // equal ends: unset
  EXPECT_EQ(add_nurb_patch_knot(LX_NURB_VKNOT, 0), 1);
  EXPECT_EQ(vx_reports::count("ERR_NURB_VBFU"), 1);
  for (double k : {0.0, 0.0, 1.0, 1.0}) EXPECT_EQ(add_nurb_patch_knot(LX_NURB_UKNOT, k), 0);
  EXPECT_EQ(add_nurb_patch_knot(LX_NURB_UKNOT, 2), 1);
  for (double k : {0.0, 0.0, 1.0, 1.0}) EXPECT_EQ(add_nurb_patch_knot(LX_NURB_VKNOT, k), 0);
  EXPECT_EQ(add_nurb_patch_ctl_pnt(4, 0, 0, 0, 1e-5), 0);  // weight at the limit becomes 1
  EXPECT_EQ(p->points[3], 1.0);
  EXPECT_EQ(check_nurb_patch_data(), 1);  // 3 points missing
  EXPECT_EQ(vx_reports::count("ERR_NURB_NUM_CTL"), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(add_nurb_patch_ctl_pnt(3, i, 1, 0, 0), 0);
  EXPECT_EQ(add_nurb_patch_ctl_pnt(3, 9, 9, 9, 0), 1);
  EXPECT_EQ(check_nurb_patch_data(), 0);
  EXPECT_EQ(p->umin, 0.0);
  EXPECT_EQ(p->umax, 1.0);
  // Trim curve ranges are narrowed into the knot domain with two warnings.
  start_new_nurb_patch_trim_loop(p, 1);
  ASSERT_EQ(add_nurb_patch_trim_curve(p, 2, 2, 1, -0.1, 1.2, 0), 0);
  EXPECT_EQ(add_nurb_patch_trimcurve_ctl_pnt(3, 0, 0, 0, 1), 0);
  EXPECT_EQ(add_nurb_patch_trimcurve_ctl_pnt(3, 1, 1, 0, 1), 0);
  for (double k : {0.0, 0.0, 1.0, 1.0}) EXPECT_EQ(add_nurb_patch_trimcurve_knot(k), 0);
  EXPECT_EQ(check_nurb_curve_data(), 0);
  EXPECT_EQ(p->loops[0]->umin, 0.0);
  EXPECT_EQ(p->loops[0]->umax, 1.0);
  EXPECT_EQ(vx_reports::count("ERR_NURB_UMIN_RANGE") + vx_reports::count("ERR_NURB_UMAX_RANGE"), 2);
  Lx_Object_End(Lt_CMDEND);
}

using Bytes = std::vector<unsigned char>;

Bytes write_block(LX_Prim_Node* prim) {
  Bytes bytes;
  {
    LX_BDF_Writer w(&bytes);
    EXPECT_EQ(LX_Write_BDF_NURB_Patch(&w, prim), 0);
    EXPECT_TRUE(w.Flush());
  }
  return bytes;
}

LX_Prim_Node* read_block(const Bytes& bytes, const char* object) {
  curr_scene->curr_object = add_object(object);
  LX_BDF_Reader r;
  r.Open_Memory(bytes.data(), bytes.size());
  std::uint16_t opcode = 0;
  std::int32_t length = 0;
  int s = LX_Read_BDF_PacketHeader(&r, "test.bdf", &opcode, &length);
  if (s == 0) s = LX_BDF_Primitive_Reader_Of(opcode)(&r, "test.bdf");
  LX_Prim_Node* prim = s == 0 ? curr_scene->curr_prim : nullptr;
  curr_scene->curr_object = nullptr;
  return prim;
}

std::string listing(LX_Prim_Node* prim) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  Lv_more_printf_file_handle = f;
  list_nurb_patch(prim);
  Lv_more_printf_file_handle = nullptr;
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST_F(NurbPatch, BinaryBlockReadsBackToTheSameBytes) {
  // A rational patch with texture corners and two trim loops, one of them
  // given as a polyline.
  double weights[16];
  for (int i = 0; i < 16; ++i) weights[i] = 1.0 + 0.1 * i;
  const float texture[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  std::int32_t loops = 2, curves[2] = {1, 1}, counts[2] = {5, 3}, orders[2] = {-2, 3};
  std::int16_t boundary[2] = {1, 0};
  double trim_points[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0,
                            0.4, 0.4, 0, 0.6, 0.5, 0, 0.4, 0.6, 0};
  // The polyline's 5 + 2 positions are passed over, then the conic's knots.
  double trim_knots[13] = {9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 1, 1, 1};
  std::int32_t usub = 5, vsub = 6;
  LX_Prim_Node* prim = define("rational", [&] {
    return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &h.n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &h.n, Lt_CMDSEP, Lt_UORDER,
                        &h.order, Lt_CMDSEP, Lt_VORDER, &h.order, Lt_CMDSEP, Lt_DBLUKNOTS, h.knots, Lt_CMDSEP,
                        Lt_DBLVKNOTS, h.knots, Lt_CMDSEP, Lt_DBLVERTICES, h.points, Lt_CMDSEP, Lt_DBLWEIGHTS, weights,
                        Lt_CMDSEP, Lt_TEXTURE, texture, Lt_CMDSEP, Lt_USUBDIV, &usub, Lt_CMDSEP, Lt_VSUBDIV, &vsub,
                        Lt_CMDSEP, Lt_TRIMCURVES, Lt_BOUNDARYCURVESUNKNOWN, Lt_ENABLED, Lt_OFF, Lt_NUMLOOPS, &loops,
                        Lt_TRIMLOOPISBOUNDARY, boundary, Lt_NUMCURVES, curves, Lt_NUMCTRLPNTS, counts, Lt_ORDER,
                        orders, Lt_DBLKNOTS, trim_knots, Lt_DBLVERTICES, trim_points, Lt_CMDEND);
  });
  ASSERT_NE(prim, nullptr) << render_test::problems();
  const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
  ASSERT_EQ(p->loop_count, 2);
  EXPECT_EQ(p->boundary[0], 1);
  EXPECT_EQ(p->loops[0]->count, 5);  // the polyline, as a degree-1 curve
  EXPECT_EQ(p->loops[1]->order, 3);  // its knots read after the polyline's seven
  const Bytes first = write_block(prim);
  LX_Prim_Node* back = read_block(first, "back");
  ASSERT_NE(back, nullptr) << render_test::problems();
  EXPECT_EQ(write_block(back), first);
  const std::string text = listing(back);
  EXPECT_EQ(text.rfind("\t\tNURB patch\n", 0), 0u);
  EXPECT_EQ(text, listing(prim));
  EXPECT_NE(text.find("Trim loop is a boundary loop"), std::string::npos);

  // Every cut of the block fails cleanly and leaves no primitive.
  for (std::size_t cut = 6; cut < first.size(); cut += 7) {
    const Bytes part(first.begin(), first.begin() + static_cast<long>(cut));
    const std::string name = "cut" + std::to_string(cut);
    EXPECT_EQ(read_block(part, name.c_str()), nullptr) << cut;
    EXPECT_EQ(render_test::first_primitive(name.c_str()), nullptr) << cut;
  }
}

// The kit's view of a patch, for tests and dumps: a unit patch with one
// loop of the given polyline points (u, v) as a degree-1 curve.
LX_Prim_Node* unit_patch_with_loop(const char* name, const std::vector<std::array<double, 2>>& loop) {
  static std::int32_t n = 2, order = 2, loops = 1;
  static double knots[4] = {0, 0, 1, 1};
  static double net[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  std::int32_t curves[1] = {1}, counts[1] = {static_cast<std::int32_t>(loop.size())}, orders[1] = {2};
  std::vector<double> points, loop_knots = {0};
  for (std::size_t i = 0; i < loop.size(); ++i) {
    points.insert(points.end(), {loop[i][0], loop[i][1], 0});
    loop_knots.push_back(static_cast<double>(i) / (loop.size() - 1));
  }
  loop_knots.push_back(1);
  EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
  Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &n, Lt_CMDSEP, Lt_UORDER, &order,
               Lt_CMDSEP, Lt_VORDER, &order, Lt_CMDSEP, Lt_DBLUKNOTS, knots, Lt_CMDSEP, Lt_DBLVKNOTS, knots, Lt_CMDSEP,
               Lt_DBLVERTICES, net, Lt_CMDSEP, Lt_TRIMCURVES, Lt_NUMLOOPS, &loops, Lt_NUMCURVES, curves,
               Lt_NUMCTRLPNTS, counts, Lt_ORDER, orders, Lt_DBLKNOTS, loop_knots.data(), Lt_DBLVERTICES,
               points.data(), Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  return render_test::first_primitive(name);
}

TEST_F(NurbPatch, TrimLoopTestsAndKitDumps) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 2>> loop;
    std::int16_t degenerate, crossing;
  } cases[] = {
      {"square", {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}}, 0, 0},
      // Sampling starts at the end of the first span, so the crossing
      // diagonals are put in the middle of the loop.
      {"figure eight", {{0.5, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.1, 0.1}, {0.9, 0.9}, {0.5, 0.1}}, 0, 1},
      {"on a line", {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}, {0.1, 0.1}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LX_Prim_Node* prim = unit_patch_with_loop(c.name, c.loop);
    ASSERT_NE(prim, nullptr) << render_test::problems();
    // The clean-up put the rectangle of the range first: the loop is the hole after it.
    const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
    ASSERT_EQ(p->loop_count, 2);
    std::int16_t degenerate = -1, crossing = -1;
    NLib_CheckTrimCurve(0, p, 1, &degenerate, &crossing);
    EXPECT_EQ(degenerate, c.degenerate);
    EXPECT_EQ(crossing, c.crossing);
  }

  // The scene dump numbers the patches from 1 and writes into the current folder.
  const auto dir = std::filesystem::temp_directory_path() / ("vx_nurb_dump_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  LX_ListNlib_NURBData2File();
  NLib_ListTesselatedTrimCurvesToFile("trims.txt", 0,
                                      static_cast<const LX_NurbPatch_Struct*>(render_test::first_primitive("square")->data), 0);
  std::filesystem::current_path(before);
  auto text_of = [&](const char* file) {
    std::ifstream in(dir / file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string first = text_of("obj1_sur");
  EXPECT_NE(first.find("epc = "), std::string::npos);
  EXPECT_NE(first.find(" Outer trim loop # 1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "obj3_sur"));
  const std::string trims = text_of("trims.txt");
  EXPECT_EQ(trims.rfind("Boundary loop:\n\nBoundary trim loop 0, tesselated curve:\n\n\t(", 0), 0u) << trims;
  std::filesystem::remove_all(dir);
}

TEST_F(NurbPatch, WireframeShowsTheTrimCurvesInParameterSpace) {
  LX_Prim_Node* prim = unit_patch_with_loop("shown", {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.2, 0.2}});
  ASSERT_NE(prim, nullptr);
  curr_scene->subdiv_kind = LX_NURB_MODE_UNIFORM;
  const std::size_t plain = polygons(prim).size();
  curr_scene->render_level = 409;
  curr_scene->show_trim_curve = 1;
  curr_scene->show_trim_polygon = 1;
  const auto shown = polygons(prim);
  // The automatic rectangle and the loop, as curve and as control polygon.
  ASSERT_EQ(shown.size(), plain + 4);
}

TEST_F(NurbPatch, PolylineTrimCurvesAreFittedAndCurvesSplit) {
  // Polylines given with a negative order: a cubic through a gently turning
  // one, the polyline itself where one corner turns sharply.
  struct Case {
    const char* name;
    std::vector<std::array<double, 2>> points;
    std::int16_t order;
  } cases[] = {
      {"gentle", {{0.1, 0.5}, {0.3, 0.55}, {0.5, 0.58}, {0.7, 0.55}, {0.9, 0.5}}, 4},
      {"sharp", {{0.1, 0.5}, {0.3, 0.55}, {0.5, 0.9}, {0.7, 0.55}, {0.9, 0.5}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t n = 2, order = 2, loops = 1, curves[1] = {1};
    std::int32_t counts[1] = {static_cast<std::int32_t>(c.points.size())}, orders[1] = {-2};
    double knots[4] = {0, 0, 1, 1};
    double net[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    std::vector<double> points, poly_knots(c.points.size() + 2, 0.0);
    for (const auto& q : c.points) points.insert(points.end(), {q[0], q[1], 0});
    LX_Prim_Node* prim = define(c.name, [&] {
      return Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &n, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &n, Lt_CMDSEP, Lt_UORDER,
                          &order, Lt_CMDSEP, Lt_VORDER, &order, Lt_CMDSEP, Lt_DBLUKNOTS, knots, Lt_CMDSEP,
                          Lt_DBLVKNOTS, knots, Lt_CMDSEP, Lt_DBLVERTICES, net, Lt_CMDSEP, Lt_TRIMCURVES, Lt_NUMLOOPS,
                          &loops, Lt_NUMCURVES, curves, Lt_NUMCTRLPNTS, counts, Lt_ORDER, orders, Lt_DBLKNOTS,
                          poly_knots.data(), Lt_DBLVERTICES, points.data(), Lt_CMDEND);
    });
    ASSERT_NE(prim, nullptr) << render_test::problems();
    const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
    // A lone hole: the clean-up gives it the rectangle of the range as its boundary.
    ASSERT_EQ(p->loop_count, 2);
    EXPECT_EQ(p->boundary[0], 1);
    EXPECT_EQ(p->boundary[1], 0);
    const LX_NurbCurve_Struct* curve = p->loops[1];
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->order, c.order);
    // Both ends are kept.
    EXPECT_NEAR(curve->points[0], c.points.front()[0], 1e-9);
    const int last = (curve->count - 1) * LX_Nurb_Point_Size(curve->rational);
    EXPECT_NEAR(curve->points[last], c.points.back()[0], 1e-9);
  }

  // The split is at the middle knot: index 4 of a cubic's knots. For 5
  // points that is the inner knot 0.5, and the two halves meet there; for 4
  // points (one span) it is the end of the domain, and the split fails.
  LX_NurbCurve_Struct cubic{};
  double cubic_points[15] = {0, 0, 0, 1, 2, 0, 2, 3, 0, 3, 2, 0, 4, 0, 0};
  double cubic_knots[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  cubic.count = 5;
  cubic.order = 4;
  cubic.umin = 0;
  cubic.umax = 1;
  cubic.points = cubic_points;
  cubic.knots = cubic_knots;
  LX_NurbCurve_Struct one_span = cubic;
  double one_span_knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  one_span.count = 4;
  one_span.knots = one_span_knots;
  LX_NurbCurve_Struct *a = nullptr, *b = nullptr;
  EXPECT_EQ(NLIB_Split_Lumora_Curve(&one_span, 0, &a, &b), 1);
  EXPECT_EQ(a, nullptr);
  LX_NurbCurve_Struct *first = nullptr, *second = nullptr;
  ASSERT_EQ(NLIB_Split_Lumora_Curve(&cubic, 0, &first, &second), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(first->points[0], 0.0, 1e-12);
  const int end = (first->count - 1) * 3;
  EXPECT_NEAR(first->points[end], second->points[0], 1e-12);
  EXPECT_NEAR(first->points[end + 1], second->points[1], 1e-12);
  for (LX_NurbCurve_Struct* c : {first, second}) {
    delete_nurb_curve(c);
    std::free(c);
  }
}

}  // namespace
