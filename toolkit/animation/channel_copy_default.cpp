// Copying an owner's channel tree is not written yet: a copy gets no
// channels. The code that copies replaces this file.
#include "toolkit/animation/anim_records.h"

int LX_Copy_Local_Animation_Channels(Comm_Type* /*first*/, Comm_Type** /*target_head*/, Comm_Type* /*owner*/,
                                     void* /*sub_owner*/) {
  return 0;
}
