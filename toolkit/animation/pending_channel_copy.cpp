// Stand-in for copying an owner's channel tree, which comes with the
// copying of animation: until then a copy gets no channels. Replaced by the
// real copy, in its own file.
#include "toolkit/scene/animation_services.h"

int LX_Copy_Local_Animation_Channels(Comm_Type* /*first*/, Comm_Type** /*target_head*/, Comm_Type* /*owner*/,
                                     void* /*sub_owner*/) {
  return 0;
}
