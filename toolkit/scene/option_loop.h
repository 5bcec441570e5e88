// The option loop shared by the scene commands that read one node's list
// (Lx_Instance, Lx_Object, Lx_Surface, their inquiries, Lx_Inquire_Primitive):
// options are read one by one and handed to option(), with the small readers
// and answer writers those commands have in common.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"

class LX_Option_Loop {
 public:
  virtual ~LX_Option_Loop() = default;

  // Every option up to the end: 0 at a normal end, 1 after a failure.
  int run() {
    for (;;) {
      LdToken token = nullptr;
      const int step = LX_Next_Option(caller_, list_, &token);
      if (step == kEnd) return 0;
      if (step == kFailed) return 1;
      const int r = option(token);
      if (r == kEnd) return 0;
      if (r == kFailed) return 1;
    }
  }

 protected:
  // The list steps, and the step of next_entry() when an entry was read.
  static constexpr int kEnd = LX_LIST_END;
  static constexpr int kMore = LX_LIST_MORE;
  static constexpr int kFailed = LX_LIST_FAILED;
  static constexpr int kEntry = 3;

  LX_Option_Loop(const char* caller, LX_Arg_List& list) : caller_(caller), list_(list) {}

  // One option and its values; the step after it (kEnd, kMore, kFailed).
  virtual int option(LdToken token) = 0;

  static bool is_end(const void* w) { return w == nullptr; }
  static bool is_sep(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

  int after(LdToken token) { return LX_After_Values(caller_, list_, token); }

  // The next entry of a block among allowed: kEntry with *entry set, kEnd
  // or kMore when the block closed, kFailed after a report.
  int next_entry(LdToken block, LdToken* entry, std::initializer_list<LdToken> allowed) {
    const void* w = list_.next();
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    return LX_Parse_Token_List(caller_, w, block, entry, allowed) ? kFailed : kEntry;
  }

  // One answer through the next result address: 0, or 1 when the address
  // is missing (reported).
  template <typename T>
  int put(LdToken entry, const T& value) {
    void* at = LX_Get_Inquiry_Data_Ptr(caller_, entry, list_);
    if (!at) return 1;
    std::memcpy(at, &value, sizeof value);
    return 0;
  }
  int put_colour(LdToken entry, const LX_RGBA& c) {
    void* at = LX_Get_Inquiry_Data_Ptr(caller_, entry, list_);
    if (!at) return 1;
    LX_Retrieve_Color(at, &c);
    return 0;
  }
  int put_enabled(LdToken entry, std::int16_t on) { return LX_Retrieve_Enabled_OnOff(caller_, on, entry, list_); }

  const char* const caller_;
  LX_Arg_List& list_;
};
