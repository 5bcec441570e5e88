// Texture layers: the Lt_TEXTURE item of Lx_Surface and its inquiry, the
// texture users layers hold, the surface's has-texture flags, order,
// renames, removal, copies, comparison and enumeration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/textures.h"

namespace layer_test {

using surf_test::keys;
using surf_test::reports;

// A list's words are raw pointers, so a null pointer ends the list and the value 1, which is no
// real address here, separates one item from the next.
const void* const END = nullptr;
const void* const SEP = reinterpret_cast<const void*>(1);

// Numbers travel by address, so a variable named in the list must live until the call returns. The
// result is 0 even when a single layer was dropped with a report, which is why tests also look at
// keys().
int set(const char* name, std::initializer_list<const void*> words) {
  LX_Arg_List list(words);
  return LX_Surface_Command(name, list);
}
// Answers are written through the addresses in the list, although they pass as const void*.
// Whatever they point to must therefore be a non-const variable of the type the item yields: a
// float, a token or a string pointer.
int inquire(const char* name, std::initializer_list<const void*> words) {
  LX_Arg_List list(words);
  return LX_Inquire_Surface_Command(name, list);
}

// Each test starts with surface "s" without layers and two textures, one image and one procedural,
// so that both has-texture flags can be driven. A failed ASSERT in SetUp keeps the test body from
// running with null pointers.
class Layers : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(Lx_Texture("img", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "img.tif", Lt_CMDEND), 0);
    ASSERT_EQ(Lx_Texture("proc", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
    // A list with nothing but its end is enough to create the surface, which the lookup below
    // relies on.
    ASSERT_EQ(set("s", {END}), 0);
    s_ = lookup_surface("s");
    img_ = lookup_texture("img");
    proc_ = lookup_texture("proc");
    // Several tests compare keys() before clearing anything themselves, so setup must leave no
    // reports behind.
    reports().clear();
  }
  // Follows the next links alone, so a broken prev link would not show here; OrderRenameAndRemoval
  // tests those separately.
  std::vector<std::string> order() const {
    std::vector<std::string> names;
    for (const LdSurfTxtr* l = s_->layers; l; l = l->next) names.push_back(l->name);
    return names;
  }
  // Borrowed records, looked up once. The tests edit through commands and then read these same
  // pointers, so an edit has to change a record in place.
  Surface_Type* s_ = nullptr;
  LdTexture* img_ = nullptr;
  LdTexture* proc_ = nullptr;
};

TEST_F(Layers, ANewLayerHasTheDefaultsAndHoldsAUser) {
  // SEP closes the layer item, so the colour that follows belongs to the surface. The temporary
  // float array lives until the end of the full expression, long enough for the call to read it.
  ASSERT_EQ(set("s", {Lt_TEXTURE, "layer 1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, "img", SEP, Lt_COLOR, Lt_RGB,
                      std::initializer_list<float>{1, 1, 1}.begin(), END}),
            0);
  const LdSurfTxtr* l = s_->layers;
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "layer 1");
  EXPECT_EQ(l->texture, img_);
  EXPECT_EQ(img_->user_count, 1);
  // Colour modulation is on from the start, which is why most expected values in ModulateBits
  // include LX_MOD_COLOUR.
  EXPECT_EQ(l->modulate, LX_MOD_COLOUR);
  EXPECT_EQ(l->multiplier[LX_LS_BUMPU], 0.2f);
  EXPECT_EQ(l->multiplier[LX_LS_BUMPV], 0.2f);
  for (float m : l->mix) EXPECT_EQ(m, 0.0f);
  for (std::int16_t src : l->source) EXPECT_EQ(src, LX_CODE_RGB);
  EXPECT_EQ(s_->flags & LX_SURF_HAS_IMAGE_TEXTURE, LX_SURF_HAS_IMAGE_TEXTURE);
  // The same item again links nothing more.
  ASSERT_EQ(set("s", {Lt_TEXTURE, "layer 1", Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, "img", END}), 0);
  EXPECT_EQ(img_->user_count, 1);
  EXPECT_EQ(order(), std::vector<std::string>{"layer 1"});
  // The texture cannot go while the layer uses it.
  reports().clear();
  Lx_Remove(Lt_TEXTURE, "img", Lt_CMDEND);
  EXPECT_EQ(keys(), "ERR_TXTR_SURFPNT");
  ASSERT_NE(lookup_texture("img"), nullptr);
}

