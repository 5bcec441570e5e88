// Records of the geometry types and of the objects that go with a geometry
// (mesh corners and edges, trim curves and their 2D curves). Arrays are
// blocks owned by the record; points are x, y, z floats in a row.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// Box, Cone, Cylinder and Ellipsoid.
struct MF3DQuadricData {
  float orientation[3];
  float majorRadius[3];  // the major axis of a Box
  float minorRadius[3];
  float origin[3];
};
struct MF3DQuadricObj {
  MF3DObjHeader header;
  MF3DQuadricData* data;  // null when the object has no data
};
using MF3DBoxObj = MF3DQuadricObj;
using MF3DConeObj = MF3DQuadricObj;
using MF3DCylinderObj = MF3DQuadricObj;
using MF3DEllipsoidObj = MF3DQuadricObj;

// Disk and Ellipse.
struct MF3DFlatData {
  float majorRadius[3];
  float minorRadius[3];
  float origin[3];
};
struct MF3DFlatObj {
  MF3DObjHeader header;
  MF3DFlatData* data;
};
using MF3DDiskObj = MF3DFlatObj;
using MF3DEllipseObj = MF3DFlatObj;

struct MF3DTorusData {
  float orientation[3];
  float majorRadius[3];
  float minorRadius[3];
  float origin[3];
  float ratio;
};
struct MF3DTorusObj {
  MF3DObjHeader header;
  MF3DTorusData* data;
};

struct MF3DPointObj {
  MF3DObjHeader header;
  float location[3];
};
struct MF3DLineObj {
  MF3DObjHeader header;
  float points[2][3];
};
struct MF3DTriangleObj {
  MF3DObjHeader header;
  float vertices[3][3];
};
struct MF3DTrimCurvesObj {
  MF3DObjHeader header;
};

// Polygon and PolyLine.
struct MF3DPolygonObj {
  MF3DObjHeader header;
  std::uint32_t nVertices;
  float (*vertices)[3];
};
using MF3DPolyLineObj = MF3DPolygonObj;

struct MF3DTriGridObj {
  MF3DObjHeader header;
  std::uint32_t nRows;
  std::uint32_t nColumns;
  float (*vertices)[3];  // row by row
};

struct MF3DContour {
  std::uint32_t nVertices;
  float (*vertices)[3];
};
struct MF3DGeneralPolygonObj {
  MF3DObjHeader header;
  std::uint32_t nContours;
  MF3DContour* contours;
};

struct MF3DMarkerObj {
  MF3DObjHeader header;
  float location[3];
  std::uint32_t values[3];  // the bitmap is values[1] × values[2] bytes
  std::int32_t offsets[2];
  unsigned char* bitmap;
};

struct MF3DMeshFace {
  std::int32_t nVertices;  // negative: a contour of the face before it
  std::uint32_t* indices;
};
struct MF3DMeshObj {
  MF3DObjHeader header;
  std::uint32_t nVertices;
  float (*vertices)[3];
  std::uint32_t nFaces;
  std::uint32_t nContours;
  MF3DMeshFace* faces;  // nFaces + nContours entries, or null
};

struct MF3DMeshCorner {
  std::uint32_t vertexIndex;
  std::uint32_t nFaces;
  std::uint32_t* faces;
};
struct MF3DMeshCornersObj {
  MF3DObjHeader header;
  std::uint32_t nCorners;
  MF3DMeshCorner* corners;
};

struct MF3DMeshEdgesObj {
  MF3DObjHeader header;
  std::uint32_t nEdges;
  std::uint32_t (*edges)[2];
};

struct MF3DTriMeshObj {
  MF3DObjHeader header;
  std::uint32_t nTriangles;
  std::uint32_t nTriangleAttributeTypes;
  std::uint32_t nEdges;
  std::uint32_t nEdgeAttributeTypes;
  std::uint32_t nPoints;
  std::uint32_t nVertexAttributeTypes;
  std::uint32_t (*triangles)[3];  // 0-based point indices, or null
  float (*points)[3];
};

struct MF3DNURBCurveObj {
  MF3DObjHeader header;
  std::uint32_t order;
  std::uint32_t nPoints;
  float (*points)[4];  // x, y, z, w
  float* knots;        // order + nPoints
};
struct MF3DNURBCurve2DObj {
  MF3DObjHeader header;
  std::uint32_t order;
  std::uint32_t nPoints;
  float (*points)[3];  // x, y, w
  float* knots;
};
struct MF3DNURBPatchObj {
  MF3DObjHeader header;
  std::uint32_t uOrder;
  std::uint32_t vOrder;
  std::uint32_t nRows;
  std::uint32_t nColumns;
  float (*points)[4];  // row by row
  float* uKnots;       // uOrder + nColumns
  float* vKnots;       // vOrder + nRows
};
