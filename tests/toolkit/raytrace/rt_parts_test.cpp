// The ray tracer's small parts: its random generator and sample tables, the
// tracked allocator, ray transforms and box entry, refraction and the medium
// of a refracted ray, the anti-aliasing test, each worker's ray ids, the
// ray tree's limits.
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tests/toolkit/raytrace/rt_test_support.h"
#include "toolkit/raytrace/rt_frame.h"
#include "toolkit/raytrace/rt_pixel.h"
#include "toolkit/raytrace/rt_sampling.h"
#include "toolkit/raytrace/rt_shade.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/shade.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

using namespace rt_test;

// The generator has to repeat exactly after a reset, since sample positions drawn from it would
// otherwise differ from run to run. The first draw is therefore checked twice, once against a
// known value and once bit for bit against itself.
TEST(RaySampling, GeneratorAndTables) {
  LX_RT_Reset_Random_Seeds();
  EXPECT_NEAR(LX_RT_LensSampleRandomNumGen(), 0.9409309, 5e-8);
  LX_RT_Reset_Random_Seeds();
  const double first = LX_RT_LensSampleRandomNumGen();
  LX_RT_Reset_Random_Seeds();
  EXPECT_EQ(LX_RT_LensSampleRandomNumGen(), first);

  LX_RT_Generate_Halton_Sequences();
  // Entry j of a row is j with its digits mirrored behind the point, in base 2 for row 0 and base
  // 3 for row 1. In base 2, 3 is 11 and gives 0.75, and 4 is 100 and gives 0.125. In base 3, 3 is
  // 10 and gives 1/9. Entry 0 is 0 in every row.
  const float row0[] = {0, 0.5f, 0.25f, 0.75f, 0.125f};
  for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(Lv_Halton_Sequence[j], row0[j]) << j;
  const float row1[] = {0, 1.0f / 3, 2.0f / 3, 1.0f / 9};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(Lv_Halton_Sequence[LX_RT_HALTON_LENGTH + j], row1[j]) << j;
  for (int i = 0; i < LX_RT_HALTON_ROWS; ++i) EXPECT_EQ(Lv_Halton_Sequence[LX_RT_HALTON_LENGTH * i], 0.0f);
  EXPECT_FLOAT_EQ(Lv_Halton_Sequence2[1], 0.0f);

  // This value must be set before the jitters are generated. With it at 0 the shadow jitters are
  // expected to be all zero, while the lens samples may lie anywhere within half a unit of the
  // centre.
  Lv_RT_Debug_Values[2] = 0;
  LX_RT_Generate_Shadow_Jitters();
  for (int k = 0; k < LX_RT_JITTERS; ++k) {
    EXPECT_EQ(Lv_Shadow_Jitter[k], 0.0f);
    EXPECT_TRUE(Lv_Lens_Sample[k] >= -0.5f && Lv_Lens_Sample[k] <= 0.5f);
  }

  LX_RT_Compute_Poisson_Dist(16);
  // Point a keeps its x at 2a and its y at 2a + 1. All 120 pairs are compared, and the nearest two
  // may be no closer than 0.45 * 0.9 = 0.405.
  for (int a = 0; a < 16; ++a)
    for (int b = a + 1; b < 16; ++b) {
      const float dx = lens_sample_locations[2 * a] - lens_sample_locations[2 * b];
      const float dy = lens_sample_locations[2 * a + 1] - lens_sample_locations[2 * b + 1];
      EXPECT_GE(std::sqrt(dx * dx + dy * dy), 0.45f * 0.9f);
    }
  LX_RT_Free_Lens_Samples();
}

