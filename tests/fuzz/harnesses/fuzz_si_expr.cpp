// Fuzz harness of Softimage expression text: the first byte picks a
// statement (checked, then built and printed in every mode) or a body of
// the expressions file (read, written, read back). Seeds by
// make_expr_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/dk_stream.h"
#include "../../dbdk/database/expr_dicts_fixture.h"

namespace {

const ExprTestAttr kAttrs[] = {{"scalx", 1}, {"scaly", 2}, {"posx", 139}, {"fov", 300},
                               {"swght", 154}, {"clus", 183}, {"wclus", 184}, {"shape", 8}};
const ExprTestEnum kEnums[] = {{"objtype", "MOD", 0}, {"objtype", "CAM", 1}, {"objtype", "LIG", 2},
                               {"colour", "BLUE", 4}};

void release(SI_Expression* e) {
  SI_expressDataDispose(e);
  std::free(e);
}

void statement(const std::string& text) {
  char name[] = "v";
  char def[] = "Fc * 2";
  SI_ExprVarDef defs[] = {{name, def}};
  std::int32_t bad = 0;
  SI_validCustomExpress(text.c_str(), defs, 1, &bad, 0, 1);
  SI_Expression* e = nullptr;
  SI_genCusExprParsingTree(text.c_str(), defs, 1, &e, 0, nullptr);
  for (int mode = 0; mode <= 2; ++mode) {
    char* left = nullptr;
    std::int32_t count = 0;
    SI_ExprVarDef* out = nullptr;
    std::free(SI_getCompleteExprFormat(e, &left, &count, &out, mode));
    std::free(left);
    si_exprVarDefsFree(out, count);
  }
  si_freeExprArgList(si_getExprArgList(e));
  release(e);
}

void body(const std::uint8_t* data, std::size_t size) {
  DK_Stream in(data, size);
  SI_Expression* e = SI_expressionRead(&in);
  if (!e) return;
  DK_Stream out;
  SI_expressionWrite(&out, e);
  release(e);
  DK_Stream again(dk_text(out));
  release(SI_expressionRead(&again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  SI_chapterIdsSetByRow(&SI_cid);
  // The dictionaries are read once and kept for every input.
  static const bool loaded =
      (exprTestDictsLoad(kAttrs, sizeof kAttrs / sizeof kAttrs[0], kEnums, sizeof kEnums / sizeof kEnums[0]), true);
  (void)loaded;
  if (data[0] % 2) body(data + 1, size - 1);
  else statement(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
