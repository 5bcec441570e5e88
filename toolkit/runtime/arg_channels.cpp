// Animation-channel references in argument lists: a channel given by node
// or by name, and the channel inquiries of cameras and instances.
#include <cstring>
#include <string>

#include "toolkit/runtime/animation_services.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/unique_name.h"

// Both functions read words from the caller's cursor and reach channels through the animation seam
// or the scene look-up. The first turns a selector and its value into a channel and gives null
// after a failure; the second takes an optional Lt_AUTOCREATE, a channel type and a result
// address, in that order, and writes one pointer there. After an error the cursor stays where
// reading stopped, with the rest of the option unread.
Comm_Type* LX_Parse_AnimChan_Pointers(const char* caller, LX_Arg_List& list) {
  const LdToken selector = LX_Lookup_Token(caller, list.next());
  if (!selector) return nullptr;
  if (selector != Lt_CHANNELID && selector != Lt_CHANNELNAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", "LX_Parse_AnimChan_Pointers()", Lt_ANIMCHAN,
                    Lt_CHANNELID, Lt_CHANNELNAME);
    return nullptr;
  }
  const void* value = list.next();
  if (selector == Lt_CHANNELID) {
    const void* node = nullptr;
    if (LX_Parse_Raw_Address(caller, list, value, &node, Lt_CHANNELID)) return nullptr;
    // An address is taken only when it is one of the scene's channels.
    const auto* channel = static_cast<const Comm_Type*>(node);
    if (!Lv_Runtime_Animation_Seam.is_channel(channel)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_CHANNELID", caller);
      return nullptr;
    }
    return const_cast<Comm_Type*>(channel);
  }
  const void* name = nullptr;
  if (LX_Parse_Ptr(caller, value, &name, Lt_CHANNELNAME)) return nullptr;
  if (!LX_Check_Name(caller, static_cast<const char*>(name), 0)) return nullptr;
  // An unknown name is not reported here, unlike an unknown node above.
  return LX_Scene_Find_Anim_Channel(static_cast<const char*>(name));
}

// Returns 1 after a failure. A channel that does not exist is no failure: null is stored and 0
// returned.
int LX_Parse_AnimChan_Inquire_Pointers(const char* caller, LX_Arg_List& list, LdToken inquiry,
                                       Comm_Type** channels, void* owner, LdToken owner_kind,
                                       const void* extra) {
  if (inquiry != Lt_GETCHANNELID && inquiry != Lt_GETCHANNELNAME) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, LX_Token_Text(inquiry));
    return 1;
  }
  const void* word = list.next();
  // Only the end marker and a separator fail both tests.
  if (!LX_Is_Real_Pointer(word) && !LX_Is_Token(word)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_UNEXPECTED_END", caller, inquiry);
    return 1;
  }
  const LdToken first = LX_Lookup_Token(caller, word);
  if (!first) return 1;
  const bool autocreate = first == Lt_AUTOCREATE;
  if (autocreate) word = list.next();
  LdToken type = nullptr;
  if (LX_Parse_AnimChannel_Types(caller, word, inquiry, &type)) return 1;
  // Fetched before anything is created, so a missing address leaves no new channel behind.
  void* result = LX_Get_Inquiry_Data_Ptr(caller, inquiry, list);
  if (!result) return 1;

  Comm_Type* channel = nullptr;
  Lv_Runtime_Animation_Seam.find_channel(&channel, channels ? *channels : nullptr, type);
  // With a null `channels` there is no list to add to, so nothing is created.
  if (!channel && autocreate && channels) {
    const std::string name = LX_MakeHandleNameUnique(Lt_ANIMCHAN, type);
    channel = Lv_Runtime_Animation_Seam.alloc_channel_node(name.c_str(), channels);
    // Recorded so that the next inquiry for this type finds the channel.
    if (channel) Lv_Runtime_Animation_Seam.set_owner(channel, type, owner, owner_kind, extra);
  }
  if (inquiry == Lt_GETCHANNELID) {
    std::memcpy(result, &channel, sizeof channel);
  } else {
    const char* name = channel ? Lv_Runtime_Animation_Seam.channel_name(channel) : nullptr;
    // The caller receives the address of the name, not its characters.
    std::memcpy(result, &name, sizeof name);
  }
  return 0;
}
