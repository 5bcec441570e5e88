// The 3DMF dispatcher, group hierarchy and attribute filing, seen through
// recording outputs (fake_outputs.h): which objects are output where, with
// which matrix, attributes, element numbers and surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include "metafile3d/importer/qd3d_import.h"
#include "tests/metafile3d/importer/fake_outputs.h"
#include "tests/metafile3d/importer/qd3d_test_files.h"
#include "tests/translator/importers/importer_test_support.h"

namespace {

using namespace importer_test;
using namespace qd3d_test;
using qd3d_fake::calls;
using qd3d_fake::Output_Call;

// Three unit axes and an origin at zero, so a translation or scale found in a recorded matrix
// comes from the transforms around the box.
constexpr char kBox[] = "Box ( 1 0 0 0 1 0 0 0 1 0 0 0 )";
// Four vertices forming a unit square, then one face that uses all of them.
constexpr char kMesh[] = "Mesh ( 4 0 0 0 1 0 0 1 1 0 0 1 0 1 0 4 0 1 2 3 )";

// Runs the real importer on small files written by each test and looks at the recorded output
// calls. The record is shared by all tests, so it has to be emptied before it is read for a new
// import.
class QD3D_Dispatch : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    calls().clear();
  }
  // Clears the record first, so calls() holds the latest import only; a test that needs an earlier
  // result must check it before importing again. The root instance takes the file's name without
  // its extension, which is why tests look for parents such as "level" or "g2".
  int import_bytes(const std::string& name, const std::string& bytes, std::int16_t ignore_transparency = 0) {
    calls().clear();
    return run_entry(ImportConverter_QD3D, write(name, bytes),
                     {{"ignore_transparency", ignore_transparency}, {"print_statistics", 0}});
  }
  int import_text(const std::string& name, const std::string& body, std::int16_t ignore_transparency = 0) {
    return import_bytes(name, "3DMetafile ( 1 6 Normal > )\n" + body, ignore_transparency);
  }
  // Joins the kinds in output order, so one comparison checks both which outputs ran and their
  // sequence. Some kinds contain a space, as "point light" does, so the result is meant to be
  // compared whole, not split.
  std::string kinds() const {
    std::string k;
    for (const Output_Call& c : calls()) k += (k.empty() ? "" : " ") + c.kind;
    return k;
  }
  // Gives an empty string when the inquiry leaves the parent null.
  static std::string parent_of(const std::string& instance_name) {
    LdToken kind = nullptr;
    const char* parent = nullptr;
    Lx_Inquire_Instance(instance_name.c_str(), Lt_PARENT, &kind, &parent, Lt_CMDEND);
    return parent ? parent : "";
  }
  // Starts from -1 so that an inquiry that writes nothing can be told from an instance with no
  // children.
  static std::int32_t children_of(const char* instance_name) {
    std::int32_t n = -1;
    Lx_Inquire_Instance(instance_name, Lt_NUMCHILDREN, &n, Lt_CMDEND);
    return n;
  }
};

