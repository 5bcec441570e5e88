// Lights: the record a new light gets, the repairs of its checks, the
// Lx_Light options (shadow maps, callbacks, decay divisor, unknown tokens),
// the inquiry, copies, the eye-space placement and the listing; and the
// shadow-map lists of lights.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/shadowmap_list.h"

using namespace scene_test;

namespace {

// Changes lights through Lx_Light, Lx_Copy and Lx_Remove and checks the result in the light's
// record, the inquiry, the printed listing and the report keys. The helpers fetch a record by
// name, give its shadow maps in list order and capture printed text. Tests about freed shadow-map
// images put count_face into the global Lv_Scene_Render_Seam, set the counter to 0 and plant a
// fake image. The fixture copies the seam when it is built and puts it back in TearDown, so a
// replaced hook does not reach the next test.
class Lights : public SceneTest {
 protected:
  // The seam is restored before the base tear-down, so that whatever it does runs with the
  // original hooks and not with count_face.
  void TearDown() override {
    Lv_Scene_Render_Seam = saved_;
    SceneTest::TearDown();
  }
  // Initialised when the fixture is constructed, hence before SetUp and before a test can replace
  // a hook.
  LX_Scene_Render_Seam saved_ = Lv_Scene_Render_Seam;
};

// Null for an unknown name, which one test uses to show that a failed call made no light. The
// record belongs to the scene, so the pointer must not be used after the light is removed.
LX_Light_Struct* light(const char* name) {
  Comm_Type* n = lookup_name(&curr_scene->lights, name);
  return n ? LX_Light_Of(n) : nullptr;
}

// Keeps the order of the linked list, as the tests compare whole vectors and so check the order
// too. A light without maps gives an empty vector.
std::vector<std::string> map_names(const LX_Light_Struct* l) {
  std::vector<std::string> names;
  for (const LX_Shadowmap_Node* n = l->shadow_maps; n; n = n->next) names.push_back(n->name);
  return names;
}

// Sends the toolkit's printed output to a temporary file while print runs, then reads the file
// back as one string.
template <typename F>
std::string listing(F&& print) {
  std::FILE* out = std::tmpfile();
  Lv_more_printf_file_handle = out;
  print();
  // The handle is global, so it is cleared before the file is closed; later output would otherwise
  // go to a closed stream.
  Lv_more_printf_file_handle = nullptr;
  std::rewind(out);
  std::string text;
  // The character is held in an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

// The hook is a plain function that takes just the image, so the count has to be global; tests set
// it to 0 before use.
int freed_faces = 0;
// Must not free its argument: the tests plant the address of a static int as the image.
void count_face(void*) { ++freed_faces; }

TEST_F(Lights, ANewLightIsAWhitePointLightAimedAtTheOrigin) {
  ASSERT_EQ(Lx_Light("l", Lt_CMDEND), 0) << keys();
  const LX_Light_Struct* l = light("l");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->type, Lt_POINT);
  EXPECT_EQ(l->intensity, 1.0f);
  EXPECT_EQ(l->colour.r + l->colour.g + l->colour.b, 3.0f);
  EXPECT_EQ(l->location.x, 100.0f);
  EXPECT_EQ(l->shine_at.y, 0.0f);
  // The distance from (100, 100, 100) to the origin: the square root of 3 * 100 * 100 is 173.2051.
  EXPECT_NEAR(l->unity_distance, 173.2051f, 1e-3);
  EXPECT_EQ(l->shadow_type, 487);
  EXPECT_EQ(map_names(l), std::vector<std::string>{"default"});
  EXPECT_TRUE(map_names(light("defaultambient")).empty()) << "the ambient light has no shadow map";
  const std::string text = listing([] { list_lights("l"); });
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix; the two finds below accept their text anywhere.
  EXPECT_EQ(text.rfind("\t\"l\" :\n\t\tPoint light at (100.0000 100.0000 100.0000),\n"
                       "\t\ta unity intensity distance of 173.2051,\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\t\tand a light decay distance divisor of 0,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t\t\tIdentification name = \"default\"\n"), std::string::npos) << text;
  EXPECT_TRUE(reports().empty()) << keys();
}

// A bad value does not make the call fail: it answers 0, reports one key and replaces the value.
// The rows provoke one repair each, and the repaired records are examined after the loop.
TEST_F(Lights, ChecksRepairTheRecord) {
  struct Case {
    const char* what;
    std::vector<const void*> list;
    const char* key;
  };
  static const float c95 = 95, c30 = 30, d40 = 40, zero = 0;
  // The first vector equals the location of a new light, so aiming at it leaves no direction to
  // shine in.
  static const LdVector same{100, 100, 100}, origin{0, 0, 0};
  const std::vector<Case> cases = {
      {"cutoff 95", {Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &c95, Lt_CMDEND}, "ERR_LITE_CUTOFF"},
      {"cutoff 0", {Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &zero, Lt_CMDEND}, "ERR_LITE_CUTOFF"},
      {"delta 40", {Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &c30, Lt_CMDSEP, Lt_DELTA, &d40, Lt_CMDEND},
       "ERR_LITE_DELTA"},
      {"shine at location", {Lt_SHINEAT, &same, Lt_CMDEND}, "ERR_LITE_SH_AT"},
      {"zero direction", {Lt_MODEL, Lt_DIRECTION, Lt_CMDSEP, Lt_SHINEDIR, &origin, Lt_CMDEND}, "ERR_LITE_DIRVEC"},
  };
  int n = 0;
  for (const Case& c : cases) {
    reports().clear();
    // Lights are named l0 to l4 after their rows, and the checks below the loop rely on that; a
    // row put in between shifts the names.
    const std::string name = "l" + std::to_string(n++);
    // Lx_Light takes a variadic list; the cases give it word by word.
    const auto& w = c.list;
    int status = 0;
    // The number of arguments is fixed at compile time, so each list length in the table needs its
    // own call. A row of another length ends the test through FAIL.
    switch (w.size()) {
      case 3: status = Lx_Light(name.c_str(), w[0], w[1], w[2]); break;
      case 6: status = Lx_Light(name.c_str(), w[0], w[1], w[2], w[3], w[4], w[5]); break;
      case 9: status = Lx_Light(name.c_str(), w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]); break;
      default: FAIL() << c.what;
    }
    EXPECT_EQ(status, 0) << c.what;
    // Comparing the whole string shows that nothing else was reported; keys() puts a space after
    // each key.
    EXPECT_EQ(keys(), std::string(c.key) + " ") << c.what;
  }
  // Both 95 and 0 become 22.5, not the nearest permitted angle, and the stored cosine is worked
  // out from the repaired value.
  EXPECT_EQ(light("l0")->cutoff, 22.5f);
  EXPECT_NEAR(light("l0")->cos_cutoff, std::cos(22.5 * M_PI / 180), 1e-6);
  EXPECT_EQ(light("l1")->cutoff, 22.5f);
  // A delta of 40 does not fit in a cutoff of 30 and is set to 0, so the inner cone is as wide as
  // the cutoff and cos_inner is cos 30.
  EXPECT_EQ(light("l2")->delta, 0.0f);
  EXPECT_NEAR(light("l2")->cos_inner, std::cos(30 * M_PI / 180), 1e-6);
  const LX_Light_Struct* reset = light("l3");
  EXPECT_EQ(reset->location.x, 100.0f);
  EXPECT_EQ(reset->shine_at.x, 0.0f);
  // The repair writes exactly 173, unlike the 173.2051 computed for a new light.
  EXPECT_EQ(reset->unity_distance, 173.0f);
  // A zero direction is repaired through the location, which gets 1 in x and z in place of 100.
  EXPECT_EQ(light("l4")->location.x, 1.0f);
  EXPECT_EQ(light("l4")->location.z, 1.0f);
}

