// Expressions: the function table, scanning and grammar, trees and printing,
// checking and building with variables.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_stream.h"
#include "expr_dicts_fixture.h"
#include "expr_mod_example.h"

namespace {

// Takes expressions along their whole path: text is parsed into a tree or only checked, trees are
// printed, written as a body, read back and tied to relations again. The Expr fixture loads the
// rows below into the global dictionaries SI_ATD and SI_EVD, where parameter names and type codes
// are looked up, and restores SI_cid afterwards. ExprDict adds a relation dictionary and a filled
// current element dictionary for tests that need real elements. A failed parse returns a pointer
// into the parsed text and leaves its message in si_expGetMessage().
const ExprTestAttr kAttrs[] = {{"scalx", 1}, {"scaly", 2}, {"posx", 139}, {"roty", 5}, {"fov", 300}, {"swght", 154},
                               {"clus", 183}, {"wclus", 184}, {"shape", 8}, {"vis", 40}};
// "BAD" is a known code of objtype whose value 9 leads to no chapter, so it passes the enum lookup
// and then fails with "Invalid Chapter Id".
const ExprTestEnum kEnums[] = {{"objtype", "MOD", 0}, {"objtype", "CAM", 1}, {"objtype", "LIG", 2},
                               {"objtype", "BAD", 9}, {"colour", "BLUE", 4}};

// Holds copies, because the tree is freed before a Result is returned and the next parse replaces
// the message.
struct Result {
  bool ok;
  std::string message;
  int errOffset;        // -1 when accepted
  std::string printed;  // the formula, mode 2
};

class Expr : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SI_cid;
    exprTestDictsLoad(kAttrs, sizeof kAttrs / sizeof kAttrs[0], kEnums, sizeof kEnums / sizeof kEnums[0]);
  }
  void TearDown() override {
    exprTestDictsRelease();
    SI_cid = saved_;
  }
  // Parses with validation off, so elements need not exist. Printing and disposal run after a
  // failed parse too, with whatever e then holds.
  static Result tree(const char* text, int mode = 2) {
    SI_Expression* e = nullptr;
    const char* err = SI_genCusExprParsingTree(text, nullptr, 0, &e, 0, nullptr);
    // The error pointer leads into the text that was passed in, so the difference is the offset.
    Result r{err == nullptr, si_expGetMessage(), err ? int(err - text) : -1, ""};
    char* s = SI_getCompleteExprFormat(e, nullptr, nullptr, nullptr, mode);
    if (s) r.printed = s;
    std::free(s);
    // Disposal frees what the expression holds but not the structure itself, which is why a free
    // follows.
    SI_expressDataDispose(e);
    std::free(e);
    return r;
  }
  static Result check(const char* text) {
    // Starts at a value that is never expected, so the -1 below must have been written by the
    // call; without definitions none can be the bad one.
    std::int32_t bad = 7;
    const char* err = SI_validCustomExpress(text, nullptr, 0, &bad, 0, 1);
    EXPECT_EQ(bad, -1);
    return {err == nullptr, si_expGetMessage(), err ? int(err - text) : -1, ""};
  }
  SI_ChapterIds saved_{};
};

TEST_F(Expr, FunctionTableAndMessages) {
  // The indexes run from 0 to 22; 23 is the first that has no entry. Names are matched with case,
  // so "MAX" is found at 8 and "max" is not.
  EXPECT_EQ(si_getFctIndex("sin"), 0);
  EXPECT_EQ(si_getFctIndex("oscil"), 17);
  EXPECT_EQ(si_getFctPtr(17)->nbArgs, 8);
  EXPECT_EQ(si_getFctIndex("has_relation"), 22);
  EXPECT_EQ(si_getFctIndex("Sin"), -1);
  EXPECT_EQ(si_getFctIndex("max"), -1);
  EXPECT_EQ(si_getFctIndex("MAX"), 8);
  EXPECT_EQ(si_getFctPtr(9)->nbArgs, -1);
  EXPECT_EQ(si_getFctPtr(23), nullptr);
  // Filled beforehand, so that the empty result for index 23 has to come from the call.
  char out[32] = "x";
  si_getValidFct(23, out);
  EXPECT_STREQ(out, "");
  si_getValidFct(13, out);
  EXPECT_STREQ(out, "ctr_dist");
  EXPECT_EQ(si_getFctPtr(5)->eval(nullptr), 0.0f);
  // Messages exist for 0 to 7, with 0 as the empty one; a number outside that range gives null.
  EXPECT_STREQ(SI_exprGetErrorMsg(0), "");
  EXPECT_STREQ(SI_exprGetErrorMsg(1), "The given cluster doesn't match the fcurve interpolation type.");
  EXPECT_STREQ(SI_exprGetErrorMsg(7), "Logarithm : Argument Invalid");
  EXPECT_EQ(SI_exprGetErrorMsg(8), nullptr);
  EXPECT_EQ(SI_exprGetErrorMsg(-1), nullptr);
}

