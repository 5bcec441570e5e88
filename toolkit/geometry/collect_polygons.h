// Polygon collection: any primitive's polygons, delivered one by one by
// Do_SendPolygonData, gathered (cleaned, transformed, triangulated where
// asked) and turned into one indexed-polygon mesh for an exporter.
//
// Every client runs it the same way:
//
//   LX_CollectPolygonData_Struct record;
//   LX_CollectPolygonData_Init(&record);            // then set matrix, wanted
//   LX_CollectPolygonData_VertexOptions options;
//   LX_CollectPolygonData_VertexOptionsInit(&options);
//   for each primitive: Do_SendPolygonData(prim, LX_CollectPolygonData_Callback,
//                                          &record, &options, instance, 0, tex, tan);
//   LX_CollectPolygonData_Convert(&record, &mesh, ...);
//   LX_CollectPolygonData_Cleanup();                // always, also after a failure
//
// One collection at a time: the gathered data is process-wide.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_IndexedPolygons_Struct;
struct LX_SendPolyData_Info;
struct LX_Poly_Pipeline_Info;
struct LX_Contour_Set;

// Wanted-attribute bits (and the mask bits of a collected vertex).
inline constexpr std::uint16_t LX_COLLECT_COLOURS = 1;
inline constexpr std::uint16_t LX_COLLECT_TEXTURES = 2;
inline constexpr std::uint16_t LX_COLLECT_NORMALS = 4;
inline constexpr std::uint16_t LX_COLLECT_TANGENTS = 8;
inline constexpr std::uint8_t LX_COLLECT_MASK_UTANGENT = 8;
inline constexpr std::uint8_t LX_COLLECT_MASK_VTANGENT = 16;

struct LX_CollectPolygonData_Struct {
  std::int32_t polygons;
  std::int32_t vertices;
  std::int32_t colours;
  std::int32_t normals;
  std::int32_t textures;
  std::int32_t utangents;
  std::int32_t vtangents;
  LdMatrix* matrix;      // the client's transform (null: identity)
  std::uint16_t wanted;  // LX_COLLECT_ bits; positions are always collected
  // The polygon with holes (or concave polygon) being gathered.
  void* tessellator;
  LX_Contour_Set* contours;
  std::int32_t contour_count;
  // Polygons the triangulator refused; Convert reports them in one warning.
  std::int32_t refused;
  // The outer contour of the polygon being gathered was dropped (fewer than
  // three distinct vertices): its holes are passed over.
  std::int16_t skipping_holes;
};

struct LX_CollectPolygonData_VertexOptions {
  std::int16_t triangulate_all;
  std::int16_t triangulate_concave;
  std::int16_t split_above_four;
  std::int16_t coordinate_space;  // positions, normals, tangents by the record's matrix
};

void LX_CollectPolygonData_Init(LX_CollectPolygonData_Struct* record);
void LX_CollectPolygonData_VertexOptionsInit(LX_CollectPolygonData_VertexOptions* options);
// The polygon sink handed to Do_SendPolygonData: client word 1 is the
// record, client word 2 the options.
void LX_CollectPolygonData_Callback(LX_SendPolyData_Info* info);
// Builds the mesh of everything collected (*mesh null when nothing was):
// 0, or 1 on failure. Single index, keep missing, facet normals and weld
// are switches.
int LX_CollectPolygonData_Convert(LX_CollectPolygonData_Struct* record, LX_IndexedPolygons_Struct** mesh,
                                  std::int16_t single_index, std::int16_t keep_missing, std::int16_t facet_normals,
                                  std::int16_t weld);
// Frees what was gathered.
void LX_CollectPolygonData_Cleanup();

// --- what the tessellation of collected polygons uses ----------------------

// The attributes of one corner about to be added (null: not present).
struct LX_Collect_Corner {
  const float* colour;  // r, g, b
  const float* normal;
  const float* texture;  // u, v, w
  const float* utangent;
  const float* vtangent;
  const float* position;  // x, y, z
};
// Appends one corner to the vertex data (only the wanted attributes).
void LX_CollectPolygonData_AddCorner(LX_CollectPolygonData_Struct* record, const LX_Collect_Corner& corner);
// Corner i of a pipeline polygon, its attributes completed as the callback
// completed them (a single colour or normal serves every corner).
LX_Collect_Corner LX_CollectPolygonData_PipelineCorner(const LX_Poly_Pipeline_Info* polygon, int i);
// Appends a polygon record of count corners with the scene's current surface.
void LX_CollectPolygonData_AddPolygon(LX_CollectPolygonData_Struct* record, std::int16_t count);

// Gathers one contour of a polygon that must be tessellated (concave, or
// with holes) and tessellates the polygon when its last contour arrives.
void LX_CollectPolygonData_AddContour(LX_Poly_Pipeline_Info* polygon, LX_CollectPolygonData_Struct* record);
// Tessellates and frees a polygon still being gathered (its last contour
// never came); nothing when none is.
void LX_CollectPolygonData_FlushContours(LX_CollectPolygonData_Struct* record);
// Frees a polygon still being gathered without tessellating it.
void LX_CollectPolygonData_DropContours(LX_CollectPolygonData_Struct* record);

// libGLU errors over the whole run.
extern std::int32_t num_tesselator_errors;
