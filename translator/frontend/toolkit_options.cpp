// Front-end settings handed to the toolkit through Lx_Option.
#include "translator/frontend/toolkit_options.h"

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/frontend_globals.h"

namespace {
// Passes front-end settings to Lx_Option as token lists, with Lt_CMDSEP between commands and
// Lt_CMDEND at the end. Push_Toolkit_Switch finds its tokens by name at run time, while the other
// two functions use fixed tokens and read the globals at the moment of the call.
LdToken on_off(bool on) { return on ? Lt_ON : Lt_OFF; }
}  // namespace

void Push_Toolkit_Switch(const std::array<const char*, 3>& words, bool on) {
  LdToken t0 = Lx_Inquire_Token(words[0]);
  LdToken t1 = Lx_Inquire_Token(words[1]);
  // Only the third word may be null; the first two are looked up untested.
  if (words[2])
    Lx_Option(t0, t1, Lx_Inquire_Token(words[2]), on_off(on), Lt_CMDEND);
  else
    Lx_Option(t0, t1, on_off(on), Lt_CMDEND);
}

void Push_Toolkit_Switches() {
  Lx_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, on_off(confirm_overwrites), Lt_CMDSEP,
            Lt_QUIET, Lt_ENABLED, on_off(quiet), Lt_CMDSEP,
            Lt_USETRIANG2, Lt_ENABLED, on_off(always_use_triangulator2), Lt_CMDSEP,
            Lt_ASSUMECOMPLEX, Lt_ENABLED, on_off(always_assume_complex_polys), Lt_CMDEND);
}

void Push_NURBS_Settings() {
  // The numeric settings go as addresses, the subdivision type as a token.
  Lx_Option(Lt_SUBDIVISIONS, Lt_NURBPATCH, Lt_USUBDIV, &nurbs_uniform_u_subdiv, Lt_VSUBDIV,
            &nurbs_uniform_v_subdiv, Lt_CMDSEP,
            Lt_SUBDIVISIONS, Lt_NURBS, Lt_SUBDIVTYPE, nurbs_use_adaptive_subdivision ? Lt_ADAPTIVE : Lt_UNIFORM,
            Lt_CMDSEP,
            Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, &nurbs_adaptive_surface_deviation, Lt_CMDSEP,
            Lt_SUBDIVISIONS, Lt_NURBS, Lt_CURVEDEV, &nurbs_adaptive_curve_deviation, Lt_CMDEND);
}
