// Transformations of scene nodes: every case of Lx_Transform, do_matrix_op
// and Lx_Matrix_Append_Transform checked against matrices made with numpy
// (tests/fixtures/math/make_transform_reference.py); refusals that must
// change no matrix; the matrix trio of textures and texture layers; and
// the animation keys recorded while automatic key recording is on.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/matrix_ops.h"
#include "toolkit/scene/texture_record.h"

using namespace scene_test;

namespace {

using Matrix16 = std::vector<float>;

// The fixture file in memory: start holds the matrix each node has before a case, values holds
// further matrices by name, such as "replacement".
struct Reference {
  std::map<std::string, Matrix16> start;
  std::map<std::string, Matrix16> values;
  // case -> node -> expected matrix
  std::map<std::string, std::map<std::string, Matrix16>> expect;
};

// Reads the sixteen numbers that follow the tag and names of a line. The vector starts at zero and
// a failed extraction puts in no other value, so a line that is too short ends in zeros.
Matrix16 read16(std::istringstream& in) {
  Matrix16 m(16);
  for (float& v : m) in >> v;
  return m;
}

// The file is parsed at the first call and kept for the whole run. A line is "start node", "value
// name" or "expect case node", followed by sixteen numbers; lines with another tag are passed
// over. A file that can't be opened gives empty tables, which the size check in
// EveryCaseGivesTheReferenceMatrices catches.
const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(VX_FIXTURES_DIR) + "/math/transform_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string tag, a, b;
      words >> tag;
      if (tag == "start") {
        words >> a;
        r.start[a] = read16(words);
      } else if (tag == "value") {
        words >> a;
        r.values[a] = read16(words);
      } else if (tag == "expect") {
        words >> a >> b;
        r.expect[a][b] = read16(words);
      }
    }
    return r;
  }();
  return ref;
}

// The numbers lie row by row: number 14 goes to m[14 / 4][14 % 4], which is m[3][2], the z
// translation.
LdMatrix to_matrix(const Matrix16& v) {
  LdMatrix m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
  return m;
}

// For failure messages: four numbers to a row, and a semicolon after the fourth.
std::string show(const LdMatrix& m) {
  std::ostringstream out;
  for (int i = 0; i < 16; ++i) out << m.m[i / 4][i % 4] << (i % 4 == 3 ? "; " : " ");
  return out.str();
}

// The tolerance grows with the second matrix, so the expected one belongs there: an expected 0
// allows a difference of 2e-5, an expected 100 allows 2e-5 * 101, about 2e-3. The comparison is
// written as a negated "<=" so that a NaN counts as a difference.
bool near(const LdMatrix& a, const LdMatrix& b, float tolerance = 2e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tolerance * (1.0f + std::fabs(b.m[i][j])))) return false;
  return true;
}

LdVector vec(float x, float y, float z) { return {x, y, z}; }

// A scene of two objects, two instances of them, a light, the group "g" of
// both instances and the light, and a client matrix, each starting from
// its reference matrix.
class Transform : public SceneTest {
 protected:
  // The nodes must exist before reset_matrices, which writes through the matrices that matrix_of
  // finds. The reports are cleared last, so that a test begins with an empty list whatever the
  // building reported.
  void SetUp() override {
    SceneTest::SetUp();
    make_object("o1");
    make_object("o2");
    ASSERT_TRUE(make_instance("i1", "o1"));
    ASSERT_TRUE(make_instance("i2", "o2"));
    ASSERT_TRUE(add_light("l1", 0));
    // With two instances and a light in "g", a group operation has to reach members of both kinds.
    append_to_group(LX_CODE_INSTANCE, "g", "i1");
    append_to_group(LX_CODE_INSTANCE, "g", "i2");
    append_to_group(LX_CODE_LIGHT, "g", "l1");
    reset_matrices();
    reports().clear();
  }

  // Gives the live matrix, so callers can write through it as well as compare. "client" is matched
  // as a whole; otherwise the first letter decides: 'o' for objects, 'i' for instances, anything
  // else for lights. The lookup result is used unchecked, so a node named in the reference file
  // must follow this naming and exist in the scene.
  LdMatrix* matrix_of(const std::string& node) {
    if (node == "client") return &client_;
    if (node[0] == 'o') return lookup_name(&curr_scene->objects, node.c_str())->matrix;
    if (node[0] == 'i') return lookup_name(&curr_scene->instances, node.c_str())->matrix;
    return lookup_name(&curr_scene->lights, node.c_str())->matrix;
  }

