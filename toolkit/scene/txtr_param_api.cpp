// Lx_TxtrParam and Lx_Inquire_TxtrParam: the texture-projection parameters
// of an object or instance, set as a whole (a list with a bad item changes
// nothing) and answered from the node's record or, when it has none, from
// the defaults.
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/txtr_param_record.h"

namespace {

// Setting and inquiring both reach the owner's record through projection_link. A set works on a
// copy: apply_items parses values into it, LX_Derive_Txtr_Projection computes its axes and
// lengths, and the copy goes back only when both succeed. The two tables pair tokens with stored
// codes and are searched both ways, token to code on a set and code to token on an inquiry. The
// link is the address of the owner's own pointer field, so a first set can fill it through
// init_txtr_params, while an inquiry leaves it as it is.
struct Projection_Code {
  const LdToken* token;
  std::int16_t code;
};
// Rows hold the address of a token, so its value is read at lookup. parse_choice names rows 0 to 3
// outright: a table needs at least four rows, and a fifth would be answered by inquiries but not
// offered to the parser.
const Projection_Code kModels[] = {{&Lt_ORTHOGRAPHIC, LX_TXTRPROJ_ORTHOGRAPHIC},
                            {&Lt_SPHERICAL, LX_TXTRPROJ_SPHERICAL},
                            {&Lt_CYLINDRICAL, LX_TXTRPROJ_CYLINDRICAL},
                            {&Lt_BOX, LX_TXTRPROJ_BOX}};
const Projection_Code kSpaces[] = {{&Lt_PRIMITIVE, LX_TXTRPROJ_PRIMITIVE},
                            {&Lt_OBJECT, LX_TXTRPROJ_OBJECT},
                            {&Lt_INSTANCE, LX_TXTRPROJ_INSTANCE},
                            {&Lt_WORLD, LX_TXTRPROJ_WORLD}};

template <std::size_t N>
std::int16_t projection_code_of(const Projection_Code (&rows)[N], LdToken token) {
  for (const auto& row : rows)
    if (*row.token == token) return row.code;
  // Reached only for a token outside the table. parse_choice calls this after the token parser has
  // accepted one of the four row tokens, so an accepted choice matches in the loop.
  return rows[0].code;
}

template <std::size_t N>
LdToken projection_token_of(const Projection_Code (&rows)[N], std::int16_t code) {
  for (const auto& row : rows)
    if (row.code == code) return *row.token;
  // A code without a row gives null, which the inquiry would then store as its answer. The
  // defaults, 523 and 280, both have rows.
  return nullptr;
}

// A choice among the table's tokens, stored as its code.
template <std::size_t N>
int parse_choice(const char* caller, const void* value, LdToken item, const Projection_Code (&rows)[N],
                 std::int16_t* out) {
  LdToken chosen = nullptr;
  // A nonzero result means the value was refused, and out keeps its old code.
  if (LX_Parse_Token_List(caller, value, item, &chosen, {*rows[0].token, *rows[1].token, *rows[2].token,
                                                         *rows[3].token}))
    return 1;
  *out = projection_code_of(rows, chosen);
  return 0;
}

// The link to the projection record of the named object or instance, or
// null after a report.
LdTxtrParam** projection_link(const char* caller, LdToken kind, const char* name) {
  const LdToken k = LX_Lookup_Token(caller, kind);
  if (!k) return nullptr;
  if (k != Lt_OBJECT && k != Lt_INSTANCE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, k, Lt_OBJECT, Lt_INSTANCE);
    return nullptr;
  }
  if (!LX_Check_Name(caller, name, 0)) return nullptr;
  // What comes back is the address of the txtr_params field. An owner without a record therefore
  // still gives a non-null link, and *link is what tells whether a record exists.
  if (k == Lt_INSTANCE) {
    Comm_Type* node = find_instance(name);
    return node ? &LX_Instance_Of(node)->txtr_params : nullptr;
  }
  Comm_Type* node = find_object(name);
  return node ? &LX_Object_Of(node)->txtr_params : nullptr;
}

