// The scene API commands: enumeration (with its protocol and callbacks that
// delete nodes), name existence, copy, compare, attach and detach of
// cameras, lights and instances, and malformed argument lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/camera_record.h"

using namespace scene_test;

namespace {

// Client data of the callbacks. A first_count of -1 means that no call has come yet, and an
// answer_after of -1 that the callback lets the enumeration run to its end.
struct Visit {
  std::vector<std::string> names;
  int first_count = -1;
  int answer_after = -1;  // non-zero answer after this many calls
};

int record(LX_Enum_Info_Struct* info) {
  auto* v = static_cast<Visit*>(info->client_data);
  if (v->first_count < 0) v->first_count = info->count;
  v->names.push_back(info->name ? info->name : "(none)");
  // The name is counted before the comparison, so answer_after = 0 already stops at the first call
  // (1 > 0).
  return v->answer_after >= 0 && static_cast<int>(v->names.size()) > v->answer_after ? 1 : 0;
}

}  // namespace

class Commands : public SceneTest {};

TEST_F(Commands, EnumerateANewScene) {
  Visit v;
  int n = -2;
  // Even without a match the callback is called once, with a null name and a count of 0; a
  // callback has to test the name before using it.
  EXPECT_EQ(Lx_Enumerate(&n, "*", 0, 0, &v, record, Lt_OBJECT, Lt_CMDEND), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v.names, std::vector<std::string>{"(none)"});
  EXPECT_EQ(v.first_count, 0);

  Visit s;
  // The extra token leaves out internal names, so just the default surface is counted.
  Lx_Enumerate(&n, "*", 0, 0, &s, record, Lt_SURFACE, Lt_IGNOREINTERNALHANDLENAMES, Lt_CMDEND);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(s.names, std::vector<std::string>{"default"});
}

TEST_F(Commands, EnumerateMatchesAndStopsWhenAsked) {
  for (const char* name : {"box1", "box2", "Ball", "cone"}) make_object(name);
  Visit v;
  int n = 0;
  Lx_Enumerate(&n, "b*", 0, 0, &v, record, Lt_OBJECT, Lt_CMDEND);
  EXPECT_EQ(n, 2);
  // Objects arrive in the reverse of the order they were made in. "Ball" does not match the small
  // b.
  EXPECT_EQ(v.names, (std::vector<std::string>{"box2", "box1"}));
  Visit ci;
  Lx_Enumerate(&n, "b*", 1, 0, &ci, record, Lt_OBJECT, Lt_CMDEND);
  EXPECT_EQ(n, 3);  // letter case ignored
  Visit once;
  once.answer_after = 0;
  // Stopping early does not change the count: four objects match although one is visited.
  Lx_Enumerate(&n, "*", 0, 0, &once, record, Lt_OBJECT, Lt_CMDEND);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(once.names.size(), 1u);
  // A null callback just counts; the one instance of a new scene is "world".
  Lx_Enumerate(&n, "*", 0, 0, nullptr, nullptr, Lt_INSTANCE, Lt_CMDEND);
  EXPECT_EQ(n, 1);
}

