// The 3D Studio key-frame section in-process: keys turned into keyframes
// of instance and camera channels (times, axes, extrapolation, TCB
// values), the node hierarchy (dummies, extra instances, null instances
// carrying a parent's animation), and damaged tracks and hierarchies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/translator/frontend/frontend_test_support.h"
#include "tests/translator/frontend/import_io_test_support.h"
#include "tests/translator/importers/3ds/tds_test_files.h"
#include "toolkit/animation/anim_records.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

using import_io_test::messages_contain;
using import_io_test::parent_of;
using vx_test_support::Write_File;
using namespace tds_test_files;

// Each test builds the bytes of a file, runs the converter on them in this process and then looks
// up the resulting instances by name. Files are written as "in.3ds", and the tests expect "in" as
// the parent of whatever has no parent node of its own.
class TdsKeyframes : public import_io_test::Import_IO_Test {
 protected:
  // Runs one conversion and returns its status: the tests expect 0 on success and 1 on a fatal
  // error. The defaults import all keyframes and keep bit 0x20 of `select` set, which the dummy
  // test clears to drop the hierarchy.
  int import(const std::string& bytes, int keyframe0_only = 0, std::int32_t select = 0x1F2) {
    path = (dir / "in.3ds").string();
    Write_File(path, bytes);
    // Option names and `values` are parallel arrays matched by position, each closed by a null. An
    // option added to one needs its partner at the same index in the other. Integers travel as
    // pointer-sized values cast to pointers, not as addresses.
    const char* names[] = {"filename",          "do_normal_smoothing", "print_statistics", "print_warnings",
                           "output_debug_info", "select_flags",        "import_keyframe0_only", nullptr};
    const void* values[] = {path.c_str(),
                            reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{0}),
                            reinterpret_cast<const void*>(std::intptr_t{1}),
                            reinterpret_cast<const void*>(std::intptr_t{0}),
                            reinterpret_cast<const void*>(std::intptr_t{select}),
                            reinterpret_cast<const void*>(std::intptr_t{keyframe0_only}),
                            nullptr};
    // Starts at a value no test expects, so a converter that returned without setting the status
    // could not pass as success or as a fatal error.
    std::int32_t status = -7;
    ImportConverter_3D_Studio(names, values, &status, nullptr);
    return status;
  }
  // Lets one test import several times: the fixture is torn down and set up by hand so instances
  // from the previous import cannot satisfy the next checks. The test framework's own final
  // teardown still pairs with the last set-up. `dir` is a member and outlives this.
  void reset() {
    TearDown();
    SetUp();
  }
  // The controller of one slot of the instance's default channels (0..2
  // translation, 3..5 scale, 9 quaternion rotation).
  static LX_AnimController_Struct* controller(const char* instance, int slot) {
    // An unknown instance and a slot without a controller both give null, which keys() turns into
    // an empty list.
    Import_IO_Instance_Channels ch;
    if (!Import_IO_Get_DefaultAnimationChannelPtrs(instance, &ch) || !ch.controller[slot]) return nullptr;
    return LX_Controller_Of(static_cast<Comm_Type*>(ch.controller[slot]));
  }
  // Walks the controller's linked list in order. A null controller yields no keys, so a missing
  // channel shows up as a failed size check rather than a crash. The pointers refer to nodes the
  // scene holds, so fetch them again after each reset().
  static std::vector<LX_AnimKeyframe_Node*> keys(const LX_AnimController_Struct* c) {
    std::vector<LX_AnimKeyframe_Node*> out;
    for (LX_AnimKeyframe_Node* k = c ? c->first_key : nullptr; k; k = k->next) out.push_back(k);
    return out;
  }

  vx_test_support::Scratch_Dir dir;
  std::string path;
};

std::string box(const std::string& name) { return named_object(name, quad_mesh()); }

