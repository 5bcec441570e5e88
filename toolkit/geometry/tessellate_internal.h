// The contours of the polygon being tessellated during collection, shared
// by the libGLU path and the triangulator path.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/geometry/collect_polygons.h"

// One vertex of a gathered contour: the user data of both tessellators.
struct LX_CollectPolygonData_ContourVertex {
  LX_Poly_Pipeline_Info* polygon;  // the record that delivered the contour
  LX_CollectPolygonData_Struct* record;
  std::int32_t contour_count;  // vertices of its contour
  std::int32_t index;          // within its contour
  std::int32_t offset;         // first copied unit in the data, -1: read from the pipeline record
  std::uint8_t mask;           // what was copied (LX_COLLECT_ bits)
};

struct LX_Contour_Set {
  bool active = false;
  // The pipeline record is reused for later contours: copy the data.
  bool copied = false;
  std::vector<LX_CollectPolygonData_ContourVertex> vertices;
  std::vector<std::int32_t> starts;  // contour k: vertices[starts[k]] .. before starts[k + 1]
  std::vector<float> data;           // copied units, three floats each
};

// The corner of a gathered vertex.
LX_Collect_Corner LX_Contour_Vertex_Corner(const LX_Contour_Set& set, const LX_CollectPolygonData_ContourVertex& v);
// libGLU tessellation of the gathered polygon: its triangles are appended
// only when libGLU finished without error; false after an error.
bool LX_CollectPolygonData_GluTessellate(LX_CollectPolygonData_Struct* record, LX_Contour_Set& set);
