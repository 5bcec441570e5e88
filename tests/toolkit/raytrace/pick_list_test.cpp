// The pick list through Lx_Pick: select and toggle modes against nested
// paths, multiselect, type changes, picks that hit nothing, deleted
// instances; window picks as far as the renderer's clipping allows now;
// polygon selections of meshes.
#include <functional>

#include "tests/toolkit/raytrace/pick_test_support.h"

namespace {

using namespace pick_test;

// a and b at the top; g, an empty instance, holding g1 and g2.
class Picks : public PickTest {
 protected:
  void SetUp() override {
    PickTest::SetUp();
    box_object("cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    place("a", "cube", {0, 0, 0});
    place("b", "cube", {5, 0, 0});
    place("g", nullptr, {0, 0, 0});
    place("g1", "cube", {0, 5, 0}, 1.0f, "g");
    place("g2", "cube", {0, 8, 0}, 1.0f, "g");
  }
};

TEST_F(Picks, TableOfInstancePicks) {
  const LdVector down_at_b{5, 20, 0}, down{0, -1, 0}, nowhere{100, 100, 100};
  const struct {
    const char* what;
    std::function<void()> picks;
    const char* list;    // leaf:picked/reason, oldest first
    int changed[2];      // picked changed, unpicked changed of the last pick
  } cases[] = {
      {"select all leaves the world path",
       [] { pick_by_name(Lt_SELECT, "a"); pick_by_name(Lt_SELECT, "b"); Lx_Pick(Lt_METHOD, Lt_ALL, Lt_CMDEND); },
       "b:0/2 world:1", {1, 1}},
      {"toggling a picked path unpicks it", [] { pick_by_name(Lt_TOGGLE, "a"); pick_by_name(Lt_TOGGLE, "a"); },
       "a:0/2", {1, 1}},
      {"a third toggle makes a new element",
       [] { for (int i = 0; i < 3; ++i) pick_by_name(Lt_TOGGLE, "a"); }, "a:1", {1, 1}},
      {"toggling below a picked branch",
       [] {
         Lx_Pick(Lt_HIERARCHYMODE, Lt_LEAF, Lt_CMDEND);
         pick_by_name(Lt_TOGGLE, "g");
         pick_by_name(Lt_TOGGLE, "g1");
       },
       "g:0/1 g1:1", {1, 1}},
      {"a name pick without multiselect", [] { pick_by_name(Lt_SELECT, "a"); pick_by_name(Lt_SELECT, "b"); },
       "a:0/6 b:1", {1, 1}},
      {"a name pick with multiselect",
       [] {
         Lx_Pick(Lt_MULTISELECT, Lt_ENABLED, Lt_ON, Lt_CMDEND);
         pick_by_name(Lt_SELECT, "a");
         pick_by_name(Lt_SELECT, "b");
       },
       "a:1 b:1", {1, 0}},
      {"a ray pick without multiselect",
       [&] { pick_by_name(Lt_SELECT, "a"); pick_by_ray(Lt_SELECT, down_at_b, down); }, "a:0/6 b:1", {1, 1}},
      {"tree mode takes the top-level instance",
       [&] { pick_by_ray(Lt_SELECT, {0, 20, 0}, down); }, "g:1", {1, 0}},
      {"a new type unselects all",
       [] { pick_by_name(Lt_SELECT, "a"); Lx_Pick(Lt_TYPE, Lt_POLYGON, Lt_CMDEND); }, "a:0/4", {1, 0}},
      {"the same type changes nothing",
       [] { pick_by_name(Lt_SELECT, "a"); Lx_Pick(Lt_TYPE, Lt_INSTANCE, Lt_CMDEND); }, "a:1", {1, 0}},
      {"a pick that hits nothing",
       [&] { pick_by_name(Lt_SELECT, "a"); pick_by_ray(Lt_SELECT, nowhere, down); }, "a:1", {0, 0}},
  };
  for (const auto& c : cases) {
    Lx_Pick(Lt_TYPE, Lt_INSTANCE, Lt_CMDSEP, Lt_METHOD, Lt_NONE, Lt_CMDSEP, Lt_CLEANUP, Lt_CMDSEP, Lt_MULTISELECT,
            Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_HIERARCHYMODE, Lt_TREE, Lt_CMDEND);
    // A pick of nothing leaves both counts 0 for the next.
    pick_by_ray(Lt_SELECT, nowhere, down);
    ASSERT_EQ(pick_list_text(), "") << c.what;
    c.picks();
    EXPECT_EQ(pick_list_text(), c.list) << c.what;
    EXPECT_EQ(pick_info()->picked_changed, c.changed[0]) << c.what;
    EXPECT_EQ(pick_info()->unpicked_changed, c.changed[1]) << c.what;
  }
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO), "");
}

