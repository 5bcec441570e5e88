// Stand-ins until t80s lands (dependency ordering, save options and names).
#include "dbdk/database/si_standins_t79r.h"
#include <cstdlib>

// The identity order, every subtree empty.
int SI_elemdictSortHierElements(SI_ElemDict* dict, std::int32_t chapter) {
  if (!dict || chapter < 0 || chapter >= dict->nbLists) return 0;
  SI_ElemList& list = dict->lists[chapter];
  if (list.nbElems == 0) return 0;
  std::free(list.hierOrder);
  std::free(list.groupSizes);
  list.hierOrder = static_cast<std::int32_t*>(std::calloc(list.nbElems, sizeof(std::int32_t)));
  list.groupSizes = static_cast<std::int32_t*>(std::calloc(list.nbElems, sizeof(std::int32_t)));
  for (std::int32_t i = 0; list.hierOrder && i < list.nbElems; ++i) list.hierOrder[i] = i;
  return 1;
}

// With the no-material/texture option off (the exporter's setting) nothing
// but a missing element is left out.
int si_elemCheckRestrictedSave(SI_ElemDict*, std::int32_t, SI_Elem* elem, std::int16_t) { return elem ? 0 : 1; }

// The name is kept as it is.
int SI_dbFindSaveName(SI_ElemDict*, SI_ElemList*, std::int32_t, SI_Elem*, SI_DbInfo*, std::int16_t*, std::int16_t,
                      SI_ElemList*) {
  return 1;
}
