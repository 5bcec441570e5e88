// The public API of the Lumora toolkit: value types, keyword tokens, error
// reporting and the Lx_ calls. Clients include this header only; each area
// keeps its declarations in its own file under api/.
#pragma once

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_remote_io.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/api/lx_arguments.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_colour.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/api/lx_geometry.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_userdefined.h"
#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_render.h"
