// Primitive inquiry and modification: addressing a primitive, the kind
// answered, boxes, the mesh sub-lists of primitives without a mesh, the
// NURB sub-list of primitives that are no patch, and the failures.
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"

using namespace scene_test;

namespace {

// A right triangle in the z = 0 plane with legs of length 1. The box checked for "obj" comes from
// it: the lowest x is 0 and the highest y is 1.
const LdVector kTriangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Adds one polygon to the object definition that is open at the time, so it has to be called
// between Lx_Object_Define and Lx_Object_End. The count is fixed at 3, so v must hold at least
// three vertices. Returns the status of Lx_Primitive, 0 when the polygon was accepted.
int polygon(const LdVector* v) {
  const LdInt three = 3;
  return Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &three, Lt_CMDSEP, Lt_VERTEX, v, Lt_CMDEND);
}

}  // namespace

// Both objects are finished before a test begins, and a test addresses a primitive by object name
// and a position counted from 0. "obj" takes three primitive calls but holds two primitives, so
// its valid positions are 0 and 1.
class PrimitiveInquiry : public SceneTest {
 protected:
  // "obj": a mesh (two polygons merged in the first one's place), then a
  // surface change; "poly": a single polygon.
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(Lx_Object_Define("obj", Lt_CMDEND), 0);
    ASSERT_EQ(polygon(kTriangle), 0);
    // The surface change does not split the mesh: the polygon added after it joins the one before
    // it at position 0, and the change itself ends up at position 1.
    ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND), 0);
    ASSERT_EQ(polygon(kTriangle), 0);
    ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Object_Define("poly", Lt_CMDEND), 0);
    ASSERT_EQ(polygon(kTriangle), 0);
    ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
    // Stops the test if the setup reported anything, so a later check for no reports speaks about
    // the test's own calls.
    ASSERT_EQ(keys(), "");
  }
};

TEST_F(PrimitiveInquiry, KindsAnsweredByPosition) {
  LdToken kind = Lt_ON;
  EXPECT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_INDEXEDPOLYGONS);
  EXPECT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "obj", 1, &kind, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_SURFACE);
  // The object keyword is given as a string literal here, and the inquiry has to accept it just as
  // it accepts Lt_OBJECT.
  EXPECT_EQ(Lx_Inquire_Primitive("object", "poly", 0, &kind, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_POLYGON);
  // The modification leaves a surface change's kind null.
  kind = Lt_ON;
  // Status 0 together with a null kind is a valid answer of the modification, so a caller cannot
  // take a null kind alone as a sign of failure.
  EXPECT_EQ(Lx_Modify_Primitive(Lt_OBJECT, "obj", 1, &kind, Lt_CMDEND), 0);
  EXPECT_EQ(kind, nullptr);
  EXPECT_EQ(Lx_Modify_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_INDEXEDPOLYGONS);
  EXPECT_EQ(keys(), "");
}

