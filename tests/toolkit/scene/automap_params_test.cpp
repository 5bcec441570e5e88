// The parameters of an instance's automatic maps through Lx_Instance and
// Lx_Inquire_Instance: values kept and refused, the anti-alias sub-list
// handing on what ends it, and the lists of disabled instances.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/render_params.h"

using namespace scene_test;

namespace {

class AutoMapParams : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    make_object("o");
    ASSERT_TRUE(make_instance("i", "o"));
    ASSERT_TRUE(make_instance("j", "o"));
    ASSERT_TRUE(make_instance("k", "o"));
    reports().clear();
  }
  static LX_Instance_Attributes* attributes(const char* name) {
    return LX_Instance_Of(lookup_name(&curr_scene->instances, name))->attributes;
  }
  static const LX_AutoEnvMap_Common_Params& cubical(const char* name = "i") {
    return LX_AutoCubEnvMap_View(attributes(name))->params;
  }
  static std::string disabled(const char* name, bool cube = true) {
    const LX_Instance_Attributes* a = attributes(name);
    std::string names;
    for (const LX_Disabled_Instance* d = cube ? LX_AutoCubEnvMap_View(a)->disabled : LX_AutoReflectMap_View(a)->disabled;
         d; d = d->next)
      names += std::string(d->name) + (d->instance == lookup_name(&curr_scene->instances, d->name) ? " " : "? ");
    return names;
  }
};

const LdInt kZero = 0, kOne = 1, kThree = 3, kFive = 5, kHundred = 100;

}  // namespace

