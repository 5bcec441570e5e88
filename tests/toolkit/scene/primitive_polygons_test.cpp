// Polygons built datum by datum and from arrays, surface changes and
// user-defined primitives through Lx_Primitive, and the rules every kind
// shares: refused outside a definition or with a polygon open, items
// skipped or refused, and only finished primitives counted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/surface_record.h"

using namespace scene_test;

namespace {

// Five corners in the z = 0 plane. Calls that ask for two or three vertices read the first ones of
// this array.
const LdVector kPentagon[5] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}};

// The data list of the object's last primitive as "kind kind ...".
std::string data_kinds() {
  // Reads the last primitive made, whether it is finished or a polygon still open. The cast of its
  // data below is valid because the kind was checked first.
  const LX_Prim_Node* prim = curr_scene->curr_prim;
  std::string kinds;
  // "none" keeps a missing polygon apart from a polygon without data, which gives an empty string.
  // Each kind is followed by a space, so expected texts end in one.
  if (!prim || prim->kind != LX_PRIM_POLYGON) return "none";
  for (const Data_Type* d = static_cast<const LX_Polygon_Struct*>(prim->data)->list.head; d; d = d->next)
    kinds += std::to_string(d->kind) + " ";
  return kinds;
}

// Lx_Primitive with the words of a table row, padded with ends.
int primitive(LdToken kind, std::vector<const void*> w) {
  // A variadic call cannot take its arguments from a vector, so 16 words are passed one by one.
  // Padding with Lt_CMDEND ends the list wherever the row stops; a row of more than 16 words would
  // be cut off.
  w.resize(16, Lt_CMDEND);
  return Lx_Primitive(kind, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13],
                      w[14], w[15]);
}

// Counts the nodes really linked to the object, which is not the same as curr_scene->prim_count.
// The object must exist, because the lookup result is used without a check.
int primitives_of(const char* object) {
  int n = 0;
  for (const LX_Prim_Node* p = LX_Object_Of(find_object(object))->primitives; p; p = p->next) ++n;
  return n;
}

}  // namespace

// Each test starts inside the open definition of "o", since polygon calls outside a definition are
// refused with ERR_NOT_DEFINING. Tests that need the object finished end it themselves.
class PolygonCalls : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(Lx_Object_Define("o", Lt_CMDEND), 0);
  }
  // Begin, n vertices each with the given extras, End; End's status.
  int polygon(int n, int textures, int tangent_pairs) {
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot be
    // used in a function that returns int.
    EXPECT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
    const float uv[2] = {0.5f, 0.25f};
    const LdVector u{1, 0, 0}, v{0, 1, 0};
    // The extras go to the first vertices and are sent ahead of the vertex they belong to. With n
    // = 5 and textures = 1, the first vertex alone gets a texture; with n = 4 and tangent_pairs =
    // 6, the loop ends after four pairs.
    for (int i = 0; i < n; ++i) {
      if (i < textures) {
        EXPECT_EQ(Lx_Polygon_Data(Lt_TEXTURE, uv, Lt_CMDEND), 0);
      }
      if (i < tangent_pairs) {
        EXPECT_EQ(Lx_Polygon_Data(Lt_TANGENTS, &u, &v, Lt_CMDEND), 0);
      }
      EXPECT_EQ(Lx_Polygon_Data(Lt_VERTEX, &kPentagon[i % 5], Lt_CMDEND), 0);
    }
    return Lx_Polygon_End(Lt_CMDEND);
  }
};

