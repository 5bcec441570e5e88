// Release of an expression relation's data.
#include "dbdk/database/si_exprreldata.h"

#include <cstdlib>

// Frees the owned parts of a relation record and then the record, leaving the borrowed clusterName
// alone and touching customName only for SI_EXPR_CUSTOM_PARAM.
void SI_exprRelDataDispose(SI_ExprRelData* data, void* /*ignored1*/, int /*ignored2*/) {
  if (!data) return;
  if (data->strings) {
    for (std::int16_t i = 0; i < data->nbStrings; ++i) std::free(data->strings[i]);
    std::free(data->strings);
  }
  if (data->fcurveType == SI_EXPR_CUSTOM_PARAM) std::free(data->customName);
  std::free(data);
}
