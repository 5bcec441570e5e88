// NURB patch output: a 3DMF NURBPatch as an object of one untrimmed NURB
// patch primitive and an instance under the current group.
#include <cmath>
#include <string>
#include <vector>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"

using namespace qd3d_out;

// Turns one NURB patch into an object with a single patch primitive, then hangs an instance of it
// under the group level on top of the stack. Counts and orders are checked before the vertex and
// weight buffers are sized, so a rejected patch creates nothing and returns 0.
int QD3D_OutputNurbPatchToRenderer(MF3DNURBPatchObj* p) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  if (!p) return 0;
  const std::uint64_t rows = p->nRows, columns = p->nColumns, points = rows * columns;
  // u runs along the columns and v along the rows, and an order may not exceed the points in its
  // direction: 4 columns allow u orders 2 to 4. With both counts at least 2, the cap on points
  // also keeps each within the int32 casts below.
  if (rows < 2 || columns < 2 || p->uOrder < 2 || p->vOrder < 2 || p->uOrder > columns || p->vOrder > rows ||
      points > 0x7FFFFFF || !p->points || !p->uKnots || !p->vKnots) {
    skip_warning("NURB patch skipped: its counts, orders or arrays are not usable.\n");
    return 0;
  }
  std::vector<double> vertices(3 * points), weights(points);
  for (std::uint64_t i = 0; i < points; ++i) {
    // Coordinates go out as stored, neither multiplied nor divided by the fourth component.
    for (int k = 0; k < 3; ++k) vertices[3 * i + k] = p->points[i][k];
    const float w = p->points[i][3];
    weights[i] = w > 0.0f ? w : 1.0;  // NaN too
  }
  std::int32_t u_count = static_cast<std::int32_t>(columns), v_count = static_cast<std::int32_t>(rows);
  std::int32_t u_order = static_cast<std::int32_t>(p->uOrder), v_order = static_cast<std::int32_t>(p->vOrder);
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "nurb patch");
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &u_count, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &v_count, Lt_CMDSEP, Lt_UORDER,
               &u_order, Lt_CMDSEP, Lt_VORDER, &v_order, Lt_CMDSEP, Lt_UKNOTS, p->uKnots, Lt_CMDSEP, Lt_VKNOTS,
               p->vKnots, Lt_CMDSEP, Lt_DBLVERTICES, vertices.data(), Lt_CMDSEP, Lt_DBLWEIGHTS, weights.data(),
               Lt_CMDSEP, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  add_instance("nurb patch", object.c_str(), level, level_matrix(level));
  // No surface: the patch inherits from its parent.
  if (MF3D_GetReferenceCheckAction() == 5) {
    QD3D_Add_Object_List_Name(object.c_str());
    MF3D_SetReferenceCheckAction(0);
  }
  return 1;
}