// Statements built as trees (arguments not validated), printed with argument
// names; failures give the first message and the offset of the error.
TEST_F(Expr, StatementsInTreeMode) {
  // No element dictionary is loaded here, so nothing else would fill the chapter ids.
  SI_chapterIdsSetByRow(&SI_cid);
  // An exponent needs a decimal point before it: 1.5e3 prints as 1500.0, while 1e5 is a syntax
  // error. A minus in front of a constant is folded into it, so "- - 3" becomes 3, but -(3) keeps
  // its operator. A hyphen may belong to an element name, as in dog-2.L.roty, but it ends a
  // parameter name, so a.b-c is a subtraction. The two bounds of RAND must be of the same kind,
  // both whole or both with a decimal point.
  const struct {
    const char* text;
    // References are numbered through the statement, the target first: in "cube.wclus_arm_2 =
    // cube.clus_arm" the right side prints as arg1, whereas a formula without a target starts at
    // arg0. A ".G" is printed again, a ".L" is left out.
    const char* printed;  // null: fails
    const char* message;
    // A syntax error lies on the last character of the last token read: 4 for "= 1e5", 16 for the
    // 2.5 in the mixed RAND. An error of meaning points to the start of the word concerned, such
    // as 2 for "Sin" or 7 for "vis" in "cube.G.vis".
    int offset;
  } cases[] = {
      {"= 1.5", "1.5", "", -1},
      {"= 3.0", "3.0", "", -1},
      {"= 0.25", "0.25", "", -1},
      {"= -2.5", "-2.5", "", -1},
      {"= .5", "0.5", "", -1},
      {"= 1.5e3", "1500.0", "", -1},
      {"= 1.5.x", "arg0.x", "", -1},
      {"= cube.scalx", "arg0.scalx", "", -1},
      {"= cube.G.posx + dog-2.L.roty", "arg0.G.posx + arg1.roty", "", -1},
      {"= 1e5", nullptr, "Syntax error", 4},
      {"= a < b == c", "a < b == c", "", -1},
      {"= -a * b", "-a  * b", "", -1},
      {"= - - 3", "3", "", -1},
      {"= -3", "-3", "", -1},
      {"= -(3)", "-( 3 )", "", -1},
      {"= ( a + b ) * 2", "( a + b ) * 2", "", -1},
      {"= !a && b", "!a  && b", "", -1},
      {"= sin()", nullptr, "Syntax error", 6},
      {"= sin( 1, 2 )", nullptr, "The number of arguments doesn't match.", 2},
      {"= Sin( x )", nullptr, "Unknown function", 2},
      {"= av( 1, 2, 3 )", "av( 1, 2, 3 )", "", -1},
      {"= pow( x, 2 )", "pow( x, 2 )", "", -1},
      {"= RAND( , 0, 10 )", "RAND(  , 0, 10  )", "", -1},
      {"= RAND( 5, -1.5, +2.5 )", "RAND( 5, -1.5, 2.5 )", "", -1},
      {"= RAND( 5, 1, 2.5 )", nullptr, "Syntax error", 16},
      {"= randBool( 3 ) + rand_0_1( )", "randBool( 3 ) + rand_0_1(   )", "", -1},
      {"= \"a-b.c\" LIKE Fc", "\"a-b.c\" LIKE Fc", "", -1},
      {"= \"a b\"", nullptr, "Syntax error", 3},
      {"= ALL + BLUE + PI + E + TRUE + FALSE + T + Fs + Fe", "ALL + BLUE + PI + E + TRUE + FALSE + T + Fs + Fe", "",
       -1},
      {"= LinearInterp + SplineInterp + FORWARD + BACKWARD", "LinearInterp + SplineInterp + FORWARD + BACKWARD",
       "", -1},
      {"= a.b-c", "arg0.b - c", "", -1},
      {"= 7 %", nullptr, "Syntax error", 4},
      {"cube.scalx = 1", "1", "", -1},
      {"3 = 1", nullptr, "Syntax error", 0},
      {"CAM cam1.G.fov = 1", nullptr, ".G or .L not allowed for this type of element.", 11},
      {"cube.G.vis = 1", nullptr, ".G or .L not allowed for the given parameter.", 7},
      {"BAD cube.x = 1", nullptr, "Invalid Chapter Id", 0},
      {"cube.swght_3 = 1", "1", "", -1},
      {"cube.swght = 1", nullptr, "Information doesn't match the type of shape parameter.", 5},
      {"cube.wclus_arm_2 = cube.clus_arm", "arg1.clus_arm", "", -1},
      {"cube.wclus_arm = 1", nullptr, "Information doesn't match the type of cluster parameter.", 5},
      {"MOD cube.CUSx = 1", "1", "", -1},
  };
  // The last rows cover parameters with a suffix: swght needs a shape number, wclus a cluster name
  // and a number, and clus a cluster name. Without them the parameter is refused although its name
  // is known.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result r = tree(c.text);
    EXPECT_EQ(r.ok, c.printed != nullptr);
    // Checked on success as well, so a message left over from the case before would show.
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.errOffset, c.offset);
    if (c.printed) {
      EXPECT_EQ(r.printed, c.printed);
    }
  }
}

