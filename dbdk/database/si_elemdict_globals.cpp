// The process-wide dictionaries: the scene dictionary the per-process
// record names as current, and the database's chapter dictionary.
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_settings.h"

SI_ElemDict SI_elemDicts[SI_nbElemDicts];
SI_ElemDict DBED;

SI_ElemDict* SI_elemdictCurrent() {
  if (!SI_procData) return nullptr;
  const long i = SI_procData->elemDictIndex;
  return i >= 0 && i < SI_nbElemDicts ? &SI_elemDicts[i] : nullptr;
}