  // Writes the matrices directly instead of calling Lx_Transform, so that a faulty operation can't
  // spoil the starting point of the next case.
  void reset_matrices() {
    for (const auto& [node, m] : reference().start) *matrix_of(node) = to_matrix(m);
  }

  // Every node still holds its start matrix.
  void expect_all_unchanged() {
    for (const auto& [node, m] : reference().start)
      EXPECT_TRUE(near(*matrix_of(node), to_matrix(m))) << node << ": " << show(*matrix_of(node));
  }

  // Belongs to no scene node; the Lx_Matrix_Append_Transform cases work on it.
  LdMatrix client_{};
};

// The operands of the calls below. The Lx_ calls take angles and vectors by address, so the
// operands need names, and at namespace scope the lambdas can use them without a capture.
const LdFloat k90 = 90, k30 = 30, k45 = 45;
const LdVector kOffset{1, 2, 3}, kFactors{2, 3, 4};
// The two points differ in z alone, so the line runs parallel to the z axis through x = 1, y = 1.
// A turn about it also moves the origin, which a turn about the z axis would not show.
const LdVector kLineFirst{1, 1, 0}, kLineSecond{1, 1, 2};
const LdVector kZ{0, 0, 1}, kOrigin{0, 0, 0}, kX{1, 0, 0}, kY{0, 1, 0};

// One operation with its name in the reference file. The call gets the client matrix and the
// replacement matrix; cases that work on scene nodes ignore the first, and those that need no
// matrix operand ignore the second.
struct Case {
  const char* name;
  std::function<int(LdMatrix* client, const LdMatrix* replacement)> call;
};

const Case kCases[] = {
    {"rotate_z_code_284",
     [](LdMatrix*, const LdMatrix*) {
       // The direct form takes the angle by value, where Lx_Transform takes its address. A null
       // multiply token leaves the side of the multiplication to the code.
       return do_matrix_op(284, nullptr, "i1", LX_CODE_INSTANCE, LX_CODE_ZAXIS, nullptr, nullptr, 90);
     }},
    {"rotate_z_code_400",
     [](LdMatrix*, const LdMatrix*) {
       return do_matrix_op(400, nullptr, "i1", LX_CODE_INSTANCE, LX_CODE_ZAXIS, nullptr, nullptr, 90);
     }},
    {"rotate_z_code_284_premultiply",
     [](LdMatrix*, const LdMatrix*) {
       // The same code as the first case with the multiply token given, so the token and not the
       // code alone settles the side.
       return do_matrix_op(284, Lt_PREMULTIPLY, "i1", LX_CODE_INSTANCE, LX_CODE_ZAXIS, nullptr, nullptr, 90);
     }},
    {"translate_all_objects",
     [](LdMatrix*, const LdMatrix*) {
       // "all" in place of a name reaches both o1 and o2.
       return Lx_Transform(Lt_OBJECT, "all", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND);
     }},
    {"translate_group",
     [](LdMatrix*, const LdMatrix*) {
       return Lx_Transform(Lt_GROUP, "g", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND);
     }},
    {"rotate3d_group",
     [](LdMatrix*, const LdMatrix*) {
       return Lx_Transform(Lt_GROUP, "g", Lt_POSTMULTIPLY, Lt_ROTATE3D, &kLineFirst, &kLineSecond, &k30, Lt_CMDEND);
     }},
    {"rotate3d_instance_premultiply",
     [](LdMatrix*, const LdMatrix*) {
       // Here the line is the z axis itself, given by two of its points.
       return Lx_Transform(Lt_INSTANCE, "i2", Lt_PREMULTIPLY, Lt_ROTATE3D, &kZ, &kOrigin, &k90, Lt_CMDEND);
     }},
    {"scale_light_premultiply",
     [](LdMatrix*, const LdMatrix*) {
       return Lx_Transform(Lt_LIGHT, "l1", Lt_PREMULTIPLY, Lt_SCALE, &kFactors, Lt_CMDEND);
     }},
    {"scale_group",
     [](LdMatrix*, const LdMatrix*) {
       // Keyword texts stand for their tokens.
       return Lx_Transform("group", "g", "postmultiply", "scale", &kFactors, Lt_CMDEND);
     }},
    {"shear_object",
     [](LdMatrix*, const LdMatrix*) {
       return Lx_Transform(Lt_OBJECT, "o2", Lt_POSTMULTIPLY, Lt_SHEAR, &kY, &kX, &k45, Lt_CMDEND);
     }},
    {"matrix_instance",
     [](LdMatrix*, const LdMatrix* r) { return Lx_Transform(Lt_INSTANCE, "i1", Lt_MATRIX, r, Lt_CMDEND); }},
    {"matrix_instance_premultiply",
     [](LdMatrix*, const LdMatrix* r) {
       // For Lt_MATRIX the multiply token may be left out, as the case before does. With a
       // translation the same omission is refused, see RefusalsChangeNoMatrix.
       return Lx_Transform(Lt_INSTANCE, "i2", Lt_PREMULTIPLY, Lt_MATRIX, r, Lt_CMDEND);
     }},
    {"matrix_light",
     [](LdMatrix*, const LdMatrix* r) {
       return Lx_Transform(Lt_LIGHT, "l1", Lt_POSTMULTIPLY, Lt_MATRIX, r, Lt_CMDEND);
     }},
    {"append_rotate3d",
     [](LdMatrix* c, const LdMatrix*) {
       return Lx_Matrix_Append_Transform(c, Lt_POSTMULTIPLY, Lt_ROTATE3D, &kZ, &kOrigin, &k90, Lt_CMDEND);
     }},
    {"append_rotate3d_exchanged",
     [](LdMatrix* c, const LdMatrix*) {
       // The same line as in the case before with its points exchanged. That reverses its
       // direction and with it the sense of the 90 degrees, so the case has its own expected
       // matrix.
       return Lx_Matrix_Append_Transform(c, Lt_POSTMULTIPLY, Lt_ROTATE3D, &kOrigin, &kZ, &k90, Lt_CMDEND);
     }},
    {"append_shear_premultiply",
     [](LdMatrix* c, const LdMatrix*) {
       return Lx_Matrix_Append_Transform(c, Lt_PREMULTIPLY, Lt_SHEAR, &kY, &kX, &k45, Lt_CMDEND);
     }},
};

}  // namespace

