// The answers of the NURB sub-list of Lx_Inquire_Primitive for primitives
// that are no NURB patch: no subdivision type, zero deviations, -1
// subdivisions, no control points, knots, ranges of (0, 1), switches off and
// no trim data. Entries are separated by separators up to the end of the
// list; the trim sub-lists run up to the next separator.
#include <cstring>
#include <initializer_list>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/primitive_api.h"

namespace {

// Gives fixed, neutral answers to NURB questions about a primitive that is no NURB patch. Tables
// pair each entry keyword with the sort of answer it gets; find looks the keyword up, and answer
// writes a value of the right size through the next address of the list.
// LX_Default_NurbPatch_Inquiry walks the main entries and hands the two trim blocks to sub_list,
// which reports whether the argument list goes on after them.
enum class Answer { null_token, zero_float, minus_one, zero_int, null_pointer, unit_range, off, zero_vector, nothing };

struct Entry {
  const LdToken* token;
  Answer answer;
};

// The answer sort fixes how many bytes are written to the caller's variable, so a row must agree
// with the type the entry promises: zero_int writes a 32-bit integer, null_pointer a whole
// pointer.
const Entry kPatchEntries[] = {
    {&Lt_SUBDIVTYPE, Answer::null_token},     {&Lt_SURFDEV, Answer::zero_float},
    {&Lt_CURVEDEV, Answer::zero_float},       {&Lt_USUBDIV, Answer::minus_one},
    {&Lt_VSUBDIV, Answer::minus_one},         {&Lt_NUMUCTRLPNTS, Answer::zero_int},
    {&Lt_NUMVCTRLPNTS, Answer::zero_int},     {&Lt_UORDER, Answer::zero_int},
    {&Lt_VORDER, Answer::zero_int},           {&Lt_DBLUKNOTS, Answer::null_pointer},
    {&Lt_DBLVKNOTS, Answer::null_pointer},    {&Lt_DBLVERTICES, Answer::null_pointer},
    {&Lt_TEXTURE, Answer::null_pointer},      {&Lt_DBLURANGE, Answer::unit_range},
    {&Lt_DBLVRANGE, Answer::unit_range},      {&Lt_REVERSENORMALS, Answer::off},
    {&Lt_RATIONAL, Answer::off},              {&Lt_UKNOTS, Answer::nothing},
    {&Lt_URANGE, Answer::nothing},            {&Lt_VKNOTS, Answer::nothing},
    {&Lt_VRANGE, Answer::nothing},            {&Lt_VERTICES, Answer::nothing},
};
const Entry kTrimInfoEntries[] = {
    {&Lt_TRIMOPERATION, Answer::null_token},
    {&Lt_TRIMTYPE, Answer::null_token},
    {&Lt_PROJECTION, Answer::null_token},
    {&Lt_CENTERVERTEX, Answer::zero_vector},
    {&Lt_DIRECTION, Answer::zero_vector},
};
// Curve counts and orders are answered here with a null pointer and not with 0, unlike the control
// point counts and orders of the patch table.
const Entry kTrimCurveEntries[] = {
    {&Lt_AUTOBOUNDARY, Answer::off},          {&Lt_SURFACEISCLEAN, Answer::off},
    {&Lt_CURVESARECLEAN, Answer::off},        {&Lt_NUMLOOPS, Answer::zero_int},
    {&Lt_TRIMLOOPISBOUNDARY, Answer::null_pointer}, {&Lt_NUMCURVES, Answer::null_pointer},
    {&Lt_NUMCTRLPNTS, Answer::null_pointer},  {&Lt_ORDER, Answer::null_pointer},
    {&Lt_DBLKNOTS, Answer::null_pointer},     {&Lt_DBLVERTICES, Answer::null_pointer},
    {&Lt_DBLWEIGHTS, Answer::null_pointer},   {&Lt_DBLRANGE, Answer::null_pointer},
};

template <std::size_t N>
const Entry* find(const Entry (&entries)[N], LdToken token) {
  // A linear search; null tells the caller that the keyword has no row.
  for (const auto& e : entries)
    if (*e.token == token) return &e;
  return nullptr;
}

// Takes one address from the list and copies as many bytes as T has. The type named at the call
// therefore decides the size, and an array goes over whole.
template <typename T>
int put(const char* caller, LdToken entry, LX_Arg_List& list, const T& value) {
  void* at = LX_Get_Inquiry_Data_Ptr(caller, entry, list);
  if (!at) return 1;
  std::memcpy(at, &value, sizeof value);
  return 0;
}

// One answer; 0, or 1 after a report.
int answer(const char* caller, LdToken entry, Answer kind, LX_Arg_List& list) {
  switch (kind) {
    case Answer::null_token: return put<LdToken>(caller, entry, list, nullptr);
    case Answer::zero_float: return put<float>(caller, entry, list, 0.0f);
    case Answer::minus_one: return put<std::int32_t>(caller, entry, list, -1);
    case Answer::zero_int: return put<std::int32_t>(caller, entry, list, 0);
    case Answer::null_pointer: return put<void*>(caller, entry, list, nullptr);
    case Answer::unit_range: {
      // Two doubles go through one address, so the caller needs room for 0.0 and 1.0 side by side.
      const double range[2] = {0.0, 1.0};
      return put(caller, entry, list, range);
    }
    case Answer::off: return LX_Retrieve_Enabled_OnOff(caller, 0, entry, list);
    case Answer::zero_vector: {
      const float zero[3] = {0.0f, 0.0f, 0.0f};
      return put(caller, entry, list, zero);
    }
    // The address is taken and checked but not written. This keeps the list in step, and the
    // caller's variable keeps its old value.
    case Answer::nothing: return LX_Get_Inquiry_Data_Ptr(caller, entry, list) ? 0 : 1;
  }
  // Reached only with a value outside the enumeration, and counted as a failure.
  return 1;
}

// A trim sub-list up to the next separator (LX_LIST_MORE) or the end.
template <std::size_t N>
int sub_list(const char* caller, LdToken block, const Entry (&entries)[N], std::initializer_list<LdToken> allowed,
             LX_Arg_List& list) {
  for (;;) {
    const void* w = list.next();
    // A null word ends the whole list, while the word 1 is a separator that closes only this
    // block.
    if (!w) return LX_LIST_END;
    if (reinterpret_cast<std::uintptr_t>(w) == 1) return LX_LIST_MORE;
    LdToken entry = nullptr;
    if (LX_Parse_Token_List(caller, w, block, &entry, allowed)) return LX_LIST_FAILED;
    // The result of find is used without a null test, so every keyword in allowed must also have a
    // row in entries. Extend both together.
    if (answer(caller, entry, find(entries, entry)->answer, list)) return LX_LIST_FAILED;
  }
}

}  // namespace

