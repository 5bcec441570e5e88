// The table through which the binary scene file container reaches the
// codecs of its top-level blocks. The codecs belong to the libraries that
// own the items (animation controllers, lights, textures, surfaces,
// objects, instances, cameras, global options, user data); each owner
// writes a reader and a writer of the shapes in toolkit/runtime/bdf_codec.h
// and binds them here by the block's opcode:
//
//   LX_BDF_Register_Codec(1022, LX_Read_BDF_Light_Block, LX_Write_BDF_Light_Blocks);
//
// The bindings of this build are made once, before the first use of the
// table, by LX_BDF_Install_Codecs (bdf_codec_install.cpp: one line per
// owner, and the resolvers of deferred references the owner needs, see
// toolkit/scene/bdf_names.h). A later registration replaces an earlier one,
// which is how tests bind codecs of their own.
//
// A kind without a reader fails the read of a file that holds a selected
// block of it; a kind without a writer fails a write when the scene holds
// items of it; both say the kind is not available in this build.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct LX_BDF_Kind {
  std::uint16_t opcode;     // opens the block; opcode + 1 ends it
  std::int32_t select_bit;  // its bit of the select mask
  const char* name;         // in messages
};

// The top-level kinds, in the order Lx_BDF_Write writes them.
inline constexpr LX_BDF_Kind kBdfKinds[] = {
    {1110, 0x8000, "animation controller"},
    {1022, 0x10, "light"},
    {1050, 0x8, "texture"},
    {1004, 0x40, "surface"},
    {1000, 0x2, "object"},
    {1052, 0x4, "instance"},
    {1026, 0x80, "camera"},
    {1030, 0x100, "global options"},
    {1084, 0x200, "user data"},
};

// Select mask bits beyond the kinds' own.
inline constexpr std::int32_t LX_BDF_SELECT_ALL = 0x1;
inline constexpr std::int32_t LX_BDF_SELECT_ANIMATION = 0x8000;
inline constexpr std::uint16_t LX_BDF_CONTROLLER_BLOCK = 1110;

// The kind a top-level block opcode opens, or null.
const LX_BDF_Kind* LX_BDF_Find_Kind(std::uint16_t opcode);

struct LX_BDF_Codec {
  LX_BDF_Block_Reader read;
  LX_BDF_Block_Writer write;
};

// Binds the reader and writer of a top-level kind (null unbinds); false
// for an opcode that opens no top-level kind.
bool LX_BDF_Register_Codec(std::uint16_t opcode, LX_BDF_Block_Reader read, LX_BDF_Block_Writer write);
// The codec bound to a kind (after the start-up bindings); both functions
// null when none is.
LX_BDF_Codec LX_BDF_Codec_Of(std::uint16_t opcode);
// The start-up bindings of this build (bdf_codec_install.cpp).
void LX_BDF_Install_Codecs();

// True when the current scene holds items of the kind, that is when a
// write of the kind has something to write.
bool LX_BDF_Scene_Holds(std::uint16_t opcode);
