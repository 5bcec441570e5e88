// Whole ray-traced frames of a tessellated sphere: which pixels it covers
// follows from its silhouette, on one thread and on four, in the subtree
// frame, in preview; sub-scanline requests output every device row once;
// a frame does not depend on how many workers trace it.
#include <atomic>
#include <map>
#include <numbers>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "tests/support/thread_services.h"
#include "toolkit/raytrace/rt_frame.h"
#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/render_command.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

using namespace rt_test;

std::map<int, std::vector<float>> g_rows;
std::vector<int> g_order;

void keep_row(LX_Rodi_Struct*, int row, const float* rgba, int width) {
  g_rows[row].assign(rgba, rgba + 4 * width);
  g_order.push_back(row);
}

constexpr int kSize = 48;
constexpr double kDistance = 6;

class Frame : public RayTest {
 protected:
  void SetUp() override {
    RayTest::SetUp();
    g_rows.clear();
    g_order.clear();
    driver_ = {};
    driver_.name = "rows";
    driver_.enabled = 1;
    driver_.WriteScanline = keep_row;
    LX_Add_Device_Driver(&driver_);
    curr_scene->render_level = LX_RENDER_RAYTRACE;
    curr_scene->background.constant_colour = {0, 0, 0, 0};
    Surface_Type* s = LX_Default_Surface();
    s->colour = {1, 1, 1, 1};
    s->ambient = 1;
    const LdVector from{0, 0, float(kDistance)}, at{0, 0, 0};
    const std::int32_t resolution[2] = {kSize, kSize};
    ASSERT_EQ(Lx_Camera("default", Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_RESOLUTIONOVERRIDE,
                        resolution, Lt_CMDEND),
              0);
    sphere();
  }
  void TearDown() override {
    LX_Remove_Device_Driver(&driver_);
    test_threads::uninstall();
    RayTest::TearDown();
  }

  // A unit sphere of 48 x 24 quads, each two triangles, vertices on it.
  static void sphere() {
    std::vector<Tri> tris;
    const int nu = 48, nv = 24;
    auto at = [&](int i, int j) {
      const double u = 2 * std::numbers::pi * i / nu, v = std::numbers::pi * j / nv;
      return LdVector{float(std::sin(v) * std::cos(u)), float(std::cos(v)), float(std::sin(v) * std::sin(u))};
    };
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    soup_object("ball", tris);
    place("b", "ball", identity());
  }

  // Checks every pixel whose square (grown by the jitter) lies clearly
  // inside or outside the silhouette, and the covered area.
  static void expect_sphere_coverage(int width, int height, int n, int R, const char* what, double tolerance = 0.05) {
    ASSERT_EQ(static_cast<int>(g_rows.size()), height) << what;
    const double rho = 10.0 / std::sqrt(kDistance * kDistance - 1);           // the sphere's
    const double inner = 10.0 * 0.985 / std::sqrt(kDistance * kDistance - 1);  // the tessellation's at least
    const double pw = 10.0 / n, ph = 10.0 / R;
    int sure = 0;
    double covered = 0;
    for (int J = 0; J < R; ++J)
      for (int j = 0; j < n; ++j) {
        const int device_row = height == R ? J : 3 * J, device_column = width == n ? j : 3 * j;
        const float red = g_rows[device_row][4 * device_column];
        covered += red;
        const double x0 = -(n / 2) * pw + j * pw - pw / 2, x1 = x0 + 2 * pw;
        const double y1 = (R / 2) * ph - J * ph + ph / 2, y0 = y1 - 2 * ph;
        const double far = std::sqrt(std::max(x0 * x0, x1 * x1) + std::max(y0 * y0, y1 * y1));
        const double nx = std::clamp(0.0, x0, x1), ny = std::clamp(0.0, y0, y1);
        const double near = std::sqrt(nx * nx + ny * ny);
        if (far < inner) {
          EXPECT_NEAR(red, 1.0, 1e-5) << what << " pixel " << j << "," << J;
          ++sure;
        } else if (near > rho) {
          EXPECT_NEAR(red, 0.0, 1e-5) << what << " pixel " << j << "," << J;
          ++sure;
        }
      }
    EXPECT_GT(sure, n * R / 2) << what;
    const double expected = std::numbers::pi * inner * inner / (pw * ph);
    EXPECT_NEAR(covered, expected, tolerance * expected) << what;
  }

  LX_Output_Driver_Struct driver_{};
};

