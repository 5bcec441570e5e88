// Lx_Animation and Lx_Inquire_Animation: the scene-wide animation settings
// (range, current time, frame rate, pacing, auto-record, the defaults of
// recorded keys), evaluation of the scene at the current time, key
// statistics and the nearest key time.
#include <cstdarg>
#include <cstring>

#include "toolkit/animation/anim_statistics.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Sets and reads the animation settings of curr_scene from variable argument lists. Lx_Animation
// and Lx_Inquire_Animation each wrap their arguments in an LX_Arg_List and run an LX_Option_Loop
// subclass, whose option method handles an item and returns a step code: kMore, kEnd or kFailed.
// Settings go into the scene as they are parsed, so a call that fails midway keeps the ones
// already stored. Changes of start, end and current time are only flagged during the run and
// announced once it has succeeded.
constexpr const char* kSettingsCaller = "Lx_Animation()";
constexpr const char* kSettingsInquiry = "Lx_Inquire_Animation()";

// One frame must last at least one tick.
constexpr std::int32_t kHighestFrameRate = LX_TICKS_PER_SECOND;


// The key-translation field of an owner kind.
LdToken* translation_field(LX_Scene* s, LdToken kind) {
  // Any kind other than Lt_INSTANCE and Lt_CAMERA selects the light field, so callers first
  // restrict the kind to the three owner tokens. Returning a pointer lets the setter and the
  // inquiry share one mapping.
  return kind == Lt_INSTANCE ? &s->anim_instance_key_translation
         : kind == Lt_CAMERA ? &s->anim_camera_key_translation
                             : &s->anim_light_key_translation;
}

// Applies the items of Lx_Animation and remembers which times changed. A flag is not cleared
// again: moving the start from 0 to 10 and back to 0 within one call still counts as a change.
class Animation_Change : public LX_Option_Loop {
 public:
  explicit Animation_Change(LX_Arg_List& list) : LX_Option_Loop(kSettingsCaller, list) {}

  // Announced after the last keyword of a successful call.
  bool start_changed = false, end_changed = false, current_changed = false;

 private:
  // Parses into a local first, so a rejected argument leaves the field alone, and an equal value
  // raises no flag.
  int time(LdToken item, std::int32_t* field, bool* changed) {
    std::int32_t v = 0;
    if (LX_Parse_Long(kSettingsCaller, list_.next(), &v, item)) return kFailed;
    if (v != *field) {
      *field = v;
      *changed = true;
    }
    return after(item);
  }
  // The parser receives the scene field itself. These settings have no change flag, so setting
  // them announces nothing here.
  int positive(LdToken item, std::int32_t* field) {
    return LX_Parse_Pos_NZ_Long(kSettingsCaller, list_.next(), field, item) ? kFailed : after(item);
  }

  int option(LdToken item) override {
    LX_Scene* s = curr_scene;
    if (item == Lt_LENGTH) return positive(item, &s->anim_length);
    if (item == Lt_STARTTIME) return time(item, &s->anim_start, &start_changed);
    if (item == Lt_ENDTIME) return time(item, &s->anim_end, &end_changed);
    if (item == Lt_CURRTIME) return time(item, &s->anim_current, &current_changed);
    if (item == Lt_FRAMEPAUSE) return positive(item, &s->anim_frame_pause);
    if (item == Lt_FRAMESTEP) return positive(item, &s->anim_frame_step);
    if (item == Lt_FRAMERATE) return frame_rate(item);
    if (item == Lt_AUTORECORD)
      return LX_Parse_Enabled_OnOff(kSettingsCaller, &s->anim_auto_record, item, list_) ? kFailed : after(item);
    if (item == Lt_KEYRECORDOPTIONS) return record_options(item);
    // Evaluation runs at its place in the argument list: it sees the settings given before it in
    // the same call, but not those after it. It also runs before the time changes are announced.
    if (item == Lt_EVALSCENE) {
      LX_Anim_EvaluateScene();
      return after(item);
    }
    // An unknown keyword need not end the call: when the skip returns 0, the loop carries on with
    // the next item.
    return LX_ShowError_And_SkiptoNext(kSettingsCaller, item, list_) ? kFailed : kMore;
  }

