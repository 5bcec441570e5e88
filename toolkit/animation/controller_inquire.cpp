// Lx_Inquire_AnimController: a controller's type, extrapolation, key count,
// references and noise settings, and one selected key's time, value in any
// of its forms, TCB parameters, tangents and locks.
#include <cstdarg>
#include <cstring>

#include "toolkit/animation/controller_eval.h"
#include "toolkit/animation/controller_head.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/option_loop.h"

namespace {

constexpr const char* kControllerInquiry = "Lx_Inquire_AnimController()";

// Each option handler returns one of the loop's codes: kFailed stops with an error, kEnd stops
// because the list is finished, kMore goes on to the next option. A handler must have consumed its
// own separator before it returns kMore.
class Controller_Inquiry : public LX_Option_Loop {
 public:
  Controller_Inquiry(LX_AnimController_Struct* c, LdInt* found, LX_Arg_List& list)
      : LX_Option_Loop(kControllerInquiry, list), c_(c), found_(found) {}

 private:
  LX_AnimController_Struct* c_;
  // Kept beyond the head because a key that is not found later turns the head's 1 back into 0.
  LdInt* found_;

  // For options with a single result: put hands the value over, and after() then reads what
  // follows it in the list and decides how the loop goes on.
  template <typename T>
  int answer(LdToken item, const T& v) {
    return put(item, v) ? kFailed : after(item);
  }

  // Plain settings are answered at once, while noise() and keyframe() read entries of their own up
  // to the next separator. An unknown option is reported and skipped, and the loop continues
  // unless the skipping itself fails.
  int option(LdToken item) override {
    if (item == Lt_TYPE) return answer(item, c_->type);
    if (item == Lt_PREEXTRAPTYPE) return answer(item, c_->pre_extrapolation);
    if (item == Lt_POSTEXTRAPTYPE) return answer(item, c_->post_extrapolation);
    if (item == Lt_NUMKEYFRAMES) {
      const LdInt n = lx_anim_count_keyframes(c_->first_key);
      return answer(item, n);
    }
    if (item == Lt_NUMREFS) return answer(item, static_cast<LdInt>(c_->references));
    if (item == Lt_NOISE) return noise(item);
    if (item == Lt_KEYFRAME) return keyframe(item);
    return LX_ShowError_And_SkiptoNext(kControllerInquiry, item, list_) ? kFailed : kMore;
  }

  // Answers entries until next_entry returns something other than kEntry; that code already says
  // whether the list ended, moved on or failed, so it is passed out unchanged.
  int noise(LdToken block) {
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(
          block, &entry, {Lt_FRACTALNOISE, Lt_RANDOMSEED, Lt_CLAMPPOSITIVE, Lt_INTENSITY, Lt_RAMPIN, Lt_RAMPOUT});
      if (step != kEntry) return step;
      int bad = 0;
      if (entry == Lt_FRACTALNOISE) {
        LdToken which = nullptr;
        // Lt_FRACTALNOISE needs a second word before its address, as it covers two settings: the
        // switch, answered as Lt_ON or Lt_OFF, and the bumpiness, answered as a number.
        if (LX_Parse_Token_List(kControllerInquiry, list_.next(), entry, &which, {Lt_ENABLED, Lt_BUMPINESS})) return kFailed;
        if (which == Lt_ENABLED)
          bad = put(entry, c_->fractal ? Lt_ON : Lt_OFF);
        else
          bad = put(entry, c_->bumpiness);
      } else if (entry == Lt_RANDOMSEED) {
        bad = put(entry, c_->random_seed);
      } else if (entry == Lt_CLAMPPOSITIVE) {
        bad = put_enabled(entry, c_->clamp_positive);
      } else if (entry == Lt_INTENSITY) {
        bad = put(entry, c_->intensity);
      } else {
        // Only the two ramps can arrive here, since next_entry accepts just the six listed tokens.
        // A token added to that list needs its own branch, or it would be answered with ramp_out.
        bad = put(entry, entry == Lt_RAMPIN ? c_->ramp_in : c_->ramp_out);
      }
      if (bad) return kFailed;
    }
  }

  // Reads the address for the key, then the key selector, then queries on that key until a
  // separator or the end.
  int keyframe(LdToken item) {
    const void* w = list_.next();
    if (!LX_Is_Real_Pointer(w)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_KF_PTRPTR_BAD", kControllerInquiry);
      return kFailed;
    }
    void* result = const_cast<void*>(w);
    LX_AnimKeyframe_Node* key = nullptr;
    // Cleared before the selector is parsed, so a bad selector leaves the caller with null and not
    // an old key. memcpy writes the pointer without assuming the type behind the address.
    std::memcpy(result, &key, sizeof key);
    LdToken selector = nullptr;
    std::intptr_t value = 0;
    // Passing no add pointer keeps the word after a time in the list, where the query loop below
    // expects it.
    if (lx_anim_read_key_selector(kControllerInquiry, list_, &selector, &value, nullptr, nullptr)) return kFailed;
    key = selector == Lt_TIME ? lx_anim_key_at_time(c_, static_cast<std::int32_t>(value), 0)
              : LX_Anim_Find_Keyframe(c_, selector, value, 0);
    std::memcpy(result, &key, sizeof key);
    if (!key) {
      // A missing key is an answer, not a failure.
      if (found_) *found_ = 0;
      // Ends the whole inquiry: the queries that follow have no key to answer from, so they are
      // left unread.
      return kEnd;
    }
    for (;;) {
      const void* q = list_.next();
      if (is_end(q)) return kEnd;
      if (is_sep(q)) return kMore;
      LdToken query = nullptr;
      if (LX_Parse_Token_List(kControllerInquiry, q, item, &query,
                              {Lt_KFTIME, Lt_TYPE, Lt_VALUE, Lt_VECTORVALUE, Lt_QUATVALUE, Lt_ANGLEAXISVALUE, Lt_TCB,
                               Lt_TANGENT, Lt_FRAMELOCKED, Lt_VALUELOCKED, Lt_DELETELOCKED, Lt_REMOVE}))
        return kFailed;
      if (key_query(query, key)) return kFailed;
    }
  }

