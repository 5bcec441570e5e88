// Lx_AnimController: a controller's type and extrapolation, its noise
// settings, resampling and reduction of its keys in place, and the
// selection, creation and editing of one key at a time.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "toolkit/animation/controller_head.h"
#include "toolkit/animation/anim_statistics.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/keyframe_list.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Reads a variable argument list as a series of options and applies each one to a single
// controller as soon as it is read, so options ahead of a failing one stay in force.
// Lx_AnimController finds the controller from the head of the list, then option() sends each token
// to a branch that takes its own arguments from the shared list. The arguments carry no types, so
// a branch has to consume exactly its own words, even when it then refuses the change. Edits that
// affect values computed from the keys clear derived_current, which makes the next evaluation
// compute them again.
constexpr const char* kControllerCaller = "Lx_AnimController()";


// One frame in ticks at the scene's rate, never less than one tick.
std::int32_t frame_step() {
  // A rate of zero or less counts as 1. The division truncates: if a second had 100 ticks, 30
  // frames would give 3, and 200 frames would give 0, which is raised to 1.
  const std::int32_t rate = curr_scene->anim_frame_rate;
  const auto step = static_cast<std::int32_t>(static_cast<float>(LX_TICKS_PER_SECOND) / static_cast<float>(rate > 0 ? rate : 1));
  return step > 0 ? step : 1;
}

// Serves one call and owns neither the controller nor found. The branches answer kMore when
// another option follows, kEnd when the list is finished and kFailed to give up.
class Controller_Change : public LX_Option_Loop {
 public:
  Controller_Change(LX_AnimController_Struct* c, LdInt* found, LX_Arg_List& list)
      : LX_Option_Loop(kControllerCaller, list), c_(c), found_(found) {}

 private:
  LX_AnimController_Struct* c_;
  // May be null; set to 0 here when a requested key does not exist.
  LdInt* found_;

  int option(LdToken item) override {
    if (item == Lt_TYPE) {
      LdToken t = nullptr;
      if (LX_Parse_AnimController_Types(kControllerCaller, list_.next(), item, &t)) return kFailed;
      // Called while c_->type still holds the old type, so the callee can compare it with the new
      // one; the assignment has to come after.
      LX_AnimControllerHasChanged(c_, t);
      c_->type = t;
      return after(item);
    }
    if (item == Lt_PREEXTRAPTYPE || item == Lt_POSTEXTRAPTYPE) {
      LdToken t = nullptr;
      if (LX_Parse_Token_List(kControllerCaller, list_.next(), item, &t, {Lt_CONSTANT, Lt_LOOP, Lt_CYCLE, Lt_PINGPONG, Lt_LINEAR, Lt_GRADIENT, Lt_RESET})) return kFailed;
      (item == Lt_PREEXTRAPTYPE ? c_->pre_extrapolation : c_->post_extrapolation) = t;
      return after(item);
    }
    if (item == Lt_RESAMPLEKEYS) return resample(item);
    if (item == Lt_REDUCEKEYS) return reduce(item);
    if (item == Lt_NOISE) return noise(item);
    if (item == Lt_KEYFRAME) return keyframe();
    return LX_ShowError_And_SkiptoNext(kControllerCaller, item, list_) ? kFailed : kMore;
  }

  // --- resampling and reduction -------------------------------------------

  int resample(LdToken block) {
    // Used when the block names no interval; if it names several, the last one counts.
    LdToken interval = Lt_KEYLISTEXTENTS;
    int step = kEnd;
    // The step that ends this loop also tells how the block ended, so it is kept and returned once
    // the work is done.
    for (;;) {
      LdToken entry = nullptr;
      step = next_entry(block, &entry, {Lt_TIMEINTERVAL});
      if (step != kEntry) break;
      if (LX_Parse_Token_List(kControllerCaller, list_.next(), entry, &interval, {Lt_ANIMATION, Lt_KEYLISTEXTENTS}))
        return kFailed;
    }
    if (step == kFailed) return kFailed;
    LX_Scene* s = curr_scene;
    // The interval reaches the resamplers through scene-wide settings. Both are put back below, so
    // no return may be added between here and there.
    const LdToken saved_interval = s->export_resample_mode;
    const std::int16_t saved_reduce = s->export_reduce_keys;
    s->export_resample_mode = interval;
    s->export_reduce_keys = 0;
    // A noise controller or one without keys is left as it is, and the option still succeeds.
    if (c_->type != Lt_NOISE && c_->first_key) {
      LX_AnimKeyframe_Node* fresh = nullptr;
      int made = 0;
      // The first key speaks for the whole list: four components mean rotations, one means plain
      // floats.
      const int components = LX_KeyframeGetNumValueComponents(c_->first_key);
      if (components == 4)
        made = LX_ResampleAngleAxisKeyframeRotationsToQuaternionRotationKeyframes(c_, &fresh);
      else if (components == 1)
        made = LX_ResampleSingleFloatKeyframes(c_, &fresh);
      // Three-component keys have no resampler; they stay as they are. The
      // old keys give way only to a list that holds keys.
      if (made && fresh) {
        // The cached last key and the derived values belong to the keys released here, so both
        // marks are cleared along with the swap.
        lx_anim_release_controller_keys(c_);
        c_->first_key = fresh;
        c_->tail_valid = 0;
        c_->derived_current = 0;
      } else {
        // Reached when the resampler gave no count or no list; the controller keeps its old keys.
        LX_Delete_All_AnimKeyframe_Nodes(&fresh);
      }
    }
    s->export_resample_mode = saved_interval;
    s->export_reduce_keys = saved_reduce;
    return step;
  }