TEST_F(Picks, PickedFlagsFollowTheList) {
  pick_by_name(Lt_SELECT, "a");
  Comm_Type* a = lookup_name(&curr_scene->instances, "a");
  EXPECT_EQ(LX_Instance_Of(a)->picked, 1);
  pick_by_name(Lt_SELECT, "b");
  EXPECT_EQ(LX_Instance_Of(a)->picked, 0);
  LX_Pick_Element* e = element("b");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->depth, 2);
  EXPECT_STREQ(e->names[1], "world");
  EXPECT_EQ(e->kinds[2], Lt_INSTANCE);
  EXPECT_STREQ(e->object_name, "cube");
  EXPECT_EQ(e->is_new, 1);
  // Deleting a picked instance drops its element at once.
  Lx_Remove(Lt_INSTANCE, "b", Lt_CMDEND);
  EXPECT_EQ(element("b"), nullptr);
}

TEST_F(Picks, HiddenInstancesAreNeverPicked) {
  LX_Instance_Of(lookup_name(&curr_scene->instances, "b"))->attributes->flags |= LX_ATTR_HIDDEN;
  pick_by_ray(Lt_SELECT, {5, 20, 0}, {0, -1, 0});
  pick_by_name(Lt_SELECT, "b");
  EXPECT_EQ(pick_list_text(), "");
}

TEST_F(Picks, RaysThatAreNotFiniteOrZeroAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pick_by_ray(Lt_SELECT, {0, 20, 0}, {0, 0, 0}), 0);
  EXPECT_EQ(pick_by_ray(Lt_SELECT, {nan, 20, 0}, {0, -1, 0}), 0);
  EXPECT_EQ(count("ERR_PICK_BAD_RAY"), 2);
  EXPECT_EQ(pick_list_text(), "");
}