  // Keeps a frame at least one tick long. At 4800 ticks per second, a rate of 30 gives 160 ticks
  // per frame, while 6000 would give 0 in integer division and is lowered to 4800.
  int frame_rate(LdToken item) {
    std::int32_t rate = 0;
    if (LX_Parse_Pos_NZ_Long(kSettingsCaller, list_.next(), &rate, item)) return kFailed;
    // A faster rate would make a frame shorter than a tick: a step of 0
    // ticks, which no sampling loop survives.
    if (rate > kHighestFrameRate) {
      // Only a warning: the call continues with the lowered rate.
      Lx_Report_Error(LX_WARNING, "WARN_ANIM_FRAMERATE_HIGH", kSettingsCaller, static_cast<int>(rate),
                      static_cast<int>(kHighestFrameRate));
      rate = kHighestFrameRate;
    }
    // Compared after the limit is applied, so asking for too high a rate while already at the
    // highest one sends no message.
    if (rate != curr_scene->anim_frame_rate) {
      curr_scene->anim_frame_rate = rate;
      // Sent at once, unlike the time changes, so it goes out even when a later item of the call
      // fails.
      Lx_Broadcast_Notification_Message(LX_NOTIFY_FRAME_RATE, nullptr, nullptr);
    }
    return after(item);
  }

  // A sub-option's value, or the separator or end that closes the block.
  int value(const void** w) {
    *w = list_.next();
    if (is_end(*w)) return kEnd;
    if (is_sep(*w)) return kMore;
    return kEntry;
  }

  // Reads entries of the block until next_entry returns something other than kEntry, and passes
  // that step on unchanged to the option loop. Entries may come in any order, and a repeated one
  // overwrites the earlier value.
  int record_options(LdToken block) {
    LX_Scene* s = curr_scene;
    for (;;) {
      LdToken entry = nullptr;
      // The last else below relies on this list. A token added here without its own branch would
      // be handled as Lt_TANGENTTYPE.
      int step = next_entry(block, &entry,
                            {Lt_ROTATETYPE, Lt_EULERORDER, Lt_CTRLRTYPE, Lt_KEYFRAMETRANSLATIONSAS, Lt_PREEXTRAPTYPE,
                             Lt_POSTEXTRAPTYPE, Lt_TANGENTTYPE});
      if (step != kEntry) return step;
      const void* w = nullptr;
      // A block that closes right after an entry's name ends normally with that setting unchanged,
      // since the closing step is returned, not kFailed.
      if ((step = value(&w)) != kEntry) return step;
      if (entry == Lt_ROTATETYPE) {
        LdToken t = nullptr;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &t, {Lt_EULERROTATE, Lt_QUATROTATE})) return kFailed;
        s->anim_rotation_kind = t;
      } else if (entry == Lt_EULERORDER) {
        std::int32_t order = 0;
        if (LX_Parse_Pos_Long(kSettingsCaller, w, &order, entry)) return kFailed;
        // Larger orders are lowered to 11 without a report, so 15 is stored as 11.
        // LX_Alloc_AnimChannel_Node copies the setting into each new channel; existing channels
        // keep theirs.
        s->anim_euler_order = order > 11 ? 11 : order;
      } else if (entry == Lt_CTRLRTYPE) {
        LdToken t = nullptr;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &t, {Lt_KFCONSTANT, Lt_KFLINEAR, Lt_KFBEZIER, Lt_KFTCB, Lt_TRANSLATEPATH, Lt_NOISE})) return kFailed;
        s->anim_controller_kind = t;
      } else if (entry == Lt_PREEXTRAPTYPE || entry == Lt_POSTEXTRAPTYPE) {
        LdToken t = nullptr;
        // These are defaults that LX_Alloc_AnimController_Node copies into new controllers, so a
        // change does not reach controllers that already exist.
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &t, {Lt_CONSTANT, Lt_LOOP, Lt_CYCLE, Lt_PINGPONG, Lt_LINEAR, Lt_GRADIENT, Lt_RESET})) return kFailed;
        (entry == Lt_PREEXTRAPTYPE ? s->anim_extrapolate_before : s->anim_extrapolate_after) = t;
      } else if (entry == Lt_KEYFRAMETRANSLATIONSAS) {
        // Takes two words, the owner kind and then the form: Lt_CAMERA followed by Lt_MOTIONPATH
        // changes the camera field alone. If the block closes between them, nothing is stored.
        LdToken kind = nullptr, form = nullptr;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &kind, {Lt_INSTANCE, Lt_CAMERA, Lt_LIGHT})) return kFailed;
        if ((step = value(&w)) != kEntry) return step;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &form, {Lt_XYZ, Lt_MOTIONPATH})) return kFailed;
        *translation_field(s, kind) = form;
      } else {  // Lt_TANGENTTYPE
        // Also takes two words, first the side and then the tangent type. Each side has its own
        // field, so setting both needs two entries.
        LdToken which = nullptr, type = nullptr;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &which, {Lt_INTYPE, Lt_OUTTYPE})) return kFailed;
        if ((step = value(&w)) != kEntry) return step;
        if (LX_Parse_Token_List(kSettingsCaller, w, entry, &type, {Lt_CUSTOM, Lt_CONSTANT, Lt_LINEAR, Lt_SMOOTH, Lt_SPLINE, Lt_FAST, Lt_SLOW, Lt_PLATEAU, Lt_CLAMPED})) return kFailed;
        (which == Lt_INTYPE ? s->anim_in_tangent : s->anim_out_tangent) = type;
      }
    }
  }
};

