// Texture layers of surfaces are not written yet: a surface has no layers
// (the Lt_TEXTURE item is refused and skipped) and its layers' channels need
// no owner fix-up. The texture-layer code replaces this file.
#include "toolkit/runtime/arg_list.h"
#include "toolkit/surfaces/surface_layers.h"

void LX_Free_Surface_Layers(Surface_Type*) {}
void copy_surftxtr_nodes(const Surface_Type*, Surface_Type*) {}
int LX_Compare_SurfTxtr_Lists(const LdSurfTxtr* a, const LdSurfTxtr* b) { return a == b ? 1 : 0; }

int LX_Surface_Texture_Layer_Block(const char* caller, Surface_Type*, LX_Arg_List& list) {
  return LX_ShowError_And_SkiptoNext(caller, Lt_TEXTURE, list) ? LX_LIST_FAILED : LX_LIST_MORE;
}

int LX_Inquire_Surface_Texture_Layer_Block(const char* caller, Surface_Type*, LX_Arg_List& list) {
  return LX_ShowError_And_SkiptoNext(caller, Lt_TEXTURE, list) ? LX_LIST_FAILED : LX_LIST_MORE;
}

void LX_Fixup_SurfTxtrAnimChannel_ParentPtrs(Comm_Type*, Surface_Type*) {}
