// Texture-projection parameters of objects and instances: the defaults,
// the derived axes, lists that change nothing, degenerate points, and the
// inquiry of a node that never had parameters.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/txtr_param_record.h"

using namespace scene_test;

namespace {

class TxtrParam : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    make_object("o");
    ASSERT_TRUE(make_instance("i", "o"));
    reports().clear();
  }
  // Looks the record up afresh at each call, so a test sees the present state. The result is null
  // as long as the node has no parameters.
  LdTxtrParam* of_instance() { return LX_Instance_Of(lookup_name(&curr_scene->instances, "i"))->txtr_params; }
  LdTxtrParam* of_object() { return LX_Object_Of(lookup_name(&curr_scene->objects, "o"))->txtr_params; }
};

void expect_projection_vector(const LdVector& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

const LdVector kProjectionOrigin{0, 0, 0};

}  // namespace

TEST_F(TxtrParam, AnEmptyListGivesTheDefaults) {
  // The call alone, without a single item, creates the record. It belongs to the named instance;
  // the object it shows stays without one.
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  const LdTxtrParam* r = of_instance();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->enabled, 0);
  EXPECT_EQ(r->model, LX_TXTRPROJ_SPHERICAL);
  EXPECT_EQ(r->space, LX_TXTRPROJ_OBJECT);
  EXPECT_EQ(of_object(), nullptr);
}

TEST_F(TxtrParam, ItemsAreSetAndTheAxesDerived) {
  // Axes are taken from the origin: u - origin = (2, 0, 0) gives length 2 and axis (1, 0, 0); v -
  // origin = (0, 0, 3) gives length 3 and axis (0, 0, 1); w - origin = (1, 4, 0) has length sqrt(1
  // + 16). The w point is deliberately off the direction of u x v, so that its distance and the w
  // axis can be told apart.
  const LdVector origin{1, 1, 1}, u{3, 1, 1}, v{1, 1, 4}, w{2, 5, 1};
  Lx_TxtrParam("object", "o", Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_MODEL, Lt_BOX, Lt_CMDSEP, Lt_COORDSYSTEM, Lt_WORLD,
               Lt_CMDSEP, Lt_ORIGIN, &origin, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v, Lt_CMDSEP,
               Lt_WPOINT, &w, Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  const LdTxtrParam* r = of_object();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->enabled, 1);
  EXPECT_EQ(r->model, LX_TXTRPROJ_BOX);
  EXPECT_EQ(r->space, LX_TXTRPROJ_WORLD);
  expect_projection_vector(r->u_axis, 1, 0, 0);
  EXPECT_FLOAT_EQ(r->u_length, 2.0f);
  expect_projection_vector(r->v_axis, 0, 0, 1);
  EXPECT_FLOAT_EQ(r->v_length, 3.0f);
  // The box's w length is the w point's distance; its axis is u x v.
  EXPECT_FLOAT_EQ(r->w_length, std::sqrt(17.0f));
  expect_projection_vector(r->w_axis, 0, -1, 0);

  LdToken on = nullptr, model = nullptr, space = nullptr;
  float got_origin[3] = {}, got_w[3] = {};
  // The inquiry gives back the point as it was set, w = (2, 5, 1), and not the derived axis.
  Lx_Inquire_TxtrParam(Lt_OBJECT, "o", Lt_ENABLED, &on, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP, Lt_COORDSYSTEM,
                       &space, Lt_CMDSEP, Lt_ORIGIN, got_origin, Lt_CMDSEP, Lt_WPOINT, got_w, Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(on, Lt_ON);
  EXPECT_EQ(model, Lt_BOX);
  EXPECT_EQ(space, Lt_WORLD);
  EXPECT_FLOAT_EQ(got_origin[0], 1.0f);
  EXPECT_FLOAT_EQ(got_w[1], 5.0f);
}

TEST_F(TxtrParam, ABadListChangesNothing) {
  const LdVector u{0, 0, 2};
  // Sets values other than the defaults, so that a list that falls back to the defaults is noticed
  // too.
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_MODEL, Lt_CYLINDRICAL, Lt_CMDEND);
  ASSERT_EQ(keys(), "");
  // A copy of the record, since of_instance() points to the one the refused calls might change.
  const LdTxtrParam before = *of_instance();
  struct Row {
    const char* what;
    // The lambdas capture nothing, so a plain function pointer will do; the point comes in as the
    // argument.
    void (*call)(const LdVector* u);
    const char* key;
  };
  // Each row begins with a valid u point. It must not be kept when a later item is refused, so the
  // list has to be read in full before the record is written.
  const Row rows[] = {
      {"a value where the separator is due",
       [](const LdVector* u) { Lx_TxtrParam(Lt_INSTANCE, "i", Lt_UPOINT, u, u, Lt_CMDEND); },
       "ERR_CMDSEP_EXPECTED"},
      {"a choice that is not a model",
       [](const LdVector* u) {
         // Lt_WORLD is a known token, but a choice of Lt_COORDSYSTEM and not of Lt_MODEL.
         Lx_TxtrParam(Lt_INSTANCE, "i", Lt_UPOINT, u, Lt_CMDSEP, Lt_MODEL, Lt_WORLD, Lt_CMDEND);
       },
       "ERR_BAD_TOKEN_LIST"},
      {"an option of another call at the end",
       [](const LdVector* u) { Lx_TxtrParam(Lt_INSTANCE, "i", Lt_UPOINT, u, Lt_CMDSEP, Lt_HIDDEN, Lt_CMDEND); },
       "ERR_BAD_TOKEN2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reports().clear();
    row.call(&u);
    EXPECT_EQ(count(row.key), 1) << keys();
    EXPECT_EQ(std::memcmp(of_instance(), &before, sizeof before), 0);
  }
  // An option of another call is skipped when the list goes on.
  reports().clear();
  // The foreign option is skipped together with its value and still reported, and the u point
  // after it is taken. At the end of a list, as in the last row above, the same option spoils the
  // whole list.
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_HIDDEN, Lt_ON, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDEND);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2 ");
  expect_projection_vector(of_instance()->u_point, 0, 0, 2);
}

