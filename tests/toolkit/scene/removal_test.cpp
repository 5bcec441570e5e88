// Removal: objects with their instances (one notice each), instances with
// their references, groups, built-in nodes that cannot go, and primitives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/removal.h"

using namespace scene_test;

namespace {

// One list for the whole program, because the handler is a plain function without access to the
// fixture. SetUp has to empty it so that a test does not see the notices of the one before.
std::vector<std::string>& notices() {
  static std::vector<std::string> n;
  return n;
}

// Records a deletion as "kind:name", for example "object:box". The two pointers are read as
// strings for LX_NOTIFY_NODE_DELETED alone; with other keys they are left untouched.
void note(int, int key, const void* a, const void* b) {
  if (key == LX_NOTIFY_NODE_DELETED)
    notices().push_back(std::string(static_cast<const char*>(a)) + ":" + static_cast<const char*>(b));
}

class Removal : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    notices().clear();
    Lx_Add_Client_Notification_Handler(note, 0, 0);
  }
  void TearDown() override {
    // Taken out with the same arguments it was installed with, and before the base TearDown, so
    // nothing deleted there reaches note().
    Lx_Remove_Client_Notification_Handler(note, 0, 0);
    SceneTest::TearDown();
  }
};

}  // namespace

// "box" has three instances under "holder", and i2 also shares a group with "keep". "holder" and
// "keep" are not instances of "box", so both must outlive it.
TEST_F(Removal, AnObjectTakesItsInstancesWithOneNoticeEach) {
  make_object("box");
  make_object("other");
  make_instance("keep", "other");
  make_instance("holder");
  attach("holder", "world");
  for (const char* n : {"i1", "i2", "i3"}) {
    make_instance(n, "box");
    attach(n, "holder");
  }
  append_to_group(LX_CODE_INSTANCE, "grp", "i2");
  append_to_group(LX_CODE_INSTANCE, "grp", "keep");
  ASSERT_EQ(Lx_Remove(Lt_OBJECT, "box", Lt_CMDEND), 0);
  // The object's notice comes first, then its instances in the order they were made.
  EXPECT_EQ(notices(), (std::vector<std::string>{"object:box", "instance:i1", "instance:i2", "instance:i3"}));
  EXPECT_EQ(list_names(curr_scene->instances), "world keep holder ");
  EXPECT_EQ(list_names(curr_scene->objects), "other ");
  // Each of the three instances hung under "holder" and is detached once, but i2 alone was a group
  // member, which gives a single group report.
  EXPECT_EQ(count("ERR_DETACH_PI"), 3);
  EXPECT_EQ(count("ERR_RM_GRP_INST"), 1);
  // The group had i2 and "keep" and goes on with "keep", since a group disappears only when its
  // last member does.
  EXPECT_EQ(curr_scene->groups.head->extra1, 1);
  EXPECT_EQ(tree_text(),
            "world\n"
            "  holder\n");
}

TEST_F(Removal, AnInstanceLeavesItsChildrenUnattached) {
  for (const char* n : {"p", "c1", "c2"}) make_instance(n);
  attach("p", "world");
  attach("c1", "p");
  attach("c2", "p");
  ASSERT_EQ(Lx_Remove(Lt_INSTANCE, "p", Lt_CMDEND), 0);
  ASSERT_NE(find_instance("c1"), nullptr);
  // The children are not moved up to p's parent: they stay in the scene with state 0 and drop out
  // of the tree.
  EXPECT_EQ(find_instance("c1")->state, 0);
  EXPECT_EQ(find_instance("c2")->state, 0);
  EXPECT_EQ(tree_text(), "world\n");
  EXPECT_EQ(attach("c1", "world"), 0);  // and can be attached again
}

TEST_F(Removal, TheOnlyMemberOfAGroupTakesTheGroup) {
  make_object("o");
  append_to_group(LX_CODE_OBJECT, "g", "o");
  Lx_Remove(Lt_OBJECT, "o", Lt_CMDEND);
  EXPECT_EQ(count("ERR_RM_OBJ_GRP"), 1);
  // Two reports, one for the member leaving and one for the group, which is deleted because it
  // would be empty.
  EXPECT_EQ(count("ERR_DEL_GRP"), 1);
  EXPECT_EQ(curr_scene->groups.head, nullptr);
}

