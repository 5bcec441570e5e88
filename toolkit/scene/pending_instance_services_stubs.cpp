// Stand-ins for the channel operations and the automatic-map parameters of
// the instance API (instance_services.h) until their owners define them:
// each reports that it is not available here and fails.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/instance_services.h"
#include "toolkit/scene/stand_in.h"

LX_STAND_IN int LX_ReplaceAnimationChannels(Comm_Type*, LdToken) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_ReplaceAnimationChannels()",
                  LX_Token_Text(Lt_REPLACECHANNELS));
  return 1;
}

LX_STAND_IN int LX_MoveAllAnimationChannels(Comm_Type*, Comm_Type*) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_MoveAllAnimationChannels()",
                  LX_Token_Text(Lt_MOVEALLCHANNELS));
  return 1;
}

LX_STAND_IN int LX_Parse_Common_AutoEnvMap_Params(LdToken token, LX_Disabled_Instance**, const char*,
                                                  LX_AutoEnvMap_Common_Params*, LdToken, LX_Arg_List&,
                                                  const void**) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_Parse_Common_AutoEnvMap_Params()",
                  LX_Token_Text(token));
  return LX_AUTOMAP_FAILED;
}

LX_STAND_IN int LX_Retrieve_Common_AutoEnvMap_Params(LdToken token, const LX_AutoEnvMap_Common_Params*, void*,
                                                     LX_Arg_List&, const void**) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_Retrieve_Common_AutoEnvMap_Params()",
                  LX_Token_Text(token));
  return LX_AUTOMAP_FAILED;
}