TEST_F(Transform, EveryCaseGivesTheReferenceMatrices) {
  const Reference& ref = reference();
  // Equal sizes here and a lookup by name for each case below together make sure that neither side
  // has a case the other lacks.
  ASSERT_EQ(ref.expect.size(), std::size(kCases)) << "the cases of the test and of the reference differ";
  const LdMatrix replacement = to_matrix(ref.values.at("replacement"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ref.expect.count(c.name));
    // Each case starts afresh from the reference matrices, so the order of the table doesn't
    // matter and a failed case doesn't carry over into the next.
    reset_matrices();
    reports().clear();
    EXPECT_EQ(c.call(&client_, &replacement), 0);
    EXPECT_EQ(keys(), "");
    // Only the nodes the reference lists for a case are compared, so a node that must stay as it
    // was is checked only if the file lists it.
    for (const auto& [node, m] : ref.expect.at(c.name))
      EXPECT_TRUE(near(*matrix_of(node), to_matrix(m))) << node << ": " << show(*matrix_of(node));
  }
}

TEST_F(Transform, AllInstancesIncludeTheWorld) {
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "all", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND), 0);
  // Row 3 holds the translation, so m[3][2] is the z part: 0 before the call, and 3 after adding
  // kOffset.z.
  EXPECT_FLOAT_EQ(lookup_name(&curr_scene->instances, "world")->matrix->m[3][2], 3.0f);
}

