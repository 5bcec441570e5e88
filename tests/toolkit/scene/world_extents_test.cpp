// The world-space extents of the scene: a unit cube placed in the world and
// under a transformed parent, hidden and non-shadow-casting instances, and
// token lists that are refused without touching the outputs.
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/matrix.h"

using namespace scene_test;

namespace {

// The largest finite float. A scene with nothing visible is expected to yield a box from -kMax to
// kMax on each axis.
constexpr float kMax = std::numeric_limits<float>::max();

// A unit cube centred on its origin, six quads.
void define_cube(const char* name) {
  // Half the edge length, so a cube moved to x = 10 covers 9.5 to 10.5.
  const float h = 0.5f;
  const LdVector faces[6][4] = {
      {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
      {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}},
      {{-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}},
  };
  // The vertex count is handed over by address, so it needs a variable rather than a literal.
  const LdInt four = 4;
  // A failed ASSERT returns from this helper only. The test is marked as failed, but its caller
  // carries on.
  ASSERT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
  for (const auto& face : faces)
    ASSERT_EQ(Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &four, Lt_CMDSEP, Lt_VERTEX, face, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
}

// An instance of the cube attached to parent and moved by (x, y, z).
void place_cube(const char* name, const char* parent, float x, float y, float z) {
  ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, name, Lt_OBJECT, "cube", Lt_CMDEND), 0);
  ASSERT_EQ(attach(name, parent), 0);
  trans_matrix(find_instance(name)->matrix, x, y, z, 0);
}

void set_flag(const char* instance, std::int16_t flag, bool on) {
  std::int16_t& flags = LX_Instance_Of(find_instance(instance))->attributes->flags;
  // The operands are promoted to int, hence the cast back. Only the given bit changes; the other
  // attribute flags are kept.
  flags = static_cast<std::int16_t>(on ? flags | flag : flags & ~flag);
}

}  // namespace

// The fixture lets one test run many cases, each on a scene rebuilt from nothing, so flags and
// cubes added by one case do not reach the next.
class WorldExtents : public SceneTest {
 protected:
  // A new scene with the cube instanced as "c" at (10, 0, 0).
  static void fresh_scene() {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    // Cleared after the reset and start-up, so anything these reported is not counted against the
    // case that follows.
    reports().clear();
    Lv_Error_Handler = capture;
    define_cube("cube");
    place_cube("c", "world", 10, 0, 0);
  }
};

TEST_F(WorldExtents, BoxOfTheVisibleInstances) {
  // The scene function runs after fresh_scene() and adjusts the scene holding the cube "c". Unused
  // option slots stay null and follow Lt_CMDEND, which ends the list.
  struct Case {
    const char* what;
    std::function<void()> scene;
    const void* options[3];
    LdVector min, max;
  };
  const Case cases[] = {
      {"one cube at (10, 0, 0)", [] {}, {Lt_CMDEND}, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}},
      {"hidden: the empty scene's box", [] { set_flag("c", LX_ATTR_HIDDEN, true); }, {Lt_CMDEND},
       {-kMax, -kMax, -kMax}, {kMax, kMax, kMax}},
      {"a shadow-less cube counts without the option",
       [] {
         // The new cube covers x from -10.5 to -9.5, so together with "c" the box runs from -10.5
         // to 10.5.
         place_cube("d", "world", -10, 0, 0);
         set_flag("d", LX_ATTR_CASTS_SHADOWS, false);
       },
       {Lt_CMDEND}, {-10.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}},
      {"and is left out with Lt_EXCLUDENSCI",
       [] {
         place_cube("d", "world", -10, 0, 0);
         set_flag("d", LX_ATTR_CASTS_SHADOWS, false);
       },
       {Lt_EXCLUDENSCI, Lt_CMDEND}, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}},
      {"under a parent scaled by 2 and moved by (0, 5, -20)",
       [] {
         ASSERT_NE(make_instance("p"), nullptr);
         ASSERT_EQ(attach("p", "world"), 0);
         // The cube "k" covers 0.5 to 1.5 in p's x, which doubles to 1 to 3. In y, -1 to 1 moves
         // up by 5 to 4 to 6; in z, it moves by -20 to -21 to -19. Moving before scaling would
         // double the offsets as well.
         scale_matrix(find_instance("p")->matrix, 2, 2, 2, 0);
         trans_matrix(find_instance("p")->matrix, 0, 5, -20, 0);
         place_cube("k", "p", 1, 0, 0);
         // Hiding "c" leaves "k" as the only contributor to the box.
         set_flag("c", LX_ATTR_HIDDEN, true);
       },
       {Lt_CMDEND}, {1, 4, -21}, {3, 6, -19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_scene();
    c.scene();
    // The walk moves the current surface; the call must put it back.
    curr_scene->curr_surface = nullptr;
    LdVector lo{}, hi{};
    ASSERT_EQ(Lx_Compute_Worldspace_Extents(&lo, &hi, c.options[0], c.options[1], c.options[2]), 0);
    EXPECT_EQ(keys(), "");
    EXPECT_EQ(curr_scene->curr_surface, nullptr);
    EXPECT_FLOAT_EQ(lo.x, c.min.x);
    EXPECT_FLOAT_EQ(lo.y, c.min.y);
    EXPECT_FLOAT_EQ(lo.z, c.min.z);
    EXPECT_FLOAT_EQ(hi.x, c.max.x);
    EXPECT_FLOAT_EQ(hi.y, c.max.y);
    EXPECT_FLOAT_EQ(hi.z, c.max.z);
  }
}

TEST_F(WorldExtents, BadListsFailAndLeaveTheOutputsAlone) {
  // A null key means that the case expects some report without fixing which one.
  struct Case {
    const char* what;
    const void* options[3];
    const char* key;
  };
  const Case cases[] = {
      {"a value where the separator is due", {Lt_EXCLUDENSCI, Lt_ON, Lt_CMDEND}, "ERR_CMDSEP_EXPECTED"},
      {"no on/off after Lt_SELECTED", {Lt_SELECTED, Lt_CMDEND}, nullptr},
      {"a token the call does not take", {Lt_SPHERE, Lt_CMDEND}, "ERR_BAD_TOKEN2"},
  };
  // One scene serves all cases, because nothing in the loop changes it; only the reports need
  // clearing each time.
  fresh_scene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    // Six different values, so that a partial write or a swap of the two corners would show.
    LdVector lo{1, 2, 3}, hi{4, 5, 6};
    EXPECT_EQ(Lx_Compute_Worldspace_Extents(&lo, &hi, c.options[0], c.options[1], c.options[2]), 1);
    EXPECT_FALSE(reports().empty());
    if (c.key) {
      EXPECT_EQ(count(c.key), 1) << keys();
    }
    EXPECT_EQ(lo.x, 1);
    EXPECT_EQ(lo.y, 2);
    EXPECT_EQ(lo.z, 3);
    EXPECT_EQ(hi.x, 4);
    EXPECT_EQ(hi.y, 5);
    EXPECT_EQ(hi.z, 6);
  }
}