TEST_F(Expr, TreeShapes) {
  SI_chapterIdsSetByRow(&SI_cid);
  SI_Expression* e = nullptr;
  ASSERT_EQ(SI_genCusExprParsingTree("= a < b == c", nullptr, 0, &e, 0, nullptr), nullptr);
  // A formula that begins with "=" still gets an assignment as its root, with a null left side.
  ASSERT_EQ(SI_expGetOper(e->root), SI_EXPR_ASSIGN);
  EXPECT_EQ(e->root->left.node, nullptr);
  const SI_ExprNode* f = e->root->right;
  // Ordering comparisons bind more tightly than equality, wherever they stand: a < b == c is (a <
  // b) == c, and a == b < c is a == (b < c).
  EXPECT_EQ(SI_expGetOper(f), SI_EXPR_EQ);
  EXPECT_EQ(SI_expGetOper(f->left.node), SI_EXPR_LT);
  SI_expressDataDispose(e);
  std::free(e);
  ASSERT_EQ(SI_genCusExprParsingTree("= a == b < c", nullptr, 0, &e, 0, nullptr), nullptr);
  EXPECT_EQ(SI_expGetOper(e->root->right), SI_EXPR_EQ);
  EXPECT_EQ(SI_expGetOper(e->root->right->right), SI_EXPR_LT);
  SI_expressDataDispose(e);
  std::free(e);
  ASSERT_EQ(SI_genCusExprParsingTree("= -a * b", nullptr, 0, &e, 0, nullptr), nullptr);
  EXPECT_EQ(SI_expGetOper(e->root->right), SI_EXPR_MUL);
  // The minus binds before the product, so the tree is (-a) * b.
  EXPECT_EQ(SI_expGetOper(e->root->right->left.node), SI_EXPR_NEG);
  SI_expressDataDispose(e);
  std::free(e);
  ASSERT_EQ(SI_genCusExprParsingTree("= RAND( , 0, 10 )", nullptr, 0, &e, 0, nullptr), nullptr);
  const SI_ExprRandom* r = e->root->right->left.value->u.rnd;
  // The omitted seed is stored as -1, and whole-number bounds leave isReal at 0.
  EXPECT_EQ(r->seed, -1);
  EXPECT_EQ(r->isReal, 0);
  EXPECT_EQ(r->min, 0.0f);
  EXPECT_EQ(r->range, 10.0f);
  SI_expressDataDispose(e);
  std::free(e);
}

// Check-only mode: no nodes; bare names need a variable.
TEST_F(Expr, StatementsCheckedOnly) {
  SI_chapterIdsSetByRow(&SI_cid);
  // ctr_dist takes elements without a parameter, so "cube." is right as its argument but
  // incomplete on its own. A function name without brackets has its own message, while empty
  // brackets are a syntax error. In "= 1 +   " the blanks at the end do not move the error, which
  // stays on the "+" at 4.
  const struct {
    const char* text;
    bool ok;
    const char* message;
    int offset;
  } cases[] = {
      {"= cube.", false, "A function curve must be specified", 6},
      {"= ctr_dist( cube., ball. )", true, "", -1},
      {"= sin", false, "Incomplete function. Argument(s) missing.", 2},
      {"= v + 1", false, "Variable not defined or empty", 2},
      {"= sin( 1, 2 )", false, "The number of arguments doesn't match.", 2},
      {"= sin()", false, "Syntax error", 6},
      {"= 1 +   ", false, "Syntax error", 4},
      {"= 1.5 * cube.scalx", true, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Result r = check(c.text);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.errOffset, c.offset);
  }
}

TEST_F(Expr, VariablesAndTheirErrors) {
  SI_chapterIdsSetByRow(&SI_cid);
  char n0[] = "a", n1[] = "b", n2[] = "c", t0[] = "1 + 2", t1[] = "   ", t2[] = "4 * * 2";
  SI_ExprVarDef defs[] = {{n0, t0}, {n1, t1}, {n2, t2}};
  std::int32_t bad = 0;
  // The statement uses only a, yet all definitions are checked: the error in c makes the call
  // fail, and bad gives its index.
  const char* err = SI_validCustomExpress("cube.scalx = a", defs, 3, &bad, 0, 1);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(bad, 2);
  EXPECT_EQ(err, t2 + 4);  // the second "*" inside the definition's own text
  // A definition without text is passed over, so the statement is now accepted. The blank b does
  // no harm either until a statement uses it.
  defs[2].text = nullptr;
  EXPECT_EQ(SI_validCustomExpress("cube.scalx = a", defs, 3, &bad, 0, 1), nullptr);
  EXPECT_EQ(bad, -1);
  EXPECT_NE(SI_validCustomExpress("cube.scalx = b", defs, 3, &bad, 0, 1), nullptr);
  EXPECT_EQ(std::string(si_expGetMessage()), "Variable not defined or empty");
  char n3[] = "d", t3[] = "a + 1";
  // The list defines no a, but a bare name inside a definition is refused as a variable all the
  // same, and bad is the index of d.
  SI_ExprVarDef nested[] = {{n3, t3}};
  EXPECT_NE(SI_validCustomExpress("cube.scalx = d", nested, 1, &bad, 0, 1), nullptr);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(std::string(si_expGetMessage()), "Cannot use a variable within a variable.");

  // Built: blank definitions left out, references numbered definitions first.
  char t4[] = "ball.posx * 2";
  SI_ExprVarDef built[] = {{n0, t4}, {n1, t1}};
  SI_Expression* e = nullptr;
  EXPECT_EQ(SI_genCusExprParsingTree("cube.scalx = a + box.roty", built, 2, &e, 0, nullptr), nullptr);
  ASSERT_EQ(e->nbVariables, 1);
  char* left = nullptr;
  std::int32_t count = 0;
  SI_ExprVarDef* out = nullptr;
  // The text, the left side and the definitions all go to the caller, who frees them one by one
  // below.
  char* text = SI_getCompleteExprFormat(e, &left, &count, &out, 2);
  // ball.posx in the definition took arg0 and the target cube.scalx arg1, which leaves arg2 for
  // box.roty.
  EXPECT_STREQ(text, "a + arg2.roty");
  EXPECT_STREQ(left, "arg1.scalx");
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(out[0].text, "arg0.posx * 2");
  // The list names the sources only, so the target arg1 is not in it. The sources of the formula
  // come before those of the definitions, whatever their numbers, and a null ends the list.
  char** names = si_getExprArgList(e);
  ASSERT_NE(names, nullptr);
  EXPECT_STREQ(names[0], "arg2");
  EXPECT_STREQ(names[1], "arg0");
  EXPECT_EQ(names[2], nullptr);
  si_freeExprArgList(names);
  std::free(text);
  std::free(left);
  si_exprVarDefsFree(out, count);
  SI_expressDataDispose(e);
  std::free(e);
}

