// Object definition: the bracket and its failures, the merge of loose
// polygons into one mesh at the end, and Lx_Object / Lx_Inquire_Object on
// finished objects.
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/geometry/indexed_polygons.h"

using namespace scene_test;

namespace {

// Drives objects from Lx_Object_Define through their primitives to Lx_Object_End and checks what
// is left afterwards. Results are read in two ways: object_record and kinds_of look at the
// internal record, while the Lx_Inquire calls fetch the same state through the public interface.
// The flag curr_scene->inside_object_definition ties the calls together, since an inquiry or a
// second define aborts while it is set. Argument lists consist of groups split by Lt_CMDSEP and
// closed by Lt_CMDEND, with input numbers such as vertex counts passed by address.
const LdVector kTriangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// Lies at z = 1 and reaches x = 2, while the triangle lies at z = 0 and reaches x = 1, so a box
// around both differs from the box of either.
const LdVector kQuad[4] = {{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};

// Adds a whole polygon in one call and needs an open object definition. The count is a parameter
// so that it has an address to pass.
int polygon(const LdVector* v, LdInt n) { return Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &n, Lt_CMDSEP, Lt_VERTEX, v, Lt_CMDEND); }

// A polygon vertex by vertex, with a normal before each vertex.
void polygon_by_data(const LdVector* v, int n) {
  // The ASSERT macros return from the function they stand in, so this helper has to be void, and a
  // failure ends the helper but not the calling test.
  ASSERT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
  const LdVector up{0, 0, 2};
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(Lx_Polygon_Data(Lt_NORMAL, &up, Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Polygon_Data(Lt_VERTEX, &v[i], Lt_CMDEND), 0);
  }
  ASSERT_EQ(Lx_Polygon_End(Lt_CMDEND), 0);
}

// Gives null for an unknown name, so a test can check for presence without touching the record.
LX_Object_Struct* object_record(const char* name) {
  Comm_Type* o = find_object(name);
  return o ? LX_Object_Of(o) : nullptr;
}

// Lists the kind numbers in the order of the primitives, each followed by a blank, which is why
// the expected strings end in one. The object has to exist.
std::string kinds_of(const char* name) {
  std::string kinds;
  for (const LX_Prim_Node* p = object_record(name)->primitives; p; p = p->next) kinds += std::to_string(p->kind) + " ";
  return kinds;
}

}  // namespace

class ObjectDefine : public SceneTest {};

TEST_F(ObjectDefine, EndingWithNothingDeletesTheObjectAndFreesItsName) {
  ASSERT_EQ(Lx_Object_Define("empty", Lt_CMDEND), 0);
  EXPECT_EQ(curr_scene->inside_object_definition, 1);
  EXPECT_NE(object_record("empty"), nullptr);  // the name is taken during the definition
  // The result is 1 because the object is thrown away, even though the bracket itself was used
  // correctly.
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_OBJ_DELETE ");
  EXPECT_EQ(lookup_name(&curr_scene->objects, "empty"), nullptr);
  EXPECT_EQ(curr_scene->inside_object_definition, 0);
  // The define succeeds a second time only if the deletion also released the name.
  EXPECT_EQ(Lx_Object_Define("empty", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 1);
}

TEST_F(ObjectDefine, ASurfaceChangeAloneKeepsTheObject) {
  // One surface exists and the other does not. The unknown one is accepted without a report, both
  // when it is set and when the object ends.
  for (const char* surface : {"default", "no_such_surface"}) {
    SCOPED_TRACE(surface);
    reports().clear();
    // Both objects stay in the same scene, so they need different names.
    const std::string name = std::string("o_") + surface;
    ASSERT_EQ(Lx_Object_Define(name.c_str(), Lt_CMDEND), 0);
    EXPECT_EQ(Lx_Primitive(Lt_SURFACE, surface, Lt_CMDEND), 0);
    EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 0);
    EXPECT_EQ(keys(), "");
    ASSERT_NE(object_record(name.c_str()), nullptr);
    int primitives = -1;
    // A non-null start value tells a link that was set to null apart from one that was never
    // written.
    const char* link = "unset";
    EXPECT_EQ(Lx_Inquire_Object(name.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDSEP, Lt_SURFACELINK, &link,
                                Lt_CMDEND),
              0);
    // Before any geometry the surface becomes the object's own.
    EXPECT_EQ(primitives, 0);
    if (std::strcmp(surface, "default") == 0)
      EXPECT_STREQ(link, "default");
    else
      EXPECT_EQ(link, nullptr);
  }
}