  int reduce(LdToken block) {
    float distance = 0.5f, angle = 5.0f;
    std::int16_t euler = 0;
    int step = kEnd;
    for (;;) {
      LdToken entry = nullptr;
      step = next_entry(block, &entry, {Lt_DISTANCE, Lt_ANGLE, Lt_KEYSAREEULERANGLES});
      if (step != kEntry) break;
      // A bad entry leaves the function before any key is touched, so reduction happens with a
      // fully read block or not at all.
      int bad = 0;
      if (entry == Lt_DISTANCE)
        bad = LX_Parse_Float(kControllerCaller, list_.next(), &distance, entry);
      else if (entry == Lt_ANGLE)
        bad = LX_Parse_Float(kControllerCaller, list_.next(), &angle, entry);
      else
        bad = LX_Parse_Enabled_OnOff(kControllerCaller, &euler, entry, list_);
      if (bad) return kFailed;
    }
    if (step == kFailed) return kFailed;
    if (c_->type == Lt_NOISE || !c_->first_key) return step;
    std::int32_t earliest = LX_ANIM_NO_EARLIEST, latest = LX_ANIM_NO_LATEST;
    LX_FindKeyframeListTimeExtents(c_->first_key, 1, &earliest, &latest);
    // An extent still at its starting mark means that no time range was found, so there is nothing
    // to reduce.
    if (earliest == LX_ANIM_NO_EARLIEST || latest == LX_ANIM_NO_LATEST) return step;
    LX_Scene* s = curr_scene;
    // The tolerances travel through the scene's export settings, as in resample(), and must be
    // restored on the way out.
    const float saved_distance = s->export_reduce_distance;
    const float saved_angle = s->export_reduce_angle;
    s->export_reduce_distance = distance;
    s->export_reduce_angle = angle;
    // Works on the whole time range in steps of one frame. The head is passed by address because
    // the first key itself may be replaced.
    LX_ReduceKeys(&c_->first_key, earliest, latest, frame_step(), euler);
    s->export_reduce_distance = saved_distance;
    s->export_reduce_angle = saved_angle;
    // Keys may have gone, the last one included, so neither the cached tail nor the derived values
    // can be relied on.
    c_->tail_valid = 0;
    c_->derived_current = 0;
    return step;
  }

  // --- noise -----------------------------------------------------------------

