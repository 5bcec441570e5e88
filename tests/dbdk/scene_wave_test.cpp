// Scene records (defaults, disposal of everything a scene owns) and waves
// (their section of the ASCII animation form, written and read back).
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_wave.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Tests two owners of heap data. The scene tests compare a new scene with a table of defaults,
// then fill the pointers of another and dispose it. The wave tests write waves as text, rewind the
// stream and read them back, so the writer and the reader are checked against each other; curve()
// builds the curves for both groups. The wave reader appends to the list it is given and leaves
// the token that stopped it in DK_animToken.
class Scene : public dk_test::Dk_Test {};
class Wave : public dk_test::Dk_Test {
 protected:
  void SetUp() override {
    Dk_Test::SetUp();
    // The reader keeps state outside the stream, such as DK_animToken, so it is reset on both
    // sides of a test to keep one test's leftovers out of the next.
    DK_animReset();
  }
  void TearDown() override {
    DK_animReset();
    Dk_Test::TearDown();
  }
};

// Two keys, the second at time 10 and one higher: curve(12, 0.5f) runs from 0.5 to 1.5. The caller
// hands the result to a scene or wave, whose disposal frees it.
DK_Fcurve* curve(short type, float value) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = type;
  c->interpolation = 1;
  c->keys = DK_fcvkeyAllocate(2);
  c->nbKeys = 2;
  c->keys[0].value = value;
  c->keys[1].time = 10.0f;
  c->keys[1].value = value + 1.0f;
  return c;
}

int count_of(const std::string& text, const std::string& word) {
  int n = 0;
  // The search resumes one character after the last match began, so overlapping matches count too:
  // "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST_F(Scene, NewSceneHoldsItsDefaults) {
  DK_Scene* s = DK_sceneAllocate();
  ASSERT_NE(s, nullptr);
  // Widens each field to double so that integers and floats fit one table. Fractions need the f
  // suffix there: a float field holding 1.18f widens to the same double as the literal, while a
  // plain 1.18 would differ.
  auto d = [](double v) { return v; };
  const struct {
    const char* what;
    double got, want;
  } rows[] = {{"start frame", d(s->startFrame), 1},
              {"end frame", d(s->endFrame), 100},
              {"frame step", d(s->frameStep), 1},
              {"rate", d(s->rate), 30},
              {"current frame", d(s->currentFrame), 1},
              {"rendering type", d(s->renderingType), 4},
              {"x resolution", d(s->xResolution), 500},
              {"y resolution", d(s->yResolution), 424},
              {"pixel ratio", d(s->pixelRatio), 1.0},
              {"picture format", d(s->pictureFormat), 13},
              {"picture aspect", d(s->pictureAspect), 1.18f},
              {"fade start", d(s->fadeStart), 20},
              {"fade end", d(s->fadeEnd), 100},
              {"shutter speed", d(s->shutterSpeed), 1},
              {"minimum movement", d(s->minMovement), 5},
              {"ambience", d(s->ambience[1]), 0.3f},
              {"threshold", d(s->antialiasingThreshold), 0.05f},
              {"tree depth", d(s->maxTreeDepth), 30},
              {"triangle depth", d(s->maxTriangleDepth), 10},
              {"picture flag", d(s->pictureFlag), 1},
              {"camera fov", d(s->camera.fov), 0.725f},
              {"camera y", d(s->camera.position[1]), 2},
              {"camera z", d(s->camera.position[2]), 20},
              {"camera wire colour", d(s->camera.wireColour), 490}};
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  EXPECT_STREQ(s->outputFile, "default");
  EXPECT_EQ(s->lights, nullptr);
  EXPECT_EQ(s->models, nullptr);
  EXPECT_EQ(s->waves, nullptr);
  EXPECT_EQ(s->nbOutputShaders + s->nbLensShaders, 0);
  EXPECT_EQ(s->atmosphereShader, nullptr);
  DK_sceneDispose(&s);
  EXPECT_EQ(s, nullptr);
  DK_sceneDispose(&s);  // harmless: the pointer was cleared
  DK_sceneDispose(nullptr);
}

