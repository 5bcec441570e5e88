// Fuzz harness of a Softimage expressions file ("SEXP" header, EXPRESSION
// lines and bodies): read into the expressions a description named (a.1-0,
// b.1-0, mod.1-0), written again, read back and released. Seeds by
// make_expr_seeds.py.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/dk_stream.h"
#include "../../dbdk/database/expr_dicts_fixture.h"

namespace {

// Both passes run over one dictionary that is set up once per process; between reads only the
// expression data hanging on its elements is released. The driver reads the input into those
// elements, writes them out, clears them, and feeds the written text through the same reader.
const ExprTestAttr kAttrs[] = {{"scalx", 1}, {"scaly", 2}, {"posx", 139}, {"fov", 300}};
const ExprTestEnum kEnums[] = {{"objtype", "MOD", 0}, {"objtype", "CAM", 1}, {"objtype", "LIG", 2}};

SI_ElemDict* dictionary() {
  static SI_ElemDict* d = [] {
    SI_ElemDict* dict = SI_elemdictCurrent();
    SI_elemdictInit(dict);
    SI_elemdictLoadChapters(dict, &SI_cid, 1);
    for (const char* name : {"express_file.1-0", "a.1-0", "b.1-0", "mod.1-0"}) {
      // Order matters: the element at index 0 gets level 0 below, the others level 1.
      const std::int32_t i = SI_elemdictAddElem(dict, SI_cid.EXPRESSIONS, SI_dbScnGetListNode(name, nullptr, 0),
                                                nullptr, 0, nullptr, 0);
      SI_Elem* e = SI_elemdictGetElem(dict, SI_cid.EXPRESSIONS, i);
      e->isNew = SI_ELEM_DESCRIBED;
      e->level = i == 0 ? 0 : 1;
    }
    return dict;
  }();
  return d;
}

void clear(SI_ElemDict* d) {
  SI_ElemList& l = d->lists[SI_cid.EXPRESSIONS];
  for (std::int32_t i = 0; i < l.nbElems; ++i) {
    auto* e = static_cast<SI_Expression*>(l.elems[i].data);
    SI_expressDataDispose(e);
    std::free(e);
    // Unhooks the freed record, so neither the next read nor the next clear meets a dangling
    // pointer.
    SI_elemdictSetElemData(d, SI_cid.EXPRESSIONS, i, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The comma expression yields true; the static exists to run the load once.
  static const bool loaded =
      (exprTestDictsLoad(kAttrs, sizeof kAttrs / sizeof kAttrs[0], kEnums, sizeof kEnums / sizeof kEnums[0]), true);
  (void)loaded;
  SI_ElemDict* d = dictionary();
  DK_Stream in(data, size);
  si_expressionsRead(&in, d);
  DK_Stream out;
  si_expressionsWrite(&out, d);
  // The text is already in out, so the second read can start from emptied elements.
  clear(d);
  DK_Stream again(dk_text(out));
  si_expressionsRead(&again, d);
  clear(d);
  return 0;
}