// The second argument of check_light_params tells whether the distance was given explicitly. That
// lowers the limit but does not lift it: 0.0005 passes, 0.00005 does not.
TEST_F(Lights, SmallExplicitDistanceStaysOnlyWhenGiven) {
  // A local record outside the scene; it must be initialised first, because the check works out a
  // new distance from its other fields.
  LX_Light_Struct l;
  init_light_to_default(&l);
  l.unity_distance = 0.0005f;
  check_light_params(&l, 1);
  EXPECT_EQ(l.unity_distance, 0.0005f);
  // The record still holds 0.0005. Without the flag that is too small, and the distance from
  // location to target takes its place.
  check_light_params(&l, 0);
  EXPECT_NEAR(l.unity_distance, 173.2051f, 1e-3);
  l.unity_distance = 0.00005f;
  check_light_params(&l, 1);
  EXPECT_NEAR(l.unity_distance, 173.2051f, 1e-3);
}

TEST_F(Lights, OptionValues) {
  const float divisor1 = 2.9f, divisor2 = 70000.0f, minus = -1.0f;
  const std::int32_t no_dropoff = 0, decay = 3;
  ASSERT_EQ(Lx_Light("l", Lt_DECAYDISTANCEDIVISOR, &divisor1, Lt_CMDSEP, Lt_INTENSITY, &minus, Lt_CMDSEP, Lt_DECAY,
                     &decay, Lt_CMDEND),
            0)
      << keys();
  // The fraction is cut off, not rounded: 2.9 becomes 2.
  EXPECT_EQ(light("l")->decay_divisor, 2.0f);
  EXPECT_EQ(light("l")->intensity, -1.0f);
  EXPECT_EQ(light("l")->decay, 3);
  ASSERT_EQ(Lx_Light("l", Lt_DECAYDISTANCEDIVISOR, &divisor2, Lt_CMDEND), 0);
  // The divisor wraps at 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(light("l")->decay_divisor, 4464.0f);
  EXPECT_EQ(Lx_Light("l", Lt_DROPOFF, &no_dropoff, Lt_CMDEND), 1);
  EXPECT_EQ(Lx_Light("fresh", Lt_DROPOFF, &no_dropoff, Lt_CMDEND), 1);
  EXPECT_EQ(light("fresh"), nullptr) << "a failed call creates nothing";

  // An unknown token is reported and skipped; what follows still applies.
  reports().clear();
  const float intensity = 0.5f;
  const LdVector at{1, 2, 3};
  // Lt_LOOKFROM is the unknown token here. Its address is skipped with it, up to the next
  // Lt_CMDSEP, and the call still answers 0.
  EXPECT_EQ(Lx_Light("l", Lt_INTENSITY, &intensity, Lt_CMDSEP, Lt_LOOKFROM, &at, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2 ");
  EXPECT_EQ(light("l")->shine_at.z, 3.0f);
  EXPECT_EQ(light("l")->intensity, 0.5f);
}

TEST_F(Lights, ShadowMapSubLists) {
  ASSERT_EQ(Lx_Light("l", Lt_CMDEND), 0);
  const std::int32_t size = 1024;
  const float bias0 = 0.5f, bias1 = 0.2f, attenuation = 1.5f;
  // Options up to the next Lt_CMDSEP or the end belong to map "m", which is created here. Bias 1
  // is given below bias 0 and the attenuation is too large, to see how each is treated.
  ASSERT_EQ(Lx_Light("l", Lt_SHADOWMAP, "m", Lt_SHADOWMAPSIZE, &size, Lt_BIAS0, &bias0, Lt_BIAS1, &bias1,
                     Lt_ATTENUATION, &attenuation, Lt_ENABLED, Lt_ON, Lt_USECAMERA, "default", Lt_CMDEND),
            0)
      << keys();
  // Only the bias is reported; the attenuation of 1.5 is ignored silently.
  EXPECT_EQ(keys(), "ERR_SM_BIAS_ERR ");
  LX_Shadowmap_Node* m = lookup_shadowmap_node("m", light("l"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->params.resolution, 1024);
  EXPECT_EQ(m->params.bias1, 0.5f) << "raised to bias 0";
  EXPECT_EQ(m->params.attenuation, 0.0f) << "out of range, left";
  EXPECT_EQ(m->enabled, 1);
  ASSERT_NE(m->camera, nullptr);
  std::int32_t got_size = 0;
  LdToken on = nullptr;
  const char* camera = nullptr;
  ASSERT_EQ(Lx_Inquire_Light("l", Lt_SHADOWMAP, "m", Lt_SHADOWMAPSIZE, &got_size, Lt_ENABLED, &on, Lt_USECAMERA,
                             &camera, Lt_CMDEND),
            0);
  EXPECT_EQ(got_size, 1024);
  EXPECT_EQ(on, Lt_ON);
  EXPECT_STREQ(camera, "default");

  // Removing the camera unlinks it from the map.
  ASSERT_EQ(Lx_Camera("other", Lt_CMDEND), 0);
  // The map is moved to a second camera so that one can be removed without touching "default". The
  // link then becomes null and does not fall back to another camera.
  ASSERT_EQ(Lx_Light("l", Lt_SHADOWMAP, "m", Lt_USECAMERA, "other", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Remove(Lt_CAMERA, "other", Lt_CMDEND), 0);
  EXPECT_EQ(m->camera, nullptr);

  reports().clear();
  // "default" may not be renamed, but the refusal is just a report: the call answers 0 and the
  // first item has taken effect.
  ASSERT_EQ(Lx_Light("l", Lt_SHADOWMAP, "m", Lt_RENAME, "n", Lt_SHADOWMAPSIZE, &size, Lt_CMDSEP, Lt_SHADOWMAP,
                     "default", Lt_RENAME, "x", Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_SM_RENAME ");
  // The light already had "default" when "m" was added, so "default" leads, and the renamed map
  // keeps its place.
  EXPECT_EQ(map_names(light("l")), (std::vector<std::string>{"default", "n"}));
  reports().clear();
  EXPECT_EQ(Lx_Light("l", Lt_SHADOWMAP, "gone", Lt_REMOVE, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_LIGHT_SM_DEL ");
  EXPECT_EQ(vx_reports::severity_of("ERR_LIGHT_SM_DEL"), LX_WARNING);
  reports().clear();
  // "default" may not be removed either; the second item is still carried out, so "n" goes.
  EXPECT_EQ(Lx_Light("l", Lt_SHADOWMAP, "default", Lt_REMOVE, Lt_CMDSEP, Lt_SHADOWMAP, "n", Lt_REMOVE, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_SM_REMOVE ");
  EXPECT_EQ(map_names(light("l")), std::vector<std::string>{"default"});
  // The inquiry fails with status 1 although its report is no more than a warning.
  EXPECT_EQ(Lx_Inquire_Light("l", Lt_SHADOWMAP, "n", Lt_SHADOWMAPSIZE, &got_size, Lt_CMDEND), 1);
  EXPECT_EQ(vx_reports::severity_of("ERR_FIND_SHADOWMAP"), LX_WARNING);

  // A map named "default" made on a new light replaces the one it gets.
  ASSERT_EQ(Lx_Light("new", Lt_SHADOWMAP, "default", Lt_SHADOWMAPSIZE, &size, Lt_CMDEND), 0);
  EXPECT_EQ(map_names(light("new")), std::vector<std::string>{"default"});
  // The size shows that this is the map given in the call, not a fresh one, which would have 512.
  EXPECT_EQ(light("new")->shadow_maps->params.resolution, 1024);
}

TEST_F(Lights, ShadowMapChangesKeepWhatIsOutOfRange) {
  Lv_Scene_Render_Seam.free_shadowmap_face = count_face;
  freed_faces = 0;
  ASSERT_EQ(Lx_Light("l", Lt_CMDEND), 0);
  LX_Light_Struct* l = light("l");
  // A null node asks for a new map; the later calls pass m to change it.
  LX_Shadowmap_Node* m = LX_Change_Shadowmap("m", nullptr, "a.map", 1, nullptr, 0, l, LX_SM_KEEP_ENABLED, 2,
                                             LX_SM_KEEP, LX_SM_KEEP, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->params.resolution, 512) << "a size of 2 or less is left";
  EXPECT_EQ(m->enabled, 0);
  EXPECT_EQ(m->use_global_values, 1);
  const float values[7] = {0.5f, 0.5f, -1, -1, -1, 0, -1};
  LX_Change_Shadowmap("m", m, nullptr, 0, nullptr, 0, l, LX_SM_KEEP_ENABLED, -1, LX_SM_KEEP, LX_SM_KEEP, values);
  EXPECT_EQ(m->params.attenuation, 0.5f);
  EXPECT_EQ(m->params.num_samples, 16) << "fewer than one sample is left";
  EXPECT_EQ(m->params.min_samples, 3);
  // The same file keeps the images, another frees them.
  static int image;
  // A planted face and the generated flag stand for a rendered map, so freeing can be seen without
  // rendering.
  m->faces[0] = &image;
  m->generated = 1;
  LX_Change_Shadowmap("m", m, "a.map", 1, nullptr, 0, l, LX_SM_KEEP_ENABLED, -1, LX_SM_KEEP, LX_SM_KEEP, nullptr);
  EXPECT_EQ(freed_faces, 0);
  LX_Change_Shadowmap("m", m, "b.map", 1, nullptr, 0, l, LX_SM_KEEP_ENABLED, -1, LX_SM_KEEP, LX_SM_KEEP, nullptr);
  // One face was planted, so the hook is called once; empty faces are not passed to it.
  EXPECT_EQ(freed_faces, 1);
  EXPECT_STREQ(m->file_name, "b.map");
  EXPECT_EQ(add_shadowmap_node("m", nullptr, l), nullptr);
  EXPECT_EQ(add_shadowmap_node("e", "", l), nullptr);
  // A map name needs a light name, and the map must exist on that light; two nulls are accepted.
  EXPECT_EQ(LX_Flush_Shadowmaps(nullptr, "m"), 1);
  EXPECT_EQ(LX_Flush_Shadowmaps("l", "none"), 1);
  EXPECT_EQ(LX_Flush_Shadowmaps(nullptr, nullptr), 0);
  // One key for each of the four refused calls, in call order; the changes before them reported
  // nothing.
  EXPECT_EQ(keys(), "ERR_SM_ASSOC ERR_SM_NULL_FILENAME ERR_SM_NO_LITENAME ERR_FIND_SHADOWMAP ");
}

TEST_F(Lights, EnumeratingShadowMaps) {
  ASSERT_EQ(Lx_Light("a", Lt_SHADOWMAP, "m", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Light("b", Lt_CMDEND), 0);
  std::vector<std::string> seen;
  int n = 0;
  // The lambda captures nothing, so the vector reaches it through client_data. Returning 0 lets
  // the enumeration go on.
  Lx_Enumerate(&n, "*", 0, 0, &seen,
               [](LX_Enum_Info_Struct* info) {
                 static_cast<std::vector<std::string>*>(info->client_data)
                     ->push_back(std::string(info->name) + "/" + info->second_name);
                 return 0;
               },
               Lt_LIGHT, Lt_SHADOWMAP, Lt_CMDEND);
  // Two maps on "a" and one on "b"; the ambient light has none to add.
  EXPECT_EQ(n, 3);
  // Maps given with a new light come before the "default" it receives.
  EXPECT_EQ(seen, (std::vector<std::string>{"a/m", "a/default", "b/default"}));
}

// A real change of model frees the images but keeps the map node, which is why d can still be read
// afterwards. Setting Lt_POINT again on a point light changes nothing.
TEST_F(Lights, ChangingTheModelFlushesTheMaps) {
  Lv_Scene_Render_Seam.free_shadowmap_face = count_face;
  freed_faces = 0;
  ASSERT_EQ(Lx_Light("l", Lt_CMDEND), 0);
  static int image;
  LX_Shadowmap_Node* d = light("l")->shadow_maps;
  d->faces[0] = &image;
  d->generated = 1;
  ASSERT_EQ(Lx_Light("l", Lt_MODEL, Lt_POINT, Lt_CMDEND), 0);
  EXPECT_EQ(freed_faces, 0) << "the same model keeps the images";
  ASSERT_EQ(Lx_Light("l", Lt_MODEL, Lt_DIRECTION, Lt_CMDEND), 0);
  EXPECT_EQ(freed_faces, 1);
  EXPECT_EQ(d->generated, 0);
  EXPECT_EQ(d->faces[0], nullptr);
}

TEST_F(Lights, Inquiry) {
  ASSERT_EQ(Lx_Light("l", Lt_CMDEND), 0);
  LdToken enabled = nullptr, diffuse = nullptr, opened = nullptr, model = nullptr;
  float from[3] = {};
  std::int32_t dropoff = 0;
  // Lt_ENABLED standing first asks about the light itself; after Lt_DIFFUSE or Lt_ANIMCHANOPENED
  // it asks about that item.
  ASSERT_EQ(Lx_Inquire_Light("l", Lt_ENABLED, &enabled, Lt_CMDSEP, Lt_DIFFUSE, Lt_ENABLED, &diffuse, Lt_CMDSEP,
                             Lt_ANIMCHANOPENED, Lt_ENABLED, &opened, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP,
                             Lt_SHINEFROM, from, Lt_CMDSEP, Lt_DROPOFF, &dropoff, Lt_CMDEND),
            0)
      << keys();
  EXPECT_EQ(enabled, Lt_ON);
  EXPECT_EQ(diffuse, Lt_ON);
  EXPECT_EQ(opened, Lt_OFF);
  EXPECT_EQ(model, Lt_POINT);
  EXPECT_EQ(from[1], 100.0f);
  EXPECT_EQ(dropoff, 1);
  // Lt_SPOT is neither null nor the default model, so any write by the failed inquiry would show.
  LdToken untouched = Lt_SPOT;
  EXPECT_EQ(Lx_Inquire_Light("nothing", Lt_MODEL, &untouched, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_LIGHT_NOT_FOUND ");
  EXPECT_EQ(untouched, Lt_SPOT);
  EXPECT_EQ(Lx_Inquire_Light("l", Lt_DIFFUSE, Lt_ON, &diffuse, Lt_CMDEND), 1) << "Lt_ENABLED is due there";
}

int callbacks = 0;
// Counts requests of code 0 for lights and passes over others, so further uses of the callback do
// not disturb the count.
void on_delete(LX_DisplayList_Request* request, std::int32_t*) {
  if (request->request == 0 && request->kind == Lt_LIGHT) ++callbacks;
}

TEST_F(Lights, DisplayListCallbackHearsOfTheRemoval) {
  const std::int32_t p1 = 7;
  callbacks = 0;
  ASSERT_EQ(Lx_Light("l", Lt_DISPLAYLISTCALLBACK, Lt_CBPTR, on_delete, Lt_PARAM1, &p1, Lt_CMDEND), 0) << keys();
  // The parameter went in by address, and its value is held in the first slot.
  EXPECT_EQ(light("l")->display_list_param[0], 7);
  ASSERT_EQ(Lx_Remove(Lt_LIGHT, "l", Lt_CMDEND), 0);
  EXPECT_EQ(callbacks, 1);
}

TEST_F(Lights, CopiesTakeValuesMatrixAndMaps) {
  const float cutoff = 40, intensity = 3;
  ASSERT_EQ(Lx_Light("src", Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_SHADOWMAP, "m",
                     Lt_SHADOWMAPFILENAME, "m.map", Lt_CMDEND),
            0);
  // The matrix sits on the name node, not in the light record, so copying it is checked
  // separately. The translation fills the last row, which puts 3 in m[3][2].
  trans_matrix(lookup_name(&curr_scene->lights, "src")->matrix, 1, 2, 3, 0);
  // One target exists before the copy and the other does not. The existing one must lose its own
  // values and its own "default" map, or its list would have three entries.
  ASSERT_EQ(Lx_Light("dst", Lt_INTENSITY, &intensity, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Copy(Lt_LIGHT, "src", "dst", Lt_CMDEND), 0) << keys();
  ASSERT_EQ(Lx_Copy(Lt_LIGHT, "src", "new", Lt_CMDEND), 0) << keys();
  for (const char* name : {"dst", "new"}) {
    const LX_Light_Struct* l = light(name);
    EXPECT_EQ(l->type, Lt_SPOT) << name;
    EXPECT_EQ(l->cutoff, 40.0f) << name;
    EXPECT_EQ(map_names(l), (std::vector<std::string>{"m", "default"})) << name;
    EXPECT_STREQ(lookup_shadowmap_node("m", l)->file_name, "m.map");
    EXPECT_EQ(lookup_name(&curr_scene->lights, name)->matrix->m[3][2], 3.0f) << name;
  }
  // The copy has map nodes of its own and does not share the source's list.
  EXPECT_NE(light("new")->shadow_maps, light("src")->shadow_maps);
  EXPECT_EQ(Lx_Copy(Lt_LIGHT, "src", "src", Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_COPY_LIGHT"), 1);
}

TEST_F(Lights, EyeSpacePlacement) {
  Camera_Type* c = LX_Active_Camera();
  c->look_from = {0, 0, 10, 1};
  const LdVector from{0, 5, 0}, dir{0, -1, 0};
  ASSERT_EQ(Lx_Light("p", Lt_SHINEFROM, &from, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Light("d", Lt_MODEL, Lt_DIRECTION, Lt_CMDSEP, Lt_SHINEDIR, &dir, Lt_CMDEND), 0);
  ASSERT_NE(make_instance("rig"), nullptr);
  ASSERT_EQ(attach("rig", "world"), 0);
  // Moves the rig by 1 in x, so the light at (0, 5, 0) attached to it stands at (1, 5, 0) in the
  // world.
  trans_matrix(lookup_name(&curr_scene->instances, "rig")->matrix, 1, 0, 0, 0);
  ASSERT_EQ(Lx_Attach(Lt_LIGHT, "p", Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  ASSERT_EQ(setup_eye(c, LX_PLACE_HIERARCHY, 1, 1, 1), 0) << keys();
  // Eye space of the camera at (0, 0, 10) looking at the origin: x = x,
  // y = y, z = 10 - z (z points into the scene).
  const LX_Light_Struct* p = light("p");
  // From the world position (1, 5, 0), x and y carry over and z is 10 - 0 = 10.
  EXPECT_NEAR(p->eye_location.x, 1, 1e-5);
  EXPECT_NEAR(p->eye_location.y, 5, 1e-5);
  EXPECT_NEAR(p->eye_location.z, 10, 1e-5);
  const LX_Light_Struct* d = light("d");
  // A direction is not moved by the camera's position, so z stays 0 where a point would get 10.
  EXPECT_NEAR(d->eye_direction.y, -1, 1e-5);
  EXPECT_NEAR(d->eye_direction.z, 0, 1e-5);
  EXPECT_TRUE(reports().empty()) << keys();
  // With the rig cut off from the world, "p" can no longer be placed and is reported; "d" was
  // never attached to the rig and adds no report.
  ASSERT_EQ(Lx_Detach(Lt_INSTANCE, "rig", Lt_CMDEND), 0);
  setup_eye(c, LX_PLACE_HIERARCHY, 1, 1, 1);
  EXPECT_EQ(keys(), "ERR_LITE_ACCESS ");
}

}  // namespace