TEST_F(AutoMapParams, ValuesAreStoredAndAnsweredBack) {
  const LdInt oversample[2] = {3, 5};
  ASSERT_EQ(Lx_Instance("i", Lt_AUTOREFLECTMAP, Lt_FRAMECOUNT, &kThree, Lt_IMAGERESOLUTION, &kHundred,
                        Lt_CULLINGOVERRIDE, Lt_BACK, Lt_SHADOWS, Lt_ENABLED, Lt_OFF, Lt_TEXTUREOVERRIDE, Lt_ENABLED,
                        Lt_ON, Lt_ANTIALIAS, Lt_ENABLED, Lt_ON, Lt_OVERSAMPLE, oversample, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  LdInt frames = 0, resolution = 0, got_oversample[2] = {};
  LdToken culling = nullptr, shadows = nullptr, texture_override = nullptr, antialias = nullptr, texture = nullptr;
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_AUTOREFLECTMAP, Lt_FRAMECOUNT, &frames, Lt_IMAGERESOLUTION, &resolution,
                                Lt_CULLINGOVERRIDE, &culling, Lt_SHADOWS, Lt_ENABLED, &shadows, Lt_TEXTUREOVERRIDE,
                                Lt_ENABLED, &texture_override, Lt_ANTIALIAS, Lt_ENABLED, &antialias, Lt_OVERSAMPLE,
                                got_oversample, Lt_TEXTURE, Lt_ENABLED, &texture, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(resolution, 100);
  EXPECT_EQ(culling, Lt_BACK);
  EXPECT_EQ(shadows, Lt_OFF);
  EXPECT_EQ(texture_override, Lt_ON);
  EXPECT_EQ(antialias, Lt_ON);
  EXPECT_EQ(got_oversample[0], 3);
  EXPECT_EQ(got_oversample[1], 5);
  EXPECT_EQ(texture, Lt_ON);  // the anti-alias sub-list handed TEXTURE on
}

TEST_F(AutoMapParams, ANewCubicalMapOversamplesOneAndFour) {
  LdInt oversample[2] = {};
  LdInt resolution = 0;
  ASSERT_EQ(Lx_Inquire_Instance("i", Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_OVERSAMPLE, oversample, Lt_CMDSEP,
                                Lt_IMAGERESOLUTION, &resolution, Lt_CMDEND),
            0);
  EXPECT_EQ(oversample[0], 1);
  EXPECT_EQ(oversample[1], 4);
  EXPECT_EQ(resolution, 64);
}

TEST_F(AutoMapParams, RefusedValues) {
  // A frame count of 0 fails the call; what came before it stays.
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_IMAGERESOLUTION, &kHundred, Lt_FRAMECOUNT, &kZero, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_BAD_POSNZ_LONG ");
  EXPECT_EQ(cubical().resolution, 100);
  EXPECT_EQ(cubical().frame_count, 1);
  // A resolution of 1 is reported and not taken; the rest of the list is.
  reports().clear();
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_IMAGERESOLUTION, &kOne, Lt_FRAMECOUNT, &kFive, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_ENVMAP_REZ ");
  EXPECT_EQ(cubical().resolution, 100);
  EXPECT_EQ(cubical().frame_count, 5);
  // Oversampling (0, 4) keeps both old values and the sub-list goes on.
  reports().clear();
  const LdInt half_zero[2] = {0, 4};
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_OVERSAMPLE, half_zero, Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_AA_OSP ");
  EXPECT_EQ(cubical().oversample_x, 1);
  EXPECT_EQ(cubical().oversample_y, 4);
  EXPECT_EQ(cubical().antialias, 1);
}

TEST_F(AutoMapParams, TheAntiAliasSubListHandsOnWhatEndsIt) {
  // Followed by a common parameter: it is taken and the block goes on.
  const LdVector offset{1, 2, 3};
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_ENABLED, Lt_ON, Lt_FRAMECOUNT, &kThree,
                        Lt_ORIGINOFFSET, &offset, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(cubical().frame_count, 3);
  EXPECT_FLOAT_EQ(LX_AutoCubEnvMap_View(attributes("i"))->origin_offset.z, 3.0f);
  // Ended by a separator: the block reads its next sub-token.
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_FRAMECOUNT, &kFive,
                        Lt_CMDSEP, Lt_HIDDEN, Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(cubical().antialias, 0);
  EXPECT_EQ(cubical().frame_count, 5);
  EXPECT_EQ(attributes("i")->flags & LX_ATTR_HIDDEN, LX_ATTR_HIDDEN);
  // A word that is no keyword fails.
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, "nonsense", Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_BAD_TOKEN"), 1);
}

TEST_F(AutoMapParams, DisabledInstances) {
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "j", Lt_ADD, Lt_DISABLEDINSTANCE, "k", Lt_ADD,
                        Lt_DISABLEDINSTANCE, "j", Lt_ADD, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(disabled("i"), "k j ");  // newest first, j once
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOREFLECTMAP, Lt_DISABLEDINSTANCE, "k", Lt_ADD, Lt_CMDEND), 0);
  EXPECT_EQ(disabled("i", false), "k ");

  // Removing one that is not there is a warning.
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "j", Lt_REMOVE, Lt_DISABLEDINSTANCE, "j",
                        Lt_REMOVE, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_DIL_NO_INST ");
  EXPECT_EQ(vx_reports::severity_of("ERR_DIL_NO_INST"), LX_WARNING);
  EXPECT_EQ(disabled("i"), "k ");

  // The own name closes the block: a separator or the end must follow.
  reports().clear();
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "i", Lt_ADD, Lt_CMDSEP, Lt_HIDDEN, Lt_ENABLED,
                        Lt_ON, Lt_CMDEND),
            0);
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "i", Lt_REMOVE, Lt_FRAMECOUNT, &kThree,
                        Lt_CMDEND),
            1);
  EXPECT_EQ(keys(), "ERR_ENVMAP_EQINSTADD ERR_ENVMAP_EQINST ERR_CMDSEP_EXPECTED ");
  EXPECT_EQ(disabled("i"), "k ");
  EXPECT_EQ(attributes("i")->flags & LX_ATTR_HIDDEN, LX_ATTR_HIDDEN);

  // An unknown instance is not added; a name without add or remove ends
  // the block; a wrong sub-token fails.
  reports().clear();
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "nobody", Lt_ADD, Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "j", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "j", Lt_ON, Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_FIND_INST"), 1);
  EXPECT_EQ(count("ERR_BAD_TOKEN_LIST"), 1);
  EXPECT_EQ(disabled("i"), "k ");

  // Copies get their own list; removing an instance takes it out of every list.
  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "i", "i2", Lt_CMDEND), 0);
  EXPECT_EQ(disabled("i2"), "k ");
  ASSERT_EQ(Lx_Remove(Lt_INSTANCE, "k", Lt_CMDEND), 0);
  EXPECT_EQ(disabled("i"), "");
  EXPECT_EQ(disabled("i", false), "");
  EXPECT_EQ(disabled("i2"), "");
}

namespace {
std::string& enumerated() {
  static std::string text;
  return text;
}
int note_entry(LX_Enum_Info_Struct* info) {
  enumerated() += std::to_string(info->index) + ":" + (info->name ? info->name : "-") + ">" +
                  (info->second_name ? info->second_name : "-") + " ";
  return 0;
}
}  // namespace

