// Collision records of the scene: one per instance occurrence with
// triangles, refreshed not duplicated, picked by name with every
// occurrence, dropped with their instance; the settings' refusals.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "tests/toolkit/collision/collision_test_support.h"
#include "toolkit/collision/col_lists.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/removal.h"

namespace {

using namespace collision_test;

class Records : public CollisionTest {};

int count_list(const LX_Col_Instance_List& l) {
  int n = 0;
  for (LX_Col_Instance* r = l.head; r; r = r->next) ++n;
  return n;
}

TEST_F(Records, OccurrencesRecordsAndPicking) {
  box_object("cube", {0, 0, 0}, {1, 1, 1});
  box_object("plank", {0, 0, 0}, {4, 0.25f, 2});
  // Two occurrences of "c" through the two instances of "holder".
  add_object("holder");
  add_instance("cube", "c");
  Lx_Attach(Lt_INSTANCE, "c", Lt_OBJECT, "holder", Lt_CMDEND);
  place("h1", "holder", {0, 0, 0});
  place("h2", "holder", {10, 0, 0});
  place("p", "plank", {0, -5, 0});

  LX_Col_Det_Update_Instance_List(nullptr);
  ASSERT_EQ(count_list(unpicked_list), 3);
  const std::vector<LX_Col_Instance*> first = all_records();
  LX_Col_Det_Update_Instance_List(nullptr);
  EXPECT_EQ(all_records(), first) << "a second update adds none";
  EXPECT_EQ(LX_Col_Det_Get_Step_Size(), 0.25f) << "the smallest box width";

  // The two records of "c" have different paths and one shared object.
  std::vector<LX_Col_Instance*> cs;
  for (LX_Col_Instance* r : first)
    if (std::string(r->node->name) == "c") cs.push_back(r);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_FALSE(same_name(cs[0]->name, cs[1]->name));
  EXPECT_EQ(cs[0]->object, cs[1]->object);
  EXPECT_EQ(cs[0]->object->use_count, 2);
  EXPECT_NE(cs[0]->matrix.m[3][0], cs[1]->matrix.m[3][0]);

  LX_Col_Det_Add_Selected_Instance("c");
  ASSERT_NE(picked_list, nullptr);
  EXPECT_EQ(count_list(*picked_list), 2) << "picked together";
  LX_Col_Det_Add_Selected_Instance("c");
  EXPECT_EQ(picked_list->next, nullptr) << "a second pick of the name does nothing";
  EXPECT_EQ(count_list(unpicked_list), 1);
  EXPECT_EQ(LX_Col_Det_Remove_Selected_Instance("nothing"), 0);
  EXPECT_EQ(LX_Col_Det_Remove_Selected_Instance("c"), 1);
  EXPECT_EQ(picked_list, nullptr);
  EXPECT_EQ(count_list(unpicked_list), 3);
}

TEST_F(Records, ObjectsWithoutTrianglesGetNoRecord) {
  // A mesh of one two-corner polygon: a line, no triangle.
  Comm_Type* object = add_object("line");
  curr_scene->curr_object = object;
  LX_IndexedPolygons_Struct* m = alloc_indexedpolygons(1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  m->vertices_per_polygon[0] = 2;
  m->vertices.values[0] = {0, 0, 0};
  m->vertices.values[1] = {1, 0, 0};
  m->vertices.indices[0] = 1;
  m->vertices.indices[1] = 2;
  update_indexedpolygon_poly_flags(m);
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  place("l", "line", {0, 0, 0});
  box_object("cube", {0, 0, 0}, {1, 1, 1});
  place("c", "cube", {3, 0, 0});

  LX_Col_Det_Update_Instance_List(nullptr);
  ASSERT_EQ(all_records().size(), 1u);
  EXPECT_EQ(std::string(all_records()[0]->node->name), "c");
  LX_Col_Det_Add_Selected_Instance("l");
  EXPECT_EQ(count("COL_UNABLE_TO_PICK_INSTANCE"), 0);
  float v[3] = {1, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("l", v), 1) << "an empty moving set moves nothing";
}

TEST_F(Records, DeletingAnInstanceDropsItsRecords) {
  box_object("cube", {0, 0, 0}, {1, 1, 1});
  place("a", "cube", {0, 0, 0});
  create_null_instance("g");
  Lx_Attach(Lt_INSTANCE, "g", Lt_INSTANCE, "world", Lt_CMDEND);
  place("b", "cube", {3, 0, 0}, 1.0f, "g");
  place("child", "cube", {6, 0, 0}, 1.0f, "g");
  LX_Col_Det_Update_Instance_List(nullptr);
  LX_Col_Det_Add_Selected_Instance("a");
  std::string names;
  for (LX_Col_Instance* r : all_records()) names += std::string(r->node->name) + " ";
  ASSERT_EQ(all_records().size(), 3u) << names << vx_reports::key_list(vx_reports::Join::blank_between);
  // The paths of b and child pass through g: both go.
  Lx_Remove(Lt_INSTANCE, "g", Lt_CMDEND);
  ASSERT_EQ(all_records().size(), 1u);
  EXPECT_EQ(std::string(all_records()[0]->node->name), "a");
  // A picked record goes too.
  Lx_Remove(Lt_INSTANCE, "a", Lt_CMDEND);
  EXPECT_TRUE(all_records().empty());
  float v[3] = {1, 0, 0};
  EXPECT_EQ(LX_Col_Det_Move_Instance("a", v), 1);
}

TEST_F(Records, SettingsRefuseWhatWouldNotEnd) {
  box_object("cube", {0, 0, 0}, {1, 1, 1});
  place("a", "cube", {0, 0, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float step : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
    LX_Col_Det_Set_Step_Size(1, step);
    EXPECT_EQ(LX_Col_Det_Get_Step_Size(), 0.5f) << step;
    EXPECT_EQ(LX_Col_Det_Did_User_Set_Step_Size(), 0);
  }
  EXPECT_EQ(count("COL_BAD_STEP_SIZE"), 4);
  LX_Col_Det_Set_Collision_Distance_Tolerance(nan);
  EXPECT_EQ(LX_Col_Det_Get_Collision_Distance_Tolerance(), 2e-6f);
  LX_Col_Det_Set_Maximum_Number_Of_Sliding_Iterations(-2);
  EXPECT_EQ(LX_Col_Det_Get_Maximum_Number_Of_Sliding_Iterations(), 20);
  LX_Col_Det_Set_Sliding_Tolerance(2e-6f);
  EXPECT_EQ(LX_Col_Det_Get_Sliding_Tolerance(), 2e-5f);

  // The algorithm changes while no record exists, not after.
  EXPECT_EQ(Lx_Option(Lt_COLLISIONDETECTION, Lt_ALGORITHM, Lt_SLIDINGBOX, Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Option(Lt_COLLISIONDETECTION, Lt_ALGORITHM, Lt_AXISALIGNED, Lt_CMDEND), 0);
  LX_Col_Det_Update_Instance_List(nullptr);
  EXPECT_NE(Lx_Option(Lt_COLLISIONDETECTION, Lt_ALGORITHM, Lt_SLIDINGBOX, Lt_CMDEND), 0);
  EXPECT_EQ(count("COL_ALGORITHM_IN_USE"), 1);
  LdToken kind = nullptr;
  Lx_Inquire_Option(Lt_COLLISIONDETECTION, Lt_ALGORITHM, &kind, Lt_CMDEND);
  EXPECT_EQ(kind, Lt_AXISALIGNED);
}

}  // namespace
namespace {

// Unlinks and frees the first primitive of the object.
Comm_Type* remove_first_primitive(const char* object_name) {
  Comm_Type* object = lookup_name(&curr_scene->objects, object_name);
  LX_Prim_Node* prim = LX_Object_Of(object)->primitives;
  LX_Unlink_Prim(object, prim);
  delete_primitive_subdata(prim, 1, 1);
  std::free(prim);
  return object;
}

// The mesh primitive of the object is freed and another of the same size
// made in its place (the allocator may well hand it the same addresses),
// holding the box lo..hi.
void replace_mesh(const char* object_name, std::array<float, 3> lo, std::array<float, 3> hi) {
  add_triangle_mesh(remove_first_primitive(object_name), box_triangles(lo.data(), hi.data()));
}

// A client changes the primitives of a wall's object after the records
// were made. The next update, even of another instance of the object
// only, gives every record of the object the triangles it has now: the
// cube driven at the wall stops where the wall now is.
TEST_F(Records, CollisionObjectsFollowTheirPrimitives) {
  box_object("cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  const float free = -1;
  const struct {
    const char* what;
    std::function<void(const char* wall)> change;
    float stop;  // where the cube's face stops, or free
  } cases[] = {
      {"the facing side deleted (the back stops it)",
       [](const char* wall) {
         unsigned char flags[12] = {};
         flags[8] = flags[9] = 1;  // the two triangles at x = 2
         ASSERT_EQ(Lx_Manipulate_IndexedPolygons(wall, 0, Lt_DELETESUBSET, flags, Lt_CMDEND), 2);
       },
       2.2f},
      {"a copy added one nearer",
       [](const char* wall) {
         unsigned char flags[12];
         std::fill(flags, flags + 12, 1);
         LdMatrix m;
         make_identity(&m);
         m.m[3][0] = -1;
         ASSERT_EQ(Lx_Manipulate_IndexedPolygons(wall, 0, Lt_COPYSUBSET, wall, flags, Lt_MATRIX, &m, Lt_CMDEND), 12);
       },
       1.0f},
      {"the mesh replaced by one as large, nearer",
       [](const char* wall) { replace_mesh(wall, {1, -20, -20}, {1.2f, 20, 20}); }, 1.0f},
      {"the primitive given a matrix that moves it away",
       [](const char* wall) {
         LX_Prim_Node* prim = LX_Object_Of(lookup_name(&curr_scene->objects, wall))->primitives;
         prim->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("test", 1, 0, sizeof(LdMatrix)));
         make_identity(prim->matrix);
         prim->matrix->m[3][1] = 100;
       },
       free},
      {"every primitive removed", [](const char* wall) { remove_first_primitive(wall); }, free},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string n = std::to_string(i);
    const std::string wall = "wall" + n, cube = "c" + n, group = "g" + n;
    const float z = 100.0f * static_cast<float>(i++);
    box_object(wall.c_str(), {2, -20, -20}, {2.2f, 20, 20});
    place(cube.c_str(), "cube", {0, 0, z});
    place(("w" + n).c_str(), wall.c_str(), {0, 0, z});
    create_null_instance(group.c_str());
    Lx_Attach(Lt_INSTANCE, group.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
    place(("far" + n).c_str(), wall.c_str(), {0, 0, z + 50}, 1.0f, group.c_str());
    LX_Col_Det_Update_Instance_List(nullptr);
    LX_Col_Det_Add_Selected_Instance(cube.c_str());
    c.change(wall.c_str());
    LX_Col_Det_Update_Instance_List(group.c_str());
    float v[3] = {5, 0, 0};
    const int result = LX_Col_Det_Move_Instance(cube.c_str(), v);
    if (c.stop == free) {
      EXPECT_EQ(result, 1) << c.what;
      EXPECT_FLOAT_EQ(v[0], 5) << c.what;
    } else {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_NEAR(v[0] + 0.5f, c.stop, 2e-3f) << c.what;
    }
    LX_Col_Det_Destroy_Selected_Instance_List();
  }
}

}  // namespace
