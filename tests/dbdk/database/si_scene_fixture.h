// A current element dictionary with every chapter, and a small relation
// and attribute dictionary holding the relations a scene conversion makes
// and a few fcurve types (names, relation ids) to animate with.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"

namespace si_test {

// Fcurve types of the test attribute dictionary.
enum : int {
  // The number links a curve to its attribute. A curve of type 1 on a model named cube matches
  // attribute 100 in SetUp, whose first name is "scalx", and so becomes the element cube-scalx
  // with a relation 100.
  kScalX = 1, kScalY = 2, kScalZ = 3,  // MODELS, relation 100, "scalx" ...
  kPosX = 139,                         // MODELS, relation 101, "posx"
  kHide = 175,                         // MODELS, relation 11000: no relation of its own
  kLatt = 155,                         // LATTICES, relation 216
  kFov = 40,                           // CAMERAS, relation 1120
  kCone = 60,                          // LIGHTS, relation 2120
  kShpW = 8,                           // SHAPES, relation 202
  kClsW = 183, kClsK = 184,            // CLUSTERS, relations 700 and 702
  kMatD = 90,                          // MATERIALS, relation 3000
  kFog = 190,                          // SCENES, relation 10010
  kWave = 91,                          // WAVES, relation 6000
};

// Without a parent the model is a loose root, and the caller has to attach it to a scene. With one
// it is linked below that parent at once, and attaching the root is enough.
inline DK_Model* model(const char* name, DK_Model* parent = nullptr) {
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup(name);
  if (parent) DK_modelCreateParentship(parent, m);
  return m;
}

// Sets the type and nothing else, since the type alone selects the attribute, the relation and the
// element name.
inline DK_Fcurve* curve(int type) {
  DK_Fcurve* f = DK_fcurveAllocate();
  f->type = short(type);
  return f;
}

// The element kinds expressions look up; the parameter names are the
// attributes SetUp puts into SI_ATD.
inline void installExprNames() {
  // SI_EVD is global, so it is emptied first and a second call does not add the type twice.
  SI_enmdictDispose(&SI_EVD);
  SI_EnumType* t = si_enmdictAddEnumType(&SI_EVD, "objtype");
  si_enmdictAddValue(t, 0, "MOD", "MOD");
  si_enmdictAddValue(t, 1, "CAM", "CAM");
  si_enmdictAddValue(t, 2, "LIG", "LIG");
}

// Sets up the global tables a conversion reads: chapter ids, relations, attributes and expression
// names. SI_cid and SI_RD are saved and put back, while SI_ATD and SI_EVD are merely left empty
// afterwards. A derived fixture must call this SetUp before touching d_, and this TearDown after
// its own clean-up.
class SceneDict : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both copies are taken before the calls below overwrite the globals.
    savedCid_ = SI_cid;
    savedRd_ = SI_RD;
    SI_reldictInit(&SI_RD);
    d_ = SI_elemdictCurrent();
    SI_elemdictInit(d_);
    // Has to come before the rules and attributes, which take their chapter numbers from SI_cid.
    SI_elemdictLoadChapters(d_, &SI_cid, 1);
    const SI_ChapterIds& c = SI_cid;
    const int any = SI_ANY_CHAPTER;
    // id, source chapter, target chapter, source group, target group.
    struct R { int id, sc, dc, sg, dg; };
    // Each row is one direction between two groups, so a relation that runs both ways has two
    // rows: 600 goes from MODELS to WAVES and back. Relation 612 has two rows with the groups
    // swapped, and a wave with one path model gets two entries. The wildcard rows let 550 start
    // from a material as well as from the scene.
    const R rules[] = {
        {110, c.MODELS, c.MODELS, 1, 1},         {111, c.MODELS, c.MODELS, 1, 2},
        {112, c.MODELS, c.MODELS, 1, 2},         {112, c.MODELS, c.MODELS, 2, 1},
        {200, c.MODELS, c.SHAPES, 2, 0},         {210, c.MODELS, c.LATTICES, 2, 0},
        {215, c.MODELS, c.LATTICES, 2, 0},       {300, c.MODELS, c.MATERIALS, 3, 0},
        {400, c.MODELS, c.TEXTURES2D, 3, 0},     {401, c.MATERIALS, c.TEXTURES2D, 3, 0},
        {500, c.MODELS, c.TEXTURES3D, 3, 0},     {501, c.MATERIALS, c.TEXTURES3D, 3, 0},
        {550, any, any, 3, 0},                   {600, c.MODELS, c.WAVES, 2, 0},
        {600, c.WAVES, c.MODELS, 0, 2},          {601, c.MODELS, c.WAVES, 2, 0},
        {601, c.WAVES, c.MODELS, 0, 2},          {612, c.WAVES, c.MODELS, 1, 2},
        {612, c.WAVES, c.MODELS, 2, 1},          {700, c.MODELS, c.CLUSTERS, 2, 0},
        {802, c.MODELS, c.MODELS, 1, 4},         {1110, c.CAMERAS, c.CAMERAS, 1, 1},
        {1111, c.CAMERAS, c.MODELS, 1, 4},       {2110, c.LIGHTS, c.LIGHTS, 1, 1},
        {2111, c.LIGHTS, c.MODELS, 1, 4},        {2112, c.LIGHTS, c.MODELS, 1, 4},
        {2112, c.LIGHTS, c.MODELS, 2, 1},        {246, c.MODELS, c.MODELS, 2, 1},
        {246, c.MODELS, c.CLUSTERS, 2, 0},       {126, c.MODELS, c.CLUSTERS, 2, 0},
        {126, c.MODELS, c.CLUSTERS, 2, 0},       {126, c.MODELS, c.CLUSTERS, 2, 0},
        {116, c.MODELS, c.MODELS, 2, 2},         {SI_REL_EXPRESSION, any, any, 0, 0},
    };
    for (const R& r : rules) SI_reldictAddRelation(&SI_RD, "r", r.id, r.sc, r.dc, r.sg, r.dg, 1, 32767, 0, 0, 0, nullptr, 1);
    // One relation id for each chapter that can own curves, leading to its container in ANIMATION.
    // A test finds a model's container with relation 15000 and the scene's with 15004.
    const int containers[][2] = {{15000, c.MODELS},     {15001, c.WAVES},      {15002, c.CLUSTERS},
                                 {15003, c.MATERIALS},  {15004, c.SCENES},     {15005, c.TEXTURES2D},
                                 {15006, c.TEXTURES3D}, {15007, c.CAMERAS},    {15008, c.LIGHTS},
                                 {15009, c.LATTICES},   {15010, c.SHAPES}};
    for (const auto& k : containers)
      SI_reldictAddRelation(&SI_RD, "anim", k[0], k[1], c.ANIMATION, 0, 0, 1, 32767, 0, 0, 0, nullptr, 1);
    // Attributes: relation id, owner chapter, group, fcurve types and names.
    SI_attdictInit(&SI_ATD);
    SI_AttGroup* g = si_attdictAddAttribGroup(&SI_ATD, "ALL", nullptr, 0);
    // Types and names are matched by position, so both lists need the same length and order.
    attribute(g, 100, c.MODELS, 1, {kScalX, kScalY, kScalZ}, {"scalx", "scaly", "scalz"});
    attribute(g, 101, c.MODELS, 1, {kPosX}, {"posx"});
    attribute(g, 11000, c.MODELS, 5, {kHide}, {"hide"});
    attribute(g, 216, c.LATTICES, 2, {kLatt}, {"latt"});
    attribute(g, 1120, c.CAMERAS, 0, {kFov}, {"fov"});
    attribute(g, 2120, c.LIGHTS, 0, {kCone}, {"cone"});
    attribute(g, 202, c.SHAPES, 2, {kShpW}, {"shpw"});
    attribute(g, 700, c.CLUSTERS, 2, {kClsW}, {"clsw"});
    attribute(g, 702, c.CLUSTERS, 2, {kClsK}, {"clsk"});
    attribute(g, 3000, c.MATERIALS, 3, {kMatD}, {"diff"});
    attribute(g, 10010, c.SCENES, 3, {kFog}, {"fog"});
    attribute(g, 6000, c.WAVES, 0, {kWave}, {"ampl"});
    // Runs after the last attribute is added, so that the order by fcurve type covers the whole
    // table.
    SI_attdictSortAttribFromFcurveIds(&SI_ATD);
    installExprNames();
  }
  void TearDown() override {
    // The data of the expressions is released by hand while the elements still exist: first its
    // contents, then the block itself. This also has to happen before SI_cid is restored, as the
    // chapter number comes from it.
    SI_ElemList& x = d_->lists[SI_cid.EXPRESSIONS];
    for (std::int32_t i = 0; i < x.nbElems; ++i) {
      SI_expressDataDispose(static_cast<SI_Expression*>(x.elems[i].data));
      std::free(x.elems[i].data);
    }
    SI_elemdictDispose(d_, 0);
    // Disposes the test's table before the saved one is assigned. The other way round, the saved
    // relations would be destroyed and the test's would leak.
    SI_reldictDispose(&SI_RD);
    SI_RD = savedRd_;
    SI_attdictInit(&SI_ATD);
    SI_cid = savedCid_;
    SI_enmdictDispose(&SI_EVD);
  }
  // Registers an attribute together with its relations to ANIMATION, so that a curve of one of
  // these types has both a name and a rule. Attribute 11000 gets no relation, which gives the
  // tests a curve type without one.
  void attribute(SI_AttGroup* g, int id, int owner, int group, std::initializer_list<int> types,
                 std::initializer_list<const char*> names) {
    SI_Attribute a;
    si_attdictInitAttribute(&a);
    a.id = id;
    a.ownerId = std::int16_t(owner);
    a.group = std::int16_t(group);
    a.rank = 1;
    a.fanOut = 32767;
    for (int t : types) a.fcvTypes.push_back(std::int16_t(t));
    for (const char* n : names) a.fcvNames.emplace_back(n);
    // Counted from the types; the number of names is not checked against it.
    a.nbFcurves = std::int16_t(a.fcvTypes.size());
    si_attdictAddAttribute(&SI_ATD, g, a);
    // The fcurve types of the table have up to three rules.
    if (id != 11000)
      for (int r = 0; r < 3; ++r)
        SI_reldictAddRelation(&SI_RD, "fcv", id, owner, SI_cid.ANIMATION, group, 0, 1, 32767, 0, 0, 0, nullptr, 1);
  }

  // Element helpers.
  SI_ElemList& list(std::int32_t chapter) { return d_->lists[chapter]; }
  // Does no range check, so i must be below count(chapter).
  SI_Elem& elem(std::int32_t chapter, std::int32_t i) { return d_->lists[chapter].elems[i]; }
  // An element without a file name gives an empty string, so a comparison fails instead of reading
  // through null.
  std::string fullName(std::int32_t chapter, std::int32_t i) {
    const SI_DbListNode* n = elem(chapter, i).fileName;
    return n && n->fullName ? n->fullName : "";
  }
  std::int32_t count(std::int32_t chapter) { return d_->lists[chapter].nbElems; }
  // The source-side entries of relid from element i, in group order.
  std::vector<SI_RelEntry> out(std::int32_t chapter, std::int32_t i, std::int32_t relid) {
    std::vector<SI_RelEntry> v;
    const SI_RelTable& t = elem(chapter, i).out;
    for (int g = 0; t.groups && g < t.nbGroups; ++g)
      for (std::int32_t k = 0; k < t.groups[g].count; ++k)
        if (t.groups[g].entries[k].relid == relid) v.push_back(t.groups[g].entries[k]);
    return v;
  }
  // Adds the scene element a save prepares (index 0 of SCENES).
  void sceneElement(const char* fileName = "ball.1-0") {
    // The index is 0 only while SCENES is empty, so this is called once after each initialisation
    // of the dictionary.
    SI_elemdictAddElem(d_, SI_cid.SCENES, SI_dbScnGetListNode(fileName, nullptr, 0), nullptr, 0, nullptr, 0);
  }

  // Points to the current dictionary, which is shared. TearDown disposes its contents, not the
  // object.
  SI_ElemDict* d_ = nullptr;
  SI_ChapterIds savedCid_{};
  SI_RelDict savedRd_{};
};

}  // namespace si_test