// Applies the items to the working copy; false when the call must end
// with the stored projection unchanged.
bool apply_items(const char* caller, LX_Arg_List& list, LdTxtrParam* work) {
  for (;;) {
    LdToken item = nullptr;
    const int step = LX_Next_Option(caller, list, &item);
    if (step == LX_LIST_END) return true;
    if (step == LX_LIST_FAILED) return false;
    // Each branch takes exactly one value from the list and leaves nonzero in bad when it can't be
    // parsed. Only the fields the caller can set are written here; the axes and lengths are
    // derived after the whole list has been read.
    int bad = 0;
    if (item == Lt_ENABLED) {
      bad = LX_Parse_OnOff(caller, list.next(), &work->enabled, item);
    } else if (item == Lt_MODEL) {
      bad = parse_choice(caller, list.next(), item, kModels, &work->model);
    } else if (item == Lt_COORDSYSTEM) {
      bad = parse_choice(caller, list.next(), item, kSpaces, &work->space);
    } else if (item == Lt_ORIGIN) {
      bad = LX_Parse_Vector(caller, list.next(), &work->origin, item);
    } else if (item == Lt_UPOINT) {
      bad = LX_Parse_Vector(caller, list.next(), &work->u_point, item);
    } else if (item == Lt_VPOINT) {
      bad = LX_Parse_Vector(caller, list.next(), &work->v_point, item);
    } else if (item == Lt_WPOINT) {
      bad = LX_Parse_Vector(caller, list.next(), &work->w_point, item);
    } else {
      // Nonzero ends the call. With zero the loop goes on to the next item, passing over
      // LX_After_Values because no value was parsed.
      if (LX_ShowError_And_SkiptoNext(caller, item, list)) return false;
      continue;
    }
    if (bad) return false;
    const int after = LX_After_Values(caller, list, item);
    if (after == LX_LIST_END) return true;
    if (after == LX_LIST_FAILED) return false;
  }
}

}  // namespace

void Lx_TxtrParam(LdToken kind, const char* name, ...) {
  static const char* const caller = "Lx_TxtrParam()";
  LX_Init_Lx_Function(caller);
  LdTxtrParam** link = projection_link(caller, kind, name);
  if (!link) return;
  // The block is allocated before the items are read, so a failed list can leave a new block
  // behind. It holds the disabled defaults, which inquire the same as no block at all.
  init_txtr_params(link);
  // Starting from the stored record keeps every item the list doesn't name. With the defaults and
  // only a u point of (3, 0, 0), the v point stays (0, 1, 0), and deriving gives a u length of 3
  // with a u axis of (1, 0, 0).
  LdTxtrParam work = (*link)[0];

  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const bool complete = apply_items(caller, list, &work);
  // Closed before the test, so the failing path ends the argument list too.
  va_end(ap);
  if (!complete) return;

  // Parallel axes fall to the default case and leave the stored record alone, its enabled flag
  // included. Axes that are too short clear the stored flag but keep the old points.
  switch (LX_Derive_Txtr_Projection(&work, caller)) {
    case LX_TXTRPROJ_DERIVED:
      (*link)[0] = work;
      return;
    case LX_TXTRPROJ_TOO_SHORT:
      // Points that span no usable frame leave the projection switched off.
      (*link)[0].enabled = 0;
      return;
    default:
      return;
  }
}

void Lx_Inquire_TxtrParam(LdToken kind, const char* name, ...) {
  static const char* const caller = "Lx_Inquire_TxtrParam()";
  LX_Init_Lx_Function(caller);
  LdTxtrParam** link = projection_link(caller, kind, name);
  if (!link) return;
  LdTxtrParam defaults;
  init_txtr_param_defaults(&defaults);
  // Both choices are lvalues of the same type, so r refers to the record or to the local defaults
  // without a copy, and an inquiry never allocates a block.
  const LdTxtrParam& r = *link ? (*link)[0] : defaults;

  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  for (;;) {
    LdToken item = nullptr;
    // The end of the list and a failure both stop the loop. Answers already written for earlier
    // items stay in the caller's variables.
    if (LX_Next_Option(caller, list, &item) != LX_LIST_MORE) break;
    void* at = LX_Get_Inquiry_Data_Ptr(caller, item, list);
    if (!at) break;
    LdToken answer = nullptr;
    if (item == Lt_ENABLED) {
      answer = r.enabled ? Lt_ON : Lt_OFF;
    } else if (item == Lt_MODEL) {
      answer = projection_token_of(kModels, r.model);
    } else if (item == Lt_COORDSYSTEM) {
      answer = projection_token_of(kSpaces, r.space);
    } else if (item == Lt_ORIGIN || item == Lt_UPOINT || item == Lt_VPOINT || item == Lt_WPOINT) {
      // The points are returned as they were given, not the derived unit axes. The last branch
      // needs no test of its own, because the enclosing condition leaves only Lt_WPOINT.
      const LdVector& v = item == Lt_ORIGIN ? r.origin : item == Lt_UPOINT ? r.u_point
                                                     : item == Lt_VPOINT   ? r.v_point
                                                                           : r.w_point;
      LX_Retrieve_Vector(at, &v);
    } else {
      if (LX_ShowError_And_SkiptoNext(caller, item, list)) break;
      continue;
    }
    // Only the three token items are stored here. A vector item has already been written and its
    // answer is still null, so copying it would overwrite the start of the vector.
    if (item == Lt_ENABLED || item == Lt_MODEL || item == Lt_COORDSYSTEM) std::memcpy(at, &answer, sizeof answer);
    if (LX_After_Values(caller, list, item) != LX_LIST_MORE) break;
  }
  va_end(ap);
}
