// Lights and cameras made from the pending slots, asked back from the
// toolkit.
#include "metafile3d/reader/view_records.h"
#include "tests/metafile3d/importer/output_test_support.h"

namespace {

using namespace qd3d_test;

using Light_Output = Output_Test;

// One row: hot and fall_off go into the record, with angles in radians; delta, in degrees, and
// dropoff are what the toolkit light must then report.
struct Spot_Case {
  float hot;
  std::int32_t fall_off;
  float delta;
  std::int32_t dropoff;  // 0: the light keeps its own
};

class Spot_Light : public Output_Test, public testing::WithParamInterface<Spot_Case> {};

// The outer angle is fixed at 0.6 radians, which is the expected cutoff of 34.377468 degrees. With
// hot at 0.5 the difference of 0.1 radians gives the first row's delta of 5.729578 degrees.
TEST_P(Spot_Light, CutoffDeltaAndDropoff) {
  MF3DSpotLightObj spot{};
  spot.header.objectType = MF3D_Tag("spot");
  spot.location[0] = 1, spot.location[1] = 2, spot.location[2] = 3;
  spot.direction[2] = 2;
  spot.hotAngle = GetParam().hot;
  spot.outerAngle = 0.6f;
  spot.fallOff = GetParam().fall_off;
  // The slot holds a pointer to the local record, so the record must outlive the output call.
  parsed_spot_light_data = {1, 0, &spot.header};
  ASSERT_EQ(QD3D_OutputSpotLightToRenderer(), 1);
  // Delta and dropoff start at -1, which no row expects, so a value the inquiry leaves unwritten
  // cannot pass for a real 0.
  float cutoff = 0, delta = -1;
  std::int32_t dropoff = -1;
  LdVector at{};
  ASSERT_EQ(Lx_Inquire_Light("spot light", Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DELTA, &delta, Lt_CMDSEP, Lt_DROPOFF,
                             &dropoff, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDEND),
            0);
  EXPECT_NEAR(cutoff, 34.377468f, 1e-4);
  EXPECT_NEAR(delta, GetParam().delta, 1e-4);
  if (GetParam().dropoff) EXPECT_EQ(dropoff, GetParam().dropoff);
  EXPECT_NEAR(at.x, 1, 1e-5);
  EXPECT_NEAR(at.y, 2, 1e-5);
  // The aim point lies 50 units from the light along its +z direction: 3 + 50 = 53, for a
  // direction vector of length 2.
  EXPECT_NEAR(at.z, 53, 1e-4);
}

// The second row expects 5 degrees although 0.6 - 0.59 radians is only about 0.57. Codes 0 and 9
// expect a delta of 0 and leave the dropoff unchecked.
INSTANTIATE_TEST_SUITE_P(FallOffs, Spot_Light,
                         testing::Values(Spot_Case{0.5f, 1, 5.729578f, 1}, Spot_Case{0.59f, 2, 5.0f, 1},
                                         Spot_Case{0.5f, 3, 0.0f, 100}, Spot_Case{0.5f, 0, 0.0f, 0},
                                         Spot_Case{0.5f, 9, 0.0f, 0}));

// In these rows the expected decay is the index of the last nonzero attenuation coefficient: {1,
// 0, 0.5} gives 2, {1, 0.2, 0} gives 1 and {1, 0, 0} gives 0.
TEST_F(Light_Output, PointLightDecayAndDirectionalReversed) {
  struct {
    float attenuation[3];
    std::int32_t decay;
  } cases[] = {{{1, 0, 0.5f}, 2}, {{1, 0.2f, 0}, 1}, {{1, 0, 0}, 0}};
  int n = 0;
  for (const auto& c : cases) {
    MF3DPointLightObj point{};
    point.header.objectType = MF3D_Tag("pntl");
    for (int k = 0; k < 3; ++k) point.attenuation[k] = c.attenuation[k];
    parsed_point_light_data = {1, 0, &point.header};
    ASSERT_EQ(QD3D_OutputPointLightToRenderer(), 1);
    // n is already incremented when the suffix is built, so the names run "point light", "point
    // light #2", "point light #3".
    const std::string name = n++ ? "point light #" + std::to_string(n) : "point light";
    std::int32_t decay = -1;
    ASSERT_EQ(Lx_Inquire_Light(name.c_str(), Lt_DECAY, &decay, Lt_CMDEND), 0) << name;
    EXPECT_EQ(decay, c.decay) << name;
  }
  float translate[3] = {5, 0, 0};
  // The level is moved along x to show that a direction ignores translation: x must stay 0 while z
  // turns from -1 to 1.
  QD3D_GetStackTop()->matrix[3][0] = translate[0];
  MF3DDirectionalLightObj directional{{MF3D_Tag("drct"), nullptr}, {0, 0, -1}, 0};
  parsed_directional_light_data = {1, 0, &directional.header};
  ASSERT_EQ(QD3D_OutputDirectionalLightToRenderer(), 1);
  LdVector dir{};
  ASSERT_EQ(Lx_Inquire_Light("directional light", Lt_SHINEDIR, &dir, Lt_CMDEND), 0);
  EXPECT_NEAR(dir.x, 0, 1e-6);
  EXPECT_NEAR(dir.z, 1, 1e-6);
}

// The orthographic window is the distance between opposite edges: 2 - (-2) = 4 and 1 - (-1) = 2.
TEST_F(Light_Output, CameraWindows) {
  MF3DOrthographicCameraObj ortho{{MF3D_Tag("orth"), nullptr}, 2, 1, -2, -1};
  parsed_orthographic_camera_data = {1, 0, &ortho.header};
  ASSERT_EQ(QD3D_OutputOrthoCameraToRenderer(), 1);
  float window[2] = {};
  ASSERT_EQ(Lx_Inquire_Camera("orthographic camera", Lt_WINDOW, window, Lt_CMDEND), 0);
  EXPECT_FLOAT_EQ(window[0], 4);
  EXPECT_FLOAT_EQ(window[1], 2);

  // The view plane record holds half sizes, so 1.5 and 1 become a window of 3 by 2, and the 7
  // comes back as focal length.
  MF3DViewPlaneCameraObj plane{{MF3D_Tag("vwpl"), nullptr}, 7, 1.5f, 1, 0, 0};
  parsed_viewplane_camera_data = {1, 0, &plane.header};
  ASSERT_EQ(QD3D_OutputViewPlaneCameraToRenderer(), 1);
  float focal = 0;
  ASSERT_EQ(Lx_Inquire_Camera("viewplane camera", Lt_WINDOW, window, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDEND), 0);
  EXPECT_FLOAT_EQ(window[0], 3);
  EXPECT_FLOAT_EQ(window[1], 2);
  EXPECT_FLOAT_EQ(focal, 7);

  MF3DViewAngleAspectCameraObj angle{{MF3D_Tag("vana"), nullptr}, 0, 2};
  parsed_viewangleaspect_camera_data = {1, 0, &angle.header};
  ASSERT_EQ(QD3D_OutputViewAngleAspectCameraToRenderer(), 1);
  // A field of view of 0 is raised to 0.01 in the caller's record itself, so the output function
  // modifies its input.
  EXPECT_FLOAT_EQ(angle.fieldOfView, 0.01f);
  // This camera is also named after the view plane kind. It is "#2" because the camera made above
  // already holds the plain name, so the order of the blocks matters.
  ASSERT_EQ(Lx_Inquire_Camera("viewplane camera #2", Lt_WINDOW, window, Lt_CMDEND), 0);
  EXPECT_NEAR(window[0], 2 * window[1], 1e-6);
}

}  // namespace
