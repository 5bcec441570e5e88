// The key-setting and key-deleting commands: Lx_AnimSetKey records keys
// from the present state of a named instance or camera, Lx_AnimDeleteKeys
// removes them; both read a kind, a name and a list of channel options.
#include <cstdarg>
#include <cstring>

#include "toolkit/animation/key_setting.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

// Reads axis words up to and including the separator or end, which goes back through *terminator
// because the list no longer holds it. Lt_XAXIS, Lt_ZAXIS, Lt_CMDSEP gives 1, 0, 1. *terminator is
// set only on success.
int LX_Parse_OptionalAxesOptions(const char* caller, LdToken channel, std::int16_t* x, std::int16_t* y,
                                 std::int16_t* z, LdToken* terminator, LX_Arg_List& list) {
  *x = *y = *z = 0;
  for (;;) {
    const void* word = list.next();
    if (word == Lt_CMDSEP || word == Lt_CMDEND) {
      *terminator = static_cast<LdToken>(word);
      break;
    }
    const LdToken axis = LX_Is_Token(word) ? static_cast<LdToken>(word) : nullptr;
    if (axis == Lt_XAXIS) {
      *x = 1;
    } else if (axis == Lt_YAXIS) {
      *y = 1;
    } else if (axis == Lt_ZAXIS) {
      *z = 1;
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN_LIST", caller, LX_Token_Text(channel));
      return 1;
    }
  }
  // No axis named means all three: a channel followed directly by Lt_CMDSEP gives 1, 1, 1.
  if (!*x && !*y && !*z) *x = *y = *z = 1;
  return 0;
}

namespace {

enum class Key_Command { set, remove };

constexpr const char* kSetCaller = "Lx_AnimSetKey()";
constexpr const char* kDeleteCaller = "Lx_AnimDeleteKeys()";

// Options followed by axis words and not by values. A channel left out here would be reported as
// unknown when deleting, but passed over without a report when setting.
bool channel_option(LdToken t) {
  return t == Lt_TRANSLATE || t == Lt_SCALE || t == Lt_SHEAR || t == Lt_ROTATE || t == Lt_TRANSLATEPATH ||
         t == Lt_TIMINGPATH || t == Lt_LOOKAT || t == Lt_LOOKATPATH || t == Lt_LOOKATTIMINGPATH || t == Lt_ROLL ||
         t == Lt_FOV;
}

// The item the head of the list names: null when there is none (nothing
// to do); *status 1 when the head was wrong (reported).
struct Key_Target {
  LdToken kind = nullptr;
  Comm_Type* node = nullptr;
  // Separates "nothing to do" from failure, which read_head signals by returning 1. When it
  // returns 0 with done false, node is not null.
  bool done = false;  // the call ends here with status 0
};

// Expects a kind, a separator, Lt_NAME, the name, and a separator or the end, in that order. The
// options after the last separator are left in the list for run().
int read_head(const char* caller, const void* kind_word, LX_Arg_List& list, Key_Target* target, LdInt* count,
              Key_Command command) {
  if (kind_word == Lt_CMDSEP || kind_word == Lt_CMDEND) {
    target->done = true;
    return 0;
  }
  // A removal clears *count only once the list is known not to be empty; setting clears it in
  // run() before the head is read.
  if (count && command == Key_Command::remove) *count = 0;
  const LdToken kind = LX_Lookup_Token(caller, kind_word);
  if (!kind) return 1;
  if (kind != Lt_INSTANCE && kind != Lt_LIGHT && kind != Lt_CAMERA && kind != Lt_SURFACE && kind != Lt_TEXTURE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN_LIST", caller, LX_Token_Text(kind));
    return 1;
  }
  target->kind = kind;
  const void* word = list.next();
  // A surface may be followed by Lt_TEXTURE in place of the separator; Lt_NAME must then come
  // next, with no separator between.
  const bool separator = word == Lt_CMDSEP || (kind == Lt_SURFACE && word == Lt_TEXTURE);
  if (!separator) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN", caller,
                    word == Lt_CMDEND ? "Lt_CMDEND" : LX_Describe_Word(word).c_str(), "Lt_CMDSEP");
    return 1;
  }
  word = list.next();
  if (word != Lt_NAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN", caller, LX_Describe_Word(word).c_str(), "Lt_NAME");
    return 1;
  }
  const void* name_word = nullptr;
  if (LX_Parse_Ptr(caller, list.next(), &name_word, Lt_NAME)) return 1;
  const char* name = static_cast<const char*>(name_word);
  if (!LX_Check_Name(caller, name, 0)) return 1;
  word = list.next();
  if (word != Lt_CMDSEP && word != Lt_CMDEND) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDSEP_EXPECTED", caller, LX_Describe_Word(word).c_str(), "Lt_NAME");
    return 1;
  }
  // The toolkit's own items are never keyed; a missing item is no error.
  if (word == Lt_CMDEND || std::strncmp(name, LX_INTERNAL_PREFIX, std::strlen(LX_INTERNAL_PREFIX)) == 0) {
    // A list that ends after the name carries no options, so there is no need to look the item up.
    target->done = true;
    return 0;
  }
  if (kind == Lt_INSTANCE)
    target->node = lookup_name(&curr_scene->instances, name);
  else if (kind == Lt_CAMERA)
    target->node = lookup_name(&curr_scene->cameras, name);
  else if (kind == Lt_LIGHT)
    target->node = lookup_name(&curr_scene->lights, name);
  else if (kind == Lt_TEXTURE)
    target->node = lookup_name(&curr_scene->textures, name);
  else
    lookup_surface(name);
  // Surfaces hold no keys this command sets.
  if (!target->node || kind == Lt_SURFACE) target->done = true;
  return 0;
}

