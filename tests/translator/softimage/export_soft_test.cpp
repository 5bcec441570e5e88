// The Softimage exporter in-process: names, the model tree and the
// transformations read back from the written ".hrc", meshes (holes,
// texture coordinates, material indices), materials and textures, NURBS
// surfaces and trims, function curves, and the exports that must fail.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dbdk/dk_material.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_texture.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/translator/softimage/soft_model_world.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/nurb_patch_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/softimage/export_soft.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;

// The tree of a written file, freed with the test.
struct Tree {
  // Stays null when the file cannot be read, so a test asserts on it before it follows any pointer
  // from here.
  DK_Model* root = nullptr;
  // The file is read in full at this point, so later exports in the same test cannot change this
  // tree. A Tree has to stay uncopied, since each copy would dispose of the same root.
  explicit Tree(const std::string& path) : root(DK_modelReadFile(path.c_str())) {}
  ~Tree() { DK_modelDispose(&root); }
  DK_Model* find(const char* name) const { return DK_modelNodeFindByName(root, name); }
};

using soft_test::world_of;

// Multiplies a row vector by the matrix, with the translation in row 3, the layout of the
// toolkit's matrices. For a matrix that only moves by (5, 0, 0), the point (1, 0, 0) becomes (6,
// 0, 0). Because points stand on the left, a child's matrix goes to the left of its parent's in a
// product.
LdVector apply(const LdMatrix& m, const float p[3]) {
  return {p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0],
          p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1],
          p[0] * m.m[0][2] + p[1] * m.m[1][2] + p[2] * m.m[2][2] + m.m[3][2]};
}

// The definition is an untyped pointer whose real type follows from the model's type, so the cast
// is made only after that check. A null model or one of another type gives null.
const DK_Mesh* mesh_of(const DK_Model* m) {
  return m && m->type == DK_MODEL_MESH ? static_cast<const DK_Mesh*>(m->definition) : nullptr;
}

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper: the failure
// is recorded, but the calling test runs on.
void transform(const char* instance, const LdMatrix& m) {
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, instance, Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND), 0);
}

class SoftExport : public exporter_test::Exporter_Test {
 protected:
  // Runs the exporter in its model-file mode and returns its status, 0 for success. Options are
  // pointer-bearing records, so strings handed in must outlive the call.
  int export_hrc(const std::string& name, std::vector<Option> options = {}, Export_Stats* stats = nullptr) {
    // The framework's road: a model file, no directory of its own.
    options.insert(options.begin(), {Option{"output_scene_file", 0}, Option{"create_export_directory", 0}});
    // The defaults went in front of the test's own options, so a test that names one of these two
    // keys again has its value come later and win.
    return exporter_test::run_exporter(LX_Export_SoftImage_File, file(name), options, stats);
  }
};

TEST(SoftNames, CleaningAndWrapping) {
  // Only a last "#" with nothing but digits after it is a suffix to drop, together with a blank
  // before it: "Door #3" gives "Door", while "a#1#2" loses "#2" and keeps the rest as "a_1". Other
  // characters outside the allowed set turn into one underscore each, so "../x" becomes "___x". A
  // name with nothing left becomes "a", never an empty string.
  const std::pair<const char*, const char*> names[] = {
      {"Door#12", "Door"}, {"Door#", "Door"}, {"Door #3", "Door"}, {"A#b", "A_b"}, {"A #b", "A__b"},
      {"   ", "a"},        {"", "a"},         {"../x", "___x"},    {"a#1#2", "a_1"}};
  for (const auto& [in, out] : names) EXPECT_EQ(lx_si_clean_name(in), out) << in;
  // A long name loses its suffix and nothing else: all 300 characters stay.
  EXPECT_EQ(lx_si_clean_name(std::string(300, 'x') + "#7"), std::string(300, 'x'));
  // Coordinates are brought into 0 to 1 by dropping whole turns: 2.25 gives 0.25 and -0.25 gives
  // 0.75. A whole number other than 0 ends at 1, not 0, so that a tile's far edge does not fold
  // back onto its near edge. Values within a small tolerance of 0 become exactly 0.
  const std::pair<float, float> uv[] = {{1.0f, 1.0f},   {2.0f, 1.0f},   {-1.0f, 1.0f}, {0.00005f, 0.0f},
                                        {2.25f, 0.25f}, {-0.25f, 0.75f}, {0.5f, 0.5f}};
  for (const auto& [in, out] : uv) EXPECT_FLOAT_EQ(lx_si_wrap_uv(in), out) << in;
  // The lookup allows for rounding, as 3.50009 finds the entry of 3.5001. Versions such as 3.5 and
  // 9.0 get the same index as 3.0, which is why asking for "3.5" further down writes a 3.0 file.
  const std::pair<float, int> versions[] = {{3.7f, 7}, {3.5f, 4}, {3.50009f, 6}, {2.6f, 0}, {3.0f, 4}, {9.0f, 4}};
  for (const auto& [in, out] : versions) EXPECT_EQ(lx_si_version_index(in), out) << in;
}

