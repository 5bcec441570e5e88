// Fuzz harness of the Softimage relation resource file ("Relations.rsrc"):
// the input is read into a fresh relation dictionary over a dictionary of
// the standard chapters (unknown chapter names add lists), every id is
// queried and everything is released.
#include <cstddef>
#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_rsrc_relations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SI_ChapterIds saved = SI_cid;
  SI_ElemDict dict{};
  SI_elemdictInit(&dict);
  SI_elemdictLoadChapters(&dict, &SI_cid, 1);
  SI_RelDict rd;
  SI_reldictInit(&rd);
  DK_Stream in(data, size);
  SI_reldictReadRelationsFrom(&dict, &rd, &in);
  for (std::int32_t i = 0; i < rd.nbRules; ++i) {
    const std::int32_t id = rd.rules[i].id;
    int a, b, c, d, e, f;
    SI_reldictGetRelAttributes(&rd, id, SI_reldictGetRelNbRules(&rd, id), 0, &a, &b, &c, &d, &e, &f);
    si_reldictGetRelSub(&rd, id, a, b, c, d, &f);
    SI_reldictGetRelIdByName(&rd, rd.rules[i].name);
  }
  SI_reldictDispose(&rd);
  SI_elemdictDispose(&dict, 0);
  SI_cid = saved;
  return 0;
}