// The second argument chooses the fill: 0 leaves the block full of 0xAA bytes, 1 clears it. Each
// live block counts once.
TEST(RayAllocator, FillsTracksAndGuards) {
  const std::int64_t before = RT_live_blocks();
  auto* p = static_cast<unsigned char*>(RT_malloc("test", 0, 0, 24));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(p[i], 0xAA);
  auto* q = static_cast<unsigned char*>(RT_malloc("test", 1, 0, 8));
  EXPECT_EQ(q[7], 0);
  EXPECT_EQ(RT_live_blocks(), before + 2);
  // The block may move when it grows, so p must take the returned pointer. A grown block still
  // counts as one, which is why two frees bring the count back to its start.
  p = static_cast<unsigned char*>(RT_realloc("test", 0, 0, 48, p));
  EXPECT_EQ(p[23], 0xAA);
  RT_free(p, 0);
  RT_free(q, 0);
  EXPECT_EQ(RT_live_blocks(), before);
}

// p[16] is the first byte past a block of 16. Flipping all its bits changes it whatever guard
// value it held, so RT_free must notice. The statement runs in a child process, so the block it
// leaves behind does not disturb this process's count.
TEST(RayAllocatorDeathTest, AOneByteOverrunDiesAtRTFree) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<unsigned char*>(RT_malloc("test", 1, 0, 16));
        p[16] ^= 0xFF;
        RT_free(p, 16);
      },
      "file rt_misc");
}

TEST(RayGeometry, TransformsByMatrixClass) {
  // The scale applies before the move: origin (1, 0, 0) becomes (2, 0, 0) and then (3, 2, 3). The
  // direction grows to length 2, is normalized back to 1, and that length is the return value.
  // Both matrix classes must give the same answer for this matrix.
  LdMatrix m;
  make_identity(&m);
  scale_matrix(&m, 2, 2, 2, 0);
  trans_matrix(&m, 1, 2, 3, 0);
  LX_Ray in{}, out{};
  in.origin[0] = 1;
  in.direction[2] = 1;
  for (int cls : {3, 5}) {
    const double s = LX_RT_Transform_Ray(&in, &out, &m, cls);
    EXPECT_DOUBLE_EQ(s, 2.0) << cls;
    EXPECT_FLOAT_EQ(out.origin[0], 3) << cls;
    EXPECT_FLOAT_EQ(out.origin[2], 3) << cls;
    EXPECT_FLOAT_EQ(out.direction[2], 1) << cls;
  }
  const float box[8] = {-1, -1, -1, 1, 1, 1, 1, 1};
  LX_Ray r{};
  r.origin[2] = -5;
  r.direction[2] = 1;
  // Filled with 9 so that a point that was never written shows up. The ray starts at z = -5 and
  // enters the box at z = -1, a distance of 4.
  float p[3] = {9, 9, 9};
  EXPECT_DOUBLE_EQ(LX_RT_Ray_BBox_Hit_Test(&r, box, p), 4.0);
  EXPECT_FLOAT_EQ(p[2], -1);
  // A ray that starts inside the box has distance 0, and the entry point may be null when the
  // caller does not want it.
  r.origin[2] = 0;
  EXPECT_EQ(LX_RT_Ray_BBox_Hit_Test(&r, box, nullptr), 0.0);
  r.origin[0] = 3;
  r.origin[2] = -5;
  EXPECT_EQ(LX_RT_Ray_BBox_Hit_Test(&r, box, nullptr), LX_RT_FAR) << "parallel, outside";
}

TEST(RayRefraction, SnellFresnelAndTotalReflection) {
  const float n[3] = {0, 0, -1};
  // A unit vector whose sine against the normal is 0.6. At a ratio of 1.0 it must pass straight on
  // with nothing reflected.
  const float I[3] = {0.6f, 0, 0.8f};
  float out[3] = {9, 9, 9}, R, T;
  EXPECT_EQ(RefractVector(I, n, 1.0, out, &R, &T, 1), 1);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[a], I[a], 1e-6);
  EXPECT_NEAR(T, 1, 1e-6);
  // From glass into air at grazing incidence: everything is reflected, and
  // the direction is not written.
  const float grazing[3] = {0.9999f, 0, 0.0141f};
  // The sine after refraction would be 0.9999 * 1.5, about 1.5, which no angle has. The sevens
  // reveal any write to the direction.
  float kept[3] = {7, 7, 7};
  RefractVector(grazing, n, 1 / 1.5, kept, &R, &T, 1);
  EXPECT_EQ(R, 1);
  EXPECT_EQ(T, 0);
  EXPECT_EQ(kept[0], 7);
  RefractVector(grazing, n, 1 / 1.5, kept, &R, &T, 0);
  EXPECT_EQ(R, 1);
  // Entering glass bends toward the normal (Snell: sin 0.6 / 1.5 = 0.4).
  RefractVector(I, n, 1.5, out, &R, &T, 0);
  EXPECT_NEAR(out[0], 0.4, 1e-5);
  EXPECT_NEAR(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 1, 1e-5);
}

