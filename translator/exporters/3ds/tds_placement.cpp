// Where the 3D Studio file places each walked record: its nodes hold a
// still instance's matrix exactly (stretched along turned axes by a node
// above it) but no mirror, and a key-framed instance's keys hold scale,
// rotation and position, with its local axes carried beside them; what
// they cannot hold is folded into the mesh matrices, and so into the
// points, beneath them.
#include "toolkit/animation/scene_eval.h"
#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/3ds/tds_export.h"

TDS_Carried_Axes lx_3ds_carried_axes(Comm_Type* instance, bool dummy) {
  TDS_Carried_Axes out;
  Lx_Matrix_Identity(&out.carried);
  const LX_Instance_Struct* record = instance ? LX_Instance_Of(instance) : nullptr;
  const LdAxes* axes = record ? record->axes : nullptr;
  if (!axes || !(axes->axes_valid || axes->origin_valid)) return out;
  LdMatrix converted, inverse;
  lx_3ds_convert_matrix(&axes->axes, &converted);
  const int kind = LX_DetermineMatrixClassification(&converted);
  if (!LX_Invertible(axes->axes, &inverse)) return out;
  // A mesh node's pivot moves its points by the axes' origin, which is all
  // that axes of a move alone hold; a dummy has no such pivot. Axes that
  // scale, turn or shear take a node of their own below the keys (a
  // dummy's scale alone stays with the keys).
  if (!dummy && kind <= LX_MATRIX_TRANSLATE) {
    if (axes->origin_valid) trans_matrix(&out.carried, -axes->axes.m[3][0], -axes->axes.m[3][1], -axes->axes.m[3][2], 0);
    return out;
  }
  if (kind == LX_MATRIX_IDENTITY || (dummy && kind == LX_MATRIX_SCALE)) return out;
  out.extra = true;
  out.carried = LX_Position_Rotation_Scale(inverse);
  return out;
}

void lx_3ds_place_record(LX_3DS_Instance_Record& r, Comm_Type* instance, const LdMatrix& world) {
  LdMatrix own;
  Lx_Matrix_Identity(&own);
  if (instance && instance->matrix) own = *instance->matrix;
  r.local = own;
  r.world = world;
  if (!tds_out.enable_hierarchy) {
    // Every node then holds no transform: the points stay where they are.
    Lx_Matrix_Identity(&r.local);
    Lx_Matrix_Identity(&r.placed);
    return;
  }
  const LX_3DS_Instance_Record* parent = r.parent;
  const LdMatrix* parent_placed = parent ? &parent->placed : nullptr;
  if (instance && lx_3ds_instance_animated(instance)) {
    // The frame the keys place, with the axes carried beside them.
    LdMatrix keys, held;
    LX_Anim_EvaluateInstanceKeys(curr_scene->anim_current, instance, &keys);
    const LdMatrix carried = lx_3ds_carried_axes(instance, r.output_name == "$$$DUMMY").carried;
    matrix_mult_2(&carried, &keys, &held);
    const LX_Node_Placement p = LX_Place_Held(world, held, parent_placed);
    r.placed = p.placed;
    if (p.folded) LX_Report_Keyed_Fold("LX_3DS_Database_Callback()", r.instance_name.c_str(), "3D Studio");
    return;
  }
  const LX_Node_Placement p = LX_Place_Node(world, &own, parent ? &parent->world : nullptr, parent_placed,
                                            LX_Without_Mirror);
  r.local = p.written;
  r.placed = p.placed;
}
