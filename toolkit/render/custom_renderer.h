// The custom render mode's request protocol: the one request record handed
// to the client's callback for every step of a frame, and the calls that
// send requests.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Poly_Pipeline_Info;
struct LX_Rodi_Struct;

// Request codes.
inline constexpr std::int16_t LX_UDR_QUERY = 0;
inline constexpr std::int16_t LX_UDR_INIT = 1;
inline constexpr std::int16_t LX_UDR_INSTANCE = 2;
inline constexpr std::int16_t LX_UDR_POLYGON = 3;
inline constexpr std::int16_t LX_UDR_END_PASS = 4;
inline constexpr std::int16_t LX_UDR_NEXT_PASS = 5;
inline constexpr std::int16_t LX_UDR_SHUTDOWN = 6;

struct LX_UDR_Callback_Info {
  std::int16_t request;
  std::intptr_t client_word1;
  std::intptr_t client_word2;
  std::int16_t error;  // cleared before every call; non-zero: the client failed
  std::uint8_t wants_device;
  std::uint16_t passes;
  std::uint8_t wants_texture_coords;
  std::uint8_t wants_tangents;
  std::uint8_t wants_box_clipping;
  std::int16_t x_resolution, y_resolution;  // -1: default
  float pixel_aspect;                       // -1.0: default
  std::int16_t pass_number;
  float window_scale_x, window_scale_y;
  LdMatrix world_to_eye;
  const char* instance_name;
  float box_min[3], box_max[3];
  LdMatrix object_to_world;
  std::uint8_t inside_view;
  LX_Poly_Pipeline_Info* polygon;
};

using LX_UDR_Callback = void (*)(LX_Rodi_Struct* device, LX_UDR_Callback_Info* info);

extern LX_UDR_Callback_Info udr_cbi;

// The scene's installed custom renderer, or null.
LX_UDR_Callback LX_Custom_Renderer();
void reset_udr_callback_info(LX_UDR_Callback_Info* info);
// Sends a request; 1 when there is no callback or the client set its error
// word (reported), else 0.
int Send_CustomRenderer_Request(LX_UDR_Callback_Info* info, std::int16_t code);
int Init_CustomRenderer_Callback(LX_UDR_Callback_Info* info);
int Shutdown_CustomRenderer_Callback(LX_UDR_Callback_Info* info);