TEST_F(Transform, RefusalsChangeNoMatrix) {
  // Both have a 0 in y alone: one zero factor among three is enough for a refusal, since a matrix
  // scaled by it has no inverse.
  const LdVector flat{1, 0, 1}, thin{2, 0, 2};
  const LdMatrix replacement = to_matrix(reference().values.at("replacement"));
  struct Refusal {
    const char* what;
    // A std::function, because the calls capture the local vectors and the replacement matrix by
    // reference.
    std::function<int(LdMatrix*)> call;
    const char* key;
  };
  const Refusal refusals[] = {
      {"a zero scale factor",
       [&](LdMatrix*) { return Lx_Transform(Lt_INSTANCE, "i1", Lt_POSTMULTIPLY, Lt_SCALE, &flat, Lt_CMDEND); },
       "ERR_0_SCALE_ARGS"},
      {"all objects pre-multiplied",
       [&](LdMatrix*) { return Lx_Transform(Lt_OBJECT, "all", Lt_PREMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND); },
       "ERR_PREMULT_ALL"},
      {"a group pre-multiplied",
       [&](LdMatrix*) { return Lx_Transform(Lt_GROUP, "g", Lt_PREMULTIPLY, Lt_SCALE, &kFactors, Lt_CMDEND); },
       "ERR_POSTMULT_ILLEGAL"},
      {"a group given a matrix",
       [&](LdMatrix*) { return Lx_Transform(Lt_GROUP, "g", Lt_MATRIX, &replacement, Lt_CMDEND); }, "ERR_MATRIX_GRP"},
      {"a second operation",
       [&](LdMatrix*) {
         // The first operation is valid by itself, yet i1 must keep its matrix: the list has to be
         // found at its end before anything is applied.
         return Lx_Transform(Lt_INSTANCE, "i1", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDSEP, Lt_SCALE,
                             &kFactors, Lt_CMDEND);
       },
       "ERR_CMDEND_EXPECTED"},
      {"no multiply token",
       [&](LdMatrix*) { return Lx_Transform(Lt_INSTANCE, "i1", Lt_TRANSLATE, &kOffset, Lt_CMDEND); },
       "ERR_WRONG_TOKEN_2"},
      {"an unknown instance",
       [&](LdMatrix*) {
         return Lx_Transform(Lt_INSTANCE, "nobody", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND);
       },
       "ERR_MATRIX_ABORT"},
      {"a camera", [&](LdMatrix*) { return Lx_Transform(Lt_CAMERA, "default", Lt_MATRIX, &replacement, Lt_CMDEND); },
       "ERR_BAD_TOKEN"},
      {"a line of one point on all lights",
       [&](LdMatrix*) { return Lx_Transform(Lt_LIGHT, "all", Lt_POSTMULTIPLY, Lt_ROTATE3D, &kZ, &kZ, &k90, Lt_CMDEND); },
       "ERR_ROTATION_AXIS_POINTS"},
      {"a line of one point on a group",
       [&](LdMatrix*) { return Lx_Transform(Lt_GROUP, "g", Lt_POSTMULTIPLY, Lt_ROTATE3D, &kZ, &kZ, &k90, Lt_CMDEND); },
       "ERR_ROTATION_AXIS_POINTS"},
      {"a pre-multiplying code on a group",
       [&](LdMatrix*) { return do_matrix_op(397, nullptr, "g", LX_CODE_GROUP, 0, &kOffset.x, nullptr, 0); },
       "ERR_BAD_PREMULT"},
      {"a matrix for an unknown light",
       [&](LdMatrix*) { return Lx_Transform(Lt_LIGHT, "nobody", Lt_MATRIX, &replacement, Lt_CMDEND); },
       "ERR_FIND_LIGHT"},
      {"a client matrix scaled by zero",
       [&](LdMatrix* c) { return Lx_Matrix_Append_Transform(c, Lt_PREMULTIPLY, Lt_SCALE, &thin, Lt_CMDEND); },
       "ERR_0_SCALE_ARGS"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    reports().clear();
    curr_scene->change_flags = 0;
    // Returning 1 is the sign of refusal, for direct calls of do_matrix_op and for the Lx_ calls
    // alike.
    EXPECT_EQ(r.call(&client_), 1);
    // keys() puts a blank after each key, so equality with one key and one blank rules out a
    // second report as well as a wrong one.
    EXPECT_EQ(keys(), std::string(r.key) + " ");  // reported once
    // Looks at all nodes of the reference and not just the target. For a group or "all" this shows
    // that the refusal came before the first member was changed.
    expect_all_unchanged();
  }
  // The unknown instance is named with its kind, and the attempt still
  // counts as a transformation for the script that ran it.
  reports().clear();
  // Cleared so that the flag tested below can come from this one call only.
  curr_scene->change_flags = 0;
  do_matrix_op(282, nullptr, "nobody", LX_CODE_INSTANCE, 0, &kOffset.x, nullptr, 0);
  ASSERT_EQ(count("ERR_MATRIX_ABORT"), 1);
  EXPECT_NE(reports()[0].text.find("instance"), std::string::npos) << reports()[0].text;
  // Masked, so that other change flags may be set too.
  EXPECT_EQ(curr_scene->change_flags & LX_CHANGED_TRANSFORM, LX_CHANGED_TRANSFORM);
}

// A missing operation is no error once the multiply token is there: the call returns 0, whereas an
// operation without its multiply token is refused.
TEST_F(Transform, AListThatEndsAfterTheMultiplyTokenDoesNothing) {
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_POSTMULTIPLY, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");
  expect_all_unchanged();
}

// --- textures and texture layers ---------------------------------------------

class TextureTransform : public Transform {
 protected:
  // Builds on the scene of Transform, whose SetUp has already cleared the reports; the definition
  // of the texture must therefore succeed without one, or the keys() checks below fail.
  void SetUp() override {
    Transform::SetUp();
    ASSERT_EQ(Lx_Texture("marble", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
    texture_ = lookup_texture("marble");
    ASSERT_TRUE(texture_);
    // Operations are accepted only on a texture whose kind is not 0; RefusedTextures sets it back
    // to 0 to get the refusal.
    texture_->kind = 1;
  }
  LdTexture* texture_ = nullptr;
};

TEST_F(TextureTransform, OperationsKeepTheInverseAndClass) {
  // A texture has no matrix until its first operation, which makes the matrix and its inverse
  // together.
  ASSERT_EQ(texture_->matrix, nullptr);
  const LdVector twice{2, 2, 2};
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kX, Lt_CMDEND), 0);
  ASSERT_TRUE(texture_->matrix && texture_->inverse);
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_TRANSLATE);
  // The matrix moves x by 1, so its inverse moves it by -1.
  EXPECT_FLOAT_EQ(texture_->inverse->m[3][0], -1.0f);
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_POSTMULTIPLY, Lt_SCALE, &twice, Lt_CMDEND), 0);
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_SCALE_TRANSLATE);
  // The class widens step by step: translate, then scale and translate, and with the rotation
  // general.
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_POSTMULTIPLY, Lt_ROTATE, Lt_ZAXIS, &k30, Lt_CMDEND), 0);
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_GENERAL);
  // After three operations the product with the inverse is compared with the identity, which
  // checks the pair without an expected matrix for either.
  LdMatrix product;
  matrix_mult_2(texture_->matrix, texture_->inverse, &product);
  LdMatrix identity;
  make_identity(&identity);
  EXPECT_TRUE(near(product, identity)) << show(product);
  EXPECT_EQ(keys(), "");
}