// Gives the medium test a suite name of its own on top of RayTest's fixture.
class Media : public RayTest {};

TEST_F(Media, ARayLeavingASphereNestedInGlassIsInGlass) {
  Surface_Type glass{}, inner{};
  glass.ior = 1.5f;
  inner.ior = 1.33f;
  Comm_Type outer_node{}, inner_node{};
  LX_Shade_Info s[4]{};
  // Primary ray enters the glass, then the inner sphere, then leaves the
  // inner sphere, then leaves the glass.
  Comm_Type* instance[4] = {&outer_node, &inner_node, &inner_node, &outer_node};
  Surface_Type* surface[4] = {&glass, &inner, &inner, &glass};
  LX_Ray rays[4]{};
  for (int k = 0; k < 4; ++k) {
    s[k].instance = instance[k];
    s[k].surface = surface[k];
    rays[k].shade = &s[k];
    // The four hits form one path: each ray's parent is the ray before it, and the primary ray has
    // none.
    rays[k].parent = k ? &rays[k - 1] : nullptr;
    rays[k].depth = static_cast<std::int16_t>(k + 1);
  }
  LX_Medium m{};
  // The index behind each hit. The third is the one that matters: leaving the inner sphere must
  // return to the glass at 1.5, not to air at 1.0. The transition is 1 on entering and -1 on
  // leaving, and is stored in the hit's own shade record.
  const float expected[4] = {1.5f, 1.33f, 1.5f, 1.0f};
  const short transition[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    Determine_Next_Medium(&m, &rays[k]);
    EXPECT_FLOAT_EQ(m.index, expected[k]) << k;
    EXPECT_EQ(s[k].medium_transition, transition[k]) << k;
  }
}

