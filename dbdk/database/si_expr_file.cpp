// Reading and writing the expressions file.
#include "dbdk/database/si_expr_file.h"

#include <cstdlib>
#include <string>

#include "dbdk/database/si_expr.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Moves expressions between the EXPRESSIONS chapter and a text stream. Writing emits the header
// and then a name line and body per stored expression; reading finds each name's element and
// replaces its data. The two file functions wrap these with saving and loading.
int si_expressionsWrite(DK_Stream* s, SI_ElemDict* dict) {
  if (!s) return 0;
  SI_dbfileWriteAscHeader(s, SI_versionOutput, "SEXP");
  const std::int32_t x = SI_cid.EXPRESSIONS;
  // Without a usable chapter the header alone counts as a complete output.
  if (!dict || x < 0 || x >= dict->nbLists) return 1;
  const SI_ElemList& list = dict->lists[x];
  int ok = 1;
  for (std::int32_t i = 0; i < list.nbElems; ++i) {
    const SI_Elem& e = list.elems[i];
    // The chapter's root has no data and is passed over here.
    if (e.status != SI_ELEM_VALID || e.level != 1 || !e.data || !e.fileName) continue;
    dk_printf(s, "\nEXPRESSION %s \n", e.fileName->fullName ? e.fileName->fullName : "");
    ok = SI_expressionWrite(s, static_cast<const SI_Expression*>(e.data));
  }
  return ok;
}

std::int16_t SI_elemdictWriteExpressions(const char* name, SI_ElemDict* dict) {
  if (!name) return 0;
  // The text is built in memory first, so a failed write never touches the file.
  DK_Stream text;
  if (!si_expressionsWrite(&text, dict)) return 0;
  return DK_streamSave(text, name) ? 1 : 0;
}

void si_expressionsRead(DK_Stream* s, SI_ElemDict* dict) {
  const std::int32_t x = SI_cid.EXPRESSIONS;
  if (!s || !dict || x < 0 || x >= dict->nbLists) return;
  float version = -1;
  // The header reader does not take "SEXP": the search starts at the top.
  SI_dbfileReadAscHeader(s, &version, nullptr);
  while (SI_fileTokenReach(s, "EXPRESSION", ';')) {
    const int more = SI_fileTokenRead(s);
    // A last token that still has text is processed even though nothing follows it.
    if (!more && SI_dbInToken.empty()) return;
    const std::string fullName = SI_dbInToken;
    const std::int32_t i = SI_elemdictFindElemByFullName(dict, x, nullptr, fullName.c_str(), 1);
    if (i < 0) continue;
    SI_Expression* expr = SI_expressionRead(s, x, i);
    auto* old = static_cast<SI_Expression*>(dict->lists[x].elems[i].data);
    // The old expression is freed even when the read gave null, since the element's data is
    // replaced either way.
    if (old && old != expr) {
      SI_expressDataDispose(old);
      std::free(old);
    }
    SI_elemdictSetElemData(dict, x, i, expr);
    if (dk_ended(s)) return;
  }
}

void* SI_elemdictReadExpressions(SI_ElemDict* dict, const char* name, void*) {
  DK_Stream s;
  if (!name || !DK_streamLoad(name, &s)) return nullptr;
  si_expressionsRead(&s, dict);
  return nullptr;
}
