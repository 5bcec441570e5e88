// Stand-ins until texture layers and surface animation channels exist: a
// surface has no layers (the Lt_TEXTURE item is refused and skipped) and
// its channels need no owner fix-up. They are weak: the texture-layer and
// animation developers' definitions replace them, and they delete this file.
#include "toolkit/runtime/arg_list.h"
#include "toolkit/surfaces/surface_layers.h"

#define LX_STAND_IN __attribute__((weak))

LX_STAND_IN void LX_Free_Surface_Layers(Surface_Type*) {}
LX_STAND_IN void copy_surftxtr_nodes(const Surface_Type*, Surface_Type*) {}
LX_STAND_IN int LX_Compare_SurfTxtr_Lists(const LdSurfTxtr* a, const LdSurfTxtr* b) { return a == b ? 1 : 0; }

LX_STAND_IN int LX_Surface_Texture_Layer_Block(const char* caller, Surface_Type*, LX_Arg_List& list) {
  return LX_ShowError_And_SkiptoNext(caller, Lt_TEXTURE, list) ? LX_LIST_FAILED : LX_LIST_MORE;
}

LX_STAND_IN int LX_Inquire_Surface_Texture_Layer_Block(const char* caller, Surface_Type*, LX_Arg_List& list) {
  return LX_ShowError_And_SkiptoNext(caller, Lt_TEXTURE, list) ? LX_LIST_FAILED : LX_LIST_MORE;
}

LX_STAND_IN void LX_Fixup_AnimChannel_ParentPtrs(Comm_Type*, void*) {}
LX_STAND_IN void LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(Comm_Type*, Surface_Type*) {}