int LX_Default_NurbPatch_Inquiry(const char* caller, LX_Arg_List& list) {
  for (;;) {
    LdToken entry = nullptr;
    const int step = LX_Next_Option(caller, list, &entry);
    // End and failure both go straight back to the caller; only an entry goes on below.
    if (step != LX_LIST_MORE) return step;
    int after;
    if (entry == Lt_TRIMINFO) {
      after = sub_list(caller, entry, kTrimInfoEntries,
                       {Lt_TRIMOPERATION, Lt_TRIMTYPE, Lt_PROJECTION, Lt_CENTERVERTEX, Lt_DIRECTION}, list);
    } else if (entry == Lt_TRIMCURVES) {
      after = sub_list(caller, entry, kTrimCurveEntries,
                       {Lt_AUTOBOUNDARY, Lt_SURFACEISCLEAN, Lt_CURVESARECLEAN, Lt_NUMLOOPS, Lt_TRIMLOOPISBOUNDARY,
                        Lt_NUMCURVES, Lt_NUMCTRLPNTS, Lt_ORDER, Lt_DBLKNOTS, Lt_DBLVERTICES, Lt_DBLWEIGHTS,
                        Lt_DBLRANGE},
                       list);
    } else if (const Entry* e = find(kPatchEntries, entry)) {
      if (answer(caller, entry, e->answer, list)) return LX_LIST_FAILED;
      // A plain entry must still look at the word behind its values, whereas sub_list has already
      // read the word that closed its block.
      after = LX_After_Values(caller, list, entry);
    } else {
      // An unknown entry is reported and passed over, and the walk goes on unless the skipping
      // itself fails.
      if (LX_ShowError_And_SkiptoNext(caller, entry, list)) return LX_LIST_FAILED;
      continue;
    }
    if (after != LX_LIST_MORE) return after;
  }
}