  int noise(LdToken block) {
    // Entries are stored as they are read, so those before a bad one remain. The controller's type
    // is not checked: noise settings can be given before the type is switched to noise.
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(
          block, &entry, {Lt_FRACTALNOISE, Lt_RANDOMSEED, Lt_CLAMPPOSITIVE, Lt_INTENSITY, Lt_RAMPIN, Lt_RAMPOUT});
      if (step != kEntry) return step;
      int bad = 0;
      if (entry == Lt_FRACTALNOISE) {
        // This entry takes two words: the first picks the switch or the bumpiness, the second is
        // the value for it.
        LdToken which = nullptr;
        if (LX_Parse_Token_List(kControllerCaller, list_.next(), entry, &which, {Lt_ENABLED, Lt_BUMPINESS})) return kFailed;
        bad = which == Lt_ENABLED ? LX_Parse_OnOff(kControllerCaller, list_.next(), &c_->fractal, entry)
                                  : LX_Parse_Pos_Float(kControllerCaller, list_.next(), &c_->bumpiness, entry);
      } else if (entry == Lt_RANDOMSEED) {
        bad = LX_Parse_Pos_Long(kControllerCaller, list_.next(), &c_->random_seed, entry);
      } else if (entry == Lt_CLAMPPOSITIVE) {
        bad = LX_Parse_Enabled_OnOff(kControllerCaller, &c_->clamp_positive, entry, list_);
      } else if (entry == Lt_INTENSITY) {
        bad = LX_Parse_Pos_Float(kControllerCaller, list_.next(), &c_->intensity, entry);
      } else {
        bad = LX_Parse_Pos_NZ_Long(kControllerCaller, list_.next(), entry == Lt_RAMPIN ? &c_->ramp_in : &c_->ramp_out, entry);
      }
      if (bad) return kFailed;
    }
  }

  // --- keys ------------------------------------------------------------------

  int keyframe() {
    // The first argument is the address that receives the key. It is checked before anything is
    // written through it.
    const void* w = list_.next();
    if (!LX_Is_Real_Pointer(w)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_KF_PTRPTR_BAD", kControllerCaller);
      return kFailed;
    }
    void* result = const_cast<void*>(w);
    LX_AnimKeyframe_Node* key = nullptr;
    // Null goes out first, so a selector that fails to parse does not leave an old address with
    // the caller.
    std::memcpy(result, &key, sizeof key);
    LdToken selector = nullptr;
    std::intptr_t value = 0;
    bool add = false;
    // Reading the selector can take one word too many; that word is handed on to key_commands()
    // instead of being lost.
    const void* pending = nullptr;
    if (lx_anim_read_key_selector(kControllerCaller, list_, &selector, &value, &add, &pending)) return kFailed;
    if (selector == Lt_TIME) {
      const auto time = static_cast<std::int32_t>(value);
      key = lx_anim_key_at_time(c_, time, add ? 0 : 1);
      // An existing key at this time is reused, so asking twice to add at the same time edits one
      // key.
      if (!key && add) {
        key = LX_Alloc_AnimKeyframe_Node(c_, time, &c_->first_key);
        key->value_kind = Lt_VALUE;
      }
    } else {
      key = LX_Anim_Find_Keyframe(c_, selector, value, 1);
    }
    // Stored before the sub-commands run, so the caller has the key even if one of them fails
    // later.
    std::memcpy(result, &key, sizeof key);
    if (!key) {
      if (found_) *found_ = 0;
      return kFailed;
    }
    return key_commands(key, result, pending);
  }

  // Callers ask this only after parsing their argument, which keeps the list in step. A refusal is
  // reported but counts as handled, so the following sub-commands still run.
  bool value_locked(const LX_AnimKeyframe_Node* key) {
    if (!(key->flags & LX_KF_VALUE_LOCKED)) return false;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_VALUE_LOCKED", kControllerCaller, static_cast<int>(key->time));
    return true;
  }

  // LX_ComputeKeyFrameDerivatives returns at once while this mark is set; without clearing it an
  // edited key would keep its old spline terms and absolute rotations.
  void stale() { c_->derived_current = 0; }

  // The sub-commands of a key up to the separator or the end; first is a
  // word already read (the one after Lt_TIME's value), or null.
  int key_commands(LX_AnimKeyframe_Node* key, void* result, const void* first) {
    const void* w = first;
    bool have = first != nullptr;
    for (;;) {
      if (!have) w = list_.next();
      have = false;
      if (is_end(w)) return kEnd;
      if (is_sep(w)) return kMore;
      LdToken sub = nullptr;
      if (LX_Parse_Token_List(kControllerCaller, w, Lt_KEYFRAME, &sub,
                              {Lt_REMOVE, Lt_VALUE, Lt_TCB, Lt_TANGENT, Lt_QUATVALUE, Lt_VECTORVALUE,
                               Lt_ANGLEAXISVALUE, Lt_FRAMELOCKED, Lt_VALUELOCKED, Lt_MOVE, Lt_DELETELOCKED}))
        return kFailed;
      if (sub == Lt_REMOVE) {
        // A locked key stays, and the address already given to the caller stays valid. The refusal
        // is not a failure of the call.
        if (key->flags & LX_KF_DELETE_LOCKED) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_DELETE_LOCKED", kControllerCaller, static_cast<int>(key->time));
        } else {
          LX_Delete_AnimKeyframe_Node(c_, key, &c_->first_key);
          // The key no longer exists, so the address handed out earlier is replaced by null.
          LX_AnimKeyframe_Node* none = nullptr;
          std::memcpy(result, &none, sizeof none);
        }
        // Ends the key's sub-commands, since there may be no key left for them to work on.
        return after(sub);
      }
      const int bad = key_command(sub, key);
      if (bad) return kFailed;
    }
  }

  // Answers 0 to go on and 1 to fail, unlike the step codes of the option branches; key_commands()
  // translates.
  int key_command(LdToken sub, LX_AnimKeyframe_Node* key) {
    if (sub == Lt_VALUE) {
      float v = 0.0f;
      if (LX_Parse_Float(kControllerCaller, list_.next(), &v, sub)) return 1;
      if (value_locked(key)) return 0;
      key->value[0] = v;
      key->value_kind = Lt_VALUE;
      stale();
      return 0;
    }
    if (sub == Lt_VECTORVALUE) {
      LdVector v{};
      if (LX_Parse_Vector(kControllerCaller, list_.next(), &v, sub)) return 1;
      if (value_locked(key)) return 0;
      key->value[0] = v.x;
      key->value[1] = v.y;
      key->value[2] = v.z;
      key->value_kind = Lt_VECTORVALUE;
      stale();
      return 0;
    }
    if (sub == Lt_QUATVALUE) {
      LdQuaternion q{};
      if (LX_Parse_Quaternion(kControllerCaller, list_.next(), &q, sub)) return 1;
      if (value_locked(key)) return 0;
      key->rotation = q;
      // Both rotation forms are written together and both marked as set, so derive_rotations() has
      // no reason to rebuild one from the other.
      Lx_Q2AngleAxis(&key->rotation, &key->axis, &key->angle);
      key->rotation_forms = LX_KF_QUAT_SET | LX_KF_ANGLEAXIS_SET;
      key->value_kind = Lt_QUATVALUE;
      stale();
      return 0;
    }
    if (sub == Lt_ANGLEAXISVALUE) {
      LdAngleAxis aa{};
      const void* w = list_.next();
      if (LX_Parse_AngleAxis(kControllerCaller, w, &aa, sub)) return 1;
      LdAngleAxis given;
      // The test below needs the axis as the caller gave it, not as the parser returned it. The
      // copy comes after the parse, so a pointer the parser rejects is not read.
      std::memcpy(&given, w, sizeof given);
      const double squared = double(given.axis.x) * given.axis.x + double(given.axis.y) * given.axis.y +
                             double(given.axis.z) * given.axis.z;
      // A zero axis has no direction; normalising would invent one.
      if (!(squared > 1e-12) || !std::isfinite(squared) || !std::isfinite(aa.angle)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_ZERO_AXIS", kControllerCaller, LX_Token_Text(sub));
        return 1;
      }
      if (value_locked(key)) return 0;
      // Turning by -90 about (0, 0, 1) equals turning by 90 about (0, 0, -1), so the stored angle
      // is never negative.
      if (aa.angle < 0.0) {
        aa.angle = -aa.angle;
        aa.axis = {-aa.axis.x, -aa.axis.y, -aa.axis.z};
      }
      key->axis = aa.axis;
      key->angle = aa.angle;
      Lx_AngleAxis2Q(&key->axis, key->angle, &key->rotation, 0);
      key->rotation_forms = LX_KF_QUAT_SET | LX_KF_ANGLEAXIS_SET;
      key->value_kind = Lt_ANGLEAXISVALUE;
      stale();
      return 0;
    }
    if (sub == Lt_FRAMELOCKED || sub == Lt_VALUELOCKED || sub == Lt_DELETELOCKED) {
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kControllerCaller, &on, sub, list_)) return 1;
      // The frame lock guards Lt_MOVE, the value lock the four value sub-commands and the delete
      // lock Lt_REMOVE. None of them alters a value, so derived_current is left alone.
      const std::uint32_t bit = sub == Lt_FRAMELOCKED   ? LX_KF_FRAME_LOCKED
                                : sub == Lt_VALUELOCKED ? LX_KF_VALUE_LOCKED
                                                        : LX_KF_DELETE_LOCKED;
      key->flags = on ? key->flags | bit : key->flags & ~bit;
      return 0;
    }
    if (sub == Lt_MOVE) return move(sub, key);
    if (sub == Lt_TCB) return tcb(sub, key);
    return tangent(sub, key);
  }

  // Takes a replace switch, the new time and an address for the displaced keys. All three are read
  // before the lock is looked at, so a refused move still consumes its words.
  int move(LdToken sub, LX_AnimKeyframe_Node* key) {
    std::int16_t replace = 0;
    std::int32_t time = 0;
    if (LX_Parse_OnOff(kControllerCaller, list_.next(), &replace, sub)) return 1;
    if (LX_Parse_Long(kControllerCaller, list_.next(), &time, sub)) return 1;
    void* result = LX_Get_Inquiry_Data_Ptr(kControllerCaller, sub, list_);
    if (!result) return 1;
    LX_AnimKeyframe_Node* displaced = nullptr;
    if (key->flags & LX_KF_FRAME_LOCKED) {
      std::memcpy(result, &displaced, sizeof displaced);
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_FRAME_LOCKED", kControllerCaller, static_cast<int>(key->time));
      return 0;
    }
    LX_Anim_Move_KeyFrameInTime(c_, key, time, &c_->first_key, replace, &displaced);
    // Keys replaced at the destination have left the list and are freed:
    // their addresses are not handed out.
    if (replace) {
      // The next link is read before the key is freed. The loop ends with displaced null, and that
      // null is what the caller receives below.
      while (displaced) {
        LX_AnimKeyframe_Node* next = displaced->next;
        std::free(displaced);
        displaced = next;
      }
    }
    std::memcpy(result, &displaced, sizeof displaced);
    return 0;
  }

  int tcb(LdToken sub, LX_AnimKeyframe_Node* key) {
    LdToken which = nullptr;
    if (LX_Parse_Token_List(kControllerCaller, list_.next(), sub, &which, {Lt_TENSION, Lt_CONT, Lt_BIAS, Lt_EASEFROM, Lt_EASETO}))
      return 1;
    float v = 0.0f;
    if (which == Lt_EASEFROM || which == Lt_EASETO) {
      if (LX_Parse_Norm_Float(kControllerCaller, list_.next(), &v, which)) return 1;
      (which == Lt_EASEFROM ? key->ease_from : key->ease_to) = v;
    } else {
      if (LX_Parse_Float(kControllerCaller, list_.next(), &v, which)) return 1;
      // Written as a negation so that NaN fails too; -1 and 1 themselves are accepted.
      if (!(v >= -1.0f && v <= 1.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_NORM_FLOAT3", kControllerCaller, LX_Token_Text(which));
        return 1;
      }
      (which == Lt_TENSION ? key->tension : which == Lt_CONT ? key->continuity : key->bias) = v;
    }
    stale();
    return 0;
  }

  int tangent(LdToken sub, LX_AnimKeyframe_Node* key) {
    LdToken which = nullptr;
    if (LX_Parse_Token_List(kControllerCaller, list_.next(), sub, &which,
                            {Lt_INVALUE, Lt_OUTVALUE, Lt_LOCKED, Lt_CONSTANTVELOCITY, Lt_INTYPE, Lt_OUTTYPE}))
      return 1;
    if (which == Lt_INVALUE || which == Lt_OUTVALUE) {
      // Points into the caller's array. Four doubles are copied whatever the number of components,
      // so the caller has to supply all four.
      const double* values = nullptr;
      if (LX_Parse_PtrToLdDoubleArray(kControllerCaller, 4, 0, 0, list_.next(), &values, which)) return 1;
      double* slot = which == Lt_INVALUE ? key->in_tangent : key->out_tangent;
      std::memcpy(slot, values, 4 * sizeof(double));
    } else if (which == Lt_LOCKED || which == Lt_CONSTANTVELOCITY) {
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kControllerCaller, &on, which, list_)) return 1;
      const std::uint32_t bit = which == Lt_LOCKED ? LX_KF_TANGENTS_LOCKED : LX_KF_CONSTANT_VELOCITY;
      key->flags = on ? key->flags | bit : key->flags & ~bit;
    } else {
      LdToken type = nullptr;
      if (LX_Parse_Token_List(kControllerCaller, list_.next(), which, &type, {Lt_CUSTOM, Lt_CONSTANT, Lt_LINEAR, Lt_SMOOTH, Lt_SPLINE, Lt_FAST, Lt_SLOW, Lt_PLATEAU, Lt_CLAMPED})) return 1;
      // Lt_SPLINE is another word for Lt_SMOOTH on input; it is never stored by this branch, so
      // readers of the type need not expect it.
      if (type == Lt_SPLINE) type = Lt_SMOOTH;
      (which == Lt_INTYPE ? key->in_tangent_type : key->out_tangent_type) = type;
    }
    stale();
    return 0;
  }
};

}  // namespace

// Returns 1 when the head of the list yields no controller, otherwise the result of the option
// loop. The selector is passed to the list separately because va_start begins after it.
int Lx_AnimController(LdInt* found, LdToken selector, ...) {
  LX_Init_Lx_Function(kControllerCaller);
  va_list ap;
  va_start(ap, selector);
  LX_Arg_List list(selector, ap);
  int status = 1;
  if (LX_AnimController_Struct* c = lx_anim_controller_of_head(kControllerCaller, list, found)) {
    Controller_Change change(c, found, list);
    status = change.run();
  }
  // Every path has to come through here, so an early return must not be added above.
  va_end(ap);
  return status;
}
