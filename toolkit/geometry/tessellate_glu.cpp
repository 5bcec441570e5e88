// The libGLU path of the tessellation of collected polygons. An edge-flag
// callback makes libGLU deliver independent triangles; it still brackets
// many triangles with one begin and end, so triangles are counted by
// their vertices. They are kept aside and appended only when libGLU
// finished without error, so that a fallback to the triangulator never
// doubles part of a polygon.
#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "toolkit/geometry/tessellate_internal.h"

std::int32_t num_tesselator_errors = 0;

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

using GluCallback = void(CALLBACK*)();

struct Glu_Run {
  std::vector<std::array<const LX_CollectPolygonData_ContourVertex*, 3>> triangles;
  std::array<const LX_CollectPolygonData_ContourVertex*, 3> pending{};
  int filled = 0;
  bool error = false;
  bool short_of_memory = false;
};

void CALLBACK glu_begin(GLenum, void*) {}

// Nothing unwinds through libGLU, which would be left with what it holds:
// a triangle memory cannot keep fails the run, as libGLU's own shortage
// does, and is counted as one.
void CALLBACK glu_vertex(void* vertex, void* data) {
  auto* run = static_cast<Glu_Run*>(data);
  run->pending[run->filled++] = static_cast<const LX_CollectPolygonData_ContourVertex*>(vertex);
  if (run->filled == 3) {
    try {
      if (!run->error) run->triangles.push_back(run->pending);
    } catch (const std::bad_alloc&) {
      run->error = run->short_of_memory = true;
    }
    run->filled = 0;
  }
}

void CALLBACK glu_end(void* data) { static_cast<Glu_Run*>(data)->filled = 0; }

void CALLBACK glu_edge_flag(GLboolean, void*) {}

void CALLBACK glu_error(GLenum code, void* data) {
  if (num_tesselator_errors < INT32_MAX) ++num_tesselator_errors;
  auto* run = static_cast<Glu_Run*>(data);
  run->error = true;
  if (code == GLU_OUT_OF_MEMORY) run->short_of_memory = true;
}

}  // namespace

bool LX_CollectPolygonData_GluTessellate(LX_CollectPolygonData_Struct* record, LX_Contour_Set& set) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;  // the triangulator takes the polygon instead
  record->tessellator = tess;
  Glu_Run run;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<GluCallback>(glu_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(glu_vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<GluCallback>(glu_end));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(glu_edge_flag));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(glu_error));

  // libGLU keeps the coordinate addresses until the polygon ends.
  std::vector<GLdouble> coords(3 * set.vertices.size());
  gluTessBeginPolygon(tess, &run);
  const std::size_t contours = set.starts.size();
  for (std::size_t k = 0; k < contours && !run.error; ++k) {
    const std::size_t end = k + 1 < contours ? static_cast<std::size_t>(set.starts[k + 1]) : set.vertices.size();
    gluTessBeginContour(tess);
    for (std::size_t i = static_cast<std::size_t>(set.starts[k]); i < end; ++i) {
      const LX_Collect_Corner c = LX_Contour_Vertex_Corner(set, set.vertices[i]);
      GLdouble* xyz = &coords[3 * i];
      xyz[0] = c.position[0];
      xyz[1] = c.position[1];
      xyz[2] = c.position[2];
      gluTessVertex(tess, xyz, &set.vertices[i]);
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  record->tessellator = nullptr;
  // A shortage is no failure of the polygon's for the triangulator to take
  // over: it unwinds to the work in hand, which says so.
  if (run.short_of_memory) throw std::bad_alloc();
  if (run.error) return false;
  for (const auto& t : run.triangles) {
    LX_CollectPolygonData_AddPolygon(record, 3);
    for (const auto* v : t) LX_CollectPolygonData_AddCorner(record, LX_Contour_Vertex_Corner(set, *v));
  }
  return true;
}
