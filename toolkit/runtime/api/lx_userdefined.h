// The user-defined primitive's callback protocol: the record the toolkit
// hands the client's callback with every request, the request codes, the
// status values and the wanted and answered bits. A client makes the
// primitive with Lx_Primitive(Lt_USERDEFINED, callback, &word1, &word2,
// Lt_CMDEND) and answers each request through the record.
#pragma once
#include <cstdint>

struct UserDefinedPrim_CBI_Struct {
  std::int16_t request;
  std::int16_t wanted;
  std::int32_t word1;
  std::int32_t word2;
  std::int16_t status;
  std::int16_t answered;
  float* box_min;
  float* box_max;
  float* face_normal;
  float* polygon_colour;
  float* polygon_alpha;
  char* surface_name;
  float* position;
  float* vertex_normal;
  float* texture;
  float* vertex_colour;
  float* utangent;
  float* vtangent;
  float* vertex_alpha;
  std::int16_t processing_mask;
  float smoothing_angle;
  float coordinate_tolerance;
  float normal_tolerance;
  std::int16_t* vertices_per_polygon;
  float* welded_coordinates;
  std::int32_t* vertex_indices;
  float* smoothed_normals;
  std::int32_t* normal_indices;
  std::int32_t polygon_count;
  std::int32_t vertex_count;
  std::int32_t index_count;
};
using LX_UserDefinedPrim_Callback = void (*)(UserDefinedPrim_CBI_Struct* record);

// Requests.
inline constexpr std::int16_t LX_UDP_INIT = 0;
inline constexpr std::int16_t LX_UDP_SHUTDOWN = 1;
inline constexpr std::int16_t LX_UDP_FREE = 2;
inline constexpr std::int16_t LX_UDP_PROCESS_QUERY = 3;
inline constexpr std::int16_t LX_UDP_PROCESS_RESULT = 4;
inline constexpr std::int16_t LX_UDP_BBOX = 5;
inline constexpr std::int16_t LX_UDP_NEXT_POLYGON = 6;
inline constexpr std::int16_t LX_UDP_NEXT_VERTEX = 7;

// Status values.
inline constexpr std::int16_t LX_UDP_OK = 0;
inline constexpr std::int16_t LX_UDP_ERROR = 1;
inline constexpr std::int16_t LX_UDP_NO_MORE = 2;
inline constexpr std::int16_t LX_UDP_LAST_POLYGON = 3;
inline constexpr std::int16_t LX_UDP_LAST_VERTEX = 4;
inline constexpr std::int16_t LX_UDP_HOLE_FOLLOWS = 5;

// Answered bits of request 6.
inline constexpr std::int16_t LX_UDP_POLY_COLOUR = 8;
inline constexpr std::int16_t LX_UDP_POLY_ALPHA = 256;
inline constexpr std::int16_t LX_UDP_FACE_NORMAL = 512;
inline constexpr std::int16_t LX_UDP_FACE_NORMAL_UNIT = 1024;
inline constexpr std::int16_t LX_UDP_SURFACE = 2048;
// Answered bits of request 7.
inline constexpr std::int16_t LX_UDP_NORMAL = 1;
inline constexpr std::int16_t LX_UDP_NORMAL_UNIT = 2;
inline constexpr std::int16_t LX_UDP_TEXTURE = 4;
inline constexpr std::int16_t LX_UDP_VERTEX_COLOUR = 8;
inline constexpr std::int16_t LX_UDP_UTANGENT = 16;
inline constexpr std::int16_t LX_UDP_VTANGENT = 32;
inline constexpr std::int16_t LX_UDP_UTANGENT_UNIT = 64;
inline constexpr std::int16_t LX_UDP_VTANGENT_UNIT = 128;
inline constexpr std::int16_t LX_UDP_VERTEX_ALPHA = 256;
// Answered bit of request 5.
inline constexpr std::int16_t LX_UDP_BOX = 4096;
