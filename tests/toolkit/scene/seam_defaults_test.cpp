// The scene database with one of its seams at its defaults, as in a program
// built without the library above that fills it: what needs that library is
// reported as not available in this build and fails, and nothing is left
// behind; what only frees, asks or sets up finds nothing to do.
#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"

using namespace scene_test;

namespace {

// Puts a seam's defaults in for one scope, then what was registered.
template <typename Seam>
class At_Defaults {
 public:
  // The initialiser list copies the seam into registered_ before the body overwrites it. Assigning
  // the defaults first would save them in place of the registered functions, and the tests that
  // follow would go on without the library.
  At_Defaults(Seam& seam, const Seam& defaults) : seam_(seam), registered_(seam) { seam = defaults; }
  ~At_Defaults() { seam_ = registered_; }
  // A copy would write the registered seam back a second time, at the end of its own scope.
  At_Defaults(const At_Defaults&) = delete;
  At_Defaults& operator=(const At_Defaults&) = delete;

 private:
  Seam& seam_;
  Seam registered_;
};

const LdVector kCorners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Returns the status of Lx_Primitive alone. The object is closed whether or not the primitive was
// accepted, so that no open object is left for the calls that follow.
int define_polygon(const char* name) {
  Lx_Object_Define(name, Lt_CMDEND);
  const LdInt three = 3;
  const int status = Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &three, Lt_CMDSEP, Lt_VERTEX, kCorners, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  return status;
}

// Serves as the target for Lt_CBPTR; the test that passes it looks at the report, not at polygons.
void polygon_sink(LX_SendPolyData_Info*) {}

class SeamDefaults : public SceneTest {};

TEST_F(SeamDefaults, AMeshNeedsTheGeometryLibrary) {
  At_Defaults<LX_Scene_Geometry_Seam> seam(Lv_Scene_Geometry_Seam, Lv_Scene_Geometry_Seam_Defaults);
  ASSERT_EQ(Lx_Object_Define("mesh", Lt_CMDEND), 0);
  const LdInt polygons = 1, three = 3, per_polygon[1] = {3};
  LdInt indices[3] = {1, 2, 3};
  EXPECT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                         Lt_CMDSEP, Lt_VERTEX, &three, kCorners, indices, Lt_CMDEND),
            1);
  Lx_Object_End(Lt_CMDEND);
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 1) << keys();
  // Both outcomes pass: the object may be gone, or stay without primitives. The null test comes
  // first because LX_Object_Of may be applied to a found object only.
  const Comm_Type* mesh = lookup_name(&curr_scene->objects, "mesh");
  EXPECT_TRUE(!mesh || !LX_Object_Of(mesh)->primitives) << "nothing of the mesh stays";
}

TEST_F(SeamDefaults, PolygonDeliveryNeedsTheRenderer) {
  // The polygon is defined before the defaults go in, so that the inquiry is the one call that
  // meets them.
  ASSERT_EQ(define_polygon("tri"), 0);
  At_Defaults<LX_Scene_Render_Seam> seam(Lv_Scene_Render_Seam, Lv_Scene_Render_Seam_Defaults);
  LdToken kind = nullptr;
  Lx_Inquire_Primitive(Lt_OBJECT, "tri", 0, &kind, Lt_SENDPOLYDATA, Lt_CBPTR, polygon_sink, Lt_CMDEND);
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 1) << keys();
}

TEST_F(SeamDefaults, SurfaceCommandsNeedTheSurfacesLibrary) {
  At_Defaults<LX_Scene_Surfaces_Seam> seam(Lv_Scene_Surfaces_Seam, Lv_Scene_Surfaces_Seam_Defaults);
  EXPECT_EQ(Lx_Copy(Lt_SURFACE, "default", "copy", Lt_CMDEND), 1);
  int equal = -1;
  Lx_Compare(Lt_SURFACE, "default", "default", &equal, Lt_CMDEND);
  // One report from the copy and one from the comparison.
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 2) << keys();
  // Starting at -1 shows that the inquiry really wrote its answer. Asking for a surface succeeds
  // and says no, where copying one fails.
  int exists = -1;
  EXPECT_EQ(Lx_Handle_Name_Exists("copy", &exists, Lt_SURFACE, Lt_CMDEND), 0);
  EXPECT_EQ(exists, 0);
}

TEST_F(SeamDefaults, WithoutAnimationNoChannelExistsAndMovesAreRefused) {
  At_Defaults<LX_Scene_Animation_Seam> seam(Lv_Scene_Animation_Seam, Lv_Scene_Animation_Seam_Defaults);
  ASSERT_NE(make_instance("a"), nullptr);
  ASSERT_NE(make_instance("b"), nullptr);
  Lx_Instance("a", Lt_MOVEALLCHANNELS, Lt_INSTANCE, "b", Lt_CMDEND);
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 1) << keys();
  // Removing and copying instances have no channels to free or copy.
  EXPECT_EQ(Lx_Copy(Lt_INSTANCE, "a", "c", Lt_CMDEND), 0) << keys();
  EXPECT_EQ(Lx_Remove(Lt_INSTANCE, "a", Lt_CMDEND), 0) << keys();
}

TEST_F(SeamDefaults, ASceneNeedsNoLibraryAbove) {
  At_Defaults<LX_Scene_Animation_Seam> animation(Lv_Scene_Animation_Seam, Lv_Scene_Animation_Seam_Defaults);
  At_Defaults<LX_Scene_Surfaces_Seam> surfaces(Lv_Scene_Surfaces_Seam, Lv_Scene_Surfaces_Seam_Defaults);
  At_Defaults<LX_Scene_Geometry_Seam> geometry(Lv_Scene_Geometry_Seam, Lv_Scene_Geometry_Seam_Defaults);
  At_Defaults<LX_Scene_Render_Seam> render(Lv_Scene_Render_Seam, Lv_Scene_Render_Seam_Defaults);
  // The scene of the fixture was set up before the defaults went in. A second scene, added now,
  // goes through its whole life without the libraries, and is removed before the four guards put
  // the registered seams back.
  LX_Scene* bare = nullptr;
  ASSERT_EQ(Lx_Scene_Maintenance(Lt_ADD, &bare), 0);
  // The new scene has to be the current one, since the calls below act on curr_scene.
  ASSERT_EQ(curr_scene, bare);
  EXPECT_EQ(LX_Default_Surface(), nullptr) << "the built-in surfaces are the surfaces library's";
  EXPECT_EQ(define_polygon("tri"), 0);
  EXPECT_EQ(Lx_Remove(Lt_OBJECT, "tri", Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Scene_Maintenance(Lt_REMOVE, bare), 0);
  EXPECT_TRUE(reports().empty()) << keys();
}

}  // namespace