// The rows pin down what End accepts: at least three vertices, and tangents for no vertex, for
// one, or for each of them. Two pairs on five vertices are refused, as is one texture on five
// vertices.
TEST_F(PolygonCalls, EndChecksVerticesTexturesAndTangents) {
  const struct {
    int vertices, textures, tangent_pairs;
    const char* key;  // null: accepted
  } cases[] = {
      {3, 0, 0, nullptr},       {2, 0, 0, "ERR_2_VERT"},    {4, 4, 0, nullptr},
      {5, 1, 0, "ERR_POLY_TXTR"}, {5, 0, 1, nullptr},        {5, 0, 2, "ERR_POLY_TANGS"},
      {5, 0, 5, nullptr},       {4, 0, 6, nullptr},
  };
  // Grows with the accepted rows and reaches 5 after the eight rows, as the object is never
  // emptied between them.
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertices) + " vertices, " + std::to_string(c.textures) + " textures, " +
                 std::to_string(c.tangent_pairs) + " tangent pairs");
    reports().clear();
    const int status = polygon(c.vertices, c.textures, c.tangent_pairs);
    // End closes the polygon whether it accepts or refuses it, otherwise the next row's Begin
    // would be refused as nested.
    EXPECT_EQ(curr_scene->polygon_open, 0);
    if (c.key) {
      EXPECT_EQ(status, 1);
      // The whole text is compared, so the reason must come first, the removal second, and nothing
      // else may be reported.
      EXPECT_EQ(keys(), std::string(c.key) + " ERR_REMOVE_PRIM ");
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(keys(), "");
      ++made;
    }
    // The list and the scene's counter are checked together: a refused polygon must leave neither
    // a node nor a count behind.
    EXPECT_EQ(primitives_of("o"), made);
    EXPECT_EQ(curr_scene->prim_count, made);
  }
}