// The class of a replacement is not worked out from its numbers. Even the identity is classed
// general, while its inverse is still computed.
TEST_F(TextureTransform, ReplacementMakesTheClassGeneralEvenForTheIdentity) {
  LdMatrix identity;
  make_identity(&identity);
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_MATRIX, &identity, Lt_CMDEND), 0);
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_GENERAL);
  EXPECT_TRUE(near(*texture_->inverse, identity));
}

TEST_F(TextureTransform, ASingularReplacementKeepsMatrixInverseAndClass) {
  // Gives the texture a matrix, inverse and class of its own first, so that a reset to the
  // identity would be noticed as well as a half-done replacement.
  ASSERT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kX, Lt_CMDEND), 0);
  // Copies of the values, since the texture's pointers lead to the matrices the refused call might
  // change.
  const LdMatrix matrix = *texture_->matrix, inverse = *texture_->inverse;
  LdMatrix flat;
  make_identity(&flat);
  // The second row is now all zeros, so the determinant is 0 and no inverse exists.
  flat.m[1][1] = 0.0f;
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_MATRIX, &flat, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_MATRIX_SINGULAR ");
  EXPECT_TRUE(near(*texture_->matrix, matrix));
  EXPECT_TRUE(near(*texture_->inverse, inverse));
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_TRANSLATE);
}

