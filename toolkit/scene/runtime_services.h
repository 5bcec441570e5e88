// The runtime services the life cycle and the scene database call, gathered
// from the runtime's headers.
#pragma once

#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/text_output.h"