TEST_F(ObjectDefine, BracketFailures) {
  // End without a definition.
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_END_OBJECT"), 1);
  // A name that is taken opens nothing.
  make_object("taken");
  EXPECT_EQ(Lx_Object_Define("taken", Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_EXISTS_OBJ"), 1);
  EXPECT_EQ(curr_scene->inside_object_definition, 0);
  // A define without its end word opens nothing.
  EXPECT_EQ(Lx_Object_Define("a", Lt_CMDSEP), 1);
  EXPECT_EQ(count("ERR_CMDEND_EXPECTED2"), 1);
  // The missing end word is noticed without leaving a half-made object under the name.
  EXPECT_EQ(lookup_name(&curr_scene->objects, "a"), nullptr);

  // Nesting is fatal; the open definition survives.
  ASSERT_EQ(Lx_Object_Define("outer", Lt_CMDEND), 0);
  // A fatal report reaches the test as an LX_Abort exception, so the lines after it can look at
  // the state it left.
  EXPECT_THROW(Lx_Object_Define("inner", Lt_CMDEND), LX_Abort);
  EXPECT_EQ(count("FATAL_INSIDE_OBJ_DEF"), 1);
  // So is any call behind the full entry guard.
  EXPECT_THROW(Lx_Inquire_Object("taken", Lt_CMDEND), LX_Abort);
  // The reports are not cleared in between, so the count includes the nested define above.
  EXPECT_EQ(count("FATAL_INSIDE_OBJ_DEF"), 2);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "inner"), nullptr);
  // An end with a wrong end word leaves the definition open.
  EXPECT_EQ(Lx_Object_End(Lt_CMDSEP), 1);
  EXPECT_EQ(curr_scene->inside_object_definition, 1);
  // The polygon goes into "outer", which shows that the definition is not just flagged as open but
  // still usable.
  ASSERT_EQ(polygon(kTriangle, 3), 0);
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(kinds_of("outer"), "302 ");
}

TEST_F(ObjectDefine, AnOpenPolygonIsDroppedAtTheEnd) {
  ASSERT_EQ(Lx_Object_Define("o", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Polygon_Data(Lt_VERTEX, &kTriangle[0], Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 1);
  // The order tells the story: the open polygon is noticed, its primitive is removed, and then the
  // object is deleted because nothing is left in it.
  EXPECT_EQ(keys(), "ERR_END_OBJ_POLY ERR_REMOVE_PRIM ERR_OBJ_DELETE ");
  // The flag has to be cleared together with the polygon, or the next definition would begin with
  // a polygon that no longer exists.
  EXPECT_EQ(curr_scene->polygon_open, 0);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "o"), nullptr);

  // With a finished polygon before it, the object stays with that one.
  ASSERT_EQ(Lx_Object_Define("p", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(kTriangle, 3), 0);
  ASSERT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
  // The same dropped polygon does not make the end fail here, because the finished triangle keeps
  // the object alive.
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(kinds_of("p"), "302 ");
}

TEST_F(ObjectDefine, TwoPolygonsMergeIntoOneMesh) {
  ASSERT_EQ(Lx_Object_Define("two", Lt_CMDEND), 0);
  // The two polygons differ on purpose: this one is built vertex by vertex with normals, the quad
  // in a single call without them, and a surface change stands between them.
  polygon_by_data(kTriangle, 3);
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(kQuad, 4), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  // The polygons became one mesh in the first one's place, before the
  // surface change, which the second one's polygon carries in the mesh.
  EXPECT_EQ(kinds_of("two"), "410 433 ");

  LdToken kind = nullptr;
  int polygons = 0, vertices = 0;
  std::int16_t* per_polygon = nullptr;
  LdVector* values = nullptr;
  int* indices = nullptr;
  // The 0 asks for the first primitive, which is the merged mesh.
  ASSERT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "two", 0, &kind, Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons,
                                 Lt_VERTICESPERPOLY, &per_polygon, Lt_VERTEX, &vertices, &values, &indices,
                                 Lt_CMDEND),
            0);
  EXPECT_EQ(kind, Lt_INDEXEDPOLYGONS);
  // This has to stop the test on a mismatch, because the next lines index per_polygon by polygon.
  ASSERT_EQ(polygons, 2);
  EXPECT_EQ(per_polygon[0], 3);
  EXPECT_EQ(per_polygon[1], 4);
  // Corner by corner, the polygons' vertices in their order.
  const LdVector* expected[7] = {&kTriangle[0], &kTriangle[1], &kTriangle[2], &kQuad[0], &kQuad[1], &kQuad[2], &kQuad[3]};
  for (int c = 0; c < 7; ++c) {
    // Indices count from 1, so index 1 means values[0]. Both bounds are checked before the index
    // is used, and going through the indices leaves the mesh free to store its vertices in another
    // order.
    ASSERT_GE(indices[c], 1);
    ASSERT_LE(indices[c], vertices);
    const LdVector& v = values[indices[c] - 1];
    EXPECT_EQ(v.x, expected[c]->x) << c;
    EXPECT_EQ(v.y, expected[c]->y) << c;
    EXPECT_EQ(v.z, expected[c]->z) << c;
  }
  // The box covers both polygons.
  float min[3], max[3];
  ASSERT_EQ(Lx_Inquire_Object("two", Lt_BOUNDINGBOX, min, max, Lt_CMDEND), 0);
  // The minimum z of 0 comes from the triangle, while the maximum x of 2 and the maximum z of 1
  // come from the quad.
  EXPECT_EQ(min[2], 0.0f);
  EXPECT_EQ(max[0], 2.0f);
  EXPECT_EQ(max[2], 1.0f);
}