// A bare Mesh is output only when something takes its place, any other
// bare geometry at once; a geometry in a Container at the Container's end.
TEST_F(QD3D_Dispatch, PendingObjectsAreOutputWhenTheirContainerEnds) {
  struct Case {
    const char* name;
    std::string body;
    const char* outputs;
  } cases[] = {
      {"box_in_container", std::string("Container ( ") + kBox + " )\n", "box"},
      {"bare_box", std::string(kBox) + "\n", "box"},
      {"bare_boxes_and_more", std::string(kBox) + "\n" + kBox + "\nContainer ( " + kBox + " )\n" + kBox + "\n",
       "box box box box"},
      {"mesh_then_bare_box", std::string(kMesh) + "\n" + kBox + "\n", "mesh box"},
      {"two_meshes", std::string(kMesh) + "\n" + kMesh + "\n", "mesh mesh"},
      // The held mesh comes out before the box takes its place.
      {"mesh_then_box", std::string(kMesh) + "\nContainer ( " + kBox + " )\n", "mesh box"},
      {"nested", std::string("Container ( Container ( ") + kBox + " ) Container ( " + kBox + " ) )\n", "box box"},
      {"light", "Container ( PointLight ( 0 0 0 1 0 0 False ) LightData ( True 1.5 2 -1 0.5 ) )\n"
                "LightData ( True 0.5 0 0 0 )\n",
       "point light"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import_text(std::string(c.name) + ".3dmf", c.body), 0) << c.name;
    EXPECT_EQ(kinds(), c.outputs) << c.name;
  }
  // The last case: LightData clamped; one that follows no light is ignored.
  ASSERT_EQ(calls().size(), 1u);
  // Brightness 1.5 is cut to 1, and the colour (2, -1, 0.5) becomes (1, 0, 0.5). Had the stray
  // second LightData been applied, the brightness would read 0.5.
  EXPECT_FLOAT_EQ(calls()[0].brightness, 1.0f);
  EXPECT_FLOAT_EQ(calls()[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(calls()[0].colour[1], 0.0f);
  EXPECT_FLOAT_EQ(calls()[0].colour[2], 0.5f);
}

TEST_F(QD3D_Dispatch, ContainerBoxHangsUnderTheLevelWithItsMatrix) {
  // Points are row vectors, so the translation sits in row 3 of the matrix. The origin is first
  // moved to x = 1 and then doubled to 2.
  ASSERT_EQ(import_text("level.3dmf", std::string("Translate ( 1 0 0 )\nScale ( 2 2 2 )\nContainer ( ") + kBox + " )\n"),
            0);
  ASSERT_EQ(calls().size(), 1u);
  const Output_Call& box = calls()[0];
  EXPECT_EQ(box.parent, "level");
  EXPECT_EQ(parent_of(box.instance), "level");
  // Translate then scale: a point at the origin lands on (2, 0, 0).
  EXPECT_FLOAT_EQ(box.matrix[3][0], 2.0f);
  EXPECT_FLOAT_EQ(box.matrix[0][0], 2.0f);

  // A Matrix object multiplies from the other side: the translation stays 1.
  ASSERT_EQ(import_text("other.3dmf", std::string("Translate ( 1 0 0 )\n"
                                                   "Matrix ( 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1 )\nContainer ( ") +
                                           kBox + " )\n"),
            0);
  ASSERT_EQ(calls().size(), 1u);
  // Here the scale acts on the point before the translation does: 0 * 2 + 1 = 1.
  EXPECT_FLOAT_EQ(calls()[0].matrix[3][0], 1.0f);
  EXPECT_FLOAT_EQ(calls()[0].matrix[0][0], 2.0f);

  // Half a turn about Y negates x and z and keeps y. The quaternion that follows is the identity
  // and must leave that turn unchanged. The angle is a rounded pi, hence the tolerance.
  ASSERT_EQ(import_text("rotate.3dmf", std::string("Rotate ( Y 3.14159274 )\nQuaternion ( 0 0 0 1 )\nContainer ( ") +
                                           kBox + " )\n"),
            0);
  ASSERT_EQ(calls().size(), 1u);
  const LdMatrix& r = calls()[0].matrix;
  EXPECT_NEAR(r[0][0], -1.0f, 1e-5);
  EXPECT_NEAR(r[1][1], 1.0f, 1e-5);
  EXPECT_NEAR(r[2][2], -1.0f, 1e-5);
  EXPECT_NEAR(r[0][2], 0.0f, 1e-5);
}

// Group objects travel only in binary metafiles.
TEST_F(QD3D_Dispatch, DisplayGroupsOfNoneOneAndTwoMembers) {
  // A group that ends without members leaves no instance behind, so the root has no children.
  ASSERT_EQ(import_bytes("g0.3dmf", header() + begin_group("dspg") + end_group()), 0);
  EXPECT_EQ(instance("display group"), nullptr);
  EXPECT_EQ(children_of("g0"), 0);

  ASSERT_EQ(import_bytes("g1.3dmf", header() + begin_group("dspg") + cntr(box()) + end_group()), 0);
  ASSERT_EQ(calls().size(), 1u);
  // The record keeps the parent as it was when the box was output, while parent_of asks the
  // finished scene. The two differ here because the group is folded away only after its member has
  // been output.
  EXPECT_EQ(calls()[0].parent, "display group");
  EXPECT_EQ(parent_of(calls()[0].instance), "g1");  // folded into its one member
  EXPECT_EQ(instance("display group"), nullptr);

  ASSERT_EQ(import_bytes("g2.3dmf", header() + begin_group("dspg") + cntr(box()) + cntr(box()) + end_group() +
                                        begin_group("grop") + cntr(box()) + cntr(box()) + end_group()),
            0);
  // Calls follow the file: 0 and 1 come from the display group, 2 and 3 from the plain group.
  ASSERT_EQ(calls().size(), 4u);
  const std::string group = calls()[0].parent;
  EXPECT_EQ(parent_of(group), "g2");
  EXPECT_EQ(children_of(group.c_str()), 2);
  EXPECT_EQ(calls()[2].parent, "group");
}

// A level's defaults pass to the groups inside it, the base level's too;
// an EndGroup too many leaves the base level in place.
TEST_F(QD3D_Dispatch, GroupsInheritDefaultsAndTheBaseLevelStays) {
  const std::string colour = obj("kdif", floats({0.25f, 0.5f, 0.75f}));
  // One group is opened and three are ended, so two EndGroups are surplus. The last box then shows
  // that the base level still stands, with its colour.
  ASSERT_EQ(import_bytes("inherit.3dmf", header() + colour + begin_group("grop") + cntr(box()) + cntr(box()) +
                                             end_group() + end_group() + end_group() + cntr(box())),
            0);
  ASSERT_EQ(calls().size(), 3u);
  for (const Output_Call& c : calls()) EXPECT_EQ(c.surface, calls()[0].surface) << c.instance;
  // Three empty names would also compare equal, so the shared surface has to be shown to exist.
  EXPECT_FALSE(calls()[0].surface.empty());
  EXPECT_EQ(calls()[2].parent, "inherit");
  EXPECT_FLOAT_EQ(colour_of(calls()[0].surface.c_str()).g, 0.5f);
}

TEST_F(QD3D_Dispatch, AttributesAtALevelClampAndShareSurfaces) {
  ASSERT_EQ(import_text("clamp.3dmf", std::string("Container ( ") + kBox +
                                          " AttributeSet ( ) DiffuseColor ( 2 0.5 -1 ) )\nContainer ( " + kBox +
                                          " )\n"),
            0);
  ASSERT_EQ(calls().size(), 2u);
  // The second box gives no colour of its own. It takes the surface of the first because a colour
  // set inside a container stays in force for what follows at that level.
  EXPECT_EQ(calls()[1].surface, calls()[0].surface);
  const LX_RGBA c = colour_of(calls()[1].surface.c_str());
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);

  const int before = surfaces();
  ASSERT_EQ(import_text("share.3dmf", std::string("Container ( ") + kBox + " DiffuseColor ( 0.5 0.5 0.5 ) )\n" +
                                          "Container ( " + kBox + " DiffuseColor ( 0.505 0.5 0.5 ) )\n" +
                                          "Container ( " + kBox + " DiffuseColor ( 0.52 0.5 0.5 ) )\n"),
            0);
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[1].surface, calls()[0].surface);
  EXPECT_NE(calls()[2].surface, calls()[0].surface);
  // A red of 0.505 is close enough to 0.5 to reuse its surface, while 0.52 is not. Three boxes
  // therefore add two surfaces.
  EXPECT_EQ(surfaces() - before, 2);
}

