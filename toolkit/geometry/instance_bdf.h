// The instance block of binary scene files (1052 .. 1053): an instance's
// master object, parent, matrix, surface, flags, per-light overrides,
// texture projection, local axes, automatic-map settings and animation
// channels. Parents and the instances left out of automatic maps are
// queued by name and resolved when the whole file is read. Bound to the
// container's table by toolkit/files/bdf_codec_install.cpp.
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct Comm_Type;
struct LX_Disabled_Instance;

inline constexpr std::uint16_t LX_BDF_INSTANCE_BLOCK = 1052;
inline constexpr std::uint16_t LX_BDF_DISABLED_LIST_BLOCK = 1104;

// Every instance the context's pattern selects (the world instance among
// them), one block each; 0, or 1 at the first failed write.
int LX_Write_BDF_Instances(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
int LX_Write_BDF_Instance(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Comm_Type* instance);
// One instance block whose start header was just read. A failure after the
// instance was made leaves it in the scene; 0, or 1.
int LX_Read_BDF_Instance(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);

// One 1104 .. 1105 block naming every entry of the list.
int LX_Write_BDF_DisabledInstList(LX_BDF_Writer* file, const LX_Disabled_Instance* list);
// The names of a 1104 block whose start header was just read, queued for
// the instance's reflection map (reflection set) or cubical map.
int LX_BDF_Read_AutoRefMap_DisabledInstList(LX_BDF_Reader* file, const char* path, const char* instance,
                                            int reflection);