TEST_F(TdsKeyframes, KeyCases) {
  struct Case {
    const char* what;
    std::string track;
    int slot;
    std::int32_t time;
    float value;
  };
  // Two keys keep a channel from being optimised to a constant.
  const std::string still = key(100, 0, {9, 9, 9});
  // The first key's components all differ, so a swapped axis changes the result. Positions map (x,
  // y, z) to (x, z, -y), making (1, 2, 3) into (1, 3, -2). Scales swap the same two axes but keep
  // their sign, giving (1, 3, 2).
  const std::vector<Case> cases = {
      {"frame 30 is 4800 ticks, x stays", position({key(30, 0, {1, 2, 3}), still}), 0, 4800, 1},
      {"frame 1 is 160 ticks", position({key(1, 0, {1, 2, 3}), still}), 0, 160, 1},
      {"file z is y", position({key(0, 0, {1, 2, 3}), still}), 1, 0, 3},
      {"file y is -z", position({key(0, 0, {1, 2, 3}), still}), 2, 0, -2},
      {"scale x", track(0xB022, 0, {key(0, 0, {1, 2, 3}), still}), 3, 0, 1},
      {"scale y from file z", track(0xB022, 0, {key(0, 0, {1, 2, 3}), still}), 4, 0, 3},
      {"scale z from file y", track(0xB022, 0, {key(0, 0, {1, 2, 3}), still}), 5, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    ASSERT_EQ(import(animated(box("box"), object_node(header("box") + c.track))), 0);
    const auto k = keys(controller("box", c.slot));
    // Stops the whole test, later cases included, before k[0] could be read from an empty list.
    ASSERT_EQ(k.size(), 2u) << vx_reports::key_list(vx_reports::Join::blank_between);
    EXPECT_EQ(k[0]->time, c.time);
    EXPECT_FLOAT_EQ(k[0]->value[0], c.value);
  }
}

TEST_F(TdsKeyframes, RotationExtrapolationAndTcb) {
  // 0.5 about the file's z axis: the toolkit's axis is (0, -1, 0).
  ASSERT_EQ(import(animated(box("box"), object_node(header("box") +
                                                    track(0xB021, 0, {key(0, 0, {0.5f, 0, 0, 1}),
                                                                      key(10, 0, {0.25f, 1, 0, 0})})))),
            0);
  // A rotation key holds the angle first and then the axis, so {0.5, 0, 0, 1} is 0.5 about file z.
  // All of it lands in the single slot 9, not in one slot per axis.
  auto k = keys(controller("box", 9));
  ASSERT_EQ(k.size(), 2u);
  EXPECT_NEAR(k[0]->axis.x, 0, 1e-6);
  // The position mapping would send file z to +y; for rotations the axis comes out reversed while
  // the angle keeps its sign.
  EXPECT_NEAR(k[0]->axis.y, -1, 1e-6);
  EXPECT_NEAR(k[0]->axis.z, 0, 1e-6);
  EXPECT_NEAR(k[0]->angle, 0.5, 1e-6);

  struct Case {
    unsigned flags;
    LdToken extrapolation;
  };
  // These are the flags of the track, not of a key. The low two bits pick the mode, and the same
  // one is expected before the first key and after the last.
  for (const Case& c : {Case{3, Lt_CYCLE}, Case{2, Lt_LOOP}, Case{0, Lt_CONSTANT}}) {
    reset();
    ASSERT_EQ(import(animated(box("box"), object_node(header("box") + position({key(0, 0, {0, 0, 0}),
                                                                                  key(5, 0, {1, 0, 0})},
                                                                                 c.flags)))),
              0);
    const LX_AnimController_Struct* x = controller("box", 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->pre_extrapolation, c.extrapolation) << c.flags;
    EXPECT_EQ(x->post_extrapolation, c.extrapolation) << c.flags;
  }

  // Flags 0x0005: tension, then bias, before the value.
  reset();
  // Key flags 5 set bits 0 and 2, so two extra floats precede the position. Values whose bits are
  // clear take no bytes in the file and read back as 0. If the extras were not consumed, value[0]
  // would be 0.5 instead of 1.
  ASSERT_EQ(import(animated(box("box"), object_node(header("box") + position({key(0, 5, {0.5f, -0.2f, 1, 2, 3}),
                                                                                key(5, 0, {4, 5, 6})})))),
            0);
  k = keys(controller("box", 0));
  ASSERT_EQ(k.size(), 2u);
  EXPECT_FLOAT_EQ(k[0]->tension, 0.5f);
  EXPECT_FLOAT_EQ(k[0]->bias, -0.2f);
  EXPECT_FLOAT_EQ(k[0]->continuity, 0.0f);
  EXPECT_FLOAT_EQ(k[0]->ease_from, 0.0f);
  EXPECT_FLOAT_EQ(k[0]->ease_to, 0.0f);
  EXPECT_FLOAT_EQ(k[0]->value[0], 1.0f);
}

TEST_F(TdsKeyframes, FirstKeyOnlyKeepsTheFirstKeyWhateverItsFrame) {
  const std::string file =
      animated(box("box"), object_node(header("box") + position({key(10, 0, {1, 0, 0}), key(20, 0, {2, 0, 0})})));
  // With the option on, the key at frame 10 survives at its own time, 10 * 160 = 1600, and is not
  // moved to 0. The same bytes are imported again below with the option off to show that both keys
  // were there.
  ASSERT_EQ(import(file, 1), 0);
  auto k = keys(controller("box", 0));
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(k[0]->time, 1600);
  reset();
  ASSERT_EQ(import(file, 0), 0);
  EXPECT_EQ(keys(controller("box", 0)).size(), 2u);
}

TEST_F(TdsKeyframes, CameraRollIsNegatedAndTargetKeysGoToTheLookAt) {
  const std::string camera = named_object("cam", chunk(0x4700, floats({0, -10, 0}) + floats({0, 0, 0}) + floats({0, 50})));
  // Two nodes share the name "cam": 0xB003 animates the camera itself and 0xB004 its target. Both
  // end up in the one channel set of that camera, position in slots 0..2 and look-at in 3..5.
  const std::string nodes =
      chunk(0xB003, header("cam") + position({key(0, 0, {0, -10, 0}), key(10, 0, {0, -20, 0})}) +
                        track(0xB024, 0, {key(0, 0, {30}), key(10, 0, {60})}) +
                        track(0xB023, 0, {key(0, 0, {45}), key(10, 0, {40})})) +
      chunk(0xB004, header("cam") + position({key(0, 0, {1, 2, 3}), key(10, 0, {4, 5, 6})}));
  ASSERT_EQ(import(animated(camera, nodes)), 0);
  Import_IO_Camera_Channels ch;
  ASSERT_EQ(Import_IO_Get_DefaultCameraAnimationChannelPtrs("cam", &ch), 1);
  // Reads the keys of one camera slot out of `ch`, so it may be called only after the inquiry
  // above has filled it.
  auto of = [&](int slot) { return keys(LX_Controller_Of(static_cast<Comm_Type*>(ch.controller[slot]))); };
  ASSERT_EQ(of(6).size(), 2u);
  EXPECT_FLOAT_EQ(of(6)[0]->value[0], -30.0f);
  // Unlike the roll in slot 6, this track passes through with its sign unchanged.
  EXPECT_FLOAT_EQ(of(7)[1]->value[0], 40.0f);
  EXPECT_FLOAT_EQ(of(2)[1]->value[0], 20.0f);  // file y -20 is z 20
  EXPECT_FLOAT_EQ(of(4)[0]->value[0], 3.0f);   // look-at y from file z
}

TEST_F(TdsKeyframes, DummyAndSecondInstance) {
  // The "$$$dummy" name marks a node with no mesh behind it, and the 0xB011 sub-chunk supplies the
  // instance's name. The lower-case spelling is deliberate coverage, as another test uses
  // "$$$DUMMY".
  const std::string dummy = object_node(header("$$$dummy") + chunk(0xB011, str("Arm")));
  ASSERT_EQ(import(animated(box("Box"), dummy)), 0);
  ASSERT_NE(import_io_test::instance("Arm"), nullptr);
  // No master object: the dummy is a null instance that only holds a place in the hierarchy.
  EXPECT_EQ(LX_Master_Of(import_io_test::instance("Arm")), nullptr);
  EXPECT_EQ(parent_of("Arm"), "in");

  // With the hierarchy not selected, no dummy is made.
  reset();
  ASSERT_EQ(import(animated(box("Box"), dummy), 0, 0x1F2 & ~0x20), 0);
  EXPECT_EQ(import_io_test::instance("Arm"), nullptr);

  reset();
  // Both nodes refer to the same mesh. The first takes the plain name "Box"; the second is named
  // from the object and its own instance name, "Box.B2", and shares the master instead of copying
  // the geometry.
  const std::string two = object_node(header("Box") + node_id(0)) +
                          object_node(header("Box") + chunk(0xB011, str("B2")) + node_id(1));
  ASSERT_EQ(import(animated(box("Box"), two)), 0);
  Comm_Type* second = import_io_test::instance("Box.B2");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(LX_Master_Of(second), nullptr);
  EXPECT_STREQ(LX_Master_Of(second)->name, "Box");
  EXPECT_EQ(parent_of("Box.B2"), "in");
}

TEST_F(TdsKeyframes, PivotMovesTheLocalAxesOriginAndTheBoxGivesTheScale) {
  const std::string node = object_node(header("box") + chunk(0xB013, floats({1, 2, 3})) +
                                       chunk(0xB014, floats({0, 0, 0}) + floats({4, 1, 2})));
  ASSERT_EQ(import(animated(box("box"), node)), 0);
  // Starts null so the check after the inquiry can tell whether local axes were returned.
  LdAxes* axes = nullptr;
  ASSERT_EQ(Lx_Inquire_Instance("box", Lt_LOCALAXES, &axes, Lt_CMDEND), 0);
  ASSERT_NE(axes, nullptr);
  EXPECT_EQ(axes->axes_valid, 1);
  EXPECT_EQ(axes->origin_valid, 1);
  // The node's box runs from (0, 0, 0) to (4, 1, 2), and its longest side, 4, is the expected
  // scale.
  EXPECT_FLOAT_EQ(axes->scale, 4.0f);
  // The axes start at the quad's centre (0.5, 0, -0.5); the pivot (1, 2, 3)
  // is (1, 3, -2) from there.
  EXPECT_NEAR(axes->axes.m[3][0], 1.5f, 1e-6);
  // Row 3 of the matrix is the origin. Centre plus converted pivot gives 0.5 + 1 = 1.5, 0 + 3 = 3
  // and -0.5 - 2 = -2.5.
  EXPECT_NEAR(axes->axes.m[3][1], 3.0f, 1e-6);
  EXPECT_NEAR(axes->axes.m[3][2], -2.5f, 1e-6);
}

TEST_F(TdsKeyframes, ChildrenGoUnderANullInstanceHoldingTheParentsChannels) {
  // The second argument of header() is the parent's node id, with 0xFFFF for none, so B and C both
  // name A. A has geometry of its own, so it becomes a sibling of its children under the new null
  // instance.
  const std::string nodes =
      object_node(header("A", 0xFFFF) + node_id(0) + position({key(0, 0, {0, 0, 0}), key(10, 0, {5, 0, 0})})) +
      object_node(header("B", 0) + node_id(1)) + object_node(header("C", 0) + node_id(2));
  ASSERT_EQ(import(animated(box("A") + box("B") + box("C"), nodes)), 0);
  ASSERT_NE(import_io_test::instance("null - A"), nullptr);
  EXPECT_EQ(parent_of("null - A"), "in");
  for (const char* child : {"A", "B", "C"}) EXPECT_EQ(parent_of(child), "null - A") << child;
  // The motion must move from A to the null instance, not be copied: A sits below it, so keys left
  // on both would move A twice.
  EXPECT_EQ(keys(controller("null - A", 0)).size(), 2u);
  EXPECT_TRUE(keys(controller("A", 0)).empty());
}

// A camera, target or light node as parent: the child goes under an empty
// instance that the parent's position track moves, made once per parent.
TEST_F(TdsKeyframes, ChildrenOfCamerasTargetsAndLightsGoUnderTheirPlace) {
  const std::string camera = named_object("cam", chunk(0x4700, floats({0, -10, 0, 0, 0, 0, 0, 50})));
  // The node is called "cam" for every kind, lights included, so the expected names stay the same.
  // The place comes from the node's own track.
  for (unsigned kind : {0xB003u, 0xB004u, 0xB005u, 0xB006u, 0xB007u}) {
    SCOPED_TRACE(kind);
    reset();
    const std::string nodes = chunk(kind, header("cam") + node_id(0) +
                                              position({key(0, 0, {1, 2, 3}), key(10, 0, {4, 5, 6})})) +
                              object_node(header("A", 0) + node_id(1)) + object_node(header("B", 0) + node_id(2));
    ASSERT_EQ(import(animated(box("A") + box("B") + camera, nodes)), 0);
    EXPECT_EQ(parent_of("null - cam"), "in");
    for (const char* child : {"A", "B"}) EXPECT_EQ(parent_of(child), "null - cam") << child;
    const auto y = keys(controller("null - cam", 1));
    ASSERT_EQ(y.size(), 2u);
    EXPECT_FLOAT_EQ(y[0]->value[0], 3.0f);  // file z is y
    EXPECT_EQ(y[1]->time, 1600);
  }
}

// A long chain of camera nodes, each the parent of the one before, or two
// naming each other: every null instance is made, none recursively, and a
// loop is warned about and left where it is.
TEST_F(TdsKeyframes, ChainsAndLoopsOfCameraParents) {
  constexpr unsigned kChain = 2000;
  std::string nodes;
  // Node i names node i + 1, which comes later in the file, so parents must be resolved after all
  // nodes are read. The last node, c1999, has no parent.
  for (unsigned i = 0; i < kChain; ++i)
    nodes += chunk(0xB003, header("c" + std::to_string(i), i + 1 < kChain ? i + 1 : 0xFFFF) + node_id(i));
  nodes += object_node(header("A", 0) + node_id(kChain));
  // The mesh data holds only the box and no cameras, so the null instances here come from the
  // nodes alone.
  ASSERT_EQ(import(animated(box("A"), nodes)), 0);
  EXPECT_EQ(parent_of("A"), "null - c0");
  EXPECT_EQ(parent_of("null - c0"), "null - c1");
  EXPECT_EQ(parent_of(("null - c" + std::to_string(kChain - 1)).c_str()), "in");

  reset();
  // p names q and q names p. The expected result links p under q first; putting q under p would
  // then close the loop, so q stays at the top.
  const std::string loop = chunk(0xB003, header("p", 1) + node_id(0)) + chunk(0xB005, header("q", 0) + node_id(1)) +
                           object_node(header("A", 0) + node_id(2));
  ASSERT_EQ(import(animated(box("A"), loop)), 0);
  EXPECT_EQ(parent_of("A"), "null - p");
  EXPECT_EQ(parent_of("null - p"), "null - q");
  EXPECT_EQ(parent_of("null - q"), "in");
  EXPECT_TRUE(messages_contain("which is itself or one of its own children"));
}

TEST_F(TdsKeyframes, ANodeNamingItselfAsParentIsLeftWhereItIs) {
  // Two loops in one file: "Loop" has id 0 and names 0, itself, while A (id 1) and B (id 2) name
  // each other. The import must still end with status 0.
  const std::string nodes = object_node(header("$$$DUMMY", 0) + chunk(0xB011, str("Loop")) + node_id(0)) +
                            object_node(header("A", 2) + node_id(1)) + object_node(header("B", 1) + node_id(2));
  ASSERT_EQ(import(animated(box("A") + box("B"), nodes)), 0);
  EXPECT_EQ(parent_of("Loop"), "in");
  EXPECT_TRUE(messages_contain("which is itself or one of its own children")) << testing::PrintToString(
      import_io_test::messages());
}

// Damaged tracks are fatal and leave nothing of the import behind.
TEST_F(TdsKeyframes, DamagedTracksAreFatal) {
  struct Case {
    const char* what;
    std::string track;
    const char* message;
  };
  // Written by hand because track() always stores the true count. One real key follows an
  // announced 4294967295.
  const std::string huge = chunk(0xB020, u16(0) + u32(0) + u32(0) + u32(0xFFFFFFFFu) + key(0, 0, {1, 2, 3}));
  // At 160 ticks a frame, 20000000 frames make 3200000000 ticks, above the signed 32-bit limit of
  // 2147483647. In the last case the second key has its frame and flags but no value. The two node
  // ids behind it add 16 bytes, enough to supply the missing 12 if the reader ignored the track's
  // end.
  const std::vector<Case> cases = {
      {"count beyond the chunk", huge, "announces 4294967295 keys"},
      {"ticks beyond 32 bits", position({key(20000000, 0, {1, 2, 3})}), "beyond the times"},
      {"negative ticks beyond 32 bits", position({key(-20000000, 0, {1, 2, 3})}), "beyond the times"},
      {"key past its track", chunk(0xB020, u16(0) + u32(0) + u32(0) + u32(2) + key(0, 0, {1, 2, 3}) + u32(5) + u16(0)) +
           node_id(0) + node_id(0),
       "run past its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    EXPECT_EQ(import(animated(box("box"), object_node(header("box") + c.track))), 1);
    EXPECT_TRUE(messages_contain(c.message)) << testing::PrintToString(import_io_test::messages());
    // The mesh data precedes the key-frame section in the file, so "box" comes before the damage
    // and must still be absent afterwards. An empty object list passes without a lookup.
    EXPECT_EQ(curr_scene->objects.head == nullptr || import_io_test::object("box") == nullptr, true);
  }
}

}  // namespace
