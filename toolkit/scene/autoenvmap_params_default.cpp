// The automatic-map parameters of the instance API (instance_services.h)
// until their parser and inquiry are written: each reports that it is not
// available yet and fails. Their owner replaces this file.
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/instance_services.h"

int LX_Parse_Common_AutoEnvMap_Params(LdToken token, LX_Disabled_Instance**, const char*,
                                      LX_AutoEnvMap_Common_Params*, LdToken, LX_Arg_List&, const void**) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_Parse_Common_AutoEnvMap_Params()",
                  LX_Token_Text(token));
  return LX_AUTOMAP_FAILED;
}

int LX_Retrieve_Common_AutoEnvMap_Params(LdToken token, const LX_AutoEnvMap_Common_Params*, void*, LX_Arg_List&,
                                         const void**) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_FEATURE_NOT_AVAILABLE", "LX_Retrieve_Common_AutoEnvMap_Params()",
                  LX_Token_Text(token));
  return LX_AUTOMAP_FAILED;
}