TEST_F(PolygonCalls, DataIsParsedBeforeTheStateIsChecked) {
  // No polygon open: the value is read, then the state refuses.
  const LdVector v{1, 2, 3};
  EXPECT_EQ(Lx_Polygon_Data(Lt_VERTEX, &v, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_NOT_DOING_POLY ");
  ASSERT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 0);
  // These calls run against the one polygon opened above. None of them may close it or add to it,
  // which the checks after the loop rely on.
  const struct {
    const char* what;
    int (*call)();
    const char* key;
  } cases[] = {
      {"no end after the value",
       [] {
         static const LdVector w{1, 1, 1};
         return Lx_Polygon_Data(Lt_VERTEX, &w, &w, Lt_CMDEND);
       },
       "ERR_CMDEND_EXPECTED"},
      {"keyword of no datum",
       [] {
         static const LdVector w{1, 1, 1};
         return Lx_Polygon_Data(Lt_SPHERE, &w, Lt_CMDEND);
       },
       "ERR_BAD_TOKEN"},
      {"value missing", [] { return Lx_Polygon_Data(Lt_NORMAL, Lt_CMDEND); }, "ERR_BAD_PARAMS_PTR"},
      {"second begin", [] { return Lx_Polygon_Begin(Lt_CMDEND); }, "ERR_POLY_BEGIN_NESTING"},
      {"a primitive inside the polygon",
       [] { return Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND); }, "ERR_PRIM_POLY_OPEN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    EXPECT_EQ(c.call(), 1);
    EXPECT_EQ(count(c.key), 1) << keys();
  }
  // The empty text also shows that the open polygon is still the last primitive; had it been
  // removed, the answer would be "none".
  EXPECT_EQ(data_kinds(), "");  // nothing was appended
  // A wrong end word removes the open polygon.
  reports().clear();
  EXPECT_EQ(Lx_Polygon_End(Lt_CMDSEP), 1);
  EXPECT_EQ(keys(), "ERR_CMDEND_EXPECTED2 ERR_REMOVE_PRIM ");
  EXPECT_EQ(curr_scene->polygon_open, 0);
  EXPECT_EQ(primitives_of("o"), 0);
  reports().clear();
  // The failed End has already removed the polygon, so even a correct End finds none open and
  // reports a different key.
  EXPECT_EQ(Lx_Polygon_End(Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_END_POLYGON ");
}

TEST_F(PolygonCalls, EachVertexFollowsItsNormalColourTangentsAndTexture) {
  const LdVector normals[3] = {{0, 0, 2}, {0, 0, 1}, {0, 0, 3}};
  const LdVector grey_hsv[3] = {{0, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, 0.5f}};
  const LdVector u[3] = {{2, 0, 0}, {1, 0, 0}, {1, 0, 0}}, v[3] = {{0, 3, 0}, {0, 1, 0}, {0, 1, 0}};
  const LdVector uvw[3] = {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}};
  const LdInt three = 3;
  // The items come in an order unlike the stored one: texture first, and the vertex count after
  // the vertices it applies to.
  ASSERT_EQ(Lx_Primitive(Lt_POLYGON, Lt_TEXTURE, uvw, Lt_CMDSEP, Lt_NORMAL, normals, Lt_CMDSEP, Lt_COLOR, Lt_HSV,
                         grey_hsv, Lt_CMDSEP, Lt_TANGENTS, u, v, Lt_CMDSEP, Lt_VERTEX, kPentagon, Lt_CMDSEP,
                         Lt_NUMVERTICES, &three, Lt_CMDEND),
            0);
  // Six entries for each of the three vertices, in the order normal, colour, two tangents,
  // texture, vertex, whatever the order in the call. The vertex comes last, so its attributes are
  // already in the list when it is reached.
  EXPECT_EQ(data_kinds(), "332 327 597 597 415 323 332 327 597 597 415 323 332 327 597 597 415 323 ");
  const auto* rec = static_cast<const LX_Polygon_Struct*>(curr_scene->curr_prim->data);
  EXPECT_EQ(rec->vertex_count, 3);
  EXPECT_EQ(rec->normal_count, 3);
  // The walk starts at the first vertex's normal, given as (0, 0, 2), which is stored with length
  // 1.
  const Data_Type* d = rec->list.head;
  EXPECT_FLOAT_EQ(d->values[2], 1.0f);  // normalised
  d = d->next;
  EXPECT_FLOAT_EQ(d->values[0], 0.5f);  // HSV grey as RGB
  EXPECT_FLOAT_EQ(d->values[1], 0.5f);
  // The colour was given with three components, and the fourth is filled in as 1.
  EXPECT_FLOAT_EQ(d->values[3], 1.0f);
  d = d->next;
  EXPECT_FLOAT_EQ(d->values[0], 1.0f);  // U tangent normalised
  // Two steps on from the U tangent, past the V tangent, lies the texture entry.
  d = d->next->next;
  EXPECT_FLOAT_EQ(d->values[2], 1.0f);  // texture w is 1, not the third value given
  EXPECT_EQ(curr_scene->prim_count, 1);
}

TEST_F(PolygonCalls, PolygonKindRefusals) {
  // big is paired with an array of five vertices, so that count has to be refused before the
  // vertices are read.
  const LdInt two = 2, five = 5, big = 40000;
  const LdVector uvw[5] = {};
  const struct {
    const char* what;
    std::vector<const void*> words;
    const char* key;
  } cases[] = {
      {"no count", {Lt_VERTEX, kPentagon}, "ERR_POLY_NUMVERT"},
      {"two vertices", {Lt_NUMVERTICES, &two, Lt_CMDSEP, Lt_VERTEX, kPentagon}, "ERR_2_VERT"},
      {"textured pentagon", {Lt_NUMVERTICES, &five, Lt_CMDSEP, Lt_VERTEX, kPentagon, Lt_CMDSEP, Lt_TEXTURE, uvw},
       "ERR_POLY_TXTR"},
      {"no vertices", {Lt_NUMVERTICES, &five}, "ERR_NO_VERTICES"},
      {"more vertices than a polygon holds", {Lt_NUMVERTICES, &big, Lt_CMDSEP, Lt_VERTEX, kPentagon},
       "ERR_POLY_2MANYVERT"},
      {"unknown item last", {Lt_NUMVERTICES, &five, Lt_CMDSEP, Lt_VERTEX, kPentagon, Lt_CMDSEP, Lt_RADIUS, &five},
       "ERR_BAD_TOKEN2"},
      {"missing separator", {Lt_NUMVERTICES, &five, Lt_VERTEX, kPentagon}, "ERR_CMDSEP_EXPECTED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    EXPECT_EQ(primitive(Lt_POLYGON, c.words), 1);
    EXPECT_EQ(count(c.key), 1) << keys();
    // No polygon has been accepted yet, so a null here means that the refused one left nothing in
    // the object.
    EXPECT_EQ(curr_scene->curr_prim, nullptr);
  }
  EXPECT_EQ(curr_scene->prim_count, 0);
  // An unknown item in the middle is skipped and the polygon made.
  reports().clear();
  // The same unknown item refuses the polygon when it stands last, but here it is passed over
  // together with its value. Status 0 therefore does not mean that nothing was reported.
  EXPECT_EQ(primitive(Lt_POLYGON, {Lt_NUMVERTICES, &five, Lt_CMDSEP, Lt_RADIUS, &five, Lt_CMDSEP, Lt_VERTEX, kPentagon}),
            0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2 ");
  EXPECT_EQ(curr_scene->prim_count, 1);
}

TEST_F(PolygonCalls, KindsOutsideTheTableAndOutsideADefinition) {
  EXPECT_EQ(primitive(Lt_FRACTAL, {}), 1);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN ");
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  reports().clear();
  const LdInt three = 3;
  // The polygon's own data is valid, so the closed definition is the one reason left to refuse it.
  EXPECT_EQ(primitive(Lt_POLYGON, {Lt_NUMVERTICES, &three, Lt_CMDSEP, Lt_VERTEX, kPentagon}), 1);
  EXPECT_EQ(Lx_Polygon_Begin(Lt_CMDEND), 1);
  EXPECT_EQ(Lx_Polygon_End(Lt_CMDEND), 1);
  // One report for each call. End also names the missing definition and not the missing polygon,
  // so the definition is checked first.
  EXPECT_EQ(keys(), "ERR_NOT_DEFINING ERR_NOT_DEFINING ERR_NOT_DEFINING ");
}

TEST_F(PolygonCalls, SurfaceChangesBeforeAndAfterGeometry) {
  // Before any geometry a surface is set on the object itself and adds no node to its primitive
  // list.
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND), 0);
  const LX_Object_Struct* rec = LX_Object_Of(find_object("o"));
  EXPECT_EQ(rec->primitives, nullptr);
  ASSERT_NE(rec->surface, nullptr);
  // Taken after the first surface change, so the one more user expected below belongs to the
  // surface node added after the polygon.
  const std::int32_t users = rec->surface->user_count;
  ASSERT_EQ(polygon(3, 0, 0), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_CMDEND), 0);
  // An unknown surface name is no error: the call returns 0 without a report, and no node is
  // added.
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "missing", Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  ASSERT_EQ(primitives_of("o"), 2);
  EXPECT_EQ(rec->primitives->next->kind, LX_PRIM_SURFACE);
  EXPECT_EQ(rec->primitives->next->data, rec->surface);
  EXPECT_EQ(rec->surface->user_count, users + 1);
  // The counter rises with each of the four successful calls, while the list holds two nodes. It
  // cannot serve as the length of the list.
  EXPECT_EQ(curr_scene->prim_count, 4);
  // Nothing after the name is read.
  EXPECT_EQ(Lx_Primitive(Lt_SURFACE, "default", Lt_RADIUS), 0);
}

TEST_F(PolygonCalls, UserDefinedPrimitiveKeepsTheClientsWords) {
  // The plus sign turns the lambda into a plain function pointer, which can then be cast to void*.
  auto callback = +[](void*) {};
  const LdInt a = 7, b = -8;
  ASSERT_EQ(Lx_Primitive(Lt_USERDEFINED, reinterpret_cast<void*>(callback), &a, &b, Lt_CMDEND), 0);
  const LX_Prim_Node* prim = curr_scene->curr_prim;
  ASSERT_NE(prim, nullptr);
  EXPECT_EQ(prim->kind, LX_PRIM_USERDEFINED);
  const auto* rec = static_cast<const LX_UserDefinedPrim_Struct*>(prim->data);
  EXPECT_EQ(rec->callback, reinterpret_cast<void*>(callback));
  // The two words are passed by address but their values are stored, 7 and -8.
  EXPECT_EQ(rec->word1, 7);
  EXPECT_EQ(rec->word2, -8);
  EXPECT_EQ(rec->initialised, 0);
  // Anything after the two words refuses the primitive.
  EXPECT_EQ(Lx_Primitive(Lt_USERDEFINED, reinterpret_cast<void*>(callback), &a, &b, Lt_CMDSEP, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_CMDEND_EXPECTED ");
  // The refused call leaves no second node, and the definition can still be ended normally.
  EXPECT_EQ(primitives_of("o"), 1);
  EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 0);
}
