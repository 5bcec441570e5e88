// Lx_AnimChannel and Lx_Inquire_AnimChannel: one channel's flags set or
// answered, redundant keys removed, and its controller and first child
// handed out, made on request.
#include <cstdarg>
#include <cstring>
#include <string>

#include "toolkit/animation/channel_trees.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Parses two variadic calls on a single animation channel, one changing it and one answering
// questions about it. Each entry point wraps its arguments in a list, lets channel_of_head take
// the channel from the front, and hands the rest to an option loop whose option method deals with
// one item at a time. The loop and the helpers consume the same list, so each step must leave it
// exactly where the next one expects it.
constexpr const char* kChannelCaller = "Lx_AnimChannel()";
constexpr const char* kChannelInquiry = "Lx_Inquire_AnimChannel()";

// The channel the head names, or null (found 0) after a report.
Comm_Type* channel_of_head(const char* caller, LX_Arg_List& list, LdInt* found) {
  // found may be null. It starts as 1 and drops to 0 both when no channel is named and when the
  // node named has no channel record.
  if (found) *found = 1;
  Comm_Type* node = LX_Parse_AnimChan_Pointers(caller, list);
  if (node && !LX_Channel_Of(node)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ANIM_CHAN_NONEASSIGNED", caller, node->name);
    node = nullptr;
  }
  if (!node && found) *found = 0;
  return node;
}

// Applies the changes in list order, so the options ahead of a failing one have already taken
// effect.
class Channel_Change : public LX_Option_Loop {
 public:
  Channel_Change(Comm_Type* node, LX_Arg_List& list) : LX_Option_Loop(kChannelCaller, list), node_(node) {}

 private:
  Comm_Type* node_;

  int flag(LdToken item, std::int16_t* field) {
    // The parser writes straight into the channel's field; a nonzero result means failure and ends
    // the loop.
    return LX_Parse_Enabled_OnOff(kChannelCaller, field, item, list_) ? kFailed : after(item);
  }

  int option(LdToken item) override {
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node_);
    if (item == Lt_ANIMCHANOPENED) return flag(item, &ch->opened);
    if (item == Lt_LOCKAXIS) return flag(item, &ch->lock_axis);
    if (item == Lt_INHERITXFORM) return flag(item, &ch->inherit_transform);
    if (item == Lt_OPTIMIZE) {
      // A channel type without redundant keys is reported; the list goes on.
      LX_AnimOptimizeChannels(node_);
      return after(item);
    }
    // An unknown item need not end the call: the loop goes on if the list could be advanced to the
    // next entry.
    return LX_ShowError_And_SkiptoNext(kChannelCaller, item, list_) ? kFailed : kMore;
  }
};

// Answers each item through an address the caller passes after it. The controller and child items
// can also create what they ask for, so an inquiry may alter the scene.
class Channel_Inquiry : public LX_Option_Loop {
 public:
  Channel_Inquiry(Comm_Type* node, LX_Arg_List& list) : LX_Option_Loop(kChannelInquiry, list), node_(node) {}

 private:
  Comm_Type* node_;

  template <typename T>
  int answer(LdToken item, const T& v) {
    return put(item, v) ? kFailed : after(item);
  }

  int option(LdToken item) override {
    const LX_AnimChannel_Struct* ch = LX_Channel_Of(node_);
    if (item == Lt_TYPE) return answer(item, ch->type);
    if (item == Lt_ANIMCHANOPENED) return put_enabled(item, ch->opened) ? kFailed : after(item);
    if (item == Lt_LOCKAXIS) return put_enabled(item, ch->lock_axis) ? kFailed : after(item);
    if (item == Lt_INHERITXFORM) return put_enabled(item, ch->inherit_transform) ? kFailed : after(item);
    if (item == Lt_PARENTTYPE) return answer(item, ch->parent_kind);
    if (item == Lt_PARENTNAME) {
      // Every owner record (node, surface) starts with its name.
      const char* name = ch->parent_kind && ch->parent ? *static_cast<char* const*>(ch->parent) : nullptr;
      return answer(item, name);
    }
    if (item == Lt_SUBPARENTNAME) {
      const char* name = nullptr;
      // Only a surface channel that belongs to a texture layer has a second owner; otherwise the
      // answer is a null name.
      if (ch->parent_kind == Lt_SURFACE && ch->parent && ch->texture_layer)
        name = *static_cast<char* const*>(ch->texture_layer);
      return answer(item, name);
    }
    if (item == Lt_GETCTRLRID || item == Lt_GETCTRLRNAME) return controller(item);
    if (item == Lt_GETCHANCHILDID || item == Lt_GETCHANCHILDNAME) return child(item);
    return LX_ShowError_And_SkiptoNext(kChannelInquiry, item, list_) ? kFailed : kMore;
  }

