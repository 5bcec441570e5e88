// The expressions file: "SEXP" header, one "EXPRESSION" line and body per
// stored expression, read back into the elements a description named.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_expr_file.h"
#include "dbdk/dk_memory.h"
#include "si_scene_fixture.h"
#include "expr_mod_example.h"

namespace {

using si_test::SceneDict;

// Serves both as input and as expected output. ModExampleByteForByte compares the written text
// with it exactly, so the trailing blanks and the line breaks are part of the test.
const char kCamBody[] = "CAM  fov ret_el \n    ( \n    ) \n{ \n    return( Fc * 2 ); \n} \n";

// Builds the EXPRESSIONS elements in d_ and runs the reader and the writer on strings held in
// memory. What was read shows up only as the data pointer of an element, so the tests judge a read
// by whether that pointer is null.
class ExprFile : public SceneDict {
 protected:
  // An EXPRESSIONS element of depth 1 (described: named by a description).
  std::int32_t expression(const char* fullName, std::int16_t described = SI_ELEM_DESCRIBED) {
    const std::int32_t x = SI_cid.EXPRESSIONS;
    // An empty chapter first gets the element for the file itself, at index 0. The first
    // expression a test asks for is therefore at index 1, the next at index 2.
    if (count(x) == 0) SI_elemdictAddElem(d_, x, SI_dbScnGetListNode("express_file.1-0", nullptr, 0), nullptr, 0, nullptr, 0);
    const std::int32_t i = SI_elemdictAddElem(d_, x, SI_dbScnGetListNode(fullName, nullptr, 0), nullptr, 0, nullptr, 0);
    elem(x, i).level = 1;
    // The reader fills only elements marked as described. With SI_ELEM_CREATED an element of the
    // same name as a stored expression stays without data.
    elem(x, i).isNew = described;
    return i;
  }
  SI_Expression* data(std::int32_t i) { return static_cast<SI_Expression*>(elem(SI_cid.EXPRESSIONS, i).data); }
  std::string written() {
    DK_Stream s;
    EXPECT_EQ(si_expressionsWrite(&s, d_), 1);
    return dk_text(s);
  }
  void read(const std::string& text) {
    DK_Stream s(text);
    si_expressionsRead(&s, d_);
  }
};

TEST_F(ExprFile, ModExampleByteForByte) {
  const std::int32_t mod = expression("mod.1-0");
  const std::int32_t cam = expression("cam.1-0");
  const std::int32_t stray = expression("stray.1-0", SI_ELEM_CREATED);  // not named by a description
  // The order here differs on purpose from the element order, and the first and last names have no
  // described element. Output in the order mod, cam shows that the writer follows the elements and
  // not the file.
  const std::string file = std::string("SEXP3.7\n") + "\nEXPRESSION stray.1-0 \n" + kCamBody +
                           "\nEXPRESSION mod.1-0 \n" + kModBody + "\nEXPRESSION cam.1-0 \n" + kCamBody +
                           "\nEXPRESSION nobody.1-0 \n" + kCamBody;
  read(file);
  ASSERT_NE(data(mod), nullptr) << si_expGetMessage();
  ASSERT_NE(data(cam), nullptr);
  EXPECT_EQ(data(stray), nullptr);
  // Written again: the header, then each expression in element order.
  const std::string expected = std::string("SEXP3.7\n") + "\nEXPRESSION mod.1-0 \n" + kModBody +
                               "\nEXPRESSION cam.1-0 \n" + kCamBody;
  const std::string once = written();
  EXPECT_EQ(once, expected);
  // This read meets elements that already hold data. The output must stay the same, so a second
  // read may neither double nor lose an expression.
  read(once);
  EXPECT_EQ(written(), once);
}

TEST_F(ExprFile, BodiesThatCannotBeRead) {
  struct Case {
    const char* what;
    std::string file;
    bool first, second;  // read into a.1-0, b.1-0
  };
  // Ends right after the name line of a.1-0, so each case supplies only the body that follows.
  const std::string head = "SEXP3.7\n\nEXPRESSION a.1-0 \n";
  const std::string second = std::string("\nEXPRESSION b.1-0 \n") + kCamBody;
  // A body that fails to parse costs just its own expression: reading goes on at the next
  // EXPRESSION line and b.1-0 is still filled. The header is not required either, as the case
  // without it reads b.1-0.
  const Case cases[] = {
      {"both", head + kModBody + second, true, true},
      {"a syntax error", head + "MOD  scalx ret_el ( ) { return( 1 + ); } " + second, false, true},
      {"end inside a body", head + "MOD  scalx ret_el ( ) { return(", false, false},
      {"end after a name", "EXPRESSION a.1-0", false, false},
      {"no header", std::string("EXPRESSION b.1-0 \n") + kCamBody, false, true},
      {"empty", "", false, false},
      {"an unknown chapter word", head + "XYZ  scalx ret_el ( ) { return( 1 ); } " + second, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SI_ElemList& l = list(SI_cid.EXPRESSIONS);
    // Data left from the previous case would make the null checks below meaningless. The dispose
    // call comes before the free of the structure itself, and the pointer is cleared last.
    for (std::int32_t i = 0; i < l.nbElems; ++i) {
      SI_expressDataDispose(static_cast<SI_Expression*>(l.elems[i].data));
      std::free(l.elems[i].data);
      SI_elemdictSetElemData(d_, SI_cid.EXPRESSIONS, i, nullptr);
    }
    // In the first case the chapter is empty: this call adds the file element at 0 and a.1-0 at 1,
    // the count is then 2, and b.1-0 is added at 2. Later cases find a count of 3 and reuse
    // indices 1 and 2.
    const std::int32_t a = count(SI_cid.EXPRESSIONS) ? 1 : expression("a.1-0");
    const std::int32_t b = count(SI_cid.EXPRESSIONS) > 2 ? 2 : expression("b.1-0");
    read(c.file);
    EXPECT_EQ(data(a) != nullptr, c.first);
    EXPECT_EQ(data(b) != nullptr, c.second);
  }
}

TEST_F(ExprFile, WithoutTheModCodeExpressionsAreDropped) {
  const std::int32_t a = expression("a.1-0");
  const std::int32_t b = expression("b.1-0");
  // Done after the elements exist, so that just the reading of bodies is affected. The CAM body of
  // b.1-0 is dropped as well as the MOD body.
  SI_enmdictDispose(&SI_EVD);  // no "MOD" code
  read(std::string("SEXP3.7\n\nEXPRESSION a.1-0 \n") + kModBody + "\nEXPRESSION b.1-0 \n" + kCamBody);
  EXPECT_EQ(data(a), nullptr);
  EXPECT_EQ(data(b), nullptr);
}

TEST_F(ExprFile, OnDisk) {
  const std::int32_t mod = expression("mod.1-0");
  read(std::string("EXPRESSION mod.1-0 ") + kModBody);
  ASSERT_NE(data(mod), nullptr);
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/vx_sexpXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string path = dir + "/express_file.1-0.exp";
  EXPECT_EQ(SI_elemdictWriteExpressions(path.c_str(), d_), 1);
  // A directory that does not exist: 0, nothing written.
  EXPECT_EQ(SI_elemdictWriteExpressions((dir + "/none/x.exp").c_str(), d_), 0);
  // Exactly one regular file means that the good write left no extra file beside its result and
  // the failed one left nothing here.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
  // Emptied so that the data found after the next read can only come from the file on disk.
  SI_expressDataDispose(data(mod));
  std::free(data(mod));
  SI_elemdictSetElemData(d_, SI_cid.EXPRESSIONS, mod, nullptr);
  // The result is null here and also for the missing file below, so it does not tell success from
  // failure. The data pointer does.
  EXPECT_EQ(SI_elemdictReadExpressions(d_, path.c_str()), nullptr);
  ASSERT_NE(data(mod), nullptr);
  EXPECT_EQ(written(), std::string("SEXP3.7\n\nEXPRESSION mod.1-0 \n") + kModBody);
  EXPECT_EQ(SI_elemdictReadExpressions(d_, (dir + "/missing.exp").c_str()), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