// Parameters in both modes: element names through the current dictionary,
// a camera interest named by its camera.
TEST_F(Expr, ParametersByElementAndByArgument) {
  SI_ElemDict* d = SI_elemdictCurrent();
  ASSERT_NE(d, nullptr);
  // Expr does not set up the current dictionary, so this test fills it and disposes of it itself.
  SI_elemdictInit(d);
  SI_elemdictLoadChapters(d, &SI_cid, 1);
  std::int32_t cam = SI_elemdictAddElem(d, SI_cid.CAMERAS, SI_dbScnGetListNode("cam1.1-0", nullptr, 0), nullptr,
                                        0, nullptr, 0);
  std::int32_t cube = SI_elemdictAddElem(d, SI_cid.MODELS, SI_dbScnGetListNode("pr-cube.1-0", nullptr, 0),
                                         nullptr, 0, nullptr, 0);
  ASSERT_GE(cam, 0);
  ASSERT_GE(cube, 0);
  SI_Expression* e = nullptr;
  ASSERT_EQ(SI_genCusExprParsingTree("pr-cube.scalx = CAM cam1.fov + pr-cube.G.posx", nullptr, 0,
                                     &e, 1, nullptr),
            nullptr)
      << si_expGetMessage();
  char* left = nullptr;
  char* m1 = SI_getCompleteExprFormat(e, &left, nullptr, nullptr, 1);
  EXPECT_STREQ(m1, "CAM cam1.fov + pr-cube.G.posx");
  EXPECT_STREQ(left, "pr-cube.scalx");
  char* m2 = SI_getCompleteExprFormat(e, nullptr, nullptr, nullptr, 2);
  EXPECT_STREQ(m2, "CAM arg1.fov + arg2.G.posx");
  char* m3 = SI_getCompleteExprFormat(e, nullptr, nullptr, nullptr, 0);
  EXPECT_STREQ(m3, "CAM ???.fov + ???.G.posx");
  std::free(left);
  std::free(m1);
  std::free(m2);
  std::free(m3);
  SI_expressDataDispose(e);
  std::free(e);
  // With validation on, the element must exist. e still points to the freed tree when the call
  // starts, so the call has to replace it even on failure, or the disposal below would free that
  // tree twice.
  EXPECT_NE(SI_genCusExprParsingTree("nope.scalx = 1", nullptr, 0, &e, 1, nullptr), nullptr);
  EXPECT_EQ(std::string(si_expGetMessage()), "Unknown element");
  SI_expressDataDispose(e);
  std::free(e);
  // The same kind of name passes in StatementsInTreeMode, where nothing is validated; here the
  // parameter must be a known one.
  EXPECT_NE(SI_genCusExprParsingTree("pr-cube.CUSx = 1", nullptr, 0, &e, 1, nullptr), nullptr);
  EXPECT_EQ(std::string(si_expGetMessage()), "Unknown parameter");
  SI_expressDataDispose(e);
  std::free(e);
  SI_elemdictDispose(d, 0);
}

