// Lx_Modify_Primitive: new tessellation settings of one NURB patch primitive
// of an object. Entries given for a primitive of another kind are read and
// change nothing.
#include <cstdarg>
#include <limits>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"

namespace {

// Reads new tessellation settings from an argument list and applies them to one NURB patch.
// Lx_Modify_Primitive finds the primitive and walks the items; for each Lt_NURBPATCH,
// nurb_settings gathers the sub-list into a settings record, which goes to the geometry library in
// one piece. Each block is applied as soon as it has been read, so an error in a later block does
// not undo an earlier one.
constexpr const char* kCaller = "Lx_Modify_Primitive()";
constexpr float kSmallestDeviation = 1e-4f;

// Clamps instead of cutting off bits: 40000 becomes 32767, where a plain cast would commonly give
// -25536.
std::int16_t to_short(std::int32_t v) {
  constexpr std::int32_t lo = std::numeric_limits<std::int16_t>::min(), hi = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(v < lo ? lo : v > hi ? hi : v);
}

// The sub-list of Lt_NURBPATCH up to the next separator or the end.
int nurb_settings(LX_Arg_List& list, LX_NurbPatch_Settings& s) {
  for (;;) {
    const void* w = list.next();
    // Null ends the whole list, and the word 1 ends only this sub-list; the caller needs to know
    // which one it was.
    if (!w) return LX_LIST_END;
    if (reinterpret_cast<std::uintptr_t>(w) == 1) return LX_LIST_MORE;
    LdToken entry = nullptr;
    if (LX_Parse_Token_List(kCaller, w, Lt_NURBPATCH, &entry,
                            {Lt_SUBDIVTYPE, Lt_SURFDEV, Lt_CURVEDEV, Lt_USUBDIV, Lt_VSUBDIV}))
      return LX_LIST_FAILED;
    if (entry == Lt_SUBDIVTYPE) {
      LdToken type = nullptr;
      if (LX_Parse_Token_List(kCaller, list.next(), entry, &type, {Lt_DISABLED, Lt_UNIFORM, Lt_ADAPTIVE}))
        return LX_LIST_FAILED;
      // The has_ flags record which entries were given, so a setting that was left out can be told
      // from one given as 0.
      s.has_subdiv_type = true;
      s.subdiv_type = type == Lt_DISABLED ? 489 : type == Lt_UNIFORM ? 836 : 837;
    } else if (entry == Lt_SURFDEV || entry == Lt_CURVEDEV) {
      float value = 0;
      if (LX_Parse_Float(kCaller, list.next(), &value, entry)) return LX_LIST_FAILED;
      // Written as a negated test so that a NaN, which fails every comparison, is also raised to
      // the minimum, just like 0 or a negative value.
      if (!(value >= kSmallestDeviation)) value = kSmallestDeviation;
      if (entry == Lt_SURFDEV) {
        s.has_surface_deviation = true;
        s.surface_deviation = value;
      } else {
        s.has_curve_deviation = true;
        s.curve_deviation = value;
      }
    } else {
      std::int32_t value = 0;
      if (LX_Parse_Long(kCaller, list.next(), &value, entry)) return LX_LIST_FAILED;
      if (entry == Lt_USUBDIV) {
        s.has_usubdiv = true;
        s.usubdiv = to_short(value);
      } else {
        s.has_vsubdiv = true;
        s.vsubdiv = to_short(value);
      }
    }
  }
}

}  // namespace

int Lx_Modify_Primitive(LdToken object_keyword, const char* name, LdInt n, LdToken* kind, ...) {
  LX_Init_Lx_Function(kCaller);
  if (kind) *kind = nullptr;
  LX_Prim_Node* prim = LX_Addressed_Primitive(kCaller, object_keyword, name, n);
  if (!prim) return 1;
  // For LX_PRIM_SURFACE the answered kind stays null, although the table has a keyword for it.
  if (kind && prim->kind != LX_PRIM_SURFACE) *kind = LX_Prim_Kind_Token(prim->kind);
  va_list ap;
  va_start(ap, kind);
  LX_Arg_List list(ap);
  int status = 0;
  for (;;) {
    LdToken item = nullptr;
    const int step = LX_Next_Option(kCaller, list, &item);
    if (step != LX_LIST_MORE) {
      status = step == LX_LIST_FAILED;
      break;
    }
    if (item != Lt_NURBPATCH) {
      if (LX_ShowError_And_SkiptoNext(kCaller, item, list)) {
        status = 1;
        break;
      }
      continue;
    }
    // A fresh record for each block, so settings do not carry over from the one before.
    LX_NurbPatch_Settings settings;
    const int after = nurb_settings(list, settings);
    // A block that failed halfway is dropped whole. For other kinds the block has been read by
    // now, which keeps the list in step.
    if (after != LX_LIST_FAILED && prim->kind == LX_PRIM_NURBPATCH) Lv_Scene_Geometry_Seam.nurb_patch_modify(prim, settings);
    if (after != LX_LIST_MORE) {
      status = after == LX_LIST_FAILED;
      // Leaves by break and not by return, so that va_end below is reached.
      break;
    }
  }
  va_end(ap);
  return status;
}