// Answers the items of Lx_Inquire_Animation from the scene. It mirrors Animation_Change for the
// stored settings and adds two computed answers, the statistics and the adjacent key.
class Animation_Inquiry : public LX_Option_Loop {
 public:
  explicit Animation_Inquiry(LX_Arg_List& list) : LX_Option_Loop(kSettingsInquiry, list) {}

 private:
  // A template because the answers differ in type, from 32-bit settings to the whole
  // LX_AnimStatistics record.
  template <typename T>
  int answer(LdToken item, const T& v) {
    return put(item, v) ? kFailed : after(item);
  }

  int option(LdToken item) override {
    const LX_Scene* s = curr_scene;
    if (item == Lt_LENGTH) return answer(item, s->anim_length);
    if (item == Lt_STARTTIME) return answer(item, s->anim_start);
    if (item == Lt_ENDTIME) return answer(item, s->anim_end);
    if (item == Lt_CURRTIME) return answer(item, s->anim_current);
    if (item == Lt_FRAMEPAUSE) return answer(item, s->anim_frame_pause);
    if (item == Lt_FRAMESTEP) return answer(item, s->anim_frame_step);
    if (item == Lt_FRAMERATE) return answer(item, s->anim_frame_rate);
    if (item == Lt_AUTORECORD) return put_enabled(item, s->anim_auto_record) ? kFailed : after(item);
    if (item == Lt_KEYRECORDOPTIONS) return record_options(item);
    if (item == Lt_STATISTICS) {
      // Gathered afresh for each request into a local record, which is then handed over whole.
      LX_AnimStatistics stats;
      LX_AnimRetrieveStatistics(&stats);
      return answer(item, stats);
    }
    if (item == Lt_FINDADJACENTKEY) return adjacent_key(item);
    return LX_ShowError_And_SkiptoNext(kSettingsInquiry, item, list_) ? kFailed : kMore;
  }

  int record_options(LdToken block) {
    const LX_Scene* s = curr_scene;
    for (;;) {
      LdToken entry = nullptr;
      int step = next_entry(block, &entry,
                            {Lt_ROTATETYPE, Lt_EULERORDER, Lt_CTRLRTYPE, Lt_KEYFRAMETRANSLATIONSAS, Lt_PREEXTRAPTYPE,
                             Lt_POSTEXTRAPTYPE, Lt_TANGENTTYPE});
      if (step != kEntry) return step;
      // Collects the result of put from whichever branch runs, so that one test at the end of the
      // loop covers them all.
      int bad = 0;
      if (entry == Lt_ROTATETYPE) {
        bad = put(entry, s->anim_rotation_kind);
      } else if (entry == Lt_EULERORDER) {
        bad = put(entry, s->anim_euler_order);
      } else if (entry == Lt_CTRLRTYPE) {
        bad = put(entry, s->anim_controller_kind);
      } else if (entry == Lt_PREEXTRAPTYPE) {
        bad = put(entry, s->anim_extrapolate_before);
      } else if (entry == Lt_POSTEXTRAPTYPE) {
        bad = put(entry, s->anim_extrapolate_after);
      } else if (entry == Lt_TANGENTTYPE) {
        LdToken which = nullptr;
        // The side has to be named before the answer can be chosen, so this word is read ahead of
        // the put call.
        if (LX_Parse_Token_List(kSettingsInquiry, list_.next(), entry, &which, {Lt_INTYPE, Lt_OUTTYPE})) return kFailed;
        bad = put(entry, which == Lt_INTYPE ? s->anim_in_tangent : s->anim_out_tangent);
      } else {  // Lt_KEYFRAMETRANSLATIONSAS
        LdToken kind = nullptr;
        if (LX_Parse_Token_List(kSettingsInquiry, list_.next(), entry, &kind, {Lt_INSTANCE, Lt_CAMERA, Lt_LIGHT}))
          return kFailed;
        // Passes curr_scene instead of s because translation_field takes a scene that is not
        // const; the field is only read here.
        bad = put(entry, *translation_field(curr_scene, kind));
      }
      if (bad) return kFailed;
    }
  }