TEST_F(SoftExport, FileStartAndTheRootOfOneOrTwoTopLevelInstances) {
  define_object("tri", exporter_test::triangle());
  add_instance("Door#12", "tri");
  Export_Stats stats{};
  ASSERT_EQ(export_hrc("one.hrc", {}, &stats), 0);
  const std::string bytes = read("one.hrc");
  // substr throws when its start lies beyond the end, so a file that is too short has to stop the
  // test here.
  ASSERT_GT(bytes.size(), 92u);
  // Bytes 4 to 7 are the format version as a big-endian float, the field the later checks on
  // two.hrc and v.hrc look at alone.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x53\x80\xF6\x34\x40\x6C\xCC\xCD", 8));
  EXPECT_EQ(bytes.substr(8, 13), "No comment...");
  // The comment has a fixed field of 80 bytes, from 8 up to 88, however short its text is.
  EXPECT_EQ(bytes.substr(88, 4), "PROT");
  {
    Tree t(file("one.hrc"));
    ASSERT_NE(t.root, nullptr);
    EXPECT_STREQ(t.root->name, "Door");  // one top-level instance is the root
    EXPECT_EQ(t.root->type, DK_MODEL_MESH);
    EXPECT_EQ(t.root->child, nullptr);
  }
  EXPECT_EQ(stats.objects, 1);
  EXPECT_EQ(stats.polygons, 1);
  EXPECT_EQ(stats.surfaces, 1);

  // This name also cleans to "Door", so it collides with the instance already there and must come
  // out as "Door_2". Being a second top-level instance, it also forces a common root above both.
  add_instance("Door #3", "tri");
  ASSERT_EQ(export_hrc("two.hrc", {{"file_format_version", 0, "3.5"}}), 0);
  // The explicit length matters: without it the string would end at the first zero byte and hold
  // two bytes instead of four.
  EXPECT_EQ(read("two.hrc").substr(4, 4), std::string("\x40\x40\x00\x00", 4));  // 3.0
  Tree t(file("two.hrc"));
  ASSERT_NE(t.root, nullptr);
  EXPECT_STREQ(t.root->name, "world null");
  EXPECT_EQ(t.root->type, DK_MODEL_NULL);
  ASSERT_NE(t.root->child, nullptr);
  ASSERT_NE(t.root->child->sibling, nullptr);
  EXPECT_STREQ(t.root->child->name, "Door");
  EXPECT_STREQ(t.root->child->sibling->name, "Door_2");
  ASSERT_EQ(export_hrc("v.hrc", {{"file_format_version", 0, "3.50009"}}), 0);
  // The value written is the table's 3.5001, not the 3.50009 that was asked for.
  const float v = 3.5001f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  // Shifting the bits out from the top gives big-endian order whatever the byte order of the
  // machine that runs the test.
  const std::string big{char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
  EXPECT_EQ(read("v.hrc").substr(4, 4), big);
}

// Nested, moved, turned and scaled instances (and one whose parent is
// scaled by 0) come back where the scene has their points.
TEST_F(SoftExport, NestedTransformationsPutPointsWhereTheSceneHasThem) {
  define_object("tri", exporter_test::triangle());
  for (const char* name : {"group", "mid"}) ASSERT_NE(create_null_instance(name), nullptr);
  // Parents are attached before their children, so the chain is world, group, mid, leaf, with side
  // directly under group and other at the top. With two top-level instances, group is not the root
  // of the file.
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "mid", Lt_INSTANCE, "group", Lt_CMDEND), 0);
  add_instance("side", "tri", "group");
  add_instance("leaf", "tri", "mid");
  add_instance("other", "tri");
  LdMatrix g, m, l;
  make_identity(&g), make_identity(&m), make_identity(&l);
  rot_matrix(&g, LX_CODE_ZAXIS, 30.0f, 0);
  trans_matrix(&g, 5, 0, 0, 0);
  // An uneven scale comes before the turn, so an exporter that split the matrix in the wrong order
  // would put the leaf's points elsewhere.
  scale_matrix(&m, 2, 3, 1, 1);
  rot_matrix(&m, LX_CODE_XAXIS, 70.0f, 0);
  trans_matrix(&m, 0, 1, 2, 0);
  rot_matrix(&l, LX_CODE_YAXIS, -40.0f, 0);
  trans_matrix(&l, 1, 1, 1, 0);
  transform("group", g);
  transform("mid", m);
  transform("leaf", l);
  ASSERT_EQ(export_hrc("nest.hrc"), 0);
  Tree t(file("nest.hrc"));
  ASSERT_NE(t.root, nullptr);
  DK_Model* group = t.find("group");
  DK_Model* mid = t.find("mid");
  DK_Model* leaf = t.find("leaf");
  ASSERT_TRUE(group && mid && leaf);
  EXPECT_EQ(group->type, DK_MODEL_NULL);
  EXPECT_EQ(mid->type, DK_MODEL_NULL);
  EXPECT_EQ(mid->parent, group);
  EXPECT_EQ(leaf->parent, mid);
  ASSERT_NE(t.find("side"), nullptr);
  EXPECT_EQ(t.find("side")->parent, group);
  // The scene's world matrix of each instance: local × parent's.
  LdMatrix mid_world, leaf_world;
  // mid_world has to exist before the leaf's matrix is made from it: the leaf ends as l × m × g.
  matrix_mult_2(&m, &g, &mid_world);
  matrix_mult_2(&l, &mid_world, &leaf_world);
  // side tests one level of nesting, leaf three levels with the uneven scale among them.
  for (auto [model, expected] : {std::pair{t.find("side"), g}, std::pair{leaf, leaf_world}}) {
    const DK_Mesh* mesh = mesh_of(model);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->nbVertices, 3);
    const LdMatrix w = world_of(model);
    for (int i = 0; i < 3; ++i) {
      // Only world positions are compared. How the exporter divides a transformation between the
      // models and their vertices is left open, as long as the two together give the right place.
      const LdVector got = apply(w, mesh->vertices[i].position);
      // Rebuilds the triangle's corners from the index: 0 is the origin, 1 is (1, 0, 0) and 2 is
      // (0, 1, 0). This counts on the export keeping the vertex order.
      const float local[3] = {i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f};
      const LdVector want = apply(expected, local);
      EXPECT_NEAR(got.x, want.x, 1e-4) << model->name << " " << i;
      EXPECT_NEAR(got.y, want.y, 1e-4) << model->name << " " << i;
      EXPECT_NEAR(got.z, want.z, 1e-4) << model->name << " " << i;
    }
  }
  // Flat: world coordinates, no transformation, everything under the root.
  ASSERT_EQ(export_hrc("flat.hrc", {{"enable_hierarchy", 0}}), 0);
  Tree f(file("flat.hrc"));
  ASSERT_STREQ(f.root->name, "world null");
  DK_Model* flat_leaf = f.find("leaf");
  ASSERT_NE(flat_leaf, nullptr);
  EXPECT_EQ(flat_leaf->parent, f.root);
  // Null instances have no geometry and, with the hierarchy off, nothing to carry, so they leave
  // no model.
  EXPECT_EQ(f.find("group"), nullptr);
  const float one[3] = {1, 0, 0};
  const LdVector want = apply(leaf_world, one);
  EXPECT_NEAR(mesh_of(flat_leaf)->vertices[1].position[0], want.x, 1e-4);
  EXPECT_NEAR(mesh_of(flat_leaf)->vertices[1].position[2], want.z, 1e-4);
  // A scaling of 1, although mid is scaled by 2 and 3, shows that the scale went into the vertices
  // and is not applied twice.
  EXPECT_FLOAT_EQ(flat_leaf->scaling[0], 1.0f);

  // A parent scaled by 0 gives no NaN anywhere.
  LdMatrix zero;
  make_identity(&zero);
  scale_matrix(&zero, 0, 0, 0, 1);
  // With mid at scale 0 its matrix has no inverse and its axes no direction, so splitting it or
  // dividing by its scale could yield NaN or infinity. isfinite turns down both.
  transform("mid", zero);
  ASSERT_EQ(export_hrc("zero.hrc"), 0);
  Tree z(file("zero.hrc"));
  for (DK_Model* n = z.root; n; n = DK_modelNextNode(n))
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(n->scaling[i]) && std::isfinite(n->rotation[i]) && std::isfinite(n->translation[i]))
          << n->name;
    }
}

