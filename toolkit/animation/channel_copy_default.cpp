// Moving an owner's channel tree to another instance, changing the form of
// its rotation channel and fixing the owner links of copied channels are
// not written yet: a move or a change of form reports that it is not
// available, and owner links stay as they are. The code that does them
// replaces this file.
#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"

int LX_ReplaceAnimationChannels(Comm_Type*, LdToken) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_ReplaceAnimationChannels()",
                  LX_Token_Text(Lt_REPLACECHANNELS));
  return 1;
}

int LX_MoveAllAnimationChannels(Comm_Type*, Comm_Type*) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_MoveAllAnimationChannels()",
                  LX_Token_Text(Lt_MOVEALLCHANNELS));
  return 1;
}

void LX_Fixup_AnimChannel_ParentPtrs(Comm_Type*, void*) {}
