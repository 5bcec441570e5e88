// Bounding boxes of objects and primitives: setting, growing, merging,
// transforming into another space, and the threefold growth of curved
// profiles.
#include "toolkit/scene/bbox.h"

#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/render_params.h"

namespace {

float* new_box(const char* caller) {
  return static_cast<float*>(LX_Alloc_Mem(caller, 1, 0, sizeof(float) * 8));
}

}  // namespace

// The order of the corners is checked on all three axes before the record is touched, so a
// rejected box leaves the earlier one as it was. Equal minimum and maximum pass, which allows flat
// boxes.
void set_object_bb(const char* object_name, const float min[3], const float max[3]) {
  Comm_Type* object = find_object(object_name);
  if (!object) return;
  for (int i = 0; i < 3; ++i)
    if (max[i] < min[i]) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BB_MIN_MAX", "set_object_bb()", object_name);
      return;
    }
  LX_Object_Struct* rec = LX_Object_Of(object);
  if (!rec->bbox) rec->bbox = new_box("set_object_bb()");
  for (int i = 0; i < 3; ++i) {
    rec->bbox[i] = min[i];
    rec->bbox[4 + i] = max[i];
  }
  rec->bbox[3] = rec->bbox[7] = 1.0f;
}

void set_prim_bb(LX_Prim_Node* prim, float minx, float miny, float minz, float, float maxx, float maxy, float maxz,
                 float) {
  if (!prim->bbox) prim->bbox = new_box("set_prim_bb()");
  float* b = prim->bbox;
  b[0] = minx;
  b[1] = miny;
  b[2] = minz;
  b[3] = 1.0f;
  b[4] = maxx;
  b[5] = maxy;
  b[6] = maxz;
  b[7] = 1.0f;
}

// The first point of a run must come with first non-zero: it sets both corners to that point and
// drops what the box held. Later points only widen it.
void update_bb(float** box, const float point[3], int first) {
  if (!*box) *box = new_box("update_bb()");
  float* b = *box;
  if (first) {
    for (int i = 0; i < 3; ++i) b[i] = b[4 + i] = point[i];
    b[3] = b[7] = 1.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (point[i] > b[4 + i]) b[4 + i] = point[i];
    if (point[i] < b[i]) b[i] = point[i];
  }
}

void BB_Union(float** box, const float* other) {
  if (!*box) {
    *box = new_box("BB_Union()");
    for (int i = 0; i < 3; ++i) {
      (*box)[i] = other[i];
      (*box)[4 + i] = other[4 + i];
    }
    (*box)[3] = (*box)[7] = 1.0f;
    return;
  }
  float* b = *box;
  for (int i = 0; i < 3; ++i) {
    if (other[4 + i] > b[4 + i]) b[4 + i] = other[4 + i];
    if (other[i] < b[i]) b[i] = other[i];
  }
}

// The result encloses the eight transformed corners, so a rotation can make it larger than the
// object needs. result must point at eight floats, since update_bb gets the address of this local
// pointer and a box allocated there would not reach the caller.
void FindBoundingBoxExtents(const float* box, float* result, const LdMatrix* matrix) {
  LdHVector corners[8];
  get_bb_values(box, corners);
  transform_tuples(corners, 8, matrix);
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {corners[i].x, corners[i].y, corners[i].z};
    update_bb(&result, p, i == 0);
  }
}

void kludge_bounding_box(LX_Prim_Node* prim) {
  float* b = prim->bbox;
  if (!b) return;
  for (int i = 0; i < 3; ++i) {
    // The size is taken before either side moves. For 1 to 3 it is 2, giving -1 to 5; a second
    // call would triple that again.
    const float size = b[4 + i] - b[i];
    b[4 + i] += size;
    b[i] -= size;
  }
}