TEST_F(QD3D_Dispatch, TransparencyFollowsTheOption) {
  const std::string body = std::string("Container ( ") + kBox + " TransparencyColor ( 1 1 1 ) )\n";
  // Full transparency gives opacity 1 - 1 = 0, unless the option keeps the surface opaque at 1.
  // The helper passes the option on every import, so one pass does not leak into the next.
  for (std::int16_t ignore : {1, 0}) {
    ASSERT_EQ(import_text("clear.3dmf", body, ignore), 0);
    ASSERT_EQ(calls().size(), 1u);
    const Surface_Type* s = find_surface_ptr(calls()[0].surface.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->face_opacity, ignore ? 1.0f : 0.0f);
  }
}

TEST_F(QD3D_Dispatch, UVValuesOfOneSetAndTheShaderTransform) {
  struct Case {
    const char* name;
    std::string body;
    float u, v;
  } cases[] = {
      {"surface_then_shading", std::string("Container ( ") + kBox + " SurfaceUV ( 0.2 0.3 ) ShadingUV ( 0.4 0.5 ) )\n",
       0.4f, 0.5f},
      {"shading_then_surface", std::string("Container ( ") + kBox + " ShadingUV ( 0.4 0.5 ) SurfaceUV ( 0.2 0.3 ) )\n",
       0.4f, 0.5f},
      {"transformed", std::string("Container ( TextureShader ( ) ShaderUVTransform ( 2 0 0 0 2 0 0.1 0 1 )\n"
                                  "  Container ( ") + kBox + " SurfaceUV ( 0.5 0.5 ) ) )\n",
       1.1f, 1.0f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(import_text(std::string(c.name) + ".3dmf", c.body), 0) << c.name;
    ASSERT_EQ(calls().size(), 1u) << c.name;
    // ShadingUV wins over SurfaceUV whichever comes first. In the transformed case u is 0.5 * 2 +
    // 0.1 = 1.1 and v is 0.5 * 2 + 0 = 1.
    EXPECT_FLOAT_EQ(calls()[0].uv[0], c.u) << c.name;
    EXPECT_FLOAT_EQ(calls()[0].uv[1], c.v) << c.name;
    EXPECT_FLOAT_EQ(calls()[0].uv[2], 1.0f) << c.name;
  }
}

TEST_F(QD3D_Dispatch, ElementNumbersOfIncludeExcludeAndCornerLists) {
  // Builds n attribute sets with one normal each, so every set files exactly one value and the
  // recorded element numbers line up with the sets.
  auto sets = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "    Container ( AttributeSet ( ) Normal ( 0 0 1 ) )\n";
    return s;
  };
  // The expected elements hold one number per set, in file order. Vertices count from 1, which
  // leaves 0 free to mean no vertex.
  struct Case {
    const char* name;
    std::string list;
    int sets;
    std::vector<std::int32_t> elements;
  } cases[] = {
      {"include", "VertexAttributeSetList ( 4 Include 2 0 2 )", 2, {1, 3}},
      {"exclude", "VertexAttributeSetList ( 4 Exclude 1 1 )", 3, {1, 3, 4}},
      // Sets past the listed indices match no vertex.
      {"include_past", "VertexAttributeSetList ( 4 Include 2 0 2 )", 3, {1, 3, 0}},
      {"all", "VertexAttributeSetList ( 4 Exclude 0 )", 2, {1, 2}},
      // Runs of excluded elements are stepped over where a set meets them.
      {"exclude_runs", "VertexAttributeSetList ( 9 Exclude 4 0 1 4 5 )", 5, {3, 4, 7, 8, 9}},
      // The walk stops at the first index above the position, so an index
      // listed after a larger one excludes nothing.
      {"exclude_unsorted", "VertexAttributeSetList ( 6 Exclude 2 3 1 )", 4, {1, 2, 3, 5}},
      // A set stepped past the last element matches none.
      {"exclude_past", "VertexAttributeSetList ( 3 Exclude 1 2 )", 3, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    // The list sits in a container inside the mesh's own, so its sets are filed while the mesh is
    // still waiting to be output.
    const std::string body = std::string("Container ( ") + kMesh + "\n  Container ( " + c.list + "\n" + sets(c.sets) +
                             "  )\n)\n";
    ASSERT_EQ(import_text(std::string(c.name) + ".3dmf", body), 0) << c.name;
    ASSERT_EQ(calls().size(), 1u) << c.name;
    // The walk is bounded by the list's own count, not by the mesh, so lists of 6 or 9 work with
    // this four-vertex mesh. With 0, 1, 4 and 5 excluded from 9, the free indices 2, 3, 6, 7 and 8
    // become elements 3, 4, 7, 8 and 9.
    EXPECT_EQ(calls()[0].elements, c.elements) << c.name;
  }
  // Corners count from 0; a set past the corners matches none (-1).
  const std::string corners = std::string("Container ( ") + kMesh + "\n  MeshCorners ( 2 0 1 0 2 1 0 )\n" + sets(3) + ")\n";
  // Two corners meet three sets. Since 0 is a real corner here, a set without one needs -1 instead
  // of the 0 used for vertices.
  ASSERT_EQ(import_text("corners.3dmf", corners), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].elements, (std::vector<std::int32_t>{0, 1, -1}));
}

}  // namespace

namespace {

// The importer scene of make_3dmf.py reaches every output, in the same
// order in each form.
TEST_F(QD3D_Dispatch, EveryFormOfTheImporterSceneGivesTheSameOutputs) {
  const char* const expected =
      "box mesh cone cylinder trimesh box point light ambient light directional light spot light viewplane camera "
      "orthographic camera viewangleaspect camera box texture shader nurb patch general polygon polygon trigrid "
      "triangle disk ellipsoid torus mesh mesh nurb patch box";
  for (const char* form : {"binary", "swapped", "text"}) {
    // This test calls run_entry directly, not through import_bytes, so it must clear the record
    // itself or the second form's kinds would be added to those of the first.
    calls().clear();
    const std::string path = fixture("3dmf", std::string("importer_") + form + ".3dmf");
    ASSERT_EQ(run_entry(ImportConverter_QD3D, path, {{"print_statistics", 0}}), 0) << form;
    EXPECT_EQ(kinds(), expected) << form;
  }
}

}  // namespace
