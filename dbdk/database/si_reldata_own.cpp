// Who holds relation data: records an entry owns (read from a description,
// derived at save time) are released with it; data lent by a scene
// record's descriptor stays with that record.
#include <cstdio>
#include <cstdlib>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_exprreldata.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"

// Releases, attaches and derives the data of relation entries. SI_relDataFree chooses by relid how
// a record is taken apart, so the relid must be the one the record was made for. An entry's data
// and ownsData change together: disposing frees only owned data, and setting first disposes of
// what was there. Storing hangs a zeroed float record on the entry as owned, then fills it from
// the source's model.
void SI_relDataFree(std::int32_t relid, std::int32_t relatedChapter, void* data) {
  if (!data) return;
  switch (relid) {
    case 124:
      return;
    // The inner array is reached through the record, so it must go first.
    case 257:
      std::free(static_cast<SI_RelProjectData*>(data)->projCurve);
      std::free(data);
      return;
    case SI_REL_CUSTOM: {
      auto* c = static_cast<SI_RelCustomData*>(data);
      std::free(c->operatorName);
      std::free(c->ename);
      std::free(c->mname);
      std::free(data);
      return;
    }
    case SI_REL_EXPRESSION:
      // One relid serves two record types, told apart by the related chapter. The sign test keeps
      // a negative chapter from matching a negative chapter id.
      if (relatedChapter >= 0 && relatedChapter == SI_cid.EXPRESSIONS) {
        SI_exprRelDataDispose(static_cast<SI_ExprRelData*>(data));
      } else {
        // A source's record: its custom name is its own too.
        auto* e = static_cast<SI_ExprSourceData*>(data);
        // For other curve types the name is not released here.
        if (e->fcurveType == SI_EXPR_CUSTOM_PARAM) std::free(e->customName);
        std::free(data);
      }
      return;
    // These records are released as a single block, with no inner pointers followed.
    case 102: case 103: case 116: case 150: case 160: case 220: case 221: case 230: case 231: case 239:
    case 245: case 247: case 250: case 251: case 252: case 253: case 255: case 256: case 800: case 807:
      std::free(data);
      return;
    // Only a message is printed and the memory stays allocated, so a new relation with data needs
    // its own case.
    default:
      std::fprintf(stderr, "Data of Relid %d needs to be freed\n", relid);
  }
}

void SI_elemdictDisposeRelationData(SI_RelEntry* entry) {
  if (!entry) return;
  if (entry->data && entry->ownsData) SI_relDataFree(entry->relid, entry->chp, entry->data);
  entry->data = nullptr;
  entry->ownsData = 0;
}

void SI_elemdictSetRelationData(SI_RelEntry* entry, void* data, std::int16_t owned) {
  if (!entry) return;
  // Setting the same pointer again must not free it; only the ownership changes then.
  if (entry->data != data) SI_elemdictDisposeRelationData(entry);
  entry->data = data;
  entry->ownsData = data && owned ? 1 : 0;
}

int SI_elemdictStoreRelationData(std::int32_t chapter, SI_Elem* source, SI_RelEntry* entry) {
  if (!entry) return 0;
  const std::int32_t relid = entry->relid;
  // Answered before the chapter test and without touching the data the entry has.
  if (relid == SI_REL_EXPRESSION || relid == 247) return 1;
  if (chapter != SI_cid.MODELS) return 0;
  const int size = SI_relDataFloatCount(relid);
  if (size == 0) return 0;
  auto* v = static_cast<float*>(SI_calloc(size, sizeof(float)));
  if (!v) return 0;
  // Attached before it is filled, so dropData can release it through the entry. Earlier data is
  // gone even if nothing can be derived.
  SI_elemdictSetRelationData(entry, v, 1);
  // The cast relies on the MODELS test above.
  const DK_Model* model = source ? static_cast<const DK_Model*>(source->data) : nullptr;
  auto dropData = [&] {
    SI_elemdictDisposeRelationData(entry);
    return 0;
  };
  switch (relid) {
    // Layout: scaling in 0 to 2, roll in 3, translation in 4 to 6.
    case 220: case 221: {
      const DK_SplFitting* f = !model ? nullptr : relid == 220 ? model->splineFittingNode : model->splineFittingTree;
      if (!f) return dropData();
      for (int i = 0; i < 3; ++i) v[i] = f->scaling[i];
      v[3] = f->roll;
      for (int i = 0; i < 3; ++i) v[4 + i] = f->translation[i];
      return 1;
    }
    case 230: case 231: {
      const DK_PtchFitting* f = !model ? nullptr : relid == 230 ? model->patchFittingNode : model->patchFittingTree;
      if (!f) return dropData();
      for (int i = 0; i < 3; ++i) {
        v[i] = f->scaling[i];
        v[3 + i] = f->rotation[i];
        v[6 + i] = f->translation[i];
      }
      return 1;
    }
    case 800: {
      const DK_DynaChnVar* d = model ? model->dynaRoot : nullptr;
      // Unlike a missing fitting, this keeps the record on the entry while returning 0.
      if (!d) return 0;  // the zeroed record stays
      const float values[16] = {float(d->rcPos),     float(d->rcPosAxe[0]), float(d->rcPosAxe[1]),
                                float(d->rcPosAxe[2]), float(d->rcPosAcc),  float(d->rcOri),
                                float(d->rcOriAxe[0]), float(d->rcOriAxe[1]), float(d->rcOriAxe[2]),
                                float(d->rcOriAcc),  float(d->checkColl),   float(d->detectLevel),
                                float(d->doWind),    float(d->windLevel),   float(d->doGravity),
                                float(d->geomUpdate)};
      // Needs a float count of at least 16 for this relid.
      for (int i = 0; i < 16; ++i) v[i] = values[i];
      return 1;
    }
    default:  // 807: the obstacle value stays 0
      return 1;
  }
}
