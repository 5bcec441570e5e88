// The texture-projection record of objects and instances: defaults, the
// block of three, the derivation of its axes, freeing, copying, and the
// projection in force.
#include "toolkit/scene/txtr_param_record.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"

// A new record starts consistent: its default axes and lengths already match its default points.
// After a change to the origin, a point or the model, LX_Derive_Txtr_Projection must run before
// the axes can be used. Owners hold their block by pointer, and null stands for no block
// throughout.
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
  // An existing block keeps its values, so calling this again is harmless.
  if (*link) return;
  *link = static_cast<LdTxtrParam*>(
      LX_Alloc_Mem("init_txtr_params()", 1, 0, LX_TXTRPARAM_BLOCK * sizeof(LdTxtrParam)));
  for (int i = 0; i < LX_TXTRPARAM_BLOCK; ++i) init_txtr_param_defaults(&(*link)[i]);
}

// The record is changed even when the result is a failure, so a caller that wants to keep the old
// one passes a copy, as Lx_TxtrParam does.
int LX_Derive_Txtr_Projection(LdTxtrParam* r, const char* caller) {
  r->u_length = direction(&r->u_point.x, &r->origin.x, &r->u_axis.x);
  r->v_length = direction(&r->v_point.x, &r->origin.x, &r->v_axis.x);
  if (r->model == LX_TXTRPROJ_BOX) r->w_length = direction(&r->w_point.x, &r->origin.x, &r->w_axis.x);
  float cross_length = 1.0f;
  if (r->model != LX_TXTRPROJ_ORTHOGRAPHIC) {
    const LdVector& u = r->u_axis;
    const LdVector& v = r->v_axis;
    r->w_axis = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    cross_length = LX_Normalize(&r->w_axis.x);
    // This test comes first because a negative length would also pass the 1e-6 test below and be
    // reported as too short.
    if (cross_length < 0.0f) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TXTRP_AXES2", caller);
      return LX_TXTRPROJ_PARALLEL;
    }
  }
  // Outside the box model w gets a length of 1, so the test below can't fail on it.
  const float w_used = r->model == LX_TXTRPROJ_BOX ? r->w_length : 1.0f;
  if (r->u_length <= 1e-6f || r->v_length <= 1e-6f || cross_length <= 1e-6f || w_used <= 1e-6f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TXTRPARAM_AXES", caller);
    return LX_TXTRPROJ_TOO_SHORT;
  }
  return LX_TXTRPROJ_DERIVED;
}

void LX_Free_Txtr_Params(LdTxtrParam** link) {
  std::free(*link);
  *link = nullptr;
}

void LX_Copy_Txtr_Params(LdTxtrParam* target, const LdTxtrParam* source) {
  if (!target || !source || target == source) return;
  std::copy(source, source + LX_TXTRPARAM_BLOCK, target);
}

LdTxtrParam* LX_DetermineIfTxtrProjEnabled(const Comm_Type* instance) {
  if (!instance || instance->state == -1) return nullptr;
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  // A disabled block on the instance doesn't end the search: the master object's projection can
  // still apply.
  if (rec->txtr_params && rec->txtr_params->enabled) return rec->txtr_params;
  if (rec->master) {
    LdTxtrParam* own = LX_Object_Of(rec->master)->txtr_params;
    if (own && own->enabled) return own;
  }
  return nullptr;
}