  // After a result address: the optional Lt_AUTOCREATE and its type.
  // kEntry with *type set when asked to create; else the list step.
  int autocreate(LdToken item, LdToken* type, bool controllers) {
    const void* w = list_.next();
    // An end or separator is consumed by this look ahead, so the matching step is returned for the
    // caller to pass on; asking the list again would skip an argument.
    if (is_end(w)) return kEnd;
    if (is_sep(w)) return kMore;
    const LdToken t = LX_Lookup_Token(kChannelInquiry, w);
    if (!t) return kFailed;
    if (t != Lt_AUTOCREATE) return after(item);  // passed over
    const void* v = list_.next();
    const int bad = controllers ? LX_Parse_AnimController_Types(kChannelInquiry, v, item, type)
                                : LX_Parse_AnimChannel_Types(kChannelInquiry, v, item, type);
    return bad ? kFailed : kEntry;
  }

  int controller(LdToken item) {
    // Taken before the look ahead, because the address precedes Lt_AUTOCREATE in the list.
    void* result = LX_Get_Inquiry_Data_Ptr(kChannelInquiry, item, list_);
    if (!result) return kFailed;
    LdToken type = nullptr;
    int step = autocreate(item, &type, true);
    if (step == kFailed) return kFailed;
    LX_AnimChannel_Struct* ch = LX_Channel_Of(node_);
    if (step == kEntry) {
      // An existing controller is kept and only its type changes. A new one is made just when the
      // channel has none, under a unique name.
      if (!ch->controller) {
        const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCTRLR, "controller");
        if (Comm_Type* made = LX_Alloc_AnimController_Node(name.c_str())) LX_Anim_Assign_Controller(node_, made);
      }
      if (ch->controller) LX_Controller_Of(ch->controller)->type = type;
    }
    // Stays null when there is no controller and none was requested, or when the allocation
    // failed; the caller then receives a null pointer.
    Comm_Type* c = ch->controller;
    if (item == Lt_GETCTRLRID)
      std::memcpy(result, &c, sizeof c);
    else {
      // The caller gets the node's own name pointer, not a copy of the text.
      const char* name = c ? c->name : nullptr;
      std::memcpy(result, &name, sizeof name);
    }
    // After a creation the list stands just past the type, so the separator is still to be read;
    // otherwise autocreate has already read it.
    return step == kEntry ? after(item) : step;
  }

  int child(LdToken item) {
    void* result = LX_Get_Inquiry_Data_Ptr(kChannelInquiry, item, list_);
    if (!result) return kFailed;
    LdToken type = nullptr;
    int step = autocreate(item, &type, false);
    if (step == kFailed) return kFailed;
    if (step == kEntry) {
      // Works like controller, but on the head of the child list: an existing first child is
      // retyped, and further children are left alone.
      if (!node_->children) {
        const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCHAN, "channel");
        if (Comm_Type* made = LX_Alloc_AnimChannel_Node(name.c_str(), &node_->children)) {
          // Both links are needed: a climb from the child to its owner, as in top_channel,
          // continues only while the kind is Lt_ANIMCHAN and the parent is set.
          LX_Channel_Of(made)->parent = node_;
          LX_Channel_Of(made)->parent_kind = Lt_ANIMCHAN;
        }
      }
      if (node_->children) LX_Channel_Of(node_->children)->type = type;
    }
    Comm_Type* first = node_->children;
    if (item == Lt_GETCHANCHILDID)
      std::memcpy(result, &first, sizeof first);
    else {
      const char* name = first ? first->name : nullptr;
      std::memcpy(result, &name, sizeof name);
    }
    return step == kEntry ? after(item) : step;
  }
};

}  // namespace

// Returns 1 when the head yields no channel, otherwise the loop's status.
int Lx_AnimChannel(LdInt* found, LdToken selector, ...) {
  LX_Init_Lx_Function(kChannelCaller);
  va_list ap;
  va_start(ap, selector);
  LX_Arg_List list(selector, ap);
  int status = 1;
  if (Comm_Type* node = channel_of_head(kChannelCaller, list, found)) {
    Channel_Change change(node, list);
    status = change.run();
  }
  // The option loop draws its arguments from ap through the list, so va_end has to wait until it
  // has run.
  va_end(ap);
  return status;
}

int Lx_Inquire_AnimChannel(LdInt* found, LdToken selector, ...) {
  LX_Init_Lx_Function(kChannelInquiry);
  va_list ap;
  va_start(ap, selector);
  LX_Arg_List list(selector, ap);
  int status = 1;
  // No channel means no item is answered, and the addresses in the rest of the list are left
  // unwritten.
  if (Comm_Type* node = channel_of_head(kChannelInquiry, list, found)) {
    Channel_Inquiry inquiry(node, list);
    status = inquiry.run();
  }
  va_end(ap);
  return status;
}
