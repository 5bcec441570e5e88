// Picks of primitives that are not where their object's coordinates put
// them: a mesh placed by its own matrix (scaled and moved), with and
// without a box of the object, by ray, in instance and polygon mode, and by
// window; and a user-defined primitive whose box only its callback knows.
#include "tests/toolkit/raytrace/pick_test_support.h"
#include "toolkit/runtime/api/lx_userdefined.h"
#include "toolkit/runtime/memory.h"

namespace {

using namespace pick_test;

// The unit cube about the origin as a mesh, which its primitive's matrix
// doubles and moves to x = 10; the object's box (when kept) is where that
// puts it.
LX_IndexedPolygons_Struct* moved_cube(const char* name, bool object_box) {
  LX_IndexedPolygons_Struct* mesh = box_object(name, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  LX_Object_Struct* object = LX_Object_Of(lookup_name(&curr_scene->objects, name));
  LX_Prim_Node* prim = object->primitives;
  prim->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("moved_cube()", 1, 0, sizeof(LdMatrix)));
  make_identity(prim->matrix);
  scale_matrix(prim->matrix, 2, 2, 2, 0);
  trans_matrix(prim->matrix, 10, 0, 0, 0);
  if (object_box) {
    const float lo[3] = {9, -1, -1}, hi[3] = {11, 1, 1};
    set_object_bb(name, lo, hi);
  } else {
    std::free(object->bbox);
    object->bbox = nullptr;
  }
  return mesh;
}

class PrimitivePicks : public PickTest {};

TEST_F(PrimitivePicks, MeshesArePickedWhereTheirMatricesPutThem) {
  const LdVector down{0, -1, 0};
  for (const bool object_box : {true, false}) {
    const std::string what = object_box ? "with the object's box" : "with the primitive's box only";
    const std::string name = object_box ? "boxed" : "bare";
    LX_IndexedPolygons_Struct* mesh = moved_cube(name.c_str(), object_box);
    place("m", name.c_str(), {0, 0, 0});
    // Straight down onto the doubled cube's top, y = 1, at x = 10.
    pick_by_ray(Lt_SELECT, {10.5f, 20, 0}, down);
    EXPECT_EQ(pick_list_text(), "m:1") << what;
    EXPECT_FLOAT_EQ(pick_info()->nearest_distance, 19.0f) << what;
    // Where the mesh would be without its matrix there is nothing.
    Lx_Pick(Lt_METHOD, Lt_NONE, Lt_CMDSEP, Lt_CLEANUP, Lt_CMDEND);
    pick_by_ray(Lt_SELECT, {0, 20, 0}, down);
    EXPECT_EQ(pick_list_text(), "") << what;
    // One polygon, the top face.
    Lx_Pick(Lt_TYPE, Lt_POLYGON, Lt_CMDEND);
    pick_by_ray(Lt_SELECT, {10.5f, 20, 0.5f}, down);
    ASSERT_NE(mesh->selection, nullptr) << what;
    EXPECT_EQ(std::count(mesh->selection, mesh->selection + 6, 1), 1) << what;
    EXPECT_EQ(mesh->selection[3], 1) << what << ": the face at y = 0.5 of the unit cube";
    Lx_Pick(Lt_TYPE, Lt_INSTANCE, Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, "m", Lt_CMDEND);
  }
}

TEST_F(PrimitivePicks, WindowsClipMeshesWhereTheirMatricesPutThem) {
  moved_cube("bare", false);
  place("m", "bare", {0, 0, 0});
  box_object("plain", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  place("a", "plain", {0, 0, 0});
  // The default camera looks at the origin from (10, 10, 10): a window of
  // its middle sees a, at the origin, and not m's mesh, at x = 10.
  const float aspect = 1.0f, middle[4] = {0.45f, 0.45f, 0.55f, 0.55f};
  Lx_Pick(Lt_MULTISELECT, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  ASSERT_EQ(Lx_Pick(Lt_SELECTMODE, Lt_SELECT, Lt_CMDSEP, Lt_METHOD, Lt_BYWINDOW, Lt_CAMERA, "default",
                    Lt_IMAGEASPECTRATIO, &aspect, Lt_CROPWINDOW, middle, Lt_ALLINSIDE, Lt_ENABLED, Lt_OFF, Lt_CMDEND),
            1);
  EXPECT_EQ(pick_list_text(), "a:1");
}

// The client of a user-defined primitive: the box -1..1 on request 5, no
// polygons.
void boxed_client(UserDefinedPrim_CBI_Struct* r) {
  static float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  r->status = LX_UDP_OK;
  if (r->request == LX_UDP_BBOX) {
    r->box_min = lo;
    r->box_max = hi;
    r->answered |= LX_UDP_BOX;
  } else if (r->request == LX_UDP_NEXT_POLYGON) {
    r->status = LX_UDP_NO_MORE;
  }
}

TEST_F(PrimitivePicks, UserDefinedPrimitivesByTheBoxTheirCallbacksGive) {
  ASSERT_EQ(Lx_Object_Define("udp", Lt_CMDEND), 0);
  const LdInt w1 = 0, w2 = 0;
  ASSERT_EQ(Lx_Primitive(Lt_USERDEFINED, reinterpret_cast<void*>(boxed_client), &w1, &w2, Lt_CMDEND), 0);
  Lx_Object_End(Lt_CMDEND);
  ASSERT_EQ(LX_Object_Of(lookup_name(&curr_scene->objects, "udp"))->bbox, nullptr);
  place("u", "udp", {0, 0, 0});
  pick_by_ray(Lt_SELECT, {0.5f, 20, 0}, {0, -1, 0});
  EXPECT_EQ(pick_list_text(), "u:1");
  EXPECT_FLOAT_EQ(pick_info()->nearest_distance, 19.0f) << "met at the top of its box";
}

}  // namespace