TEST(RayAntiAliasing, ThresholdsPerChannel) {
  // Only the second corner carries colour, so each argument is also that channel's range over the
  // four corners. Green is more sensitive than red: at depth 0 it splits at 0.15, where red still
  // holds at 0.2.
  auto wants = [](float red, float green, float blue, float alpha_range, int depth) {
    float c[4][4] = {{0, 0, 0, 1}, {red, green, blue, 1}, {0, 0, 0, 1}, {0, 0, 0, 1 - alpha_range}};
    const float* cs[4] = {c[0], c[1], c[2], c[3]};
    return lx_rt_wants_subdivision(cs, depth);
  };
  EXPECT_FALSE(wants(0.2f, 0, 0, 0, 0)) << "red range of exactly the threshold";
  EXPECT_TRUE(wants(0.21f, 0, 0, 0, 0));
  EXPECT_TRUE(wants(0, 0.15f, 0, 0, 0)) << "green range of 0.75 x threshold";
  EXPECT_FALSE(wants(0, 0.14f, 0, 0, 0));
  EXPECT_TRUE(wants(0, 0, 0.3f, 0, 0));
  EXPECT_FALSE(wants(0, 0.15f, 0, 0, 1)) << "the threshold doubles per level";
  float dark[4][4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const float* ds[4] = {dark[0], dark[1], dark[2], dark[3]};
  EXPECT_FALSE(lx_rt_wants_subdivision(ds, 0)) << "an uncovered square is never split";
}

TEST(RayFrame, SizesAndWorkers) {
  // A preview works at a third of the size, rounded down but never below 1: 640 gives 213, 481
  // gives 160, and a 2 by 1 frame still gives 1 and 1.
  const LX_RT_Frame_Size preview = LX_RT_Frame_Sizes(640, 481, true, 2);
  EXPECT_EQ(preview.n, 213);
  EXPECT_EQ(preview.R, 160);
  EXPECT_EQ(LX_RT_Frame_Sizes(640, 480, false, 99).c, 33) << "MAXAARECURSION 99 acts as 5";
  // The results fit 2 to the power of the setting, plus 1: 5 gives 33, and a negative setting acts
  // as 0 and gives 2.
  EXPECT_EQ(LX_RT_Frame_Sizes(640, 480, false, -3).c, 2);
  const LX_RT_Frame_Size tiny = LX_RT_Frame_Sizes(2, 1, true, 2);
  EXPECT_EQ(tiny.n, 1);
  EXPECT_EQ(tiny.R, 1);
  for (int m = 0; m < 8; ++m) EXPECT_EQ(LX_RT_First_Cell(m, 640, 8), 80 * m);
}

// Each worker numbers its own rays: the ids a worker's rays get do not
// depend on how many rays the others traced first, and no two workers give
// the same id in one frame.
TEST_F(RayTest, AWorkersRayIdsFollowFromItsOwnRaysAlone) {
  // Each call runs on a new thread and joins it before returning, so the calls follow one another.
  // The numbering belongs to the slot and not to the thread: a later call on the same slot carries
  // on where the last one stopped.
  const auto ids_of = [](int slot, int count) {
    std::vector<std::int32_t> ids;
    std::thread worker([&] {
      LX_RT_Set_Worker_Slot(slot);
      for (int i = 0; i < count; ++i) {
        LX_Ray ray{};
        LX_RT_Init_Ray_Info(&ray, nullptr, &Air_Medium);
        ids.push_back(ray.id);
      }
    });
    worker.join();
    return ids;
  };
  LX_Delete_RayTrace_Sub_Structs();
  const std::vector<std::int32_t> alone = ids_of(1, 3);
  // Ends the frame so that slot 1 numbers from its start again. Without it, the ids in after would
  // continue those in alone and could not equal them.
  LX_Delete_RayTrace_Sub_Structs();
  const std::vector<std::int32_t> first = ids_of(0, 5000);
  const std::vector<std::int32_t> after = ids_of(1, 3);
  EXPECT_EQ(after, alone) << "after another worker's 5000 rays";
  const std::vector<std::int32_t> more = ids_of(1, 5000);
  std::set<std::int32_t> all(first.begin(), first.end());
  all.insert(after.begin(), after.end());
  all.insert(more.begin(), more.end());
  EXPECT_EQ(all.size(), first.size() + after.size() + more.size()) << "an id given twice in a frame";
  EXPECT_EQ(all.count(0), 0u) << "0 is no ray";
}

TEST_F(RayTest, RayTreeLimits) {
  soup_object("wall", {Tri{LdVector{-10, -10, 5}, LdVector{10, -10, 5}, LdVector{0, 10, 5}}});
  place("w", "wall", identity());
  build();
  LX_Shade_Info shade{};
  float point[4] = {0, 0, 0, 1};
  shade.point = point;
  LX_Ray parent{};
  LX_RT_Init_Ray_Info(&parent, nullptr, &Air_Medium);
  parent.shade = &shade;
  // The parent travels along -z and the normal is also -z, so the mirrored direction is +z,
  // straight at the wall at z = 5.
  parent.direction[2] = -1;
  const float n[3] = {0, 0, -1};
  float out[4];
  // Clears the counters so that the totals checked below come from this test's rays alone.
  LX_RT_Init_Raytrace_Stats();
  parent.depth = 8;
  LX_RT_Trace_Reflection_Ray(&parent, 1.0f, n, out);
  EXPECT_EQ(out[3], 1) << "a reflection of depth 9 is traced";
  EXPECT_GT(out[0] + out[1] + out[2], 0) << "it meets the wall";
  float via_seam[4];
  float seam_normal[3] = {n[0], n[1], n[2]};
  Lv_Render_Raytrace_Seam.trace_reflection_ray(&parent, 1.0f, seam_normal, via_seam);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(via_seam[i], out[i]) << "the shader's seam traces the same ray, channel " << i;
  // The reflection would now have depth 10 and is refused. An alpha of -1 tells the caller that no
  // ray was traced.
  parent.depth = 9;
  LX_RT_Trace_Reflection_Ray(&parent, 1.0f, n, out);
  EXPECT_EQ(out[3], -1);
  // Back to a shallow depth, so that only the weight can stop the next ray.
  parent.depth = 1;
  LX_RT_Trace_Reflection_Ray(&parent, 0.05f, n, out);
  EXPECT_EQ(out[3], -1) << "weight 0.05 is below the minimum contribution";
  const LX_RT_Stats& st = LX_RT_Gather_Raytrace_Stats();
  EXPECT_EQ(st.truncated_depth, 1);
  EXPECT_EQ(st.truncated_intensity, 1);
  // The capture ends before the check, so a failure message still reaches the console.
  testing::internal::CaptureStdout();
  LX_RT_Print_Raytrace_Stats();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("\t\tRays truncated due to depth = 1\n"), std::string::npos) << printed;
  // However large MAXSPAWNEDRAYS, the tree has a ceiling.
  curr_scene->rt_params->max_spawned_rays = 1000000;
  EXPECT_EQ(LX_RT_Max_Spawned_Rays(), LX_RT_MAX_RAY_DEPTH);
}

}  // namespace

