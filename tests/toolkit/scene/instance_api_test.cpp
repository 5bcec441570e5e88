// The instance calls: a new instance's attributes as the inquiry answers
// them, changes read back, parents, children, light overrides and
// animation channels, and the failures.
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"

using namespace scene_test;

// Puts instance attributes in through Lx_Instance and reads them back through Lx_Inquire_Instance,
// checking the status, the values and the reports that keys() returns. The fixture runs the shared
// scene set-up and then adds instance "i" of object "o", so a test starts from one new instance.
// Token lists drive the calls: Lt_CMDSEP parts the items, Lt_CMDEND ends the list, and an inquiry
// writes through the addresses in its list. Reports pile up during a test, so a test that provokes
// one clears them or first checks that keys() is empty.
class InstanceApi : public SceneTest {
 protected:
  // The base set-up comes first because the object and the instance go into the scene it prepares.
  // A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    SceneTest::SetUp();
    make_object("o");
    ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, "i", Lt_OBJECT, "o", Lt_CMDEND), 0);
  }
};

// Several variables start from values the inquiry must overwrite, such as "unset", Lt_ON for the
// parent kind and -1 for the channel count, so a null or 0 found later was really written.
TEST_F(InstanceApi, ANewInstanceAsTheInquiryAnswersIt) {
  const char* master = nullptr;
  const char* surface = "unset";
  LdToken parent_kind = Lt_ON;
  const char* parent = "unset";
  LdToken casts = nullptr, shadowed = nullptr, hidden = nullptr, inherits = nullptr, opened = nullptr,
          culling = nullptr, emitter_shadows = nullptr, emitter_on = nullptr, receptor_shadows = nullptr;
  int euler = 0, samples = 0, receptors = 0, active = -1;
  float intensity = 0, colour[3] = {};
  // The list is variadic, so the compiler cannot check that an address has the type its token
  // writes. Lt_PARENT takes two addresses, the kind and then the name, and Lt_COLOR takes the
  // array itself.
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_MASTEROBJECT, &master, Lt_CMDSEP, Lt_SURFACELINK, &surface, Lt_CMDSEP,
                                Lt_PARENT, &parent_kind, &parent, Lt_CMDSEP, Lt_CASTSSHADOWS, Lt_ENABLED, &casts,
                                Lt_CMDSEP, Lt_SHADOWED, Lt_ENABLED, &shadowed, Lt_CMDSEP, Lt_HIDDEN, Lt_ENABLED,
                                &hidden, Lt_CMDSEP, Lt_INHERITHIDDENFLAG, Lt_ENABLED, &inherits, Lt_CMDSEP, Lt_OPENED,
                                Lt_ENABLED, &opened, Lt_CMDSEP, Lt_CULLINGOVERRIDE, &culling, Lt_CMDSEP,
                                Lt_EULERORDER, &euler, Lt_CMDSEP, Lt_AREALIGHTEMITTER, Lt_SHADOWTYPE,
                                &emitter_shadows, Lt_ENABLED, &emitter_on, Lt_INTENSITY, &intensity, Lt_COLOR,
                                colour, Lt_NUMSAMPLINGLOCATIONSONEMITTER, &samples, Lt_CMDSEP, Lt_RADIOSITYRECEPTOR,
                                Lt_GENERATEDLIGHTSSHADOWTYPE, &receptor_shadows, Lt_NUMRECEPTORS, &receptors,
                                Lt_CMDSEP, Lt_ANIMCHAN, Lt_NUMACTIVECHANNELS, &active, Lt_CMDEND),
            0);
  // Having no surface and no parent is a normal answer: the pointers come back null, with status 0
  // and no report.
  EXPECT_EQ(keys(), "");
  EXPECT_STREQ(master, "o");
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(parent_kind, nullptr);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(casts, Lt_ON);
  EXPECT_EQ(shadowed, Lt_ON);
  EXPECT_EQ(hidden, Lt_OFF);
  EXPECT_EQ(inherits, Lt_OFF);
  EXPECT_EQ(opened, Lt_ON);
  EXPECT_EQ(culling, Lt_DISABLED);
  // An instance without an Euler order answers -1, not 0.
  EXPECT_EQ(euler, -1);
  EXPECT_EQ(emitter_shadows, Lt_CENTROID);
  EXPECT_EQ(emitter_on, Lt_OFF);
  EXPECT_FLOAT_EQ(intensity, 2.5f);
  EXPECT_EQ(colour[2], 1.0f);
  EXPECT_EQ(samples, 16);
  EXPECT_EQ(receptor_shadows, Lt_OFF);
  EXPECT_EQ(receptors, 16);
  EXPECT_EQ(active, 0);
}