  // Reads its arguments in a fixed order: direction, starting time, the place for the answer, then
  // any number of filters up to a separator or the end. An example is Lt_NEXT, 4800, a pointer,
  // Lt_CAMERA, Lt_ROTATE.
  int adjacent_key(LdToken item) {
    const void* w = list_.next();
    // A separator or end is recognised before the token lookup and turned into null, which then
    // fails the direction test and is reported like a wrong token.
    const LdToken direction = is_end(w) || is_sep(w) ? nullptr : LX_Lookup_Token(kSettingsInquiry, w);
    if (direction != Lt_NEXT && direction != Lt_PREVIOUS) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kSettingsInquiry, LX_Token_Text(item), LX_Token_Text(Lt_NEXT),
                      LX_Token_Text(Lt_PREVIOUS));
      return kFailed;
    }
    std::int32_t time = 0;
    if (LX_Parse_Long(kSettingsInquiry, list_.next(), &time, item)) return kFailed;
    // Fetched before the filters because the argument list is read strictly in order.
    void* result = LX_Get_Inquiry_Data_Ptr(kSettingsInquiry, item, list_);
    if (!result) return kFailed;
    struct Filter {
      const LdToken* token;
      std::int32_t flag;
    };
    // Holds the addresses of the tokens, so the table can be constexpr without the token values
    // being constant expressions. Each filter has its own bit, which lets them be combined with
    // or.
    static constexpr Filter kFilters[] = {
        {&Lt_ALL, 1},        {&Lt_INSTANCE, 2}, {&Lt_SELECTED, 4}, {&Lt_HIDDEN, 8},
        {&Lt_TRANSLATE, 16}, {&Lt_SCALE, 32},   {&Lt_ROTATE, 64},  {&Lt_LIGHT, 128},
        {&Lt_CAMERA, 256},   {&Lt_SURFACE, 512}, {&Lt_TEXTURE, 1024},
    };
    // Lt_CAMERA with Lt_ROTATE gives 256 | 64 = 320, and naming a filter twice adds nothing.
    // Without filters the search receives 0.
    std::int32_t flags = 0;
    // The filter loop itself consumes the word that closes the item, so this step is returned in
    // place of after(item).
    int step = kEnd;
    for (;;) {
      const void* f = list_.next();
      if (is_end(f)) break;
      if (is_sep(f)) {
        step = kMore;
        break;
      }
      const LdToken t = LX_Lookup_Token(kSettingsInquiry, f);
      if (!t) return kFailed;
      bool known = false;
      for (const Filter& filter : kFilters)
        if (*filter.token == t) {
          flags |= filter.flag;
          known = true;
        }
      if (!known) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN2", kSettingsInquiry, LX_Token_Text(t));
        return kFailed;
      }
    }
    // time goes in as the starting time and is then the value handed to the caller. The search
    // waits until every filter is accepted, so a bad filter leaves the caller's variable
    // untouched.
    LX_Anim_Find_Adjacent_Key(direction, &time, flags);
    // The destination is an untyped pointer and must have room for a 32-bit time.
    std::memcpy(result, &time, sizeof time);
    return step;
  }
};

}  // namespace

// Returns 0 on success, otherwise the status of the run. The list reads from ap, so the run must
// finish before va_end.
int Lx_Animation(LdToken keyword, ...) {
  LX_Init_Lx_Function(kSettingsCaller);
  va_list ap;
  va_start(ap, keyword);
  LX_Arg_List list(keyword, ap);
  Animation_Change change(list);
  const int status = change.run();
  va_end(ap);
  if (status) return status;
  // Sent after the whole list is processed, so each kind is announced at most once per call,
  // however often its item was repeated.
  if (change.start_changed) Lx_Broadcast_Notification_Message(LX_NOTIFY_START_TIME, nullptr, nullptr);
  if (change.end_changed) Lx_Broadcast_Notification_Message(LX_NOTIFY_END_TIME, nullptr, nullptr);
  if (change.current_changed) Lx_Broadcast_Notification_Message(LX_NOTIFY_CURRENT_TIME, nullptr, nullptr);
  return 0;
}

// Shares the calling pattern of Lx_Animation but announces nothing, so the status of the run is
// returned directly.
int Lx_Inquire_Animation(LdToken keyword, ...) {
  LX_Init_Lx_Function(kSettingsInquiry);
  va_list ap;
  va_start(ap, keyword);
  LX_Arg_List list(keyword, ap);
  Animation_Inquiry inquiry(list);
  const int status = inquiry.run();
  va_end(ap);
  return status;
}