TEST_F(Commands, EnumerateRefusesMalformedLists) {
  int n = 0;
  // A malformed call returns non-zero and sets the count to -1, which sets it apart from a valid
  // search without matches. The count is reset to 0 before each case so that the -1 must come from
  // that call.
  EXPECT_NE(Lx_Enumerate(&n, "*", 0, 0, nullptr, nullptr, Lt_OBJECT, Lt_TEXTURE, Lt_CMDEND), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
  n = 0;
  // The bracket of this pattern is not closed.
  EXPECT_NE(Lx_Enumerate(&n, "[z-", 0, 0, nullptr, nullptr, Lt_OBJECT, Lt_CMDEND), 0);
  EXPECT_EQ(n, -1);
  n = 0;
  EXPECT_NE(Lx_Enumerate(&n, "*", 0, 0, nullptr, nullptr, Lt_CHILDREN, Lt_CMDEND), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
}

namespace {

// Deletes the instance that follows the one it is given, and the one it is
// given every other time.
int delete_next(LX_Enum_Info_Struct* info) {
  auto* v = static_cast<Visit*>(info->client_data);
  v->names.push_back(info->name);
  auto* node = static_cast<Comm_Type*>(info->node);
  // The test on the first letter keeps the callback to the test's own instances. The successor
  // goes first, since the node must still exist for its next pointer to be read.
  if (node->next && node->next->name[0] == 'i') Lx_Remove(Lt_INSTANCE, node->next->name, Lt_CMDEND);
  if (v->names.size() % 2 == 0 && node->name[0] == 'i') Lx_Remove(Lt_INSTANCE, node->name, Lt_CMDEND);
  return 0;
}

}  // namespace

TEST_F(Commands, ACallbackMayDeleteNodesItHasNotBeenGiven) {
  for (const char* name : {"i1", "i2", "i3", "i4", "i5", "i6"}) make_instance(name);
  Visit v;
  int n = 0;
  Lx_Enumerate(&n, "i*", 0, 0, &v, delete_next, Lt_INSTANCE, Lt_CMDEND);
  // The count is taken before the first callback, so it stays 6 although nodes vanish on the way.
  EXPECT_EQ(n, 6);
  // i1 deletes i2; i3, the second visit, deletes i4 and then itself; i5 deletes i6. The
  // enumeration must pass over deleted nodes and go on after a node that removed itself.
  EXPECT_EQ(v.names, (std::vector<std::string>{"i1", "i3", "i5"}));
  EXPECT_EQ(list_names(curr_scene->instances), "world i1 i5 ");
}

TEST_F(Commands, LightOverridesAreEnumeratedInPairs) {
  // A new scene has one light, so a copy provides the second.
  Lx_Copy(Lt_LIGHT, "defaultambient", "sun", Lt_CMDEND);
  make_instance("a");
  make_instance("b");
  change_disabled_light(find_instance("a"), "sun", LX_CODE_SPECULAR, 0);
  change_disabled_light(find_instance("a"), "defaultambient", LX_CODE_DIFFUSE, 0);
  change_disabled_light(find_instance("b"), "sun", LX_CODE_ILLUMINATION, 0);
  // The callback is a plain function pointer, so its lambda cannot capture. The list is static
  // instead and has to be cleared, as it would keep its contents if the test ran again.
  static std::vector<std::string> pairs;
  pairs.clear();
  int n = 0;
  Lx_Enumerate(&n, "*", 0, 0, nullptr,
               [](LX_Enum_Info_Struct* info) {
                 pairs.push_back(std::string(info->name) + "/" + info->second_name);
                 return 0;
               },
               Lt_INSTANCE, Lt_LIGHTOVERRIDE, Lt_CMDEND);
  EXPECT_EQ(n, 3);
  // Pairs are grouped by instance. Within "a" the override made last comes first.
  EXPECT_EQ(pairs, (std::vector<std::string>{"a/defaultambient", "a/sun", "b/sun"}));
}

TEST_F(Commands, HandleNameExists) {
  int exists = -1;
  Lx_Handle_Name_Exists("world", &exists, Lt_INSTANCE, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
  Lx_Handle_Name_Exists("default", &exists, Lt_SURFACE, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
  Lx_Handle_Name_Exists("defaultambient", &exists, Lt_LIGHT, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
  // A kind the command does not handle answers 0 and reports nothing, so the caller cannot tell it
  // from a missing name.
  Lx_Handle_Name_Exists("world", &exists, Lt_CHILDREN, Lt_CMDEND);
  EXPECT_EQ(exists, 0);
  EXPECT_TRUE(reports().empty()) << keys();
  // The name exists, but the list does not end with Lt_CMDEND, so the answer is 0 and the error is
  // reported.
  Lx_Handle_Name_Exists("world", &exists, Lt_INSTANCE, Lt_OBJECT);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
}

TEST_F(Commands, CopyAndCompareArguments) {
  EXPECT_NE(Lx_Copy(Lt_INSTANCE, "world", nullptr, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_PARAMS_PTR"), 1);
  // Objects are not among the kinds that can be copied; the kind is refused as a bad token.
  EXPECT_NE(Lx_Copy(Lt_OBJECT, "a", "b", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
  EXPECT_NE(Lx_Copy(Lt_CAMERA, "default", "default", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_COPY_CAMERA"), 1);
  int result = -1;
  EXPECT_EQ(Lx_Compare(Lt_TEXTURE, "default", "default", &result, Lt_CMDEND), 0);
  EXPECT_NE(Lx_Compare(Lt_OBJECT, "a", "b", &result, Lt_CMDEND), 0);
  // Keyword texts stand for their tokens.
  EXPECT_EQ(Lx_Copy("camera", "default", "cam2", Lt_CMDEND), 0);
  EXPECT_NE(find_camera("cam2"), nullptr);
}

TEST_F(Commands, AttachAndDetachCamerasLightsAndInstances) {
  // "world" has no object of its own, which an instance must not have if a camera is to be
  // attached to it; "g" below refers to "geo" and is refused.
  ASSERT_EQ(Lx_Attach(Lt_CAMERA, "default", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  Camera_Type* cam = LX_Camera_Of(find_camera("default"));
  EXPECT_EQ(cam->attached, 1);
  EXPECT_EQ(cam->attached_instance, curr_scene->world);
  EXPECT_EQ(Lx_Detach(Lt_CAMERA, "default", Lt_CMDEND), 0);
  EXPECT_EQ(cam->attached, 0);
  EXPECT_EQ(cam->attached_instance, nullptr) << "a detached camera keeps no instance";

  make_object("geo");
  make_instance("g", "geo");
  EXPECT_NE(Lx_Attach(Lt_CAMERA, "default", Lt_INSTANCE, "g", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_ATTACH_CAM_EMPTY_INST"), 1);
  EXPECT_NE(Lx_Attach(Lt_CAMERA, "default", Lt_OBJECT, "geo", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN"), 1);
  // A wrong kind in first place and a wrong parent kind for an instance have separate keys, so the
  // report tells which argument was at fault.
  EXPECT_NE(Lx_Attach(Lt_OBJECT, "geo", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN_3"), 1);
  EXPECT_NE(Lx_Attach(Lt_INSTANCE, "g", Lt_CAMERA, "world", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_WRONG_TOKEN_2"), 1);
  // Everything but the end of the list is valid here. State 0 shows that the list is checked to
  // its end before the instance is attached.
  EXPECT_NE(Lx_Attach(Lt_INSTANCE, "g", Lt_INSTANCE, "world", Lt_INSTANCE), 0);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
  EXPECT_EQ(find_instance("g")->state, 0);  // nothing done

  EXPECT_EQ(Lx_Attach(Lt_LIGHT, "defaultambient", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  // A light must be detached before it can be attached again, even to the same instance, and
  // detaching it twice is an error too.
  EXPECT_NE(Lx_Attach(Lt_LIGHT, "defaultambient", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_LITE_AL_ATTACH"), 1);
  EXPECT_EQ(Lx_Detach(Lt_LIGHT, "defaultambient", Lt_CMDEND), 0);
  EXPECT_NE(Lx_Detach(Lt_LIGHT, "defaultambient", Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_LITE_DETACH"), 1);
}

TEST_F(Commands, ColourNames) {
  const float red[3] = {1.0f, 0.0f, 0.2f};
  EXPECT_EQ(Lx_Colorname_Add("my_red", Lt_RGB, red, Lt_CMDEND), 0) << keys();
  float back[3] = {-1, -1, -1};
  EXPECT_EQ(Lx_Inquire_Colorname("my_red", back, Lt_CMDEND), 0);
  // The tolerance is one step of an eight-bit channel, so a component may come back rounded.
  EXPECT_NEAR(back[0], 1.0f, 1.0 / 255);
  EXPECT_NEAR(back[1], 0.0f, 1.0 / 255);
  EXPECT_NEAR(back[2], 0.2f, 1.0 / 255);
  // A name that starts with a blank is refused.
  EXPECT_NE(Lx_Colorname_Add(" bad", Lt_RGB, red, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_NAME2"), 1);
  int exists = 0;
  Lx_Handle_Name_Exists("my_red", &exists, Lt_COLORNAME, Lt_CMDEND);
  EXPECT_EQ(exists, 1);
}