// The new values differ from those a new instance answers (culling goes from Lt_DISABLED to
// Lt_BACK, receptors from 16 to 3), so an ignored option shows up in the read-back.
TEST_F(InstanceApi, ChangesReadBack) {
  // Adding the instance in SetUp may have set flags already; clearing them ties the bit tested
  // below to this one Lx_Instance call.
  curr_scene->change_flags = 0;
  const LdFloat cutoff = 45, intensity = -1;
  const LdInt samples = 70000, receptors = 3;
  const LdVector red{1, 0, 0}, offset{1, 2, 3};
  // Numbers and vectors go in by address, tokens by value. Options of one item follow each other
  // without Lt_CMDSEP, and Lt_ENABLED occurs twice in the emitter's options: once for the emitter
  // and once for Lt_RANDOMDIRECTION.
  ASSERT_EQ(Lx_Instance("i", Lt_HIDDEN, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CASTSSHADOWS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP,
                        Lt_CULLINGOVERRIDE, Lt_BACK, Lt_CMDSEP, Lt_AREALIGHTEMITTER, Lt_SHADOWTYPE, Lt_SHADOWMAP,
                        Lt_CUTOFF, &cutoff, Lt_INTENSITY, &intensity, Lt_COLOR, Lt_RGB, &red,
                        Lt_NUMSAMPLINGLOCATIONSONEMITTER, &samples, Lt_ENABLED, Lt_ON, Lt_RANDOMDIRECTION,
                        Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_RADIOSITYRECEPTOR, Lt_DOUBLESIDED, Lt_ENABLED, Lt_ON,
                        Lt_NUMRECEPTORS, &receptors, Lt_CMDSEP, Lt_AUTOCUBENVMAP, Lt_ORIGINOFFSET, &offset,
                        Lt_USEGLOBALVALUES, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_RESETMATRIX, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  // The mask leaves room for other flags that the same call may set.
  EXPECT_EQ(curr_scene->change_flags & 0x8000u, 0x8000u);
  LdToken hidden = nullptr, casts = nullptr, culling = nullptr, emitter_shadows = nullptr,
          receptor_shadows = nullptr, random = nullptr, doubled = nullptr, globals = nullptr;
  float got_cutoff = 0, got_intensity = 0, colour[3] = {}, got_offset[3] = {};
  int got_samples = 0, got_receptors = 0;
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_HIDDEN, Lt_ENABLED, &hidden, Lt_CMDSEP, Lt_CASTSSHADOWS, Lt_ENABLED, &casts,
                                Lt_CMDSEP, Lt_CULLINGOVERRIDE, &culling, Lt_CMDSEP, Lt_AREALIGHTEMITTER,
                                Lt_SHADOWTYPE, &emitter_shadows, Lt_CUTOFF, &got_cutoff, Lt_INTENSITY,
                                &got_intensity, Lt_COLOR, colour, Lt_NUMSAMPLINGLOCATIONSONEMITTER, &got_samples,
                                Lt_RANDOMDIRECTION, Lt_ENABLED, &random, Lt_CMDSEP, Lt_RADIOSITYRECEPTOR,
                                Lt_GENERATEDLIGHTSSHADOWTYPE, &receptor_shadows, Lt_DOUBLESIDED, Lt_ENABLED,
                                &doubled, Lt_NUMRECEPTORS, &got_receptors, Lt_CMDSEP, Lt_AUTOCUBENVMAP,
                                Lt_ORIGINOFFSET, got_offset, Lt_USEGLOBALVALUES, Lt_ENABLED, &globals, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(hidden, Lt_ON);
  EXPECT_EQ(casts, Lt_OFF);
  EXPECT_EQ(culling, Lt_BACK);
  EXPECT_EQ(emitter_shadows, Lt_SHADOWMAP);
  // The receptor's shadow type is its own.
  EXPECT_EQ(receptor_shadows, Lt_OFF);
  EXPECT_EQ(got_cutoff, 45.0f);
  // A negative intensity is kept as given, not raised to 0.
  EXPECT_EQ(got_intensity, -1.0f);
  EXPECT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 0.0f);
  // The count is clamped, not wrapped: 70000 - 65536 would have read back as 4464. The clamping
  // makes no report, as the empty keys() after the change shows.
  EXPECT_EQ(got_samples, 32767);  // held in 16 bits
  EXPECT_EQ(random, Lt_ON);
  EXPECT_EQ(doubled, Lt_ON);
  EXPECT_EQ(got_receptors, 3);
  EXPECT_EQ(got_offset[2], 3.0f);
  EXPECT_EQ(globals, Lt_OFF);
}

TEST_F(InstanceApi, MatrixReplacedAndReset) {
  LdMatrix given{};
  // The cells get 1 to 16, no two alike and none 0, so a transposed or unwritten cell is caught:
  // m[1][2] is 7 while m[2][1] is 10.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) given.m[r][c] = static_cast<float>(r * 4 + c + 1);
  ASSERT_EQ(Lx_Instance("i", Lt_MATRIX, &given, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  LdMatrix got{};
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_MATRIX, &got, Lt_CMDEND), 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got.m[r][c], given.m[r][c]) << r << "," << c;
  ASSERT_EQ(Lx_Instance("i", Lt_RESETMATRIX, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_MATRIX, &got, Lt_CMDEND), 0);
  // The matrix still held 13 here and 6 in m[1][1] from the read before the reset, so 0 and 1 can
  // only be the identity's values.
  EXPECT_EQ(got.m[3][0], 0.0f);
  EXPECT_EQ(got.m[1][1], 1.0f);
  // A matrix needs an address.
  EXPECT_EQ(Lx_Instance("i", Lt_MATRIX, Lt_CMDEND), 1);
}

// A parent may be an instance or an object, and the inquiry tells them apart by the keyword it
// writes before the name. The test builds one of both kinds.
TEST_F(InstanceApi, ParentsAndChildren) {
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, "group", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_OBJECT, "holder", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, "held", Lt_CMDEND), 0);
  ASSERT_EQ(attach("group", "world"), 0);
  ASSERT_EQ(attach("i", "group"), 0);
  // The third argument says that the parent is an object; the two calls above leave it out for
  // instance parents.
  ASSERT_EQ(attach("held", "holder", Lt_OBJECT), 0);
  LdToken kind = nullptr;
  const char* parent = nullptr;
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_PARENT, &kind, &parent, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_INSTANCE);
  EXPECT_STREQ(parent, "group");
  ASSERT_EQ(Lx_Inquire_Instance("held", Lt_PARENT, &kind, &parent, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_OBJECT);
  EXPECT_STREQ(parent, "holder");
  const LdInt zero = 0, one = 1;
  int children = 0;
  const char* first = nullptr;
  const char* second = "unset";
  // Child indexes count from 0 and are passed by address. The group has one child, so index 1 is
  // past the end: it answers null, with status 0 and no report.
  ASSERT_EQ(Lx_Inquire_Instance("group", Lt_NUMCHILDREN, &children, Lt_CMDSEP, Lt_CHILDINSTANCE, &zero, &first,
                                Lt_CMDSEP, Lt_CHILDINSTANCE, &one, &second, Lt_CMDEND),
            0);
  EXPECT_EQ(children, 1);
  EXPECT_STREQ(first, "i");
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(keys(), "");
}

