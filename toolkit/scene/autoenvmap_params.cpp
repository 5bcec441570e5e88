// The parameters every automatic map shares (cubical environment maps and
// planar reflection maps), read from and answered into the lists of the
// commands that own them: the automatic-map blocks of Lx_Instance and
// Lx_Option and of their inquiries. The calling command reads its block's
// sub-token, handles its own and hands every other one here.
#include <cstring>
#include <limits>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/instance_services.h"
#include "toolkit/scene/render_params.h"

namespace {

// Passed to every helper below as the name of the reporting function, so an error raised inside an
// antialias or disabled-instance block still carries the name of the shared entry point.
constexpr const char* kParse = "LX_Parse_Common_AutoEnvMap_Params()";
constexpr const char* kRetrieve = "LX_Retrieve_Common_AutoEnvMap_Params()";

// Two different words stop a block: null ends the whole argument list, the value 1 ends only the
// current sub-list. The callers below answer them with different codes.
bool at_list_end(const void* w) { return w == nullptr; }
bool at_separator(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

// Only the upper bound is cut: 40000 becomes 32767. A value below -32768 would not survive the
// cast, so callers have to reject negative input first, as the oversample test does.
std::int16_t clamp_to_short(std::int32_t v) {
  return static_cast<std::int16_t>(v > std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<std::int16_t>::max()
                                                                                 : v);
}

// The switch a token sets, or null.
std::int16_t* switch_of(LdToken token, LX_AutoEnvMap_Common_Params* p) {
  // Parser and inquiry both find their field through this one mapping, so a switch added here is
  // at once settable and answerable.
  if (token == Lt_ANTIALIASOVERRIDE) return &p->antialias_override;
  if (token == Lt_SHADOWS) return &p->shadows;
  if (token == Lt_SHADOWSOVERRIDE) return &p->shadows_override;
  if (token == Lt_TEXTURE) return &p->texture;
  if (token == Lt_TEXTUREOVERRIDE) return &p->texture_override;
  return nullptr;
}

// Reads antialias entries until something else turns up. Null is stored in *last and closes the
// block; a separator ends just this sub-list and leaves *last alone; any other token goes to the
// common parser.
int parse_antialias(LX_Disabled_Instance** disabled, const char* own_name, LX_AutoEnvMap_Common_Params* params,
                    LdToken block, LX_Arg_List& list, const void** last) {
  for (;;) {
    const void* w = list.next();
    if (at_list_end(w)) {
      *last = w;
      return LX_AUTOMAP_BLOCK_CLOSED;
    }
    if (at_separator(w)) return LX_AUTOMAP_SUBLIST_ENDED;
    const LdToken t = LX_Lookup_Token(kParse, w);
    if (!t) return LX_AUTOMAP_FAILED;
    if (t == Lt_ENABLED) {
      if (LX_Parse_OnOff(kParse, list.next(), &params->antialias, t)) return LX_AUTOMAP_FAILED;
    } else if (t == Lt_OVERSAMPLE) {
      const std::int32_t* values = nullptr;
      if (LX_Parse_PtrToLdIntArray(kParse, 2, 1, list.next(), &values, t)) return LX_AUTOMAP_FAILED;
      // Both factors must be positive or neither is stored: 4 and 0 is reported and leaves the old
      // pair in place. The loop then carries on, because a bad value has still been read
      // completely.
      if (values[0] > 0 && values[1] > 0) {
        params->oversample_x = clamp_to_short(values[0]);
        params->oversample_y = clamp_to_short(values[1]);
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_AA_OSP", kParse, values[0], values[1]);
      }
    } else {
      // The token is already taken from the list, so it must be dealt with here. Its result is
      // returned directly, which means the antialias sub-list is over and the next word is the
      // calling block's.
      return LX_Parse_Common_AutoEnvMap_Params(t, disabled, own_name, params, block, list, last);
    }
  }
}

// Expects a name followed by ADD or REMOVE. The list is passed as a pointer to its head pointer,
// which lets change_disabled_instance replace the head.
int parse_disabled_instance(LX_Disabled_Instance** disabled, const char* own_name, LdToken token, LdToken block,
                            LX_Arg_List& list, const void** last) {
  const void* value = nullptr;
  if (LX_Parse_Ptr(kParse, list.next(), &value, token)) return LX_AUTOMAP_FAILED;
  const char* name = static_cast<const char*>(value);
  if (!LX_Check_Name(kParse, name, 0)) return LX_AUTOMAP_FAILED;
  const void* w = list.next();
  // A name with no operation after it changes nothing. *last tells the caller whether null or a
  // separator stood there.
  if (at_list_end(w) || at_separator(w)) {
    *last = w;
    return LX_AUTOMAP_BLOCK_CLOSED;
  }
  LdToken op = nullptr;
  if (LX_Parse_Token_List(kParse, w, block, &op, {Lt_ADD, Lt_REMOVE})) return LX_AUTOMAP_FAILED;
  const bool remove = op == Lt_REMOVE;
  // An instance may not be entered in the list of its own map. A null own_name skips the
  // comparison.
  if (own_name && std::strcmp(own_name, name) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, remove ? "ERR_ENVMAP_EQINST" : "ERR_ENVMAP_EQINSTADD", kParse, name);
    *last = w;
    return LX_AUTOMAP_BLOCK_CLOSED;
  }
  change_disabled_instance(disabled, name, remove ? 1 : 0);
  return LX_AUTOMAP_HANDLED;
}

// Mirrors parse_antialias, including its three ways out, but each entry is followed by an address
// to write to. Answers given before a failure stay written.
int retrieve_antialias(const LX_AutoEnvMap_Common_Params* params, LX_Arg_List& list, const void** last) {
  for (;;) {
    const void* w = list.next();
    if (at_list_end(w)) {
      *last = w;
      return LX_AUTOMAP_BLOCK_CLOSED;
    }
    if (at_separator(w)) return LX_AUTOMAP_SUBLIST_ENDED;
    const LdToken t = LX_Lookup_Token(kRetrieve, w);
    if (!t) return LX_AUTOMAP_FAILED;
    if (t == Lt_ENABLED) {
      void* at = LX_Get_Inquiry_Data_Ptr(kRetrieve, t, list);
      if (!at) return LX_AUTOMAP_FAILED;
      const LdToken answer = params->antialias ? Lt_ON : Lt_OFF;
      std::memcpy(at, &answer, sizeof answer);
    } else if (t == Lt_OVERSAMPLE) {
      void* at = LX_Get_Inquiry_Data_Ptr(kRetrieve, t, list);
      if (!at) return LX_AUTOMAP_FAILED;
      // The fields are shorts while the caller's array holds 32-bit integers, so the pair is
      // widened first and eight bytes are copied.
      const std::int32_t values[2] = {params->oversample_x, params->oversample_y};
      std::memcpy(at, values, sizeof values);
    } else {
      return LX_Retrieve_Common_AutoEnvMap_Params(t, params, nullptr, list, last);
    }
  }
}

}  // namespace

