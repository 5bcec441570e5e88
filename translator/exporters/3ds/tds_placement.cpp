// Where the 3D Studio file places each walked record: its nodes hold a
// still instance's matrix exactly (stretched along turned axes by a node
// above it) but no mirror, and a key-framed instance's keys hold scale,
// rotation and position; what they cannot hold is folded into the mesh
// matrices, and so into the points, beneath them.
#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/scene/nodes.h"
#include "translator/exporters/3ds/tds_export.h"

void lx_3ds_place_record(LX_3DS_Instance_Record& r, Comm_Type* instance, const LdMatrix& world) {
  LdMatrix own;
  Lx_Matrix_Identity(&own);
  if (instance && instance->matrix) own = *instance->matrix;
  r.local = own;
  if (!tds_out.enable_hierarchy) {
    // Every node then holds no transform: the points stay where they are.
    Lx_Matrix_Identity(&r.local);
    Lx_Matrix_Identity(&r.placed);
    return;
  }
  const LX_3DS_Instance_Record* parent = r.parent;
  const LdMatrix* parent_placed = parent ? &parent->placed : nullptr;
  const LdMatrix needed = LX_Relative_To_Placed(world, parent_placed);
  bool folded = false;
  if (instance && lx_3ds_instance_animated(instance)) {
    r.placed = LX_Placed_Frame(world, LX_Keyed_Placement(instance), needed, parent_placed, &folded);
    if (folded) LX_Report_Keyed_Fold("LX_3DS_Database_Callback()", r.instance_name.c_str(), "3D Studio");
    return;
  }
  // Written as the instance has it where that places it as needed, so that
  // a file without folds keeps its bytes.
  if (!LX_Places_Alike(own, needed)) r.local = needed;
  const LdMatrix held = LX_Without_Mirror(r.local);
  r.placed = LX_Placed_Frame(world, held, needed, parent_placed, &folded);
  // The tracks then hold what the node can: a flattened axis among them
  // would leave a mesh matrix its readers cannot invert.
  if (folded) r.local = held;
}
