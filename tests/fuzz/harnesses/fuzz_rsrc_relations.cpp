// Fuzz harness of the Softimage relation resource file ("Relations.rsrc"):
// the input is read into a fresh relation dictionary over a dictionary of
// the standard chapters (unknown chapter names add lists), every id and
// every fcurve type of the attribute dictionary is queried and everything
// is released.
#include <cstddef>
#include <cstdint>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_enmdict.h"
#include "dbdk/database/si_fcvtypes.h"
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
  for (const SI_Attribute& a : SI_ATD.attributes)
    for (std::size_t k = 0; k < a.fcvTypes.size(); ++k) {
      int id, rule, position;
      SI_fcvGetRelInfo(a.fcvTypes[k], &id, &rule, &position);
      SI_fcvGetRelGrpFromType(a.fcvTypes[k]);
      SI_attdictGetFcurveFromName(&SI_ATD, SI_fcvGetNameFromType(a.fcvTypes[k]));
    }
  SI_reldictDispose(&rd);
  SI_attdictInit(&SI_ATD);
  SI_enmdictDispose(&SI_EVD);
  SI_elemdictDispose(&dict, 0);
  SI_cid = saved;
  return 0;
}