// An override exists only while it switches something off. The test follows one through its life:
// not made by "on", made by "off", dropped when the last channel is on again.
TEST_F(InstanceApi, LightOverrides) {
  const char* light = LX_DEFAULT_AMBIENT_NAME;
  // Switching a channel on without an override changes nothing.
  ASSERT_EQ(Lx_Instance("i", Lt_LIGHTOVERRIDE, light, Lt_DIFFUSE, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  LdToken diffuse = nullptr, specular = nullptr;
  // Without an override the inquiry fails and leaves the variable alone; it does not answer Lt_ON.
  EXPECT_EQ(Lx_Inquire_Instance("i", Lt_LIGHTOVERRIDE, light, Lt_DIFFUSE, Lt_ENABLED, &diffuse, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_FIND_LIGHTOVERRIDE ");
  EXPECT_EQ(diffuse, nullptr);
  // Switching it off makes one, with the other channels on.
  reports().clear();
  ASSERT_EQ(Lx_Instance("i", Lt_LIGHTOVERRIDE, light, Lt_DIFFUSE, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_LIGHTOVERRIDE, light, Lt_DIFFUSE, Lt_ENABLED, &diffuse, Lt_SPECULAR,
                                Lt_ENABLED, &specular, Lt_CMDEND),
            0);
  EXPECT_EQ(diffuse, Lt_OFF);
  EXPECT_EQ(specular, Lt_ON);
  // On again: every channel is on and the override goes.
  ASSERT_EQ(Lx_Instance("i", Lt_LIGHTOVERRIDE, light, Lt_DIFFUSE, Lt_ENABLED, Lt_ON, Lt_CMDEND), 0);
  // The record is read directly, because an inquiry would fail here and add a report, upsetting
  // the check for empty keys() that follows.
  EXPECT_EQ(LX_Instance_Of(find_instance("i"))->attributes->light_overrides, nullptr);
  EXPECT_EQ(keys(), "");
  // A light that does not exist.
  EXPECT_EQ(Lx_Inquire_Instance("i", Lt_LIGHTOVERRIDE, "nolight", Lt_DIFFUSE, Lt_ENABLED, &diffuse, Lt_CMDEND), 1);
  // The light is looked up before its override, so an unknown name gives this key and not
  // ERR_FIND_LIGHTOVERRIDE.
  EXPECT_EQ(keys(), "ERR_FIND_LIGHT ");
}

// The Euler order lives and dies with the Euler rotation channel: it is dropped before the channel
// exists, kept while it does, and back to -1 after the removal.
TEST_F(InstanceApi, ChannelsEulerOrderAndRemoval) {
  const LdInt five = 5;
  // Without an Euler rotation channel the order is not kept.
  ASSERT_EQ(Lx_Instance("i", Lt_EULERORDER, &five, Lt_CMDEND), 0);
  int order = 0, active = -1;
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_EULERORDER, &order, Lt_CMDEND), 0);
  // The call that set 5 answered 0 all the same, so its status does not tell whether the order was
  // stored.
  EXPECT_EQ(order, -1);

  Comm_Type* channel = nullptr;
  const char* name = nullptr;
  // Lt_AUTOCREATE makes this inquiry change the instance: the missing channel is created and its
  // address handed back, to be used for the removal below.
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_ANIMCHAN, Lt_GETCHANNELID, Lt_AUTOCREATE, Lt_EULERROTATE, &channel,
                                Lt_NUMACTIVECHANNELS, &active, Lt_GETCHANNELNAME, Lt_EULERROTATE, &name, Lt_CMDEND),
            0);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(active, 0);  // a channel without keys is not active
  ASSERT_EQ(Lx_Instance("i", Lt_EULERORDER, &five, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_EULERORDER, &order, Lt_CMDEND), 0);
  EXPECT_EQ(order, 5);
  ASSERT_EQ(Lx_Instance("i", Lt_ANIMCHAN, Lt_CHANNELID, channel, Lt_REMOVE, Lt_CMDEND), 0);
  // Removing the last channel leaves a null pointer, not an empty list.
  EXPECT_EQ(LX_Instance_Of(find_instance("i"))->anim_channels, nullptr);
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_EULERORDER, &order, Lt_CMDEND), 0);
  EXPECT_EQ(order, -1);
  EXPECT_EQ(keys(), "");
  // The removed channel's address is no channel any more.
  EXPECT_EQ(Lx_Instance("i", Lt_ANIMCHAN, Lt_CHANNELID, channel, Lt_REMOVE, Lt_CMDEND), 1);
  // Nothing was reported before the second removal, so this key comes from it alone.
  EXPECT_EQ(keys(), "ERR_BAD_CHANNELID ");
}

