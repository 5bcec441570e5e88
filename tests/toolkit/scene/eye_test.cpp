// The eye transformation and the camera moves: world-to-eye matrices
// compared with numpy's (tests/fixtures/eye_reference.py) for the plain
// frame, twist, mirror plane and lens offset; degenerate and non-finite eye
// vectors; translation, turning and orbiting, dolly limits and the public
// camera manipulation.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/camera_record.h"

using namespace scene_test;

namespace {

// Checks the matrices that setup_eye writes into the current scene, and the moves that change a
// camera's look-from, look-at and up vectors. A test sets those vectors, calls setup_eye or a
// move, then maps known points through the matrix or reads the camera's fields back. The scene
// holds one world-to-eye matrix, so setup_eye has to run after a change to the camera before the
// matrix is read, and a test that compares two views copies the first one. Problems show up as
// keys in the fixture's report list, which the tests read to see what was refused.
class Eye : public SceneTest {
 protected:
  Camera_Type* camera() { return LX_Active_Camera(); }
  const LdMatrix& world_to_eye() const { return curr_scene->world_to_eye; }

  static LdHVector map(const LdMatrix& m, LdHVector p) {
    // Forced to 1 on the local copy so that the matrix's translation counts, whatever w the caller
    // passed.
    p.w = 1.0f;
    LdHVector out;
    xform_tuple(&p, &out, &m);
    return out;
  }
};

// numpy's matrix for the arguments of eye_reference.py; empty when the
// reference could not be run.
std::string numpy_matrix(const std::string& arguments) {
  const std::string command =
      std::string("/usr/bin/python3 ") + VX_FIXTURES_DIR + "/eye_reference.py " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // A non-zero exit status discards all that was read, so an error text, which 2>&1 sends down the
  // same pipe, is not parsed as numbers.
  return pclose(pipe) == 0 ? out : "";
}

// Reads the 16 numbers row by row, so the eighth (i = 7) is compared with m[1][3]. A failed ASSERT
// leaves only this helper; the caller's loop goes on with its next case.
void expect_matrix(const LdMatrix& ours, const std::string& reference, const std::string& what) {
  ASSERT_FALSE(reference.empty()) << "the numpy reference did not run (python3-numpy): " << what;
  std::istringstream in(reference);
  for (int i = 0; i < 16; ++i) {
    double v = 0;
    ASSERT_TRUE(in >> v) << reference;
    EXPECT_NEAR(ours.m[i / 4][i % 4], v, 2e-5) << what << " element " << i;
  }
}

void set_eye(Camera_Type* c, LdHVector from, LdHVector at, LdHVector up) {
  c->look_from = from;
  c->look_at = at;
  c->up = up;
}

TEST_F(Eye, MatricesAgreeWithNumpy) {
  struct Case {
    const char* what;
    LdHVector from, at, up;
    float twist;
    bool mirror, lens;
    std::string arguments;
  } cases[] = {
      {"default camera", {10, 10, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, 0, false, false, "10 10 10 0 0 0 0 1 0 0"},
      {"oblique with twist", {3, -2, 7, 1}, {1, 4, -2, 1}, {0.2f, 1, 0.3f, 1}, 33, false, false,
       "3 -2 7 1 4 -2 0.2 1 0.3 33"},
      {"mirror plane y = 0", {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, 0, true, false,
       "0 0 10 0 0 0 0 1 0 0 mirror 0 0 0 1 0 0 0 0 1"},
      {"lens offset", {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, 0, false, true,
       "0 0 10 0 0 0 0 1 0 0 lens 1 0 8 20 10"},
  };
  for (const Case& c : cases) {
    Camera_Type* cam = camera();
    set_eye(cam, c.from, c.at, c.up);
    cam->twist = c.twist;
    // One camera serves all the cases, so the mirror plane of one case has to go before the lens
    // case is set up. The twist is written in each round for the same reason.
    free_camera_substructs(cam);
    if (c.mirror) ASSERT_EQ(change_camera_invert_params(cam, 1, 1, 0, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0);
    if (c.lens) {
      const float drt[6] = {0, 0, 1, 0, 20, 8};
      change_drt_values(cam, 6, drt);
    }
    ASSERT_EQ(setup_eye(cam, LX_PLACE_HIERARCHY, 1, 1, 1), 0) << keys();
    expect_matrix(world_to_eye(), numpy_matrix(c.arguments), c.what);
  }
  EXPECT_TRUE(reports().empty()) << keys();
}

TEST_F(Eye, DefaultCameraFrame) {
  ASSERT_EQ(setup_eye(camera(), LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  const LdHVector eye_at = map(world_to_eye(), {0, 0, 0, 1});
  EXPECT_NEAR(eye_at.x, 0, 1e-5);
  EXPECT_NEAR(eye_at.y, 0, 1e-5);
  // Depth in eye space is positive towards the look-at point and equals its distance from the eye:
  // sqrt(100 + 100 + 100) = 17.3205.
  EXPECT_NEAR(eye_at.z, 17.3205f, 1e-4);
  const LdHVector eye_from = map(world_to_eye(), {10, 10, 10, 1});
  EXPECT_NEAR(eye_from.x, 0, 1e-5);
  EXPECT_NEAR(eye_from.z, 0, 1e-5);
  // The eye-to-world matrix takes the eye's origin back to look-from.
  const LdHVector back = map(curr_scene->eye_to_world, {0, 0, 0, 1});
  EXPECT_NEAR(back.x, 10, 1e-4);
  EXPECT_NEAR(back.y, 10, 1e-4);
}

TEST_F(Eye, TwistTurnsTheImageAQuarter) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  // This has to be a copy: world_to_eye() returns a reference to the scene's own matrix, which the
  // next setup_eye overwrites.
  const LdMatrix plain = world_to_eye();
  c->twist = 90;
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  // The world point at eye-space (1, 0, 0) of the untwisted view.
  LdMatrix inverse;
  InvertMatrix(&plain, &inverse);
  // Going back through the untwisted inverse and forward through the twisted matrix cancels the
  // view itself. What remains is the twist alone, which takes (1, 0, 0) to (0, -1, 0).
  const LdHVector p = map(inverse, {1, 0, 0, 1});
  const LdHVector twisted = map(world_to_eye(), p);
  EXPECT_NEAR(twisted.x, 0, 1e-5);
  EXPECT_NEAR(twisted.y, -1, 1e-5);
}

TEST_F(Eye, MirrorPlaneReflectsTheWorld) {
  Camera_Type* c = camera();
  ASSERT_EQ(change_camera_invert_params(c, 1, 1, 0, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0);
  LdMatrix mirror;
  reflect_world(&mirror, LX_PLACE_HIERARCHY);
  const LdHVector p = map(mirror, {0, 5, 0, 1});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, -5, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-6);
  // Axis points on the origin make no plane; nearly parallel axes neither.
  EXPECT_EQ(change_camera_invert_params(c, 1, 1, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1), 1);
  // The axes run along (1, 0, 0) and (1, 0.1, 0), about 5.7 degrees apart, which is too near to
  // parallel to fix a plane.
  EXPECT_EQ(change_camera_invert_params(c, 1, 1, 0, nullptr, 0, 0, 0, 1, 0, 0, 1, 0.1f, 0), 1);
  EXPECT_EQ(keys(), "ERR_INVERT_CAM_ORIGIN ERR_INVERT_CAM_ANGLE ");
  // The last refused call passed 0 for this z, so an exact 1 shows that the accepted call's value
  // is still in the record.
  EXPECT_NEAR(c->inversion->y_point.z, 1.0f, 0) << "a refused plane leaves the record";
}

TEST_F(Eye, LensOffsetKeepsThePlaneOfFocus) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  const LdMatrix plain = world_to_eye();
  const float drt[6] = {0, 0, 1, 0, 20, 8};
  change_drt_values(c, 6, drt);
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  LdMatrix inverse;
  InvertMatrix(&plain, &inverse);
  for (const LdHVector e : {LdHVector{0, 0, 20, 1}, LdHVector{2, 1, 5, 1}, LdHVector{-3, 2, 40, 1}}) {
    const LdHVector q = map(world_to_eye(), map(inverse, e));
    // The shift in x depends on depth and vanishes at z = 20, where 0.03125 * 20 = 0.625. The
    // nearer point (2, 1, 5) lands at x = 2 + 0.15625 - 0.625 = 1.53125, the farther (-3, 2, 40)
    // at -3 + 1.25 - 0.625 = -2.375, so they move opposite ways.
    EXPECT_NEAR(q.x, e.x + 0.03125f * e.z - 0.625f, 1e-4);
    EXPECT_NEAR(q.y, e.y, 1e-5);
  }
}

TEST_F(Eye, DegenerateVectorsAreReportedAndTheMatrixKept) {
  Camera_Type* c = camera();
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  const LdMatrix before = world_to_eye();
  // Ordered comparisons with NaN are false, so a plain "length < limit" test would let it pass.
  // The two rows that use it require the same report as a vector that is too short.
  const float nan = std::nanf("");
  struct Case {
    LdHVector from, at, up;
    const char* key;
  } cases[] = {
      {{0, 10, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, "ERR_EYEUP2CLOSE2SV"},
      {{5, 5, 5, 1}, {5, 5, 5, 1}, {0, 1, 0, 1}, "ERR_EYE2CLOSE2COE"},
      {{10, 10, 10, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, "ERR_EYEVECTOOSHORT"},
      {{nan, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, "ERR_EYE2CLOSE2COE"},
      {{0, 0, 10, 1}, {0, 0, 0, 1}, {0, nan, 0, 1}, "ERR_EYEVECTOOSHORT"},
  };
  for (const Case& k : cases) {
    reports().clear();
    set_eye(c, k.from, k.at, k.up);
    EXPECT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 1);
    EXPECT_EQ(keys(), std::string(k.key) + " ");
    EXPECT_EQ(check_eye(c), 0);
    // Compared byte for byte, because a refused eye must leave the matrix untouched and not merely
    // close to its old value.
    EXPECT_EQ(std::memcmp(&before, &world_to_eye(), sizeof before), 0) << k.key;
  }
  // Looking straight down works with an up vector across the view.
  set_eye(c, {0, 10, 0, 1}, {0, 0, 0, 1}, {0, 0, -1, 1});
  reports().clear();
  EXPECT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  EXPECT_EQ(check_eye(c), 1);
  EXPECT_TRUE(reports().empty()) << keys();
}

TEST_F(Eye, AttachedCameraFollowsItsInstance) {
  ASSERT_NE(make_instance("rig"), nullptr);
  ASSERT_EQ(attach("rig", "world"), 0);
  LdVector by{0, 0, 5};
  Comm_Type* rig = lookup_name(&curr_scene->instances, "rig");
  trans_matrix(rig->matrix, by.x, by.y, by.z, 0);
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  ASSERT_EQ(Lx_Attach(Lt_CAMERA, "default", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  // The camera's own vectors now count in the space of "rig", which sits at z = 5: the eye comes
  // to 10 + 5 = 15 and the look-at point to 0 + 5 = 5.
  EXPECT_NEAR(c->world_look_from.z, 15, 1e-5);
  EXPECT_NEAR(c->world_look_at.z, 5, 1e-5);
  // Outside the hierarchy the instance's own matrix places it; an instance
  // the world does not reach is reported and placed by its own matrix.
  ASSERT_EQ(Lx_Detach(Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  // The report does not make the call fail. The eye stays at 15 because "rig" hung directly under
  // the world, so its own matrix was its whole placement before the detach too.
  EXPECT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 0, 0), 0);
  EXPECT_EQ(count("ERR_INST_CAM_UNACCESS"), 1) << keys();
  EXPECT_NEAR(c->world_look_from.z, 15, 1e-5);
}

TEST_F(Eye, TranslationAlongTheCameraAxes) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // Moving in shifts both points by 1 along the line of sight, here -z, so their distance stays
  // 10. The moves below add up, each starting where the last one left the camera.
  eyetrans(c, 1, LX_PLACE_HIERARCHY, LX_DIR_IN);
  EXPECT_NEAR(c->look_from.z, 9, 1e-6);
  EXPECT_NEAR(c->look_at.z, -1, 1e-6);
  eyetrans(c, 2, LX_PLACE_HIERARCHY, LX_DIR_LEFT);
  EXPECT_NEAR(c->look_from.x, -2, 1e-6);
  EXPECT_NEAR(c->look_at.x, -2, 1e-6);
  eyetrans(c, 3, LX_PLACE_HIERARCHY, LX_DIR_UP);
  EXPECT_NEAR(c->look_from.y, 3, 1e-6);
  EXPECT_TRUE(reports().empty()) << keys();
}

TEST_F(Eye, TurningAboutTheEyeAndOrbitingAPivot) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // With a last argument of 0 the eye stays and the look-at point swings round it: the sight
  // vector (0, 0, -10) turns into (-10, 0, 0), and added to the eye that gives (-10, 0, 10).
  eyerot(c, 90, LX_PLACE_HIERARCHY, LX_DIR_LEFT, 0, 0, 0, 0);
  EXPECT_NEAR(c->look_from.x, 0, 1e-5);
  EXPECT_NEAR(c->look_from.z, 10, 1e-5);
  EXPECT_NEAR(c->look_at.x, -10, 1e-5);
  EXPECT_NEAR(c->look_at.z, 10, 1e-5);

  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // With a last argument of 1 the camera circles the point given just before it, here the origin.
  // That is also the look-at point, which therefore stays put.
  eyerot(c, 90, LX_PLACE_HIERARCHY, LX_DIR_LEFT, 0, 0, 0, 1);
  EXPECT_NEAR(c->look_from.x, -10, 1e-5);
  EXPECT_NEAR(c->look_from.z, 0, 1e-5);
  EXPECT_NEAR(c->look_at.x, 0, 1e-5);
  EXPECT_NEAR(c->look_at.z, 0, 1e-5);
  EXPECT_NEAR(c->up.y, 1, 1e-5);
}

TEST_F(Eye, DollyStopsShortOfTheLookAtPoint) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // This would leave a distance of 0.005 and is refused outright, not shortened. The next dolly
  // starts from 10 again and leaves 0.02, which is accepted, so the limit lies between the two.
  LX_Dolly_Camera(c, Lt_LOOKFROM, 0, 0, -9.995f);
  EXPECT_NEAR(c->look_from.z, 10, 1e-6);
  LX_Dolly_Camera(c, Lt_LOOKFROM, 0, 0, -9.98f);
  EXPECT_NEAR(c->look_from.z, 0.02f, 1e-5);
  LX_Dolly_Camera(c, Lt_BOTH, 1, 0, 0);
  EXPECT_NEAR(c->look_from.x, 1, 1e-6);
  EXPECT_NEAR(c->look_at.x, 1, 1e-6);
}

TEST_F(Eye, ManipulateCameraOrbitsPansAndRolls) {
  Camera_Type* c = camera();
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  float a = 90, b = 0;
  ASSERT_EQ(Lx_Manipulate_Camera("default", Lt_ORBIT, &a, &b, Lt_CMDEND), 0) << keys();
  // Orbiting keeps the look-at point and the distance to it.
  EXPECT_NEAR(c->look_at.x, 0, 1e-5);
  EXPECT_NEAR(std::hypot(c->look_from.x, c->look_from.z), 10, 1e-4);
  EXPECT_NEAR(std::fabs(c->look_from.x), 10, 1e-4);
  float roll = 90;
  ASSERT_EQ(Lx_Manipulate_Camera("default", Lt_ROLL, &roll, Lt_CMDEND), 0);
  EXPECT_NEAR(std::fabs(c->up.y), 0, 1e-5) << "a quarter roll turns up across the view";
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // Panning by 90 degrees swings the look-at point round the fixed eye to x = 10 or -10; fabs
  // leaves the direction open.
  ASSERT_EQ(Lx_Manipulate_Camera("default", Lt_PAN, &a, &b, Lt_CMDEND), 0);
  EXPECT_NEAR(c->look_from.z, 10, 1e-6) << "panning keeps the eye";
  EXPECT_NEAR(std::fabs(c->look_at.x), 10, 1e-4);
  // A token the call does not take is reported and skipped.
  LdVector offset{0, 0, -5};
  float twist = 3;
  set_eye(c, {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 0, 1});
  // The skip has to end at the separator, past the twist's value, or the dolly after it would be
  // lost. The status is still 0.
  EXPECT_EQ(Lx_Manipulate_Camera("default", Lt_TWIST, &twist, Lt_CMDSEP, Lt_DOLLY, Lt_LOOKFROM, &offset, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1) << keys();
  EXPECT_NEAR(c->look_from.z, 5, 1e-5);
}

}  // namespace
