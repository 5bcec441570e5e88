// The animation blocks of binary scene files: the controller block
// (1110..1111), one controller with its keys, written at the top level
// before every other block; and the channel block (1114..1115), one channel
// naming its parent and its controller, nested in its owner's block.
#pragma once
#include <cstdint>

#include "toolkit/animation/anim_records.h"
#include "toolkit/runtime/bdf_codec.h"

inline constexpr std::uint16_t LX_BDF_ANIM_CONTROLLER_BLOCK = 1110;
inline constexpr std::uint16_t LX_BDF_ANIM_CHANNEL_BLOCK = 1114;

// The container's codec of the controller kind: every controller the
// context's pattern selects (all without one); 0, or 1 at the first failed
// write.
int LX_Write_BDF_Animation_Controllers(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
int LX_Write_BDF_Animation_Controller(LX_BDF_Writer* file, const char* path, Comm_Type* controller);
// One controller block after its opening header (every controller block is
// read, whatever the pattern). 0, or 1 on a failed read; the controller
// made so far stays in the scene.
int LX_Read_BDF_Animation_Controller(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);

// The chain from first with every channel's own children after it.
int LX_Write_BDF_Local_Animation_Channels(LX_BDF_Writer* file, const char* path, Comm_Type* first);
int LX_Write_BDF_Animation_Channel(LX_BDF_Writer* file, const char* path, Comm_Type* channel);
// One channel block after its opening header, made in *chain (or in its
// parent channel's children, as the block says). A channel whose parent is
// missing is skipped to its block's end (0). 0, or 1 on a failed read.
int LX_Read_BDF_Animation_Channel(LX_BDF_Reader* file, const char* path, Comm_Type** chain);