// Deep and long input: nesting within the parser's stack prints and frees;
// beyond it, "Yacc stack overflow"; long chains never recurse.
TEST_F(Expr, DepthAndLength) {
  SI_chapterIdsSetByRow(&SI_cid);
  std::string deep = "= " + std::string(1000, '(') + "1" + std::string(1000, ')');
  Result r = tree(deep.c_str());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.printed, "( 1 )");  // one flag, however many pairs
  // The minuses are kept one by one because their operand is not a constant; before a plain number
  // they would cancel out.
  deep = "= " + std::string(1000, '-') + "( x )";
  r = tree(deep.c_str());
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.printed, std::string(1000, '-') + "( x )");  // each negation's blank trails
  // A hundred times deeper than the case above: the parser has to report this as an error instead
  // of running out of memory or stack.
  std::string deeper = "= " + std::string(100000, '(') + "1" + std::string(100000, ')');
  r = tree(deeper.c_str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Yacc stack overflow");
  std::string chain = "= 1";
  // Each addition takes the whole sum before it as an operand, so the tree is some 200000 levels
  // deep, and printing or freeing it by recursion could exhaust the stack.
  for (int i = 0; i < 200000; ++i) chain += " + 1";
  r = tree(chain.c_str());
  EXPECT_TRUE(r.ok);
  // Only the leading "= " is missing from the printed text.
  EXPECT_EQ(r.printed.size(), chain.size() - 2);
  std::string calls = "= ";
  for (int i = 0; i < 5000; ++i) calls += "sin( ";
  calls += "1";
  for (int i = 0; i < 5000; ++i) calls += " )";
  r = tree(calls.c_str());
  EXPECT_TRUE(r.ok) << r.message;
  // Each level prints as "sin( " and " )", 5 + 2 characters, and the innermost 1 adds one more.
  EXPECT_EQ(r.printed.size(), 5000u * 7u + 1u);
  std::string negs = "= " + std::string(5000, '!') + "x";
  EXPECT_TRUE(tree(negs.c_str()).ok);
  // The limit applies to a single word, not to the statement, which was far longer above. A word
  // of 199 characters is the longest accepted; 200 is already too long.
  std::string longWord = "= " + std::string(199, 'a');
  EXPECT_TRUE(tree(longWord.c_str()).ok);
  std::string tooLong = "= " + std::string(200, 'a');
  r = tree(tooLong.c_str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Input string too long, limit 200");
}

// Gives the written body as text; a successful write answers 1, while a null stream with a null
// expression answers 0.
std::string written(const SI_Expression* e) {
  DK_Stream out;
  EXPECT_EQ(SI_expressionWrite(&out, e), 1);
  return dk_text(out);
}

TEST_F(Expr, BodyWrittenReadAndWrittenAgain) {
  SI_chapterIdsSetByRow(&SI_cid);
  DK_Stream in{std::string(kModBody)};
  SI_Expression* e = SI_expressionRead(&in);
  ASSERT_NE(e, nullptr) << si_expGetMessage();
  // The comparison covers each blank, including those before the line ends, so any change to the
  // writer's layout shows here.
  EXPECT_EQ(written(e), kModBody);
  // The references carry their places in the argument list.
  EXPECT_EQ(e->root->left.node->left.value->u.param->argNum, 0);
  SI_expressDataDispose(e);
  std::free(e);
  EXPECT_EQ(SI_expressionWrite(nullptr, nullptr), 0);
  EXPECT_EQ(SI_expressionRead(nullptr), nullptr);
}

TEST_F(Expr, BodyForms) {
  SI_chapterIdsSetByRow(&SI_cid);
  // No source: "(" directly over ")"; a camera head has two blanks after CAM.
  const char* sourceless = "CAM  fov ret_el \n    ( \n    ) \n{ \n    return( Fc * 2 ); \n} \n";
  DK_Stream in{std::string(sourceless)};
  SI_Expression* e = SI_expressionRead(&in);
  ASSERT_NE(e, nullptr) << si_expGetMessage();
  EXPECT_EQ(written(e), sourceless);
  SI_expressDataDispose(e);
  std::free(e);
  // "return" and "(" apart; inner parentheses kept; a custom parameter.
  DK_Stream apart{std::string("MOD CUSspin ret_el ( arg1 ) { return ( ( arg1.posx + 1 ) * 2 ) ; }")};
  e = SI_expressionRead(&apart);
  ASSERT_NE(e, nullptr) << si_expGetMessage();
  // The outer brackets belong to return and the inner ones to the formula, where the product needs
  // them. Input on a single line comes out in the writer's own layout.
  EXPECT_EQ(written(e), "MOD  CUSspin ret_el \n    ( \n       arg1 \n    ) \n{ \n"
                        "    return( ( arg1.posx + 1 ) * 2 ); \n} \n");
  SI_expressDataDispose(e);
  std::free(e);
}

TEST_F(Expr, BodiesThatCannotBeRead) {
  SI_chapterIdsSetByRow(&SI_cid);
  // The texts break off later and later, down to one that lacks only "; }". The reader must notice
  // the end of the stream at each of these places and return null.
  const char* cut[] = {"", "MOD", "MOD scalx ret_el", "MOD scalx ret_el ( arg1", "MOD scalx ret_el ( ) {",
                       "MOD scalx ret_el ( ) { v = 1", "MOD scalx ret_el ( ) { return(",
                       "MOD scalx ret_el ( ) { return( 1 + 2", "MOD scalx ret_el ( ) { return( 1 )"};
  for (const char* text : cut) {
    SCOPED_TRACE(text);
    DK_Stream in{std::string(text)};
    EXPECT_EQ(SI_expressionRead(&in), nullptr);
  }
  // Here the frame is complete and only the formula inside it is wrong.
  DK_Stream bad{std::string("MOD scalx ret_el ( ) { return( 1 + ); }")};
  EXPECT_EQ(SI_expressionRead(&bad), nullptr);
  // Without the enum code "MOD" every stored expression is dropped.
  exprTestDictsLoad(kAttrs, sizeof kAttrs / sizeof kAttrs[0], nullptr, 0);
  DK_Stream mod{std::string(kModBody)};
  EXPECT_EQ(SI_expressionRead(&mod), nullptr);
  EXPECT_EQ(std::string(si_expGetMessage()), "Syntax error");
}

// Expressions stored in the current dictionary with their relations, written,
// read back as a load reads them and reconnected to the relations.
class ExprDict : public Expr {
 protected:
  void SetUp() override {
    Expr::SetUp();
    // The old relation dictionary is set aside while the test works on a fresh one; TearDown
    // disposes of the fresh one before it puts the saved one back.
    savedRd_ = SI_RD;
    SI_reldictInit(&SI_RD);
    // One rule from any chapter to any chapter is enough for both models and cameras as targets or
    // sources.
    SI_reldictAddRelation(&SI_RD, "EXPRESSION", SI_REL_EXPRESSION, SI_ANY_CHAPTER, SI_ANY_CHAPTER, 0, 0, 1, 32767, 0,
                          0, 0, nullptr, 1);
    d_ = SI_elemdictCurrent();
    SI_elemdictInit(d_);
    SI_elemdictLoadChapters(d_, &SI_cid, 1);
    cube_ = add(SI_cid.MODELS, "pr-cube.1-0");
    ball_ = add(SI_cid.MODELS, "ball.1-0");
    cam_ = add(SI_cid.CAMERAS, "cam1.1-0");
  }
  void TearDown() override {
    // The trees are freed here because the dictionary's disposal, called with 0, leaves element
    // data alone. It has to happen first, as the slots are gone afterwards.
    SI_ElemList& l = d_->lists[SI_cid.EXPRESSIONS];
    for (std::int32_t i = 0; i < l.nbElems; ++i) {
      SI_expressDataDispose(static_cast<SI_Expression*>(l.elems[i].data));
      std::free(l.elems[i].data);
    }
    SI_elemdictDispose(d_, 0);
    SI_reldictDispose(&SI_RD);
    SI_RD = savedRd_;
    Expr::TearDown();
  }
  std::int32_t add(std::int32_t chapter, const char* fileName) {
    return SI_elemdictAddElem(d_, chapter, SI_dbScnGetListNode(fileName, nullptr, 0), nullptr, 0, nullptr, 0);
  }
  // Validation is on, so the references are tied to elements of the current dictionary. A tree
  // that is then stored becomes the data of its expression element and is freed in TearDown.
  SI_Expression* build(const char* text) {
    SI_Expression* e = nullptr;
    EXPECT_EQ(SI_genCusExprParsingTree(text, nullptr, 0, &e, 1, nullptr), nullptr) << si_expGetMessage();
    return e;
  }
  // The target's outgoing expression relations: chapter and element of each.
  std::vector<std::pair<int, int>> relations(std::int32_t chapter, std::int32_t index, int group) {
    std::vector<std::pair<int, int>> out;
    const SI_RelGroup& g = d_->lists[chapter].elems[index].out.groups[group];
    for (std::int32_t i = 0; i < g.count; ++i)
      if (g.entries[i].relid == SI_REL_EXPRESSION) out.push_back({g.entries[i].chp, g.entries[i].elem});
    return out;
  }
  SI_ElemDict* d_ = nullptr;
  SI_RelDict savedRd_{};
  std::int32_t cube_ = -1, ball_ = -1, cam_ = -1;
};

TEST_F(ExprDict, StoredWithItsRelations) {
  SI_chapterIdsSetByRow(&SI_cid);
  const std::int32_t ex = SI_cid.EXPRESSIONS;
  char* name = nullptr;
  // A null name asks for a generated one, which the caller has to free. The first expression
  // stored also brings in the element "express_file" at index 0, so the expression itself lands at
  // 1.
  SI_RelEntry* e = SI_edElementSetExpression(build("pr-cube.scalx = Fc * 2"), &name, -1);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "expr1");  // an empty name takes the stem
  std::free(name);
  ASSERT_EQ(d_->lists[ex].nbElems, 2);
  EXPECT_STREQ(d_->lists[ex].elems[0].fileName->name, "express_file");
  EXPECT_EQ(d_->lists[ex].elems[1].level, 1);
  // No source: one relation from the target to itself.
  using R = std::vector<std::pair<int, int>>;
  EXPECT_EQ(relations(SI_cid.MODELS, cube_, 0), (R{{ex, 1}, {SI_cid.MODELS, cube_}}));
  EXPECT_EQ(e->chp, ex);
  // 1 is the curve type of scalx in kAttrs: the entry records which curve of the target the
  // expression drives.
  EXPECT_EQ(static_cast<SI_ExprRelData*>(e->data)->fcurveType, 1);

  char named[] = "spin";
  // A given name is used as it stands and stays with the caller; this one is an array on the stack
  // and must not be freed.
  name = named;
  SI_Expression* second = build("ball.posx = CAM cam1.fov + pr-cube.scaly");
  ASSERT_NE(SI_edElementSetExpression(second, &name, -1), nullptr);
  EXPECT_STREQ(d_->lists[ex].elems[2].fileName->name, "spin");
  // The expression element comes first, followed by the sources in the order of the formula: the
  // camera, then the cube.
  EXPECT_EQ(relations(SI_cid.MODELS, ball_, 0), (R{{ex, 2}, {SI_cid.CAMERAS, cam_}, {SI_cid.MODELS, cube_}}));
  // Not an assignment: nothing stored.
  SI_Expression* bare = nullptr;
  SI_genCusExprParsingTree("= 1", nullptr, 0, &bare, 1, nullptr);
  si_parserGenAssNode = 0;
  SI_Expression* plain = nullptr;
  SI_genCusExprParsingTree("cube.scalx = 1", nullptr, 0, &plain, 0, nullptr);
  // The switch is a global that outlives the test, so it has to be set back before other trees are
  // built.
  si_parserGenAssNode = 1;
  // A refused tree stays with the caller, who therefore frees it below.
  EXPECT_EQ(SI_edElementSetExpression(bare, &name, -1), nullptr);
  SI_expressDataDispose(bare);
  std::free(bare);
  SI_expressDataDispose(plain);
  std::free(plain);
  // Nothing is added while a scene is read.
  SI_addInDictionary = 0;
  EXPECT_EQ(SI_edAddExpression("x", nullptr), nullptr);
  SI_addInDictionary = 1;
}

