// The runtime's animation seam and its defaults for a program without the
// animation library.
#include "toolkit/runtime/animation_services.h"

#include "toolkit/runtime/seam.h"

namespace {

// Leaves the caller's result pointer untouched, so it must be preset to detect that nothing was
// found.
void no_channel(Comm_Type**, Comm_Type*, LdToken) {}

Comm_Type* channels_not_in_build(const char*, Comm_Type**) {
  LX_Report_Not_In_Build("LX_Alloc_AnimChannel_Node()", "the animation library");
  return nullptr;
}

bool never_a_channel(const Comm_Type*) { return false; }
void no_owner(Comm_Type*, LdToken, void*, LdToken, const void*) {}
const char* no_name(const Comm_Type*) { return nullptr; }

}  // namespace

// As a compile-time constant, this table lets the changeable copy below be filled before dynamic
// initializers run, so early calls already find valid function pointers.
extern constexpr LX_Runtime_Animation_Seam Lv_Runtime_Animation_Seam_Defaults = {
    .find_channel = no_channel,
    .alloc_channel_node = channels_not_in_build,
    .is_channel = never_a_channel,
    .set_owner = no_owner,
    .channel_name = no_name,
};

LX_Runtime_Animation_Seam Lv_Runtime_Animation_Seam = Lv_Runtime_Animation_Seam_Defaults;