TEST_F(PrimitiveInquiry, AddressingFailuresLeaveTheKindNull) {
  // An object node with no primitives at all, needed by the ERR_PRIMINQ_NO_PRIM row.
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_OBJECT, "empty", Lt_CMDEND), 0);
  // The lambdas capture nothing, so they convert to plain function pointers and each row can have
  // its own argument list.
  const struct {
    const char* what;
    int (*call)(LdToken*);
    const char* key;
  } cases[] = {
      {"not the object keyword", [](LdToken* k) { return Lx_Inquire_Primitive(Lt_INSTANCE, "obj", 0, k, Lt_CMDEND); },
       "ERR_WRONG_TOKEN"},
      {"no such object", [](LdToken* k) { return Lx_Inquire_Primitive(Lt_OBJECT, "none", 0, k, Lt_CMDEND); },
       "ERR_FIND_OBJ"},
      {"object without primitives",
       [](LdToken* k) { return Lx_Modify_Primitive(Lt_OBJECT, "empty", 0, k, Lt_CMDEND); }, "ERR_PRIMINQ_NO_PRIM"},
      {"past the last primitive", [](LdToken* k) { return Lx_Inquire_Primitive(Lt_OBJECT, "obj", 2, k, Lt_CMDEND); },
       "ERR_PRIMINQ_BAD_NUM"},
      {"negative position", [](LdToken* k) { return Lx_Inquire_Primitive(Lt_OBJECT, "obj", -1, k, Lt_CMDEND); },
       "ERR_PRIMINQ_BAD_NUM"},
      {"missing result address",
       [](LdToken* k) { return Lx_Inquire_Primitive(Lt_OBJECT, "obj", 0, k, Lt_BOUNDINGBOX, Lt_CMDEND); },
       "ERR_UNEXPECTED_END"},
      {"unknown mesh entry",
       [](LdToken* k) {
         // Position 0 of "obj" is a mesh, so the primitive is found and the failure comes from
         // Lt_RADIUS, which is no entry of the mesh sub-list.
         return Lx_Inquire_Primitive(Lt_OBJECT, "obj", 0, k, Lt_INDEXEDPOLYGONS, Lt_RADIUS, Lt_CMDEND);
       },
       "ERR_BAD_TOKEN_LIST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, since two rows expect the same ERR_PRIMINQ_BAD_NUM and the second
    // could otherwise pass on the first one's report.
    reports().clear();
    LdToken kind = Lt_ON;
    EXPECT_EQ(c.call(&kind), 1);
    EXPECT_GE(count(c.key), 1) << keys();
    // Five rows fail while the primitive is being addressed, and those must replace the Lt_ON set
    // above with null. The other two address a valid primitive and fail later in the argument
    // list, so their kind is left unchecked.
    if (std::string(c.key) != "ERR_UNEXPECTED_END" && std::string(c.key) != "ERR_BAD_TOKEN_LIST") {
      EXPECT_EQ(kind, nullptr);
    }
  }
}

TEST_F(PrimitiveInquiry, PrimitivesWithoutAMeshOrABox) {
  const float huge = std::numeric_limits<float>::max();
  LdToken kind = nullptr;
  int count = -1, tmp_polygons = -1, normals = -1, shared = -1;
  // Results that hold something before the call, so that 0 answers show.
  LdVector* values = const_cast<LdVector*>(kTriangle);
  int* indices = &count;
  LdVector* normal_values = values;
  int* normal_indices = indices;
  float min[3], max[3];
  // A polygon keeps no box of its own and has no mesh: every mesh answer is 0.
  ASSERT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "poly", 0, &kind, Lt_BOUNDINGBOX, min, max, Lt_CMDSEP,
                                 Lt_INDEXEDPOLYGONS, Lt_VERTEX, &count, &values, &indices, Lt_NORMAL, &normals,
                                 &normal_values, &normal_indices, &shared, Lt_CMDSEP, Lt_TEMPMESH, Lt_NUMPOLYGONS,
                                 &tmp_polygons, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  // Without a box of its own the polygon answers with the widest float range, from -max to +max,
  // and not with an inverted or zero box.
  EXPECT_EQ(min[0], -huge);
  EXPECT_EQ(max[2], huge);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(normals, 0);
  EXPECT_EQ(normal_values, nullptr);
  EXPECT_EQ(normal_indices, nullptr);
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(tmp_polygons, 0);
  // A mesh has its box and no cached tessellation.
  tmp_polygons = -1;
  ASSERT_EQ(Lx_Inquire_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_BOUNDINGBOX, min, max, Lt_CMDSEP, Lt_TEMPMESH,
                                 Lt_NUMPOLYGONS, &tmp_polygons, Lt_CMDEND),
            0);
  // min and max still held the limits of the polygon's answer, so 0 and 1 show that this call
  // wrote the mesh's box.
  EXPECT_EQ(min[0], 0.0f);
  EXPECT_EQ(max[1], 1.0f);
  EXPECT_EQ(tmp_polygons, 0);
}

