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
// The parts a node of position, rotation and scale writes of m, all
// finite: those of the frame it holds (LX_Position_Rotation_Signed_Scale)
// where m itself has none (an axis flattened to nearly nothing).
void LX_Node_Parts(const LdMatrix& m, LdAffineParts* parts);
// Whether m is finite and has a finite inverse (into *inverse when given).
bool LX_Invertible(const LdMatrix& m, LdMatrix* inverse = nullptr);

// The instance's own matrix where it places alike what its node needs, so
// that a file without folds keeps the instance's numbers; else `needed`.
LdMatrix LX_Own_If_Alike(const LdMatrix& own, const LdMatrix& needed);

// What a file writes for one node and where it then places the node's frame.
struct LX_Node_Placement {
  LdMatrix written{};  // relative to the frame the file places its parent at
  LdMatrix placed{};   // always invertible
  bool folded = false; // placed is not the world matrix: the rest goes beneath
};
// What a node of that form holds of a matrix (LX_Position_Rotation_Scale...).
using LX_Node_Hold = LdMatrix (*)(const LdMatrix&);

// A node whose world matrix is `world`, below a parent whose world matrix
// and placement in the file are given (none: the file's own space). It is
// written with what it can hold of its world matrix relative to its
// parent's world matrix (`own` where that places alike), so that the
// error of one node never feeds into the next down a chain; its frame is
// then that times the parent's placement, or the world matrix where the
// two place alike. A frame that float cannot invert (a product of tiny
// scales) is the identity: the points beneath stay in world place.
LX_Node_Placement LX_Place_Node(const LdMatrix& world, const LdMatrix* own, const LdMatrix* parent_world,
                                const LdMatrix* parent_placed, LX_Node_Hold hold);
// The same for a node that writes `held` (a key-framed instance's keys,
// with what the file carries beside them).
LX_Node_Placement LX_Place_Held(const LdMatrix& world, const LdMatrix& held, const LdMatrix* parent_placed);

// What the keys of a key-framed instance hold at the scene's current time:
// their scale, rotation and translation, after its local axes taken out
// (which the exporters carry beside the keys).
LdMatrix LX_Keyed_Placement(Comm_Type* instance);
// The one warning of a key-framed instance whose keys cannot hold how it
// is placed; the exporter folds the rest beneath it.
void LX_Report_Keyed_Fold(const char* caller, const char* instance, const char* format);