TEST_F(Picks, Windows) {
  const float aspect = 1.0f;
  const float whole[4] = {0, 0, 1, 1};
  int cameras = 0;
  for (Comm_Type* c = curr_scene->cameras.head; c; c = c->next) ++cameras;
  Comm_Type* active = curr_scene->active_camera;
  // Every check below needs camera, aspect ratio and crop window.
  EXPECT_EQ(Lx_Pick(Lt_METHOD, Lt_BYWINDOW, Lt_CAMERA, "default", Lt_CROPWINDOW, whole, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_PICK_NO_AR"), 1);
  EXPECT_EQ(Lx_Pick(Lt_METHOD, Lt_BYWINDOW, Lt_IMAGEASPECTRATIO, &aspect, Lt_CROPWINDOW, whole, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_PICK_NO_CAM"), 1);

  // Under a temporary camera (multiselect on). Until the renderer clips,
  // every box counts as partly inside: with all-inside off every instance
  // is hit, and g1 and g2 give the one element of g.
  Lx_Pick(Lt_MULTISELECT, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  EXPECT_EQ(Lx_Pick(Lt_SELECTMODE, Lt_SELECT, Lt_CMDSEP, Lt_METHOD, Lt_BYWINDOW, Lt_CAMERA, "default",
                    Lt_IMAGEASPECTRATIO, &aspect, Lt_CROPWINDOW, whole, Lt_ALLINSIDE, Lt_ENABLED, Lt_OFF, Lt_CMDEND),
            1);
  EXPECT_EQ(pick_list_text(), "g:1 b:1 a:1") << "the hits merge newest first";
  int after = 0;
  for (Comm_Type* c = curr_scene->cameras.head; c; c = c->next) ++after;
  EXPECT_EQ(after, cameras) << "no camera is left behind";
  EXPECT_EQ(curr_scene->active_camera, active);

  // A window narrower than 0.0001 picks along its centre ray: the default
  // camera looks at the origin, where a is.
  Lx_Pick(Lt_METHOD, Lt_NONE, Lt_CMDSEP, Lt_CLEANUP, Lt_CMDEND);
  const float point[4] = {0.5f, 0.5f, 0.50000001f, 0.5f};
  EXPECT_EQ(Lx_Pick(Lt_METHOD, Lt_BYWINDOW, Lt_CAMERA, "default", Lt_IMAGEASPECTRATIO, &aspect, Lt_CROPWINDOW, point,
                    Lt_CMDEND),
            1);
  EXPECT_EQ(pick_list_text(), "a:1");
}

TEST_F(Picks, PolygonSelections) {
  LX_IndexedPolygons_Struct* mesh = static_cast<LX_IndexedPolygons_Struct*>(
      LX_Object_Of(lookup_name(&curr_scene->objects, "cube"))->primitives->data);
  Lx_Pick(Lt_TYPE, Lt_POLYGON, Lt_CMDEND);
  // One face by a ray from above: the top face (y = 0.5) of a.
  pick_by_ray(Lt_SELECT, {0, 2, 0}, {0, -1, 0});
  ASSERT_NE(mesh->selection, nullptr);
  const std::vector<unsigned char> one(mesh->selection, mesh->selection + 6);
  EXPECT_EQ(std::count(one.begin(), one.end(), 1), 1);
  EXPECT_EQ(pick_info()->picked_changed, 1);
  // Two toggles of the whole mesh restore it.
  pick_by_name(Lt_TOGGLE, "a");
  EXPECT_EQ(std::count(mesh->selection, mesh->selection + 6, 1), 5);
  pick_by_name(Lt_TOGGLE, "a");
  EXPECT_EQ(std::vector<unsigned char>(mesh->selection, mesh->selection + 6), one);
  // Toggling a full selection frees it: the element goes with reason 5.
  Lx_Pick(Lt_SELECTMODE, Lt_SELECT, Lt_CMDSEP, Lt_METHOD, Lt_ALL, Lt_CMDEND);
  EXPECT_EQ(std::count(mesh->selection, mesh->selection + 6, 1), 6);
  pick_by_name(Lt_TOGGLE, "a");
  EXPECT_EQ(mesh->selection, nullptr);
  ASSERT_NE(element("a"), nullptr);
  EXPECT_EQ(element("a")->picked, 0);
  EXPECT_EQ(element("a")->reason, 5);
}

}  // namespace

namespace {

// An object of one polygon primitive (no mesh): the square |x|, |z| <= 1.
void square_object(const char* name) {
  Comm_Type* object = add_object(name);
  curr_scene->curr_object = object;
  alloc_polygon(1, 0, 0);
  for (const LdVector& p : {LdVector{-1, 0, -1}, LdVector{1, 0, -1}, LdVector{1, 0, 1}, LdVector{-1, 0, 1}})
    alloc_vertex(p.x, p.y, p.z, 1);
  alloc_polygon(0, 4, 0);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  const float lo[3] = {-1, 0, -1}, hi[3] = {1, 0, 1};
  set_object_bb(name, lo, hi);
}

TEST_F(Picks, BoxesWithoutMeshesAndMeshesMissedInTheirBoxes) {
  square_object("square");
  place("s", "square", {0, 12, 0});
  // A mesh whose box is far larger than its one small face.
  box_object("big", {-3, -3, -3}, {3, 3, 3});
  LX_IndexedPolygons_Struct* m = static_cast<LX_IndexedPolygons_Struct*>(
      LX_Object_Of(lookup_name(&curr_scene->objects, "big"))->primitives->data);
  for (int i = 0; i < 8; ++i) m->vertices.values[i] = {m->vertices.values[i].x * 0.01f + 20, m->vertices.values[i].y * 0.01f, m->vertices.values[i].z * 0.01f};
  place("hollow", "big", {0, -6, 0});
  const LdVector down{0, -1, 0}, up{0, 1, 0};
  pick_by_ray(Lt_SELECT, {0, 20, 0}, down);
  EXPECT_EQ(pick_list_text(), "s:1") << "the square is met at its box, before a";
  Lx_Pick(Lt_METHOD, Lt_NONE, Lt_CMDSEP, Lt_CLEANUP, Lt_CMDEND);
  pick_by_ray(Lt_SELECT, {0, -20, 0}, up);
  EXPECT_EQ(pick_list_text(), "a:1") << "hollow's box is met first, its face is not";
}

}  // namespace

namespace {

TEST_F(Picks, SurfacesOfTheSelection) {
  pick_by_name(Lt_SELECT, "g");
  char** in_force = nullptr;
  char** of_objects = nullptr;
  ASSERT_EQ(Lx_Inquire_Pick(Lt_SURFACESOFSELECTED, &in_force, &of_objects, Lt_CMDEND), 0);
  ASSERT_NE(in_force, nullptr);
  ASSERT_NE(of_objects, nullptr);
  // g and everything below it inherit the default surface; the cube's
  // primitives name none of their own.
  ASSERT_NE(in_force[0], nullptr);
  EXPECT_STREQ(in_force[0], "default");
  EXPECT_EQ(in_force[1], nullptr);
  EXPECT_EQ(of_objects[0], nullptr);
  for (char** p = in_force; *p; ++p) Lx_Free_Memory(*p);
  Lx_Free_Memory(in_force);
  Lx_Free_Memory(of_objects);
  LdToken type = nullptr, mode = nullptr, multiselect = nullptr;
  ASSERT_EQ(Lx_Inquire_Pick(Lt_TYPE, &type, Lt_CMDSEP, Lt_SELECTMODE, &mode, Lt_CMDSEP, Lt_MULTISELECT, Lt_ENABLED,
                            &multiselect, Lt_CMDEND),
            0);
  EXPECT_EQ(type, Lt_INSTANCE);
  EXPECT_EQ(mode, Lt_SELECT);
  EXPECT_EQ(multiselect, Lt_OFF);
}

}  // namespace