// The rows run in order on the same scene. Their lambdas capture nothing, which lets them convert
// to the plain function pointer in the struct.
TEST_F(InstanceApi, Failures) {
  const struct {
    const char* what;
    int (*call)();
    const char* key;
    int status;
  } cases[] = {
      {"no such instance", [] { return Lx_Instance("none", Lt_RESETMATRIX, Lt_CMDEND); }, "ERR_FIND_INST", 1},
      {"inquiry of no such instance", [] { return Lx_Inquire_Instance("none", Lt_CMDEND); }, "ERR_FIND_INST", 1},
      {"culling keyword outside its list", [] { return Lx_Instance("i", Lt_CULLINGOVERRIDE, Lt_ON, Lt_CMDEND); },
       "ERR_BAD_TOKEN_LIST", 1},
      {"channels moved to a keyword other than instance",
       [] { return Lx_Instance("i", Lt_MOVEALLCHANNELS, Lt_OBJECT, "o", Lt_CMDEND); }, "ERR_WRONG_TOKEN", 1},
      {"emitter entry outside its list", [] { return Lx_Instance("i", Lt_AREALIGHTEMITTER, Lt_RADIUS, Lt_CMDEND); },
       "ERR_BAD_TOKEN_LIST", 1},
      {"unknown item last", [] { return Lx_Inquire_Instance("i", Lt_RADIUS, Lt_CMDEND); }, "ERR_BAD_TOKEN2", 1},
      {"inside an object definition",
       [] {
         // Adding an instance while an object definition is open is fatal and arrives as a thrown
         // LX_Abort, so the status 1 is made by the handler and does not come from the call.
         Lx_Object_Define("open", Lt_CMDEND);
         try {
           Lx_Add_Instance(Lt_INSTANCE, "x", Lt_OBJECT, "o", Lt_CMDEND);
         } catch (const LX_Abort&) {
           // The throw leaves the definition open. Without this reset the Lx_Instance call after
           // the loop would run inside it.
           curr_scene->inside_object_definition = 0;
           return 1;
         }
         // Reached when nothing was thrown; 0 differs from the row's status, so the row then
         // fails.
         return 0;
       },
       "FATAL_INSIDE_OBJ_DEF", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    EXPECT_EQ(c.call(), c.status);
    // The key must occur exactly once, but other reports beside it are accepted, unlike in a
    // comparison with keys().
    EXPECT_EQ(count(c.key), 1) << keys();
  }
  // A list that ends right after Lt_MOVEALLCHANNELS moves nothing.
  reports().clear();
  EXPECT_EQ(Lx_Instance("i", Lt_MOVEALLCHANNELS, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
}