TEST_F(Frame, APixelIsCoveredWhereTheSphereIs) {
  ASSERT_EQ(raytrace_world(nullptr), 0);
  expect_sphere_coverage(kSize, kSize, kSize, kSize, "one worker");
  const LX_RT_Stats& st = ray_stats;
  EXPECT_EQ(st.pixels, kSize * kSize);
  EXPECT_GE(st.primary_rays, (kSize + 1) * (kSize + 1)) << "every lattice corner once";
  EXPECT_LT(st.primary_rays, 3 * kSize * kSize) << "refinement only along the silhouette";
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(Frame, FourWorkersCoverTheSamePixels) {
  test_threads::install(4);
  ASSERT_EQ(raytrace_world(nullptr), 0);
  EXPECT_EQ(Lv_RayTrace_Num_Threads, 4);
  expect_sphere_coverage(kSize, kSize, kSize, kSize, "four workers");
  EXPECT_EQ(render_test::problems(), "");
}

// Workers race for the pixels of a row and share the samples on pixel
// edges; whoever traces an edge sample, the frame must come out the same.
TEST_F(Frame, AFrameIsTheSameOnOneTwoAndEightWorkers) {
  struct Case {
    const char* what;
    int max_aa;
  } cases[] = {{"anti-aliasing off", 0}, {"anti-aliasing on", 2}, {"anti-aliasing deep", 3}};
  // A lit sphere, so that a sample traced along a slightly other ray shows.
  ASSERT_EQ(Lx_Light("key", Lt_CMDEND), 0);
  LX_Default_Surface()->ambient = 0.2f;
  LX_Default_Surface()->diffuse = 0.8f;
  for (const Case& c : cases) {
    curr_scene->rt_params->max_aa_recursion = c.max_aa;
    test_threads::uninstall();
    g_rows.clear();
    LX_RT_Reset_Random_Seeds();  // each frame's jitter continues the last one's
    ASSERT_EQ(raytrace_world(nullptr), 0);
    const std::map<int, std::vector<float>> one = g_rows;
    for (int workers : {1, 2, 8}) {
      test_threads::install(workers);
      g_rows.clear();
      LX_RT_Reset_Random_Seeds();
      ASSERT_EQ(raytrace_world(nullptr), 0);
      test_threads::uninstall();
      ASSERT_EQ(Lv_RayTrace_Num_Threads, workers) << c.what;
      ASSERT_EQ(g_rows.size(), one.size()) << c.what;
      int differ = 0;
      for (const auto& [row, pixels] : one)
        for (std::size_t x = 0; x < pixels.size(); x += 4)
          if (!std::equal(pixels.begin() + x, pixels.begin() + x + 4, g_rows[row].begin() + x)) ++differ;
      EXPECT_EQ(differ, 0) << c.what << ", " << workers << " workers: pixels unlike the frame of the calling thread";
    }
  }
  EXPECT_EQ(render_test::problems(), "");
}

// Depth of field, by the thin lens and by the pinhole that debug value 3
// opens into an aperture: the lens point of each primary ray moves its
// origin, so a frame is the same in every run and on any number of workers
// only when that point follows the sample, not the order rays are traced.
TEST_F(Frame, ADepthOfFieldFrameIsTheSameInEveryRunAndOnOneTwoAndEightWorkers) {
  curr_scene->rt_params->max_aa_recursion = 2;
  struct Case {
    const char* what;
    bool lens;
    float aperture;
  } cases[] = {{"thin lens", true, 0}, {"aperture", false, 0.3f}};
  const auto frame = [](int workers) {
    if (workers) test_threads::install(workers);
    g_rows.clear();
    LX_RT_Reset_Random_Seeds();  // each frame's tables continue the last one's
    EXPECT_EQ(raytrace_world(nullptr), 0);
    test_threads::uninstall();
    return g_rows;
  };
  // Pixels the sphere (red 1, in front of the focus) covers only in part.
  const auto blurred = [](const std::map<int, std::vector<float>>& rows) {
    int count = 0;
    for (const auto& [row, pixels] : rows)
      for (std::size_t x = 0; x < pixels.size(); x += 4) count += pixels[x] > 0.02f && pixels[x] < 0.98f;
    return count;
  };
  const int sharp = blurred(frame(0));
  for (const Case& c : cases) {
    curr_scene->rt_params->rt_private_short = c.lens ? 1 : 0;
    curr_scene->rt_params->rt_private_float = 2.0f;
    curr_scene->debug_values[3] = c.aperture;
    const std::map<int, std::vector<float>> one = frame(0);
    EXPECT_GT(blurred(one), 2 * sharp) << c.what << ": the edge is not blurred";
    EXPECT_TRUE(frame(0) == one) << c.what << ": a second run";
    for (int workers : {1, 2, 8}) {
      const std::map<int, std::vector<float>> many = frame(workers);
      ASSERT_EQ(many.size(), one.size()) << c.what;
      int differ = 0;
      for (const auto& [row, pixels] : one)
        for (std::size_t x = 0; x < pixels.size(); x += 4)
          if (!std::equal(pixels.begin() + x, pixels.begin() + x + 4, many.at(row).begin() + x)) ++differ;
      EXPECT_EQ(differ, 0) << c.what << ", " << workers << " workers: pixels unlike the frame of the calling thread";
    }
  }
  curr_scene->rt_params->rt_private_short = 0;
  curr_scene->debug_values[3] = 0;
  EXPECT_EQ(render_test::problems(), "");
}

// A frame taller than its ring: each slot is refilled while workers may
// still be in its last row (finding nothing to claim), and a worker's run
// is cut by the others; every row still comes out once, in order, with the
// pixels of one thread's frame.
TEST_F(Frame, AFrameTallerThanItsRingComesOutAsOnOneThread) {
  constexpr int kWidth = 8, kWorkers = 8;
  curr_scene->rt_params->max_aa_recursion = 0;
  const int tall = 1 << 20;
  const int height = LX_RT_Ring_Rows(kWorkers, tall) + 40;
  ASSERT_LT(LX_RT_Ring_Rows(kWorkers, height), height);
  const std::int32_t resolution[2] = {kWidth, height};
  ASSERT_EQ(Lx_Camera("default", Lt_RESOLUTIONOVERRIDE, resolution, Lt_CMDEND), 0);
  LX_RT_Reset_Random_Seeds();
  ASSERT_EQ(raytrace_world(nullptr), 0);
  const std::map<int, std::vector<float>> one = g_rows;
  const std::vector<int> order = g_order;
  ASSERT_EQ(static_cast<int>(order.size()), height);
  g_rows.clear();
  g_order.clear();
  test_threads::install(kWorkers);
  LX_RT_Reset_Random_Seeds();
  ASSERT_EQ(raytrace_world(nullptr), 0);
  ASSERT_EQ(Lv_RayTrace_Num_Threads, kWorkers);
  EXPECT_EQ(g_order, order) << "each device row once, in order";
  EXPECT_TRUE(g_rows == one) << "the pixels of one thread's frame";
  EXPECT_EQ(render_test::problems(), "");
}

TEST_F(Frame, TheSubtreeFrameCoversTheSamePixels) {
  ASSERT_EQ(raytrace_subset_of_children(find_instance("b"), nullptr), 0);
  expect_sphere_coverage(kSize, kSize, kSize, kSize, "subtree");
}

TEST_F(Frame, PreviewTracesAThirdAndRepeatsIt) {
  curr_scene->fast_preview = 1;
  ASSERT_EQ(raytrace_world(nullptr), 0);
  // Preview never refines a pixel: its coverage is coarser.
  expect_sphere_coverage(kSize, kSize, kSize / 3, kSize / 3, "preview", 0.15);
  EXPECT_EQ(g_rows[0], g_rows[2]);
  EXPECT_EQ(ray_stats.pixels, (kSize / 3) * (kSize / 3));
}

TEST_F(Frame, SubScanlineRequestsOutputEveryRowOnce) {
  struct Case {
    LX_SubScanlines_Info request;
    int traced;  // rows with something on them at most
  } cases[] = {
      {{1, 10, -1, 1, 0, 0}, kSize - 10},
      {{1, 10, -1, 1, 0, 1}, kSize - 10},
      {{1, 0, 30, 3, 2, 0}, 18},
      {{1, 5, 40, 4, 7, 0}, 16},
      {{1, 0, -1, 2, 100, 0}, 2},
  };
  for (const Case& c : cases) {
    g_rows.clear();
    g_order.clear();
    LX_SubScanlines_Info request = c.request;
    std::map<int, std::vector<float>> first_rows;
    std::vector<int> first_order;
    for (int threads : {1, 3, 8}) {
      g_rows.clear();
      g_order.clear();
      if (threads > 1) test_threads::install(threads);
      LX_RT_Reset_Random_Seeds();
      ASSERT_EQ(raytrace_world(&request), 0);
      test_threads::uninstall();
      // Workers run ahead of the output, across bands too: the rows still
      // come out in the order and with the pixels of one thread's frame.
      if (threads == 1) {
        first_rows = g_rows;
        first_order = g_order;
      } else {
        EXPECT_EQ(g_order, first_order) << threads << " threads, request " << request.start << " " << request.end;
        EXPECT_TRUE(g_rows == first_rows) << threads << " threads, request " << request.start << " " << request.end;
      }
      std::map<int, int> seen;
      for (int r : g_order) seen[r]++;
      const int expected_rows = request.output_rendered_only ? static_cast<int>(seen.size()) : kSize;
      EXPECT_EQ(static_cast<int>(g_order.size()), expected_rows) << request.start << " " << request.end;
      for (auto [row, times] : seen) EXPECT_EQ(times, 1) << "row " << row;
      if (!request.output_rendered_only && request.start == 10) {
        for (int k = 0; k < 10; ++k) {
          EXPECT_EQ(g_order[k], k) << "the empty rows come first, from the top";
          EXPECT_EQ(g_rows[k][4 * (kSize / 2)], 0.0f);
        }
      }
      EXPECT_LE(static_cast<int>(ray_stats.pixels), kSize * kSize);
    }
  }
}

}  // namespace

