// The texture-projection record of objects and instances: defaults, the
// block of three, freeing, copying, and the projection in force.
#include "toolkit/scene/txtr_param_record.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"

void init_txtr_param_defaults(LdTxtrParam* r) {
  r->enabled = 0;
  r->model = LX_TXTRPROJ_SPHERICAL;
  r->space = LX_TXTRPROJ_OBJECT;
  r->origin = {0, 0, 0};
  r->u_point = {1, 0, 0};
  r->v_point = {0, 1, 0};
  r->w_point = {0, 0, 1};
  r->u_axis = {1, 0, 0};
  r->v_axis = {0, 1, 0};
  r->w_axis = {0, 0, 1};
  r->u_length = r->v_length = r->w_length = 1.0f;
}

void init_txtr_params(LdTxtrParam** link) {
  if (*link) return;
  *link = static_cast<LdTxtrParam*>(
      LX_Alloc_Mem("init_txtr_params()", 1, 0, LX_TXTRPARAM_BLOCK * sizeof(LdTxtrParam)));
  for (int i = 0; i < LX_TXTRPARAM_BLOCK; ++i) init_txtr_param_defaults(&(*link)[i]);
}

void LX_Free_Txtr_Params(LdTxtrParam** link) {
  std::free(*link);
  *link = nullptr;
}

void LX_Copy_Txtr_Params(LdTxtrParam* target, const LdTxtrParam* source) {
  if (!target || !source || target == source) return;
  std::copy(source, source + LX_TXTRPARAM_BLOCK, target);
}

Lx_TxtrParam* LX_DetermineIfTxtrProjEnabled(const Comm_Type* instance) {
  if (!instance || instance->state == -1) return nullptr;
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  if (rec->txtr_params && rec->txtr_params->enabled) return rec->txtr_params;
  if (rec->master) {
    Lx_TxtrParam* own = LX_Object_Of(rec->master)->txtr_params;
    if (own && own->enabled) return own;
  }
  return nullptr;
}