const auto key = exporter_test::add_key;

// Adds one key, an axis with an angle, to the instance's quaternion rotation controller. Without a
// controller it returns with no key made.
void rotation_key(const char* instance, LdInt time, LdAngleAxis aa) {
  void* c = exporter_test::key_controller(instance, Lt_QUATROTATE);
  if (!c) return;
  LdInt found = 0;
  void* made = nullptr;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_ANGLEAXISVALUE,
                              &aa, Lt_CMDEND),
            0);
}

TEST_F(SoftExport, InstanceKeysBecomeSplineCurvesOfTheModel) {
  // With resampling off, the curves hold just the keys set below, so their number and times can be
  // compared exactly.
  curr_scene->export_resample = 0;
  define_object("tri", exporter_test::triangle());
  add_instance("moved", "tri");
  add_instance("still", "tri");
  add_instance("turned", "tri");
  key("moved", Lt_XTRANSLATE, 0, 1.0f);
  // 4800 ticks are one second, so this key lands at 1.0 with a time scale factor of 1 and at 30.0
  // with a factor of 30.
  key("moved", Lt_XTRANSLATE, 4800, 3.0f);
  key("moved", Lt_YSCALE, 2400, 2.0f);  // one key: no curve
  key("still", Lt_ZTRANSLATE, 0, 5.0f);
  rotation_key("turned", 0, LdAngleAxis{{0, 0, 1}, 0});
  rotation_key("turned", 4800, LdAngleAxis{{0, 0, 1}, 1.0});
  // The model file has no place for model curves (they go with scenes):
  // the curves are looked at on the models as the walk makes them.
  auto curves_of = [](const char* instance, std::int16_t factor) {
    // si is the exporter's global state, and this call goes around the exporter's normal entry.
    // The options are cleared so that nothing from an earlier run counts, and the animation flag
    // is on only for the one call.
    si.options = {};
    si.options.time_scale_factor = factor;
    si.animation = true;
    // The caller owns the returned model and must dispose of it, which also happens at the end of
    // each pass below.
    DK_Model* model = DK_modelAllocate();
    LX_SOFT_Output_Instance_Animation_Data(lookup_name(&curr_scene->instances, instance), model);
    si.animation = false;
    return model;
  };
  for (const std::int16_t factor : {1, 30}) {
    SCOPED_TRACE(factor);
    DK_Model* moved = curves_of("moved", factor);
    // Slots follow the channel: 1 is the y scale, 3 to 5 are the rotations, 8 is the x translation
    // and 10 the z translation.
    const DK_Fcurve* x = moved->fcurves[8];
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type, 139);
    EXPECT_EQ(x->interpolation, DK_FCV_SPLINE);
    ASSERT_EQ(x->nbKeys, 2);
    EXPECT_FLOAT_EQ(x->keys[0].time, 0.0f);
    EXPECT_FLOAT_EQ(x->keys[1].time, 1.0f * factor);
    EXPECT_FLOAT_EQ(x->keys[1].value, 3.0f);
    EXPECT_EQ(x->keys[1].flag, 2);
    EXPECT_EQ(moved->fcurves[1], nullptr);  // one scale key
    DK_modelDispose(&moved);
  }
  DK_Model* still = curves_of("still", 1);
  // A single key describes no motion, so it gives no curve here either.
  EXPECT_EQ(still->fcurves[10], nullptr);
  DK_modelDispose(&still);
  DK_Model* turned = curves_of("turned", 1);
  for (int slot : {3, 4, 5}) {
    ASSERT_NE(turned->fcurves[slot], nullptr) << slot;
    EXPECT_EQ(turned->fcurves[slot]->type, slot + 1);
    // A quaternion turn is rewritten as three angle curves, so the number of keys may exceed the
    // two that were set; only the minimum is fixed.
    EXPECT_GE(turned->fcurves[slot]->nbKeys, 2);
  }
  DK_modelDispose(&turned);
  // The export itself runs with the curves on.
  ASSERT_EQ(export_hrc("a.hrc"), 0);
  Tree t(file("a.hrc"));
  EXPECT_NE(t.find("moved"), nullptr);
}