// Each result whose answer is checked starts at a value other than the expected one, for example
// usubdiv at 0 for an answer of -1 and reverse at null for Lt_OFF. A result the call forgets to
// write therefore fails the test.
TEST_F(PrimitiveInquiry, NurbAnswersOfAPrimitiveThatIsNoPatch) {
  LdToken kind = nullptr, subdiv = Lt_ON, reverse = nullptr, operation = Lt_ON, autoboundary = nullptr;
  int usubdiv = 0, uorder = -1, loops = -1;
  float surfdev = -1;
  double range[2] = {-1, -1};
  double* knots = range;
  double* weights = range;
  float direction[3] = {9, 9, 9};
  float untouched = 42.0f;
  // In this call Lt_CMDSEP stands between the entries of the patch sub-list, while the entries
  // inside Lt_TRIMINFO and Lt_TRIMCURVES follow one another without it.
  ASSERT_EQ(Lx_Inquire_Primitive(
                Lt_OBJECT, "obj", 0, &kind, Lt_NURBPATCH, Lt_SUBDIVTYPE, &subdiv, Lt_CMDSEP, Lt_USUBDIV, &usubdiv,
                Lt_CMDSEP, Lt_UORDER, &uorder, Lt_CMDSEP, Lt_SURFDEV, &surfdev, Lt_CMDSEP, Lt_DBLURANGE, range,
                Lt_CMDSEP, Lt_DBLUKNOTS, &knots, Lt_CMDSEP, Lt_REVERSENORMALS, Lt_ENABLED, &reverse, Lt_CMDSEP,
                Lt_UKNOTS, &untouched, Lt_CMDSEP, Lt_TRIMINFO, Lt_TRIMOPERATION, &operation, Lt_DIRECTION, direction,
                Lt_CMDSEP, Lt_TRIMCURVES, Lt_AUTOBOUNDARY, Lt_ENABLED, &autoboundary, Lt_NUMLOOPS, &loops,
                Lt_DBLWEIGHTS, &weights, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(subdiv, nullptr);
  // The defaults differ by entry: an absent subdivision count is -1, while an absent order is 0.
  EXPECT_EQ(usubdiv, -1);
  EXPECT_EQ(uorder, 0);
  EXPECT_EQ(surfdev, 0.0f);
  // The parameter range answers 0 to 1, not an empty range.
  EXPECT_EQ(range[0], 0.0);
  EXPECT_EQ(range[1], 1.0);
  EXPECT_EQ(knots, nullptr);
  EXPECT_EQ(reverse, Lt_OFF);
  // Lt_UKNOTS leaves its result address alone on a primitive that is no patch, unlike Lt_DBLUKNOTS
  // above, which writes null.
  EXPECT_EQ(untouched, 42.0f);
  EXPECT_EQ(operation, nullptr);
  EXPECT_EQ(direction[0], 0.0f);
  EXPECT_EQ(autoboundary, Lt_OFF);
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(weights, nullptr);
}

TEST_F(PrimitiveInquiry, ModifyingAPrimitiveThatIsNoPatchChangesNothing) {
  const LdFloat zero = 0;
  const LdInt twelve = 12;
  LdToken kind = nullptr;
  // The entries are well formed, so the call succeeds without a report although the mesh has no
  // patch to take them.
  EXPECT_EQ(Lx_Modify_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_NURBPATCH, Lt_SUBDIVTYPE, Lt_ADAPTIVE, Lt_SURFDEV,
                                &zero, Lt_USUBDIV, &twelve, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "");
  // A keyword outside the sub-list ends the call.
  EXPECT_EQ(Lx_Modify_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_NURBPATCH, Lt_RADIUS, &zero, Lt_CMDEND), 1);
  EXPECT_EQ(count("ERR_BAD_TOKEN_LIST"), 1) << keys();
  // The next call expects the same key, so the report just counted has to go first.
  reports().clear();
  // Lt_SUBDIVTYPE belongs to the sub-list but Lt_FRONT is not accepted as its value, and a bad
  // value fails the call as a foreign keyword does.
  EXPECT_EQ(Lx_Modify_Primitive(Lt_OBJECT, "obj", 0, &kind, Lt_NURBPATCH, Lt_SUBDIVTYPE, Lt_FRONT, Lt_CMDEND), 1);
  EXPECT_GE(count("ERR_BAD_TOKEN_LIST"), 1) << keys();
}
