// The cluster a cluster parameter of an expression names.
#include <cstring>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/dk_cluster.h"

// Searches the model's cluster list for the first cluster that has data and the wanted name, and
// lets that one alone decide the outcome. On a match clusterElem gets its CLUSTERS element and
// code stays 0; otherwise code is an index for SI_exprGetErrorMsg.
void si_expFindValidCluster(const DK_Kluster* clusters, const char* name, std::int32_t fcurveType,
                            std::int32_t subId, std::int32_t* clusterElem, std::int32_t* code) {
  if (!clusterElem || !code) return;
  *clusterElem = -1;
  *code = 0;
  for (const DK_Kluster* k = clusters; k; k = k->next) {
    if (!k->data || !k->name || !name || std::strcmp(k->name, name) != 0) continue;
    bool weighted = k->data->interpolation == DK_CLUSTER_WEIGHT;
    // A weighted cluster with nbKeys 3 accepts type 184 with subId 2, gives code 2 for subId 3,
    // and code 1 for type 183.
    if ((weighted && fcurveType == 184 && subId < k->data->nbKeys) || (!weighted && fcurveType == 183)) {
      // The cluster's element: the CLUSTERS element holding it.
      SI_ElemDict* dict = SI_elemdictCurrent();
      *clusterElem = dict ? SI_elemdictFindElemByData(dict, SI_cid.CLUSTERS, k) : -1;
    } else if ((weighted && fcurveType == 183) || (!weighted && fcurveType == 184)) {
      *code = 1;
    } else {
      *code = 2;
    }
    return;
  }
  *code = 3;
}