TEST_F(TextureTransform, RefusedTextures) {
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_PREMULTIPLY, Lt_TRANSLATE, &kX, Lt_CMDEND), 1);
  // The code is a plain translation, accepted for a single texture; it is the name "all" that is
  // refused.
  EXPECT_EQ(do_matrix_op(282, nullptr, "all", LX_CODE_TEXTURE, 0, &kX.x, nullptr, 0), 1);
  EXPECT_EQ(keys(), "ERR_POSTMULT_ILLEGAL ERR_TXTROP_ALL ");
  reports().clear();
  // With kind 0 both ways of changing the matrix are refused, the operation and the replacement.
  texture_->kind = 0;
  LdMatrix identity;
  make_identity(&identity);
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kX, Lt_CMDEND), 1);
  EXPECT_EQ(Lx_Transform(Lt_TEXTURE, "marble", Lt_MATRIX, &identity, Lt_CMDEND), 1);
  EXPECT_EQ(keys(), "ERR_MATRIX_TXTR ERR_MATRIX_TXTR ");
  // None of the four refused calls made a matrix, not even an identity.
  EXPECT_EQ(texture_->matrix, nullptr);
}

// The same code is refused for a group when no multiply token is given. Here the explicit token
// overrides the code's own side, and the texture, which accepts no pre-multiplication, takes the
// translation.
TEST_F(TextureTransform, APreMultiplyingCodeWithPostMultiplyIsAPlainOperation) {
  // The script's "ptranslate" code with an explicit post-multiply.
  EXPECT_EQ(do_matrix_op(397, Lt_POSTMULTIPLY, "marble", LX_CODE_TEXTURE, 0, &kX.x, nullptr, 0), 0);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(texture_->matrix_class, LX_MATRIX_TRANSLATE);
  EXPECT_FLOAT_EQ(texture_->matrix->m[3][0], 1.0f);
}

TEST(MatrixClass, TableOfOperations) {
  // Rows: class before; columns: translate, scale, rotate, rotate about a line, shear.
  const std::uint8_t expected[6][5] = {{1, 2, 4, 4, 5}, {1, 3, 5, 5, 5}, {3, 2, 4, 4, 5},
                                       {3, 3, 5, 5, 5}, {5, 4, 4, 4, 5}, {5, 5, 5, 5, 5}};
  // In the order of the columns above: the code at index c belongs to column c, so the two must be
  // changed together.
  const std::int16_t codes[5] = {282, 283, 284, 330, 365};
  // Goes through all 30 pairs. From class 0 a translation gives 1, a scale then gives 3 and a
  // rotation 5; row 5 holds nothing but 5, so no operation leads out of that class.
  for (std::uint8_t before = 0; before < 6; ++before)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(update_matrix_classification(codes[c], before), expected[before][c])
          << "class " << int(before) << ", code " << codes[c];
}

namespace {
// A record with a matrix trio, as a surface's texture layer has.
struct Layer {
  // Both start null, as in a texture that was never transformed; the first operation allocates
  // them and the record owns them from then on.
  LdMatrix* matrix = nullptr;
  LdMatrix* inverse = nullptr;
  std::uint8_t matrix_class = 0;
  // Uses std::free, so the matrices must come from the malloc family and not from new. Freeing a
  // null pointer does nothing, so an unused layer is fine.
  ~Layer() {
    std::free(matrix);
    std::free(inverse);
  }
};
}  // namespace

TEST_F(Transform, TextureLayerTrio) {
  Layer layer;
  const LdVector zero_y{1, 0, 1};
  // LX_Trio_Of hands over the three members together. The factors are passed as the address of x,
  // from which the three floats are read.
  EXPECT_EQ(do_texture_matrix_op(283, LX_Trio_Of(&layer), 0, &zero_y.x, nullptr, 0), 1);
  EXPECT_EQ(keys(), "ERR_0_SCALE_ARGS ");
  ASSERT_TRUE(layer.matrix && layer.inverse);  // the first use made the identity
  EXPECT_EQ(layer.matrix_class, LX_MATRIX_IDENTITY);
  EXPECT_EQ(do_texture_matrix_op(283, LX_Trio_Of(&layer), 0, &kFactors.x, nullptr, 0), 0);
  EXPECT_EQ(layer.matrix_class, LX_MATRIX_SCALE);
  // kFactors scales z by 4, so the inverse scales it by 1/4 = 0.25.
  EXPECT_FLOAT_EQ(layer.inverse->m[2][2], 0.25f);
  const LdMatrix replacement = to_matrix(reference().values.at("replacement"));
  // A replacement, and not a further operation on the scaled matrix: the result equals the
  // replacement itself and the class turns general.
  EXPECT_EQ(change_texture_matrix(LX_Trio_Of(&layer), &replacement), 0);
  EXPECT_EQ(layer.matrix_class, LX_MATRIX_GENERAL);
  EXPECT_TRUE(near(*layer.matrix, replacement));
}