TEST_F(ExprDict, ReadBackAndReconnected) {
  SI_chapterIdsSetByRow(&SI_cid);
  const std::int32_t ex = SI_cid.EXPRESSIONS;
  char n0[] = "v", t0[] = "ball.scaly * 2";
  SI_ExprVarDef defs[] = {{n0, t0}};
  SI_Expression* e = nullptr;
  ASSERT_EQ(SI_genCusExprParsingTree("pr-cube.scalx = v + CAM cam1.fov", defs, 1, &e, 1, nullptr), nullptr);
  char* name = nullptr;
  ASSERT_NE(SI_edElementSetExpression(e, &name, -1), nullptr);
  std::free(name);
  char* before = SI_getCompleteExprFormat(e, nullptr, nullptr, nullptr, 1);
  EXPECT_STREQ(before, "v + CAM cam1.fov");
  DK_Stream out;
  SI_expressionWrite(&out, e);
  // The body holds argument numbers and no element names, so once it is read back only the
  // relations can tell which elements are meant. arg1 is the target and does not appear in the
  // source list.
  EXPECT_EQ(dk_text(out), "MOD  scalx ret_el \n    ( \n       arg2 , \n       arg0 \n    ) \n{ \n"
                          "    v = arg0.scaly * 2 ; \n    return( v + CAM arg2.fov ); \n} \n");
  // As a load: the read tree replaces the element's data; relations stay.
  DK_Stream in(dk_text(out));
  SI_Expression* read = SI_expressionRead(&in);
  ASSERT_NE(read, nullptr) << si_expGetMessage();
  SI_Elem* el = &d_->lists[ex].elems[1];
  // The element still points to this tree until the next call replaces its data, so nothing may
  // use the element in between.
  SI_expressDataDispose(e);
  std::free(e);
  SI_elemdictSetElemData(d_, ex, 1, read);
  el->isNew = SI_ELEM_DESCRIBED;
  // Ties the argument numbers of the read tree to elements again by way of the stored relations,
  // after which mode 1 can print names and must give the text from before.
  SI_expressionsRegenerate(d_);
  char* left = nullptr;
  char* after = SI_getCompleteExprFormat(read, &left, nullptr, nullptr, 1);
  EXPECT_STREQ(after, before);
  EXPECT_STREQ(left, "pr-cube.scalx");
  std::int32_t count = 0;
  SI_ExprVarDef* vars = nullptr;
  std::free(SI_getCompleteExprFormat(read, nullptr, &count, &vars, 1));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(vars[0].text, "ball.scaly * 2");
  si_exprVarDefsFree(vars, count);
  // The expression entry's data went with the regeneration.
  const SI_RelGroup& g = d_->lists[SI_cid.MODELS].elems[cube_].out.groups[0];
  ASSERT_GE(g.count, 1);
  EXPECT_EQ(g.entries[0].data, nullptr);
  std::free(before);
  std::free(after);
  std::free(left);
}