  int key_query(LdToken query, LX_AnimKeyframe_Node* key) {
    if (query == Lt_REMOVE) return 0;
    if (query == Lt_KFTIME) return put(query, key->time);
    if (query == Lt_TYPE) return put(query, key->value_kind);
    if (query == Lt_VALUE) return put(query, key->value[0]);
    if (query == Lt_VECTORVALUE) return put(query, LdVector{key->value[0], key->value[1], key->value[2]});
    if (query == Lt_QUATVALUE) {
      // A key whose only current form is angle and axis has its quaternion worked out here into a
      // local copy; key->rotation and the form bits stay as they are. The axis and angle handed to
      // Lx_MakeAngleAxisPositive are the key's own.
      LdQuaternion q = key->rotation;
      if (!(key->rotation_forms & LX_KF_QUAT_SET) && (key->rotation_forms & LX_KF_ANGLEAXIS_SET)) {
        Lx_MakeAngleAxisPositive(&key->axis, &key->angle);
        Lx_AngleAxis2Q(&key->axis, key->angle, &q, 0);
      }
      return put(query, q);
    }
    if (query == Lt_ANGLEAXISVALUE) {
      LdAngleAxis aa{key->axis, key->angle};
      if (!(key->rotation_forms & LX_KF_ANGLEAXIS_SET)) {
        // Converted from a copy, so the key's rotation is not exposed to the conversion.
        LdQuaternion q = key->rotation;
        Lx_Q2AngleAxis(&q, &aa.axis, &aa.angle);
      }
      return put(query, aa);
    }
    if (query == Lt_FRAMELOCKED || query == Lt_VALUELOCKED || query == Lt_DELETELOCKED) {
      const std::uint32_t bit = query == Lt_FRAMELOCKED   ? LX_KF_FRAME_LOCKED
                                : query == Lt_VALUELOCKED ? LX_KF_VALUE_LOCKED
                                                          : LX_KF_DELETE_LOCKED;
      // The masked bit is reduced to 1 or 0 because its raw value depends on its position in
      // flags.
      return put_enabled(query, (key->flags & bit) ? 1 : 0);
    }
    if (query == Lt_TCB) {
      LdToken which = nullptr;
      if (LX_Parse_Token_List(kControllerInquiry, list_.next(), query, &which,
                              {Lt_TENSION, Lt_CONT, Lt_BIAS, Lt_EASEFROM, Lt_EASETO}))
        return 1;
      // The last arm stands for Lt_EASETO, the one token left of those the parser accepts.
      const float v = which == Lt_TENSION    ? key->tension
                      : which == Lt_CONT     ? key->continuity
                      : which == Lt_BIAS     ? key->bias
                      : which == Lt_EASEFROM ? key->ease_from
                                             : key->ease_to;
      return put(which, v);
    }
    // Lt_TANGENT
    LdToken which = nullptr;
    if (LX_Parse_Token_List(kControllerInquiry, list_.next(), query, &which,
                            {Lt_INVALUE, Lt_OUTVALUE, Lt_LOCKED, Lt_CONSTANTVELOCITY, Lt_INTYPE, Lt_OUTTYPE}))
      return 1;
    if (which == Lt_INVALUE || which == Lt_OUTVALUE) {
      // Tangents bypass put: four doubles are copied whatever the key's component count, so the
      // caller's buffer must hold four even for a single value.
      void* at = LX_Get_Inquiry_Data_Ptr(kControllerInquiry, which, list_);
      if (!at) return 1;
      // Tangents are derived from neighbouring keys and may be out of date after an edit, so they
      // are brought up to date before the copy. The first key's component count serves for the
      // whole list.
      if (!c_->derived_current && c_->first_key)
        LX_ComputeKeyFrameDerivatives(c_, LX_KeyframeGetNumValueComponents(c_->first_key));
      std::memcpy(at, which == Lt_INVALUE ? key->in_tangent : key->out_tangent, 4 * sizeof(double));
      return 0;
    }
    if (which == Lt_LOCKED || which == Lt_CONSTANTVELOCITY) {
      const std::uint32_t bit = which == Lt_LOCKED ? LX_KF_TANGENTS_LOCKED : LX_KF_CONSTANT_VELOCITY;
      return put_enabled(which, (key->flags & bit) ? 1 : 0);
    }
    LdToken type = which == Lt_INTYPE ? key->in_tangent_type : key->out_tangent_type;
    // Lt_SPLINE is given to callers as Lt_SMOOTH; the type stored in the key does not change.
    if (type == Lt_SPLINE) type = Lt_SMOOTH;
    return put(which, type);
  }
};

}  // namespace

// The selector is a named parameter and so lies outside the va_list; the list is given it
// separately to return as its first word. Status stays 1 when the head yields no controller, and
// both paths reach va_end.
int Lx_Inquire_AnimController(LdInt* found, LdToken selector, ...) {
  LX_Init_Lx_Function(kControllerInquiry);
  va_list ap;
  va_start(ap, selector);
  LX_Arg_List list(selector, ap);
  int status = 1;
  if (LX_AnimController_Struct* c = lx_anim_controller_of_head(kControllerInquiry, list, found)) {
    Controller_Inquiry inquiry(c, found, list);
    status = inquiry.run();
  }
  va_end(ap);
  return status;
}