// A patch of an instance under a moved, turned parent: its surface model
// carries the instance's own transformation and object-frame points, and
// the points come back where the scene has them.
// Also below a frame stretched unevenly, which the kit's models cannot
// hold under a turned child: the surface's control points take the rest.
TEST_F(SoftExport, NestedNurbsSurfacesKeepTheirPlace) {
  // The smallest surface patch: 2 × 2 points of order 2, which needs 2 + 2 = 4 knots each way. It
  // is not rational, so a point is three doubles. The structure only points at the local arrays,
  // which must live through both exports.
  LX_NurbPatch_Struct p{};
  p.nu = p.nv = 2;
  p.uorder = p.vorder = 2;
  p.umin = p.vmin = 0, p.umax = p.vmax = 1;
  double knots[4] = {0, 0, 1, 1};
  p.uknots = p.vknots = knots;
  // The last corner is raised by 0.5, so the patch is not flat and an error in z shows as well.
  double points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5};
  p.points = points;
  define_object("tri", exporter_test::triangle());
  define_object("sheet", exporter_test::triangle());
  Comm_Type* sheet = lookup_name(&curr_scene->objects, "sheet");
  ASSERT_NE(sheet, nullptr);
  LX_Prim_Node prim{};
  prim.kind = LX_PRIM_NURBPATCH;
  prim.data = &p;
  ASSERT_NE(create_null_instance("frame"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "frame", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("patch", "sheet", "frame");
  // A second top-level instance, so that frame hangs under a common root and is not the root
  // itself.
  add_instance("other", "tri");
  int checked = 0;
  for (const bool stretched : {false, true}) {
    LdMatrix f, l;
    make_identity(&f), make_identity(&l);
    if (stretched) scale_matrix(&f, 1, 3, 1, 1);
    rot_matrix(&f, LX_CODE_ZAXIS, 45.0f, 0);
    trans_matrix(&f, 0, 0, 4, 0);
    // The child is turned only in the stretched pass: a turn followed by an uneven stretch is a
    // shear, which one scaling and one rotation cannot express.
    if (stretched) rot_matrix(&l, LX_CODE_ZAXIS, 30.0f, 0);
    scale_matrix(&l, 2, 2, 2, 1);
    trans_matrix(&l, 1, 0, 0, 0);
    transform("frame", f);
    transform("patch", l);
    // The object holds the patch alone during the export.
    LX_Object_Struct* object = LX_Object_Of(sheet);
    LX_Prim_Node* own = object->primitives;
    object->primitives = &prim;
    // The result is kept and asserted only after the object has its own primitives back. An
    // assertion here would leave the test at once, with the object still pointing at a local
    // variable.
    const int result = export_hrc("n.hrc");
    object->primitives = own;  // the patch is the test's
    ASSERT_EQ(result, 0);
    Tree t(file("n.hrc"));
    DK_Model* model = t.find("patch");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->type, DK_MODEL_NURBS_SRF);
    EXPECT_STREQ(model->parent->name, "frame");
    const auto* s = static_cast<const DK_NurbsSrf*>(model->definition);
    ASSERT_EQ(s->totalPoints, 4);
    LdMatrix world;
    matrix_mult_2(&l, &f, &world);
    const LdMatrix w = world_of(model);
    for (int i = 0; i < 4; ++i) {
      const DK_NurbsPoint& q = s->points[i];
      // The kit stores x, y and z already multiplied by the weight, so they are divided by w to
      // get the position.
      const float local[3] = {float(q.x / q.w), float(q.y / q.w), float(q.z / q.w)};
      const float scene[3] = {float(points[3 * i]), float(points[3 * i + 1]), float(points[3 * i + 2])};
      const LdVector got = apply(w, local), want = apply(world, scene);
      EXPECT_NEAR(got.x, want.x, 1e-4) << i << (stretched ? " stretched" : "");
      EXPECT_NEAR(got.y, want.y, 1e-4) << i << (stretched ? " stretched" : "");
      EXPECT_NEAR(got.z, want.z, 1e-4) << i << (stretched ? " stretched" : "");
      ++checked;
    }
  }
  // Four points in each of the two passes, so neither pass was cut short.
  EXPECT_EQ(checked, 8);
}