TEST_F(TxtrParam, AWPointOnTheOriginSwitchesABoxOff) {
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_ENABLED, Lt_ON, Lt_CMDEND);
  ASSERT_EQ(of_instance()->enabled, 1);
  // The origin is at its default (0, 0, 0), so the w point lies on it and the box would get a w
  // length of 0. Unlike other refusals this one changes the record: enabled goes to 0.
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_MODEL, Lt_BOX, Lt_CMDSEP, Lt_WPOINT, &kProjectionOrigin, Lt_CMDEND);
  EXPECT_EQ(keys(), "ERR_BAD_TXTRPARAM_AXES ");
  EXPECT_EQ(of_instance()->enabled, 0);
  EXPECT_EQ(of_instance()->model, LX_TXTRPROJ_SPHERICAL);  // nothing else of the list was taken
  // The spherical model has no use for the w point.
  reports().clear();
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_WPOINT, &kProjectionOrigin, Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(of_instance()->enabled, 1);
}

TEST_F(TxtrParam, UAlongVIsRefusedUnlessOrthographic) {
  // The two directions are opposite, so u x v is zero and gives no w axis. The lengths 2 and 1 are
  // valid by themselves.
  const LdVector u{2, 0, 0}, v{-1, 0, 0};
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_ENABLED, Lt_ON, Lt_CMDEND);
  const LdTxtrParam before = *of_instance();
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_MODEL, Lt_CYLINDRICAL, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v,
               Lt_CMDEND);
  EXPECT_EQ(keys(), "ERR_BAD_TXTRP_AXES2 ");
  // Here the record stays as it was, enabled included, unlike the box with its w point on the
  // origin.
  EXPECT_EQ(std::memcmp(of_instance(), &before, sizeof before), 0);
  reports().clear();
  // The same points pass with the orthographic model, which accepts u and v along one line.
  Lx_TxtrParam(Lt_INSTANCE, "i", Lt_MODEL, Lt_ORTHOGRAPHIC, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v,
               Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(of_instance()->model, LX_TXTRPROJ_ORTHOGRAPHIC);
  EXPECT_FLOAT_EQ(of_instance()->u_length, 2.0f);
}

TEST_F(TxtrParam, TheInquiryOfABareObjectAnswersTheDefaults) {
  LdToken on = nullptr, model = nullptr, space = nullptr;
  // The starting values differ from the expected answers where they are checked, 9 against 0 and 0
  // against 1, so an output that was never written is noticed.
  float u[3] = {}, v[3] = {}, w[3] = {}, origin[3] = {9, 9, 9};
  Lx_Inquire_TxtrParam(Lt_OBJECT, "o", Lt_ENABLED, &on, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP, Lt_COORDSYSTEM,
                       &space, Lt_CMDSEP, Lt_ORIGIN, origin, Lt_CMDSEP, Lt_UPOINT, u, Lt_CMDSEP, Lt_VPOINT, v,
                       Lt_CMDSEP, Lt_WPOINT, w, Lt_CMDEND);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(on, Lt_OFF);
  EXPECT_EQ(model, Lt_SPHERICAL);
  EXPECT_EQ(space, Lt_OBJECT);
  EXPECT_EQ(origin[0], 0.0f);
  EXPECT_EQ(u[0], 1.0f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(w[2], 1.0f);
  // Asking must not create a record; the defaults are answered without one.
  EXPECT_EQ(of_object(), nullptr);
}

TEST_F(TxtrParam, KindsAndNames) {
  // Each of the four calls leaves one report, and the keys are compared in the order of the calls:
  // a kind that takes no parameters, an unknown instance, an item without its output pointer, and
  // an option of another call.
  Lx_TxtrParam(Lt_LIGHT, "defaultambient", Lt_ENABLED, Lt_ON, Lt_CMDEND);
  Lx_TxtrParam(Lt_INSTANCE, "nobody", Lt_ENABLED, Lt_ON, Lt_CMDEND);
  LdToken on = nullptr;
  Lx_Inquire_TxtrParam(Lt_OBJECT, "o", Lt_ENABLED, Lt_CMDEND);
  // Both items point to the same variable. The foreign one is skipped with its pointer, so the
  // Lt_OFF found below comes from Lt_ENABLED and shows that the list went on.
  Lx_Inquire_TxtrParam(Lt_OBJECT, "o", Lt_HIDDEN, &on, Lt_CMDSEP, Lt_ENABLED, &on, Lt_CMDEND);
  EXPECT_EQ(keys(), "ERR_WRONG_TOKEN_2 ERR_FIND_INST ERR_UNEXPECTED_END ERR_BAD_TOKEN2 ");
  EXPECT_EQ(on, Lt_OFF);
  EXPECT_EQ(of_object(), nullptr);
}
