// The blocks of lights (with their shadow maps) and cameras in binary scene
// files: the codecs the container binds to the opcodes 1022 and 1026, the
// shadow-map block inside a light block, and the resolvers of the deferred
// references they queue (a camera's instance and mirror-plane node, a
// light's instance, a shadow map's camera).
#pragma once
#include <cstdint>

#include "toolkit/runtime/bdf_codec.h"

struct Comm_Type;
struct LX_Light_Struct;
struct LX_Shadowmap_Common_Params;

inline constexpr std::uint16_t LX_BDF_LIGHT_BLOCK = 1022;
inline constexpr std::uint16_t LX_BDF_SHADOWMAP_BLOCK = 1024;
inline constexpr std::uint16_t LX_BDF_CAMERA_BLOCK = 1026;
inline constexpr std::uint16_t LX_BDF_INVERT_BLOCK = 1028;

// Every light the context selects, one block each; 0, or 1 at the first
// failed write.
int LX_Write_BDF_Lights(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
int LX_Write_BDF_Light(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Comm_Type* light);
// One light block after its opening header; 0, or 1 (what was read of the
// light is dropped).
int LX_Read_BDF_Light(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
int LX_BDF_Resolve_Light_Attach(const char* path, std::int16_t code, const char* light, const char* instance,
                                const char* unused);

// One block per shadow map of the light.
int LX_Write_BDF_ShadowMaps(LX_BDF_Writer* file, Comm_Type* light);
// The shadow-map parameter packets, also written for the scene's global
// parameters.
int LX_BDF_Write_Common_Shadowmap_Params(LX_BDF_Writer* file, const LX_Shadowmap_Common_Params* params);
// One shadow-map block after its opening header into the light record; on
// failure every map of the record is removed and 1 returned.
int LX_Read_BDF_ShadowMap(LX_BDF_Reader* file, const LX_BDF_Read_Context* context, LX_Light_Struct* light,
                          const char* light_name);
int LX_BDF_Resolve_Shadowmap_Camera_Name(const char* path, std::int16_t code, const char* light, const char* map,
                                         const char* camera);

int LX_Write_BDF_Cameras(LX_BDF_Writer* file, const LX_BDF_Write_Context* context);
int LX_Write_BDF_Camera(LX_BDF_Writer* file, const LX_BDF_Write_Context* context, Comm_Type* camera);
int LX_Read_BDF_Camera(LX_BDF_Reader* file, const LX_BDF_Read_Context* context);
int LX_BDF_Resolve_Camera_Attach(const char* path, std::int16_t code, const char* camera, const char* other,
                                 const char* unused);