// An interrupt handler that answers 1, which tells the export to stop.
void stop_at_once(LX_User_Interrupt_Struct*, int* answer) { *answer = 1; }

TEST_F(SoftExport, AnInterruptWritesNoFile) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  Lx_Set_User_Interrupt_Handler(stop_at_once);
  const int result = export_hrc("stop.hrc");
  // The handler belongs to the process, not to the test, so it is taken off before any
  // expectation; otherwise later exports would stop too.
  Lx_Reset_User_Interrupt_Handler();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(std::filesystem::exists(file("stop.hrc")));
}

TEST_F(SoftExport, PolygonsCarryHolesTextureCoordinatesAndRemappedMaterials) {
  for (const char* s : {"red", "blue", "LUMORA___BG_SURFACE_NAME"})
    ASSERT_EQ(Lx_Surface(s, Lt_COLOR, Lt_RGB, std::array<float, 3>{1, 0, 0}.data(), Lt_CMDEND), 0);
  exporter_test::Mesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
  // One coordinate per vertex, in the same order. The first two lie outside 0 to 1 on purpose, to
  // be wrapped on export.
  mesh.textures = {{2.0f, -1.0f, 0}, {-0.25f, 2.25f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0},
                   {0, 0, 0},        {1, 0, 0},          {0, 1, 0}};
  mesh.polygons = {{1, 2, 3}, {5, 6, 7}, {1, 3, 4}, {5, 6, 7}};
  mesh.surfaces = {"LUMORA___BG_SURFACE_NAME", "red", "blue", "red"};
  define_object("m", mesh);
  add_instance("m", "m");
  Export_Stats stats{};
  ASSERT_EQ(export_hrc("m.hrc", {}, &stats), 0);
  Tree t(file("m.hrc"));
  const DK_Mesh* dk = mesh_of(t.root);
  ASSERT_NE(dk, nullptr);
  ASSERT_EQ(dk->nbPolygons, 4);
  // Two materials written (the reserved surface makes none); its polygon
  // takes material 0.
  EXPECT_EQ(t.root->nbMaterials, 2);
  EXPECT_EQ(stats.surfaces, 2);
  ASSERT_NE(t.root->materials, nullptr);
  EXPECT_STREQ(t.root->materials->name, "red");
  const short materials[4] = {0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dk->polygons[i].material, materials[i]) << i;
  // Nodes run clockwise, as Softimage keeps a polygon's front: the
  // polygon's first corner is its last node.
  const DK_PolyNode& a = dk->polygons[0].nodes[2];
  // Node 2 is the polygon's first corner, vertex 1, whose (2, -1) wraps to (1, 1).
  EXPECT_FLOAT_EQ(a.uTxt, 1.0f);
  EXPECT_FLOAT_EQ(a.vTxt, 1.0f);
  const DK_PolyNode& b = dk->polygons[0].nodes[1];
  // The middle corner keeps its place when the order is reversed: vertex 2's (-0.25, 2.25) wraps
  // to (0.75, 0.25).
  EXPECT_FLOAT_EQ(b.uTxt, 0.75f);
  EXPECT_FLOAT_EQ(b.vTxt, 0.25f);

  // With polygon materials off, the mesh gets a single material and each polygon must point at
  // index 0, since any other index would have no material behind it.
  ASSERT_EQ(export_hrc("one.hrc", {{"enable_polygon_materials", 0}}), 0);
  Tree one(file("one.hrc"));
  EXPECT_EQ(one.root->nbMaterials, 1);
  EXPECT_STREQ(one.root->materials->name, "default");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh_of(one.root)->polygons[i].material, 0);
}