// One loop serves both commands, which differ in the keywords they accept and the functions they
// call. Options act as they are read, so a failure further on does not undo the keys already set
// or removed.
int run(Key_Command command, LdInt* count, const void* kind_word, va_list ap) {
  const char* caller = command == Key_Command::set ? kSetCaller : kDeleteCaller;
  LX_Init_Lx_Function(caller);
  if (count && command == Key_Command::set) *count = 0;
  LX_Arg_List list(ap);
  Key_Target target;
  if (read_head(caller, kind_word, list, &target, count, command)) return 1;
  if (target.done) return 0;
  // Only instances and cameras have key functions here. For a light or texture the options are
  // still parsed and checked, but no key changes and the count stays 0.
  const bool instance = target.kind == Lt_INSTANCE;
  const bool camera = target.kind == Lt_CAMERA;
  // Lt_TIME affects only the options after it: with Lt_TRANSLATE, then Lt_TIME 4800, then
  // Lt_ROTATE, translation uses the scene's current time and rotation uses 4800.
  std::int32_t time = curr_scene->anim_current;
  // Works by position like the time: Lt_ALLTIME has to come before the channels it is meant for,
  // and it stays on for the rest of the call.
  std::int16_t all_times = 0;
  LdInt total = 0;
  // Keeps a running sum and stores it after every option, so 3 keys and then 2 leave 5, and a call
  // that fails later still tells how many were handled.
  auto add = [&](std::int16_t n) {
    total += n;
    if (count) *count = total;
  };
  for (;;) {
    LdToken option = nullptr;
    const int step = LX_Next_Option(caller, list, &option);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    if (option == Lt_TIME) {
      if (LX_Parse_Long(caller, list.next(), &time, Lt_TIME)) return 1;
    } else if (option == Lt_SURFTXTRNAME) {
      const void* name = nullptr;
      if (LX_Parse_Ptr(caller, list.next(), &name, Lt_SURFTXTRNAME)) return 1;
      if (!LX_Check_Name(caller, static_cast<const char*>(name), 0)) return 1;
    } else if (command == Key_Command::remove && option == Lt_ALLTIME) {
      all_times = 1;
    } else if (command == Key_Command::set && option == Lt_SETKEYSALL) {
      // Lt_SETKEYSALL takes no axis words, so all three axes are passed as on. The separator after
      // it is still unread and is left to LX_After_Values below.
      if (instance) add(LX_Anim_SetInstanceKeyframes(Lt_ALL, 1, 1, 1, time, target.node));
      if (camera) add(LX_Anim_SetCameraKeyframes(Lt_ALL, 1, 1, 1, time, target.node));
    } else if (command == Key_Command::remove && option == Lt_ALL) {
      if (instance) add(LX_Anim_DeleteInstanceKeyframes(Lt_ALL, all_times, 1, 1, 1, time, target.node));
      if (camera) add(LX_Anim_DeleteCameraKeyframes(Lt_ALL, all_times, 1, 1, 1, time, target.node));
    } else if (channel_option(option)) {
      std::int16_t x = 0, y = 0, z = 0;
      LdToken end = nullptr;
      if (LX_Parse_OptionalAxesOptions(caller, option, &x, &y, &z, &end, list)) return 1;
      if (command == Key_Command::set) {
        if (instance) add(LX_Anim_SetInstanceKeyframes(option, x, y, z, time, target.node));
        if (camera) add(LX_Anim_SetCameraKeyframes(option, x, y, z, time, target.node));
      } else {
        if (instance) add(LX_Anim_DeleteInstanceKeyframes(option, all_times, x, y, z, time, target.node));
        if (camera) add(LX_Anim_DeleteCameraKeyframes(option, all_times, x, y, z, time, target.node));
      }
      // The axis parser has already consumed the separator. Going on to LX_After_Values would take
      // the first word of the next option for this one's ending.
      if (end == Lt_CMDEND) return 0;
      continue;
    } else if (command == Key_Command::remove || option == Lt_HIERARCHY) {
      // The skip has already moved to the next option, hence the continue. Deleting treats any
      // unknown keyword this way; setting does so only for Lt_HIERARCHY.
      if (LX_ShowError_And_SkiptoNext(caller, option, list)) return 1;
      continue;
    }
    // Any other keyword of the setting command is passed over.
    const int after = LX_After_Values(caller, list, option);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}

}  // namespace

// The kind is a named parameter, so it travels to run() beside the va_list. Keeping the work in
// run() leaves a single exit here, and va_end is reached however the options end.
int Lx_AnimSetKey(LdInt* count, const void* kind, ...) {
  va_list ap;
  va_start(ap, kind);
  const int status = run(Key_Command::set, count, kind, ap);
  va_end(ap);
  return status;
}

// A null count is allowed. Status 1 can come with a count above 0, when some options had removed
// keys before a later one failed.
int Lx_AnimDeleteKeys(LdInt* count, const void* kind, ...) {
  va_list ap;
  va_start(ap, kind);
  const int status = run(Key_Command::remove, count, kind, ap);
  va_end(ap);
  return status;
}
