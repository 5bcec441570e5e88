// How a file that places each node by position, rotation and scale (3D
// Studio, LightWave, Softimage) holds the scene's matrices. A node is written
// relative to its parent as the file places that parent; what its nodes
// cannot hold (a shear, a mirror, the placement of a parent the file holds
// otherwise) is folded into the points and nodes written beneath it, so
// that every reader sees the scene's geometry.
#pragma once
#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;

// What a node of position, rotation and scale holds of m. Each leaves out
// what the node cannot hold, and holds no scale that its readers could not
// invert: a factor far below the largest (an axis flattened to 0, or to
// 1e-6) takes the largest instead, so that the flattening is folded beneath
// the node with the rest.
// Position, rotation and scale alone: no stretch along turned axes, no mirror.
LdMatrix LX_Position_Rotation_Scale(const LdMatrix& m);
// The same with a mirror kept, as a scale of negative sign.
LdMatrix LX_Position_Rotation_Signed_Scale(const LdMatrix& m);
// m without its mirror: what a node stretched along turned axes holds
// together with a node below it that turns back.
LdMatrix LX_Without_Mirror(const LdMatrix& m);
// Whether two affine matrices place points alike, up to float rounding.
bool LX_Places_Alike(const LdMatrix& a, const LdMatrix& b);

// A node's matrix relative to its parent as the file places that parent
// (none: the file's own space).
LdMatrix LX_Relative_To_Placed(const LdMatrix& world, const LdMatrix* parent_placed);
// Where the file places a node's frame when it holds `held` of `needed`
// (LX_Relative_To_Placed): the world matrix itself when the two place
// alike, else held x parent placement. *folded tells which.
LdMatrix LX_Placed_Frame(const LdMatrix& world, const LdMatrix& held, const LdMatrix& needed,
                         const LdMatrix* parent_placed, bool* folded);

// What the keys of a key-framed instance hold at the scene's current time:
// their scale, rotation and translation, after its local axes taken out
// (which the exporters carry beside the keys).
LdMatrix LX_Keyed_Placement(Comm_Type* instance);
// The one warning of a key-framed instance whose keys cannot hold how it
// is placed; the exporter folds the rest beneath it.
void LX_Report_Keyed_Fold(const char* caller, const char* instance, const char* format);
