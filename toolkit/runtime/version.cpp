// The toolkit's version line and notice.
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// Two inquiry calls hand out pointers to string constants with static storage, so a caller may
// keep a pointer for the life of the program and must not free it.
constexpr const char* kVersion = "Lumora toolkit for vx, version 1.0.0, released 2024-06-01";
constexpr const char* kCopyright =
    "The Lumora toolkit is the 3D scene-description, rendering and file translation library "
    "embedded in the vx translator. Copyright (C) 2024 the vx developers. "
    "Questions and reports: the vx project's issue tracker.";

}  // namespace

int Lx_Inquire_Version(const char** text) {
  LX_Init_Lx_Function("Lx_Inquire_Version()");
  // A null text is accepted: nothing is stored and the call still returns 0.
  if (text) *text = kVersion;
  return 0;
}

int Lx_Inquire_Copyright(const char** text) {
  LX_Init_Lx_Function("Lx_Inquire_Copyright()");
  if (text) *text = kCopyright;
  return 0;
}