TEST_F(Layers, RefusedLayers) {
  // Without a link a new layer fails the call; a new surface is not made.
  EXPECT_EQ(set("n", {Lt_TEXTURE, "l", Lt_ENABLED, Lt_ON, END}), 1);
  EXPECT_EQ(keys(), "ERR_NO_TXTRLINK");
  EXPECT_EQ(lookup_surface("n"), nullptr);
  // A missing texture drops the layer; the rest of the list applies.
  reports().clear();
  const float rgb[3] = {0.5f, 0.5f, 0.5f};
  // The call still returns 0: the bad link costs only its own item, and reading resumes after SEP
  // with the colour.
  EXPECT_EQ(set("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "nosuch", SEP, Lt_COLOR, Lt_RGB, rgb, END}), 0);
  EXPECT_EQ(keys(), "ERR_FIND_TXTRDEF");
  EXPECT_EQ(s_->layers, nullptr);
  EXPECT_EQ(s_->colour.r, 0.5f);
  // A zero scale fails the call.
  reports().clear();
  const float zero = 0.0f;
  // The link stands before the bad scale, so the user count of 0 below proves that the failed
  // layer keeps no hold on the texture.
  EXPECT_EQ(set("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "img", Lt_USCALE, &zero, END}), 1);
  EXPECT_EQ(keys(), "ERR_BAD_ZERO_FLOAT");
  EXPECT_EQ(s_->layers, nullptr);
  EXPECT_EQ(img_->user_count, 0);
  // Removing or renaming a layer that does not exist.
  reports().clear();
  // Both operations fail with a report, yet the item goes on and its link creates the layer under
  // the name it was addressed by, "m" and not "k".
  EXPECT_EQ(set("s", {Lt_TEXTURE, "m", Lt_REMOVE, Lt_RENAME, "k", Lt_TEXTURELINK, "img", END}), 0);
  EXPECT_EQ(keys(), "ERR_RMV_TXTR_NODE ERR_RENAME_TXTR_NODE");
  EXPECT_EQ(order(), std::vector<std::string>{"m"});
  // Moving a layer that does not exist makes nothing and asks for no link.
  reports().clear();
  EXPECT_EQ(set("s", {Lt_TEXTURE, "q", Lt_MOVE, Lt_UP, END}), 0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(order(), std::vector<std::string>{"m"});
  // A move must be the last thing in its item. Here "m" exists, and the call fails because
  // Lt_ENABLED stands where SEP or END has to be.
  EXPECT_EQ(set("s", {Lt_TEXTURE, "m", Lt_MOVE, Lt_UP, Lt_ENABLED, END}), 1);
  EXPECT_EQ(keys(), "ERR_CMDSEP_EXPECTED");
}

struct Modulate_Case {
  const char* layer;
  // This is only a view of an array. The array lasts as long as the cases because they are
  // aggregate-initialised in place; a constructor or a copy that outlives them would leave the
  // view dangling.
  std::initializer_list<const void*> words;
  std::uint16_t flags;
};

TEST_F(Layers, ModulateBits) {
  // Each case adds its own layer, so every expected value starts from the colour default. In "a"
  // colour is switched off and diffuse on, leaving LX_MOD_DIFFUSE alone; in "b" Lt_INVERT sets a
  // bit of its own instead of the plain face opacity bit.
  const Modulate_Case cases[] = {
      {"a",
       {Lt_TEXTURE, "a", Lt_TEXTURELINK, "img", Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE, Lt_DIFFUSE,
        Lt_ENABLED, Lt_ON, END},
       LX_MOD_DIFFUSE},
      {"b", {Lt_TEXTURE, "b", Lt_TEXTURELINK, "img", Lt_MODULATE, Lt_FACEOPACITY, Lt_INVERT, Lt_ENABLED, Lt_ON, END},
       LX_MOD_COLOUR | LX_MOD_FACE_OPACITY_INVERT},
      {"c", {Lt_TEXTURE, "c", Lt_TEXTURELINK, "img", Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, Lt_ON, END},
       LX_MOD_COLOUR | LX_MOD_FACE_OPACITY},
      {"d",
       {Lt_TEXTURE, "d", Lt_TEXTURELINK, "img", Lt_MODULATE, Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MODULATE, Lt_REFLECT,
        Lt_ENABLED, Lt_ON, END},
       LX_MOD_COLOUR | LX_MOD_BUMP | LX_MOD_REFLECT},
      {"e", {Lt_TEXTURE, "e", Lt_MATTE, Lt_TEXTURELINK, "img", Lt_MODULATE, Lt_SPECULAR, Lt_ENABLED, Lt_ON, END},
       LX_MOD_COLOUR | LX_MOD_SPECULAR},
  };
  for (const Modulate_Case& c : cases) {
    ASSERT_EQ(set("s", c.words), 0) << c.layer;
    // Looked up by name, since new layers join the end of the list and the head stays "a".
    const LdSurfTxtr* l = lookup_surftxtr(s_->layers, c.layer);
    ASSERT_NE(l, nullptr) << c.layer;
    EXPECT_EQ(l->modulate, c.flags) << c.layer;
  }
  EXPECT_EQ(keys(), "");
  // Null starting values make an unanswered item fail the comparisons below. Layer "b" has the
  // inverted bit only, so the plain question must answer off.
  LdToken on = nullptr, inverted = nullptr, plain = nullptr;
  ASSERT_EQ(inquire("s", {Lt_TEXTURE, "b", Lt_MODULATE, Lt_FACEOPACITY, Lt_INVERT, Lt_ENABLED, &inverted,
                          Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, &plain, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, &on, END}),
            0);
  EXPECT_EQ(inverted, Lt_ON);
  EXPECT_EQ(plain, Lt_OFF);
  EXPECT_EQ(on, Lt_ON);
}

TEST_F(Layers, ValuesAreStoredAndInquiredBack) {
  const float four = 4.0f, off = 0.25f, gain[3] = {0.5f, 0.25f, 2.0f}, bump = 0.7f, blend = 0.3f, mix = 0.6f;
  ASSERT_EQ(set("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "img", Lt_USCALE, &four, Lt_UOFFSET, &off, Lt_MULTIPLIER,
                      Lt_SPECULARCOLOR, gain, Lt_BIAS, Lt_BUMPV, &bump, Lt_MODULATESRC, Lt_REFLECT, Lt_ALPHACHAN,
                      Lt_COLORBLEND, Lt_LUMINOUS, &blend, Lt_COLORBLENDMASK, Lt_AMBIENT, Lt_ALPHACHAN, Lt_MIX,
                      Lt_SPECULAR, &mix, Lt_WORLDSPACE, Lt_ENABLED, Lt_ON, END}),
            0);
  const LdSurfTxtr* l = s_->layers;
  ASSERT_NE(l, nullptr);
  // The scale is stored as its reciprocal, 1 / 4 = 0.25, and inverted again on inquiry. Both
  // numbers are exact in binary, so plain equality holds; a scale of 3 might not come back
  // exactly.
  EXPECT_EQ(l->u_scale, 0.25f);
  EXPECT_EQ(l->colour_multiplier[LX_LC_SPECULAR][2], 2.0f);
  EXPECT_EQ(l->bias[LX_LS_BUMPV], 0.7f);
  // Scalar channels sit 4 places further on in source than in multiplier and bias, which take the
  // LX_LS index directly.
  EXPECT_EQ(l->source[4 + LX_LS_REFLECT], LX_CODE_ALPHACHAN);
  EXPECT_EQ(l->blend[3], 0.3f);
  EXPECT_EQ(l->blend_mask[1], LX_CODE_ALPHACHAN);
  EXPECT_EQ(l->mix[LX_LM_SPECULAR], 0.6f);
  EXPECT_EQ(l->worldspace, 1);

  float scale = 0, got_gain[3] = {}, got_bias = 0, got_blend = 0, got_mix = 0;
  LdToken src = nullptr, mask = nullptr, world = nullptr;
  const char* link = nullptr;
  ASSERT_EQ(inquire("s", {Lt_TEXTURE, "l", Lt_USCALE, &scale, Lt_MULTIPLIER, Lt_SPECULARCOLOR, got_gain, Lt_BIAS,
                          Lt_BUMPV, &got_bias, Lt_MODULATESRC, Lt_REFLECT, &src, Lt_COLORBLEND, Lt_LUMINOUS,
                          &got_blend, Lt_COLORBLENDMASK, Lt_AMBIENT, &mask, Lt_MIX, Lt_SPECULAR, &got_mix,
                          Lt_WORLDSPACE, Lt_ENABLED, &world, Lt_TEXTURELINK, &link, END}),
            0);
  EXPECT_EQ(scale, 4.0f);
  EXPECT_EQ(got_gain[1], 0.25f);
  EXPECT_EQ(got_bias, 0.7f);
  EXPECT_EQ(src, Lt_ALPHACHAN);
  EXPECT_EQ(got_blend, 0.3f);
  EXPECT_EQ(mask, Lt_ALPHACHAN);
  EXPECT_EQ(got_mix, 0.6f);
  EXPECT_EQ(world, Lt_ON);
  EXPECT_STREQ(link, "img");

  // A layer the surface lacks ends the inquiry; earlier answers stand.
  reports().clear();
  float before = 0;
  // The answer for "l" comes before the unknown layer, so it is already written when the call
  // fails. Starting from 0, the 0.25 can only come from this inquiry.
  EXPECT_EQ(inquire("s", {Lt_TEXTURE, "l", Lt_UOFFSET, &before, SEP, Lt_TEXTURE, "nosuch", Lt_USCALE, &scale, END}), 1);
  EXPECT_EQ(keys(), "ERR_FIND_SURF_TXTR");
  EXPECT_EQ(before, 0.25f);
}

TEST_F(Layers, MatrixOperationsMakeThePrivateMatrix) {
  // One zero component is enough for a scale to be refused.
  const float v[3] = {1, 2, 3}, zero[3] = {0, 1, 1};
  ASSERT_EQ(set("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "proc", Lt_TRANSLATE, v, END}), 0);
  const LdSurfTxtr* l = s_->layers;
  ASSERT_TRUE(l && l->matrix && l->inverse);
  EXPECT_EQ(l->matrix_class, LX_MATRIX_TRANSLATE);
  EXPECT_EQ(s_->flags & LX_SURF_HAS_PROC_TEXTURE, LX_SURF_HAS_PROC_TEXTURE);
  // A zero scale is reported, the matrix stays, the call goes on.
  const LdMatrix kept = *l->matrix;
  reports().clear();
  EXPECT_EQ(set("s", {Lt_TEXTURE, "l", Lt_SCALE, zero, END}), 0);
  EXPECT_EQ(keys(), "ERR_0_SCALE_ARGS");
  // Compares bytes, so even a rewrite with equal values but a different sign of zero would fail.
  EXPECT_EQ(std::memcmp(&kept, l->matrix, sizeof kept), 0);
}

TEST_F(Layers, OrderRenameAndRemoval) {
  for (const char* name : {"A", "B", "C"}) ASSERT_EQ(set("s", {Lt_TEXTURE, name, Lt_TEXTURELINK, "img", END}), 0);
  // Users are counted per layer, not per surface: three layers of one surface give 3.
  EXPECT_EQ(img_->user_count, 3);
  ASSERT_EQ(set("s", {Lt_TEXTURE, "C", Lt_MOVE, Lt_UP, END}), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "C", "B"}));
  // Moving the first layer up or the last one down changes nothing and still succeeds.
  ASSERT_EQ(set("s", {Lt_TEXTURE, "A", Lt_MOVE, Lt_UP, END}), 0);
  ASSERT_EQ(set("s", {Lt_TEXTURE, "B", Lt_MOVE, Lt_DOWN, END}), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "C", "B"}));
  ASSERT_EQ(set("s", {Lt_TEXTURE, "A", Lt_MOVE, Lt_DOWN, END}), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
  // "C" has just become the head, so its prev link must have been cleared and that of "A" turned
  // to it.
  EXPECT_EQ(s_->layers->prev, nullptr);
  EXPECT_EQ(s_->layers->next->prev, s_->layers);

  EXPECT_EQ(set("s", {Lt_TEXTURE, "A", Lt_RENAME, "B", END}), 0);
  // The name "B" is taken, so the layer keeps its own. This being the sole key also shows that the
  // moves at the ends of the list reported nothing.
  EXPECT_EQ(keys(), "ERR_RENAME_TXTR_REF");
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
  const float two = 2.0f;
  ASSERT_EQ(set("s", {Lt_TEXTURE, "A", Lt_RENAME, "D", Lt_USCALE, &two, END}), 0);
  EXPECT_EQ(order(), (std::vector<std::string>{"C", "D", "B"}));
  // The scale given after the rename in the same item reached the renamed layer: 1 / 2 = 0.5.
  EXPECT_EQ(lookup_surftxtr(s_->layers, "D")->u_scale, 0.5f);

  // Relinking moves the user and recomputes the flags.
  ASSERT_EQ(set("s", {Lt_TEXTURE, "C", Lt_TEXTURELINK, "proc", END}), 0);
  EXPECT_EQ(img_->user_count, 2);
  EXPECT_EQ(proc_->user_count, 1);
  // "D" and "B" still use the image and "C" now uses the procedure, so both flags are set.
  EXPECT_EQ(s_->flags & (LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE),
            LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE);
  for (const char* name : {"D", "B"}) ASSERT_EQ(set("s", {Lt_TEXTURE, name, Lt_REMOVE, END}), 0);
  EXPECT_EQ(img_->user_count, 0);
  EXPECT_EQ(s_->flags & LX_SURF_HAS_IMAGE_TEXTURE, 0);
  EXPECT_EQ(s_->flags & LX_SURF_HAS_PROC_TEXTURE, LX_SURF_HAS_PROC_TEXTURE);
  ASSERT_EQ(set("s", {Lt_TEXTURE, "C", Lt_TEXTURELINK, "img", END}), 0);
  EXPECT_EQ(s_->flags & (LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE), LX_SURF_HAS_IMAGE_TEXTURE);
  ASSERT_EQ(set("s", {Lt_TEXTURE, "C", Lt_REMOVE, END}), 0);
  EXPECT_EQ(s_->flags & LX_SURF_HAS_IMAGE_TEXTURE, 0);
  // A texture that becomes procedural changes the flags of the surfaces using it.
  ASSERT_EQ(set("s", {Lt_TEXTURE, "X", Lt_TEXTURELINK, "img", END}), 0);
  ASSERT_EQ(Lx_Texture("img", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  // No command went to the surface here; the change of the texture alone had to reach its flags,
  // clearing one and setting the other.
  EXPECT_EQ(s_->flags & (LX_SURF_HAS_IMAGE_TEXTURE | LX_SURF_HAS_PROC_TEXTURE), LX_SURF_HAS_PROC_TEXTURE);
}

TEST_F(Layers, CopiesComparisonAndEnumeration) {
  const float v[3] = {1, 0, 0};
  ASSERT_EQ(set("s", {Lt_TEXTURE, "one", Lt_TEXTURELINK, "img", SEP, Lt_TEXTURE, "two", Lt_TEXTURELINK, "proc",
                      Lt_TRANSLATE, v, END}),
            0);
  ASSERT_EQ(LX_Copy_Surface("s", "t"), 0);
  Surface_Type* t = lookup_surface("t");
  ASSERT_NE(t, nullptr);
  // The copied layers hold users of their own, so each count goes from 1 to 2.
  EXPECT_EQ(img_->user_count, 2);
  EXPECT_EQ(proc_->user_count, 2);
  ASSERT_TRUE(t->layers && t->layers->next);
  EXPECT_STREQ(t->layers->name, "one");
  EXPECT_STREQ(t->layers->next->name, "two");
  // The copy needs its own matrix, or the translation of "t" below would move "s" as well and the
  // two would still compare equal.
  EXPECT_NE(t->layers->next->matrix, s_->layers->next->matrix);
  EXPECT_EQ(t->flags, s_->flags);
  // Here 1 means equal, unlike the commands, where 0 means success.
  EXPECT_EQ(LX_Compare_Surfaces("s", "t"), 1);
  // The same vector again makes the surfaces differ, so a translation adds to the matrix already
  // there instead of replacing it.
  ASSERT_EQ(set("t", {Lt_TEXTURE, "two", Lt_TRANSLATE, v, END}), 0);
  EXPECT_EQ(LX_Compare_Surfaces("s", "t"), 0);

  // Without a callback the layers are just counted: two surfaces with two layers each give 4.
  EXPECT_EQ(LX_Enumerate_SurfTxtr_List("*", 0, nullptr, 0, nullptr), 4);
  // Being static, it can be used by a lambda without captures. It also outlives the test, so it is
  // emptied first in case the test is repeated.
  static std::vector<std::string> seen;
  seen.clear();
  // Returning 0 lets the enumeration go on to the next layer; the surface is the first name and
  // the layer the second.
  auto note = [](LX_Enum_Info_Struct* info) {
    seen.push_back(std::string(info->name) + "/" + info->second_name);
    return 0;
  };
  EXPECT_EQ(LX_Enumerate_SurfTxtr_List("t", 0, note, 0, nullptr), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"t/one", "t/two"}));

  // Freeing the surfaces gives the users back.
  ASSERT_EQ(Lx_Remove(Lt_SURFACE, "t", Lt_CMDEND), 0);
  EXPECT_EQ(img_->user_count, 1);
  EXPECT_EQ(proc_->user_count, 1);
}

}  // namespace layer_test