// --- automatic keys ------------------------------------------------------------

namespace {
// Lives outside the fixture because the seam's plain function pointer can't carry a fixture
// object. It outlasts a single test, so SetUp clears it.
std::vector<std::string>& recorded_keys() {
  static std::vector<std::string> keys;
  return keys;
}
// Stands in for the animation library's recorder and notes a key as "instance:channel", such as
// "i1:translate".
void count_key(const char* instance, LdToken channel) {
  recorded_keys().push_back(std::string(instance) + ":" + channel);
}
}  // namespace

class AutoKeys : public Transform {
 protected:
  void SetUp() override {
    Transform::SetUp();
    // Saved before the recorder is replaced, since TearDown puts the whole seam back from this
    // copy.
    saved_ = Lv_Scene_Animation_Seam;
    Lv_Scene_Animation_Seam.set_instance_key = count_key;
    recorded_keys().clear();
    // Switched on last, so that building the scene can't record a key.
    curr_scene->anim_auto_record = 1;
  }
  void TearDown() override {
    // The seam is global and would otherwise keep count_key for later tests. It goes back before
    // the base class tears down, so that this runs with the registered functions.
    Lv_Scene_Animation_Seam = saved_;
    Transform::TearDown();
  }
  std::string recorded() {
    std::string all;
    for (const auto& k : recorded_keys()) all += k + " ";
    return all;
  }
  LX_Scene_Animation_Seam saved_{};
};

TEST_F(AutoKeys, AReplacementRecordsAKeyForEachPartThatChanged) {
  LdMatrix moved = *matrix_of("i1");
  // Only the translation row differs, so of the parts of the matrix just the translation may get a
  // key, although the whole matrix is replaced.
  moved.m[3][0] += 5.0f;
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_MATRIX, &moved, Lt_CMDEND), 0);
  EXPECT_EQ(recorded(), "i1:translate ");
  EXPECT_TRUE(near(*matrix_of("i1"), moved));
  recorded_keys().clear();
  // The same matrix again: no part differs from what the instance holds, so no key is due.
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_MATRIX, &moved, Lt_CMDEND), 0);
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(keys(), "");
}

TEST_F(AutoKeys, OperationsOnInstancesRecordTheirKey) {
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i2", Lt_POSTMULTIPLY, Lt_ROTATE3D, &kZ, &kOrigin, &k90, Lt_CMDEND), 0);
  // Keys belong to instances; the light is transformed but leaves no entry in the list checked
  // below.
  EXPECT_EQ(Lx_Transform(Lt_LIGHT, "l1", Lt_POSTMULTIPLY, Lt_ROTATE3D, &kZ, &kOrigin, &k90, Lt_CMDEND), 0);
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_PREMULTIPLY, Lt_SHEAR, &kY, &kX, &k45, Lt_CMDEND), 0);
  // A refused operation still records the instance as it stands.
  const LdVector flat{1, 0, 1};
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_POSTMULTIPLY, Lt_SCALE, &flat, Lt_CMDEND), 1);
  // A rotation about a line is recorded under the rotate channel. The order is that of the calls,
  // with the refused scale last.
  EXPECT_EQ(recorded(), "i2:rotate i1:shear i1:scale ");
}

TEST_F(AutoKeys, WithoutTheKeyRecorderTheCallSaysSo) {
  // Puts only the recorder back to its default; automatic recording stays on from SetUp, so the
  // transformation still asks for a key.
  Lv_Scene_Animation_Seam.set_instance_key = Lv_Scene_Animation_Seam_Defaults.set_instance_key;
  // The transformation itself succeeds and returns 0; the report is the one sign that the key was
  // not recorded.
  EXPECT_EQ(Lx_Transform(Lt_INSTANCE, "i1", Lt_POSTMULTIPLY, Lt_TRANSLATE, &kOffset, Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_NOT_IN_BUILD ");
}