TEST_F(SoftExport, AHoleIsANodeWithVertexMinusOne) {
  // One polygon, nine corner entries and eight vertices: the hole's separator takes an entry of
  // its own. IPI is a global buffer, filled after this call and freed once the object has been
  // written from it.
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(1, 9, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  const LdVector v[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
  std::memcpy(IPI->vertices, v, sizeof v);
  IPI->vertices_per_polygon[0] = 9;
  // Indices count from 1, and -999 separates the outline from the hole. On export they count from
  // 0: 1 2 3 4 becomes 3 2 1 0, the separator becomes -1, and 5 6 7 8 becomes 7 6 5 4.
  const std::int32_t corners[9] = {1, 2, 3, 4, -999, 5, 6, 7, 8};
  std::memcpy(IPI->vertex_indices, corners, sizeof corners);
  Import_IO_Compute_BoundingBox(8, IPI->vertices);
  ASSERT_EQ(Lx_Object_Define("holed", Lt_CMDEND), 0);
  ASSERT_EQ(Import_IO_Simple_Output_Indexedpolygons(), 0);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
  add_instance("holed", "holed");
  ASSERT_EQ(export_hrc("h.hrc"), 0);
  Tree t(file("h.hrc"));
  const DK_Mesh* dk = mesh_of(t.root);
  ASSERT_NE(dk, nullptr);
  ASSERT_EQ(dk->nbPolygons, 1);
  ASSERT_EQ(dk->polygons[0].nbNodes, 9);
  // Each contour turned over in its place (clockwise), the hole after.
  std::vector<int> vertices;
  for (int i = 0; i < 9; ++i) vertices.push_back(dk->polygons[0].nodes[i].vertex);
  EXPECT_EQ(vertices, (std::vector<int>{3, 2, 1, 0, -1, 7, 6, 5, 4}));
}

TEST_F(SoftExport, TextureLayersGiveBumpRoughnessAndBlends) {
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, "Maps/Wood.TGA", Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("oak", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("bumpy", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("dented", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  for (const char* layer_name : {"a", "b"}) {
    LdSurfTxtr layer{};
    init_surftxtr_to_default(&layer);
    layer.modulate = LX_MOD_COLOUR;
    layer.blend[0] = 0.0f;
    ASSERT_EQ(alloc_surftxtr(layer_name, "wood", lookup_surface("oak"), &layer, 0), 1);
  }
  // The expected roughness is the bump times 200 with its sign turned: -0.05 gives 10. By the same
  // rule 0.5 would give -100, but the result is held at -20.
  const std::pair<const char*, float> bumps[] = {{"bumpy", 0.5f}, {"dented", -0.05f}};
  for (const auto& [surface, bump] : bumps) {
    LdSurfTxtr layer{};
    init_surftxtr_to_default(&layer);
    layer.modulate = LX_MOD_BUMP;
    layer.multiplier[LX_LS_BUMPU] = bump;
    ASSERT_EQ(alloc_surftxtr("b", "wood", lookup_surface(surface), &layer, 0), 1);
  }
  exporter_test::Mesh m = exporter_test::triangle();
  // Three polygons over the same corners, one for each surface, so that all three surfaces are in
  // use and get a material.
  m.polygons = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  m.surfaces = {"oak", "bumpy", "dented"};
  define_object("tri", m);
  add_instance("t", "tri");
  ASSERT_EQ(export_hrc("t.hrc", {{"bump_map_intensity_multiplier", 0, "200"},
                                 {"convert_texture_images", 0},
                                 {"use_absolute_file_paths", 0}}),
            0);
  Tree t(file("t.hrc"));
  ASSERT_EQ(t.root->nbMaterials, 3);
  const DK_Material* oak = t.root->materials;
  ASSERT_EQ(oak->nbTextures, 2);
  ASSERT_TRUE(oak->textures && oak->textures->next);
  EXPECT_STREQ(oak->textures->name, "Maps/Wood.TGA") << "a missing image keeps the scene's name";
  // The global name comes from the texture's name in the scene, not from its image file. Both
  // layers use "wood", so the second one needs a suffix to stay distinct.
  EXPECT_STREQ(oak->textures->glbname, "wood");
  EXPECT_STREQ(oak->textures->next->glbname, "wood_2");
  EXPECT_FLOAT_EQ(oak->textures->blending, 1.0f);  // a diffuse blend of 0 sets none
  EXPECT_FLOAT_EQ(oak->textures->next->blending, 0.5f);
  const DK_Material* bumpy = oak->next;
  ASSERT_TRUE(bumpy && bumpy->textures && bumpy->next && bumpy->next->textures);
  EXPECT_FLOAT_EQ(bumpy->textures->roughness, -20.0f);
  EXPECT_FLOAT_EQ(bumpy->next->textures->roughness, 10.0f);
}

TEST_F(SoftExport, ImageNamesFollowTheConversionAndPathOptions) {
  // A 2 x 2 Targa image under a name in capitals, and a name of no file.
  std::filesystem::create_directories(dir.path / "maps");
  std::string tga(18, '\0');
  // The fields of an 18-byte Targa header that matter here: type 2 is uncompressed true colour,
  // then the low bytes of width and height, then 24 bits per pixel. The data that follows is 2 × 2
  // × 3 = 12 bytes.
  tga[2] = 2, tga[12] = 2, tga[14] = 2, tga[16] = 24;
  std::ofstream(dir.path / "maps" / "Wood.TGA", std::ios::binary) << tga + std::string(12, '\x40');
  const std::string wood = (dir.path / "maps" / "Wood.TGA").string();
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, wood.c_str(), Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("oak", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  LdSurfTxtr layer{};
  init_surftxtr_to_default(&layer);
  layer.modulate = LX_MOD_COLOUR;
  ASSERT_EQ(alloc_surftxtr("a", "wood", lookup_surface("oak"), &layer, 0), 1);
  exporter_test::Mesh m = exporter_test::triangle();
  m.surfaces = {"oak"};
  define_object("tri", m);
  add_instance("t", "tri");
  // Not converted: the image where it is, its extension kept (a name
  // without one would name a Softimage picture).
  ASSERT_EQ(export_hrc("plain.hrc", {{"convert_texture_images", 0}}), 0);
  {
    Tree t(file("plain.hrc"));
    EXPECT_EQ(std::string(t.root->materials->textures->name), wood);
  }
  // Asked to convert: the picture goes beside the file under the lower-case
  // name, and the texture names it.
  ASSERT_EQ(export_hrc("conv.hrc", {{"convert_texture_images", 1}}), 0);
  {
    Tree t(file("conv.hrc"));
    // The texture's name leaves out the ".pic" that the file on disk carries.
    EXPECT_EQ(std::string(t.root->materials->textures->name), (dir.path / "wood").string());
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path / "wood.pic"));
  // An image that is not there is not converted: the texture keeps the
  // name the scene gives it, and the warning says where the image was
  // looked for.
  std::filesystem::remove(dir.path / "wood.pic");
  std::filesystem::rename(dir.path / "maps" / "Wood.TGA", dir.path / "maps" / "Gone.TGA");
  // The scene names it again once it is gone: a name is found where it is
  // read, never again at export.
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, wood.c_str(), Lt_CMDEND), 0);
  ASSERT_EQ(export_hrc("gone.hrc", {{"convert_texture_images", 1}}), 0);
  Tree t(file("gone.hrc"));
  EXPECT_EQ(std::string(t.root->materials->textures->name), wood);
  // The picture of the export before was removed, so its absence shows that this run did not make
  // one.
  EXPECT_FALSE(std::filesystem::exists(dir.path / "wood.pic"));
  EXPECT_TRUE(reported("WARN_EXPORT_TEXTURE_MISSING"));
}

TEST_F(SoftExport, NurbsSurfaceKnotsPointsAndTrims) {
  LX_NurbPatch_Struct p{};
  p.nu = p.nv = 4;
  p.uorder = p.vorder = 4;
  p.umin = p.vmin = 0, p.umax = p.vmax = 1;
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  // u and v share one array of 4 + 4 = 8 knots, the number of points plus the order.
  p.uknots = p.vknots = knots;
  // Four doubles per point because the patch is rational; filling with 1.0 gives each point weight
  // 1 before the coordinates are set.
  std::vector<double> points(16 * 4, 1.0);
  for (int i = 0; i < 16; ++i) points[4 * i] = i % 4, points[4 * i + 1] = i / 4, points[4 * i + 2] = 0;
  // Only the first point gets a weight other than 1, so that multiplying by it can be seen: (1, 2,
  // 3) with weight 0.5 is stored as (0.5, 1, 1.5).
  points[0] = 1, points[1] = 2, points[2] = 3, points[3] = 0.5;
  p.points = points.data();
  p.rational = 1;
  // One boundary loop that is the parameter rectangle, one hole.
  double rect_knots[7] = {0, 0, 0.25, 0.5, 0.75, 1, 1};
  // Five points of order 2 run (0, 0), (1, 0), (1, 1), (0, 1) and back to the start,
  // counter-clockwise around the whole parameter range. Such a loop cuts nothing away.
  double rect[15] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  LX_NurbCurve_Struct boundary{5, 2, 0, 1, 0, rect, rect_knots, nullptr};
  double hole_knots[4] = {0, 0, 1, 1};
  double hole_points[6] = {0.2, 0.2, 0, 0.4, 0.4, 0};
  LX_NurbCurve_Struct hole{2, 2, 0, 1, 0, hole_points, hole_knots, nullptr};
  LX_NurbCurve_Struct* loops[2] = {&boundary, &hole};
  std::int16_t per_loop[2] = {1, 1}, flags[2] = {1, 0};
  p.loop_count = 2;
  p.loops = loops;
  p.curves_per_loop = per_loop;
  p.boundary = flags;
  // The writer is called directly, so the options are cleared here instead of being set by an
  // export.
  si.options = {};
  DK_Model* model = DK_modelAllocate();
  ASSERT_EQ(LX_SI_Write_NURB_Data(&p, model, "Patch#2", nullptr), 0);
  const auto* s = static_cast<const DK_NurbsSrf*>(model->definition);
  EXPECT_EQ(model->type, DK_MODEL_NURBS_SRF);
  EXPECT_STREQ(model->name, "Patch");
  // Six of the eight knots are stored: the kit's count is two lower than points plus order.
  EXPECT_EQ(s->u.noKnots, 6);
  EXPECT_EQ(s->v.noKnots, 6);
  EXPECT_EQ(s->totalPoints, 16);
  EXPECT_DOUBLE_EQ(s->points[0].x, 0.5);
  EXPECT_DOUBLE_EQ(s->points[0].y, 1.0);
  EXPECT_DOUBLE_EQ(s->points[0].z, 1.5);
  EXPECT_DOUBLE_EQ(s->points[0].w, 0.5);
  EXPECT_EQ(s->noStep[0], 3);
  ASSERT_EQ(s->nbTrims, 1);  // the rectangle is dropped
  EXPECT_EQ(s->trims[0]->boundary, 0);
  EXPECT_EQ(s->flag, 1);
  DK_modelDispose(&model);
  // The same rectangle run the other way round stays, as a boundary.
  std::swap(rect[3], rect[9]);
  // Together the two swaps exchange the corners (1, 0) and (0, 1), so the loop now runs clockwise.
  // The patch still points at these arrays, so the next call sees the change.
  std::swap(rect[4], rect[10]);
  si.options.output_nurb_trim_curves = 1;
  model = DK_modelAllocate();
  ASSERT_EQ(LX_SI_Write_NURB_Data(&p, model, "p", nullptr), 0);
  s = static_cast<const DK_NurbsSrf*>(model->definition);
  EXPECT_EQ(s->nbTrims, 2);
  EXPECT_EQ(s->flag, 0);
  DK_modelDispose(&model);
  // The direct calls took names from the table that keeps names unique. It is emptied here so that
  // they do not count as taken in a later test.
  LX_Export_MakeNameUnique_Shutdown();
}

}  // namespace