TEST_F(AutoMapParams, EnumerationOfTheDisabledInstances) {
  int n = -1;
  enumerated().clear();
  ASSERT_EQ(Lx_Enumerate(&n, "*", 0, 0, nullptr, note_entry, Lt_INSTANCE, Lt_CUBENVMAPDISABLEDINST, Lt_CMDEND), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(enumerated(), "1:->- ");  // an empty enumeration calls back once
  ASSERT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "j", Lt_ADD, Lt_DISABLEDINSTANCE, "k", Lt_ADD,
                        Lt_CMDSEP, Lt_AUTOREFLECTMAP, Lt_DISABLEDINSTANCE, "i", Lt_ADD, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Instance("j", Lt_AUTOCUBENVMAP, Lt_DISABLEDINSTANCE, "i", Lt_ADD, Lt_CMDEND), 0);
  enumerated().clear();
  ASSERT_EQ(Lx_Enumerate(&n, "*", 0, 0, nullptr, note_entry, Lt_INSTANCE, Lt_CUBENVMAPDISABLEDINST, Lt_CMDEND), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(enumerated(), "1:i>k 2:i>j 3:j>i ");
  enumerated().clear();
  ASSERT_EQ(Lx_Enumerate(&n, "j", 0, 0, nullptr, note_entry, Lt_INSTANCE, Lt_CUBENVMAPDISABLEDINST, Lt_CMDEND), 0);
  EXPECT_EQ(enumerated(), "1:j>i ");
  EXPECT_EQ(keys(), "ERR_ENVMAP_EQINSTADD ");  // i's own planar map
}

// A new instance holds no records until one is written: reading sees the
// values a made record starts with, copies keep the default or set a made
// record back to it, and a freed record is none at all.
TEST_F(AutoMapParams, RecordsAreMadeWhenFirstWritten) {
  LX_Instance_Attributes* i = attributes("i");
  EXPECT_EQ(i->cubenvmap, nullptr);
  EXPECT_EQ(i->reflectmap, nullptr);
  ASSERT_TRUE(LX_Has_AutoCubEnvMap(i) && LX_Has_AutoReflectMap(i));
  // The shared default records hold what a made record starts with.
  Comm_Type* k = lookup_name(&curr_scene->instances, "k");
  Init_AutoCubEnvMap_Attributes(k);
  Init_AutoReflectMap_Attributes(k);
  const LX_AutoCubEnvMap_Attributes* cube = LX_AutoCubEnvMap_View(i);
  const LX_AutoCubEnvMap_Attributes* made_cube = attributes("k")->cubenvmap;
  ASSERT_NE(made_cube, nullptr);
  EXPECT_EQ(std::memcmp(cube, made_cube, sizeof(*cube)), 0);
  const LX_AutoReflectMap_Attributes* plane = LX_AutoReflectMap_View(i);
  const LX_AutoReflectMap_Attributes* made_plane = attributes("k")->reflectmap;
  ASSERT_NE(made_plane, nullptr);
  EXPECT_EQ(std::memcmp(plane, made_plane, sizeof(*plane)), 0);
  EXPECT_EQ(cube->params.resolution, 64);
  EXPECT_EQ(plane->params.resolution, 512);
  // Setting a value makes that record only.
  ASSERT_EQ(Lx_Instance("i", Lt_AUTOCUBENVMAP, Lt_FRAMECOUNT, &kThree, Lt_CMDEND), 0);
  ASSERT_NE(i->cubenvmap, nullptr);
  EXPECT_EQ(i->reflectmap, nullptr);
  EXPECT_EQ(cubical("i").frame_count, 3);
  EXPECT_EQ(cubical("i").resolution, 64);

  // A copy of a default record: a new target holds none, a made one is set back.
  ASSERT_EQ(Lx_Instance("k", Lt_AUTOCUBENVMAP, Lt_FRAMECOUNT, &kFive, Lt_DISABLEDINSTANCE, "j", Lt_ADD, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "j", "j2", Lt_CMDEND), 0);
  EXPECT_EQ(attributes("j2")->cubenvmap, nullptr);
  EXPECT_TRUE(LX_Has_AutoCubEnvMap(attributes("j2")));
  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "j", "k", Lt_CMDEND), 0);
  EXPECT_EQ(std::memcmp(attributes("k")->cubenvmap, LX_AutoCubEnvMap_View(attributes("j")), sizeof(*cube)), 0);
  EXPECT_EQ(disabled("k"), "");
  LdInt resolution = 0;
  ASSERT_EQ(Lx_Inquire_Instance("j2", Lt_AUTOCUBENVMAP, Lt_IMAGERESOLUTION, &resolution, Lt_CMDEND), 0);
  EXPECT_EQ(resolution, 64);
  // And a made record is copied into a default one.
  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "i", "j2", Lt_CMDEND), 0);
  EXPECT_EQ(cubical("j2").frame_count, 3);

  // A freed record is none: nothing to read or change until made again.
  Comm_Type* j = lookup_name(&curr_scene->instances, "j");
  LX_Free_AutoCubEnvMap_Attributes(j);
  LX_Free_AutoReflectMap_Attributes(j);
  EXPECT_FALSE(LX_Has_AutoCubEnvMap(attributes("j")) || LX_Has_AutoReflectMap(attributes("j")));
  EXPECT_EQ(LX_AutoCubEnvMap_View(attributes("j")), nullptr);
  EXPECT_EQ(LX_AutoReflectMap_Of(j), nullptr);
  ASSERT_EQ(Lx_Copy(Lt_INSTANCE, "j", "i", Lt_CMDEND), 0);
  EXPECT_EQ(cubical("i").frame_count, 3);  // nothing to copy
  Init_AutoReflectMap_Attributes(j);
  EXPECT_TRUE(LX_Has_AutoReflectMap(attributes("j")));
  EXPECT_EQ(keys(), "");
}