int LX_Parse_Common_AutoEnvMap_Params(LdToken token, LX_Disabled_Instance** disabled, const char* own_name,
                                      LX_AutoEnvMap_Common_Params* params, LdToken block, LX_Arg_List& list,
                                      const void** last) {
  // Switches are tried first, since they share one syntax and differ just in the field they set.
  if (std::int16_t* flag = switch_of(token, params))
    return LX_Parse_Enabled_OnOff(kParse, flag, token, list) ? LX_AUTOMAP_FAILED : LX_AUTOMAP_HANDLED;
  if (token == Lt_ANTIALIAS) return parse_antialias(disabled, own_name, params, block, list, last);
  if (token == Lt_CULLINGOVERRIDE) {
    LdToken culling = nullptr;
    // Parsed into a local token and converted afterwards, so a wrong word leaves the old culling
    // override standing.
    if (LX_Parse_Token_List(kParse, list.next(), token, &culling, {Lt_DISABLED, Lt_BACK, Lt_FRONT, Lt_OFF}))
      return LX_AUTOMAP_FAILED;
    params->culling_override = Convert_CullingType_To_Short(culling);
    return LX_AUTOMAP_HANDLED;
  }
  // Without a list to change, the token falls through to the last return and its arguments stay
  // unread.
  if (token == Lt_DISABLEDINSTANCE && disabled)
    return parse_disabled_instance(disabled, own_name, token, block, list, last);
  if (token == Lt_FRAMECOUNT || token == Lt_IMAGERESOLUTION) {
    std::int32_t value = 0;
    if (LX_Parse_Pos_NZ_Long(kParse, list.next(), &value, token)) return LX_AUTOMAP_FAILED;
    if (token == Lt_FRAMECOUNT) {
      params->frame_count = clamp_to_short(value);
    } else if (value < 2) {
      // A resolution of 1 passes the parser but is refused here. The old resolution stays and the
      // block goes on, since the argument has been consumed.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_ENVMAP_REZ", kParse, value);
    } else {
      params->resolution = clamp_to_short(value);
    }
    return LX_AUTOMAP_HANDLED;
  }
  return LX_AUTOMAP_HANDLED;  // no common parameter: nothing consumed
}

int LX_Retrieve_Common_AutoEnvMap_Params(LdToken token, const LX_AutoEnvMap_Common_Params* params, void*,
                                         LX_Arg_List& list, const void** last) {
  auto* p = const_cast<LX_AutoEnvMap_Common_Params*>(params);  // only read
  if (const std::int16_t* flag = switch_of(token, p)) {
    LX_Retrieve_Enabled_OnOff(kRetrieve, *flag, token, list);  // a missing address is reported, and that is all
    return LX_AUTOMAP_HANDLED;
  }
  if (token == Lt_ANTIALIAS) return retrieve_antialias(params, list, last);
  if (token == Lt_CULLINGOVERRIDE || token == Lt_FRAMECOUNT || token == Lt_IMAGERESOLUTION) {
    // Unlike the switches above, a missing address ends the inquiry with a failure.
    void* at = LX_Get_Inquiry_Data_Ptr(kRetrieve, token, list);
    if (!at) return LX_AUTOMAP_FAILED;
    if (token == Lt_CULLINGOVERRIDE) {
      const LdToken answer = Convert_CullingType_To_LdToken(params->culling_override);
      std::memcpy(at, &answer, sizeof answer);
    } else {
      // Widened from short, so the caller's variable must be a 32-bit integer for both tokens.
      const std::int32_t value = token == Lt_FRAMECOUNT ? params->frame_count : params->resolution;
      std::memcpy(at, &value, sizeof value);
    }
    return LX_AUTOMAP_HANDLED;
  }
  // Tokens without a common answer, DISABLEDINSTANCE among them, end here with nothing read from
  // the list.
  return LX_AUTOMAP_HANDLED;
}