// Everything a scene holds is released with it (the leak checker watches).
TEST_F(Scene, DisposeFreesEverythingTheSceneOwns) {
  DK_Scene* s = DK_sceneAllocate();
  s->name = dk_strdup("scene");
  s->texturePath = dk_strdup("/pictures");
  s->camera.positionConstraintName = dk_strdup("target");
  s->camera.interestPath = DK_splineAllocate();
  s->camera.fcv[DK_CAM_FOV] = curve(0, 1.0f);
  s->camera.active_fcv[DK_CAM_HID].fcurve = curve(0, 0.0f);
  s->lights = DK_lightAllocate();
  // A second light with a name of its own makes disposal follow the chain, not just free the head.
  s->lights->next = DK_lightAllocate();
  s->lights->next->name = dk_strdup("second");
  s->models = DK_modelAllocate();
  s->models->nextRoot = DK_modelAllocate();
  s->splines = DK_splineAllocate();
  s->waves = DK_waveAllocate();
  s->waves->models = DK_wave_amodelAllocate();
  s->waves->models->modelName = dk_strdup("cube");
  s->fogFcv[7] = curve(0, 2.0f);
  s->fadeFcv[5] = curve(0, 3.0f);
  s->fogActiveFcv[0].fcurve = curve(0, 4.0f);
  s->preRendering = dk_strdup("echo");
  s->nbOutputShaders = 2;
  // nbOutputShaders must match this array's length. Entry 0 stays zeroed, so disposal meets null
  // strings before the filled entry 1.
  s->outputShaders = static_cast<DK_Udf*>(std::calloc(2, sizeof(DK_Udf)));
  s->outputShaders[1].name = dk_strdup("glow");
  s->outputShaders[1].text = dk_strdup("text");
  s->atmosphereShader = DK_udfAllocate();
  s->atmosphereShader->name = dk_strdup("haze");
  s->setupFile = dk_strdup("setup");
  s->shaderFiles = static_cast<DK_ShaderFile*>(std::calloc(1, sizeof(DK_ShaderFile)));
  s->shaderFiles->sourcePath = dk_strdup("/a/b.so");
  DK_sceneDispose(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(Wave, OnlyASpreadCurveWritesOneValueEntry) {
  DK_Wave* w = DK_waveAllocate();
  w->name = dk_strdup("ripple");
  w->fcv[DK_WAVE_SPREAD] = curve(12, 0.5f);
  DK_Stream s;
  EXPECT_EQ(DK_waveWriteAsciiAnimation(&s, "waves", w), 1);
  const std::string text = dk_text(s);
  EXPECT_EQ(count_of(text, "WAVE_"), 2) << text;  // WAVE_NAME and WAVE_SPREAD
  EXPECT_EQ(count_of(text, "WAVE_SPREAD"), 1) << text;
  EXPECT_EQ(count_of(text, "CURVE_TYPE"), 1);
  dk_seek(&s, 0);
  // Both start null: the reader allocates the group name, which the test frees, and the wave.
  char* group = nullptr;
  DK_Wave* read = nullptr;
  EXPECT_EQ(DK_waveReadAsciiAnimation(&s, &group, &read), 1);
  EXPECT_STREQ(group, "waves");
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->name, "ripple");
  for (int i = 0; i < DK_WAVE_CURVES; ++i) EXPECT_EQ(read->fcv[i] != nullptr, i == DK_WAVE_SPREAD) << i;
  EXPECT_EQ(read->fcv[DK_WAVE_SPREAD]->nbKeys, 2);
  EXPECT_EQ(read->fcv[DK_WAVE_SPREAD]->keys[1].value, 1.5f);
  std::free(group);
  DK_waveDispose(&read);
  DK_waveDispose(&w);
}

// Every entry kind, two waves, links with flags 1, 2 and 0, appended after
// a wave the list already held.
TEST_F(Wave, EntriesAndLinksReadBackInFileOrder) {
  DK_Wave* w = DK_waveAllocate();
  w->name = dk_strdup("first");
  // Curve types run 1 to 3 for scale, 4 to 6 for rotation, 8 to 10 for position and 11 for decay.
  // The path slot gets no curve, which the check after reading relies on.
  for (int i = 0; i < 3; ++i) w->fcv[DK_WAVE_SCL_X + i] = curve(static_cast<short>(1 + i), 1.0f);
  for (int i = 0; i < 3; ++i) w->fcv[DK_WAVE_ROT_X + i] = curve(static_cast<short>(4 + i), 0.0f);
  for (int i = 0; i < 3; ++i) w->fcv[DK_WAVE_POS_X + i] = curve(static_cast<short>(8 + i), 2.0f * i);
  w->fcv[DK_WAVE_DECAY] = curve(11, 0.25f);
  // link points at the pointer to fill next, so each new entry goes to the end and the order stays
  // 1, 2, 0, with no special case for the first.
  DK_WaveAmodel** link = &w->models;
  for (int flag : {1, 2, 0}) {
    *link = DK_wave_amodelAllocate();
    (*link)->modelName = dk_strdup(("m" + std::to_string(flag)).c_str());
    (*link)->flag = flag;
    link = &(*link)->next;
  }
  w->next = DK_waveAllocate();  // a wave with nothing but its name
  w->next->name = dk_strdup("second");
  DK_Stream s;
  ASSERT_EQ(DK_waveWriteAsciiAnimation(&s, "g", w), 1);
  const std::string text = dk_text(s);
  // The x, y and z curves of a group share one entry, so nine curves give just three of these
  // words.
  for (const char* word : {"WAVE_SCALE", "WAVE_ROTATE", "WAVE_TRANSLATE EXPLICIT", "WAVE_DECAY"})
    EXPECT_EQ(count_of(text, word), 1) << word;
  EXPECT_NE(text.find("WAVE_MODEL 'm1' YES"), std::string::npos);
  EXPECT_NE(text.find("WAVE_MODEL 'm2' NO"), std::string::npos);
  // A word that isn't a wave entry ends the section; it must stay in DK_animToken for whoever
  // reads next.
  dk_printf(&s, " NEXT_SECTION");
  dk_seek(&s, 0);
  DK_Wave* list = DK_waveAllocate();
  list->name = dk_strdup("held");
  EXPECT_EQ(DK_waveReadAsciiAnimation(&s, nullptr, &list), 1);
  EXPECT_EQ(DK_animToken, "NEXT_SECTION");
  // The held wave stays at the head and two are added, so both links must exist before the lines
  // below follow them.
  ASSERT_TRUE(list->next && list->next->next);
  EXPECT_STREQ(list->name, "held");
  const DK_Wave* r = list->next;
  EXPECT_STREQ(r->name, "first");
  for (int i = 0; i <= DK_WAVE_DECAY; ++i) EXPECT_EQ(r->fcv[i] != nullptr, i != DK_WAVE_PATH) << i;
  EXPECT_EQ(r->fcv[DK_WAVE_POS_X + 2]->keys[0].value, 4.0f);
  // -1 marks a slot no link filled, as 0 is a flag that can be read.
  int flags[3] = {-1, -1, -1}, n = 0;
  for (const DK_WaveAmodel* l = r->models; l && n < 3; l = l->next) flags[n++] = l->flag;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);  // 2 was written as NO
  EXPECT_EQ(flags[2], 0);
  EXPECT_STREQ(r->next->name, "second");
  for (DK_Fcurve* c : r->next->fcv) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(r->next->next, nullptr);
  DK_waveDispose(&list);
  DK_waveDispose(&w);
}

TEST_F(Wave, GroupNameAloneAndMissingGroup) {
  DK_Stream s;
  EXPECT_EQ(DK_waveWriteAsciiAnimation(&s, nullptr, nullptr), 0);
  EXPECT_EQ(dk_text(s), "\n   '' ");
  dk_seek(&s, 0);
  DK_Wave* list = nullptr;
  char* group = dk_strdup("kept");
  // With an empty group name the result is 0 and the caller's string is neither freed nor
  // replaced.
  EXPECT_EQ(DK_waveReadAsciiAnimation(&s, &group, &list), 0);  // empty group name
  EXPECT_STREQ(group, "kept");
  std::free(group);
  // The end of the text ends an entry and the list; nothing is kept twice.
  DK_Stream cut(std::string("'g' WAVE_NAME 'w' WAVE_MODEL 'a' YES WAVE_SCALE CURVE_TYPE"));
  // The text stops after CURVE_TYPE with no value, yet the read succeeds and keeps the wave and
  // its link to 'a'.
  EXPECT_EQ(DK_waveReadAsciiAnimation(&cut, nullptr, &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->models->modelName, "a");
  DK_waveDispose(&list);
}

}  // namespace