TEST_F(ObjectDefine, OnePolygonOrMeshesAloneAreNotMerged) {
  ASSERT_EQ(Lx_Object_Define("one", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(kTriangle, 3), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(kinds_of("one"), "302 ");

  // The corner indices count from 1 here as well, so they name the three vertices of kTriangle.
  LdInt triangle[3] = {1, 2, 3};
  const LdInt polygons = 1, three = 3, per_polygon[1] = {3};
  ASSERT_EQ(Lx_Object_Define("meshes", Lt_CMDEND), 0);
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                           Lt_CMDSEP, Lt_VERTEX, &three, kTriangle, triangle, Lt_CMDEND),
              0);
  // Meshes do not count towards the merge: with two of them and one loose polygon there is just
  // one candidate, and everything stays as it was added.
  ASSERT_EQ(polygon(kQuad, 4), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  EXPECT_EQ(kinds_of("meshes"), "410 410 302 ");
}

TEST_F(ObjectDefine, ChangingAndInquiringAnObject) {
  // This object holds attached instances instead of primitives.
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_OBJECT, "holder", Lt_CMDEND), 0);
  for (const char* child : {"c0", "c1"}) {
    ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, child, Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, child, Lt_OBJECT, "holder", Lt_CMDEND), 0);
  }
  const float huge = std::numeric_limits<float>::max();
  float min[3], max[3];
  ASSERT_EQ(Lx_Inquire_Object("holder", Lt_BOUNDINGBOX, min, max, Lt_CMDEND), 0);
  // Without primitives or a box of its own, the object gets the widest box a float can express,
  // from the lowest value to the highest, not an empty one.
  EXPECT_EQ(min[0], -huge);
  EXPECT_EQ(max[2], huge);

  const LdVector lo{-1, -2, -3}, hi{1, 2, 3};
  LdAxes axes{};
  axes.scale = 7.0f;
  axes.axes_valid = 1;
  // It captures nothing, so the unary + below can turn it into a plain function pointer; the
  // closure itself could not be cast to void*.
  auto callback = [](LX_DisplayList_Request*, std::int32_t*) {};
  const LdInt p1 = 11, p3 = 33;
  // Sets five things in one call. The callback group names its third parameter first and its first
  // one last, so the order inside that group is free.
  ASSERT_EQ(Lx_Object("holder", Lt_BOUNDINGBOX, &lo, &hi, Lt_CMDSEP, Lt_LOCALAXES, &axes, Lt_CMDSEP, Lt_OPENED,
                      Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_DISPLAYLISTCALLBACK, Lt_PARAM3, &p3, Lt_CBPTR,
                      reinterpret_cast<void*>(+callback), Lt_PARAM1, &p1, Lt_CMDSEP, Lt_RESETMATRIX, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");

  // Children are numbered from 0, so with two of them position 2 is one past the end.
  const LdInt zero = 0, two = 2;
  int children = 0, instances = -1, param1 = 0, param3 = 0;
  const char* first = nullptr;
  // Starts non-null so that the null expected for the missing child proves that the result was
  // written.
  const char* past = "unset";
  LdAxes* axes_ptr = nullptr;
  LdToken opened = nullptr;
  void* cb = nullptr;
  LdMatrix m;
  // Reads everything back in one call, again with one group per item.
  ASSERT_EQ(Lx_Inquire_Object("holder", Lt_BOUNDINGBOX, min, max, Lt_CMDSEP, Lt_NUMCHILDREN, &children, Lt_CMDSEP,
                              Lt_CHILDINSTANCE, &zero, &first, Lt_CMDSEP, Lt_CHILDINSTANCE,
                              &two, &past, Lt_CMDSEP, Lt_NUMINSTANCES, &instances, Lt_CMDSEP,
                              Lt_LOCALAXES, &axes_ptr, Lt_CMDSEP, Lt_OPENED, Lt_ENABLED, &opened, Lt_CMDSEP,
                              Lt_DISPLAYLISTCALLBACK, Lt_CBPTR, &cb, Lt_PARAM1, &param1, Lt_PARAM3, &param3,
                              Lt_CMDSEP, Lt_MATRIX, &m, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(min[1], -2.0f);
  EXPECT_EQ(max[2], 3.0f);
  EXPECT_EQ(children, 2);
  EXPECT_STREQ(first, "c0");
  // Asking past the last child gives null and no report, as the empty keys() above shows.
  EXPECT_EQ(past, nullptr);
  // The attached children are not instances of this object, so they do not add to the count.
  EXPECT_EQ(instances, 0);
  // The inquiry hands out the record's own axes pointer and not a copy. The test stops on a
  // mismatch, because the next line reads through it.
  ASSERT_EQ(axes_ptr, object_record("holder")->axes);
  EXPECT_EQ(axes_ptr->scale, 7.0f);
  EXPECT_EQ(opened, Lt_OFF);
  EXPECT_EQ(cb, reinterpret_cast<void*>(+callback));
  EXPECT_EQ(param1, 11);
  EXPECT_EQ(param3, 33);
  // Lt_RESETMATRIX leaves ones on the diagonal and no translation; one entry of each is sampled.
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[3][0], 0.0f);
}

TEST_F(ObjectDefine, ObjectCallFailures) {
  make_object("o");
  // The status is kept apart from the key because a report does not imply failure: the reversed
  // box is reported, yet the call returns 0.
  const struct {
    const char* what;
    int (*call)();
    const char* key;
    int status;
  } cases[] = {
      {"no such object", [] { return Lx_Object("none", Lt_RESETMATRIX, Lt_CMDEND); }, "ERR_FIND_OBJ", 1},
      {"box min above max", [] {
         // Just x is reversed, 1 against 0, while y and z are in order, so one bad axis is enough
         // for the report.
         static const LdVector a{1, 1, 1}, b{0, 2, 2};
         return Lx_Object("o", Lt_BOUNDINGBOX, &a, &b, Lt_CMDEND);
       },
       "ERR_BB_MIN_MAX", 0},
      {"convert neither all nor primitive", [] { return Lx_Object("o", Lt_CONVERTTOIP, Lt_OBJECT, Lt_CMDEND); },
       "ERR_WRONG_TOKEN_2", 1},
      {"projection out of order", [] { return Lx_Object("o", Lt_APPLYTXTRPROJ, Lt_INSTANCE, "i", Lt_CMDEND); },
       "ERR_WRONG_TOKEN_2", 1},
      {"missing separator", [] { return Lx_Object("o", Lt_RESETMATRIX, Lt_RESETMATRIX, Lt_CMDEND); },
       "ERR_CMDSEP_EXPECTED", 1},
      {"unknown item last", [] { return Lx_Inquire_Object("o", Lt_CAMERA, Lt_CMDEND); }, "ERR_BAD_TOKEN2", 1},
      {"missing result address", [] { return Lx_Inquire_Object("o", Lt_NUMCHILDREN, Lt_CMDEND); },
       "ERR_UNEXPECTED_END", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the reports of the previous case, since several rows expect the same key.
    reports().clear();
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(count(c.key), 1) << keys();
  }
  // A list that ends right after the conversion keyword does nothing.
  reports().clear();
  EXPECT_EQ(Lx_Object("o", Lt_TRIANGULATE, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  // An unknown item in the middle is skipped; the items after it count.
  reports().clear();
  int primitives = -1;
  // The result is 0 here but 1 in the table row where the unknown item comes last, so an item that
  // succeeds afterwards decides the status.
  EXPECT_EQ(Lx_Inquire_Object("o", Lt_CAMERA, Lt_CMDSEP, Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2 ");
  // make_object gives the object one primitive by default, so 1 shows that the item after the
  // skipped one was answered.
  EXPECT_EQ(primitives, 1);
}