TEST_F(Removal, ReferencesFromCamerasAndLightsAreCleared) {
  make_instance("rig");
  attach("rig", "world");
  ASSERT_EQ(Lx_Attach(Lt_CAMERA, "default", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_LIGHT, "defaultambient", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  Lx_Remove(Lt_INSTANCE, "rig", Lt_CMDEND);
  EXPECT_EQ(count("ERR_RM_CAM_INST"), 1);
  EXPECT_EQ(count("ERR_LITE_INST_DETACH"), 1);
  Camera_Type* cam = LX_Camera_Of(curr_scene->cameras.head);
  // The camera itself stays. The flag and the pointer are cleared together, so neither refers to
  // the deleted instance.
  EXPECT_EQ(cam->attached, 0);
  EXPECT_EQ(cam->attached_instance, nullptr);
  EXPECT_EQ(LX_Light_Of(curr_scene->lights.head)->attached_instance, nullptr);
}

TEST_F(Removal, BuiltInNodesStay) {
  struct Case {
    LdToken kind;
    const char* name;
    const char* key;
  };
  // The first four rows name built-in nodes, the last two name nodes that do not exist. Both sorts
  // return 1 with one report of their own key.
  const Case cases[] = {
      {Lt_INSTANCE, "world", "ERR_RM_WLD_INST"},
      {Lt_TEXTURE, "default", "ERR_RM_DEF_TEXTURE"},
      {Lt_CAMERA, "default", "ERR_RM_DEF_CAMERA"},
      {Lt_SURFACE, "default", "ERR_SURF_RM_DEF"},
      {Lt_OBJECT, "nothing", "ERR_FIND_OBJ"},
      {Lt_GROUP, "nothing", "ERR_FIND_GRP"},
  };
  for (const Case& c : cases) {
    reports().clear();
    EXPECT_EQ(Lx_Remove(c.kind, c.name, Lt_CMDEND), 1) << c.name << ": a refusal is not a success";
    EXPECT_EQ(count(c.key), 1) << c.name << ": " << keys();
  }
  reports().clear();
  // Lt_CHILDREN is not a kind that can be removed, so the call fails on the keyword before the
  // name matters.
  EXPECT_NE(Lx_Remove(Lt_CHILDREN, "x", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
  EXPECT_NE(find_instance("world"), nullptr);
  // A refused removal must not tell clients that a node was deleted.
  EXPECT_TRUE(notices().empty());
}

TEST_F(Removal, LightsAndCamerasGoWithTheirNotices) {
  // The built-in camera cannot be removed, so the test works on copies.
  ASSERT_EQ(Lx_Copy(Lt_LIGHT, "defaultambient", "amb2", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Copy(Lt_CAMERA, "default", "cam2", Lt_CMDEND), 0);
  make_instance("i");
  // Gives the instance an override that refers to amb2. Removing the light has to take the
  // override with it, which the null list below shows.
  change_disabled_light(find_instance("i"), "amb2", LX_CODE_DIFFUSE, 0);
  curr_scene->active_camera = find_camera("cam2");
  EXPECT_EQ(Lx_Remove(Lt_LIGHT, "amb2", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Remove(Lt_CAMERA, "cam2", Lt_CMDEND), 0);
  EXPECT_EQ(notices(), (std::vector<std::string>{"light:amb2", "camera:cam2"}));
  EXPECT_EQ(LX_Instance_Of(find_instance("i"))->attributes->light_overrides, nullptr);
  // cam2 was the active camera when it was removed, and the default camera takes its place, so the
  // scene is not left pointing at a deleted node.
  EXPECT_STREQ(curr_scene->active_camera->name, "default");
}

TEST_F(Removal, PrimitivesAndTheirData) {
  Comm_Type* o = add_object("poly");
  // These calls take no object: they work on the current one, which is "poly" since add_object.
  alloc_polygon(1, 0, 0);
  alloc_vertex(0, 0, 0, 1);
  alloc_vertex(1, 0, 0, 1);
  alloc_polygon(0, 2, 0);
  alloc_polygon(1, 0, 0);
  alloc_vertex(5, 5, 5, 1);
  // Drops the second polygon with its vertex. The first one remains and becomes the end of the
  // list.
  delete_curr_primitive("test()");
  EXPECT_EQ(count("ERR_REMOVE_PRIM"), 1);
  ASSERT_NE(LX_Object_Of(o)->primitives, nullptr);
  EXPECT_EQ(LX_Object_Of(o)->primitives->next, nullptr);
  alloc_polygon(1, 0, 0);  // appends after the remaining one
  alloc_vertex(1, 1, 1, 1);
  alloc_polygon(0, 1, 0);
  // Proves that the end of the list was repaired after the deletion: the new polygon is reachable
  // from the first.
  EXPECT_NE(LX_Object_Of(o)->primitives->next, nullptr);
  // Clears the scene's pointer to the object before the object is removed.
  curr_scene->curr_object = nullptr;
  Lx_Remove(Lt_OBJECT, "poly", Lt_CMDEND);
  EXPECT_EQ(find_object("poly"), nullptr);
}