namespace {

using namespace rt_test;

TEST_F(RayTest, ShadowRaysStopAtShadowCasters) {
  // A floor at y = 0, a blocker at y = 2 over x in -1..1, a light straight up.
  soup_object("floor", {Tri{LdVector{-10, 0, -10}, LdVector{10, 0, -10}, LdVector{0, 0, 10}}});
  soup_object("blocker", {Tri{LdVector{-1, 2, -1}, LdVector{1, 2, -1}, LdVector{0, 2, 1}}});
  place("f", "floor", identity());
  Comm_Type* blocker = place("b", "blocker", identity());
  LX_Light_Struct light{};
  light.type = Lt_DIRECTION;
  light.eye_direction = {0, 1, 0, 0};
  LX_Light_Struct point{};
  point.type = Lt_POINT;
  point.eye_location = {0, 1, 0, 1};  // between the floor and the blocker
  for (bool casts : {true, false}) {
    // The two values differ only in the lowest bit, which makes the instance cast shadows. It is
    // set before build() so that the new structures see it.
    LX_Instance_Of(blocker)->attributes->flags = casts ? 3 : 2;
    build();
    // x = 0 lies under the blocker and x = 5 lies well outside it, so only the first can be dark,
    // and only while the blocker casts.
    for (float x : {0.0f, 5.0f}) {
      LX_Shade_Info shade{};
      float p[4] = {x, 0, 0, 1};
      shade.point = p;
      LX_Ray parent{};
      LX_RT_Init_Ray_Info(&parent, nullptr, &Air_Medium);
      parent.shade = &shade;
      const float seen = LX_RT_Trace_Shadow_Ray(&light, &parent, 0);
      EXPECT_EQ(seen, (casts && x == 0) ? 0.0f : 1.0f) << "x " << x << " casts " << casts;
      // The shader asks through the renderer's seam, which the tracer fills.
      EXPECT_EQ(Lv_Render_Raytrace_Seam.trace_shadow_ray(&light, &parent, nullptr), seen) << "x " << x;
      EXPECT_EQ(LX_RT_Trace_Shadow_Ray(&point, &parent, 0), 1.0f) << "the blocker lies beyond the light";
    }
    // Drops this round's structures so that the next round builds afresh with the other flag.
    LX_Delete_RayTrace_Sub_Structs();
  }
}

}  // namespace