// Shape and cluster parameters checked against the model when validating.
TEST_F(ExprDict, ModelParametersCheckedAgainstTheModel) {
  SI_chapterIdsSetByRow(&SI_cid);
  DK_Model* m = DK_modelAllocate();
  m->shapeInterpolation = 2;
  // With four shapes swght_3 is the last valid one and swght_4 is refused; the three keys of arm
  // make wclus_arm_2 the last in the same way.
  m->nbShapes = 4;
  DK_Kluster* arm = DK_klusterAppend(m);
  arm->name = strdup("arm");
  arm->data = DK_clusterDataAllocate();
  arm->data->interpolation = DK_CLUSTER_WEIGHT;
  arm->data->nbKeys = 3;
  // leg keeps the interpolation it is allocated with, so the weight parameter wclus_leg_0 does not
  // fit it, just as the plain clus_arm does not fit the weighted arm.
  DK_Kluster* leg = DK_klusterAppend(m);
  leg->name = strdup("leg");
  leg->data = DK_clusterDataAllocate();
  SI_elemdictSetElemData(d_, SI_cid.MODELS, cube_, m);
  std::int32_t armElem = add(SI_cid.CLUSTERS, "arm.1-0");
  // Only arm gets an element in CLUSTERS. leg is still found by its name, since its case fails on
  // the interpolation and not with "Invalid cluster name".
  SI_elemdictSetElemData(d_, SI_cid.CLUSTERS, armElem, arm);
  const struct {
    const char* text;
    const char* message;  // "" accepted
    const char* target;   // printed with element names
  } cases[] = {
      {"pr-cube.swght_3 = 1", "", "pr-cube.swght_3"},
      {"pr-cube.swght_4 = 1", "Invalid sub fcurve id.", nullptr},
      {"pr-cube.shape = 1", "Parameter doesn't match the interpolation type.", nullptr},
      {"pr-cube.wclus_arm_2 = 1", "", "pr-cube.wclus_arm_2"},
      {"pr-cube.wclus_arm_3 = 1", "Invalid sub fcurve id.", nullptr},
      {"pr-cube.wclus_leg_0 = 1", "The given cluster doesn't match the fcurve interpolation type.", nullptr},
      {"pr-cube.clus_arm = 1", "The given cluster doesn't match the fcurve interpolation type.", nullptr},
      {"pr-cube.clus_foot = 1", "Invalid cluster name.", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SI_Expression* e = nullptr;
    const char* err = SI_genCusExprParsingTree(c.text, nullptr, 0, &e, 1, nullptr);
    EXPECT_EQ(std::string(si_expGetMessage()), c.message);
    EXPECT_EQ(err == nullptr, c.target != nullptr);
    if (c.target) {
      char* left = nullptr;
      std::free(SI_getCompleteExprFormat(e, &left, nullptr, nullptr, 1));
      EXPECT_STREQ(left, c.target);
      std::free(left);
    }
    SI_expressDataDispose(e);
    std::free(e);
  }
  // The elements let go of the model and its cluster before the model is freed, so TearDown meets
  // no dangling pointers.
  SI_elemdictSetElemData(d_, SI_cid.CLUSTERS, armElem, nullptr);
  SI_elemdictSetElemData(d_, SI_cid.MODELS, cube_, nullptr);
  DK_modelDispose(&m);
}

// The shape parameter needs the model's shapes: its SHAPES element with a
// shape curve related by 201. Only checked when validating.
TEST_F(ExprDict, ShapeParameterNeedsTheShapeCurve) {
  SI_chapterIdsSetByRow(&SI_cid);
  // Both ids join SHAPES to ANIMATION, so the wrong relation below differs from the right one in
  // nothing but its id.
  for (std::int32_t id : {201, 202})
    SI_reldictAddRelation(&SI_RD, "shape", id, SI_cid.SHAPES, SI_cid.ANIMATION, 2, 0, 1, 32767, 0, 0, 0, nullptr, 1);
  DK_Model* m = DK_modelAllocate();
  SI_elemdictSetElemData(d_, SI_cid.MODELS, cube_, m);
  DK_Fcurve* shapeCurve = DK_fcurveAllocate();
  // 8 is the curve type that kAttrs gives to "shape".
  shapeCurve->type = 8;
  const char* text = "pr-cube.shape = 1";
  // Frees the tree whatever the outcome and returns the message, which is empty when the statement
  // is accepted.
  auto message = [&](int validate) {
    SI_Expression* e = nullptr;
    SI_genCusExprParsingTree(text, nullptr, 0, &e, validate, nullptr);
    SI_expressDataDispose(e);
    std::free(e);
    return std::string(si_expGetMessage());
  };
  const std::string none = "No shape exists for this model.";
  EXPECT_EQ(message(1), none);  // no SHAPES element
  EXPECT_EQ(message(0), "");
  const std::int32_t shapes = add(SI_cid.SHAPES, "cubeShp.1-0");
  // The SHAPES element gets the same model as its data that the cube has, but without a curve that
  // is not yet enough.
  SI_elemdictSetElemData(d_, SI_cid.SHAPES, shapes, m);
  EXPECT_EQ(message(1), none);  // no curve
  const std::int32_t other = add(SI_cid.ANIMATION, "pr-cube-other.1-0");
  SI_elemdictSetElemData(d_, SI_cid.ANIMATION, other, shapeCurve);
  ASSERT_EQ(SI_elemdictAddRelation(d_, &SI_RD, shapes, other, 202, 1, 0), 1);
  EXPECT_EQ(message(1), none);  // a curve, but not by 201
  const std::int32_t curve = add(SI_cid.ANIMATION, "pr-cube-shape.1-0");
  // The same curve object serves both animation elements, so only the relation can make the
  // difference.
  SI_elemdictSetElemData(d_, SI_cid.ANIMATION, curve, shapeCurve);
  ASSERT_EQ(SI_elemdictAddRelation(d_, &SI_RD, shapes, curve, 201, 1, 0), 1);
  EXPECT_EQ(message(1), "");
  // Weight interpolation takes shape weights instead.
  m->shapeInterpolation = 2;
  EXPECT_EQ(message(1), "Parameter doesn't match the interpolation type.");
  // The curve and the model each sit in two elements, so all four pointers are cleared before each
  // object is freed once.
  for (std::int32_t i : {other, curve}) SI_elemdictSetElemData(d_, SI_cid.ANIMATION, i, nullptr);
  SI_elemdictSetElemData(d_, SI_cid.SHAPES, shapes, nullptr);
  SI_elemdictSetElemData(d_, SI_cid.MODELS, cube_, nullptr);
  DK_fcurveDispose(&shapeCurve);
  DK_modelDispose(&m);
}

}  // namespace

