// Option lists of the binary scene file calls.
#include "toolkit/files/bdf_options.h"

#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"

namespace {

// Walks a token list one option at a time and fills an LX_BDF_Options. LX_BDF_Parse_Options
// fetches a token, parse_one takes the values that belong to it from the same list, and
// LX_After_Values decides whether the list goes on. The values must be taken in list order,
// because each list.next() moves on.
int parse_text(const char* caller, const void* value, LdToken token, const char** out) {
  const void* text = nullptr;
  if (LX_Parse_Ptr(caller, value, &text, token)) return 1;
  *out = static_cast<const char*>(text);
  return 0;
}

// One option and its values; -1 for a token the call does not take.
int parse_one(const char* caller, bool reading, LdToken token, LX_Arg_List& list, LX_BDF_Options* o) {
  if (token == Lt_SELECTMASK) return LX_Parse_Long(caller, list.next(), &o->select_mask, token);
  if (token == Lt_SELECTPATTERN) {
    if (parse_text(caller, list.next(), token, &o->select_pattern)) return 1;
    int valid = 0;
    // The pattern is already stored in o when it is checked; a bad one ends the whole parse with
    // 1.
    Lx_Verify_Search_Pattern(o->select_pattern, &valid);
    return valid ? 0 : 1;
  }
  if (reading) {
    if (token == Lt_SEARCHPATH) return parse_text(caller, list.next(), token, &o->search_path);
    if (token == Lt_VERIFYHEADER) {
      o->verify_header = true;
      return 0;
    }
    return -1;
  }
  if (token == Lt_CONFIRM) {
    // This option is two words: the second must be Lt_OVERWRITES, and only then does its on/off
    // value follow.
    if (LX_Check_Against_Expected_Token(caller, Lt_OVERWRITES, list.next())) return 1;
    return LX_Parse_Enabled_OnOff(caller, &o->confirm_overwrites, Lt_OVERWRITES, list);
  }
  if (token == Lt_IGNOREBDFSAVEFLAGS) return LX_Parse_Enabled_OnOff(caller, &o->ignore_save_flags, token, list);
  return -1;
}

}  // namespace

int LX_BDF_Parse_Options(const char* caller, bool reading, LX_Arg_List& list, LX_BDF_Options* out) {
  for (;;) {
    LdToken token = nullptr;
    const int step = LX_Next_Option(caller, list, &token);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    const int parsed = parse_one(caller, reading, token, list, out);
    if (parsed > 0) return 1;
    if (parsed < 0) {
      // When this answers 0, the loop goes straight to the next option, without LX_After_Values,
      // since no values were taken.
      if (LX_ShowError_And_SkiptoNext(caller, token, list)) return 1;
      continue;
    }
    const int after = LX_After_Values(caller, list, token);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}