namespace {

TEST_F(Frame, AFrameFinishesWhenNoWorkerThreadCanStart) {
  test_threads::install(4);
  test_threads::refuse_threads = true;
  ASSERT_EQ(raytrace_world(nullptr), 0);
  test_threads::refuse_threads = false;
  expect_sphere_coverage(kSize, kSize, kSize, kSize, "no worker thread");
  EXPECT_EQ(g_order.size(), std::size_t(kSize)) << "each device row once";
}

// The first worker thread starts the others while the frame is prepared;
// when it alone could start, it and the frame loop trace the whole frame,
// and frame after frame.
std::atomic<int> g_starts{0};
void first_thread_only(LX_T_Services_Request* r) {
  if (r->operation == LX_T_OP_CREATE && g_starts.fetch_add(1) > 0) {
    r->arg1 = 0;
    return;
  }
  test_threads::services(r);
}

TEST_F(Frame, AFrameFinishesWhenOnlyTheFirstWorkerStarts) {
  for (int frame = 0; frame < 3; ++frame) {
    test_threads::install(4);
    if (LX_Thread_Services* s = LX_Scene_Thread_Services()) s->callback = first_thread_only;
    g_starts = 0;
    g_rows.clear();
    g_order.clear();
    ASSERT_EQ(raytrace_world(nullptr), 0);
    test_threads::uninstall();
    EXPECT_EQ(g_starts.load(), 3) << "the first worker thread asks for the other two (the frame loop is the fourth)";
    expect_sphere_coverage(kSize, kSize, kSize, kSize, "one worker of four");
    EXPECT_EQ(g_order.size(), std::size_t(kSize)) << "each device row once";
  }
}

// One worker is the frame loop itself: no thread is started.
TEST_F(Frame, AFrameOfOneWorkerStartsNoThread) {
  test_threads::install(1);
  if (LX_Thread_Services* s = LX_Scene_Thread_Services()) s->callback = first_thread_only;
  g_starts = 0;
  ASSERT_EQ(raytrace_world(nullptr), 0);
  test_threads::uninstall();
  EXPECT_EQ(g_starts.load(), 0);
  expect_sphere_coverage(kSize, kSize, kSize, kSize, "the frame loop alone");
  EXPECT_EQ(g_order.size(), std::size_t(kSize)) << "each device row once";
}

TEST_F(Frame, MoreWorkersThanPixelsStillFinish) {
  const std::int32_t tiny[2] = {2, 2};
  ASSERT_EQ(Lx_Camera("default", Lt_RESOLUTIONOVERRIDE, tiny, Lt_CMDEND), 0);
  curr_scene->fast_preview = 1;
  test_threads::install(4);
  ASSERT_EQ(raytrace_world(nullptr), 0);
  EXPECT_EQ(Lv_RayTrace_Num_Threads, 1) << "one pixel, one worker";
  EXPECT_EQ(g_order.size(), 2u) << "each device row once";
}

}  // namespace
